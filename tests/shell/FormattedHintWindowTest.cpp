// The hint mark-up measured and drawn word by word on our canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "FormattedHintWindow.h"
#include "GuiDriver.h"
#include "vg_backend.h"
#include "vg_canvas.h"

namespace {

// Fixture that draws on an off-screen canvas of 400 x 120. It keeps the measured line height and
// blank width, so the tests compare positions with the font actually in use instead of fixed pixel
// numbers.
class FormattedHint : public ::testing::Test {
protected:
    void SetUp() override
    {
        vgStartBackend();
        canvas = DefaultCanvasClass->Create(400, 120);
        SetHintFont(*canvas);
        // Measured only after SetHintFont, since both numbers depend on the font. The bytes are
        // UTF-8 for a capital A with a ring, which with the y gives a text reaching both high and
        // low.
        line = canvas->TextHeight("\xC3\x85y");
        space = canvas->TextWidth(" ");
    }
    void TearDown() override
    {
        // The canvas goes before the backend it was created under is stopped.
        canvas.reset();
        vgStopBackend();
    }
    // Returns the words in the order drawn, each with its place, style and colour; the tests index
    // into this list.
    std::vector<THintWord> Draw(const std::string& text)
    {
        std::vector<THintWord> words;
        TvgRect r{0, 0, 400, 120};
        canvas->BeginScene();
        TFormattedHintWindow::DrawFormattedText(*canvas, text, r, kHintWordBreak | kHintNoPrefix, &words);
        canvas->EndScene();
        return words;
    }
    std::unique_ptr<TvgCanvas> canvas;
    float line = 0, space = 0;
};

TEST_F(FormattedHint, StylesFollowTheTagsWordByWord)
{
    const auto w =
        Draw("one <b>two</b> three <i>four</i> five <u>six</u> <s>seven</s> <c=red>eight</c> nine <C=Navy>ten");
    // Fatal, because the lines below index up to w[9].
    ASSERT_EQ(w.size(), 10u);
    EXPECT_TRUE(w[1].Bold);
    EXPECT_FALSE(w[0].Bold || w[2].Bold);
    // The bold word stands one space after the word before it.
    EXPECT_FLOAT_EQ(w[1].X, w[0].X + w[0].Width + space);
    EXPECT_TRUE(w[3].Italic);
    EXPECT_FALSE(w[4].Italic);
    EXPECT_TRUE(w[5].Underline);
    EXPECT_TRUE(w[6].StrikeOut);
    EXPECT_FALSE(w[6].Underline);
    // Colours are 0xAARRGGBB, fully opaque here. The closing tag brings word 8 back to kHintText,
    // and the last tag shows that letter case and a missing close do not matter.
    EXPECT_EQ(w[7].Color, 0xFFFF0000u);
    EXPECT_EQ(w[8].Color, kHintText);
    EXPECT_EQ(w[9].Color, 0xFF000080u);
}

TEST_F(FormattedHint, BlanksLineFeedsAndOpenTags)
{
    // Several blanks give one space; a blank before a tag carries over to the next word.
    auto w = Draw("a    b <b> c");
    ASSERT_EQ(w.size(), 3u);
    // Four blanks advance by one space only.
    EXPECT_FLOAT_EQ(w[1].X, w[0].Width + space);
    EXPECT_FLOAT_EQ(w[2].X, w[1].X + w[1].Width + space);
    // A blank at the start of a line adds none.
    w = Draw("first\n second");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_FLOAT_EQ(w[1].X, 0);
    EXPECT_FLOAT_EQ(w[1].Y, line);
    // A "<" without ">" ends the text.
    w = Draw("shown <b unclosed and dropped");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].Text, "shown");
    // Unknown tags and colour names change nothing.
    w = Draw("<x>plain <c=nocolour>still");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].Color, kHintText);
    EXPECT_FALSE(w[1].Bold);
}

TEST_F(FormattedHint, MeasuresLinesAndPadsTheWindow)
{
    const TvgRect one = TFormattedHintWindow::CalcHintRect(*canvas, 300, "one line");
    const TvgRect two = TFormattedHintWindow::CalcHintRect(*canvas, 300, "one line\nand <b>another</b>");
    // The sum of the lines is rounded up, not each line: at a line height of 14.3, two lines give
    // 29 + 2 = 31, not 15 + 15 + 2.
    EXPECT_FLOAT_EQ(two.Bottom, std::ceil(2 * line) + 2);
    EXPECT_FLOAT_EQ(one.Bottom, std::ceil(line) + 2);
    // Widths are added word by word, as the text is drawn, then rounded up and padded by 6.
    EXPECT_FLOAT_EQ(one.Right, std::ceil(canvas->TextWidth("one") + space + canvas->TextWidth("line")) + 6);
}

TEST(HintColors, TwentyTwoNamesAnyCase)
{
    struct Case {
        const char* name;
        uint32_t color;
    } cases[] = {
        {"black", 0xFF000000},  {"maroon", 0xFF800000},  {"green", 0xFF008000},      {"olive", 0xFF808000},
        {"navy", 0xFF000080},   {"purple", 0xFF800080},  {"teal", 0xFF008080},       {"gray", 0xFF808080},
        {"silver", 0xFFC0C0C0}, {"red", 0xFFFF0000},     {"lime", 0xFF00FF00},       {"yellow", 0xFFFFFF00},
        {"blue", 0xFF0000FF},   {"fuchsia", 0xFFFF00FF}, {"aqua", 0xFF00FFFF},       {"LtGray", 0xFFC0C0C0},
        {"DKGRAY", 0xFF808080}, {"white", 0xFFFFFFFF},   {"moneygreen", 0xFFC0DCC0}, {"skyblue", 0xFFA6CAF0},
        {"cream", 0xFFFFFBF0},  {"medgray", 0xFFA0A0A4},
    };
    for (const Case& c : cases) {
        // Reset for each name, so a colour left from the previous one cannot pass; no expected
        // value is 0.
        uint32_t got = 0;
        EXPECT_TRUE(HintColorOf(c.name, got)) << c.name;
        EXPECT_EQ(got, c.color) << c.name;
    }
    uint32_t got = 0;
    EXPECT_FALSE(HintColorOf("orange", got));
}

}  // namespace
