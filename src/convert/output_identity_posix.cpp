/*
 * Identifies the file standard output writes to by device and inode, found with fstat, but only
 * when it is a regular file.
 */
#include "convert/output_identity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace yz::convert {

std::optional<FileId> identifyStandardOutput() {
    struct stat info {};
    if (::fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace yz::convert
