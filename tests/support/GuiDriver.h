#pragma once
// The test driver for what a person sees: input injected through the window layer at a point,
// waiting for a condition with a bound while the loop runs, pictures of whole windows saved as PNG
// artefacts, and screenshots of X windows read from the X server for comparison. Objects of a
// scene are found and driven by name through SceneDriver.h.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Window.h"

namespace gui {

// The folder for artefacts (PNG pictures) of the GUI tests, in the build tree.
std::filesystem::path ArtefactDir();

// Runs the event loop until cond() holds or boundMs (on the clock) have passed; the result of cond.
bool WaitFor(const std::function<bool()>& cond, int64_t boundMs = 5000);
// Runs the event loop for ms on the clock, for where a passage of time is itself what is meant:
// that nothing comes within it, or that a timer's period went by. Everything else waits for its
// condition.
void RunFor(int64_t ms);
// Lets the loop handle what is queued (injected input, posted events, the repaint).
void Settle();
// Runs Action from inside whatever nested loop runs once Ready holds (a modal dialog's, say, where
// the test's own waits do not get to run); a test failure when it never holds.
void When(std::function<bool()> Ready, std::function<void()> Action);

void Click(TWindow& w, int x, int y, TMouseButton button = TMouseButton::mbLeft);
void PressKey(TWindow& w, uint16_t vkey, TShiftState shift = 0);
void TypeText(TWindow& w, const std::string& utf8);

struct TPicture {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Cells;  // 0xFFRRGGBB
    uint32_t At(int x, int y) const { return Cells[size_t(y) * Width + x]; }
};

// Paints what the windows were asked to, as the loop's next repaint does before the screen shows
// anything else: a picture read before it holds the frame before the change (a scene of a window
// invalidates the window, and its own list of rects to draw stays empty).
void PaintWhatIsOwed();
// What the window shows (its composed picture), its owed repaint done.
TPicture Composed(TWindow& w);
bool SavePng(const TPicture& p, const std::filesystem::path& file);
bool LoadPng(const std::filesystem::path& file, TPicture& p);
// The X window's pixels as the X server holds them (as xwd reads them); id 0 is the root window.
bool XScreenshot(uint64_t windowId, TPicture& out);
// Where the X server has the pointer, on the screen; false when the display does not answer.
bool PointerOnScreen(int& x, int& y);
// Runs a command with the test display (xdotool); its exit status.
int Run(const std::string& command);
// A window manager places a top-level window after it is shown, and the program learns where from
// the server's notice some time later: waits (within a bound) until the program has the window
// where the server has it, so that points and regions of the screen taken from the program hold.
testing::AssertionResult Placed(TWindow& w);
// Where the X server has the window's client area on the screen (xwininfo asks it); false when the
// window has none or the server does not answer.
bool ServerBounds(TWindow& w, TWinRect& out);
// The centres of two rects of the screen lie within a pixel of each other on both axes.
testing::AssertionResult CentredOn(const TWinRect& box, const TWinRect& under);

// The X server shows what was sent to it: two screenshots of the display a moment apart are the
// same (within boundMs); the loop keeps running meanwhile.
bool ScreenStill(int64_t boundMs = 3000);
// The part of the screen (the root window) at x, y of the given size; false when no screenshot came.
bool ScreenRegion(int x, int y, int width, int height, TPicture& out);
// The one comparison of pictures with their references, for controls, the shell and the pages:
// saves the picture as the artefact `name` (".png" added when missing) and compares it with the
// reference of that name in the fixtures' pictures, leaving out the `moving` rects (a clock, a
// caret, a running bar): as a whole, one cell in a hundred may be off by more than
// kPictureTolerance; `bySquares`, no more than that in any square either (CompareBySquares), so
// that a wrong row of a table fails. With JEK_UPDATE_REFERENCES=1 the reference is written anew
// first. Empty when they match, else why not.
inline constexpr int kPictureTolerance = 24;
std::string MatchReference(const TPicture& picture, const std::string& name, const std::vector<TWinRect>& moving = {},
                           bool bySquares = true);
// The same as a test expectation naming the picture.
void ExpectMatchesReference(const TPicture& picture, const std::string& name, const std::vector<TWinRect>& moving = {},
                            bool bySquares = true);

// Largest difference of one colour channel between two cells.
int ChannelDistance(uint32_t a, uint32_t b);
// Compares two pictures of one size, leaving out the `moving` rects: no channel off by more than
// tolerance, except at most allowedOff cells; a message naming the worst cell otherwise (empty when
// they match).
std::string Compare(const TPicture& actual, const TPicture& expected, int tolerance, size_t allowedOff = 0,
                    const std::vector<TWinRect>& moving = {});
// As Compare with one cell in a hundred allowed, and no more than that share in any square of
// kPictureTile cells either: what text rendering may shift passes, a wrong word or table row does
// not, small as it is against the whole picture.
inline constexpr int kPictureTile = 32;
std::string CompareBySquares(const TPicture& actual, const TPicture& expected, int tolerance,
                             const std::vector<TWinRect>& moving = {});

}  // namespace gui
