// Builds without librsvg draw no SVG, so no favicon set ever holds one.

#include "convert/svg_publish.h"

namespace yz::convert {

Result<std::string> selfContainedSvg(ByteView) {
    return Result<std::string>::failure("this build reads no SVG documents");
}

}  // namespace yz::convert
