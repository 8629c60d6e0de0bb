// File names as the converter prints them: nothing a terminal would obey or
// that would break a line gets through, and no two names print alike.

#include <gtest/gtest.h>

#include "convert/names.h"

namespace yz::convert {
namespace {

TEST(PrintableName, EscapesWhatCouldSteerATerminalAndKeepsTheRest) {
    const std::pair<std::string, std::string> table[] = {
        {"plain name.bmp", "plain name.bmp"},
        {"line\nbreak\r\t", "line\\nbreak\\r\\t"},
        {"\033[2Jclear", "\\033[2Jclear"},
        {std::string("nul\0byte", 8), "nul\\000byte"},
        {"del\x7f", "del\\177"},
#ifdef _WIN32
        {"back\\slash", "back\\slash"},               // the folder separator, as the user typed it
#else
        {"back\\slash\\n", "back\\\\slash\\\\n"},    // a real backslash never reads as an escape
#endif
        {"图标 café", "图标 café"},                  // UTF-8 text is shown as it is
        {"c1\xc2\x9b" "31m", "c1\\302\\23331m"},     // U+009B, the one-byte CSI
        {"bad\xff\xc3", "bad\\377\\303"},            // not UTF-8
        {"over\xc0\xaf", "over\\300\\257"},          // an overlong '/'
        {"sur\xed\xa0\x80", "sur\\355\\240\\200"},   // a surrogate
    };
    for (const auto& [name, printed] : table) EXPECT_EQ(printableName(name), printed) << printed;
}

}  // namespace
}  // namespace yz::convert
