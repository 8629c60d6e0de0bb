#include "imaging/exif.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "imaging/byte_reader.h"

namespace yz::imaging {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

// Bounded reads in the byte order a TIFF header names; a read past the end
// fails the reader, and every field read after that is ignored.
class TiffReader {
public:
    TiffReader(ByteView bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    bool failed() const { return failed_; }

    std::uint16_t u16(std::uint64_t at) {
        if (!rangeInside(at, 2, bytes_.size())) return fail();
        const std::uint16_t a = bytes_[at], b = bytes_[at + 1];
        return static_cast<std::uint16_t>(bigEndian_ ? a << 8 | b : b << 8 | a);
    }
    std::uint32_t u32(std::uint64_t at) {
        const std::uint32_t a = u16(at), b = u16(at + 2);
        return bigEndian_ ? a << 16 | b : b << 16 | a;
    }

private:
    std::uint16_t fail() {
        failed_ = true;
        return 0;
    }

    ByteView bytes_;
    bool bigEndian_;
    bool failed_ = false;
};

std::uint16_t bigEndian16(ByteView b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }

}  // namespace

int tiffOrientation(ByteView tiff) {
    if (tiff.size() < 8) return kUprightOrientation;
    bool bigEndian;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else
        return kUprightOrientation;
    TiffReader in(tiff, bigEndian);
    if (in.u16(2) != 42) return kUprightOrientation;
    const std::uint64_t directory = in.u32(4);
    const std::uint16_t entries = in.u16(directory);
    // 12 bytes an entry, at most 65535 of them: the loop is bounded whatever
    // the count claims, and stops at the first read past the end.
    for (std::uint32_t i = 0; i < entries && !in.failed(); ++i) {
        const std::uint64_t entry = directory + 2 + 12 * std::uint64_t{i};
        if (in.u16(entry) != kOrientationTag) continue;
        // A SHORT with a count of 1 sits in the first two bytes of the value.
        if (in.u16(entry + 2) != kShortType || in.u32(entry + 4) != 1) return kUprightOrientation;
        const std::uint16_t value = in.u16(entry + 8);
        if (in.failed() || value < 1 || value > 8) return kUprightOrientation;
        return value;
    }
    return kUprightOrientation;
}

int jpegOrientation(ByteView jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return kUprightOrientation;
    std::size_t at = 2;
    for (;;) {
        // Any number of 0xFF fill bytes may come before a marker's code.
        if (at >= jpeg.size() || jpeg[at] != 0xFF) return kUprightOrientation;
        while (at < jpeg.size() && jpeg[at] == 0xFF) ++at;
        if (at >= jpeg.size()) return kUprightOrientation;
        const std::uint8_t code = jpeg[at++];
        // The first scan, or the end of the image: no Exif before it.
        if (code == 0xDA || code == 0xD9) return kUprightOrientation;
        // Markers without a length: TEM and the restart markers.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
        if (!rangeInside(at, 2, jpeg.size())) return kUprightOrientation;
        const std::size_t length = bigEndian16(jpeg, at);
        if (length < 2 || !rangeInside(at, length, jpeg.size())) return kUprightOrientation;
        const ByteView body = jpeg.subspan(at + 2, length - 2);
        constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
        if (code == 0xE1 && body.size() >= sizeof kExifHeader &&
            std::equal(std::begin(kExifHeader), std::end(kExifHeader), body.begin()))
            return tiffOrientation(body.subspan(sizeof kExifHeader));
        at += length;
    }
}

}  // namespace yz::imaging
