#pragma once

// The editor's grid, whatever draws it: its picture box split into n x n
// cells, one per pixel of the icon being edited, at any scale. The cells
// fill the box exactly on whole screen pixels (at 150% the 360-pixel box
// holds 48 cells of 7 or 8 pixels, alike from either side), so there is no band without cells, and
// the box's border is drawn over the outermost pixels of the cells, so the
// first and last rows and columns lose alike. Positions are in screen
// pixels from the box's outer top-left corner, border included.

#include <optional>

namespace yz::app {

// The box's side in layout pixels (96 DPI).
inline constexpr int kEditBoxSize = 240;

struct GridCell {
    int column = 0;  // from 0, left to right
    int row = 0;     // from 0, top to bottom
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

class EditGrid {
public:
    // cells x cells over a box of side box screen pixels (both at least 1).
    EditGrid(int cells, int box);
    // The box of the layout at dpi (96 is 100%), rounded as Windows scales.
    static EditGrid atDpi(int cells, int dpi);

    int cells() const { return cells_; }
    int box() const { return box_; }
    // Where cell i begins, for i from 0 to cells (which is box): i * box /
    // cells to the nearest pixel, the halves mirrored about the middle so
    // that the first and last cells come out alike.
    int edge(int i) const;
    // The cell under a position in the box; nothing outside it.
    std::optional<GridCell> cellAt(int x, int y) const;
    // The cell nearest a position anywhere, for a mouse dragged out of
    // the box with a button held.
    GridCell nearestCell(int x, int y) const;

private:
    int indexAt(int position) const;

    int cells_;
    int box_;
};

}  // namespace yz::app
