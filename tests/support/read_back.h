#pragma once

// What the converter wrote, read back: a picture by our own decoders, and
// a file of several images (ICO, ICNS) entry by entry by Pillow, the reader
// many people's scripts use, where python3 with Pillow is installed.

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_buffer.h"
#include "imaging/collect_sink.h"
#include "imaging/decoders.h"
#include "support/run_converter.h"

namespace yz::test {

// A picture's pixels as straight RGBA bytes.
inline imaging::RgbaImage pixelsOf(ByteView file) {
    imaging::test::CollectSink sink;
    const Status decoded = imaging::decodePicture(file, sink);
    EXPECT_TRUE(decoded.ok()) << decoded.error;
    imaging::RgbaImage image{sink.width, sink.height, {}};
    for (const imaging::Rgba p : sink.pixels) image.rgba.insert(image.rgba.end(), {p.r, p.g, p.b, p.a});
    return image;
}

inline bool havePillow() { return std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0; }

struct PillowEntry {
    std::vector<int> size;  // as Pillow names the entry: width, height and, in an ICNS, the scale
    ByteBuffer rgba;        // its pixels loaded at that size, as straight RGBA bytes
};

// Every entry of file (in folder) in Pillow's order of sizes. A failure to
// run Pillow is a test failure and gives no entries.
inline std::vector<PillowEntry> readWithPillow(const fs::path& folder, const std::string& file) {
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "for n, size in enumerate(sorted(im.info['sizes'])):\n"
        "    im.size = size\n"
        "    im.load()\n"
        "    open('entry%d.rgba' % n, 'wb').write(im.convert('RGBA').tobytes())\n"
        "    print(*size)\n";
    writeBytes(folder / "pillow_read_back.py", ByteBuffer(script.begin(), script.end()));
    const std::string command =
        "cd '" + folder.string() + "' && /usr/bin/python3 pillow_read_back.py '" + file + "' >entries.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<PillowEntry> entries;
    std::istringstream lines(slurp(folder / "entries.txt"));
    for (std::string line; std::getline(lines, line);) {
        PillowEntry entry;
        std::istringstream numbers(line);
        for (int n = 0; numbers >> n;) entry.size.push_back(n);
        entry.rgba = bytesOf(folder / ("entry" + std::to_string(entries.size()) + ".rgba"));
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace yz::test
