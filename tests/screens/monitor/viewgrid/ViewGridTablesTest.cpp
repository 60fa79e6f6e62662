// The grid view's rules without a display: where the callout points and stands, how its two
// columns split between states and measures, and which command cells a set gets.
#include <gtest/gtest.h>

#include "ViewGridTables.h"

namespace {

TEST(ViewGridTables, CalloutSideOffsetAndPlaceByTile)
{
    // Default sizes: tiles 211 x 123, callout 376 x 220; the tile at (100, 200).
    const TGridPoint tile{100, 200};
    struct Case {
        int index;
        float tileTop;  // within the visible grid, for rows from 4 on
        TvgCalloutPosition side;
        float offset;
        float x, y;
    };
    const Case cases[] = {
        {0, 0, vgCalloutTop, 10, 100, 313},
        {3, 0, vgCalloutTop, -10, 100 - 185, 313},
        {5, 123, vgCalloutTop, 0, 100 - 82.5f, 313},
        {6, 123, vgCalloutTop, 0, 100 - 82.5f, 313},
        {8, 246, vgCalloutBottom, 10, 100, 200 - 210},
        {15, 369, vgCalloutBottom, -10, 100 - 185, 200 - 210},
        // Scrolled: the row's place in the visible grid picks the side.
        {16, 0, vgCalloutTop, 10, 100, 313},
        {21, 123, vgCalloutTop, 0, 100 - 82.5f, 313},
        {26, 246, vgCalloutBottom, 0, 100 - 82.5f, 200 - 210},
        {31, 367, vgCalloutBottom, -10, 100 - 185, 200 - 210},
        {17, 183.5f, vgCalloutBottom, 0, 100 - 82.5f, 200 - 210},  // centre on the middle line: lower half
        {17, 183, vgCalloutTop, 0, 100 - 82.5f, 313},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const int row = c.index / 4, column = c.index % 4;
        const TvgCalloutPosition side = GridCalloutSide(row, c.tileTop, 123, 490);
        EXPECT_EQ(side, c.side);
        EXPECT_EQ(GridCalloutOffsets[column], c.offset);
        const TGridPoint p = GridCalloutPlace(column, side, tile, 211, 123, 376, 220);
        EXPECT_FLOAT_EQ(p.X, c.x);
        EXPECT_FLOAT_EQ(p.Y, c.y);
    }
}

TEST(ViewGridTables, ColumnSplitBetweenStatesAndMeasures)
{
    struct Case {
        bool state, measure;
        int stateColumns, measureColumns;
    };
    for (const Case& c :
         {Case{true, true, 1, 1}, Case{true, false, 2, 0}, Case{false, true, 0, 2}, Case{false, false, 0, 0}}) {
        const TGridColumnSplit s = GridColumnSplit(c.state, c.measure);
        EXPECT_EQ(s.StateColumns, c.stateColumns) << c.state << c.measure;
        EXPECT_EQ(s.MeasureColumns, c.measureColumns) << c.state << c.measure;
    }
}

TEST(ViewGridTables, CommandCellsInOrderAndTheirWidths)
{
    using C = TGridCommandCell;
    struct Case {
        uint32_t bits;
        std::vector<C> cells;
        float width;  // of each, out of 360
    };
    const Case cases[] = {
        {0x0, {}, 0},
        {0x1, {C::Breaker}, 360},
        {0x2, {C::Contactor}, 360},
        {0x4, {C::Generic1, C::Generic2}, 180},
        {0x5, {C::Breaker, C::Generic1, C::Generic2}, 120},
        {0x3, {C::Breaker, C::Contactor}, 180},
        {0x7, {C::Breaker, C::Contactor, C::Generic1, C::Generic2}, 90},
        {0x8 | 0x1, {C::Breaker}, 360},  // other command bits add no cell
    };
    for (const Case& c : cases) {
        const auto cells = GridCommandCells(c.bits);
        EXPECT_EQ(cells, c.cells) << std::hex << c.bits;
        EXPECT_FLOAT_EQ(GridCommandCellWidth(360, cells.size()), c.width) << std::hex << c.bits;
    }
}

}  // namespace
