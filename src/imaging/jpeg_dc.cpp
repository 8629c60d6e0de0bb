// Every rule here mirrors a line of libjpeg-turbo 2.1 (jdphuff.c for the
// coefficients, jdhuff.c for the bit reading, jidctred.c and its SSE2 twin
// for the reduced inverse DCTs, jdsample.c and jdcolor.c for the rest); the
// comments say where the arithmetic is unusual because libjpeg's is.

#include "imaging/decode_watch.h"
#include "imaging/jpeg_dc.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <optional>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace yz::imaging::jpeg {

namespace {

constexpr int kMaxBlocksInMcu = 10;  // libjpeg's D_MAX_BLOCKS_IN_MCU

// ---------------------------------------------------------------------------
// Huffman decoding tables, derived and validated as jpeg_make_d_derived_tbl
// does: an 8-bit lookahead for short codes and the canonical limits per
// length for the rest.

struct DerivedTable {
    std::array<std::int32_t, 18> maxcode{};
    std::array<std::int32_t, 18> valoffset{};
    std::array<std::uint16_t, 256> lookup{};  // length << 8 | symbol; length 9 means longer
    const std::uint8_t* symbols = nullptr;
};

bool deriveTable(const HuffmanTable& table, DerivedTable& out) {
    std::array<std::uint8_t, 257> sizes{};
    std::array<std::uint32_t, 257> codes{};
    int p = 0;
    for (int l = 1; l <= 16; ++l) {
        const int n = table.counts[l];
        if (p + n > 256) return false;
        for (int i = 0; i < n; ++i) sizes[p++] = static_cast<std::uint8_t>(l);
    }
    sizes[p] = 0;

    std::uint32_t code = 0;
    int length = sizes[0];
    p = 0;
    while (sizes[p]) {
        while (sizes[p] == length) codes[p++] = code++;
        // A code must fit its length; all ones is not allowed either.
        if (static_cast<std::uint64_t>(code) >= (std::uint64_t{1} << length)) return false;
        code <<= 1;
        ++length;
    }

    p = 0;
    for (int l = 1; l <= 16; ++l) {
        if (table.counts[l]) {
            out.valoffset[l] = p - static_cast<std::int32_t>(codes[p]);
            p += table.counts[l];
            out.maxcode[l] = static_cast<std::int32_t>(codes[p - 1]);
        } else {
            out.maxcode[l] = -1;
        }
    }
    out.valoffset[17] = 0;
    out.maxcode[17] = 0xFFFFF;  // stops the bit-by-bit search at 17 bits

    out.lookup.fill(9 << 8);
    p = 0;
    for (int l = 1; l <= 8; ++l) {
        for (int i = 1; i <= table.counts[l]; ++i, ++p) {
            int bits = static_cast<int>(codes[p]) << (8 - l);
            for (int n = 1 << (8 - l); n > 0; --n) out.lookup[bits++] = static_cast<std::uint16_t>(l << 8 | table.symbols[p]);
        }
    }
    out.symbols = table.symbols.data();
    return true;
}

// A DC table may only hold magnitude categories 0..15.
bool dcSymbolsValid(const HuffmanTable& table) {
    int count = 0;
    for (int l = 1; l <= 16; ++l) count += table.counts[l];
    for (int i = 0; i < count && i < 256; ++i)
        if (table.symbols[i] > 15) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Bits of one scan's entropy-coded data. Like libjpeg's reader it stops at
// the first marker (a restart or whatever ends the scan) and never reads
// past one; the end of the file counts as a marker. Needing a bit beyond the
// marker means the data ran out: libjpeg would fill in zeros and draw grey
// where the data is missing, and that file is refused.

class BitReader {
public:
    void start(ByteView file, std::size_t at) {
        data_ = file.data();
        end_ = file.size();
        at_ = at;
        buffer_ = 0;
        bits_ = 0;
        atMarker_ = false;
    }

    int bits() const { return bits_; }
    bool reachedFileEnd() const { return reachedFileEnd_; }

    void fill() {
        while (bits_ <= 56 && !atMarker_) {
            // As many whole bytes as fit, at once, when the next eight hold no FF.
            if (end_ - at_ >= 8) {
                std::uint64_t word = 0;
                for (int i = 0; i < 8; ++i) word = word << 8 | data_[at_ + i];
                if (!hasFF(word)) {
                    const int n = (64 - bits_) >> 3;
                    buffer_ = n == 8 ? word : buffer_ << (8 * n) | word >> (64 - 8 * n);
                    bits_ += 8 * n;
                    at_ += static_cast<std::size_t>(n);
                    return;
                }
            }
            if (at_ >= end_) {
                atMarker_ = true;
                reachedFileEnd_ = true;
                return;
            }
            const int c = data_[at_];
            if (c != 0xFF) {
                buffer_ = buffer_ << 8 | static_cast<std::uint64_t>(c);
                bits_ += 8;
                ++at_;
                continue;
            }
            // FF FF ... 00 is one FF data byte (libjpeg accepts the fill);
            // FF FF ... xx is a marker, left for the restart logic to read.
            std::size_t next = at_ + 1;
            while (next < end_ && data_[next] == 0xFF) ++next;
            if (next >= end_) {
                atMarker_ = true;
                reachedFileEnd_ = true;
                return;
            }
            if (data_[next] != 0) {
                atMarker_ = true;
                return;
            }
            buffer_ = buffer_ << 8 | 0xFF;
            bits_ += 8;
            at_ = next + 1;
        }
    }

    bool need(int n) {
        if (bits_ < n) {
            fill();
            if (bits_ < n) return false;
        }
        return true;
    }
    int get(int n) {
        bits_ -= n;
        return static_cast<int>(buffer_ >> bits_) & ((1 << n) - 1);
    }
    int peek8() const { return static_cast<int>(buffer_ >> (bits_ - 8)) & 0xFF; }
    void drop(int n) { bits_ -= n; }

    // At a restart: the bits left in hand are padding, and everything up to
    // the next marker is skipped, as libjpeg's next_marker does. Returns the
    // marker's code and stands past it, or nothing at the end of the file.
    std::optional<int> nextMarker() {
        bits_ = 0;
        atMarker_ = false;
        for (;;) {
            while (at_ < end_ && data_[at_] != 0xFF) ++at_;
            while (at_ < end_ && data_[at_] == 0xFF) ++at_;
            if (at_ >= end_) {
                reachedFileEnd_ = true;
                return std::nullopt;
            }
            const int c = data_[at_++];
            if (c != 0) return c;
        }
    }

private:
    static bool hasFF(std::uint64_t word) {
        const std::uint64_t inverted = ~word;  // an FF byte becomes a zero byte
        return ((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) != 0;
    }

    const std::uint8_t* data_ = nullptr;
    std::size_t end_ = 0;
    std::size_t at_ = 0;
    std::uint64_t buffer_ = 0;  // the low bits_ bits are the next ones, first bit highest
    int bits_ = 0;
    bool atMarker_ = false;
    bool reachedFileEnd_ = false;
};

// F.12: the sign extension of an s-bit magnitude.
inline int extend(int x, int s) { return x < (1 << (s - 1)) ? x - (1 << s) + 1 : x; }

// libjpeg's (JCOEF)LEFT_SHIFT(v, n): shifted as unsigned long, kept to 16 bits.
inline std::int16_t shiftedCoefficient(int v, int n) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) << n));
}

// ---------------------------------------------------------------------------
// Pixels from coefficients.

// jpeg_idct_1x1 (jidctred.c) indexes libjpeg's post-IDCT range-limit table
// with the value masked to 10 bits: within +-512 of the centre that clamps,
// further out it wraps. This is that table.
const std::array<std::uint8_t, 1024> kIdctRangeLimit = [] {
    std::array<std::uint8_t, 1024> t{};
    for (int i = 0; i < 1024; ++i) {
        if (i < 128) t[i] = static_cast<std::uint8_t>(128 + i);
        else if (i < 512) t[i] = 255;
        else if (i < 896) t[i] = 0;
        else t[i] = static_cast<std::uint8_t>(i - 896);
    }
    return t;
}();

inline std::uint8_t idct1x1(std::int16_t dc, std::int16_t quant) {
    const int value = dc * quant;  // DEQUANTIZE with libjpeg's short multiplier
    const int descaled = static_cast<int>((static_cast<std::int64_t>(value) + 4) >> 3);
    return kIdctRangeLimit[descaled & 1023];
}

inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int16_t saturate16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// The 2x2 reduced inverse DCT exactly as jsimd_idct_2x2_sse2 computes it,
// which is what libjpeg runs on x86-64: products kept to 16 bits (pmullw),
// sums in wrapping 32-bit lanes, the first pass's odd terms saturated to 16
// bits between the passes (packssdw), and the result saturated rather than
// wrapped into 0..255.
constexpr std::int32_t kF0720 = 5906, kF0850 = 6967, kF1272 = 10426, kF3624 = 29692;

inline std::int32_t oddPart(std::int32_t z1, std::int32_t z3, std::int32_t z5, std::int32_t z7) {
    // Two pmaddwd results added with paddd; each pmaddwd pair cannot overflow.
    return wrapAdd(z1 * kF3624 + z3 * -kF1272, z5 * kF0850 + z7 * -kF0720);
}

void idct2x2(const std::int16_t* coef, const std::int16_t* quant, std::uint8_t* out, std::size_t stride) {
    auto dq = [&](int row, int col) -> std::int32_t {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(coef[row * 8 + col] * quant[row * 8 + col]));
    };
    // Pass 1, columns 0,1,3,5,7: A is the top output row's value, B the bottom's.
    std::int32_t a[8] = {}, b[8] = {};
    for (int col : {0, 1, 3, 5, 7}) {
        const std::int32_t tmp10 = dq(0, col) * 32768;
        const std::int32_t tmp0 = oddPart(dq(1, col), dq(3, col), dq(5, col), dq(7, col));
        a[col] = wrapAdd(wrapAdd(tmp10, tmp0), 1 << 12) >> 13;
        b[col] = wrapAdd(wrapSub(tmp10, tmp0), 1 << 12) >> 13;
    }
    // Pass 2, rows.
    for (int row = 0; row < 2; ++row) {
        const std::int32_t* w = row == 0 ? a : b;
        const std::int32_t tmp10 = static_cast<std::int32_t>(static_cast<std::uint32_t>(w[0]) << 15);
        const std::int32_t tmp0 = oddPart(saturate16(w[1]), saturate16(w[3]), saturate16(w[5]), saturate16(w[7]));
        const std::int32_t left = wrapAdd(wrapAdd(tmp10, tmp0), 1 << 19) >> 20;
        const std::int32_t right = wrapAdd(wrapSub(tmp10, tmp0), 1 << 19) >> 20;
        std::uint8_t* o = out + row * stride;
        o[0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(saturate16(left)), -128, 127) + 128);
        o[1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(saturate16(right)), -128, 127) + 128);
    }
}

// jdcolor.c's YCbCr to RGB tables, in 16-bit fixed point.
struct ColourTables {
    std::array<int, 256> crR{}, cbB{};
    std::array<std::int64_t, 256> crG{}, cbG{};
    ColourTables() {
        auto fix = [](double x) { return static_cast<std::int64_t>(x * 65536.0 + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const std::int64_t x = i - 128;
            crR[i] = static_cast<int>((fix(1.40200) * x + 32768) >> 16);
            cbB[i] = static_cast<int>((fix(1.77200) * x + 32768) >> 16);
            crG[i] = -fix(0.71414) * x;
            cbG[i] = -fix(0.34414) * x + 32768;
        }
    }
};
const ColourTables kColour;

inline std::uint8_t clamp255(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// ---------------------------------------------------------------------------

struct Component {
    int h = 1, v = 1;
    int scaled = 1;  // output pixels per block side: 1, or 2 where libjpeg scales chroma up in the IDCT
    int widthInBlocks = 0, heightInBlocks = 0;
    int blocksPerRow = 0;  // including the dummy blocks interleaved scans pad MCUs with
    int coefsPerBlock = 1;  // only the DC where that is all the output uses
    int hExpand = 1, vExpand = 1;
    int latchedQuant = -1;  // the table libjpeg latches at the component's first scan
    std::array<std::int16_t, 64> dequant{};  // as libjpeg's IDCT holds it: as short, 0 when never latched
    std::array<int, 64> coefBits;  // libjpeg's progression status, -1 for never sent
    std::vector<std::int16_t> coefs;  // v block rows
    std::vector<std::uint8_t> samples;  // v * scaled sample rows of blocksPerRow * scaled
    std::size_t sampleStride = 0;

    std::int16_t* block(int row, int column) {
        return coefs.data() + (static_cast<std::size_t>(row) * blocksPerRow + column) * coefsPerBlock;
    }
};

enum class Kind { DcFirst, DcRefine, AcFirst, AcRefine };

struct Cursor {
    const Scan* scan = nullptr;
    Kind kind = Kind::DcFirst;
    std::array<const DerivedTable*, kMaxComponents> dcTables{};
    const DerivedTable* acTable = nullptr;
    BitReader in;
    std::array<int, kMaxComponents> lastDc{};
    unsigned eobRun = 0;
    unsigned restartsToGo = 0;
    int nextRestart = 0;
};

// Why decoding stopped early.
enum class Stop { None, CutShort, TooManyWarnings, CoefficientOutOfRange };

class DcDecoder {
public:
    DcDecoder(const jpeg_decompress_struct& cinfo, ByteView file, const JpegLayout& layout, long& warnings,
              long maxWarnings)
        : cinfo_(cinfo), file_(file), layout_(layout), warnings_(warnings), maxWarnings_(maxWarnings) {}

    Result<DcOutcome> run(RowSink& sink) {
        if (!plan()) return {DcOutcome::LeftToLibjpeg, {}};
        sink.begin(outputWidth_, outputHeight_);
        std::vector<Rgba> line(static_cast<std::size_t>(outputWidth_));
        for (int row = 0; row < imcuRows_; ++row) {
            if (decodeStopped(sink, std::uint64_t(row), std::uint64_t(imcuRows_)))
                return Result<DcOutcome>::failure(stoppedDecode().error);
            for (Component& c : components_) std::fill(c.coefs.begin(), c.coefs.end(), std::int16_t{0});
            for (Cursor& cursor : cursors_) {
                if (!decodeRow(cursor, row)) return refusal();
            }
            deliver(row, line, sink);
        }
        return {DcOutcome::Drawn, {}};
    }

private:
    // What libjpeg says where it stops for the same reason; none of these
    // messages takes a parameter, so its table holds the whole text.
    Result<DcOutcome> refusal() const {
        int code = JWRN_JPEG_EOF;
        switch (stop_) {
            case Stop::CutShort:
            case Stop::None: break;
            case Stop::TooManyWarnings: code = JWRN_HUFF_BAD_CODE; break;
            case Stop::CoefficientOutOfRange: code = JERR_BAD_DCT_COEF; break;
        }
        return Result<DcOutcome>::failure(cinfo_.err->jpeg_message_table[code]);
    }

    // Everything this path reproduces, checked before a row is delivered.
    bool plan() {
        const jpeg_decompress_struct& ci = cinfo_;
        const Frame& frame = layout_.frame;
        if (!ci.progressive_mode || ci.arith_code || ci.data_precision != 8) return false;
        if (ci.min_DCT_scaled_size != 1 || ci.quantize_colors || ci.raw_data_out || ci.CCIR601_sampling ||
            !ci.do_fancy_upsampling || !ci.do_block_smoothing)
            return false;
        const bool grey = ci.num_components == 1 && ci.jpeg_color_space == JCS_GRAYSCALE &&
                          ci.out_color_space == JCS_GRAYSCALE;
        const bool ycc = ci.num_components == 3 && ci.jpeg_color_space == JCS_YCbCr && ci.out_color_space == JCS_RGB;
        if (!grey && !ycc) return false;
        colour_ = ycc;

        // The walk and libjpeg must have read the same frame, tables and first scan.
        if (layout_.irregular || (layout_.end != WalkEnd::EndMarker && layout_.end != WalkEnd::EndOfData) ||
            frame.marker != 0xC2 || frame.width != static_cast<int>(ci.image_width) ||
            frame.height != static_cast<int>(ci.image_height) || frame.componentCount != ci.num_components ||
            layout_.scans.empty() || !sameFirstScanAsLibjpeg())
            return false;
        maxH_ = ci.max_h_samp_factor;
        maxV_ = ci.max_v_samp_factor;
        outputWidth_ = static_cast<int>(ci.output_width);
        outputHeight_ = static_cast<int>(ci.output_height);
        const int width = frame.width, height = frame.height;
        mcusPerRow_ = (width + 8 * maxH_ - 1) / (8 * maxH_);
        imcuRows_ = (height + 8 * maxV_ - 1) / (8 * maxV_);
        if (outputWidth_ != (width + 7) / 8 || outputHeight_ != (height + 7) / 8) return false;

        components_.resize(static_cast<std::size_t>(ci.num_components));
        for (int i = 0; i < ci.num_components; ++i) {
            const jpeg_component_info& info = ci.comp_info[i];
            const FrameComponent& fc = frame.components[i];
            Component& c = components_[i];
            if (fc.id != info.component_id || fc.h != info.h_samp_factor || fc.v != info.v_samp_factor ||
                fc.quantSlot != info.quant_tbl_no)
                return false;
            c.h = info.h_samp_factor;
            c.v = info.v_samp_factor;
            c.scaled = info.DCT_scaled_size;
            if (c.scaled != 1 && c.scaled != 2) return false;
            // jdsample.c: whole-number replication only; libjpeg refuses the rest.
            const int hIn = c.h * c.scaled, vIn = c.v * c.scaled;
            if (maxH_ % hIn != 0 || maxV_ % vIn != 0) return false;
            c.hExpand = maxH_ / hIn;
            c.vExpand = maxV_ / vIn;
            c.widthInBlocks = static_cast<int>(info.width_in_blocks);
            c.heightInBlocks = static_cast<int>(info.height_in_blocks);
            c.blocksPerRow = mcusPerRow_ * c.h;
            c.coefsPerBlock = c.scaled == 1 ? 1 : 64;
            c.coefBits.fill(-1);
            c.coefs.assign(static_cast<std::size_t>(c.blocksPerRow) * c.v * c.coefsPerBlock, 0);
            c.sampleStride = static_cast<std::size_t>(c.blocksPerRow) * c.scaled;
            c.samples.assign(c.sampleStride * c.v * c.scaled, 0);
        }
        // Every output pixel maps onto a sample libjpeg computed: none falls
        // in a padding block, whose samples libjpeg leaves stale.
        const int lastRowOutputs = outputHeight_ - (imcuRows_ - 1) * maxV_;
        for (const Component& c : components_) {
            if ((outputWidth_ - 1) / c.hExpand >= c.widthInBlocks * c.scaled) return false;
            const int lastBlockRows = c.heightInBlocks - (imcuRows_ - 1) * c.v;
            if ((lastRowOutputs - 1) / c.vExpand >= lastBlockRows * c.scaled) return false;
        }

        derived_.resize(layout_.huffman.size());
        derivedState_.assign(layout_.huffman.size(), 0);
        for (const Scan& scan : layout_.scans) {
            if (!admitScan(scan)) return false;
        }
        // The file's end: an end marker, or the bytes running out inside the
        // last scan when this path decodes it (and so can tell whether that
        // scan was complete).
        if (layout_.end == WalkEnd::EndOfData &&
            (!layout_.endedInScanData || cursors_.empty() || cursors_.back().scan != &layout_.scans.back()))
            return false;
        if (smoothingWouldApply()) return false;
        for (Component& c : components_) {
            if (c.latchedQuant < 0) continue;  // never scanned: libjpeg's table stays zero
            const QuantTable& q = layout_.quant[static_cast<std::size_t>(c.latchedQuant)];
            for (int k = 0; k < 64; ++k) c.dequant[k] = static_cast<std::int16_t>(q.natural[k]);
        }
        return true;
    }

    // libjpeg has read the header up to the first scan's data; what it read
    // there must be what the walk found, byte for byte.
    bool sameFirstScanAsLibjpeg() const {
        const jpeg_decompress_struct& ci = cinfo_;
        const Scan& first = layout_.scans.front();
        if (!ci.src || ci.src->next_input_byte != file_.data() + first.dataBegin) return false;
        if (first.componentCount != ci.comps_in_scan || first.ss != ci.Ss || first.se != ci.Se ||
            first.ah != ci.Ah || first.al != ci.Al || first.restartInterval != ci.restart_interval)
            return false;
        for (int i = 0; i < first.componentCount; ++i) {
            const jpeg_component_info* info = ci.cur_comp_info[i];
            if (!info || info->component_index != first.components[i] || info->dc_tbl_no != first.dcSlot[i] ||
                info->ac_tbl_no != first.acSlot[i])
                return false;
        }
        for (int slot = 0; slot < kTableSlots; ++slot) {
            const JQUANT_TBL* q = ci.quant_tbl_ptrs[slot];
            const int mine = first.quantTables[slot];
            if ((q == nullptr) != (mine < 0)) return false;
            if (q && !std::equal(q->quantval, q->quantval + 64, layout_.quant[static_cast<std::size_t>(mine)].natural.begin()))
                return false;
            for (const bool dc : {true, false}) {
                const JHUFF_TBL* h = dc ? ci.dc_huff_tbl_ptrs[slot] : ci.ac_huff_tbl_ptrs[slot];
                const int index = dc ? first.dcTables[slot] : first.acTables[slot];
                if ((h == nullptr) != (index < 0)) return false;
                if (!h) continue;
                const HuffmanTable& t = layout_.huffman[static_cast<std::size_t>(index)];
                if (!std::equal(h->bits + 1, h->bits + 17, t.counts.begin() + 1) ||
                    !std::equal(h->huffval, h->huffval + 256, t.symbols.begin()))
                    return false;
            }
        }
        return true;
    }

    // One scan through start_input_pass and start_pass_phuff_decoder's eyes.
    bool admitScan(const Scan& scan) {
        const bool dc = scan.ss == 0;
        bool bad = dc ? scan.se != 0 : (scan.ss > scan.se || scan.se >= 64 || scan.componentCount != 1);
        if (scan.ah != 0 && scan.al != scan.ah - 1) bad = true;
        if (scan.al > 13) bad = true;
        if (bad) return false;  // libjpeg stops with a bad-progression error
        int blocksInMcu = 0;
        for (int i = 0; i < scan.componentCount; ++i) {
            const int index = scan.components[i];
            if (index < 0 || index >= static_cast<int>(components_.size())) return false;
            if (i > 0 && index <= scan.components[i - 1]) return false;  // frame order, as libjpeg's lookup expects
            Component& c = components_[static_cast<std::size_t>(index)];
            blocksInMcu += c.h * c.v;
            if (c.latchedQuant < 0) {
                const int slot = layout_.frame.components[static_cast<std::size_t>(index)].quantSlot;
                if (slot >= kTableSlots || scan.quantTables[slot] < 0) return false;
                c.latchedQuant = scan.quantTables[slot];
            }
            // Inconsistent progressions are only warned about by libjpeg;
            // they are rare enough to leave to it.
            if (!dc && c.coefBits[0] < 0) return false;
            for (int k = scan.ss; k <= scan.se; ++k) {
                const int expected = c.coefBits[k] < 0 ? 0 : c.coefBits[k];
                if (scan.ah != expected) return false;
                c.coefBits[k] = scan.al;
            }
        }
        if (scan.componentCount > 1 && blocksInMcu > kMaxBlocksInMcu) return false;

        Cursor cursor;
        cursor.scan = &scan;
        for (int i = 0; i < scan.componentCount; ++i) {
            if (dc && scan.ah == 0) {
                cursor.dcTables[i] = table(scan.dcTables, scan.dcSlot[i], true);
                if (!cursor.dcTables[i]) return false;
            } else if (!dc) {
                cursor.acTable = table(scan.acTables, scan.acSlot[i], false);
                if (!cursor.acTable) return false;
            }
        }
        // AC scans of components shown one pixel a block are never decoded.
        if (!dc && components_[static_cast<std::size_t>(scan.components[0])].coefsPerBlock == 1) return true;

        const Component& first = components_[static_cast<std::size_t>(scan.components[0])];
        const std::uint64_t mcus = scan.componentCount > 1
                                       ? static_cast<std::uint64_t>(mcusPerRow_) * imcuRows_
                                       : static_cast<std::uint64_t>(first.widthInBlocks) * first.heightInBlocks;
        if (!restartsAsExpected(scan, mcus)) return false;
        cursor.kind = dc ? (scan.ah == 0 ? Kind::DcFirst : Kind::DcRefine) : (scan.ah == 0 ? Kind::AcFirst : Kind::AcRefine);
        cursor.in.start(file_, scan.dataBegin);
        cursor.restartsToGo = scan.restartInterval;
        cursors_.push_back(cursor);
        return true;
    }

    // A restart marker exactly where each interval ends, in sequence: then
    // the decoder meets the marker it expects at every restart, and libjpeg's
    // resynchronisation never comes into play.
    static bool restartsAsExpected(const Scan& scan, std::uint64_t mcus) {
        if (scan.restartInterval == 0) return scan.restartMarkers == 0;
        const std::uint64_t intervals = (mcus + scan.restartInterval - 1) / scan.restartInterval;
        return scan.restartsInOrder && static_cast<std::uint64_t>(scan.restartMarkers) + 1 == intervals;
    }

    // The table a scan names, derived once; null where libjpeg would stop
    // for want of a table or for a malformed one.
    const DerivedTable* table(const std::array<int, kTableSlots>& inForce, int slot, bool isDc) {
        if (slot >= kTableSlots || inForce[slot] < 0) return nullptr;
        const auto i = static_cast<std::size_t>(inForce[slot]);
        if (derivedState_[i] == 0) derivedState_[i] = deriveTable(layout_.huffman[i], derived_[i]) ? 1 : -1;
        if (derivedState_[i] < 0 || (isDc && !dcSymbolsValid(layout_.huffman[i]))) return nullptr;
        return &derived_[i];
    }

    // jdcoefct.c's smoothing_ok at the start of the output pass: libjpeg
    // smooths blocks across their neighbours when some of the first AC
    // coefficients are still incomplete, which is not reproduced here.
    bool smoothingWouldApply() const {
        bool useful = false;
        for (const Component& c : components_) {
            if (c.latchedQuant < 0) return false;
            const QuantTable& q = layout_.quant[static_cast<std::size_t>(c.latchedQuant)];
            for (int pos : {0, 1, 8, 16, 9, 2, 3, 10, 17, 24})
                if (q.natural[pos] == 0) return false;
            if (c.coefBits[0] < 0) return false;
            for (int k = 1; k <= 9; ++k)
                if (c.coefBits[k] != 0) useful = true;
        }
        return useful;
    }

    bool fail(Stop why) {
        stop_ = why;
        return false;
    }

    // A corrupt-data warning, counted as the libjpeg path counts it; once the
    // data has run dry it proves the file was cut short.
    bool warn(const Cursor& cursor) {
        if (cursor.in.reachedFileEnd()) return fail(Stop::CutShort);
        if (++warnings_ > maxWarnings_) return fail(Stop::TooManyWarnings);
        return true;
    }

    bool symbol(Cursor& cursor, const DerivedTable& t, int& s) {
        BitReader& in = cursor.in;
        if (in.bits() < 8) {
            in.fill();
            if (in.bits() < 8) return slowSymbol(cursor, t, 1, s);
        }
        const int entry = t.lookup[static_cast<std::size_t>(in.peek8())];
        const int length = entry >> 8;
        if (length <= 8) {
            in.drop(length);
            s = entry & 0xFF;
            return true;
        }
        return slowSymbol(cursor, t, 9, s);
    }

    // A code longer than the lookup covers, read from its first `length` bits.
    // Kept out of line: inlined, it made symbol() too large to be inlined in
    // the loops over coefficients, which then ran a third slower.
    [[gnu::noinline]] bool slowSymbol(Cursor& cursor, const DerivedTable& t, int length, int& s) {
        BitReader& in = cursor.in;
        if (!in.need(length)) return fail(Stop::CutShort);
        std::int32_t code = in.get(length);
        while (code > t.maxcode[static_cast<std::size_t>(length)]) {
            if (!in.need(1)) return fail(Stop::CutShort);
            code = code << 1 | in.get(1);
            ++length;
        }
        if (length > 16) {
            // libjpeg warns and takes the symbol as zero.
            s = 0;
            return warn(cursor);
        }
        s = t.symbols[static_cast<std::size_t>(code + t.valoffset[static_cast<std::size_t>(length)]) & 0xFF];
        return true;
    }

    bool bitsOf(Cursor& cursor, int n, int& value) {
        if (!cursor.in.need(n)) return fail(Stop::CutShort);
        value = cursor.in.get(n);
        return true;
    }

    bool restartIfDue(Cursor& cursor) {
        const unsigned interval = cursor.scan->restartInterval;
        if (interval == 0) return true;
        if (cursor.restartsToGo == 0) {
            const std::optional<int> marker = cursor.in.nextMarker();
            // Checked in advance to be there and in sequence; anything else
            // means the data was shorter than its markers claim.
            if (marker != 0xD0 + cursor.nextRestart) return fail(Stop::CutShort);
            cursor.nextRestart = (cursor.nextRestart + 1) & 7;
            cursor.lastDc.fill(0);
            cursor.eobRun = 0;
            cursor.restartsToGo = interval;
        }
        return true;
    }

    bool dcFirst(Cursor& cursor, int i, std::int16_t* block) {
        int s = 0;
        if (!symbol(cursor, *cursor.dcTables[i], s)) return false;
        if (s) {
            int r = 0;
            if (!bitsOf(cursor, s, r)) return false;
            s = extend(r, s);
        }
        const int last = cursor.lastDc[i];
        if ((last >= 0 && s > INT_MAX - last) || (last < 0 && s < INT_MIN - last)) return fail(Stop::CoefficientOutOfRange);
        s += last;
        cursor.lastDc[i] = s;
        block[0] = shiftedCoefficient(s, cursor.scan->al);
        return true;
    }

    bool dcRefine(Cursor& cursor, std::int16_t* block) {
        int bit = 0;
        if (!bitsOf(cursor, 1, bit)) return false;
        if (bit) block[0] = static_cast<std::int16_t>(block[0] | (1 << cursor.scan->al));
        return true;
    }

    bool acFirst(Cursor& cursor, std::int16_t* block) {
        if (cursor.eobRun > 0) {
            --cursor.eobRun;
            return true;
        }
        const Scan& scan = *cursor.scan;
        for (int k = scan.ss; k <= scan.se; ++k) {
            int s = 0;
            if (!symbol(cursor, *cursor.acTable, s)) return false;
            int r = s >> 4;
            s &= 15;
            if (s) {
                k += r;
                if (!bitsOf(cursor, s, r)) return false;
                block[kNaturalOrder[static_cast<std::size_t>(k)]] = shiftedCoefficient(extend(r, s), scan.al);
            } else if (r == 15) {
                k += 15;
            } else {
                unsigned run = 1u << r;
                if (r) {
                    int extra = 0;
                    if (!bitsOf(cursor, r, extra)) return false;
                    run += static_cast<unsigned>(extra);
                }
                cursor.eobRun = run - 1;
                break;
            }
        }
        return true;
    }

    // One correction bit for a coefficient already nonzero.
    bool refine(Cursor& cursor, std::int16_t& coef, int p1, int m1) {
        int bit = 0;
        if (!bitsOf(cursor, 1, bit)) return false;
        if (bit && (coef & p1) == 0) coef = static_cast<std::int16_t>(coef + (coef >= 0 ? p1 : m1));
        return true;
    }

    bool acRefine(Cursor& cursor, std::int16_t* block) {
        const Scan& scan = *cursor.scan;
        const int p1 = 1 << scan.al;
        const int m1 = static_cast<int>(~0u << scan.al);
        int k = scan.ss;
        if (cursor.eobRun == 0) {
            for (; k <= scan.se; ++k) {
                int s = 0;
                if (!symbol(cursor, *cursor.acTable, s)) return false;
                int r = s >> 4;
                s &= 15;
                if (s) {
                    if (s != 1 && !warn(cursor)) return false;  // a new coefficient is always one bit
                    int sign = 0;
                    if (!bitsOf(cursor, 1, sign)) return false;
                    s = sign ? p1 : m1;
                } else if (r != 15) {
                    unsigned run = 1u << r;
                    if (r) {
                        int extra = 0;
                        if (!bitsOf(cursor, r, extra)) return false;
                        run += static_cast<unsigned>(extra);
                    }
                    cursor.eobRun = run;
                    break;
                }
                do {
                    std::int16_t& coef = block[kNaturalOrder[static_cast<std::size_t>(k)]];
                    if (coef != 0) {
                        if (!refine(cursor, coef, p1, m1)) return false;
                    } else if (--r < 0) {
                        break;
                    }
                    ++k;
                } while (k <= scan.se);
                if (s) block[kNaturalOrder[static_cast<std::size_t>(k)]] = static_cast<std::int16_t>(s);
            }
        }
        if (cursor.eobRun > 0) {
            for (; k <= scan.se; ++k) {
                std::int16_t& coef = block[kNaturalOrder[static_cast<std::size_t>(k)]];
                if (coef != 0 && !refine(cursor, coef, p1, m1)) return false;
            }
            --cursor.eobRun;
        }
        return true;
    }

    bool decodeBlock(Cursor& cursor, int i, std::int16_t* block) {
        switch (cursor.kind) {
            case Kind::DcFirst: return dcFirst(cursor, i, block);
            case Kind::DcRefine: return dcRefine(cursor, block);
            case Kind::AcFirst: return acFirst(cursor, block);
            case Kind::AcRefine: return acRefine(cursor, block);
        }
        return false;
    }

    // The scan's share of one iMCU row, in the order libjpeg decodes it.
    bool decodeRow(Cursor& cursor, int row) {
        const Scan& scan = *cursor.scan;
        const unsigned interval = scan.restartInterval;
        if (scan.componentCount > 1) {
            for (int mcu = 0; mcu < mcusPerRow_; ++mcu) {
                if (!restartIfDue(cursor)) return false;
                for (int i = 0; i < scan.componentCount; ++i) {
                    Component& c = components_[static_cast<std::size_t>(scan.components[i])];
                    for (int y = 0; y < c.v; ++y)
                        for (int x = 0; x < c.h; ++x)
                            if (!decodeBlock(cursor, i, c.block(y, mcu * c.h + x))) return false;
                }
                if (interval) --cursor.restartsToGo;
            }
            return true;
        }
        Component& c = components_[static_cast<std::size_t>(scan.components[0])];
        int rows = c.v;
        if (row == imcuRows_ - 1) {
            rows = c.heightInBlocks % c.v;
            if (rows == 0) rows = c.v;
        }
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < c.widthInBlocks; ++x) {
                if (!restartIfDue(cursor)) return false;
                if (!decodeBlock(cursor, 0, c.block(y, x))) return false;
                if (interval) --cursor.restartsToGo;
            }
        }
        return true;
    }

    void deliver(int row, std::vector<Rgba>& line, RowSink& sink) {
        for (Component& c : components_) {
            for (int y = 0; y < c.v; ++y) {
                std::uint8_t* out = c.samples.data() + static_cast<std::size_t>(y) * c.scaled * c.sampleStride;
                for (int x = 0; x < c.widthInBlocks; ++x) {
                    const std::int16_t* block = c.block(y, x);
                    if (c.scaled == 1) out[x] = idct1x1(block[0], c.dequant[0]);
                    else idct2x2(block, c.dequant.data(), out + 2 * x, c.sampleStride);
                }
            }
        }
        const int first = row * maxV_;
        const int last = std::min(first + maxV_, outputHeight_);
        for (int y = first; y < last; ++y) {
            const int local = y - first;
            if (!colour_) {
                const Component& g = components_[0];
                const std::uint8_t* s = g.samples.data() + static_cast<std::size_t>(local / g.vExpand) * g.sampleStride;
                for (int x = 0; x < outputWidth_; ++x) {
                    const std::uint8_t v = s[x / g.hExpand];
                    line[static_cast<std::size_t>(x)] = {v, v, v, 255};
                }
            } else {
                const Component &cy = components_[0], &cb = components_[1], &cr = components_[2];
                const std::uint8_t* ys = cy.samples.data() + static_cast<std::size_t>(local / cy.vExpand) * cy.sampleStride;
                const std::uint8_t* bs = cb.samples.data() + static_cast<std::size_t>(local / cb.vExpand) * cb.sampleStride;
                const std::uint8_t* rs = cr.samples.data() + static_cast<std::size_t>(local / cr.vExpand) * cr.sampleStride;
                for (int x = 0; x < outputWidth_; ++x) {
                    const int yv = ys[x / cy.hExpand], bv = bs[x / cb.hExpand], rv = rs[x / cr.hExpand];
                    line[static_cast<std::size_t>(x)] = {
                        clamp255(yv + kColour.crR[rv]),
                        clamp255(yv + static_cast<int>((kColour.cbG[bv] + kColour.crG[rv]) >> 16)),
                        clamp255(yv + kColour.cbB[bv]), 255};
                }
            }
            sink.row(y, line);
        }
    }

    const jpeg_decompress_struct& cinfo_;
    ByteView file_;
    const JpegLayout& layout_;
    long& warnings_;
    long maxWarnings_;
    bool colour_ = false;
    int maxH_ = 1, maxV_ = 1;
    int outputWidth_ = 0, outputHeight_ = 0;
    int mcusPerRow_ = 0, imcuRows_ = 0;
    std::vector<Component> components_;
    std::vector<DerivedTable> derived_;
    std::vector<int> derivedState_;
    std::vector<Cursor> cursors_;
    Stop stop_ = Stop::None;
};

}  // namespace

Result<DcOutcome> decodeFromDcScans(const jpeg_decompress_struct& cinfo, ByteView file, const JpegLayout& layout,
                                    RowSink& sink, long& corruptWarnings, long maxWarnings) {
    return DcDecoder(cinfo, file, layout, corruptWarnings, maxWarnings).run(sink);
}

}  // namespace yz::imaging::jpeg
