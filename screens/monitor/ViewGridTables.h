#pragma once
// The grid view's placement and split rules, apart from the page so they can be checked without a
// display: where the details callout points and stands, which columns show states and measures,
// and which command cells a set gets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vg_shapes.h"

// The pointer side by row (rows 0 to 3) and the pointer offset by column.
inline constexpr std::array<TvgCalloutPosition, 4> GridCalloutPositions{vgCalloutTop, vgCalloutTop, vgCalloutBottom,
                                                                        vgCalloutBottom};
inline constexpr std::array<float, 4> GridCalloutOffsets{10, 0, 0, -10};

// The pointer side of a tile. Rows 0 to 3 follow the table; a later row is reached by scrolling, so
// its side follows where the tile stands in the visible grid: TileTop is its top relative to the
// top of the visible part, ViewHeight that part's height (upper half top, lower half bottom).
TvgCalloutPosition GridCalloutSide(int Row, float TileTop, float TileHeight, float ViewHeight);

struct TGridPoint {
    float X, Y;
};
// The callout's top-left corner for a tile at (X, Y) of Width x Height in column Column, the callout
// being CalloutWidth x CalloutHeight with its pointer on Side (top: below the tile, bottom: above).
TGridPoint GridCalloutPlace(int Column, TvgCalloutPosition Side, TGridPoint Tile, float Width, float Height,
                            float CalloutWidth, float CalloutHeight);

// The callout's two columns: how many show states (from column 1), how many measures (after them).
struct TGridColumnSplit {
    int StateColumns;
    int MeasureColumns;
};
TGridColumnSplit GridColumnSplit(bool HasState, bool HasMeasureOrPulse);

// The command cells in their order (breaker, contactor, output 1, output 2) by the set's command
// bits (function word 1); each visible cell gets GridWidth divided by their number.
enum class TGridCommandCell { Breaker, Contactor, Generic1, Generic2 };
std::vector<TGridCommandCell> GridCommandCells(uint32_t CommandBits);
float GridCommandCellWidth(float GridWidth, size_t Cells);
