#include "convert/icns_writer.h"

#include <algorithm>
#include <map>

#include "imaging/png_writer.h"

namespace yz::convert {

namespace {

// ICNS counts in big-endian, lengths including their own 8-byte header.
void put32(ByteBuffer& out, std::size_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void putTag(ByteBuffer& out, std::string_view type) {
    for (const char c : type) out.push_back(static_cast<std::uint8_t>(c));
}

}  // namespace

ByteBuffer icnsFile(std::span<const imaging::RgbaImage> images) {
    // Each size is compressed once, though most are stored twice (32x32 is
    // also 16x16@2x).
    std::map<int, ByteBuffer> pngs;
    for (const imaging::RgbaImage& image : images)
        if (image.width == image.height && !pngs.contains(image.width))
            pngs.emplace(image.width, imaging::encodePng(image));
    std::size_t total = 8;
    for (const IcnsEntryType& entry : kIcnsEntries)
        if (const auto png = pngs.find(entry.pixels); png != pngs.end()) total += 8 + png->second.size();
    ByteBuffer out;
    out.reserve(total);
    putTag(out, "icns");
    put32(out, total);
    for (const IcnsEntryType& entry : kIcnsEntries) {
        const auto png = pngs.find(entry.pixels);
        if (png == pngs.end()) continue;
        putTag(out, entry.type);
        put32(out, 8 + png->second.size());
        out.insert(out.end(), png->second.begin(), png->second.end());
    }
    return out;
}

}  // namespace yz::convert
