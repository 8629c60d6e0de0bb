#pragma once

// Which file standard output writes to, so that an icon sent there is never
// written over one of the pictures it is made from.

#include <optional>

#include "app/file_io.h"

namespace yz::convert {

// The identity of the file standard output writes to, when it is a file
// (`1<>picture.png` makes it one); none for a pipe, a terminal or a device.
std::optional<FileId> identifyStandardOutput();

}  // namespace yz::convert
