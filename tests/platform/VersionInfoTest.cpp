/*
 * Appends a version block to a file and reads it back, then gives the reader files without a
 * usable block and the running program's own file. Reading answers with an optional, empty for a
 * missing file as for a malformed one. The last test covers the parser that turns text into four
 * 16-bit parts.
 */
#include "VersionInfo.h"

#include "../fixtures/TestFiles.h"
#include "Folders.h"

#include <gtest/gtest.h>

TEST(VersionInfo, BlockAppendedToAFileReadsBack)
{
    const std::string path = testfiles::FreshDir() + "/setup.bin";
    testfiles::WriteFile(path, std::string(5000, '\x7f'));
    TVersionBlock block;
    block.FileVersion = std::array<uint16_t, 4>{2, 1, 0, 3};
    block.ProductVersion = std::array<uint16_t, 4>{65535, 0, 9, 0};
    block.Strings["ProductRevision"] = "1234";
    ASSERT_TRUE(AppendVersionBlock(path, block));
    const auto read = ReadVersionBlock(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->FileVersion, block.FileVersion);
    EXPECT_EQ(read->ProductVersion, block.ProductVersion);
    EXPECT_EQ(read->Strings, block.Strings);
}

TEST(VersionInfo, FilesWithoutAValidBlockHaveNoVersion)
{
    const std::string dir = testfiles::FreshDir();
    // The explicit length 4 keeps the zero bytes, at which a plain C string would end.
    const std::string tooLong = std::string("\xff\xff\x00\x00", 4) + "JEKVER01";
    // Read as a little-endian size, 10 00 00 00 is 16, which is this whole file, while just 4
    // bytes stand before it.
    const std::string pastStart = "x=1\n" + std::string("\x10\x00\x00\x00", 4) + "JEKVER01";
    const std::string cases[] = {"", "short", std::string(100, 'a'), tooLong, pastStart};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = dir + "/f" + std::to_string(i);
        testfiles::WriteFile(path, cases[i]);
        EXPECT_FALSE(ReadVersionBlock(path).has_value()) << i;
    }
    EXPECT_FALSE(ReadVersionBlock(dir + "/missing").has_value());
}

TEST(VersionInfo, TheRunningProgramAnswersWithItsBuiltVersion)
{
    const auto block = ReadVersionBlock(KnownFolder(FolderKind::ProgramFile));
    ASSERT_TRUE(block.has_value());
    ASSERT_TRUE(block->ProductVersion.has_value());
    EXPECT_EQ(block->ProductVersion, ProgramVersionBlock().ProductVersion);
    EXPECT_TRUE(block->Strings.count("ProductRevision"));
}

TEST(VersionInfo, VersionPartsNeedFourNumbers)
{
    EXPECT_EQ(ParseVersionParts("1.2.3.4"), (std::array<uint16_t, 4>{1, 2, 3, 4}));
    // 65536 is one more than uint16_t holds.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.x", "1.2.3.65536", "1..2.3", "-1.2.3.4", "1.2.3.4 "})
        EXPECT_FALSE(ParseVersionParts(bad).has_value()) << bad;
}
