#pragma once

// Between the part of file_io that is the same everywhere (file_io.cpp) and
// the part each system does with its own calls: file_io_posix.cpp and
// file_io_windows.cpp, of which a build takes one. Each of those defines
// what file_io.h declares for reading, atomic writing, standard input and
// output, abandoned saves and file identities.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "files/file_io.h"

namespace yz {

// One read from an open file: the number of bytes it gave, 0 at the end.
using ReadStep = Result<std::size_t>;

// Reads an open file whose size was stated as statedSize, at most maxBytes,
// into `into` through readSome, which fills as much of the room given as
// one read gives. The stated size is a hint: a file that turns out longer
// is followed up to maxBytes and refused beyond.
BoundedRead readStatedSize(std::uint64_t statedSize, std::uint64_t maxBytes, ReadDestination& into,
                           const std::function<ReadStep(std::span<std::uint8_t> room)>& readSome);

// The refusal of a file larger than maxBytes.
std::string tooLarge(std::uint64_t maxBytes);

}  // namespace yz
