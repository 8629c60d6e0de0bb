/*
 * Identifies standard output's file by volume serial and file index when its handle is a disk
 * file. Also reads the start of standard input with ReadFile until the span is full or the input
 * ends.
 */
#include "convert/standard_streams.h"

#include <windows.h>

#include <string>

namespace yz::convert {

std::optional<FileId> identifyStandardOutput() {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr || ::GetFileType(output) != FILE_TYPE_DISK)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(output, &info)) return std::nullopt;
    // The file index arrives as two 32-bit halves, the high one shifted above the low.
    return FileId{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

Result<std::size_t> readStandardInputStart(std::span<std::uint8_t> into) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    std::size_t have = 0;
    while (have < into.size()) {
        DWORD got = 0;
        if (!::ReadFile(input, into.data() + have, static_cast<DWORD>(into.size() - have), &got, nullptr)) {
            // A pipe whose writer is gone has simply ended.
            if (::GetLastError() == ERROR_BROKEN_PIPE) break;
            return Result<std::size_t>::failure("cannot read: error " + std::to_string(::GetLastError()), 0);
        }
        // A successful read of zero bytes marks the end of the input.
        if (got == 0) break;
        have += got;
    }
    return {have, {}};
}

}  // namespace yz::convert
