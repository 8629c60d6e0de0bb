#include "convert/picture_files.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <utility>

#include "convert/standard_streams.h"
#include "imaging/picture.h"

namespace yz::convert {

FileBytes::FileBytes(FileBytes&& other) noexcept
    : pages_(std::exchange(other.pages_, {})), capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        release();
        pages_ = std::exchange(other.pages_, {});
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

FileBytes::~FileBytes() { release(); }

void FileBytes::release() {
    imaging::giveZeroedMemoryBack(pages_);
    pages_ = {};
    capacity_ = size_ = 0;
}

bool FileBytes::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return true;
    const imaging::ZeroedMemory pages = imaging::takeZeroedMemory(capacity);
    if (pages.base == nullptr) return false;
    if (size_ > 0) std::memcpy(pages.base, pages_.base, size_);
    const std::size_t size = size_;
    release();
    pages_ = pages;
    capacity_ = capacity;
    size_ = size;
    return true;
}

namespace {

// The file goes straight into the mapping, which grows as a file longer
// than it said it was needs.
class IntoFileBytes final : public ReadDestination {
public:
    explicit IntoFileBytes(FileBytes& bytes) : bytes_(bytes) {}
    std::span<std::uint8_t> makeRoom(std::size_t kept, std::size_t capacity) override {
        bytes_.resize(kept);
        if (!bytes_.reserve(capacity)) return {};
        return {bytes_.data(), bytes_.capacity()};
    }

private:
    FileBytes& bytes_;
};

template <class Read>
FileRead readInto(FileBytes buffer, Read read) {
    FileRead out;
    out.value = std::move(buffer);
    out.value.resize(0);
    IntoFileBytes into(out.value);
    BoundedRead done = read(into);
    out.value.resize(done.value);
    out.error = std::move(done.error);
    return out;
}

}  // namespace

FileRead readPictureFileBytes(const std::string& path, std::uint64_t maxBytes, FileBytes buffer) {
    return readInto(std::move(buffer), [&](ReadDestination& into) { return readPictureFileInto(path, maxBytes, into); });
}

namespace {

// The rest of standard input goes into the mapping after the bytes already
// read from its start.
class AfterStart final : public ReadDestination {
public:
    AfterStart(FileBytes& bytes, std::size_t start) : bytes_(bytes), start_(start) {}
    std::span<std::uint8_t> makeRoom(std::size_t kept, std::size_t capacity) override {
        bytes_.resize(start_ + kept);
        if (!bytes_.reserve(start_ + capacity)) return {};
        return {bytes_.data() + start_, bytes_.capacity() - start_};
    }

private:
    FileBytes& bytes_;
    std::size_t start_;
};

}  // namespace

FileRead readStandardInputPicture(std::uint64_t maxBytes, FileBytes buffer) {
    // Its first bytes tell a picture, so that what is none is refused at
    // once, not after reading it all, however long it runs.
    std::vector<std::uint8_t> start(imaging::kSniffBytes);
    const Result<std::size_t> head = readStandardInputStart(start);
    if (!head.ok()) return FileRead::failure(head.error);
    if (imaging::sniffFormat(ByteView(start.data(), head.value)) == imaging::PictureFormat::Unknown)
        return FileRead::failure(imaging::unknownFormatMessage());
    FileRead out;
    out.value = std::move(buffer);
    out.value.resize(0);
    // A pipe does not say how long it runs, and memory grown as it comes
    // would hold the old bytes and their copy at once (up to three times
    // what arrived). So all the room it may take is set aside at once: pages
    // no byte has reached cost nothing, and an input that never ends is
    // refused at the limit having held no more than the limit.
    if (!out.value.reserve(static_cast<std::size_t>(std::max<std::uint64_t>(maxBytes, head.value))))
        return FileRead::failure("not enough memory");
    std::memcpy(out.value.data(), start.data(), head.value);
    out.value.resize(head.value);
    AfterStart into(out.value, head.value);
    BoundedRead rest = readStandardInputInto(maxBytes - std::min<std::uint64_t>(maxBytes, head.value), into);
    out.value.resize(rest.ok() ? head.value + rest.value : 0);
    out.error = std::move(rest.error);
    return out;
}

}  // namespace yz::convert
