/*
 * Starts the back-end, asks for the alternative canvas, and checks that the refusal leaves both
 * the default canvas and the default filter unchanged.
 */
#include <gtest/gtest.h>

#include "vg_backend.h"
#include "vg_canvas.h"
#include "vg_canvas_select.h"

TEST(CanvasSelect, TheAlternativeBackEndIsUnavailableAndTheCairoOneStays)
{
    vgStartBackend();
    const TvgCanvasClass* canvas = DefaultCanvasClass;
    TvgFilterClass filter = DefaultFilterClass;
    ASSERT_NE(canvas, nullptr);
    EXPECT_FALSE(SelectD2DCanvas());
    EXPECT_EQ(DefaultCanvasClass, canvas);
    EXPECT_EQ(DefaultFilterClass, filter);
    vgStopBackend();
}
