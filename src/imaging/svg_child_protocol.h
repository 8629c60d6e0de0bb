#pragma once

// What the SVG drawing child (src/svg_drawing, an executable of its own so
// that no other program loads librsvg) and the process that starts it
// (svg_child_posix.cpp) agree on.
//
// The two talk over a socket on the child's standard input (a pipe's writer
// would be killed by SIGPIPE when the child is stopped). 'L', the file's
// length as 64 bits and its bytes: the child answers 'D' and the document's
// width and height as doubles, or 'E', a 32-bit length and a message. 'S'
// and a size as two 32-bit integers: the child answers 'R' and the rows as
// straight RGBA, top row first, in pieces of rowsAPiece rows, or 'E' and
// why. 'R' is the verdict: the drawing is finished before any row is sent.
// The parent closing its end ends the child. The child's standard error is
// the parent's to read; it reaches no terminal.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/picture.h"
#include "imaging/svg.h"

namespace yz::imaging::svg_child {

// The executable's name, looked for beside the running program (the build
// folder) and then in the folder the programs install it to.
inline constexpr const char* kExecutable = "yzicon-draw-svg";

// The sanitizers reserve terabytes of address space for their shadow, so a
// memory limit would stop every child; and they make the drawing several
// times slower.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif
inline constexpr double kCpuSeconds = kSanitized ? 4 * kSvgDrawingSeconds : kSvgDrawingSeconds;

// A document larger than this was never sent by a parent of ours.
inline constexpr std::uint64_t kLargestFile = std::uint64_t{1} << 31;
// Nor a message longer than this.
inline constexpr std::uint32_t kLongestMessage = 4096;

// Rows go out in pieces of about kPiece bytes: one write a row made the
// conversation cost more than the drawing of a small icon.
inline constexpr std::size_t kPiece = 64 * 1024;
inline std::size_t rowsAPiece(int width) {
    return std::max<std::size_t>(1, kPiece / (static_cast<std::size_t>(width) * sizeof(Rgba)));
}

// How a child that stopped without answering ended, and what it wrote to
// its standard error about the document in hand.
struct Ending {
    bool late = false;  // past the parent's deadline, and killed for it
    int waitStatus = 0;
    std::size_t peakBytes = 0;
    std::string said;
};

// The one line the user is given: the limit it passed (processor time,
// memory, the clock), or the line of librsvg's own that says why it stopped
// (a Rust panic, say), never a limit it did not reach.
std::string whyTheChildStopped(const Ending& ending);

}  // namespace yz::imaging::svg_child
