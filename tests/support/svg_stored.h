#pragma once

// A document's bytes as people store SVG: compressed with gzip (.svgz), or
// in UTF-16 with or without a byte order mark.

#include <zlib.h>

#include <gtest/gtest.h>

#include <string_view>

#include "base/byte_buffer.h"

namespace yz::test {

inline ByteBuffer gzipped(ByteView plain) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    ByteBuffer out(deflateBound(&z, plain.size()));
    z.next_in = const_cast<Bytef*>(plain.data());
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline ByteBuffer gzipped(std::string_view text) {
    return gzipped(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// ASCII text in UTF-16, little- or big-endian.
inline ByteBuffer utf16(std::string_view ascii, bool little, bool mark) {
    ByteBuffer out;
    if (mark) out = little ? ByteBuffer{0xFF, 0xFE} : ByteBuffer{0xFE, 0xFF};
    for (const char c : ascii) {
        out.push_back(little ? static_cast<std::uint8_t>(c) : 0);
        out.push_back(little ? 0 : static_cast<std::uint8_t>(c));
    }
    return out;
}

}  // namespace yz::test
