/*
 * Keeps one mutex-guarded count of reserved bytes for the whole process. reserveDecodeMemory
 * blocks on a condition variable until a request fits under kDecodeMemoryBudget, and each
 * MemoryReservation's destructor subtracts its bytes and wakes every waiter to check again.
 * memoryInProportion is a separate check, with no state, of a byte count against the file's size.
 */
#include "imaging/decode_budget.h"

#include <condition_variable>
#include <mutex>

namespace yz::imaging {

namespace {

// Memory is the process's, so its budget is too: one for every thread.
struct Budget {
    std::mutex mutex;
    std::condition_variable released;
    std::uint64_t inUse = 0;
};

Budget& budget() {
    static Budget shared;
    return shared;
}

std::string mebibytes(std::uint64_t bytes) { return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB"; }

// free + perByte * fileSize, saturating.
bool withinAllowance(std::uint64_t cost, std::uint64_t fileSize, std::uint64_t free, std::uint64_t perByte) {
    if (cost <= free) return true;
    // Avoids computing free + perByte * fileSize, which could overflow, by asking whether the file
    // has at least ceil((cost - free) / perByte) bytes; cost 33 MiB, free 32 MiB and perByte 1024
    // need fileSize of at least 1024.
    return fileSize >= (cost - free + perByte - 1) / perByte;
}

}  // namespace

Status memoryInProportion(std::uint64_t bytes, std::uint64_t fileSize) {
    if (withinAllowance(bytes, fileSize, kFreeDecodeMemory, kDecodeMemoryPerFileByte)) return {};
    return Status::failure("needs " + mebibytes(bytes) + " to decode, far more than a file of " + std::to_string(fileSize) +
           " bytes can hold");
}

MemoryReservation& MemoryReservation::operator=(MemoryReservation&& other) noexcept {
    if (this != &other) {
        // The old bytes move into a temporary whose destructor gives them back to the budget.
        MemoryReservation dropped(bytes_);
        bytes_ = other.bytes_;
        other.bytes_ = 0;
    }
    return *this;
}

MemoryReservation::~MemoryReservation() {
    if (bytes_ == 0) return;
    Budget& b = budget();
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        b.inUse -= bytes_;
    }
    b.released.notify_all();
}

MemoryReservation reserveDecodeMemory(std::uint64_t bytes) {
    // A request larger than the whole budget could never fit, so it gets an empty reservation at
    // once.
    if (bytes == 0 || bytes > kDecodeMemoryBudget) return {};
    Budget& b = budget();
    std::unique_lock<std::mutex> lock(b.mutex);
    b.released.wait(lock, [&] { return b.inUse + bytes <= kDecodeMemoryBudget; });
    b.inUse += bytes;
    return MemoryReservation(bytes);
}

std::uint64_t decodeMemoryInUse() {
    Budget& b = budget();
    std::lock_guard<std::mutex> lock(b.mutex);
    return b.inUse;
}

}  // namespace yz::imaging
