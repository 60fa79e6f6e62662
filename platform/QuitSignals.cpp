#include "QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <utility>

#include "EventLoop.h"
#include "ThreadName.h"

namespace {
// A handler may only do what is safe in a signal: count and write one byte to the watcher.
std::atomic<int> g_writeFd{-1};
std::atomic<int> g_signals{0};

void OnQuitSignal(int sig)
{
    const int saved = errno;
    if (g_signals.fetch_add(1) > 0) {
        // Asked before and not ended yet (a question open, a hang): the signal's own way out.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    } else {
        const unsigned char b = static_cast<unsigned char>(sig);
        [[maybe_unused]] const ssize_t n = ::write(g_writeFd.load(), &b, 1);
    }
    errno = saved;
}
}  // namespace

TQuitSignals::TQuitSignals(TEventLoop& Loop, std::function<void(int Signal)> OnSignal)
{
    assert(g_writeFd.load() < 0 && "one TQuitSignals at a time");
    if (::pipe2(pipe_, O_CLOEXEC) != 0)
        return;  // the signals keep their default action
    g_signals = 0;
    g_writeFd = pipe_[1];
    watcher_ = std::thread([this, &Loop, OnSignal = std::move(OnSignal)] {
        SetCurrentThreadName("QuitSignals");
        for (;;) {
            unsigned char b = 0;
            const ssize_t n = ::read(pipe_[0], &b, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || b == 0)
                return;  // closed, or the stop byte of the destructor
            const int sig = b;
            Loop.Post([OnSignal, sig] { OnSignal(sig); });
        }
    });
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // A signal the program was started with ignored stays ignored: a script's background job has
    // SIGINT ignored so that a Ctrl+C in its terminal does not reach it.
    for (auto [sig, old] : {std::pair{SIGTERM, &oldTerm_}, std::pair{SIGINT, &oldInt_}}) {
        ::sigaction(sig, nullptr, old);
        if (old->sa_handler != SIG_IGN)
            ::sigaction(sig, &sa, nullptr);
    }
}

void TQuitSignals::Rearm()
{
    g_signals = 0;
}

bool TQuitSignals::Armed()
{
    return g_signals.load() == 0;
}

TQuitSignals::~TQuitSignals()
{
    if (pipe_[1] < 0)
        return;
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::sigaction(SIGINT, &oldInt_, nullptr);
    const unsigned char stop = 0;
    while (::write(pipe_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
    g_writeFd = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}
