/*
 * Runs DecimalOrZero and SplitText through tables of inputs, including the edges where a number is
 * refused or the slots run out.
 */
#include "TextParse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TextParse, DecimalOrZeroTakesOnlyWholeNumbers)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    // A sign is allowed, but a space, a trailing letter or a value beyond int32_t makes the whole
    // result 0, so a caller cannot tell a refused text from "0".
    const Case cases[] = {
        {"12", 12},   {"+12", 12}, {"-2", -2},  {"-2147483648", INT32_MIN}, {"", 0},
        {"12abc", 0}, {" 1", 0},   {"0x1F", 0}, {"99999999999", 0},         {"-", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecimalOrZero(c.text), c.value) << c.text;
}

TEST(TextParse, SplitTextFillsSlotsInOrder)
{
    struct Case {
        const char* text;
        int slots;
        int count;
        std::vector<std::string> parts;  // the slots afterwards; untouched ones read "old"
    };
    // The end of the text closes a piece only if something follows the last separator: "a;" counts
    // 1 and ";;" counts 2. Once the slots are full the rest is dropped, as "c" is.
    const Case cases[] = {
        {"", 3, 0, {"old", "old", "old"}}, {"x;;y", 3, 3, {"x", "", "y"}},
        {"a;b;c", 2, 2, {"a", "b"}},       {"a;", 3, 1, {"a", "old", "old"}},
        {";a", 3, 2, {"", "a", "old"}},    {"whole", 3, 1, {"whole", "old", "old"}},
        {";;", 3, 2, {"", "", "old"}},     {"a;b", 0, 0, {}},
    };
    for (const auto& c : cases) {
        std::string s[3] = {"old", "old", "old"};
        int count = 0;
        // The slots are written out in the call, so each slot count needs its own.
        switch (c.slots) {
        case 0: count = SplitText(c.text, ';', {nullptr}); break;
        case 2: count = SplitText(c.text, ';', {&s[0], &s[1], nullptr}); break;
        default: count = SplitText(c.text, ';', {&s[0], &s[1], &s[2], nullptr}); break;
        }
        EXPECT_EQ(count, c.count) << c.text;
        for (size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(s[i], c.parts[i]) << c.text << " slot " << i;
    }
    std::string a, b;
    EXPECT_EQ(SplitText("p|q|r", '|', {&a, &b}), 2);  // no closing null slot needed
    EXPECT_EQ(b, "q");
}
