#include "app/edit_grid.h"

#include <algorithm>

namespace yz::app {

EditGrid::EditGrid(int cells, int box) : cells_(std::max(1, cells)), box_(std::max(1, box)) {}

EditGrid EditGrid::atDpi(int cells, int dpi) {
    // As Windows' MulDiv: to the nearest, halves away from zero.
    return EditGrid(cells, (kEditBoxSize * std::max(1, dpi) + 48) / 96);
}

int EditGrid::edge(int i) const {
    if (2 * i > cells_) return box_ - edge(cells_ - i);
    return (2 * i * box_ + cells_) / (2 * cells_);
}

int EditGrid::indexAt(int position) const {
    // The even share is at most one cell off the rounded edges.
    int i = std::min(position * cells_ / box_, cells_ - 1);
    while (i > 0 && position < edge(i)) --i;
    while (i < cells_ - 1 && position >= edge(i + 1)) ++i;
    return i;
}

std::optional<GridCell> EditGrid::cellAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= box_ || y >= box_) return std::nullopt;
    return GridCell{indexAt(x), indexAt(y)};
}

GridCell EditGrid::nearestCell(int x, int y) const {
    return *cellAt(std::clamp(x, 0, box_ - 1), std::clamp(y, 0, box_ - 1));
}

}  // namespace yz::app
