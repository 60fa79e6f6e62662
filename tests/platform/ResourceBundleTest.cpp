/*
 * Checks reading from a resource archive, a zip file that is opened once and then asked for
 * entries by name, as raw bytes, as text or as a table of numbered strings. An absent entry is an
 * empty optional, whereas an unusable archive, damaged data or text that is not UTF-8 throws
 * ResourceBundleError.
 */
#include "ResourceBundle.h"

#include "../fixtures/TestFiles.h"

#include <gtest/gtest.h>

TEST(ResourceBundle, ReadsEntriesTextAndStrings)
{
    const std::string path = testfiles::FreshDir() + "/jekcfgR.res";
    // The string file begins with a UTF-8 byte order mark and mixes both kinds of line end;
    // neither may show up in the strings.
    testfiles::WriteZip(path, {{"strings.txt", "\xEF\xBB\xBF# comment\r\n100=JEK;2;jek\r\n\r\n103=Docs=x\n"},
                               {"modeltable.txt", std::string("line1\nline2\0trailing", 20)},
                               {"blob.bin", std::string("\x01\xff\x00", 3)}});
    ResourceBundle bundle;
    bundle.Open(path);
    EXPECT_TRUE(bundle.IsOpen());
    EXPECT_EQ(bundle.ReadEntry("blob.bin"), std::string("\x01\xff\x00", 3));
    // Text ends at the first zero byte: 11 of the entry's 20 bytes are returned.
    EXPECT_EQ(bundle.ReadText("modeltable.txt"), "line1\nline2");
    EXPECT_EQ(bundle.ReadEntry("missing.txt"), std::nullopt);
    // Entry names are matched with their case.
    EXPECT_EQ(bundle.ReadEntry("MODELTABLE.TXT"), std::nullopt);
    const auto strings = bundle.ReadStrings();
    EXPECT_EQ(strings.size(), 2u);
    EXPECT_EQ(strings.at(100), "JEK;2;jek");
    EXPECT_EQ(strings.at(103), "Docs=x");
    EXPECT_THROW(bundle.ReadText("blob.bin"), ResourceBundleError);  // not UTF-8
}

TEST(ResourceBundle, MissingOrCorruptArchiveThrows)
{
    const std::string dir = testfiles::FreshDir();
    ResourceBundle bundle;
    EXPECT_THROW(bundle.Open(dir + "/none.res"), ResourceBundleError);
    // The file begins with a zip signature, so looking at the first bytes alone would not be
    // enough to refuse it.
    testfiles::WriteFile(dir + "/junk.res", "PK\x03\x04 this is not really a zip archive");
    EXPECT_THROW(bundle.Open(dir + "/junk.res"), ResourceBundleError);
    testfiles::WriteFile(dir + "/empty.res", "");
    EXPECT_THROW(bundle.Open(dir + "/empty.res"), ResourceBundleError);
    EXPECT_FALSE(bundle.IsOpen());
    EXPECT_THROW(bundle.ReadEntry("strings.txt"), ResourceBundleError);
}

TEST(ResourceBundle, DamagedEntryThrowsInsteadOfReturningGarbage)
{
    const std::string path = testfiles::FreshDir() + "/bad.res";
    const std::string payload(4000, 'a');
    testfiles::WriteZip(path, {{"modeltable.txt", payload}});
    std::string bytes = testfiles::ReadFile(path);
    // The compressed data follows the 30-byte local header and the entry name.
    const size_t data = 30 + std::string("modeltable.txt").size();
    // With a 14-byte name the data starts at 44, so bytes 46 and 47 change. The archive's
    // directory stays intact, which is why Open still succeeds and the damage shows only on
    // reading.
    bytes[data + 2] = static_cast<char>(bytes[data + 2] ^ 0x55);
    bytes[data + 3] = static_cast<char>(bytes[data + 3] ^ 0x55);
    testfiles::WriteFile(path, bytes);
    ResourceBundle bundle;
    bundle.Open(path);
    EXPECT_THROW(bundle.ReadEntry("modeltable.txt"), ResourceBundleError);
}

TEST(ResourceBundle, StringTableSkipsLinesThatAreNotNumberedStrings)
{
    // A repeated number keeps its last text, so 100 ends as "later". Only the first "=" divides a
    // line, and a negative number counts as a number.
    const auto table = ParseStringTable("100=a\n=b\nx=c\n101\n 102=d\n102=e=f\n100=later\n-5=neg\n");
    const std::map<int, std::string> expected{{-5, "neg"}, {100, "later"}, {102, "e=f"}};
    EXPECT_EQ(table, expected);
}
