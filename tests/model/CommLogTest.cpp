/*
 * Checks the communication log by writing to it and comparing the resulting file byte for byte.
 * Most tests stop time with a fake clock, because both the file name and the stamp before each
 * line come from the local time; they compute the expected name or stamp at the clock's present
 * reading and then log. The log keeps its state in the process, so a test that needs a fresh file
 * name calls ResetCommLog between its parts. The thread test runs without the fake clock and looks
 * at whole lines, not at times.
 */
#include "CommLog.h"

#include "Clock.h"
#include "Config.h"
#include "peers/LogSandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// These three bytes are the 3u in the size checks further down.
const std::string kBom = "\xEF\xBB\xBF";

// The destructor body runs before the members are destroyed, so the default clock is put back
// while the fake one still exists.
struct CommLogOnFakeClock : ::testing::Test {
    CommLogOnFakeClock() { SetDefaultClock(&clock); }
    ~CommLogOnFakeClock() override { SetDefaultClock(nullptr); }

    // The name follows the clock's present minute. Call it before moving the clock if the file
    // was, or will be, opened at the earlier time.
    std::string ExpectedName() const
    {
        const TLocalTime t = clock.LocalNow();
        char name[64];
        std::snprintf(name, sizeof name, "/JekCfg_comm_%04d%02d%02d-%02d%02d.log", t.Year, t.Month, t.Day, t.Hour,
                      t.Minute);
        return log.Dir().string() + name;
    }
    // The stamp is 14 characters long: 12 for the time with milliseconds and two blanks. The
    // buffer test counts on that length.
    std::string Stamp() const
    {
        const TLocalTime t = clock.LocalNow();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d  ", t.Hour, t.Minute, t.Second, t.Millisecond);
        return stamp;
    }
    // A file that does not exist counts as 0 bytes, because fs::file_size would throw for it.
    static uintmax_t Size(const std::string& file) { return fs::exists(file) ? fs::file_size(file) : 0; }

    peer::LogSandbox log;
    FakeClock clock{0, 1'706'692'500};  // a day in January 2024
};

}  // namespace

TEST_F(CommLogOnFakeClock, WritesStampedLinesEndingInCrLfToTheRunsFile)
{
    // The clock starts on a whole minute, so this stays in the first minute with 13 ms to spare.
    // The later step of 1'234 ms crosses into the next one: the second stamp shows the new minute
    // while the file keeps its name.
    clock.Advance(59'987);
    const std::string name = ExpectedName();
    const std::string first = Stamp();
    CommLog("- Open COM port %s: %s (%u)", "ttyACM0", "OK", 7u);
    clock.Advance(1'234);
    const std::string second = Stamp();
    WriteCommLog("50% ü %s");  // ready text is not a format
    EXPECT_EQ(CommLogFileName(), name);
    EXPECT_EQ(log.Bytes(), kBom + first + "- Open COM port ttyACM0: OK (7)\r\n" + second + "50% ü %s\r\n");
}

// Closing a log that was never opened must not create a file. Opening alone does, and at that
// point the file holds the mark and nothing else.
TEST_F(CommLogOnFakeClock, LeavesNoFileUntilSomethingIsLogged)
{
    CloseCommLog();
    EXPECT_TRUE(fs::is_empty(log.Dir()));
    EXPECT_EQ(CommLogFileName(), "");
    OpenCommLog();
    EXPECT_EQ(log.Bytes(), kBom);
}

TEST_F(CommLogOnFakeClock, WritesTheByteOrderMarkOnlyIntoANewOrEmptyFile)
{
    struct Case {
        bool exists;
        std::string content;
        std::string start;
    } cases[] = {
        {false, "", kBom},
        {true, "", kBom},
        {true, kBom + "earlier\r\n", kBom + "earlier\r\n"},
        {true, "no mark\r\n", "no mark\r\n"},
    };
    for (const Case& c : cases) {
        // The clock stands still, so each case gets the same name. The reset makes the log open
        // its file anew, and removing the file takes away what the previous case wrote.
        ResetCommLog();
        const std::string name = ExpectedName();
        fs::remove(name);
        if (c.exists)
            std::ofstream(name, std::ios::binary) << c.content;
        const std::string stamp = Stamp();
        WriteCommLog("line");
        EXPECT_EQ(log.Bytes(), c.start + stamp + "line\r\n") << c.content;
    }
}

// Jobs of one run share the file named at the first opening, even a minute or more later.
TEST_F(CommLogOnFakeClock, KeepsOneFileForTheWholeRun)
{
    const std::string name = ExpectedName();
    WriteCommLog("FIRST JOB");
    CloseCommLog();
    // 61 seconds is more than a minute, so a name built now must differ. The assertion after it
    // makes sure the test would notice a second file.
    clock.Advance(61'000);
    ASSERT_NE(ExpectedName(), name);
    OpenCommLog();
    WriteCommLog("SECOND JOB");
    CloseCommLog();
    EXPECT_EQ(CommLogFileName(), name);
    EXPECT_THAT(log.Lines(), ::testing::ElementsAre("FIRST JOB", "SECOND JOB"));
    EXPECT_EQ(std::distance(fs::directory_iterator(log.Dir()), fs::directory_iterator()), 1);
}

// The mark reaches the disk outside the block count. Of the 1500 bytes of the first line, 1024 are
// written and 476 wait; "short" adds 14 + 5 + 2 = 21, which makes 497 and still fills no block.
// Closing writes the rest.
TEST_F(CommLogOnFakeClock, BuffersLinesInBlocksOf1024BytesUnlessUnbuffered)
{
    const std::string name = ExpectedName();
    const std::string text(1500 - 14 - 2, 'x');  // stamp and line end make 1500 bytes
    WriteCommLog(text);
    EXPECT_EQ(Size(name), 3u + 1024u);
    WriteCommLog("short");
    EXPECT_EQ(Size(name), 3u + 1024u);
    CloseCommLog();
    EXPECT_EQ(Size(name), 3u + 1500u + 21u);

    ResetCommLog();
    fs::remove(name);
    // Set before the write that opens the file again, so that the new file is unbuffered from its
    // first line.
    CmdLineSwitches.NoBufLog = true;
    WriteCommLog(text);
    EXPECT_EQ(Size(name), 3u + 1500u);
    WriteCommLog("short");
    EXPECT_EQ(Size(name), 3u + 1521u);
}

TEST_F(CommLogOnFakeClock, DropsLinesWhenTheFileCannotBeOpened)
{
    // Two folder levels are missing here. The sandbox must stay empty, so the log may not create
    // them either.
    Config.AppDataDir = (log.Dir() / "missing" / "folder").string();
    CommLog("- lost %d", 1);
    CloseCommLog();
    EXPECT_TRUE(fs::is_empty(log.Dir()));
}

TEST(CommLog, KeepsLinesWholeWhenThreadsMeet)
{
    peer::LogSandbox log;
    constexpr int kLines = 400;
    auto writer = [](char mark) {
        // Lengths run from 40 to 89 characters, so the lines do not fall into step with the
        // buffer's blocks. Since a line repeats one letter, a piece of the other thread's line
        // inside it shows up at once.
        for (int i = 0; i < kLines; ++i)
            CommLog("%s", std::string(40 + i % 50, mark).c_str());
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u * kLines);
    for (const std::string& line : lines)
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << line;
}

TEST(CommLog, HexDumpSeparatesBytesByOneBlank)
{
    const uint8_t bytes[] = {0x01, 0x03, 0x00, 0xAB, 0xFF};
    EXPECT_EQ(HexDump(bytes, 3), "01 03 00");
    EXPECT_EQ(HexDump(bytes, 5), "01 03 00 AB FF");
    EXPECT_EQ(HexDump(bytes + 4, 1), "FF");
    // With a count of 0 the pointer does not matter, and null is accepted.
    EXPECT_EQ(HexDump(bytes, 0), "");
    EXPECT_EQ(HexDump(nullptr, 0), "");
}

TEST_F(CommLogOnFakeClock, WritesNothingWithoutAnApplicationDataFolder)
{
    // With an empty folder, folder plus name would give a path in the root directory. That is the
    // place to look for a stray file, unless one was there before the test.
    const std::string rootFile = "/" + fs::path(ExpectedName()).filename().string();
    const bool existedBefore = fs::exists(rootFile);
    Config.AppDataDir.clear();
    OpenCommLog();
    WriteCommLog("line");
    CloseCommLog();
    EXPECT_EQ(CommLogFileName(), "");
    if (!existedBefore) {
        EXPECT_FALSE(fs::exists(rootFile));
    }
}
