/*
 * Table-driven checks of helper routines: a stamped log file with trimming, message formatting,
 * version lookup, MD5, step rounding, number parsing, text splitting and debug output. The log
 * tests share a fixture that installs a fake clock, so the stamp in the file can be predicted and
 * file sizes worked out to the byte. Tests that touch files work in a fresh directory. Two tests
 * alter process-wide state, the default clock and the configuration with its environment variable,
 * and put it back at the end.
 */
#include "MiscRout.h"

#include "Clock.h"
#include "Config.h"
#include "VersionInfo.h"
#include "../fixtures/app/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// Three bytes long; the size sums and the substr(3) below count on that.
const std::string kBom = "\xEF\xBB\xBF";

// The stamp is worked out once from the standing clock, so it matches an entry only as long as the
// test has not advanced the clock.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testfiles::FreshDir();
        SetDefaultClock(&clock);
        const TLocalTime t = clock.LocalNow();
        char text[32];
        // Gives "MM-DD HH:MM:SS" and two spaces: 5 + 1 + 8 + 2 = 16 characters, the width that
        // continuation lines are indented by.
        std::snprintf(text, sizeof text, "%02hu-%02hu %02hu:%02hu:%02hu  ", t.Month, t.Day, t.Hour, t.Minute, t.Second);
        stamp = text;
    }
    // The clock is a member of the fixture and dies with it, so the global pointer to it must be
    // dropped first.
    void TearDown() override { SetDefaultClock(nullptr); }

    FakeClock clock{0, 1'700'000'000};
    std::string dir;
    std::string stamp;
};

}  // namespace

TEST_F(LogFileTest, EntriesAreStampedAndIndented)
{
    const std::string ind(16, ' ');
    ASSERT_EQ(stamp.size(), TLogFile::kStampSize);
    struct Case {
        const char* entry;
        std::string expected;  // after the byte-order mark
    };
    // One leading newline moves in front of the stamp and one newline is added at the end. Line
    // breaks inside the text are followed by the indent, even before an empty line, but a trailing
    // one is not: "a\n\nb" gets two indents, "a\n" gets none.
    const Case cases[] = {
        {"\nabc\ndef", "\n" + stamp + "abc\n" + ind + "def\n"},
        {"", stamp + "\n"},
        {"\n\n", "\n" + stamp + "\n\n"},
        {"a\n", stamp + "a\n\n"},
        {"a\n\nb", stamp + "a\n" + ind + "\n" + ind + "b\n"},
        {"Zürich ✓", stamp + "Zürich ✓\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case has its own file, so the content is exactly the mark plus one entry.
        const std::string path = dir + "/log" + std::to_string(i) + ".txt";
        TLogFile log(path, TLogFile::kUpdaterMaxSize, TLogFile::kUpdaterKeepSize, true);
        log.WriteText(cases[i].entry);
        EXPECT_EQ(testfiles::ReadFile(path), kBom + cases[i].expected) << i;
    }
}

// The log's folders do not exist beforehand, so the first write has to create them.
TEST_F(LogFileTest, WriteFormatsAndAddsTheMarkOnlyToANewFile)
{
    const std::string path = dir + "/sub/folder/log.txt";
    TLogFile log(path, 0, 0, true);
    log.Write("%s %d", "one", 1);
    // The second entry is written at another time, so it is searched for by the two spaces that
    // end a stamp rather than by the stamp itself.
    clock.Advance(61'000);
    log.Write("two");
    const std::string text = testfiles::ReadFile(path);
    // rfind with position 0 can match only at the start, which makes it a prefix test; the search
    // from 1 then rules out a second mark.
    EXPECT_EQ(text.rfind(kBom, 0), 0u);
    EXPECT_EQ(text.find(kBom, 1), std::string::npos);
    EXPECT_NE(text.find(stamp + "one 1\n"), std::string::npos);
    EXPECT_NE(text.find("  two\n"), std::string::npos);
}

TEST_F(LogFileTest, TrimsOnlyOnceTheSizeBeforeTheWriteIsPastTheLimit)
{
    const std::string path = dir + "/log.txt";
    const std::string entry(40, 'x');
    // Size after the first entry: 3 + 16 + 40 + 1 = 60; make that exactly the limit.
    TLogFile log(path, 60, 30, true);
    log.WriteText(entry);
    ASSERT_EQ(std::filesystem::file_size(path), 60u);
    // The file holds exactly 60 bytes before this write, which is not past the limit, so it grows
    // by 16 + 6 + 1 to 83.
    log.WriteText("second");
    EXPECT_EQ(std::filesystem::file_size(path), 60u + 16 + 7) << "a log of exactly the limit is not trimmed";
    // Now 83 is past 60. The size is judged before the write but the tail is taken after it: the
    // file reaches 105 bytes, the last 30 start at offset 75, "second" began at 60 and is dropped,
    // "third" begins at 83 and stays. Cutting before the write would have kept "second" too.
    log.WriteText("third");
    // Trimmed to the entries that begin within the last 30 bytes: only "third" qualifies.
    EXPECT_EQ(testfiles::ReadFile(path), kBom + stamp + "third\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// Trimming cuts only at the start of an entry, so an entry's second line never ends up without its
// stamped first line.
TEST_F(LogFileTest, TrimKeepsWholeEntriesFromTheKeptTail)
{
    const std::string path = dir + "/log.txt";
    TLogFile writer(path, 0, 0, false);
    for (int i = 0; i < 50; ++i)
        writer.Write("entry %02d\nsecond line", i);
    const std::string before = testfiles::ReadFile(path);
    TLogFile log(path, 100, 200, false);
    log.Trim();
    const std::string after = testfiles::ReadFile(path);
    ASSERT_EQ(after.rfind(kBom, 0), 0u);
    const std::string kept = after.substr(3);
    EXPECT_EQ(kept.rfind(stamp + "entry", 0), 0u) << "starts with a whole entry";
    EXPECT_LE(kept.size(), 200u);
    EXPECT_EQ(before.substr(before.size() - kept.size()), kept) << "the kept part is the file's tail";
    // Stamp, "entry NN" with newline, indent, "second line" with newline: 53 bytes. Three entries,
    // 159 bytes, fit into 200, and the bound of 147 fails if only two are kept.
    const size_t entrySize = 16 + 9 + 16 + 12;
    EXPECT_GT(kept.size(), 200u - entrySize) << "no whole entry inside the tail was dropped";
}

TEST_F(LogFileTest, TrimLeavesTheFileWhenNothingCanBeKeptCleanly)
{
    const std::string path = dir + "/log.txt";
    {
        // One long entry: every line after the first starts with the indent, so no entry begins
        // inside the kept tail.
        TLogFile writer(path, 0, 0, false);
        // The entry comes to more than 8000 bytes, far past the limit of 100, so only the lack of
        // an entry start in the last 500 bytes holds the trim back.
        std::string longEntry;
        for (int i = 0; i < 400; ++i)
            longEntry += "line\n";
        longEntry += "end";
        writer.WriteText(longEntry);
    }
    const std::string before = testfiles::ReadFile(path);
    // The file is left whole rather than emptied or cut in mid-entry.
    TLogFile(path, 100, 500, false).Trim();
    EXPECT_EQ(testfiles::ReadFile(path), before);
    TLogFile(path, 0, 500, false).Trim();  // trimming off
    EXPECT_EQ(testfiles::ReadFile(path), before);
    // Keeping 0 bytes is an explicit request to empty the log, unlike finding no entry start; the
    // mark stays.
    TLogFile(path, 100, 0, false).Trim();  // nothing to keep
    EXPECT_EQ(testfiles::ReadFile(path), kBom);
}

TEST_F(LogFileTest, UnwritablePathsAreSilentAndInvalidOnesThrow)
{
    // A regular file stands where the log's folder would have to be. The constructor accepts such
    // a path, and it is the write that gives up quietly.
    testfiles::WriteFile(dir + "/file", "x");
    TLogFile log(dir + "/file/log.txt", 10, 5, true);  // its folder cannot exist
    log.Write("lost");
    EXPECT_FALSE(std::filesystem::exists(dir + "/file/log.txt"));
    // Paths that cannot name a file are refused at construction: an empty one, a name of 300 bytes
    // where Linux file systems commonly allow 255, and one ending in a slash.
    EXPECT_THROW(TLogFile("", 1, 1, true), std::invalid_argument);
    EXPECT_THROW(TLogFile(dir + "/" + std::string(300, 'n'), 1, 1, true), std::invalid_argument);
    EXPECT_THROW(TLogFile(dir + "/", 1, 1, true), std::invalid_argument);
}

TEST(MiscRout, FmtExceptionFormatsItsMessage)
{
    try {
        throw FmtException("file %s at %d: %04X", "a.xml", 7, 0x2a);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "file a.xml at 7: 002A");
    }
}

// Carriage returns vanish and each newline turns into " | ", a final one included.
TEST(MiscRout, FlattenLinesPutsAMessageOnOneLine)
{
    EXPECT_EQ(FlattenLines("a\r\nb\n"), "a | b | ");
    EXPECT_EQ(FlattenLines("\r\r"), "");
    EXPECT_EQ(FlattenLines("plain"), "plain");
}

TEST(MiscRout, LastErrorTextNamesTheError)
{
    // The text is made from errno, so nothing that could change it may come between this line and
    // the call.
    errno = ENOENT;
    EXPECT_NE(LastErrorText().find("No such file"), std::string::npos);
}

TEST(MiscRout, GetVersionInfoFormatsTheFixedVersions)
{
    const std::string dir = testfiles::FreshDir();
    auto makeFile = [&](const std::string& name, std::array<uint16_t, 4> product) {
        const std::string path = dir + "/" + name;
        testfiles::WriteFile(path, "MZ");
        TVersionBlock block;
        block.ProductVersion = product;
        // Differs from the product version in every part, so a mix-up of the two shows.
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
    // For the fixed versions the index picks the format: 0 is three parts plus a pre-release note
    // if the fourth is not 0, 1 is all four with dots, 2 is bare digits with the first part padded
    // too. Names match in any case, string entries ignore the index, and whatever cannot be found
    // gives an empty text.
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

TEST(MiscRout, Md5MatchesTheReferenceVectors)
{
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    const std::string dir = testfiles::FreshDir();
    for (const auto& c : cases) {
        EXPECT_EQ(Md5OfString(c.input), c.digest) << c.input;
        std::istringstream stream("skip" + c.input);
        // Hashing must start at the read position, not at the beginning: the four bytes of "skip"
        // may not enter the digest.
        stream.seekg(4);
        EXPECT_EQ(Md5OfStream(stream), c.digest) << "from the stream's position: " << c.input;
        testfiles::WriteFile(dir + "/f", c.input);
        EXPECT_EQ(Md5OfFile(dir + "/f"), c.digest);
    }
    // Many blocks, and bytes that are not text.
    const std::string big(10000, '\0');
    EXPECT_EQ(Md5OfString(big).size(), 32u);
    EXPECT_NE(Md5OfString(big), Md5OfString(big.substr(1)));
    // A file that cannot be read gives an empty text, which differs from the digest of an empty
    // file.
    EXPECT_EQ(Md5OfFile(dir + "/missing"), "");
    EXPECT_EQ(Md5OfFile(dir), "");
}

TEST(MiscRout, NiceStepRoundsUpToOneTwoOrFive)
{
    struct Case {
        double x;
        double step;
    };
    // From 1 upwards the result is the smallest 1, 2 or 5 times a power of ten not below x: 10
    // stays, 11 gives 20. Fractions go up to a power of ten, so 0.02 gives 0.1. Zero, negative
    // values and NaN give 1.
    const Case cases[] = {
        {0, 1},   {-5, 1},    {2, 2},     {3, 5},       {7, 10},    {10, 10},   {11, 20},
        {150, 200}, {0.3, 1}, {0.05, 0.1}, {0.02, 0.1}, {1, 1},     {1000, 1000}, {1001, 2000},
        {49999, 50000}, {std::nan(""), 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NiceStep(c.x), c.step) << c.x;
}

TEST(MiscRout, DecimalOrZeroTakesOnlyWholeNumbers)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    // The whole text must be a number within 32 bits; "12abc" gives 0, not 12. A caller cannot
    // tell a real 0 from a refused text.
    const Case cases[] = {
        {"12", 12}, {"+12", 12}, {"-2", -2}, {"-2147483648", INT32_MIN}, {"", 0}, {"12abc", 0},
        {" 1", 0},  {"0x1F", 0}, {"99999999999", 0}, {"-", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecimalOrZero(c.text), c.value) << c.text;
}

TEST(MiscRout, SplitTextFillsSlotsInOrder)
{
    struct Case {
        const char* text;
        int slots;
        int count;
        std::vector<std::string> parts;  // the slots afterwards; untouched ones read "old"
    };
    // A separator at the end opens no further empty part, so "a;" counts 1 and ";;" counts 2.
    // Parts beyond the slots are dropped, and slots without a part keep their old value.
    const Case cases[] = {
        {"", 3, 0, {"old", "old", "old"}},
        {"x;;y", 3, 3, {"x", "", "y"}},
        {"a;b;c", 2, 2, {"a", "b"}},
        {"a;", 3, 1, {"a", "old", "old"}},
        {";a", 3, 2, {"", "a", "old"}},
        {"whole", 3, 1, {"whole", "old", "old"}},
        {";;", 3, 2, {"", "", "old"}},
        {"a;b", 0, 0, {}},
    };
    for (const auto& c : cases) {
        std::string s[3] = {"old", "old", "old"};
        int count = 0;
        // The slot list is written out in each call, so a new slot count needs its own branch;
        // otherwise it runs with three slots.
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

// Debug lines reach the terminal only when asked for; else they go to the data folder's debug log.
TEST(MiscRout, DebugPrintGoesToTheDebugLogOrToStderrWhenAskedFor)
{
    const std::string dir = testfiles::FreshDir();
    // The configuration is global; the copy is put back at the end so that later tests see the
    // former folder.
    const TConfig saved = Config;
    Config.AppDataDir = dir;
    ::unsetenv("JEK_DEBUG");
    testing::internal::CaptureStderr();
    DebugPrint("notice %d from %s", 2, "peer");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(testfiles::ReadFile(dir + "/debug.log").find("JekCfg: notice 2 from peer"), std::string::npos);

    ::setenv("JEK_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    // The same process now gets the other output, so the variable has to be read at each call and
    // not once at the start.
    DebugPrint("notice %d from %s", 3, "peer");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "JekCfg: notice 3 from peer\n");
    ::unsetenv("JEK_DEBUG");
    EXPECT_EQ(testfiles::ReadFile(dir + "/debug.log").find("notice 3"), std::string::npos);
    Config = saved;
}
