/*
 * Runs TLogFile on real files in a fresh folder, with a fake clock installed as the default so
 * that the expected stamp can be built in advance. Entries go in through Write or WriteText and
 * are read back as raw bytes. Trimming is reached in two ways: by a write to a log that is already
 * past its limit, and by calling Trim on a file that another TLogFile filled. The last test covers
 * DebugPrint, which picks its target by JEK_DEBUG and Config.AppDataDir.
 */
#include "LogFile.h"

#include "../fixtures/TestFiles.h"
#include "Clock.h"
#include "Config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

const std::string kBom = "\xEF\xBB\xBF";

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testfiles::FreshDir();
        SetDefaultClock(&clock);
        const TLocalTime t = clock.LocalNow();
        char text[32];
        // Five two-digit fields, four separators and two closing spaces: 10 + 4 + 2 = 16
        // characters, the same width as the indent of continuation lines.
        std::snprintf(text, sizeof text, "%02hu-%02hu %02hu:%02hu:%02hu  ", t.Month, t.Day, t.Hour, t.Minute, t.Second);
        stamp = text;
    }
    // The clock is a member of the fixture, so the default must let go of it before the fixture is
    // destroyed.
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
    // A leading newline goes before the stamp, and one newline is added at the end. The indent
    // follows a newline only if more text comes after it: "a\n\nb" gets an indented empty line,
    // "a\n" does not.
    const Case cases[] = {
        {"\nabc\ndef", "\n" + stamp + "abc\n" + ind + "def\n"},
        {"", stamp + "\n"},
        {"\n\n", "\n" + stamp + "\n\n"},
        {"a\n", stamp + "a\n\n"},
        {"a\n\nb", stamp + "a\n" + ind + "\n" + ind + "b\n"},
        {"Zürich ✓", stamp + "Zürich ✓\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = dir + "/log" + std::to_string(i) + ".txt";
        TLogFile log(path, TLogFile::kUpdaterMaxSize, TLogFile::kUpdaterKeepSize, true);
        log.WriteText(cases[i].entry);
        EXPECT_EQ(testfiles::ReadFile(path), kBom + cases[i].expected) << i;
    }
}

TEST_F(LogFileTest, WriteFormatsAndAddsTheMarkOnlyToANewFile)
{
    const std::string path = dir + "/sub/folder/log.txt";
    TLogFile log(path, 0, 0, true);
    log.Write("%s %d", "one", 1);
    // The clock has moved on, so the second entry is matched below by the two spaces that end a
    // stamp, not by the saved stamp.
    clock.Advance(61'000);
    log.Write("two");
    const std::string text = testfiles::ReadFile(path);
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
    log.WriteText("second");
    EXPECT_EQ(std::filesystem::file_size(path), 60u + 16 + 7) << "a log of exactly the limit is not trimmed";
    // The size before this write is 83, past 60, so the log is trimmed, and after the append: the
    // file is then 83 + 22 = 105 bytes, its last 30 start at 75, and "second" began at 60.
    log.WriteText("third");
    // Trimmed to the entries that begin within the last 30 bytes: only "third" qualifies.
    EXPECT_EQ(testfiles::ReadFile(path), kBom + stamp + "third\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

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
    // Stamp, "entry NN\n", indent and "second line\n" make 53 bytes. Three entries, 159 bytes, fit
    // in the 200 kept; losing one more than needed would leave 106, below the bound of 147.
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
        std::string longEntry;
        for (int i = 0; i < 400; ++i)
            longEntry += "line\n";
        longEntry += "end";
        writer.WriteText(longEntry);
    }
    const std::string before = testfiles::ReadFile(path);
    TLogFile(path, 100, 500, false).Trim();
    EXPECT_EQ(testfiles::ReadFile(path), before);
    TLogFile(path, 0, 500, false).Trim();  // trimming off
    EXPECT_EQ(testfiles::ReadFile(path), before);
    TLogFile(path, 100, 0, false).Trim();  // nothing to keep
    EXPECT_EQ(testfiles::ReadFile(path), kBom);
}

TEST_F(LogFileTest, UnwritablePathsAreSilentAndInvalidOnesThrow)
{
    testfiles::WriteFile(dir + "/file", "x");
    TLogFile log(dir + "/file/log.txt", 10, 5, true);  // its folder cannot exist
    log.Write("lost");
    EXPECT_FALSE(std::filesystem::exists(dir + "/file/log.txt"));
    // No name at all, a name of 300 characters and a path that ends in a slash are refused by the
    // constructor, before anything is written.
    EXPECT_THROW(TLogFile("", 1, 1, true), std::invalid_argument);
    EXPECT_THROW(TLogFile(dir + "/" + std::string(300, 'n'), 1, 1, true), std::invalid_argument);
    EXPECT_THROW(TLogFile(dir + "/", 1, 1, true), std::invalid_argument);
}

// Debug lines reach the terminal only when asked for; else they go to the data folder's debug log.
TEST(LogFile, DebugPrintGoesToTheDebugLogOrToStderrWhenAskedFor)
{
    const std::string dir = testfiles::FreshDir();
    // Config is global, so it is put back at the end; otherwise later tests would log into this
    // test's folder.
    const TConfig saved = Config;
    Config.AppDataDir = dir;
    ::unsetenv("JEK_DEBUG");
    testing::internal::CaptureStderr();
    DebugPrint("notice %d from %s", 2, "peer");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(testfiles::ReadFile(dir + "/debug.log").find("JekCfg: notice 2 from peer"), std::string::npos);

    ::setenv("JEK_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    DebugPrint("notice %d from %s", 3, "peer");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "JekCfg: notice 3 from peer\n");
    ::unsetenv("JEK_DEBUG");
    EXPECT_EQ(testfiles::ReadFile(dir + "/debug.log").find("notice 3"), std::string::npos);
    Config = saved;
}
