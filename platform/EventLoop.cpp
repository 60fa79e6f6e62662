#include "EventLoop.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <vector>

#include "Clock.h"
#include "Window.h"

namespace {
TEventLoop* g_loop = nullptr;
uint64_t g_turn = 0;  // GUI thread only

bool FakeTime()
{
    return dynamic_cast<FakeClock*>(&DefaultClock()) != nullptr;
}
}  // namespace

TEventLoop& TEventLoop::Instance()
{
    if (!g_loop) {
        g_loop = new TEventLoop();
        SetDefaultTimerQueue(g_loop);
    }
    return *g_loop;
}

void TEventLoop::Shutdown()
{
    if (!g_loop)
        return;
    if (DefaultTimerQueue() == g_loop)
        SetDefaultTimerQueue(nullptr);
    g_loop->RunPosted();  // deferred frees still run
    delete g_loop;
    g_loop = nullptr;
}

TEventLoop::TEventLoop() : guiThread_(std::this_thread::get_id())
{
    // We compose in our own buffers; the GL driver SDL would load for an accelerated surface costs
    // memory and gives nothing here.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // X11 (Xvfb in tests); SDL_VIDEODRIVER in the environment still wins.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
        video_ = true;
        wakeEvent_ = SDL_RegisterEvents(1);
        wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        windows_ = std::make_unique<TWindowSystem>();
        SDL_StartTextInput();
    } else {
        displayError_ = SDL_GetError();
    }
}

TEventLoop::~TEventLoop()
{
    windows_.reset();
    if (video_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

TWindowSystem* TEventLoop::Windows()
{
    return windows_.get();
}

uint64_t TEventLoop::Turn()
{
    return g_turn;
}

int64_t TEventLoop::NowMs() const
{
    return DefaultClock().MonotonicMs();
}

ITimerQueue::TimerId TEventLoop::Add(int64_t dueMs, std::function<void()> callback)
{
    const TimerId id = nextId_++;
    timers_[id] = Timer{dueMs, std::move(callback), armSerial_++, dueMs > NowMs()};
    return id;
}

bool TEventLoop::Move(TimerId id, int64_t dueMs)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return false;
    it->second.due = dueMs;
    it->second.armed = armSerial_++;
    it->second.later = dueMs > NowMs();
    return true;
}

void TEventLoop::Remove(TimerId id)
{
    timers_.erase(id);
}

void TEventLoop::Post(std::function<void()> fn)
{
    PostCoalesced({}, std::move(fn));
}

void TEventLoop::PostCoalesced(const std::string& key, std::function<void()> fn)
{
    {
        std::lock_guard lock(mutex_);
        if (!key.empty())
            for (const Posted& p : posted_)
                if (p.key == key)
                    return;
        posted_.push_back({key, std::move(fn)});
    }
    Wake();
}

void TEventLoop::RequestRepaint()
{
    assert(std::this_thread::get_id() == guiThread_ && "repaints are asked for on the GUI thread");
    repaint_ = true;
}

void TEventLoop::Wake()
{
    woken_ = true;
    // The GUI thread posting to itself is awake: the loop runs the post before it sleeps, and a
    // wake-up left in the descriptor would only end its next sleep for nothing.
    if (std::this_thread::get_id() == guiThread_)
        return;
    if (video_) {
        if (wakeFd_ >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
        }
        // Until the loop sleeps on the display's socket it sleeps in SDL, which this event wakes.
        if (wakeFd_ < 0 || displayFd_.load() < 0) {
            SDL_Event e{};
            e.type = wakeEvent_;
            SDL_PushEvent(&e);  // thread-safe; wakes a waiting SDL_WaitEventTimeout
        }
    } else {
        std::lock_guard lock(mutex_);
        cv_.notify_one();
    }
}

int64_t TEventLoop::NextDeadline() const
{
    int64_t next = -1;
    for (const auto& [id, t] : timers_)
        if (next < 0 || t.due < next)
            next = t.due;
    return next;
}

bool TEventLoop::RunDueTimers(uint64_t armedFrom)
{
    // Only the timers due when the turn began run, each once, so a timer that re-arms itself at
    // "now" cannot hold the loop.
    const int64_t now = NowMs();
    std::vector<TimerId> due;
    auto runs = [&](const Timer& t) { return t.due <= now && !(armedFrom && t.later && t.armed >= armedFrom); };
    for (const auto& [id, t] : timers_)
        if (runs(t))
            due.push_back(id);
    for (TimerId id : due) {
        auto it = timers_.find(id);
        if (it == timers_.end() || !runs(it->second))
            continue;  // removed or moved by an earlier callback
        std::function<void()> fn = std::move(it->second.fn);
        timers_.erase(it);
        fn();
    }
    return !due.empty();
}

bool TEventLoop::RunPosted()
{
    std::deque<Posted> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(posted_);
        woken_ = false;
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        try {
            batch[i].fn();
        } catch (...) {
            // The rest of the batch runs in a later turn; the exception goes on to the caller.
            std::lock_guard lock(mutex_);
            posted_.insert(posted_.begin(), std::make_move_iterator(batch.begin() + i + 1),
                           std::make_move_iterator(batch.end()));
            throw;
        }
    }
    return !batch.empty();
}

bool TEventLoop::WaitOnDisplay(int64_t timeoutMs)
{
    int display = displayFd_.load();
    if (display < 0 && windows_ && wakeFd_ >= 0) {
        display = windows_->ConnectionFd();
        if (display >= 0)
            displayFd_ = display;
    }
    if (display < 0)
        return false;
    // The turn before this wait read the display and handled nothing, so no event can sit unread
    // in the client library since: what comes now arrives on the socket. Events pushed to SDL's
    // queue (injected ones) or a wake-up on its way leave nothing to wait for. The poll sentinel
    // SDL may leave is none.
    const bool queued =
        SDL_HasEvents(SDL_FIRSTEVENT, SDL_POLLSENTINEL - 1) || SDL_HasEvents(SDL_USEREVENT, SDL_LASTEVENT);
    if (queued || woken_) {
        displayQuiet_ = false;
        return true;
    }
    pollfd fds[2] = {{display, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int ready = poll(fds, 2, timeoutMs < 0 ? -1 : int(std::min<int64_t>(timeoutMs, INT_MAX)));
    // A timer or a worker's post woke us and the display sent nothing: the next turn need not read it.
    displayQuiet_ = ready >= 0 && !(fds[0].revents & (POLLIN | POLLERR | POLLHUP));
    if (fds[1].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = read(wakeFd_, &count, sizeof count);
    }
    return true;
}

void TEventLoop::Wait(int64_t timeoutMs)
{
    ++wakeups_;
    if (video_ && WaitOnDisplay(timeoutMs))
        return;  // the next turn takes the display's events
    if (video_) {
        SDL_Event e;
        // A far deadline must not wrap into SDL's "wait for ever".
        const int got =
            timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, int(std::min<int64_t>(timeoutMs, 1 << 30)));
        if (got) {
            if (e.type != wakeEvent_ && windows_)
                windows_->Dispatch(&e);
        }
        // Its end-of-poll markers are none of ours; left queued they would stop its later reads.
        SDL_FlushEvent(SDL_POLLSENTINEL);
        return;
    }
    std::unique_lock lock(mutex_);
    auto ready = [this] { return !posted_.empty() || woken_.load(); };
    if (timeoutMs < 0)
        cv_.wait(lock, ready);
    else
        cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

bool TEventLoop::ProcessOne(bool wait, int64_t maxWaitMs)
{
    return ProcessTurn(wait, maxWaitMs, 0);
}

bool TEventLoop::ProcessTurn(bool wait, int64_t maxWaitMs, uint64_t armedFrom)
{
    assert(std::this_thread::get_id() == guiThread_ && "the event loop runs on the GUI thread");
    ++g_turn;
    bool handled = false;
    const bool pumped = video_ && !displayQuiet_;
    displayQuiet_ = false;
    if (video_) {
        // One read of the display a turn (none after a wait the display did not end), then SDL's
        // queue without reading again: each read costs the client library a few socket calls.
        if (pumped)
            SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            if (e.type == SDL_POLLSENTINEL)
                continue;
            handled = true;
            if (e.type != wakeEvent_ && windows_)
                windows_->Dispatch(&e);
        }
    }
    handled |= RunPosted();
    handled |= RunDueTimers(armedFrom);
    if (repaint_ || (windows_ && windows_->RepaintPending())) {
        repaint_ = false;
        if (windows_)
            windows_->RepaintAll();
        handled = true;
    }
    if (handled || !wait || quitting_)
        return handled;

    const int64_t next = NextDeadline();
    int64_t timeout = next < 0 ? -1 : std::max<int64_t>(0, next - NowMs());
    if (maxWaitMs >= 0 && (timeout < 0 || timeout > maxWaitMs))
        timeout = maxWaitMs;
    if (video_ && !pumped) {
        // Nothing handled, but the display was not read this turn: read it before sleeping on it.
        return ProcessOne(wait, maxWaitMs);
    }
    // A busy wait waits on a worker that runs in real time: fake time racing ahead of it would
    // count the loop's idle turns as time the job took.
    if (FakeTime() && next >= 0 && !(windows_ && windows_->Busy())) {
        // A fake clock has no real waiting: time jumps to the next deadline.
        if (auto* fake = dynamic_cast<FakeClock*>(&DefaultClock()); fake && timeout > 0)
            fake->Advance(timeout);
        Wait(0);
    } else {
        Wait(timeout);
    }
    return ProcessOne(false);
}

void TEventLoop::ProcessPending()
{
    // The animations' clock re-arms itself each step: on a loaded machine a turn with a paint can
    // outlast its period, and a call that ran every timer due would never end.
    const uint64_t armedFrom = armSerial_;
    while (ProcessTurn(false, -1, armedFrom)) {
    }
}

int TEventLoop::Run()
{
    RunUntil([] { return false; });
    return exitCode_;
}

bool TEventLoop::RunUntil(const std::function<bool()>& done)
{
    struct Level {
        int& depth;
        explicit Level(int& d) : depth(d) { ++depth; }
        ~Level() { --depth; }  // also when a handler throws out of the loop
    } level(depth_);
    while (!quitting_ && !done())
        ProcessOne(true);
    return !quitting_;
}

void TEventLoop::Quit(int exitCode)
{
    if (!quitting_)
        exitCode_ = exitCode;
    quitting_ = true;
    if (std::this_thread::get_id() != guiThread_)
        Wake();
}
