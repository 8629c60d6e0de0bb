// The editor's grid at every scale, and the cell under the mouse held by
// the document: both front ends draw and press through these, so what is
// checked here holds for the Qt and the Win32 editor alike.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "app/edit_grid.h"
#include "app/enlarged_picture.h"
#include "app/icon_document.h"
#include "icon/icon_layout.h"
#include "support/bmp_picture.h"

namespace {

using namespace yz;

class GridAtScale : public testing::TestWithParam<std::tuple<int, int>> {};  // DPI, cells

// The cells fill the box on whole pixels, every cell within a pixel of the
// others and the first and last alike, and every position of the box lies
// in exactly the cell whose edges enclose it.
TEST_P(GridAtScale, FillsTheBoxWithCellsAlikeAtBothEnds) {
    const auto [dpi, n] = GetParam();
    const app::EditGrid grid = app::EditGrid::atDpi(n, dpi);
    EXPECT_EQ(grid.box(), (240 * dpi + 48) / 96);
    EXPECT_EQ(grid.edge(0), 0);
    EXPECT_EQ(grid.edge(n), grid.box());
    std::set<int> widths;
    for (int i = 0; i < n; ++i) widths.insert(grid.edge(i + 1) - grid.edge(i));
    EXPECT_LE(*widths.rbegin() - *widths.begin(), 1);
    EXPECT_GE(*widths.begin(), grid.box() / n);
    EXPECT_EQ(grid.edge(1) - grid.edge(0), grid.edge(n) - grid.edge(n - 1));
    for (int x = 0; x < grid.box(); ++x) {
        const auto cell = grid.cellAt(x, grid.box() - 1 - x);
        ASSERT_TRUE(cell) << x;
        EXPECT_LE(grid.edge(cell->column), x);
        EXPECT_LT(x, grid.edge(cell->column + 1));
        EXPECT_EQ(cell->row, n - 1 - cell->column) << "rows and columns share their edges";
    }
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {grid.box(), 0}, {0, grid.box()}})
        EXPECT_FALSE(grid.cellAt(x, y)) << x << "," << y;
    EXPECT_EQ(grid.nearestCell(-7, grid.box() + 30), (app::GridCell{0, n - 1}));
}

// Each pixel of the icon fills its cell and nothing else: no band of the
// box is left without cells.
TEST_P(GridAtScale, DrawsEveryPixelIntoItsCell) {
    const auto [dpi, n] = GetParam();
    const app::EditGrid grid = app::EditGrid::atDpi(n, dpi);
    ByteBuffer pixels(4u * n * n);
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column) {
            std::uint8_t* p = pixels.data() + 4u * ((n - 1 - row) * n + column);  // bottom row first
            p[0] = static_cast<std::uint8_t>(row), p[1] = static_cast<std::uint8_t>(column), p[2] = 7, p[3] = 255;
        }
    const imaging::RgbImage drawing = app::enlargedPicture(pixels, grid, {200, 201, 202});
    ASSERT_EQ(drawing.width, grid.box());
    ASSERT_EQ(drawing.height, grid.box());
    for (int y = 0; y < grid.box(); ++y)
        for (int x = 0; x < grid.box(); ++x) {
            const app::GridCell cell = *grid.cellAt(x, y);
            const std::uint8_t* p = &drawing.rgb[(static_cast<std::size_t>(y) * grid.box() + x) * 3];
            ASSERT_EQ(p[0], 7) << x << "," << y;
            ASSERT_EQ(p[1], cell.column) << x << "," << y;
            ASSERT_EQ(p[2], cell.row) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Scales, GridAtScale,
                         testing::Combine(testing::Values(96, 120, 144, 168, 192), testing::Values(48, 16)));

struct Editing {
    app::IconDocument document;
    Editing() {
        document.takePicture("white.bmp", test::framedBmp(64, {255, 255, 255}, {0, 0, 255}));
        document.generate();
        document.openEditor();
        document.chooseDrawingColour(app::colourRef(255, 0, 0));
    }
    // The cell whose pixel holds the last write.
    app::GridCell written() const {
        const std::size_t offset = document.history().back().offset;
        const int n = document.editedSize();
        for (int row = 0; row < n; ++row)
            for (int column = 0; column < n; ++column)
                if (icon::pixelOffset(n, column, row) == offset) return {column, row};
        return {-1, -1};
    }
};

// A press paints the cell under it, which is the cell the mouse moved onto
// and the square covers: a press on the square paints the same cell.
TEST(EditorCursor, APressPaintsTheCellTheSquareCovers) {
    for (const int dpi : {96, 144, 168}) {
        Editing e;
        const app::EditGrid grid = app::EditGrid::atDpi(e.document.editedSize(), dpi);
        // The last pixel of column 47 and the first of row 3.
        const int x = grid.box() - 1, y = grid.edge(3);
        unsigned told = 0;
        e.document.listen([&](unsigned changes) { told |= changes; });
        e.document.moveCursor(grid, x, y);
        EXPECT_TRUE(told & app::kCursorChanged);
        ASSERT_EQ(e.document.cursorCell(), (app::GridCell{47, 3}));
        e.document.pressCursor();
        EXPECT_EQ(e.written(), (app::GridCell{47, 3})) << dpi;
        e.document.pressAt(grid, x, y);
        EXPECT_EQ(e.written(), (app::GridCell{47, 3})) << dpi;
        // One pixel up is the row above, for the square and the press alike.
        e.document.pressAt(grid, x, y - 1);
        EXPECT_EQ(e.written(), (app::GridCell{47, 2})) << dpi;
        EXPECT_EQ(e.document.cursorCell(), (app::GridCell{47, 2}));
        // A move within the cell tells nothing.
        told = 0;
        e.document.moveCursor(grid, x - 1, y - 1);
        EXPECT_EQ(told, 0u);
    }
}

TEST(EditorCursor, APressOutsideTheCellsPaintsNothing) {
    Editing e;
    const app::EditGrid grid = app::EditGrid::atDpi(48, 144);
    for (const auto& [x, y] : {std::pair{-1, 10}, {10, -1}, {grid.box(), 10}, {10, grid.box()}}) {
        e.document.pressAt(grid, x, y);
        EXPECT_TRUE(e.document.history().empty()) << x << "," << y;
    }
    EXPECT_FALSE(e.document.cursorCell());
    // The square before the mouse ever came: the top left cell.
    e.document.pressCursor();
    EXPECT_EQ(e.written(), (app::GridCell{0, 0}));
}

// A cursor left on the 48-pixel grid presses the nearest cell of a 16-pixel
// icon generated meanwhile.
TEST(EditorCursor, ACursorFromTheLargerGridPressesTheNearestCell) {
    Editing e;
    e.document.moveCursor(app::EditGrid::atDpi(48, 96), 239, 100);
    e.document.clickSizeBox(16, true);
    e.document.generate();
    e.document.pressCursor();
    EXPECT_EQ(e.written(), (app::GridCell{15, 15}));
}

}  // namespace
