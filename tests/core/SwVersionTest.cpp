/*
 * Pins down how TSwVersion packs a version text into one 32-bit number with a signed revision
 * beside it, how those two values are ordered, and how they are printed again. The first three
 * tests work on texts alone. The last two go through files: a TVersionBlock is filled in memory,
 * AppendVersionBlock adds it to a file that has just been written, and TSwVersion(path) or
 * GetVersionInfo reads it back.
 */
#include "SwVersion.h"

#include "../fixtures/TestFiles.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>

TEST(SwVersion, ParsesDottedAndCompactTexts)
{
    struct Case {
        const char* version;
        const char* revision;
        uint32_t packed;
        int32_t rev;
    };
    // Each part fills one byte, the major part highest, so 99 in all four places gives 0x63636363.
    // A text that is not accepted gives 0 as a whole, not the parts read so far. A leading "v" is
    // accepted before compact digits but not before the dotted form. A revision that is not a
    // number or does not fit int32_t becomes 0 and leaves the version standing.
    const Case cases[] = {
        {"1.2.3", "", 0x01020300, 0},
        {"1.02.03.04", "5", 0x01020304, 5},
        {"99.99.99.99", "0", 0x63636363, 0},
        {"01020304", "", 0x01020304, 0},
        {"1020304", "", 0x01020304, 0},
        {"010203", "", 0x01020300, 0},
        {"v01020304", "", 0x01020304, 0},
        {"build 1.2.3", "", 0, 0},  // dotted form is anchored at its start
        {"v1.2.3", "", 0, 0},
        {"123.4.5", "", 0, 0},
        {"1.2.3.", "", 0, 0},
        {"no digits", "", 0, 0},
        {"", "", 0, 0},
        {"1234", "", 0, 0},              // fewer than five digits
        {"100010203", "", 0, 0},         // a part above 99 is rejected, not read as 0.01.02.03
        {"1000203", "", 0x01000203, 0},  // seven digits: the major part takes one
        {"1.2.3", "x12", 0x01020300, 0},
        {"1.2.3", "-1", 0x01020300, -1},
        {"1.2.3", "99999999999", 0x01020300, 0},
    };
    for (const auto& c : cases) {
        const TSwVersion v(c.version, c.version, c.revision);
        EXPECT_EQ(v.Version, c.packed) << c.version;
        EXPECT_EQ(v.Revision, c.rev) << c.version << " rev " << c.revision;
        // The text is kept as given even where the number is 0, as for "v1.2.3".
        EXPECT_EQ(v.Text, c.version);
    }
}

TEST(SwVersion, OrdersReleasesAfterTheirPreReleases)
{
    auto v = [](const char* text, const char* rev) { return TSwVersion(text, text, rev); };
    struct Case {
        TSwVersion greater;
        TSwVersion lesser;
    };
    const Case cases[] = {
        {v("1.02.03", "5"), v("1.02.03.09", "900")},  {v("1.02.04.01", "0"), v("1.02.03", "900")},
        {v("1.02.03", "0"), v("1.02.03.99", "0")},    {v("1.02.03.02", "0"), v("1.02.03.01", "7")},
        {v("2.0.0", "0"), v("1.99.99", "99")},        {v("1.2.3", "1"), v("1.2.3", "0")},
        {v("1.2.3", "0"), v("1.2.3", "-1")},  // a negative revision does not outrank the others
        {v("1.2.3", "0"), v("1.2.3", "-2147483648")},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.greater > c.lesser) << c.greater.FullText() << " > " << c.lesser.FullText();
        EXPECT_FALSE(c.greater <= c.lesser) << c.greater.FullText();
        EXPECT_TRUE(c.lesser <= c.greater) << c.lesser.FullText();
    }
    EXPECT_TRUE(v("1.2.3", "4") <= v("1.2.3", "4"));
    EXPECT_FALSE(v("1.2.3", "4") > v("1.2.3", "4"));
}

TEST(SwVersion, FormatsFullAndDisplayTexts)
{
    const TSwVersion release("x", "1.2.3", "1234");
    const TSwVersion pre("x", "1.2.3.4", "-1");
    EXPECT_EQ(release.FullText(), "1.02.03.00-1234");
    // The second dash is the revision's own minus sign after the separator.
    EXPECT_EQ(pre.FullText(), "1.02.03.04--1");
    EXPECT_EQ(release.DisplayText(false), "1.02.03");
    EXPECT_EQ(release.DisplayText(true), "1.02.03");
    EXPECT_EQ(pre.DisplayText(false), "1.02.03 Pre-release 4");
    EXPECT_EQ(pre.DisplayText(true), "1.02.03-PR4");
    const TSwVersion none;
    EXPECT_EQ(none.Version, 0u);
    EXPECT_EQ(none.Text, "");
    EXPECT_EQ(none.DisplayText(true), "0.00.00");
}

TEST(SwVersion, ReadsAProgramFilesVersion)
{
    const std::string dir = testfiles::FreshDir();
    const std::string path = dir + "/setup.bin";
    testfiles::WriteFile(path, "installer");
    TVersionBlock block;
    // The numeric parts and the revision travel separately: the revision is a named string in the
    // block.
    block.ProductVersion = std::array<uint16_t, 4>{1, 2, 3, 4};
    block.Strings["ProductRevision"] = "77";
    ASSERT_TRUE(AppendVersionBlock(path, block));
    const TSwVersion v(path);
    EXPECT_EQ(v.Version, 0x01020304u);
    EXPECT_EQ(v.Revision, 77);
    EXPECT_EQ(v.Text, "1.02.03.04");

    testfiles::WriteFile(dir + "/plain", "no version");
    const TSwVersion none(dir + "/plain");
    EXPECT_EQ(none.Version, 0u);
    EXPECT_EQ(none.Text, "");

    // Parts above 99 cannot be carried by the version texts: no version rather than a wrong one.
    const std::string big = dir + "/big.bin";
    testfiles::WriteFile(big, "x");
    // 100 would still fit a byte; the limit is the two decimal digits a part has in the texts.
    block.ProductVersion = std::array<uint16_t, 4>{100, 1, 2, 3};
    ASSERT_TRUE(AppendVersionBlock(big, block));
    EXPECT_EQ(TSwVersion(big).Version, 0u);
}

TEST(SwVersion, GetVersionInfoFormatsTheFixedVersions)
{
    const std::string dir = testfiles::FreshDir();
    auto makeFile = [&](const std::string& name, std::array<uint16_t, 4> product) {
        const std::string path = dir + "/" + name;
        testfiles::WriteFile(path, "MZ");
        TVersionBlock block;
        block.ProductVersion = product;
        // Differs from each product version used here, so an answer taken from the wrong field
        // shows.
        block.FileVersion = std::array<uint16_t, 4>{7, 8, 9, 10};
        block.Strings["ProductRevision"] = "321";
        EXPECT_TRUE(AppendVersionBlock(path, block));
        return path;
    };
    const std::string release = makeFile("rel", {2, 1, 0, 0});
    const std::string pre = makeFile("pre", {2, 1, 0, 3});
    testfiles::WriteFile(dir + "/none", "no version here");
    struct Case {
        std::string path;
        const char* name;
        int index;
        const char* expected;
    };
    // For the fixed versions the index picks the form: 0 display text, 1 four dotted parts, 2
    // eight digits. Named strings ignore it. Whatever cannot be found gives an empty text.
    const Case cases[] = {
        {release, "FixedProductVersion", 0, "2.01.00"},
        {pre, "FixedProductVersion", 0, "2.01.00 Pre-release 3"},
        {pre, "fixedproductversion", 1, "2.01.00.03"},
        {pre, "FixedProductVersion", 2, "02010003"},
        {pre, "FixedFileVersion", 1, "7.08.09.10"},
        {pre, "ProductRevision", 0, "321"},
        {pre, "productrevision", 2, "321"},
        {pre, "CompanyName", 0, ""},
        {pre, "FixedProductVersion", 3, ""},
        {dir + "/none", "FixedProductVersion", 0, ""},
        {dir + "/missing", "ProductRevision", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetVersionInfo(c.path, c.name, c.index), c.expected) << c.path << " " << c.name << " " << c.index;
}
