#pragma once

// Reading any .ico or .cur the way Windows' shell and browsers do, and
// saying where they would trip: every entry's size, kind and depth, and
// every field that disagrees with another or that a loader reads otherwise.

#include <cstddef>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "imaging/render.h"

namespace yz::icon {

struct CheckedEntry {
    int width = 0, height = 0;  // as the directory says, 0 read as 256
    bool png = false;
    int bitCount = 0;           // of the bitmap or PNG as stored; 0 when unreadable
    std::uint32_t offset = 0, length = 0;
    bool softAlpha = false;     // some pixel neither transparent nor opaque
    bool onOffAlpha = false;    // transparent and opaque pixels only, some of each
};

// Of the problems of one kind (the same fault in many entries), only the
// first this many are told one by one.
inline constexpr std::size_t kProblemsKeptPerKind = 10;

struct CheckedIcon {
    bool cursor = false;
    std::vector<CheckedEntry> entries;
    // Each problem, with what Windows or a browser does about it; entry
    // problems begin "entry N (WxH): ", counted from 1. At most
    // kProblemsKeptPerKind of each kind.
    std::vector<std::string> problems;
    // The kinds with more problems than were kept: what they are (plural,
    // "entries outside the file") and how many more there are.
    struct MoreProblems {
        std::string kind;
        std::size_t count = 0;
    };
    std::vector<MoreProblems> moreProblems;
    // Not faults, but worth knowing (the sizes Windows asks for that are
    // missing).
    std::vector<std::string> notes;
    bool clean() const { return problems.empty(); }
};

CheckedIcon checkIcon(ByteView file);

// The entries stored as 32-bit bitmaps or PNG, decoded, in file order; the
// others, and any that cannot be read, are left out.
std::vector<imaging::RgbaImage> decodeIconEntries(ByteView file);

// The sizes Windows 10 and 11 ask an application icon for.
inline constexpr int kWindowsSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
// Those it has no good substitute for when missing.
inline constexpr int kWindowsMinimumSizes[] = {16, 24, 32, 48, 256};

}  // namespace yz::icon
