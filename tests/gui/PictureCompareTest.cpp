// The comparison of pictures with their references: what text rendering may shift passes, a wrong
// row of a table does not, even where it is far less than one cell in a hundred of the picture; what
// moves is left out.
#include <gtest/gtest.h>

#include "GuiDriver.h"

namespace {

// A table of twelve rows of dark strokes on white, each row's strokes its own.
gui::TPicture Table(int wrongRow = -1, int rowShownInstead = -1)
{
    gui::TPicture p;
    p.Width = 640;
    p.Height = 480;
    p.Cells.assign(size_t(p.Width) * p.Height, 0xFFFFFFFFu);
    for (int row = 0; row < 12; ++row) {
        const int drawn = row == wrongRow ? rowShownInstead : row;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 200; ++x) {
                const unsigned h = unsigned(drawn * 7919 + (x / 5) * 104729 + (y / 3) * 1299709) * 2654435761u;
                if (h >> 31)
                    p.Cells[size_t(40 + row * 30 + y) * p.Width + 20 + x] = 0xFF202020u;
            }
    }
    return p;
}

TEST(PictureCompare, AWrongRowFailsWhatRenderingMayShiftPassesWhatMovesIsLeftOut)
{
    const gui::TPicture reference = Table();
    const size_t onePercent = reference.Cells.size() / 100;

    // Anti-aliasing that differs a little everywhere, and a few cells over the tolerance here and there.
    gui::TPicture rendered = reference;
    for (size_t i = 0; i < rendered.Cells.size(); ++i) {
        if (i % 7 == 0)
            rendered.Cells[i] ^= 0x0F0F0Fu;  // 15 on each channel
        if (i % 211 == 0)
            rendered.Cells[i] ^= 0x808080u;
    }
    EXPECT_EQ(gui::CompareBySquares(rendered, reference, gui::kPictureTolerance), "");

    // Row 5 showing row 3's text: fewer cells than one in a hundred of the picture, but a square of
    // the row is far off.
    const gui::TPicture wrong = Table(5, 3);
    size_t differing = 0;
    for (size_t i = 0; i < wrong.Cells.size(); ++i)
        differing += wrong.Cells[i] != reference.Cells[i];
    ASSERT_GT(differing, 0u);
    ASSERT_LT(differing, onePercent) << "the row must be a small part of the picture";
    EXPECT_EQ(gui::Compare(wrong, reference, gui::kPictureTolerance, onePercent), "") << "the whole picture's share";
    const std::string diff = gui::CompareBySquares(wrong, reference, gui::kPictureTolerance);
    EXPECT_NE(diff, "");
    EXPECT_NE(diff.find("square at"), std::string::npos) << diff;
    // The same row left out as moving passes; another row left out does not hide it.
    EXPECT_EQ(gui::CompareBySquares(wrong, reference, gui::kPictureTolerance, {{0, 40 + 5 * 30, 640, 40 + 6 * 30}}),
              "");
    EXPECT_NE(gui::CompareBySquares(wrong, reference, gui::kPictureTolerance, {{0, 40 + 3 * 30, 640, 40 + 4 * 30}}),
              "");
}

}  // namespace
