/*
 * Pins the conversion between numbers and text under a decimal separator passed as an argument.
 * Tables of cases drive formatting and parsing, and parsing reports success by its return value.
 * The last test checks which separator a locale name yields.
 */
#include <gtest/gtest.h>

#include "NumberLocale.h"

namespace {

TEST(NumberLocale, FormatsWithTheGivenSeparator)
{
    // 1.25 is an exact tie in binary and goes to the even digit, 1.2. A result that rounds to zero
    // loses its minus sign: -0.004 with two digits gives 0.00, while -0.006 gives -0,01.
    struct {
        double value;
        int digits;
        const char* sep;
        const char* text;
    } cases[] = {
        {1.25, 1, ".", "1.2"},     {0.1f, 1, ",", "0,1"},    {6000, 1, ",", "6000,0"},
        {-2.5, 2, ".", "-2.50"},   {12, 0, ",", "12"},       {1e20, 1, ".", "100000000000000000000.0"},
        {3.14159, -1, ".", "3"},  // negative digits count as none
        {-0.0, 2, ",", "0,00"},    {-0.004, 2, ".", "0.00"}, {-0.4, 0, ",", "0"},
        {-0.006, 2, ",", "-0,01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.digits, c.sep), c.text) << c.value;
}

TEST(NumberLocale, ParsesWholeNumbersWithEitherSeparator)
{
    // 1e999 is refused because it overflows a double; nan and inf are refused although strtod
    // would take them.
    struct {
        const char* text;
        const char* sep;
        bool ok;
        double value;
    } cases[] = {
        {"1,5", ",", true, 1.5},
        {" -2,25 ", ",", true, -2.25},
        {"+7", ",", true, 7},
        // the separator of the other locales is a decimal separator too, but only one of them
        {"1.5", ",", true, 1.5},
        {"1,5", ".", true, 1.5},
        {"-0.25", ",", true, -0.25},
        {"1.234,5", ",", false, 0},
        {"1,234.5", ".", false, 0},
        {"1,2,3", ",", false, 0},
        // digits grouped by blanks, no other blank inside
        {"1 234", ",", true, 1234},
        {"1\xC2\xA0"
         "234,5",
         ",", true, 1234.5},
        {"1 234", ".", true, 1234},
        {"- 5", ".", false, 0},
        {"1 ,5", ",", false, 0},
        {"12 ", ".", true, 12},
        {"1.5", ".", true, 1.5},
        {"1e3", ".", true, 1000},
        {"", ".", false, 0},
        {"-", ".", false, 0},
        {"+-1", ".", false, 0},
        {"12abc", ".", false, 0},
        {"1e999", ".", false, 0},
        {"nan", ".", false, 0},
        {"inf", ".", false, 0},
    };
    for (const auto& c : cases) {
        // No case parses to -99, so finding it after a refused text proves the output was left
        // alone.
        double v = -99;
        EXPECT_EQ(ParseLocaleNumber(c.text, c.sep, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -99) << c.text;
    }
}

TEST(NumberLocale, PlainLocalesUseThePoint)
{
    // An unknown locale name falls back to the point instead of failing.
    for (const char* name : {"", "C", "POSIX", "xx_NOWHERE.UTF-8"})
        EXPECT_EQ(DecimalSeparatorOf(name), ".") << name;
}

}  // namespace
