/*
 * Checks the header of an icon or cursor directory and picks the one entry to show. The three
 * header fields go through a ByteReader, and its failure is checked once after all three reads.
 * The entry table's extent is then checked with in.contains before readEntry reads fields at fixed
 * offsets from each 16-byte record.
 */
#include "imaging/ico_directory.h"

#include "imaging/byte_reader.h"

namespace yz::imaging {

namespace {

constexpr std::uint64_t kDirectoryHeaderSize = 6;
constexpr std::uint64_t kEntrySize = 16;

IcoDirectoryEntry readEntry(ByteReader& in, std::size_t index) {
    const std::uint64_t at = kDirectoryHeaderSize + kEntrySize * index;
    IcoDirectoryEntry e;
    e.index = index;
    // A stored byte of 0 becomes 256, so an entry 256 pixels wide never passes the 32-pixel test.
    e.width = in.u8(at) == 0 ? 256 : in.u8(at);
    e.height = in.u8(at + 1) == 0 ? 256 : in.u8(at + 1);
    e.colorCount = in.u8(at + 2);
    e.bytesInRes = in.u32(at + 8);
    e.imageOffset = in.u32(at + 12);
    return e;
}

}  // namespace

Result<IcoDirectoryEntry> chooseIcoEntry(ByteView file) {
    using Chosen = Result<IcoDirectoryEntry>;
    ByteReader in(file);
    const std::uint16_t reserved = in.u16(0);
    const std::uint16_t type = in.u16(2);
    const std::uint16_t count = in.u16(4);
    if (in.failed()) return Chosen::failure("ico: directory cut short");
    if (reserved != 0 || (type != 1 && type != 2)) return Chosen::failure("ico: not an icon or cursor");
    if (count == 0) return Chosen::failure("ico: no images");
    if (!in.contains(kDirectoryHeaderSize, kEntrySize * count)) return Chosen::failure("ico: directory cut short");

    for (std::size_t i = 0; i < count; ++i) {
        const IcoDirectoryEntry e = readEntry(in, i);
        if (e.width == 32 && e.colorCount >= 16) return {e, {}};
    }
    // count is nonzero here, so count - 1 is a real entry.
    return {readEntry(in, count - 1u), {}};
}

}  // namespace yz::imaging
