// SIGTERM and SIGINT handed to the GUI thread's loop, and a second signal ending the process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "EventLoop.h"
#include "QuitSignals.h"

namespace {

class QuitSignalsTest : public ::testing::Test {
protected:
    void TearDown() override { TEventLoop::Shutdown(); }
    // Turns of the loop until the handler ran; bounded by turns, not by time.
    static bool Handled(TEventLoop& loop, const int& got, int turns = 200)
    {
        for (int i = 0; i < turns && got == 0; ++i)
            loop.ProcessOne(true, 50);
        return got != 0;
    }
    // Runs the body in a child process, which ends with the body's result; the child's wait status,
    // -1 when there was no child.
    static int InChild(const std::function<int()>& body)
    {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(body());
        int status = 0;
        return pid > 0 && ::waitpid(pid, &status, 0) == pid ? status : -1;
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
        EXPECT_EQ(now.sa_handler, SIG_DFL);
        ::sigaction(sig, &started, nullptr);
    }
}

// Started with a signal ignored, the program keeps it ignored: neither the handler runs nor does the
// process end, and the signal is still ignored afterwards.
TEST_F(QuitSignalsTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const int status = InChild([sig] {
            ::signal(sig, SIG_IGN);
            int got = 0;
            {
                TQuitSignals signals(TEventLoop::Instance(), [&](int s) { got = s; });
                ::raise(sig);
                Handled(TEventLoop::Instance(), got, 10);
            }
            struct sigaction now {};
            ::sigaction(sig, nullptr, &now);
            return got != 0 ? 3 : now.sa_handler != SIG_IGN ? 4 : 0;
        });
        ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the handler ran, 4: not ignored afterwards";
    }
}

// A program that does not end on the first request (a question open) ends on the second.
TEST_F(QuitSignalsTest, ASecondSignalBeforeTheEndEndsTheProcess)
{
    const int status = InChild([] {
        ::signal(SIGTERM, SIG_DFL);  // as the test program was started, it may have been ignored
        int got = 0;
        TQuitSignals signals(TEventLoop::Instance(), [&](int s) { got = s; });
        ::raise(SIGTERM);
        if (!Handled(TEventLoop::Instance(), got) || got != SIGTERM)
            return 3;
        ::raise(SIGTERM);  // not handled: ends here
        return 4;
    });
    ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << "wait status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// A close the user refused (the program stays) rearms: the next signal asks again instead of ending
// the process.
TEST_F(QuitSignalsTest, ARearmedSignalAsksAgain)
{
    const int status = InChild([] {
        ::signal(SIGTERM, SIG_DFL);
        int got = 0;
        TQuitSignals signals(TEventLoop::Instance(), [&](int) { ++got; });
        if (!TQuitSignals::Armed())
            return 3;
        ::raise(SIGTERM);
        if (!Handled(TEventLoop::Instance(), got) || TQuitSignals::Armed())
            return 4;
        TQuitSignals::Rearm();
        ::raise(SIGTERM);  // handled: the process goes on
        for (int i = 0; i < 200 && got < 2; ++i)
            TEventLoop::Instance().ProcessOne(true, 50);
        return got == 2 ? 0 : 5;
    });
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << "wait status " << status << ": ended by the rearmed signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: not armed at the start, 4: the first signal, 5: the second not handled";
}

}  // namespace
