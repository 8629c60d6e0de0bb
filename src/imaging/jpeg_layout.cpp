/*
 * Walks a JPEG file marker by marker, following libjpeg's marker reader, and records the frame
 * header, the Huffman and quantization table definitions (up to a cap), and each scan with the
 * byte range of its entropy-coded data. Walker::run drives the loop. Table and restart-interval
 * segments update the walker's per-slot arrays, and each SOS copies those arrays into its Scan, so
 * a scan sees only definitions that come before it. The entropy data after each scan header is
 * skipped, with its restart markers counted. The walk ends with a WalkEnd reason when the bytes
 * run out, a limit is reached, or a segment breaks a rule libjpeg enforces.
 */
#include "imaging/jpeg_layout.h"

#include <cstring>

namespace yz::imaging::jpeg {

// Maps a zigzag position to its natural row-major index in the 8x8 block; for example, zigzag
// position 2 is natural index 8, which is row 1, column 0. Entries 64 to 79 all repeat 63, so any
// index up to 79 still lands inside the block.
const std::array<std::uint8_t, 80> kNaturalOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

namespace {

// Marker codes, meaning the byte that follows an FF.
constexpr int kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDqt = 0xDB, kDnl = 0xDC, kDri = 0xDD, kDht = 0xC4,
              kDac = 0xCC, kCom = 0xFE, kTem = 0x01;

bool isRestart(int marker) { return marker >= 0xD0 && marker <= 0xD7; }
bool isApp(int marker) { return marker >= 0xE0 && marker <= 0xEF; }
// The frame types libjpeg decodes; the other SOFn it refuses.
bool isKnownFrame(int marker) {
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

// Holds the read position and the tables in force while a single pass over the file builds its
// JpegLayout.
class Walker {
public:
    explicit Walker(ByteView file) : f_(file) {
        // A value of -1 means no table is defined for that slot. Other values are indices into
        // layout_.huffman or layout_.quant.
        dc_.fill(-1);
        ac_.fill(-1);
        q_.fill(-1);
    }

    JpegLayout run() {
        if (f_.size() < 2 || f_[0] != 0xFF || f_[1] != kSoi) return finish(WalkEnd::Unreadable);
        pos_ = 2;
        int marker = nextMarker();
        for (;;) {
            if (marker < 0) return finish(WalkEnd::EndOfData);
            if (marker == kEoi) return finish(WalkEnd::EndMarker);
            if (marker == kSos) {
                // Once the scan cap is reached, the walk stops before reading another scan header.
                if (layout_.scans.size() == kMaxWalkedScans) return finish(WalkEnd::TooManyScans);
                // readScan records the reason in end_ through stop before it fails.
                if (!readScan()) return finish(end_);
                // skipEntropyData already returns the marker that follows the data, so the loop
                // continues without calling nextMarker.
                marker = skipEntropyData();
                continue;
            }
            bool ok = true;
            if (isKnownFrame(marker)) ok = readFrame(marker);
            else if (marker == kDht) ok = readHuffmanTables();
            else if (marker == kDqt) ok = readQuantTables();
            else if (marker == kDri) ok = readRestartInterval();
            else if (isApp(marker) || marker == kCom) ok = skipSegment();
            else if (marker == kDnl || marker == kDac) {
                // DNL and DAC are not interpreted; they only mark the layout as irregular.
                layout_.irregular = true;
                ok = skipSegment();
            } else if (isRestart(marker) || marker == kTem) {
                // Parameterless and ignored between segments.
            } else {
                // SOI again, unsupported frames, DHP, EXP, JPGn, reserved: libjpeg gives up.
                return finish(WalkEnd::Unreadable);
            }
            if (!ok) return finish(end_);
            marker = nextMarker();
        }
    }

private:
    JpegLayout finish(WalkEnd end) {
        layout_.end = end;
        return std::move(layout_);
    }

    // libjpeg's next_marker: bytes other than FF are skipped (with a warning
    // libjpeg counts as harmless), fill FFs are swallowed, FF 00 is data.
    int nextMarker() {
        for (;;) {
            while (pos_ < f_.size() && f_[pos_] != 0xFF) ++pos_;
            while (pos_ < f_.size() && f_[pos_] == 0xFF) ++pos_;
            if (pos_ >= f_.size()) return -1;
            const int c = f_[pos_++];
            if (c != 0) return c;
        }
    }

    // Written as a subtraction from the remaining size so the check cannot overflow; pos_ never
    // passes f_.size().
    bool have(std::size_t n) const { return n <= f_.size() - pos_; }
    int u8() { return f_[pos_++]; }
    int u16() {
        const int v = f_[pos_] << 8 | f_[pos_ + 1];
        pos_ += 2;
        return v;
    }

    // A segment libjpeg would read past its end, or one that breaks a rule
    // libjpeg enforces: the walk cannot follow libjpeg beyond it.
    bool stop(WalkEnd why) {
        end_ = why;
        return false;
    }

    bool readLength(int& length) {
        if (!have(2)) return stop(WalkEnd::EndOfData);
        length = u16();
        return true;
    }

    bool skipSegment() {
        int length = 0;
        if (!readLength(length)) return false;
        // A length below 2 is treated as having no payload. For example, a length of 16 skips 14
        // bytes.
        const std::size_t rest = length > 2 ? static_cast<std::size_t>(length - 2) : 0;
        if (!have(rest)) return stop(WalkEnd::EndOfData);
        pos_ += rest;
        return true;
    }

    bool readFrame(int marker) {
        // The frame marker is nonzero only after a frame has been read, so a second SOF is
        // refused.
        if (layout_.frame.marker != 0) return stop(WalkEnd::Unreadable);  // a second frame
        int length = 0;
        if (!readLength(length) || !have(6)) return stop(WalkEnd::EndOfData);
        Frame& fr = layout_.frame;
        fr.marker = marker;
        fr.precision = u8();
        fr.height = u16();
        fr.width = u16();
        fr.componentCount = u8();
        // The length must be 8 plus 3 bytes per component; three components give 17.
        if (fr.width == 0 || fr.height == 0 || fr.componentCount == 0 || length - 8 != fr.componentCount * 3)
            return stop(WalkEnd::Unreadable);
        if (!have(static_cast<std::size_t>(fr.componentCount) * 3)) return stop(WalkEnd::EndOfData);
        for (int i = 0; i < fr.componentCount; ++i) {
            const int id = u8(), factors = u8(), slot = u8();
            // Components beyond kMaxComponents are consumed but not stored.
            if (i < kMaxComponents) fr.components[i] = {id, factors >> 4, factors & 15, slot};
        }
        return true;
    }

    bool readHuffmanTables() {
        int length = 0;
        if (!readLength(length)) return false;
        length -= 2;
        // Each table needs at least 17 bytes: the class and slot byte plus 16 code-length counts.
        while (length > 16) {
            if (!have(17)) return stop(WalkEnd::EndOfData);
            const int index = u8();
            HuffmanTable table;
            int count = 0;
            for (int l = 1; l <= 16; ++l) count += table.counts[l] = static_cast<std::uint8_t>(u8());
            length -= 17;
            // The symbol count is checked against the bytes left in the segment after the 17-byte
            // header.
            if (count > 256 || count > length) return stop(WalkEnd::Unreadable);
            if (!have(static_cast<std::size_t>(count))) return stop(WalkEnd::EndOfData);
            for (int i = 0; i < count; ++i) table.symbols[i] = static_cast<std::uint8_t>(u8());
            length -= count;
            const int slot = index & 0x0F;
            // The high nibble may only be 0 (DC) or 1 (AC); bit 4 chooses which slot array
            // receives the table.
            if ((index & ~0x1F) != 0 || slot >= kTableSlots) return stop(WalkEnd::Unreadable);
            keepTable(layout_.huffman, table, (index & 0x10 ? ac_ : dc_)[slot]);
        }
        if (length != 0) return stop(WalkEnd::Unreadable);
        return true;
    }

    bool readQuantTables() {
        int length = 0;
        if (!readLength(length)) return false;
        length -= 2;
        while (length > 0) {
            if (!have(1)) return stop(WalkEnd::EndOfData);
            const int n = u8();
            // A nonzero precision nibble means 16-bit entries. Entries are stored in zigzag order
            // and are placed at their natural index.
            const bool wide = (n >> 4) != 0;
            const int slot = n & 0x0F;
            if (slot >= kTableSlots) return stop(WalkEnd::Unreadable);
            if (!have(wide ? 128 : 64)) return stop(WalkEnd::EndOfData);
            QuantTable table;
            for (int i = 0; i < 64; ++i) table.natural[kNaturalOrder[i]] = static_cast<std::uint16_t>(wide ? u16() : u8());
            // An 8-bit table uses 65 bytes, so a DQT holding two of them has a length of 2 + 130 =
            // 132 and ends at exactly 0.
            length -= wide ? 129 : 65;
            keepTable(layout_.quant, table, q_[slot]);
        }
        if (length != 0) return stop(WalkEnd::Unreadable);
        return true;
    }

    // Records a table definition as the one in force for its slot.
    template <typename Table>
    bool keepTable(std::vector<Table>& tables, const Table& table, int& slot) {
        // When the cap is reached, the table is dropped and its slot becomes -1, so later scans
        // find no table there.
        if (tables.size() == kMaxWalkedTables) {
            layout_.irregular = true;
            slot = -1;
            return false;
        }
        slot = static_cast<int>(tables.size());
        tables.push_back(table);
        return true;
    }

    bool readRestartInterval() {
        int length = 0;
        if (!readLength(length)) return false;
        // The DRI length must be exactly 4. The interval it sets applies to every scan read after
        // it.
        if (length != 4) return stop(WalkEnd::Unreadable);
        if (!have(2)) return stop(WalkEnd::EndOfData);
        restartInterval_ = static_cast<unsigned>(u16());
        return true;
    }

    bool readScan() {
        const Frame& fr = layout_.frame;
        // A scan that comes before any frame is refused.
        if (fr.marker == 0) return stop(WalkEnd::Unreadable);
        int length = 0;
        if (!readLength(length) || !have(1)) return stop(WalkEnd::EndOfData);
        Scan scan;
        scan.componentCount = u8();
        // The length must be 6 plus 2 bytes per component; a single-component scan has a length of
        // 8.
        if (length != scan.componentCount * 2 + 6 || scan.componentCount < 1 || scan.componentCount > kMaxComponents)
            return stop(WalkEnd::Unreadable);
        if (!have(static_cast<std::size_t>(scan.componentCount) * 2 + 3)) return stop(WalkEnd::EndOfData);
        for (int i = 0; i < scan.componentCount; ++i) {
            const int id = u8(), slots = u8();
            int index = -1;
            // If component ids repeat in the frame, the last matching component is used.
            for (int c = 0; c < fr.componentCount && c < kMaxComponents; ++c)
                if (fr.components[c].id == id) index = c;
            if (index < 0) return stop(WalkEnd::Unreadable);
            // The same component listed twice in one scan is refused.
            for (int j = 0; j < i; ++j)
                if (scan.components[j] == index) return stop(WalkEnd::Unreadable);
            scan.components[i] = index;
            scan.dcSlot[i] = slots >> 4;
            scan.acSlot[i] = slots & 15;
        }
        scan.ss = u8();
        scan.se = u8();
        const int a = u8();
        scan.ah = a >> 4;
        scan.al = a & 15;
        scan.restartInterval = restartInterval_;
        // Snapshots of the slot arrays, so that table definitions appearing later do not affect
        // this scan.
        scan.dcTables = dc_;
        scan.acTables = ac_;
        scan.quantTables = q_;
        // The entropy-coded data begins right after the Ss, Se and Ah/Al bytes.
        scan.dataBegin = pos_;
        layout_.scans.push_back(scan);
        return true;
    }

    // Past the entropy-coded data of the scan just read, to the first marker
    // that is not a restart: FF 00 is a data byte, runs of FF are fill. The
    // scan's end and its restart markers are recorded; returns the marker
    // after the data, or -1 when the bytes run out.
    int skipEntropyData() {
        Scan& scan = layout_.scans.back();
        int expected = 0;
        const std::uint8_t* base = f_.data();
        for (;;) {
            // memchr jumps directly to the next FF, because only FF can begin a marker inside
            // entropy data.
            const void* hit = pos_ < f_.size() ? std::memchr(base + pos_, 0xFF, f_.size() - pos_) : nullptr;
            if (!hit) {
                scan.dataEnd = f_.size();
                pos_ = f_.size();
                layout_.endedInScanData = true;
                return -1;
            }
            const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - base);
            std::size_t next = at + 1;
            while (next < f_.size() && f_[next] == 0xFF) ++next;
            // If FF bytes run to the end of the file, the data ends at the first FF of that run
            // and no marker follows.
            if (next >= f_.size()) {
                scan.dataEnd = at;
                pos_ = f_.size();
                layout_.endedInScanData = true;
                return -1;
            }
            const int c = f_[next];
            pos_ = next + 1;
            if (c == 0) continue;
            if (isRestart(c)) {
                ++scan.restartMarkers;
                // Restart markers must cycle from D0 to D7. After D7, the expression (7 + 1) & 7
                // wraps the expected value back to D0.
                if (c != 0xD0 + expected) scan.restartsInOrder = false;
                expected = (expected + 1) & 7;
                continue;
            }
            // dataEnd is the position of the FF that starts the marker ending the scan.
            scan.dataEnd = at;
            return c;
        }
    }

    ByteView f_;
    std::size_t pos_ = 0;
    JpegLayout layout_;
    WalkEnd end_ = WalkEnd::Unreadable;
    // Per-slot indices into the layout's table vectors for the definitions currently in force, or
    // -1 where none is defined.
    std::array<int, kTableSlots> dc_, ac_, q_;
    unsigned restartInterval_ = 0;
};

}  // namespace

JpegLayout walkJpeg(ByteView file) { return Walker(file).run(); }

}  // namespace yz::imaging::jpeg
