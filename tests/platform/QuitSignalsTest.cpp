// SIGTERM and SIGINT handed to the GUI thread's loop, and a second signal ending the process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "EventLoop.h"
#include "QuitSignals.h"

namespace {

class QuitSignalsTest : public ::testing::Test {
protected:
    void TearDown() override { TEventLoop::Shutdown(); }
    // Turns of the loop until the handler ran; bounded by turns, not by time.
    bool Handled(TEventLoop& loop, const int& got)
    {
        for (int i = 0; i < 200 && got == 0; ++i)
            loop.ProcessOne(true, 50);
        return got != 0;
    }
};

TEST_F(QuitSignalsTest, EachSignalRunsTheHandlerOnTheLoopAndTheOldHandlerComesBack)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        TEventLoop& loop = TEventLoop::Instance();
        int got = 0;
        std::thread::id on;
        // Whatever the test program was started with (a script's background job has SIGINT
        // ignored), the signal is taken here from its default action, which must come back.
        struct sigaction started {};
        ::sigaction(sig, nullptr, &started);
        ::signal(sig, SIG_DFL);
        struct sigaction before {};
        ::sigaction(sig, nullptr, &before);
        {
            TQuitSignals signals(loop, [&](int s) {
                got = s;
                on = std::this_thread::get_id();
            });
            ASSERT_EQ(::raise(sig), 0);
            EXPECT_EQ(got, 0);  // never inside the handler
            ASSERT_TRUE(Handled(loop, got));
            EXPECT_EQ(got, sig);
            EXPECT_EQ(on, std::this_thread::get_id());
        }
        struct sigaction now {};
        ::sigaction(sig, nullptr, &now);
        EXPECT_EQ(now.sa_handler, before.sa_handler);
        ::sigaction(sig, &started, nullptr);
    }
}

// Started with a signal ignored, the program keeps it ignored: neither the handler runs nor does the
// process end, and the signal is still ignored afterwards.
TEST_F(QuitSignalsTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(sig, SIG_IGN);
            TEventLoop& loop = TEventLoop::Instance();
            int got = 0;
            {
                TQuitSignals signals(loop, [&](int s) { got = s; });
                ::raise(sig);
                for (int i = 0; i < 10 && got == 0; ++i)
                    loop.ProcessOne(true, 50);
            }
            struct sigaction now {};
            ::sigaction(sig, nullptr, &now);
            ::_exit(got != 0 ? 3 : now.sa_handler != SIG_IGN ? 4 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the handler ran, 4: not ignored afterwards";
    }
}

// A program that does not end on the first request (a question open) ends on the second.
TEST_F(QuitSignalsTest, ASecondSignalBeforeTheEndEndsTheProcess)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        TEventLoop& loop = TEventLoop::Instance();
        int got = 0;
        TQuitSignals signals(loop, [&](int s) { got = s; });
        ::raise(SIGTERM);
        for (int i = 0; i < 200 && got == 0; ++i)
            loop.ProcessOne(true, 50);
        if (got != SIGTERM)
            ::_exit(3);
        ::raise(SIGTERM);  // not handled: ends here
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
