/*
 * Identifies the file standard output writes to by volume serial number and file index, but only
 * when its handle is a disk file.
 */
#include "convert/output_identity.h"

#include <windows.h>

namespace yz::convert {

std::optional<FileId> identifyStandardOutput() {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr || ::GetFileType(output) != FILE_TYPE_DISK)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(output, &info)) return std::nullopt;
    // The two 32-bit halves of the file index are joined, high above low.
    return FileId{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace yz::convert
