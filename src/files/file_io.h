#pragma once

// Reading a file whole with a bound, and replacing a file whole or not at
// all: the file handling the program and the converter share.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "base/byte_buffer.h"
#include "base/status.h"

namespace yz {

// The memory a file is read into, owned by the caller, so that a caller can
// keep its own kind of memory and use it again from one file to the next.
class ReadDestination {
public:
    // Room for at least capacity bytes, the first kept of them as they were.
    // Returns all the room there is, which may be more than asked; fewer
    // than capacity bytes means the memory cannot be had (errno says why).
    virtual std::span<std::uint8_t> makeRoom(std::size_t kept, std::size_t capacity) = 0;
    // Whether the bytes are no longer wanted: asked between the pieces a
    // file is read in, and the read then fails ("stopped").
    virtual bool stopped() const { return false; }

protected:
    ~ReadDestination() = default;
};

// The number of bytes read into the destination; 0 after a failure.
using BoundedRead = Result<std::size_t>;

// Reads the regular file at path into `into`, at most maxBytes of it. A
// folder, a FIFO or a device is refused without ever being waited on, and a
// file that grows past maxBytes while it is read is refused too.
BoundedRead readRegularFileInto(const std::string& path, std::uint64_t maxBytes, ReadDestination& into);

// The same from standard input, whatever it is (a pipe, a terminal, a
// file), up to its end.
BoundedRead readStandardInputInto(std::uint64_t maxBytes, ReadDestination& into);

// The file's bytes; empty after a failure.
using FileContent = Result<ByteBuffer>;

// The same into an ordinary buffer.
FileContent readRegularFile(const std::string& path, std::uint64_t maxBytes);

// Reads the file a person named as a picture into `into`, at most maxBytes
// of it: a regular file only (a folder, a FIFO or a device is refused
// without ever being waited on), and never one on a kernel file system
// (see onKernelFileSystem), whose files may never end. The reason of a
// refusal reads after the file's name ("is a folder, not a picture").
BoundedRead readPictureFileInto(const std::string& path, std::uint64_t maxBytes, ReadDestination& into);

// The same into an ordinary buffer. The memory of buffer (an earlier
// file's, say) is used again when it is large enough, however large: the
// cap is the caller's maxBytes all the same. Once stop is requested the read
// gives up within a piece of a few MiB.
FileContent readPictureFile(const std::string& path, std::uint64_t maxBytes, ByteBuffer buffer = {},
                            std::stop_token stop = {});

// What a save does when its destination is a symbolic link.
enum class AtALink {
    // A name the user gave: the file the link points to is replaced, as
    // writing through the link would, and the link stays. In a shared
    // folder (sticky and writable by all, as /tmp) a link is followed only
    // when it belongs to the user or to the folder's owner, the rule the
    // kernel applies to protect such folders; any other is refused.
    WriteThrough,
    // A name the program made itself inside a folder it fills: a link found
    // there was put by someone else, and is refused, never followed.
    Refuse,
};

// A file's new content, written whole and flushed to disk under a temporary
// name beside its destination, waiting to be put in place. A set of files
// that must change together is prepared file by file and only then placed:
// a failure while preparing leaves every old file as it was. One that is
// never placed is removed when it goes.
class PreparedFile {
public:
    // Renames it over its destination, and the folder's entry reaches the
    // disk with it. After a failure nothing of it is left.
    Status place();

    struct Pending;  // each system's own

private:
    // Removes the temporary file of one that goes unplaced.
    struct Abandon {
        void operator()(Pending* pending) const;
    };
    std::unique_ptr<Pending, Abandon> pending_;
    friend Result<PreparedFile> prepareFile(const std::string& path, ByteView bytes, AtALink links);
};

// Writes bytes, flushed to disk, to a temporary file in the folder of path
// (or of the file a link at path leads to, as links says), ready to replace
// it. The temporary file has no name while it is written, where the file
// system allows, so that nothing is left should the process die; it is
// named .yzicon-save-XXXXXX once flushed, or from the start elsewhere, and
// abandonSaves removes it. An existing file keeps its permissions; a new
// one gets those any new file gets. A folder, a device or an existing file
// the user may not write to is not replaced. On failure nothing is left.
Result<PreparedFile> prepareFile(const std::string& path, ByteView bytes, AtALink links = AtALink::WriteThrough);

// Replaces the file at path by exactly bytes, or leaves it as it was:
// prepareFile, then place.
Status writeFileAtomically(const std::string& path, ByteView bytes, AtALink links = AtALink::WriteThrough);

// Writes all of bytes to standard output.
Status writeStandardOutput(ByteView bytes);

// Removes every named temporary file a save of this process has under way
// and stops any further save from making one: for a process about to end on
// a signal. Saves that reach a temporary name after this wait for good.
// Takes locks, so call it from an ordinary thread, never a signal handler.
void abandonSaves();

// What tells two names of one file apart from two files: the same identity
// is the same file, whatever links lead to it.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend auto operator<=>(const FileId&, const FileId&) = default;
};

// The identity of the file path names (links followed); none when it does
// not exist or cannot be examined.
std::optional<FileId> identifyFile(const std::string& path);
// The same for the file standard input reads, when it is one.
std::optional<FileId> identifyStandardInput();

// Whether path lies on one of the kernel's own file systems (/proc, /sys and
// the like): their files claim to be regular and empty, and some never end
// (/proc/kmsg hands out the kernel's messages as they come), so a program
// that reads a file whole on a user's say-so refuses them first.
bool onKernelFileSystem(const std::string& path);

}  // namespace yz
