// Running another program and waiting for its end, as the updater runs the installer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "ProcessLaunch.h"

namespace {

std::string OutputFile()
{
    return (std::filesystem::temp_directory_path() / ("jek-output-" + std::to_string(::getpid()))).string();
}

TEST(RunAndWait, KeepsTheLastOutputOfAProgramThatWritesMoreThanAPipeHolds)
{
    const TProcessOutcome outcome =
        RunAndWait({"/bin/sh", "-c", "head -c 300000 /dev/zero | tr '\\0' a; echo; echo last words >&2; exit 4"}, "/",
                   OutputFile());
    ::unlink(OutputFile().c_str());
    EXPECT_TRUE(outcome.Started);
    EXPECT_EQ(outcome.ExitCode, 4);
    EXPECT_EQ(outcome.Output.size(), 64u * 1024);
    EXPECT_EQ(outcome.Output.substr(outcome.Output.size() - 12), "\nlast words\n");
}

// A package's scripts may start a service that keeps the installer's output open: the wait ends with
// the installer all the same, with what it said.
TEST(RunAndWait, EndsWithTheProgramWhileAChildOfItStillHoldsItsOutput)
{
    const std::string fifo =
        (std::filesystem::temp_directory_path() / ("jek-holder-" + std::to_string(::getpid()))).string();
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto run = std::async(std::launch::async, [&] {
        return RunAndWait({"/bin/sh", "-c", "(read x < \"$0\") & echo installed; exit 3", fifo}, "/", OutputFile());
    });
    // A bound against a hang only: the program itself ends at once.
    const bool endedFirst = run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // The holder goes (so a wait that did not end, ends now).
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) {
        (void)!::write(fd, "\n", 1);
        ::close(fd);
    }
    const TProcessOutcome outcome = run.get();
    ::unlink(fifo.c_str());
    ::unlink(OutputFile().c_str());
    EXPECT_TRUE(endedFirst) << "the wait lasted as long as the child holding the output";
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output, "installed\n");
}

// The output file is only ever a regular file, opened without waiting: a FIFO of its name (read by
// someone or by no one), a folder or an empty name leave the program running all the same, its words
// kept in memory; the FIFO is neither written nor waited on.
TEST(RunAndWait, RunsWhenItsOutputFileCannotBeHad)
{
    const std::string base = OutputFile();
    const std::string fifo = base + ".fifo", folder = base + ".dir";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(folder);
    struct Case {
        const char* what;
        std::string path;
        bool readerHoldsIt;
    };
    const Case cases[] = {
        {"a FIFO no one reads", fifo, false},
        {"a FIFO someone reads", fifo, true},
        {"a folder", folder, false},
        {"no name", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int reader = c.readerHoldsIt ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        auto run = std::async(std::launch::async, [&] {
            return RunAndWait({"/bin/sh", "-c", "echo installed; exit 0"}, "/", c.path);
        });
        // A bound against a hang only.
        const bool ended = run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!ended) {  // let whoever waits on the FIFO go: this end is both a reader and a writer
            const int r = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            if (r >= 0)
                ::close(r);
        }
        const TProcessOutcome outcome = run.get();
        EXPECT_TRUE(ended) << "the run waited on its output file";
        EXPECT_TRUE(outcome.Started);
        EXPECT_EQ(outcome.ExitCode, 0);
        EXPECT_EQ(outcome.Output, "installed\n");
        EXPECT_NE(outcome.OutputError, 0);
        if (reader >= 0) {
            char byte;
            EXPECT_EQ(::read(reader, &byte, 1), 0) << "the FIFO was written";
            ::close(reader);
        }
    }
    struct stat info {};
    EXPECT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ::unlink(fifo.c_str());
    std::filesystem::remove_all(folder);
}

}  // namespace
