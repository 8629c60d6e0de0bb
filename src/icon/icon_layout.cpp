#include "icon/icon_layout.h"

namespace yz::icon {

std::size_t iconFileLength(int size) {
    const int n = size == 16 ? 16 : 48;
    // The AND mask: rows of n bits padded to 4 bytes.
    return kHeaderLength + pixelBytesFor(n) + static_cast<std::size_t>((n + 31) / 32 * 4 * n);
}

}  // namespace yz::icon
