/*
 * Drives windows from a test and judges what they show. The input helpers inject into the window
 * system and then settle the loop, so the effects of handled events are there when they return.
 * Waiting turns the one shared event loop in short slices, either directly until a condition holds
 * or through a task that posts itself again. Pictures come from a window's composed cells or from
 * the X server's screen, and pass through PNG files to a cell-by-cell comparison whose empty
 * string means a match.
 */
#include "GuiDriver.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Clock.h"
#include "EventLoop.h"
#include "TestFolder.h"
#include "VirtualDisplay.h"
#include "vg_bitmap.h"
#include "vg_filter_pixbuf.h"

namespace gui {

std::filesystem::path ArtefactDir()
{
    return TestFolder("gui");
}

// The condition is tested before the loop is first turned, so one that already holds returns at
// once. The bound is counted on the default clock: a test that fakes that clock has to move it on
// for the wait to run out.
bool WaitFor(const std::function<bool()>& cond, int64_t boundMs)
{
    TEventLoop& loop = TEventLoop::Instance();
    const int64_t end = DefaultClock().MonotonicMs() + boundMs;
    while (!cond()) {
        const int64_t left = end - DefaultClock().MonotonicMs();
        // One last look, since the turn just processed may have made the condition true as the
        // bound ran out.
        if (left <= 0)
            return cond();
        // At most 50 ms are asked for per turn, so a condition that changes without an event is
        // still looked at again soon.
        loop.ProcessOne(true, std::min<int64_t>(left, 50));
    }
    return true;
}

void RunFor(int64_t ms)
{
    TEventLoop& loop = TEventLoop::Instance();
    const int64_t end = DefaultClock().MonotonicMs() + ms;
    for (int64_t left = ms; left > 0; left = end - DefaultClock().MonotonicMs())
        loop.ProcessOne(true, std::min<int64_t>(left, 50));
}

void Settle()
{
    TEventLoop::Instance().ProcessPending();
}

namespace {
// Looks again every loop turn until it holds or the bound has passed in real time: a count of turns
// ran out in seconds where the loop turns fast (a Release build waiting on a field's thread), long
// before what it waited for came. Steady time, since a test may fake the default clock.
constexpr auto kWhenBound = std::chrono::minutes(5);
// A task for the loop that carries its own state: each turn runs it once, and it either acts,
// posts a copy of itself or reports the failure. The copy keeps the same end, so posting again
// does not extend the wait.
struct Poll {
    std::function<bool()> ready;
    std::function<void()> action;
    std::chrono::steady_clock::time_point end;
    void operator()()
    {
        if (ready())
            action();
        else if (std::chrono::steady_clock::now() < end)
            TEventLoop::Instance().Post(*this);
        else
            ADD_FAILURE() << "what the test waited for never came";
    }
};
}  // namespace

// Returns at once; the two functions run later from the loop, so whatever they capture by
// reference must live until then.
void When(std::function<bool()> Ready, std::function<void()> Action)
{
    TEventLoop::Instance().Post(
        Poll{std::move(Ready), std::move(Action), std::chrono::steady_clock::now() + kWhenBound});
}

// Press and release are both queued before the loop settles. A window system must exist here, as
// the pointer is dereferenced unchecked.
void Click(TWindow& w, int x, int y, TMouseButton button)
{
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    ws.InjectMouseButton(w, button, true, x, y);
    ws.InjectMouseButton(w, button, false, x, y);
    Settle();
}

void PressKey(TWindow& w, uint16_t vkey, TShiftState shift)
{
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    ws.InjectKey(w, vkey, true, shift);
    ws.InjectKey(w, vkey, false, shift);
    Settle();
}

void TypeText(TWindow& w, const std::string& utf8)
{
    TEventLoop::Instance().Windows()->InjectText(w, utf8);
    Settle();
}

// Does nothing without a window system or when no repaint is pending.
void PaintWhatIsOwed()
{
    if (TWindowSystem* windows = TEventLoop::Instance().Windows(); windows && windows->RepaintPending())
        windows->RepaintAll();
}

TPicture Composed(TWindow& w)
{
    PaintWhatIsOwed();
    TPicture p;
    p.Width = w.ClientWidth();
    p.Height = w.ClientHeight();
    p.Cells = w.Composed();
    return p;
}

bool SavePng(const TPicture& p, const std::filesystem::path& file)
{
    TvgBitmap b(p.Width, p.Height);
    std::copy(p.Cells.begin(), p.Cells.end(), b.StartLine());
    return TvgFilterPixbuf().SaveToFile(file.string(), b, "");
}

// On failure p keeps what it held, as it is filled only after the file has loaded.
bool LoadPng(const std::filesystem::path& file, TPicture& p)
{
    TvgBitmap b;
    // The loader throws for a file it cannot open; a missing reference is one failed check, not the
    // end of the test that asked.
    try {
        if (!TvgFilterPixbuf().LoadFromFile(file.string(), 0, b))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    p.Width = b.Width();
    p.Height = b.Height();
    // The cast comes first so that the product is computed in size_t and not in int.
    p.Cells.assign(b.StartLine(), b.StartLine() + size_t(p.Width) * p.Height);
    return true;
}

int Run(const std::string& command)
{
    // The parentheses make the redirection cover the whole command, even one of several parts
    // joined by a semicolon. The call blocks, so the event loop stands still until the command
    // ends.
    const int status = std::system(("(" + command + ") </dev/null").c_str());
    // A command ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ServerBounds(TWindow& w, TWinRect& out)
{
    if (w.NativeId() == 0)
        return false;  // xwininfo would wait for a click on a window
    FILE* p = popen(("xwininfo -id " + std::to_string(w.NativeId()) + " 2>/dev/null").c_str(), "r");
    if (!p)
        return false;
    char line[256];
    // Counts the fields read: a line adds one only when its label matched and a number followed,
    // so 4 means a complete answer.
    int x = 0, y = 0, width = 0, height = 0, found = 0;
    while (std::fgets(line, sizeof line, p)) {
        found += std::sscanf(line, " Absolute upper-left X: %d", &x) == 1;
        found += std::sscanf(line, " Absolute upper-left Y: %d", &y) == 1;
        found += std::sscanf(line, " Width: %d", &width) == 1;
        found += std::sscanf(line, " Height: %d", &height) == 1;
    }
    pclose(p);
    if (found != 4)
        return false;
    // Right and bottom are exclusive: x 100 with width 640 gives a right edge of 740.
    out = {x, y, x + width, y + height};
    return true;
}

testing::AssertionResult CentredOn(const TWinRect& box, const TWinRect& under)
{
    // Doubled centres, so that a half pixel stays whole.
    if (!box.Empty() && !under.Empty() && std::abs((box.Left + box.Right) - (under.Left + under.Right)) <= 2 &&
        std::abs((box.Top + box.Bottom) - (under.Top + under.Bottom)) <= 2)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << box.Left << "," << box.Top << ")-(" << box.Right << "," << box.Bottom
                                       << ") is not centred on (" << under.Left << "," << under.Top << ")-("
                                       << under.Right << "," << under.Bottom << ")";
}

testing::AssertionResult Placed(TWindow& w)
{
    // The server's rect starts at -1 and stays so while no answer comes, which the failure message
    // then shows.
    TWinRect server{-1, -1, -1, -1}, b{};
    if (WaitFor(
            [&] {
                // Before the manager takes the window in, the server still has it where the program
                // asked, and the two agree until the manager moves it under its title bar.
                b = w.ScreenBounds();
                // The cheaper question comes first: ServerBounds starts a process each time it
                // asks about a window.
                return TakenByWindowManager(w.NativeId()) && ServerBounds(w, server) && server.Left == b.Left &&
                       server.Top == b.Top;
            },
            10000))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the program has the window at " << b.Left << "," << b.Top
                                       << ", the server at " << server.Left << "," << server.Top;
}

bool ScreenRegion(int x, int y, int width, int height, TPicture& out)
{
    TPicture shot;
    // The region must lie wholly on the screen; otherwise out is left as it was.
    if (!XScreenshot(0, shot) || x < 0 || y < 0 || x + width > shot.Width || y + height > shot.Height)
        return false;
    out = TPicture{};
    out.Width = width;
    out.Height = height;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            out.Cells.push_back(shot.At(x + col, y + row));
    return true;
}

// Each shot is compared with the one just before it, not with the first, so a screen that changes
// and then rests still passes. The bound is checked after a comparison, so at least one is made.
bool ScreenStill(int64_t boundMs)
{
    Settle();
    const int64_t end = DefaultClock().MonotonicMs() + boundMs;
    TPicture before, after;
    if (!XScreenshot(0, before))
        return false;
    for (;;) {
        RunFor(40);
        if (!XScreenshot(0, after))
            return false;
        if (after.Cells == before.Cells)
            return true;
        if (DefaultClock().MonotonicMs() >= end)
            return false;
        before = std::move(after);
    }
}

std::string MatchReference(const TPicture& picture, const std::string& name, const std::vector<TWinRect>& moving,
                           bool bySquares)
{
    const std::string file = name.ends_with(".png") ? name : name + ".png";
    // Saved before anything can fail, so the picture is there to look at after a mismatch.
    SavePng(picture, ArtefactDir() / file);
    const auto reference = std::filesystem::path(JEK_FIXTURES) / "pictures" / file;
    // Only a value beginning with 1 rewrites the reference, which is then read back and compared
    // like any other.
    if (const char* u = std::getenv("JEK_UPDATE_REFERENCES"); u && *u == '1' && !SavePng(picture, reference))
        return "cannot write " + reference.string();
    TPicture expected;
    if (!LoadPng(reference, expected))
        return "cannot read " + reference.string();
    return bySquares ? CompareBySquares(picture, expected, kPictureTolerance, moving)
                     : Compare(picture, expected, kPictureTolerance, picture.Cells.size() / 100, moving);
}

void ExpectMatchesReference(const TPicture& picture, const std::string& name, const std::vector<TWinRect>& moving,
                            bool bySquares)
{
    const std::string diff = MatchReference(picture, name, moving, bySquares);
    EXPECT_TRUE(diff.empty()) << name << ": " << diff;
}

int ChannelDistance(uint32_t a, uint32_t b)
{
    // All four bytes count, alpha included. FF102030 against FF152010 differs by 5, 0 and 32 in
    // red, green and blue, so the result is 32.
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

namespace {
std::string Compared(const TPicture& actual, const TPicture& expected, int tolerance, size_t allowedOff,
                     const std::vector<TWinRect>& moving, bool bySquares)
{
    if (actual.Width != expected.Width || actual.Height != expected.Height)
        return "sizes differ: " + std::to_string(actual.Width) + "x" + std::to_string(actual.Height) + " and " +
               std::to_string(expected.Width) + "x" + std::to_string(expected.Height);
    const auto isMoving = [&](int x, int y) {
        for (const TWinRect& r : moving)
            if (r.Contains(x, y))
                return true;
        return false;
    };
    // Rounded up so that a remainder gets its own square: a width of 100 with squares of 32 gives
    // 4 across.
    const int tilesAcross = (actual.Width + kPictureTile - 1) / kPictureTile;
    const int tilesDown = (actual.Height + kPictureTile - 1) / kPictureTile;
    std::vector<size_t> tileOff(size_t(tilesAcross) * size_t(tilesDown));
    size_t off = 0;
    int worst = 0, wx = 0, wy = 0;
    for (int y = 0; y < actual.Height; ++y)
        for (int x = 0; x < actual.Width; ++x) {
            if (isMoving(x, y))
                continue;
            const int d = ChannelDistance(actual.At(x, y), expected.At(x, y));
            if (d > tolerance) {
                ++off;
                ++tileOff[size_t(y / kPictureTile) * tilesAcross + x / kPictureTile];
            }
            // Tracked even within the tolerance and over the whole picture, so the worst cell
            // reported may lie outside the square reported.
            if (d > worst) {
                worst = d;
                wx = x;
                wy = y;
            }
        }
    // A square at the picture's edge may be cut short: its share is of the cells it has.
    size_t worstTile = 0, worstTileOff = 0, worstTileCells = 1;
    bool tileOver = false;
    for (size_t t = 0; bySquares && t < tileOff.size(); ++t) {
        // The index runs row by row: with 4 squares across, square 7 starts at (96, 32). In a
        // picture 100 wide it is 4 cells wide, so at full height it has 128 cells.
        const int tx = int(t % tilesAcross) * kPictureTile, ty = int(t / tilesAcross) * kPictureTile;
        const size_t cells =
            size_t(std::min(kPictureTile, actual.Width - tx)) * size_t(std::min(kPictureTile, actual.Height - ty));
        // More than one in a hundred, without rounding: of 1024 cells 10 may be off and 11 may
        // not; of 128, only 1 may. Cells under moving rects are never counted as off but still
        // belong to the square's size.
        if (tileOff[t] * 100 > cells) {
            tileOver = true;
            // Compares the two shares by cross-multiplying, so no division is needed. Starting
            // from 0 of 1, the first square over the limit is taken, and a tie keeps the earlier
            // one.
            if (tileOff[t] * worstTileCells > worstTileOff * cells) {
                worstTile = t;
                worstTileOff = tileOff[t];
                worstTileCells = cells;
            }
        }
    }
    if (off <= allowedOff && !tileOver)
        return {};
    char msg[240];
    if (tileOver)
        std::snprintf(
            msg, sizeof msg,
            "%zu of %zu cells of the square at (%d, %d) off by more than %d; worst %d at (%d, %d): %08X, expected %08X",
            worstTileOff, worstTileCells, int(worstTile % tilesAcross) * kPictureTile,
            int(worstTile / tilesAcross) * kPictureTile, tolerance, worst, wx, wy, actual.At(wx, wy),
            expected.At(wx, wy));
    else
        std::snprintf(msg, sizeof msg, "%zu cells off by more than %d; worst %d at (%d, %d): %08X, expected %08X", off,
                      tolerance, worst, wx, wy, actual.At(wx, wy), expected.At(wx, wy));
    return msg;
}
}  // namespace

std::string Compare(const TPicture& actual, const TPicture& expected, int tolerance, size_t allowedOff,
                    const std::vector<TWinRect>& moving)
{
    return Compared(actual, expected, tolerance, allowedOff, moving, false);
}

std::string CompareBySquares(const TPicture& actual, const TPicture& expected, int tolerance,
                             const std::vector<TWinRect>& moving)
{
    // The squares cover the picture without overlap, so when each one keeps within its hundredth
    // the whole does too.
    return Compared(actual, expected, tolerance, actual.Cells.size() / 100, moving, true);
}

}  // namespace gui
