#pragma once

// The segments of a JPEG file walked the way libjpeg reads them, without
// decoding a single block: the frame, every table definition, and every scan
// with where its entropy-coded data starts and ends. Two users: the cost of a
// picture is worked out from it before libjpeg allocates anything, and the
// DC decoder (jpeg_dc.h) takes its tables and scans from it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_buffer.h"

namespace yz::imaging::jpeg {

inline constexpr int kMaxComponents = 4;  // what this walk keeps; libjpeg takes up to 10
inline constexpr int kTableSlots = 4;
// The walk keeps no more than this, so that a file of nothing but table
// segments or scan headers costs memory in proportion to these, not to the
// file: past this many scans a picture is refused anyway, and no real file
// redefines its tables hundreds of times.
inline constexpr std::size_t kMaxWalkedScans = 101;
inline constexpr std::size_t kMaxWalkedTables = 512;

struct HuffmanTable {
    std::array<std::uint8_t, 17> counts{};   // counts[l]: codes of length l, 1..16
    std::array<std::uint8_t, 256> symbols{};  // in code order, zero past the last
};

struct QuantTable {
    std::array<std::uint16_t, 64> natural{};  // in natural (row-major) order
};

struct FrameComponent {
    int id = 0;
    int h = 1, v = 1;  // sampling factors
    int quantSlot = 0;
};

struct Frame {
    int marker = 0;  // 0xC0..0xCF, 0 when there is none
    int precision = 0;
    int width = 0, height = 0;
    int componentCount = 0;  // as declared; components holds the first kMaxComponents
    std::array<FrameComponent, kMaxComponents> components{};
};

// One scan and the tables in force when it began. Table entries index
// JpegLayout::huffman and JpegLayout::quant; -1 is a slot never defined.
struct Scan {
    int componentCount = 0;
    std::array<int, kMaxComponents> components{};  // frame indices, -1 for an id the frame lacks
    std::array<int, kMaxComponents> dcSlot{}, acSlot{};
    int ss = 0, se = 0, ah = 0, al = 0;
    unsigned restartInterval = 0;
    std::array<int, kTableSlots> dcTables{}, acTables{}, quantTables{};
    std::size_t dataBegin = 0;  // first byte after the SOS segment
    std::size_t dataEnd = 0;    // the first byte of the marker that ends the data, or the file's end
    int restartMarkers = 0;     // RSTn markers inside the data
    bool restartsInOrder = true;  // RST0, RST1, ... RST7, RST0 ... without a gap
};

enum class WalkEnd {
    EndMarker,       // an EOI ended the stream
    EndOfData,       // the bytes ran out first
    Unreadable,      // a segment libjpeg would stop at, or one this walk does not know
    TooManyScans,    // kMaxWalkedScans scans were kept and another one began
};

struct JpegLayout {
    Frame frame;
    std::vector<HuffmanTable> huffman;
    std::vector<QuantTable> quant;
    std::vector<Scan> scans;
    WalkEnd end = WalkEnd::Unreadable;
    bool endedInScanData = false;  // the bytes ran out inside the last scan's entropy-coded data
    // Something libjpeg reads past, or a segment of uncommon shape (a table
    // that does not fill its segment exactly, a second frame, DNL, DAC):
    // fine for counting scans, a reason for the DC decoder to step aside.
    bool irregular = false;
};

// Walks from SOI to EOI, the end of the bytes, or the first segment it
// cannot read. Skips the entropy-coded data of each scan the way libjpeg
// looks for the marker after it, so the cost is a pass over the bytes.
JpegLayout walkJpeg(ByteView file);

// The natural-order position of the k-th coefficient in zigzag order; past 63
// it stays at 63, as libjpeg's table does, so that a corrupt run length can
// never index outside a block.
extern const std::array<std::uint8_t, 80> kNaturalOrder;

}  // namespace yz::imaging::jpeg
