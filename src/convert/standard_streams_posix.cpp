/*
 * Identifies the regular file standard output writes to by device and inode. Also reads the first
 * bytes of standard input, so that a picture can be recognised before the rest is stored.
 */
#include "convert/standard_streams.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace yz::convert {

std::optional<FileId> identifyStandardOutput() {
    struct stat info {};
    if (::fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Result<std::size_t> readStandardInputStart(std::span<std::uint8_t> into) {
    std::size_t have = 0;
    while (have < into.size()) {
        const ssize_t n = ::read(STDIN_FILENO, into.data() + have, into.size() - have);
        // A signal interrupted the read before any byte came, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // Standard input left non-blocking by whoever gave it.
            pollfd wanted{STDIN_FILENO, POLLIN, 0};
            ::poll(&wanted, 1, -1);
            continue;
        }
        if (n < 0) return Result<std::size_t>::failure(std::string("cannot read: ") + std::strerror(errno), 0);
        // The input ended early; this is no error, and have returns how many bytes did arrive.
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    return {have, {}};
}

}  // namespace yz::convert
