#pragma once

// A progressive JPEG shown at 1/8 scale needs one value per 8x8 block, the
// DC coefficient, and libjpeg's own 1/8 output uses nothing else for a
// component whose blocks become single pixels. So at 1/8 the DC scans are
// decoded and the AC scans of those components are skipped without being
// entropy-decoded. Where libjpeg's 1/8 output of a subsampled component
// uses more (4:2:0 chroma becomes 2x2 pixels a block through its reduced
// inverse DCT), that component's AC scans are decoded too; they are small.
//
// The pixels are libjpeg's own, bit for bit: the same coefficient decoding,
// the same reduced inverse DCTs (the SSE2 2x2 one, which this libjpeg uses),
// the same replication of chroma (fancy upsampling is off at 1/8) and the
// same colour tables. All scans advance together one block row at a time,
// so memory follows the output, not the picture.
//
// Anything outside what this path reproduces exactly is left to libjpeg
// before a single row is delivered: arithmetic coding, CMYK and YCCK,
// Adobe RGB, sampling libjpeg would scale differently, odd progressions,
// missing tables, block smoothing (libjpeg smooths when coefficients are
// still incomplete at the end), damaged restart markers, a file whose end
// falls in a skipped scan.

#include <string>

#include "imaging/jpeg_layout.h"
#include "imaging/picture.h"

struct jpeg_decompress_struct;

namespace yz::imaging::jpeg {

enum class DcOutcome {
    Drawn,          // every row delivered
    LeftToLibjpeg,  // nothing delivered; decode the file with libjpeg instead
};

// cinfo has read the header and has its output dimensions worked out at the
// scale chosen for the target; layout is the same file walked. Corrupt-data
// warnings add to corruptWarnings; past maxWarnings the picture is refused,
// as the libjpeg path refuses it. Fails, in libjpeg's own words, where the
// file is damaged in a way libjpeg would refuse too.
Result<DcOutcome> decodeFromDcScans(const jpeg_decompress_struct& cinfo, ByteView file, const JpegLayout& layout,
                           RowSink& sink, long& corruptWarnings, long maxWarnings);

}  // namespace yz::imaging::jpeg
