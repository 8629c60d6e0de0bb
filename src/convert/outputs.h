#pragma once

// The one way out for every file the converter writes: icons, macOS icons,
// PNGs, preview sheets and each file of a favicon set. Whatever it is, it
// is never one of the pictures of the run (the same file by any name, link
// or hard link), it is written whole beside its place and renamed there,
// and a name the converter made itself is never followed when a link stands
// in its place.

#include <optional>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "base/status.h"
#include "files/file_io.h"

namespace yz::convert {

class Outputs {
public:
    // inputs: the identities of every picture of the run that exists.
    explicit Outputs(std::vector<FileId> inputs) : inputs_(std::move(inputs)) {}

    // Why nothing may be written at path, or nothing when it may: the
    // check every output passes before any work is done for it.
    Status refusal(const std::string& path) const;

    // The file's new content flushed beside it, to be placed with others:
    // refusal first, then prepareFile. Failures begin with path's name.
    Result<PreparedFile> prepare(const std::string& path, ByteView bytes, AtALink links) const;

    // prepare, then place.
    Status write(const std::string& path, ByteView bytes, AtALink links) const;

    // Whether file is one of the pictures of the run.
    bool isPicture(const std::optional<FileId>& file) const;

private:
    std::vector<FileId> inputs_;
};

// Whether the two names would write the same file: the same identity where
// both exist, else the same place once folders and links are resolved.
bool sameDestination(const std::string& a, const std::string& b);

}  // namespace yz::convert
