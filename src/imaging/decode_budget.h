#pragma once

// What decoding a picture may hold in memory, decided from its headers
// before the big allocation.
//
// Rows stream from the decoders into sinks that keep what is drawn from
// them, so most pictures hold a few rows whatever their size, and cost time
// in proportion to their pixels, which whoever decodes can stop
// (decode_watch.h). Work is never priced against the file: a flat logo of
// 16000 pixels a side compresses to a few hundred kilobytes, as a bomb does,
// and is a picture all the same. What cannot stream (a whole interlaced
// picture for a sink that takes only whole rows, a progressive JPEG's
// coefficients) is held, and that memory is tied to the file: a real
// picture pays for it in compressed bytes (a JPEG block cannot be coded in
// less than a bit per scan that carries its DC value, so the 128 bytes a
// block that libjpeg buffers are never more than about a thousand times the
// file), where a bomb claims a vast picture from a few hundred bytes. Every
// picture may hold a fixed amount whatever its file; beyond that, what is
// held must be in proportion to the file.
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

// Memory any picture may hold, and how much more each byte of its file buys.
inline constexpr std::uint64_t kFreeDecodeMemory = 32 * kMiB;
inline constexpr std::uint64_t kDecodeMemoryPerFileByte = 1024;
// The whole process's budget for decoders' big buffers.
inline constexpr std::uint64_t kDecodeMemoryBudget = 512 * kMiB;

// Whether holding `bytes` is in proportion to a file of fileSize bytes; when
// not, why not, for the decoder's error message.
Status memoryInProportion(std::uint64_t bytes, std::uint64_t fileSize);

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
