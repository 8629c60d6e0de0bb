#include "convert/picture_files.h"

#include <cstring>
#include <utility>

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

FileRead readPictureFile(const std::string& path, std::uint64_t maxBytes, FileBytes buffer) {
    return readInto(std::move(buffer), [&](ReadDestination& into) { return readRegularFileInto(path, maxBytes, into); });
}

FileRead readStandardInputPicture(std::uint64_t maxBytes, FileBytes buffer) {
    return readInto(std::move(buffer), [&](ReadDestination& into) { return readStandardInputInto(maxBytes, into); });
}

}  // namespace yz::convert
