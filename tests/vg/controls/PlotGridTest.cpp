// The plot grid: axes in the middle, faint grid lines, and nothing at all with zero marks.
#include <gtest/gtest.h>

#include "ScrollSupport.h"
#include "vg_extcontrols.h"

namespace {

// Paints one grid at a time into the scene and samples a single pixel of row 22, where no
// horizontal line runs. The result is judged against the empty background or by its lowest colour
// byte: 0x50 for an axis, between 0x80 and 0xE0 for a grid line.
class PlotGrid : public ScrollFixture {};

TEST_F(PlotGrid, AxesAndGridLines)
{
    struct Case {
        const char* what;
        float marks;
        int column;
        bool inked, faint;
    } cases[] = {
        {"vertical axis, 2 wide around 51", 25, 50, true, false}, {"grid line at 55.5", 25, 55, true, true},
        {"mirrored grid line at 45.5", 25, 45, true, true},       {"between lines", 25, 53, false, false},
        {"zero marks draws nothing", 0, 50, false, false},
    };
    scene.PaintAll();
    // Sampled before the first grid is added, so it holds the bare background every blank case
    // must equal.
    const uint32_t background = scene.Pixel(53, 22);
    for (const Case& k : cases) {
        auto* g = new TvgPlotGrid(nullptr);
        g->SetBounds(0, 0, 100, 100);
        g->SetMarks(k.marks);
        root.AddObject(g);
        scene.PaintAll();
        const uint32_t p = scene.Pixel(k.column, 22);  // between horizontal lines
        if (!k.inked) {
            EXPECT_EQ(p, background) << k.what;
        } else if (k.faint) {
            EXPECT_GT(p & 0xFF, 0x80u) << k.what;
            EXPECT_LT(p & 0xFF, 0xE0u) << k.what;
        } else {
            EXPECT_EQ(p & 0xFF, 0x50u) << k.what;
        }
        // Removed before the next round, so that the next grid is painted without this one under
        // it.
        delete g;
    }
}

}  // namespace
