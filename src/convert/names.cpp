#include "convert/names.h"

#include <cstddef>
#include <filesystem>

namespace yz::convert {

namespace {

namespace fs = std::filesystem;

// The length of the UTF-8 character at the start of s that may be printed
// as it is; 0 when its first byte must be escaped (not UTF-8, or a C1
// control, which some terminals obey as they do ESC).
std::size_t printableCharacter(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        if (c == 0xC2) low = 0xA0;  // U+0080..U+009F are the C1 controls
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;   // no overlong forms
        if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    }
    if (length == 0 || s.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string printableName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7F) {
            // Where the backslash separates folders no name holds one, and
            // doubling it would only garble the path.
            if (c == '\\' && fs::path::preferred_separator != '\\') out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t length = printableCharacter(name.substr(i)); length > 0) {
                out.append(name.substr(i, length));
                i += length;
                continue;
            }
        }
        static constexpr char kNamed[] = "abtnvfr";  // \a is 7 ... \r is 13
        out += '\\';
        if (c >= 7 && c <= 13) {
            out += kNamed[c - 7];
        } else {
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
        }
        ++i;
    }
    return out;
}

std::filesystem::path pathOf(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string nameOf(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

}  // namespace yz::convert
