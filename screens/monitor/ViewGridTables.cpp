/*
 * Stateless arithmetic and bit tests that give a tile's callout its side and corner, and a set's
 * functions their columns and command cells; the side chosen by GridCalloutSide is an input of
 * GridCalloutPlace.
 */
#include "ViewGridTables.h"

#include "ModelTypes.h"

TvgCalloutPosition GridCalloutSide(int Row, float TileTop, float TileHeight, float ViewHeight)
{
    if (Row >= 0 && Row < int(GridCalloutPositions.size())) return GridCalloutPositions[Row];
    return TileTop + TileHeight / 2 < ViewHeight / 2 ? vgCalloutTop : vgCalloutBottom;
}

TGridPoint GridCalloutPlace(int Column, TvgCalloutPosition Side, TGridPoint Tile, float Width, float Height,
                            float CalloutWidth, float CalloutHeight)
{
    TGridPoint p{Tile.X, 0};
    // Columns 1 and 2 centre the callout on the tile: X 200, width 180 and a callout 300 wide give
    // 200 - 60 = 140. Column 3 puts its right edge 20 left of the tile's; otherwise the left edges
    // align.
    if (Column == 1 || Column == 2)
        p.X = Tile.X - (CalloutWidth - Width) / 2;
    else if (Column == 3)
        p.X = Tile.X - (CalloutWidth - Width) - 20;
    // The callout overlaps the tile by 10 on the pointer's side.
    p.Y = Side == vgCalloutBottom ? Tile.Y - CalloutHeight + 10 : Tile.Y + Height - 10;
    return p;
}

TGridColumnSplit GridColumnSplit(bool HasState, bool HasMeasureOrPulse)
{
    if (HasState && HasMeasureOrPulse) return {1, 1};
    if (HasState) return {2, 0};
    if (HasMeasureOrPulse) return {0, 2};
    return {0, 0};
}

std::vector<TGridCommandCell> GridCommandCells(uint32_t CommandBits)
{
    std::vector<TGridCommandCell> cells;
    if (CommandBits & kCommandBreaker) cells.push_back(TGridCommandCell::Breaker);
    if (CommandBits & kCommandContactor) cells.push_back(TGridCommandCell::Contactor);
    // The second output comes with the first.
    if (CommandBits & kCommandGeneric) {
        cells.push_back(TGridCommandCell::Generic1);
        cells.push_back(TGridCommandCell::Generic2);
    }
    return cells;
}

// Without cells the width is 0, which avoids a division by zero.
float GridCommandCellWidth(float GridWidth, size_t Cells) { return Cells ? GridWidth / float(Cells) : 0; }
