#pragma once

// What decoding a picture may cost, decided from its headers before the big
// allocation, and tied to the size of its file.
//
// A real picture pays for its cost in compressed bytes: a JPEG block cannot
// be coded in less than a bit per scan that carries its DC value, so the 128
// bytes a block that libjpeg buffers are never more than about a thousand
// times the file. A bomb claims a vast picture from a few hundred bytes.
// Every picture may use a fixed amount whatever its file (small pictures,
// flat ones); beyond that, memory and work must be in proportion to the file.
//
// The memory itself comes from one budget for the whole process, so that a
// converter running several pictures at once on several threads cannot
// multiply it. A decoder reserves before its big allocation and releases
// when it is done; a reservation that does not fit waits for the others to
// release theirs. Each decoder holds at most one reservation at a time, so
// the waiting cannot deadlock, and a request larger than the whole budget
// fails at once instead of waiting forever.

#include <cstdint>
#include <string>

#include "base/status.h"

namespace yz::imaging {

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Memory any picture may use, and how much more each byte of its file buys.
inline constexpr std::uint64_t kFreeDecodeMemory = 32 * kMiB;
inline constexpr std::uint64_t kDecodeMemoryPerFileByte = 1024;
// Work, in units a decoder defines (a JPEG counts one per block per scan,
// some tens of nanoseconds each): about half a second free, and what the
// file pays for beyond.
inline constexpr std::uint64_t kFreeDecodeWork = std::uint64_t{32} << 20;
inline constexpr std::uint64_t kDecodeWorkPerFileByte = 64;
// The whole process's budget for decoders' big buffers.
inline constexpr std::uint64_t kDecodeMemoryBudget = 512 * kMiB;

// Whether the cost is in proportion to a file of fileSize bytes; when not,
// why not, for the decoder's error message.
Status memoryInProportion(std::uint64_t bytes, std::uint64_t fileSize);
Status workInProportion(std::uint64_t units, std::uint64_t fileSize);

// Bytes held from the process-wide budget, given back on destruction.
class MemoryReservation {
public:
    MemoryReservation() = default;
    MemoryReservation(MemoryReservation&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
    MemoryReservation& operator=(MemoryReservation&& other) noexcept;
    MemoryReservation(const MemoryReservation&) = delete;
    MemoryReservation& operator=(const MemoryReservation&) = delete;
    ~MemoryReservation();

    std::uint64_t bytes() const { return bytes_; }

private:
    friend MemoryReservation reserveDecodeMemory(std::uint64_t bytes);
    explicit MemoryReservation(std::uint64_t bytes) : bytes_(bytes) {}
    std::uint64_t bytes_ = 0;
};

// Waits until `bytes` fit beside what other decoders hold. A request of
// more than the whole budget returns an empty reservation at once.
MemoryReservation reserveDecodeMemory(std::uint64_t bytes);

// What all reservations together hold now.
std::uint64_t decodeMemoryInUse();

}  // namespace yz::imaging
