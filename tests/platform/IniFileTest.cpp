/*
 * Checks that an ini index survives saving and loading, and how it treats bad names and files. The
 * first test writes through one object and reads through a second, so the values must have passed
 * through the file. The second test covers loads and saves that fail.
 */
#include "IniFile.h"

#include "../fixtures/TestFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(IniFile, RoundTripsSectionsNamedByFileNames)
{
    const std::string dir = testfiles::FreshDir();
    IniFile index;
    EXPECT_TRUE(index.Load(dir + "/missing.ini"));  // a missing file is an empty index
    EXPECT_TRUE(index.Sections().empty());
    index.WriteString("jekcfg_1.2.0 beta~1.deb", "Hash", "0123abcd");
    index.WriteString("other.deb", "Hash", "ffff");
    // The value holds '=' and ';', which must come back as plain text and not split the line or
    // start a comment.
    index.WriteString("other.deb", "Note", "a=b; c");
    ASSERT_TRUE(index.Save(dir + "/contents.ini"));

    IniFile again;
    ASSERT_TRUE(again.Load(dir + "/contents.ini"));
    EXPECT_EQ(again.ReadString("jekcfg_1.2.0 beta~1.deb", "Hash"), "0123abcd");
    EXPECT_EQ(again.ReadString("other.deb", "Note"), "a=b; c");
    EXPECT_EQ(again.ReadString("other.deb", "hash", "none"), "none");  // keys keep their case
    EXPECT_FALSE(again.SectionExists("missing.deb"));
    // Empty names, square brackets and line breaks are refused with false, since they would spoil
    // a "[name]" header line.
    for (const char* name : {"", "a[1].deb", "a]b", "line\nbreak"})
        EXPECT_FALSE(again.WriteString(name, "Hash", "x")) << name;
    again.EraseSection("other.deb");
    // Comparing the whole list also shows that the refused names above left no section behind.
    EXPECT_EQ(again.Sections(), std::vector<std::string>{"jekcfg_1.2.0 beta~1.deb"});
}

TEST(IniFile, UnreadableFileLoadsEmptyAndFails)
{
    const std::string dir = testfiles::FreshDir();
    testfiles::WriteFile(dir + "/bad.ini", "no group line\nkey=value\n");
    IniFile index;
    // Stored first so that the empty section list below proves a failed load drops the earlier
    // content.
    index.WriteString("s", "k", "v");
    EXPECT_FALSE(index.Load(dir + "/bad.ini"));
    EXPECT_TRUE(index.Sections().empty());
    EXPECT_FALSE(index.Load(dir));  // a folder
    // Saving does not create missing parent folders; it reports failure.
    EXPECT_FALSE(index.Save(dir + "/no/such/folder/x.ini"));
}

}  // namespace
