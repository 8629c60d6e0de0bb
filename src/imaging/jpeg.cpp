// JPEG through libjpeg's 6-series interface, scanline by scanline; at 1/8
// scale a progressive file goes to the DC decoder (jpeg_dc.h) instead, which
// gives libjpeg's pixels from a fraction of the work.
//
// libjpeg reports fatal errors through error_exit, which must not return;
// ours jumps back into decodeWithLibjpeg. Nothing with a destructor may live
// in the frames that jump crosses, so every buffer sits in JpegSession, owned
// by decodeJpeg, and the callbacks only write into plain fields: libjpeg's
// words go into the error manager's buffer, and become the decode's Status
// where the jump lands. Every other refusal is a Status returned at once.

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "imaging/decode_budget.h"
#include "imaging/decode_watch.h"
#include "imaging/decoders.h"
#include "imaging/jpeg_dc.h"
#include "imaging/jpeg_layout.h"

namespace yz::imaging {

namespace {

// Past this many corrupt-data warnings the picture is garbage, not a picture
// with a blemish.
constexpr long kMaxCorruptWarnings = 4;
// A progressive file can repeat scans over the whole picture; real encoders
// write about ten. Each scan costs a pass over every coefficient, so this
// keeps the time a hostile file can take in proportion to its pixels.
constexpr int kMaxScans = 100;
// Progressive and multi-scan files are buffered whole by libjpeg as DCT
// coefficients, 128 bytes a block. What libjpeg allocates besides (row
// buffers, tables) stays under this even at the widest picture.
constexpr std::uint64_t kLibjpegWorkingMemory = 8 * kMiB;

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is one to us
    std::jmp_buf escape;
    long corruptWarnings;
    bool dataEnded;  // the source ran dry and libjpeg made up an end marker
    char message[JMSG_LENGTH_MAX];
};

ErrorManager& errorManagerOf(j_common_ptr cinfo) { return *reinterpret_cast<ErrorManager*>(cinfo->err); }

[[noreturn]] void escapeWith(j_common_ptr cinfo) {
    ErrorManager& err = errorManagerOf(cinfo);
    err.pub.format_message(cinfo, err.message);
    std::longjmp(err.escape, 1);
}

[[noreturn]] void escapeAsCutShort(j_common_ptr cinfo) {
    cinfo->err->msg_code = JWRN_JPEG_EOF;
    escapeWith(cinfo);
}

void onFatalError(j_common_ptr cinfo) { escapeWith(cinfo); }

void onSilentOutput(j_common_ptr) {}

// Level -1 is a warning, higher levels are trace messages.
//
// A file cut short would be drawn grey where its data ran out; it is refused
// instead. Running out of bytes alone does not prove that: the Huffman
// decoders read ahead, so a file that lacks only its end marker also runs
// dry, after every pixel is known. What proves it is that decoding still
// needed data: a Huffman decoder reaching the marker that ends its segment
// (an end marker appended to a cut file, the next scan's header, or the end
// marker libjpeg makes up when the bytes run out) with bits still to read,
// or any other damage once the source has run dry. Arithmetic decoders take
// running into a marker as normal, so for them running dry is the proof.
void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    ErrorManager& err = errorManagerOf(cinfo);
    switch (err.pub.msg_code) {
        case JWRN_JPEG_EOF:
            err.dataEnded = true;
            if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->arith_code) escapeAsCutShort(cinfo);
            return;
        case JWRN_HIT_MARKER: escapeAsCutShort(cinfo);
        // Harmless: junk between segments (some writers pad them), odd
        // JFIF versions, unknown Adobe transforms, damaged ICC chunks.
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_JFIF_MAJOR:
        case JWRN_ADOBE_XFORM:
        case JWRN_BOGUS_ICC: return;
        default:
            if (err.dataEnded) escapeAsCutShort(cinfo);
            if (++err.corruptWarnings > kMaxCorruptWarnings) escapeWith(cinfo);
    }
}

struct ProgressMonitor {
    jpeg_progress_mgr pub;  // first, as for ErrorManager
    const RowSink* sink = nullptr;
};

// libjpeg calls this for every row of blocks it reads in and every call for
// scanlines, so a stop takes effect within a row of blocks also while a
// buffered file's scans are read, before any row is delivered.
void onProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    ErrorManager& err = errorManagerOf(cinfo);
    if (dinfo->input_scan_number > kMaxScans) {
        std::snprintf(err.message, sizeof err.message, "more than %d scans", kMaxScans);
        std::longjmp(err.escape, 1);
    }
    const jpeg_progress_mgr& p = *cinfo->progress;
    const RowSink& sink = *reinterpret_cast<const ProgressMonitor*>(cinfo->progress)->sink;
    constexpr std::uint64_t kPerPass = 1000;
    const std::uint64_t passes = static_cast<std::uint64_t>(std::max(p.total_passes, 1));
    const std::uint64_t within = p.pass_limit > 0 ? static_cast<std::uint64_t>(std::clamp(p.pass_counter, 0L, p.pass_limit)) *
                                                        kPerPass / static_cast<std::uint64_t>(p.pass_limit)
                                                  : 0;
    if (decodeStopped(sink, static_cast<std::uint64_t>(std::max(p.completed_passes, 0)) * kPerPass + within, passes * kPerPass)) {
        std::snprintf(err.message, sizeof err.message, "%s", kStopped);
        std::longjmp(err.escape, 1);
    }
}

struct JpegSession {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    ProgressMonitor progress{};
    jpeg::JpegLayout layout;
    MemoryReservation memory;
    std::vector<JSAMPLE> scanline;
    std::vector<Rgba> pixels;
};

// libjpeg's whole-image coefficient buffer (jdcoefct.c): every component
// padded to whole MCUs, 64 coefficients of two bytes a block.
std::uint64_t coefficientBytes(const jpeg_decompress_struct& cinfo) {
    std::uint64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& info = cinfo.comp_info[c];
        const std::uint64_t h = static_cast<std::uint64_t>(info.h_samp_factor), v = static_cast<std::uint64_t>(info.v_samp_factor);
        bytes += (info.width_in_blocks + h - 1) / h * h * ((info.height_in_blocks + v - 1) / v * v) * sizeof(JBLOCK);
    }
    return bytes;
}

// The smallest DCT scaling M/8 whose output still covers the target in both
// directions, so a large photo shown small is decoded small.
void chooseScale(jpeg_decompress_struct& cinfo, int targetWidth, int targetHeight) {
    cinfo.scale_denom = 8;
    for (unsigned m = 1; m <= 8; ++m) {
        cinfo.scale_num = m;
        jpeg_calc_output_dimensions(&cinfo);
        if (cinfo.output_width >= static_cast<JDIMENSION>(targetWidth) &&
            cinfo.output_height >= static_cast<JDIMENSION>(targetHeight))
            return;
    }
}

// CMYK samples come out of libjpeg as stored. Adobe's writers (nearly every
// CMYK JPEG there is) store them inverted, 255 meaning no ink.
Rgba fromCmyk(const JSAMPLE* p, bool inverted) {
    int c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    return {static_cast<std::uint8_t>(c * k / 255), static_cast<std::uint8_t>(m * k / 255),
            static_cast<std::uint8_t>(y * k / 255), 255};
}

void convertScanline(const JpegSession& s, std::vector<Rgba>& out) {
    const JSAMPLE* p = s.scanline.data();
    switch (s.cinfo.out_color_space) {
        case JCS_GRAYSCALE:
            for (Rgba& px : out) {
                px = {p[0], p[0], p[0], 255};
                p += 1;
            }
            break;
        case JCS_CMYK:
            for (Rgba& px : out) {
                px = fromCmyk(p, s.cinfo.saw_Adobe_marker);
                p += 4;
            }
            break;
        default:
            for (Rgba& px : out) {
                px = {p[0], p[1], p[2], 255};
                p += 3;
            }
            break;
    }
}

// Runs libjpeg, or the DC decoder for it. Between setjmp and the end
// nothing here owns memory while libjpeg runs (a Status lives only in the
// statement that checks it), so the jump leaks nothing.
Status decodeWithLibjpeg(JpegSession& s, ByteView file, RowSink& sink, int targetWidth, int targetHeight) {
    jpeg_decompress_struct& cinfo = s.cinfo;
    if (setjmp(s.err.escape)) return Status::failure(s.err.message);

    // Creating the decompressor allocates, and so can fail through
    // error_exit too; it clears every field but err, hence progress after.
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &s.progress.pub;
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    cinfo.mem->max_memory_to_use = static_cast<long>(kLibjpegWorkingMemory);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return Status::failure("no image in the stream");
    if (!dimensionsAcceptable(cinfo.image_width, cinfo.image_height))
        return Status::failure("picture size out of range");
    if (Status allowed = pixelsAllowed(cinfo.image_width, cinfo.image_height); !allowed.ok()) return allowed;

    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE: cinfo.out_color_space = JCS_GRAYSCALE; break;
        case JCS_CMYK:
        case JCS_YCCK: cinfo.out_color_space = JCS_CMYK; break;
        default: cinfo.out_color_space = JCS_RGB; break;
    }
    if (targetWidth > 0 && targetHeight > 0) chooseScale(cinfo, targetWidth, targetHeight);
    else jpeg_calc_output_dimensions(&cinfo);
    // What the sink keeps for the picture is reserved with the decoder's
    // own buffers, in one go (reserveForDecode).
    const int outputWidth = static_cast<int>(cinfo.output_width);
    const int outputHeight = static_cast<int>(cinfo.output_height);

    // Progressive and multi-scan files hold their coefficients, whose size
    // is known from the markers alone and is held against the file before
    // anything is allocated; their scans cost time, at most kMaxScans
    // passes over the picture.
    const bool buffered = cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components;
    if (buffered) {
        s.layout = jpeg::walkJpeg(file);
        if (s.layout.scans.size() > static_cast<std::size_t>(kMaxScans))
            return Status::failure("more than " + std::to_string(kMaxScans) + " scans");

        if (cinfo.scale_num == 1 && cinfo.scale_denom == 8) {
            if (Status reserved = reserveForDecode(s.memory, 0, 0, sink, outputWidth, outputHeight, file.size());
                !reserved.ok())
                return reserved;
            if (Result<jpeg::DcOutcome> dc = jpeg::decodeFromDcScans(cinfo, file, s.layout, sink,
                                                                     s.err.corruptWarnings, kMaxCorruptWarnings);
                !dc.ok() || dc.value == jpeg::DcOutcome::Drawn)
                return Status{std::move(dc.error)};
        }

        // Whatever the DC decoder had reserved is given back before this
        // larger reservation is waited for.
        const std::uint64_t coefficients = coefficientBytes(cinfo);
        if (Status reserved = reserveForDecode(s.memory, coefficients, kLibjpegWorkingMemory, sink, outputWidth,
                                               outputHeight, file.size());
            !reserved.ok())
            return reserved;
        // The backstop: libjpeg fails ("backing store not supported")
        // rather than allocate beyond what was reserved for it.
        cinfo.mem->max_memory_to_use = static_cast<long>(coefficients + kLibjpegWorkingMemory);
    } else if (Status reserved = reserveForDecode(s.memory, 0, 0, sink, outputWidth, outputHeight, file.size());
               !reserved.ok()) {
        return reserved;
    }

    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    if (!dimensionsAcceptable(cinfo.output_width, cinfo.output_height))
        return Status::failure("output size out of range");
    const int components = cinfo.output_components;
    if (components != (cinfo.out_color_space == JCS_GRAYSCALE ? 1 : cinfo.out_color_space == JCS_CMYK ? 4 : 3))
        return Status::failure("unexpected colour layout");
    s.scanline.resize(static_cast<std::size_t>(width) * components);
    s.pixels.resize(static_cast<std::size_t>(width));

    sink.begin(width, height);
    while (cinfo.output_scanline < cinfo.output_height) {
        if (decodeStopped(sink)) return stoppedDecode();
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW row = s.scanline.data();
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return Status::failure("no scanline delivered");
        convertScanline(s, s.pixels);
        sink.row(y, s.pixels);
    }
    jpeg_finish_decompress(&cinfo);
    return {};
}

}  // namespace

Status decodeJpeg(ByteView file, RowSink& sink, int targetWidth, int targetHeight) {
    if (file.empty()) return Status::failure("jpeg: empty file");
    JpegSession s;
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = onFatalError;
    s.err.pub.output_message = onSilentOutput;
    s.err.pub.emit_message = onMessage;
    s.progress.pub.progress_monitor = onProgress;
    s.progress.sink = &sink;

    const Status decoded = decodeWithLibjpeg(s, file, sink, targetWidth, targetHeight);
    // Safe after any failure, even one inside jpeg_create_decompress.
    jpeg_destroy_decompress(&s.cinfo);
    if (decoded.ok()) return decoded;
    return Status::failure("jpeg: " + decoded.error);
}

}  // namespace yz::imaging
