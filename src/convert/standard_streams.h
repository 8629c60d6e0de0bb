#pragma once

// The converter's own dealings with its standard streams: which file
// standard output writes to, so that an icon sent there is never written
// over one of the pictures it is made from, and the first bytes of standard
// input, which tell a picture before the rest is stored.

#include <cstdint>
#include <optional>
#include <span>

#include "files/file_io.h"

namespace yz::convert {

// The identity of the file standard output writes to, when it is a file
// (`1<>picture.png` makes it one); none for a pipe, a terminal or a device.
std::optional<FileId> identifyStandardOutput();

// Reads standard input until `into` is full or the input ends; the number
// of bytes read. The rest of the input is left for readStandardInputInto.
Result<std::size_t> readStandardInputStart(std::span<std::uint8_t> into);

}  // namespace yz::convert
