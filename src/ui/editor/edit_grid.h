#pragma once

// The editor's grid: the 240x240 picture box split into n x n cells, one per
// pixel of the icon being edited. No Qt here, so the arithmetic can be
// checked alone.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace yz::editor {

inline constexpr int kPictureBoxSize = 240;

// Screen pixels per cell edge: 5 for 48x48, 15 for 16x16.
inline constexpr int cellPixels(int gridSize) { return kPictureBoxSize / gridSize; }

// Left (or top) edge of the cell holding the mouse position, a multiple of
// the cell edge. Positions left of or beyond the grid (a mouse dragged out
// with a button held) snap to the nearest edge cell, so a snap never names
// a cell that does not exist.
inline constexpr int snapToCell(int position, int gridSize) {
    const int cell = cellPixels(gridSize);
    return std::clamp(position / cell, 0, gridSize - 1) * cell;
}

// 1-based column or row of the cell whose edge is at snapped; clamped for
// the same reason, since the snap may date from a grid of the other size.
inline constexpr int cellIndexOf(int snapped, int gridSize) {
    return std::clamp(snapped / cellPixels(gridSize), 0, gridSize - 1) + 1;
}

}  // namespace yz::editor
