// The part of reading and writing files that is the same on every system;
// see file_io_platform.h for the rest.

#include "files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "files/file_io_platform.h"

namespace yz {

namespace {

// What a file is read in, so that a reader that stops wanting it is heard
// within one piece: a piece from the system's cache takes a millisecond or
// so, or some tens where memory is first touched at a dear price.
constexpr std::size_t kPiece = std::size_t{4} << 20;

class IntoBuffer final : public ReadDestination {
public:
    explicit IntoBuffer(ByteBuffer& bytes, std::stop_token stop = {}) : bytes_(bytes), stop_(std::move(stop)) {}
    bool stopped() const override { return stop_.stop_requested(); }
    std::span<std::uint8_t> makeRoom(std::size_t, std::size_t capacity) override {
        try {
            // Zeroed a piece at a time: first touching the memory of a large
            // file costs as much as reading it, and a reader that stops
            // wanting the file is heard meanwhile too.
            if (bytes_.size() < capacity) bytes_.reserve(capacity);
            while (bytes_.size() < capacity) {
                if (stopped()) return {};
                bytes_.resize(std::min(capacity, bytes_.size() + kPiece));
            }
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return {};
        }
        return bytes_;
    }

private:
    ByteBuffer& bytes_;
    std::stop_token stop_;
};

}  // namespace

std::string tooLarge(std::uint64_t maxBytes) {
    const std::uint64_t limitMiB = maxBytes >> 20;
    return "is larger than the limit of " +
           (limitMiB > 0 ? std::to_string(limitMiB) + " MiB" : std::to_string(maxBytes) + " bytes");
}

BoundedRead readStatedSize(std::uint64_t statedSize, std::uint64_t maxBytes, ReadDestination& into,
                           const std::function<ReadStep(std::span<std::uint8_t> room)>& readSome) {
    auto fail = [](std::string why) { return BoundedRead::failure(std::move(why), 0); };
    auto cannotAllocate = [&fail] { return fail(std::string("cannot allocate: ") + std::strerror(errno)); };
    // The memory is sized from the stated size, and anything beyond arrives
    // through a small chunk, so the usual file is read with no copy and no
    // spare capacity, and a growing one is still stopped at the cap. Room
    // beyond the cap (memory used before for a larger file) is never read
    // into.
    auto bounded = [maxBytes](std::span<std::uint8_t> room) {
        return room.first(static_cast<std::size_t>(std::min<std::uint64_t>(room.size(), maxBytes)));
    };
    const auto expected = static_cast<std::size_t>(statedSize);
    if (into.stopped()) return fail("stopped");
    std::span<std::uint8_t> room = into.makeRoom(0, expected);
    if (room.size() < expected) return into.stopped() ? fail("stopped") : cannotAllocate();
    room = bounded(room);
    std::size_t have = 0;
    for (;;) {
        if (into.stopped()) return fail("stopped");
        if (have < room.size()) {
            ReadStep step = readSome(room.subspan(have, std::min(kPiece, room.size() - have)));
            if (!step.ok()) return fail(std::move(step.error));
            if (step.value == 0) break;
            have += step.value;
            continue;
        }
        std::uint8_t chunk[64 * 1024];
        ReadStep step = readSome(chunk);
        if (!step.ok()) return fail(std::move(step.error));
        if (step.value == 0) break;
        const std::uint64_t grown = have + static_cast<std::uint64_t>(step.value);
        if (grown > maxBytes) return fail(tooLarge(maxBytes));
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, 2 * grown));
        room = into.makeRoom(have, wanted);
        if (room.size() < wanted) return cannotAllocate();
        room = bounded(room);
        std::memcpy(room.data() + have, chunk, step.value);
        have = static_cast<std::size_t>(grown);
    }
    return {have, {}};
}

namespace {

template <class Read>
FileContent readIntoBuffer(ByteBuffer buffer, Read read, std::stop_token stop = {}) {
    FileContent out;
    out.value = std::move(buffer);
    IntoBuffer into(out.value, std::move(stop));
    BoundedRead done = read(into);
    out.error = std::move(done.error);
    if (out.ok())
        out.value.resize(done.value);
    else
        out.value.clear();  // its memory stays the caller's to use again
    return out;
}

}  // namespace

FileContent readRegularFile(const std::string& path, std::uint64_t maxBytes) {
    return readIntoBuffer({}, [&](ReadDestination& into) { return readRegularFileInto(path, maxBytes, into); });
}

BoundedRead readPictureFileInto(const std::string& path, std::uint64_t maxBytes, ReadDestination& into) {
    if (path.empty()) return BoundedRead::failure("has no name", 0);
    // Asked before the file is opened: opening some of them (/proc/kmsg)
    // already does something.
    if (onKernelFileSystem(path)) return BoundedRead::failure("is one of the kernel's own files, not a picture", 0);
    return readRegularFileInto(path, maxBytes, into);
}

Status writeFileAtomically(const std::string& path, ByteView bytes, AtALink links) {
    Result<PreparedFile> prepared = prepareFile(path, bytes, links);
    if (!prepared.ok()) return Status::failure(std::move(prepared.error));
    return prepared.value.place();
}

FileContent readPictureFile(const std::string& path, std::uint64_t maxBytes, ByteBuffer buffer, std::stop_token stop) {
    return readIntoBuffer(
        std::move(buffer), [&](ReadDestination& into) { return readPictureFileInto(path, maxBytes, into); },
        std::move(stop));
}

}  // namespace yz
