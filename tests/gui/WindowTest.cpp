// The window layer on a real X server (a private Xvfb): input from outside (xdotool) and injected,
// what reaches the screen, child and layered surfaces, and the loop under a modal form.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "Clock.h"
#include "EventLoop.h"
#include "GuiDriver.h"
#include "VirtualDisplay.h"
#include "Window.h"
#include "vg_backend.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_form.h"

namespace {

// Records what a surface receives, one line per event.
class Recorder : public IWindowClient {
public:
    std::vector<std::string> Log;
    uint32_t Colour = 0xFF3060A0;
    TWindow* Window = nullptr;
    void Paint(const TWinRect& r) override
    {
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                Window->Pixels()[size_t(y) * Window->Stride() + x] = ((x / 8 + y / 8) % 2) ? Colour : 0xFFF0F0E0;
    }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override { Add("down", int(b), s, x, y); }
    void MouseUp(TMouseButton b, TShiftState, int x, int y) override { Add("up", int(b), 0, x, y); }
    std::pair<int, int> MovedTo{-1, -1};
    void MouseMove(TShiftState, int x, int y) override { MovedTo = {x, y}; }
    int Leaves = 0;
    void MouseLeave() override { ++Leaves; }
    bool MouseWheel(TShiftState s, int d, int x, int y) override
    {
        Add("wheel", d, s, x, y);
        return true;
    }
    void KeyDown(uint16_t k, TShiftState s) override { Add("key", k, s); }
    void KeyRepeat(uint16_t k, TShiftState s) override { Add("repeat", k, s); }
    void KeyUp(uint16_t k, TShiftState s) override { Add("keyup", k, s); }
    void KeyChar(char32_t c, TShiftState) override { Add("char", int(c)); }
    void FocusChanged(bool f) override { Add(f ? "focus" : "unfocus", 0); }
    void DropFiles(const std::vector<std::string>& files, int x, int y) override
    {
        std::string all;
        for (const auto& f : files)
            all += f + "|";
        Log.push_back("files " + all + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void DropText(const std::string& t, int x, int y) override
    {
        Log.push_back("text " + t + " " + std::to_string(x) + " " + std::to_string(y));
    }
    // A hint about the left half only, when HalfHint is set.
    std::string HalfHint;
    bool HintShow(int x, int y, std::string& hint, TWinRect& rect) override
    {
        if (!HalfHint.empty()) {
            rect = {0, 0, Window->ClientWidth() / 2, Window->ClientHeight()};
            hint = x < rect.Right ? HalfHint : "";
        }
        (void)y;
        return !hint.empty();
    }
    void Add(const char* what, int a, int b = 0, int c = INT_MIN, int d = INT_MIN)
    {
        std::ostringstream o;
        o << what << ' ' << a << ' ' << b;
        if (c != INT_MIN)
            o << ' ' << c << ' ' << d;
        Log.push_back(o.str());
    }
    bool Has(const std::string& line) const { return std::find(Log.begin(), Log.end(), line) != Log.end(); }
    std::string All() const
    {
        std::string s;
        for (const auto& l : Log)
            s += l + "; ";
        return s;
    }
};

class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        ws_ = TEventLoop::Instance().Windows();
        vgStartBackend();
    }
    void TearDown() override
    {
        vgStopBackend();
        TEventLoop::Shutdown();
    }
    std::unique_ptr<TWindow> Top(Recorder& r, int left, int top, int w, int h)
    {
        TWindowOptions o;
        o.Caption = "test";
        o.Left = left;
        o.Top = top;
        o.Width = w;
        o.Height = h;
        o.Border = TWindowBorder::None;
        auto win = ws_->CreateWindow(o);
        r.Window = win.get();
        win->SetClient(&r);
        win->Show();
        return win;
    }
    // A popup of the owner's that never takes activation, at 60,60, not yet shown.
    std::unique_ptr<TWindow> Popup(Recorder& r, TWindow& owner, int w, int h, bool layered = false)
    {
        TWindowOptions o;
        o.Left = 60;
        o.Top = 60;
        o.Width = w;
        o.Height = h;
        o.Border = TWindowBorder::None;
        o.Layered = layered;
        o.NoActivate = true;
        auto pop = ws_->CreateWindow(o, &owner);
        r.Window = pop.get();
        pop->SetClient(&r);
        return pop;
    }
    // A child surface of the parent's, shown.
    std::unique_ptr<TWindow> Child(Recorder& r, TWindow& parent, const TWindowOptions& o)
    {
        auto child = ws_->CreateChild(parent, o);
        r.Window = child.get();
        child->SetClient(&r);
        child->Show();
        return child;
    }
    static void ShowNow(TWindow& w)
    {
        TEventLoop::Instance().ProcessPending();
        w.Update();
        Run("xdotool sync >/dev/null 2>&1");  // harmless where unknown; the wait below bounds it
        gui::ScreenStill();                   // the server has drawn what was sent
    }
    static int Run(const std::string& c) { return gui::Run(c); }
    TWindowSystem* ws_ = nullptr;
};

// A test that moves the pointer through the server leaves it where the next test's window may open,
// which then shows a hovered control: every test's set-up finds it where the display started it.
TEST_F(Windows, EachTestFindsThePointerWhereTheDisplayStartedIt)
{
    if (VirtualDisplayPid() == 0)
        GTEST_SKIP() << "a display given from outside keeps its user's pointer";
    ASSERT_EQ(Run("xdotool mousemove --sync 7 9"), 0);
    ASSERT_TRUE(EnsureVirtualDisplay().empty());  // what the next test's set-up calls first
    int x = -1, y = -1;
    ASSERT_TRUE(gui::PointerOnScreen(x, y));
    EXPECT_EQ(x, 1280 / 2);
    EXPECT_EQ(y, 1024 / 2);
}

TEST_F(Windows, XdotoolInputReachesTheLayerAsVirtualKeysCharactersAndPoints)
{
    Recorder rec;
    auto win = Top(rec, 40, 30, 320, 200);
    ShowNow(*win);
    const TWinRect sb = win->ScreenBounds();
    ASSERT_EQ(Run("xdotool mousemove " + std::to_string(sb.Left + 100) + " " + std::to_string(sb.Top + 50)), 0);
    ASSERT_TRUE(gui::WaitFor([&] { return rec.MovedTo == std::make_pair(100, 50); }, 3000)) << "the pointer never came";
    struct Case {
        std::string command;              // after "xdotool "
        std::vector<std::string> expect;  // lines of the recorder
    } cases[] = {
        {"click 1", {"down 0 8 100 50", "up 0 0 100 50"}},
        {"click 3", {"down 1 16 100 50", "up 1 0 100 50"}},
        {"mousemove_relative 7 9 click 2", {"down 2 32 107 59", "up 2 0 107 59"}},
        {"click --repeat 2 --delay 50 1", {"down 0 72 107 59"}},  // the second is a double click
        {"click 4", {"wheel 120 0 107 59"}},
        {"click 5", {"wheel -120 0 107 59"}},
        {"key a", {"key 65 0", "char 97 0"}},
        {"key shift+a", {"key 16 1", "key 65 1", "char 65 0"}},
        {"key 7", {"key 55 0", "char 55 0"}},
        {"key BackSpace", {"key 8 0", "char 8 0"}},
        {"key Tab", {"key 9 0", "char 9 0"}},
        {"key Return", {"key 13 0", "char 13 0"}},
        {"key Escape", {"key 27 0", "char 27 0"}},
        {"key ctrl+a", {"key 65 4", "char 1 0"}},
        {"key ctrl+c", {"key 67 4", "char 3 0"}},
        {"key ctrl+v", {"key 86 4", "char 22 0"}},
        {"key ctrl+x", {"key 88 4", "char 24 0"}},
        {"key ctrl+z", {"key 90 4", "char 26 0"}},
        {"key F5", {"key 116 0"}},
        {"key Left", {"key 37 0"}},
        {"key Delete", {"key 46 0"}},
        {"key Prior", {"key 33 0"}},
        {"type Hi", {"char 72 0", "char 105 0"}},
    };
    for (const Case& k : cases) {
        rec.Log.clear();
        ASSERT_EQ(Run("xdotool " + k.command), 0) << k.command;
        for (const std::string& line : k.expect)
            EXPECT_TRUE(gui::WaitFor([&] { return rec.Has(line); }, 3000))
                << k.command << ": no \"" << line << "\" in " << rec.All();
    }
}

TEST_F(Windows, InjectedInputReachesTheChildSurfaceUnderThePoint)
{
    Recorder top, page;
    auto win = Top(top, 10, 10, 300, 200);
    TWindowOptions o;
    o.Left = 50;
    o.Top = 40;
    o.Width = 120;
    o.Height = 80;
    auto child = ws_->CreateChild(*win, o);
    page.Window = child.get();
    child->SetClient(&page);
    child->Show();
    gui::Settle();
    struct Case {
        int x, y;
        Recorder* target;
        std::string line;
    } cases[] = {{60, 50, &page, "down 0 8 10 10"},
                 {20, 20, &top, "down 0 8 20 20"},
                 {169, 119, &page, "down 0 8 119 79"},
                 {170, 120, &top, "down 0 8 170 120"}};
    for (const Case& k : cases) {
        top.Log.clear();
        page.Log.clear();
        gui::Click(*win, k.x, k.y);
        EXPECT_TRUE(k.target->Has(k.line)) << k.x << "," << k.y << ": " << k.target->All();
    }
    // The focused surface gets the keys, with the control characters made up.
    child->SetFocus();
    page.Log.clear();
    gui::PressKey(*win, 'C', ssCtrl);
    gui::TypeText(*win, "é");
    EXPECT_TRUE(page.Has("key 67 4")) << page.All();
    EXPECT_TRUE(page.Has("char 3 0")) << page.All();
    EXPECT_TRUE(page.Has("char 233 0")) << page.All();
    // A captured surface gets the mouse wherever it is.
    child->SetCapture();
    page.Log.clear();
    gui::Click(*win, 5, 5);
    EXPECT_TRUE(page.Has("down 0 8 -45 -35")) << page.All();
    child->ReleaseCapture();
}

TEST_F(Windows, APressedSurfaceGetsItsReleaseWhereverTheMouseIs)
{
    Recorder top, page;
    auto win = Top(top, 10, 10, 300, 200);
    TWindowOptions o;
    o.Left = 50;
    o.Top = 40;
    o.Width = 120;
    o.Height = 80;
    auto child = ws_->CreateChild(*win, o);
    page.Window = child.get();
    child->SetClient(&page);
    child->Show();
    gui::Settle();
    ws_->InjectMouseButton(*win, TMouseButton::mbLeft, true, 60, 50);
    ws_->InjectMouseMove(*win, 250, 150);
    ws_->InjectMouseButton(*win, TMouseButton::mbLeft, false, 5, 5);
    gui::Settle();
    EXPECT_TRUE(page.Has("down 0 8 10 10")) << page.All();
    EXPECT_TRUE(page.Has("up 0 0 -45 -35")) << page.All();
    EXPECT_FALSE(top.Has("up 0 0 5 5")) << top.All();
    // With every button up the mouse goes by the point again.
    gui::Click(*win, 5, 5);
    EXPECT_TRUE(top.Has("up 0 0 5 5")) << top.All();
}

TEST_F(Windows, DropsReachTheSurfaceUnderThePoint)
{
    Recorder top, page;
    auto win = Top(top, 10, 10, 300, 200);
    TWindowOptions o;
    o.Left = 50;
    o.Top = 40;
    o.Width = 120;
    o.Height = 80;
    auto child = ws_->CreateChild(*win, o);
    page.Window = child.get();
    child->SetClient(&page);
    child->Show();
    gui::Settle();
    struct Case {
        std::vector<std::string> files;
        std::string text;
        int x, y;
        Recorder* target;
        std::string line;
    } cases[] = {
        {{"/tmp/a b.jekprj", "/tmp/Zähler.csv"}, "", 60, 50, &page, "files /tmp/a b.jekprj|/tmp/Zähler.csv| 10 10"},
        {{}, "Modul 7", 60, 50, &page, "text Modul 7 10 10"},
        {{"/tmp/x"}, "", 20, 30, &top, "files /tmp/x| 20 30"},
    };
    for (const Case& k : cases) {
        top.Log.clear();
        page.Log.clear();
        ws_->InjectDrop(*win, k.files, k.text, k.x, k.y);
        gui::Settle();
        EXPECT_TRUE(k.target->Has(k.line)) << k.line << ": " << page.All() << " / " << top.All();
        EXPECT_EQ(page.Log.size() + top.Log.size(), 1u) << k.line;
    }
}

// A dialog closed by a click on its button is shown again later: what the mouse was over then must
// not still look hovered, so hiding a window under the mouse is a leave.
TEST_F(Windows, HidingTheWindowUnderTheMouseIsALeave)
{
    Recorder rec;
    auto win = Top(rec, 30, 40, 200, 100);
    gui::Settle();
    ws_->InjectMouseMove(*win, 20, 30);
    gui::Settle();
    ASSERT_EQ(rec.MovedTo, std::make_pair(20, 30));
    ASSERT_EQ(rec.Leaves, 0);
    win->Hide();
    gui::Settle();
    EXPECT_EQ(rec.Leaves, 1);
    win->Show();
    gui::Settle();
    EXPECT_EQ(rec.Leaves, 1);
}

TEST_F(Windows, HintsAppearWhenTheMouseRestsAndGoWhenItLeavesTheirRect)
{
    Recorder rec;
    auto win = Top(rec, 30, 40, 200, 100);
    gui::Settle();
    std::vector<std::string> shown;
    int hidden = 0;
    ws_->SetHintPresenter({[&](const std::string& h, int x, int y) {
                               shown.push_back(h + " " + std::to_string(x) + " " + std::to_string(y));
                           },
                           [&] { ++hidden; }});
    ws_->HintPause = 40;
    ws_->HintShortPause = 10;
    win->SetHint("Module 12");
    ws_->InjectMouseMove(*win, 20, 30);
    ASSERT_TRUE(gui::WaitFor([&] { return !shown.empty(); }, 3000));
    EXPECT_EQ(shown[0], "Module 12 50 70");
    ws_->InjectMouseMove(*win, 25, 30);  // inside the hint's rect: it stays
    gui::RunFor(120);                    // longer than the pause: a new hint would have come
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(hidden, 0);
    gui::Click(*win, 25, 30);  // a press puts it away
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(ws_->HintShowing());

    // The client narrows the rect: leaving it hides the hint, and the next one waits for a rest.
    shown.clear();
    rec.HalfHint = "Left half";
    ws_->InjectMouseMove(*win, 10, 10);
    ASSERT_TRUE(gui::WaitFor([&] { return !shown.empty(); }, 3000));
    EXPECT_EQ(shown.back(), "Left half 40 50");
    ws_->InjectMouseMove(*win, 150, 10);
    gui::Settle();
    EXPECT_EQ(hidden, 2);
    gui::RunFor(120);             // longer than the pause: a hint would have come
    EXPECT_EQ(shown.size(), 1u);  // no hint over the right half
    // Shown long enough, it goes by itself.
    ws_->HintHidePause = 30;
    ws_->InjectMouseMove(*win, 12, 10);
    ASSERT_TRUE(gui::WaitFor([&] { return shown.size() == 2; }, 3000));
    EXPECT_TRUE(gui::WaitFor([&] { return hidden == 3; }, 3000));
    ws_->SetHintPresenter({});
}

// A question that opens modally while a hint stands over the window it blocks (a field job's
// answer, a timer's notice) takes the hint away with it: the hint was about what is blocked now.
TEST_F(Windows, AModalWindowOpeningPutsAwayTheHintOfTheWindowItBlocks)
{
    Recorder rec, question;
    auto win = Top(rec, 30, 40, 200, 100);
    auto dialog = Top(question, 60, 60, 120, 60);
    gui::Settle();
    int shown = 0, hidden = 0;
    ws_->SetHintPresenter({[&](const std::string&, int, int) { ++shown; }, [&] { ++hidden; }});
    ws_->HintPause = 40;
    ws_->HintHidePause = 60000;
    win->SetHint("Module 12");
    ws_->InjectMouseMove(*win, 20, 30);
    ASSERT_TRUE(gui::WaitFor([&] { return shown == 1; }, 3000));
    ws_->PushModal(dialog.get());
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(ws_->HintShowing());
    ws_->PopModal(dialog.get());
    ws_->SetHintPresenter({});
}

TEST_F(Windows, WhatAChildLeavesBehindIsRepaintedOnScreen)
{
    enum class Act { Hide, Move, Destroy };
    for (Act act : {Act::Hide, Act::Move, Act::Destroy}) {
        Recorder top, page;
        top.Colour = 0xFF20A040;
        auto win = Top(top, 200, 150, 240, 160);  // away from the screen's corner
        TWindowOptions o;
        o.Left = 30;
        o.Top = 20;
        o.Width = 100;
        o.Height = 60;
        auto child = ws_->CreateChild(*win, o);
        page.Window = child.get();
        page.Colour = 0xFFC04020;
        child->SetClient(&page);
        child->Show();
        ShowNow(*win);
        if (act == Act::Hide)
            child->Hide();
        else if (act == Act::Move)
            child->SetBounds(120, 90, 100, 60);
        else
            child.reset();
        ShowNow(*win);
        gui::TPicture shot;
        ASSERT_TRUE(gui::XScreenshot(win->NativeId(), shot));
        const std::string diff = gui::Compare(shot, gui::Composed(*win), 2);
        EXPECT_TRUE(diff.empty()) << int(act) << ": " << diff;
    }
}

// A surface shown in place of one that goes (a page put in the window for another) never reaches the
// screen before it is painted: right after the one going is hidden or destroyed, the server holds the
// old picture or the new one, never the new surface's empty cells (black).
TEST_F(Windows, ASurfaceShownInPlaceOfAnotherNeverReachesTheScreenUnpainted)
{
    for (bool destroy : {false, true}) {
        Recorder top, old, next;
        auto win = Top(top, 200, 150, 240, 160);
        TWindowOptions o;
        o.Width = 240;
        o.Height = 160;
        old.Colour = 0xFFE0E4E8;
        auto going = Child(old, *win, o);
        ShowNow(*win);
        next.Colour = 0xFFD0E0F0;
        auto coming = Child(next, *win, o);
        if (destroy)
            going.reset();
        else
            going->Hide();
        gui::TPicture shot;
        ASSERT_TRUE(gui::XScreenshot(win->NativeId(), shot));
        const size_t black =
            size_t(std::count_if(shot.Cells.begin(), shot.Cells.end(), [](uint32_t c) { return (c & 0xFFFFFF) == 0; }));
        EXPECT_EQ(black, 0u) << (destroy ? "destroyed" : "hidden");
        // The next turn shows the new surface, painted.
        ShowNow(*win);
        ASSERT_TRUE(gui::XScreenshot(win->NativeId(), shot));
        EXPECT_EQ(shot.At(12, 4) & 0xFFFFFF, 0xD0E0F0u) << (destroy ? "destroyed" : "hidden");
    }
}

TEST_F(Windows, ScreenshotEqualsTheComposedBuffer)
{
    Recorder top, page;
    auto win = Top(top, 20, 20, 240, 160);
    TWindowOptions o;
    o.Left = 30;
    o.Top = 20;
    o.Width = 100;
    o.Height = 60;
    auto child = ws_->CreateChild(*win, o);
    page.Window = child.get();
    page.Colour = 0xFFC04020;
    child->SetClient(&page);
    child->Show();
    ShowNow(*win);
    gui::TPicture shot;
    ASSERT_TRUE(gui::XScreenshot(win->NativeId(), shot));
    const gui::TPicture mine = gui::Composed(*win);
    EXPECT_EQ(mine.At(35, 25) & 0xFFFFFF, mine.At(35, 25) == 0xFFF0F0E0 ? 0xF0F0E0u : 0xC04020u);
    const std::string diff = gui::Compare(shot, mine, 2);
    EXPECT_TRUE(diff.empty()) << diff;
    if (!diff.empty()) {
        gui::SavePng(shot, gui::ArtefactDir() / "screenshot-x.png");
        gui::SavePng(mine, gui::ArtefactDir() / "screenshot-buffer.png");
    }
}

// A window is mapped with its first frame, and that frame is the settled one: a client whose first
// paint asks for another (a control finding its focus ring as it takes its looks) is painted again
// before the server sees anything.
TEST_F(Windows, AWindowAppearsOnlyWithItsSettledFirstFrame)
{
    class Settling : public Recorder {
    public:
        int Passes = 0;
        void Paint(const TWinRect& r) override
        {
            Colour = ++Passes == 1 ? 0xFFC04020 : 0xFF20A040;
            Recorder::Paint(r);
            if (Passes == 1)
                Window->Invalidate({0, 0, Window->ClientWidth(), Window->ClientHeight()});
        }
    };
    Settling r;
    TWindowOptions o;
    o.Caption = "settle";
    o.Left = 40;
    o.Top = 40;
    o.Width = 64;
    o.Height = 48;
    o.Border = TWindowBorder::None;
    auto win = ws_->CreateWindow(o);
    r.Window = win.get();
    win->SetClient(&r);
    win->Show();
    gui::TPicture shot;
    EXPECT_FALSE(gui::XScreenshot(win->NativeId(), shot)) << "mapped before its first frame";
    win->Update();  // one paint turn, the loop not run: what was mapped is what the server shows
    ASSERT_TRUE(gui::XScreenshot(win->NativeId(), shot));
    EXPECT_EQ(r.Passes, 2);
    EXPECT_EQ(shot.At(12, 4) & 0xFFFFFF, 0x20A040u);
}

// A layered top-level (a splash) whose picture is drawn in a turn after its first paint: the
// server never sees it mapped with nothing drawn (black under a bare X server); one that never
// draws still appears after a few turns. A popup (never activated) keeps the old order.
TEST_F(Windows, ALayeredWindowAppearsWithItsPictureNotBeforeIt)
{
    class Late : public Recorder {
    public:
        bool Ready = false;
        void Paint(const TWinRect& r) override
        {
            if (Ready)
                Recorder::Paint(r);
        }
    };
    auto make = [&](Late& r, bool noActivate) {
        TWindowOptions o;
        o.Left = 60;
        o.Top = 50;
        o.Width = 64;
        o.Height = 48;
        o.Border = TWindowBorder::None;
        o.Layered = true;
        o.NoActivate = noActivate;
        auto win = ws_->CreateWindow(o);
        r.Window = win.get();
        win->SetClient(&r);
        win->Show();
        return win;
    };
    gui::TPicture shot;
    Late late;
    auto win = make(late, false);
    win->Update();  // first paint: nothing drawn yet
    EXPECT_FALSE(gui::XScreenshot(win->NativeId(), shot)) << "mapped with an empty first frame";
    late.Ready = true;
    win->InvalidateAll();
    win->Update();
    ASSERT_TRUE(gui::XScreenshot(win->NativeId(), shot));
    EXPECT_EQ(shot.At(12, 4) & 0xFFFFFF, 0x3060A0u);

    Late never;
    auto blank = make(never, false);
    TEventLoop::Instance().ProcessPending();
    EXPECT_TRUE(gui::XScreenshot(blank->NativeId(), shot)) << "a window that never draws stays hidden";

    Late popup;
    auto pop = make(popup, true);
    EXPECT_TRUE(gui::XScreenshot(pop->NativeId(), shot));
}

// A page rebuilt in one turn asks for hundreds of small rects. Painted one by one, every rect a
// pass of its own, such a turn outlasted the page's 3 s timer, which rebuilt the page again: the
// loop never went idle. Requests are merged instead: one inside another adds nothing, and a long
// list is painted as its union; a few apart stay apart.
TEST_F(Windows, ManyPaintRequestsInOneTurnArePaintedInFewPasses)
{
    struct Counting : Recorder {
        std::vector<TWinRect> Painted;
        void Paint(const TWinRect& r) override
        {
            Painted.push_back(r);
            Recorder::Paint(r);
        }
    };
    auto cell = [](int i) { return TWinRect{(i % 20) * 20, (i / 20) * 20, (i % 20) * 20 + 12, (i / 20) * 20 + 12}; };
    struct Case {
        const char* what;
        std::vector<TWinRect> asked;
        std::vector<TWinRect> painted;  // empty: at most 20 passes that cover every asked rect
    };
    std::vector<TWinRect> grid;
    for (int i = 0; i < 300; ++i) {
        grid.push_back(cell(i));  // a move, then a resize of the same cell
        grid.push_back(cell(i));
    }
    const Case cases[] = {
        {"300 cells, each asked twice", grid, {}},
        {"inside one asked before",
         {{0, 0, 100, 100}, {10, 10, 20, 20}, {10, 10, 20, 20}, {0, 0, 100, 100}},
         {{0, 0, 100, 100}}},
        {"around ones asked before", {{10, 10, 20, 20}, {30, 30, 40, 40}, {0, 0, 100, 100}}, {{0, 0, 100, 100}}},
        {"two apart", {{0, 0, 10, 10}, {380, 280, 400, 300}}, {{0, 0, 10, 10}, {380, 280, 400, 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Counting top;
        auto win = Top(top, 20, 20, 400, 300);
        TEventLoop::Instance().ProcessPending();
        top.Painted.clear();
        for (const TWinRect& r : c.asked)
            win->Invalidate(r);
        TEventLoop::Instance().ProcessPending();
        if (!c.painted.empty()) {
            EXPECT_EQ(top.Painted, c.painted);
            continue;
        }
        EXPECT_LE(top.Painted.size(), 20u);
        for (const TWinRect& r : c.asked)
            EXPECT_TRUE(std::any_of(top.Painted.begin(), top.Painted.end(),
                                    [&](const TWinRect& p) { return Intersect(p, r) == r; }))
                << r.Left << "," << r.Top << " was not painted";
    }
}

TEST_F(Windows, TimersKeepFiringInANestedModalLoop)
{
    TvgForm form(nullptr);
    form.SetBounds(100, 100, 200, 100);
    int ticks = 0;
    std::function<void()> tick = [&] {
        if (++ticks == 5)
            form.SetModalResult(mrOk);
        else
            TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 10, tick);
    };
    TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 10, tick);
    const int64_t guard = int64_t(
        TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 10000, [&] { form.SetModalResult(mrAbort); }));
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(ticks, 5);
    EXPECT_NE(form.Window(), nullptr);
    EXPECT_FALSE(form.Window()->Visible());
    TEventLoop::Instance().Remove(ITimerQueue::TimerId(guard));
}

// An owner with a striped client area and a dialog drawn with the canvas: a rounded panel with
// per-pixel alpha, transparent outside its corners.
struct OwnerAndDialog {
    Recorder owner;
    std::unique_ptr<TWindow> win, dialog;
    TvgBitmap picture{160, 100};

    void Make(TWindowSystem& ws, int dx, int dy)
    {
        TWindowOptions o;
        o.Left = 60;
        o.Top = 60;
        o.Width = 320;
        o.Height = 220;
        o.Border = TWindowBorder::None;
        win = ws.CreateWindow(o);
        owner.Window = win.get();
        owner.Colour = 0xFF2A6F4B;
        win->SetClient(&owner);
        win->Show();
        TvgCanvas& c = *picture.GetCanvas();
        c.Clear(0);
        c.Fill().SetStyle(vgBrushSolid);
        c.Fill().SetSolidColor(0xE0FFFFFF);
        c.FillRect({0.5f, 0.5f, 159.5f, 99.5f}, 14, 14, AllCorners, 1);
        c.Stroke().SetSolidColor(0xFF404040);
        c.StrokeThickness = 1;
        c.DrawRect({0.5f, 0.5f, 159.5f, 99.5f}, 14, 14, AllCorners, 1);
        c.Fill().SetSolidColor(0xFF1040A0);
        c.FillText({10, 30, 150, 60}, {}, "Layered dialog", false, 1, vgTextAlignCenter, vgTextAlignCenter);
        TWindowOptions d;
        d.Left = dx;
        d.Top = dy;
        d.Width = 160;
        d.Height = 100;
        d.Layered = true;
        d.Border = TWindowBorder::None;
        dialog = ws.CreateChild(*win, d);
        dialog->Present(picture.StartLine(), 160, 0, 0, 160, 100, 0, 0);
        dialog->Show();
    }
};

TEST_F(Windows, LayeredDialogInsideItsOwnerShowsTheOwnerBeneath)
{
    OwnerAndDialog s;
    s.Make(*ws_, 80, 60);
    ShowNow(*s.win);
    EXPECT_FALSE(s.dialog->HasOwnWindow());
    const gui::TPicture mine = gui::Composed(*s.win);
    const gui::TPicture ownerOnly = [&] {
        s.dialog->Hide();
        gui::TPicture p = gui::Composed(*s.win);
        s.dialog->Show();
        return p;
    }();
    ShowNow(*s.win);
    // Outside the rounded corner the owner shows through untouched; inside, the panel is mostly
    // white over it, so the owner's colour still tints it a little.
    EXPECT_EQ(mine.At(80, 60), ownerOnly.At(80, 60));
    EXPECT_EQ(mine.At(81, 61), ownerOnly.At(81, 61));
    const uint32_t mid = mine.At(80 + 5, 60 + 80);
    EXPECT_GT(int((mid >> 16) & 0xFF), 200);
    EXPECT_NE(mid, 0xFFFFFFFFu);  // alpha 0xE0: not fully opaque
    gui::TPicture shot;
    ASSERT_TRUE(gui::XScreenshot(s.win->NativeId(), shot));
    const std::string diff = gui::Compare(shot, mine, 2);
    EXPECT_TRUE(diff.empty()) << diff;

    // The picture a user would see, against a reference made on this machine.
    gui::SavePng(mine, gui::ArtefactDir() / "owner-with-layered-dialog.png");
    const auto reference = std::filesystem::path(JEK_FIXTURES) / "pictures" / "owner-with-layered-dialog.png";
    if (const char* u = std::getenv("JEK_UPDATE_REFERENCES"); u && *u == '1') {
        std::filesystem::create_directories(reference.parent_path());
        ASSERT_TRUE(gui::SavePng(mine, reference));
    }
    gui::TPicture expected;
    ASSERT_TRUE(gui::LoadPng(reference, expected)) << reference;
    // Text may move by a pixel with another font build; the frame and the blend may not.
    const std::string refDiff = gui::Compare(mine, expected, 8, mine.Cells.size() / 100);
    EXPECT_TRUE(refDiff.empty()) << refDiff;
}

TEST_F(Windows, LayeredDialogLeavingItsOwnerBecomesAShapedWindow)
{
    OwnerAndDialog s;
    s.Make(*ws_, 240, 160);  // sticks out right and below
    ShowNow(*s.win);
    ASSERT_TRUE(s.dialog->HasOwnWindow());
    ShowNow(*s.win);
    // The X server holds a shape for the dialog's window.
    const std::string query =
        "xwininfo -shape -id " + std::to_string(s.dialog->NativeId()) + " | grep -q 'Window shape extents:  160x100'";
    EXPECT_TRUE(gui::WaitFor([&] { return Run(query) == 0; }, 3000));
    gui::TPicture screen;
    ASSERT_TRUE(gui::XScreenshot(0, screen));
    gui::SavePng(screen, gui::ArtefactDir() / "layered-dialog-outside-owner.png");
    const TWinRect d = s.dialog->ScreenBounds();
    EXPECT_EQ(d.Left, 60 + 240);
    EXPECT_EQ(d.Top, 60 + 160);
    // Over the owner its rounded corner shows the owner beneath; where it sticks out the shape cuts
    // the corner away (the pointer there is over the root, which is black); the middle is the
    // dialog's near-white panel.
    const gui::TPicture ownerPic = gui::Composed(*s.win);
    EXPECT_LE(gui::ChannelDistance(screen.At(d.Left + 1, d.Top + 1), ownerPic.At(241, 161)), 2);
    EXPECT_EQ(Run("xdotool mousemove " + std::to_string(d.Right - 2) + " " + std::to_string(d.Bottom - 2) +
                  " && xdotool getmouselocation | grep -q 'window:" + std::to_string(s.dialog->NativeId()) + "$'"),
              1);
    EXPECT_EQ(Run("xdotool mousemove " + std::to_string(d.Right - 9) + " " + std::to_string(d.Bottom - 9) +
                  " && xdotool getmouselocation | grep -q 'window:" + std::to_string(s.dialog->NativeId()) + "$'"),
              0);
    EXPECT_EQ(screen.At(d.Right - 2, d.Bottom - 2) & 0xFFFFFF, 0u);
    const uint32_t mid = screen.At(d.Left + 8, d.Top + 80);
    EXPECT_GT(int(mid & 0xFF), 200);
    // Moved back inside, it is composed over the owner again.
    s.dialog->SetBounds(20, 20, 160, 100);
    EXPECT_FALSE(s.dialog->HasOwnWindow());
}

// A top-level dialog drawn with rounded corners (a form whose scene is transparent) over its owner:
// beyond its corners the screen and its picture show the owner, not black, and follow the owner when
// that one changes or the dialog moves, from the cells each already has: neither is painted again for
// the other (a question over a dialog over the page must not repaint without end). Where it reaches
// past its owner its clear cells are cut away: what lies beneath there shows, not black.
TEST_F(Windows, LayeredTopLevelDialogShowsItsOwnerBeyondItsCornersAndFollowsIt)
{
    struct Panel : IWindowClient {
        TWindow* Window = nullptr;
        const TvgBitmap* Picture = nullptr;
        int Paints = 0;
        void Paint(const TWinRect& r) override
        {
            ++Paints;
            for (int y = r.Top; y < r.Bottom; ++y)
                std::copy_n(Picture->StartLine() + size_t(y) * 160 + r.Left, r.Width(),
                            Window->Pixels() + size_t(y) * Window->Stride() + r.Left);
        }
    };
    struct Painted : Recorder {
        int Paints = 0;
        void Paint(const TWinRect& r) override
        {
            ++Paints;
            Recorder::Paint(r);
        }
    };
    OwnerAndDialog s;
    s.Make(*ws_, 80, 60);
    s.dialog.reset();
    Painted owner;
    owner.Window = s.win.get();
    owner.Colour = 0xFF2A6F4B;
    s.win->SetClient(&owner);
    Panel panel;
    TWindowOptions d;
    d.Left = 60 + 80;
    d.Top = 60 + 60;
    d.Width = 160;
    d.Height = 100;
    d.Layered = true;
    d.Border = TWindowBorder::None;
    std::unique_ptr<TWindow> dialog = ws_->CreateWindow(d, s.win.get());
    panel.Window = dialog.get();
    panel.Picture = &s.picture;
    dialog->SetClient(&panel);
    s.win->InvalidateAll();
    ShowNow(*s.win);
    dialog->Show();
    ShowNow(*dialog);
    auto expectOwnerInCorners = [&](int dx, int dy, const char* when) {
        const TWinRect b = dialog->ScreenBounds(), o = s.win->ScreenBounds();
        ASSERT_EQ(b.Left - o.Left, dx) << when;
        ASSERT_EQ(b.Top - o.Top, dy) << when;
        const gui::TPicture ownerPic = gui::Composed(*s.win);
        const gui::TPicture mine = gui::Composed(*dialog);
        gui::TPicture screen;
        ASSERT_TRUE(gui::XScreenshot(0, screen));
        for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {159, 0}, {0, 99}, {158, 98}}) {
            const uint32_t under = ownerPic.At(dx + x, dy + y);
            EXPECT_LE(gui::ChannelDistance(screen.At(b.Left + x, b.Top + y), under), 2) << when << " " << x << "," << y;
            EXPECT_LE(gui::ChannelDistance(mine.At(x, y), under), 2) << when << " the picture, " << x << "," << y;
        }
        // The panel: near-white, the owner tinting it a little (alpha 0xE0); its text untouched.
        EXPECT_GT(int(screen.At(b.Left + 8, b.Top + 80) & 0xFF), 200) << when;
        EXPECT_GT(int(mine.At(8, 80) & 0xFF), 200) << when;
        if (::testing::Test::HasFailure())
            gui::SavePng(screen, gui::ArtefactDir() / "layered-top-level-dialog.png");
    };
    expectOwnerInCorners(80, 60, "shown");
    gui::SavePng(gui::Composed(*dialog), gui::ArtefactDir() / "layered-top-level-dialog-picture.png");
    EXPECT_EQ(gui::Composed(*dialog).At(0, 0) & 0xFFFFFF, 0x2A6F4Bu) << "the corner lies on the owner's colour";

    // The owner changes beneath it: the corners follow; the dialog is not painted for it.
    const int dialogPaints = panel.Paints;
    owner.Colour = 0xFFB03020;
    s.win->InvalidateAll();
    ShowNow(*s.win);
    EXPECT_EQ(gui::Composed(*dialog).At(0, 0) & 0xFFFFFF, 0xB03020u);
    expectOwnerInCorners(80, 60, "the owner changed");
    EXPECT_EQ(panel.Paints, dialogPaints);
    // The dialog repainted: the owner is not.
    const int ownerPaints = owner.Paints;
    dialog->InvalidateAll();
    ShowNow(*dialog);
    EXPECT_EQ(owner.Paints, ownerPaints);
    EXPECT_EQ(panel.Paints, dialogPaints + 1);
    // Moved over another part of the owner: blended again there, painted by neither.
    dialog->SetBounds(60 + 24, 60 + 36, 160, 100);
    ShowNow(*dialog);
    gui::WaitFor([&] { return dialog->ScreenBounds().Left == 60 + 24; }, 2000);
    ShowNow(*dialog);
    expectOwnerInCorners(24, 36, "moved");
    EXPECT_EQ(owner.Paints, ownerPaints);

    // Reaching past the owner (right and below): nothing of the program lies beneath there, so its
    // clear corners are cut away and the screen shows what it showed there before (the desktop),
    // also after the owner changed; its corner over the owner still shows the owner, its panel
    // stays whole.
    auto placeAt = [&](int x, int y) {
        dialog->SetBounds(x, y, 160, 100);
        ShowNow(*dialog);
        gui::WaitFor([&] { return dialog->ScreenBounds().Left == x; }, 2000);
        ShowNow(*dialog);
    };
    gui::TPicture desktop;
    ASSERT_TRUE(gui::XScreenshot(0, desktop));
    auto expectPastOwner = [&](const char* when) {
        const TWinRect b = dialog->ScreenBounds(), o = s.win->ScreenBounds();
        const gui::TPicture ownerPic = gui::Composed(*s.win);
        const gui::TPicture mine = gui::Composed(*dialog);
        gui::TPicture screen;
        ASSERT_TRUE(gui::XScreenshot(0, screen));
        gui::SavePng(screen, gui::ArtefactDir() / "layered-top-level-dialog-past-owner.png");
        for (auto [x, y] : {std::pair{159, 99}, {158, 98}, {156, 99}, {159, 0}, {0, 99}, {0, 0}}) {
            const int sx = b.Left + x, sy = b.Top + y;
            if (o.Contains(sx, sy)) {
                const uint32_t under = ownerPic.At(sx - o.Left, sy - o.Top);
                EXPECT_LE(gui::ChannelDistance(screen.At(sx, sy), under), 2) << when << " " << x << "," << y;
                EXPECT_LE(gui::ChannelDistance(mine.At(x, y), under), 2) << when << " the picture, " << x << "," << y;
            } else {
                EXPECT_LE(gui::ChannelDistance(screen.At(sx, sy), desktop.At(sx, sy)), 2)
                    << when << " past the owner, " << x << "," << y;
            }
        }
        for (auto [x, y] : {std::pair{80, 80}, {150, 90}, {8, 50}})
            EXPECT_GT(int(screen.At(b.Left + x, b.Top + y) & 0xFF), 200) << when << " the panel " << x << "," << y;
    };
    placeAt(60 + 320 - 100, 60 + 220 - 60);
    expectPastOwner("past the owner");
    owner.Colour = 0xFF2060D0;
    s.win->InvalidateAll();
    ShowNow(*s.win);
    expectPastOwner("past the owner, the owner changed");
    // Back over the owner: its corners blended over the owner.
    placeAt(60 + 24, 60 + 36);
    expectOwnerInCorners(24, 36, "back over the owner");
    dialog.reset();
}

// A box (a layered popup with a clear margin) standing on a dialog, past the main window: while the
// dialog is there its margin shows the dialog; once the dialog goes the margin lies over nothing of
// ours and the screen shows the desktop there, not the dialog's last picture. Its panel stays.
TEST_F(Windows, ABoxStandingOnADialogThatGoesShowsTheDesktopRoundIt)
{
    struct Framed : IWindowClient {
        TWindow* Window = nullptr;
        void Paint(const TWinRect& r) override
        {
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x) {
                    const bool panel =
                        x >= 8 && y >= 8 && x < Window->ClientWidth() - 8 && y < Window->ClientHeight() - 8;
                    Window->Pixels()[size_t(y) * Window->Stride() + x] = panel ? 0xFFFFFFFFu : 0u;
                }
        }
    };
    Recorder owner, dialogPaint;
    auto main = Top(owner, 60, 60, 320, 220);
    ShowNow(*main);
    gui::TPicture desktop;
    ASSERT_TRUE(gui::XScreenshot(0, desktop));
    TWindowOptions o;
    o.Left = 420;
    o.Top = 100;
    o.Width = 200;
    o.Height = 150;
    o.Border = TWindowBorder::None;
    o.Layered = true;
    auto dialog = ws_->CreateWindow(o, main.get());
    dialogPaint.Window = dialog.get();
    dialogPaint.Colour = 0xFFB03020;
    dialog->SetClient(&dialogPaint);
    dialog->Show();
    ShowNow(*dialog);
    o.Left = 450;
    o.Top = 130;
    o.Width = 120;
    o.Height = 80;
    o.NoActivate = true;
    Framed box;
    auto boxWin = ws_->CreateWindow(o, main.get());  // as a message box: the page's, over the dialog
    box.Window = boxWin.get();
    boxWin->SetClient(&box);
    boxWin->Show();
    ShowNow(*boxWin);
    const TWinRect b = boxWin->ScreenBounds();
    ASSERT_TRUE(Intersect(b, main->ScreenBounds()).Empty());
    const std::pair<int, int> margin[] = {{2, 2}, {60, 3}, {117, 77}, {3, 40}};
    gui::TPicture screen;
    ASSERT_TRUE(gui::XScreenshot(0, screen));
    const gui::TPicture under = gui::Composed(*dialog);
    const TWinRect d = dialog->ScreenBounds();
    for (auto [x, y] : margin)
        EXPECT_LE(
            gui::ChannelDistance(screen.At(b.Left + x, b.Top + y), under.At(b.Left + x - d.Left, b.Top + y - d.Top)), 2)
            << "over the dialog, " << x << "," << y;
    dialog->Hide();
    ShowNow(*boxWin);
    ASSERT_TRUE(gui::XScreenshot(0, screen));
    gui::SavePng(screen, gui::ArtefactDir() / "box-after-its-dialog-went.png");
    for (auto [x, y] : margin)
        EXPECT_LE(gui::ChannelDistance(screen.At(b.Left + x, b.Top + y), desktop.At(b.Left + x, b.Top + y)), 2)
            << "the dialog gone, " << x << "," << y;
    EXPECT_EQ(screen.At(b.Left + 60, b.Top + 40) & 0xFFFFFF, 0xFFFFFFu) << "the panel";
}

// A reference picture that is missing or no picture at all is one failed comparison naming the file,
// not an exception that ends the test at that picture.
TEST_F(Windows, AMissingOrBrokenReferenceIsReportedNotThrown)
{
    gui::TPicture p;
    p.Width = p.Height = 2;
    p.Cells.assign(4, 0xFF204060u);
    const auto broken = gui::ArtefactDir() / "not-a-picture.png";
    std::ofstream(broken) << "not a PNG";
    for (const auto& file : {gui::ArtefactDir() / "no-such-picture.png", broken}) {
        gui::TPicture loaded;
        bool ok = true;
        EXPECT_NO_THROW(ok = gui::LoadPng(file, loaded)) << file;
        EXPECT_FALSE(ok) << file;
    }
    if (const char* u = std::getenv("JEK_UPDATE_REFERENCES"); !u || *u != '1') {
        std::string why;
        EXPECT_NO_THROW(why = gui::MatchReference(p, "no-such-reference"));
        EXPECT_EQ(why.rfind("cannot read ", 0), 0u) << why;
        EXPECT_NE(why.find("no-such-reference.png"), std::string::npos) << why;
    }
}

// While the program is busy nothing reaches any window, modal ones and popups that never activate
// included, a release of an earlier press and a close request neither; every window shows the wait
// cursor; after it, input arrives again and the cursors are the windows' own.
TEST_F(Windows, WhileBusyNoInputReachesAnyWindow)
{
    Recorder top, modal, popup;
    auto win = Top(top, 10, 10, 300, 200);
    auto dialog = Top(modal, 330, 10, 150, 100);
    auto pop = Popup(popup, *win, 80, 60);
    pop->Show();
    win->SetCursor(cr::IBeam);
    ws_->PushModal(dialog.get());
    gui::Settle();
    ws_->InjectMouseButton(*dialog, TMouseButton::mbLeft, true, 10, 10);  // a press before the wait
    gui::Settle();
    ws_->BeginBusy();
    ws_->BeginBusy();  // nested
    top.Log.clear();
    modal.Log.clear();
    popup.Log.clear();
    ws_->InjectMouseButton(*dialog, TMouseButton::mbLeft, false, 10, 10);
    gui::Click(*dialog, 20, 20);
    gui::PressKey(*dialog, vk::Return);
    gui::TypeText(*dialog, "x");
    gui::Click(*pop, 5, 5);
    ws_->InjectWheel(*win, 1);
    gui::Settle();
    EXPECT_TRUE(modal.Log.empty()) << modal.All();
    EXPECT_TRUE(popup.Log.empty()) << popup.All();
    EXPECT_TRUE(top.Log.empty()) << top.All();
    for (TWindow* w : {win.get(), dialog.get(), pop.get()})
        EXPECT_EQ(w->ShownCursor(), cr::Wait);
    ws_->EndBusy();
    EXPECT_TRUE(ws_->Busy());
    ws_->EndBusy();
    EXPECT_FALSE(ws_->Busy());
    EXPECT_EQ(win->ShownCursor(), cr::IBeam);
    gui::Click(*dialog, 20, 20);
    EXPECT_TRUE(modal.Has("down 0 8 20 20")) << modal.All();
    ws_->PopModal(dialog.get());
}

// A worker's post wakes the loop sleeping with windows on the display directly, not through a
// message round the display server: held still, the server delivers nothing, and the post still
// runs. Events from the display still end the sleep.
TEST_F(Windows, APostWakesTheLoopWithoutTheDisplayServer)
{
    const int xvfb = VirtualDisplayPid();
    if (xvfb <= 0)
        GTEST_SKIP() << "the display is not this process's own";
    Recorder top;
    auto win = Top(top, 10, 10, 200, 100);
    ShowNow(*win);
    TEventLoop& loop = TEventLoop::Instance();
    // Nothing due for a minute: without the wake the loop would sleep to the guard.
    bool guardFired = false;
    const auto guard = loop.Add(DefaultClock().MonotonicMs() + 60'000, [&] { guardFired = true; });
    std::atomic<int> ran{0};
    int ranWhileHeld = -1;
    ASSERT_EQ(kill(xvfb, SIGSTOP), 0);
    std::jthread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the loop is asleep by then
        for (int i = 0; i < 10; ++i)
            loop.Post([&] { ++ran; });
        // The server is let go in any case (a loop waiting on it would otherwise wait for ever).
        for (int i = 0; i < 1000 && ran < 10; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ranWhileHeld = ran;
        kill(xvfb, SIGCONT);
    });
    loop.RunUntil([&] { return ran == 10 || guardFired; });
    worker.join();
    loop.Remove(guard);
    EXPECT_EQ(ranWhileHeld, 10) << "the posts ran only once the server went on";
    EXPECT_FALSE(guardFired);
    // A click from outside wakes it as before, through the display's socket.
    const TWinRect sb = win->ScreenBounds();
    ASSERT_EQ(Run("xdotool mousemove " + std::to_string(sb.Left + 20) + " " + std::to_string(sb.Top + 20)), 0);
    ASSERT_TRUE(gui::WaitFor([&] { return top.MovedTo == std::make_pair(20, 20); }, 3000)) << "the pointer never came";
    top.Log.clear();
    const auto guard2 = loop.Add(DefaultClock().MonotonicMs() + 60'000, [&] { guardFired = true; });
    std::jthread clicker([] { gui::Run("xdotool click 1"); });
    loop.RunUntil([&] { return top.Has("down 0 8 20 20") || guardFired; });
    loop.Remove(guard2);
    EXPECT_FALSE(guardFired) << top.All();
}

TEST_F(Windows, InputReadOffTheSocketByAPostedTaskIsHandledBeforeTheLoopSleeps)
{
    Recorder top;
    auto win = Top(top, 10, 10, 200, 100);
    ShowNow(*win);
    const TWinRect sb = win->ScreenBounds();
    ASSERT_EQ(Run("xdotool mousemove " + std::to_string(sb.Left + 20) + " " + std::to_string(sb.Top + 20)), 0);
    ASSERT_TRUE(gui::WaitFor([&] { return top.MovedTo == std::make_pair(20, 20); }, 3000)) << "the pointer never came";
    top.Log.clear();
    TEventLoop& loop = TEventLoop::Instance();
    bool guardFired = false;
    const auto guard = loop.Add(DefaultClock().MonotonicMs() + 10'000, [&] { guardFired = true; });
    // A worker's post wakes the loop while the display is silent. The task has the server send a
    // click, then asks the server something: the answer's wait reads the click off the socket into
    // the client library, so the socket looks empty to a loop that would sleep on it unread.
    std::jthread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the loop is asleep by then
        loop.Post([&] {
            Run("xdotool click 1");
            int x = 0, y = 0;
            ws_->CursorPos(x, y);
        });
    });
    loop.RunUntil([&] { return top.Has("down 0 8 20 20") || guardFired; });
    loop.Remove(guard);
    EXPECT_FALSE(guardFired) << top.All();
}

TEST_F(Windows, APopupThatNeverActivatesGetsTheKeysWhileFocused)
{
    Recorder owner, popup, other;
    auto win = Top(owner, 10, 10, 300, 200);
    auto stranger = Top(other, 400, 10, 100, 100);
    auto pop = Popup(popup, *win, 120, 80);
    pop->Show();
    ShowNow(*win);  // the desktop's focus events of the new windows are behind us
    pop->SetFocus();
    gui::Settle();
    gui::PressKey(*win, vk::Escape);  // the desktop hands the key to the active owner
    EXPECT_TRUE(popup.Has("key 27 0")) << popup.All();
    EXPECT_FALSE(owner.Has("key 27 0")) << owner.All();
    gui::PressKey(*stranger, vk::Escape);  // another window's keys stay its own
    EXPECT_TRUE(other.Has("key 27 0")) << other.All();
    EXPECT_EQ(std::count(popup.Log.begin(), popup.Log.end(), "key 27 0"), 1) << popup.All();
}

// A key held on one surface: the surface that takes the keyboard under it (a page shown in its
// place, a box its press opened), or that is shown again meanwhile, hears none of its repeats, its
// typed blanks nor its release; the surface it went down on hears each repeat as a repeat.
TEST_F(Windows, AHeldKeyStaysWithTheSurfaceItWentDownOn)
{
    Recorder top, first, second;
    auto win = Top(top, 10, 10, 300, 200);
    TWindowOptions o;
    o.Width = 100;
    o.Height = 100;
    auto a = Child(first, *win, o);
    o.Left = 150;
    auto b = Child(second, *win, o);
    a->SetFocus();
    gui::Settle();
    const auto keys = [](Recorder& r) {
        std::vector<std::string> k;
        for (const std::string& l : r.Log)
            if (l.rfind("focus", 0) != 0 && l.rfind("unfocus", 0) != 0)
                k.push_back(l);
        r.Log.clear();
        return k;
    };
    const auto repeat = [&](int times) {
        for (int i = 0; i < times; ++i) {
            ws_->InjectKey(*win, vk::Space, true, 0, true);
            ws_->InjectText(*win, " ");
        }
        gui::Settle();
    };
    first.Log.clear();
    ws_->InjectKey(*win, vk::Space, true);
    ws_->InjectText(*win, " ");
    repeat(1);
    EXPECT_EQ(keys(first), (std::vector<std::string>{"key 32 0", "char 32 0", "repeat 32 0", "char 32 0"}));

    b->SetFocus();
    repeat(3);
    ws_->InjectKey(*win, vk::Space, false);
    gui::Settle();
    EXPECT_EQ(keys(second), std::vector<std::string>{}) << "the surface focused under the held key";
    EXPECT_EQ(keys(first), std::vector<std::string>{});

    // Shown again under a held key, the surface it went down on takes nothing more of it.
    a->SetFocus();
    ws_->InjectKey(*win, vk::Return, true);
    gui::Settle();
    a->Hide();
    a->Show();
    a->SetFocus();
    ws_->InjectKey(*win, vk::Return, true, 0, true);
    ws_->InjectKey(*win, vk::Return, false);
    gui::Settle();
    EXPECT_EQ(keys(first), (std::vector<std::string>{"key 13 0", "char 13 0"}));

    // The next press is the new surface's own, its repeats and release included.
    b->SetFocus();
    ws_->InjectKey(*win, vk::Space, true);
    repeat(1);
    ws_->InjectKey(*win, vk::Space, false);
    gui::Settle();
    EXPECT_EQ(keys(second), (std::vector<std::string>{"key 32 0", "repeat 32 0", "char 32 0", "keyup 32 0"}));
}

// A modal popup shown before its owner's first frame (an error at start-up): the owner, mapped
// after it, takes the desktop's keyboard and is raised, yet the popup stays above it and gets the
// keys typed; before, every key went to the blocked owner and was dropped.
TEST_F(Windows, AModalPopupShownBeforeItsOwnerAppearsStaysAboveItAndGetsTheKeys)
{
    Recorder owner, popup;
    auto win = Top(owner, 10, 10, 300, 200);  // mapped with its first frame, not yet
    auto pop = Popup(popup, *win, 120, 80, true);
    ws_->PushModal(pop.get());
    pop->Show();  // mapped at once
    pop->SetFocus();
    ShowNow(*win);
    gui::Settle();
    const std::string id = std::to_string(pop->NativeId());
    EXPECT_EQ(Run("xdotool mousemove 100 100 && xdotool getmouselocation | grep -q 'window:" + id + "$'"), 0)
        << "the popup is not above its owner";
    popup.Log.clear();
    owner.Log.clear();
    ASSERT_EQ(Run("xdotool key Escape"), 0);
    EXPECT_TRUE(gui::WaitFor([&] { return popup.Has("key 27 0"); }, 3000)) << popup.All();
    EXPECT_FALSE(owner.Has("key 27 0")) << owner.All();
    ws_->PopModal(pop.get());
}

TEST_F(Windows, PressesOnTopLevelWindowsReachTheActivationHooksFirst)
{
    Recorder owner, popup;
    auto win = Top(owner, 10, 10, 300, 200);
    auto pop = Popup(popup, *win, 120, 80);
    pop->Show();
    ShowNow(*win);
    std::vector<std::string> seen;
    const uint64_t id = ws_->AddActivationHook([&](TWindow* w) {
        seen.push_back(w == win.get() ? "owner" : w == pop.get() ? "popup" : w ? "other" : "none");
        // Told before the window: the owner's presses so far.
        seen.push_back(std::to_string(std::count_if(owner.Log.begin(), owner.Log.end(),
                                                    [](const std::string& l) { return l.rfind("down", 0) == 0; })));
    });
    gui::Click(*win, 20, 20);
    gui::Click(*pop, 10, 10);
    ASSERT_TRUE(gui::WaitFor([&] { return seen.size() >= 4; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"owner", "0", "popup", "1"}));
    // A hook that closes the popup it was told of: the press goes nowhere.
    ws_->RemoveActivationHook(id);
    const uint64_t closer = ws_->AddActivationHook([&](TWindow* w) {
        if (w == pop.get())
            pop.reset();
    });
    const size_t before = popup.Log.size();
    gui::Click(*pop, 10, 10);
    EXPECT_TRUE(gui::WaitFor([&] { return pop == nullptr; }));
    EXPECT_EQ(popup.Log.size(), before);
    ws_->RemoveActivationHook(closer);
    gui::Click(*win, 30, 30);
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(Windows, LeavingTheWindowTakesTheFocusAndComingBackReturnsIt)
{
    Recorder top, page, other;
    auto win = Top(top, 10, 10, 300, 200);
    auto stranger = Top(other, 400, 10, 100, 100);
    TWindowOptions o;
    o.Width = 50;
    o.Height = 50;
    auto child = ws_->CreateChild(*win, o);
    page.Window = child.get();
    child->SetClient(&page);
    child->Show();
    ShowNow(*win);
    child->SetFocus();
    ShowNow(*win);
    page.Log.clear();
    top.Log.clear();
    ASSERT_EQ(Run("xdotool windowfocus --sync " + std::to_string(stranger->NativeId())), 0);
    EXPECT_TRUE(gui::WaitFor([&] { return page.Has("unfocus 0 0"); }, 3000)) << page.All();
    EXPECT_FALSE(child->Focused());
    ASSERT_EQ(Run("xdotool windowfocus --sync " + std::to_string(win->NativeId())), 0);
    EXPECT_TRUE(gui::WaitFor([&] { return page.Has("focus 0 0"); }, 3000)) << page.All();
    EXPECT_TRUE(child->Focused());
    EXPECT_FALSE(top.Has("focus 0 0")) << top.All();
}

// The program ends its loop before it frees its forms: the windows leave the screen with the loop,
// and freeing them afterwards touches nothing that went with it.
TEST_F(Windows, WindowsMayOutliveTheLoop)
{
    Recorder r;
    auto win = Top(r, 10, 10, 100, 80);
    TWindowOptions o;
    o.Width = 20;
    o.Height = 20;
    auto child = ws_->CreateChild(*win, o);
    child->Show();
    ShowNow(*win);
    // A child drawn into its parent has no window of its own on the server.
    std::vector<std::string> ids;
    for (TWindow* w : {win.get(), child.get()})
        if (w->NativeId())
            ids.push_back(std::to_string(w->NativeId()));
    ASSERT_FALSE(ids.empty());
    const auto onServer = [](const std::string& id) { return Run("xwininfo -id " + id + " >/dev/null 2>&1") == 0; };
    // The recorder's pattern at (50, 50) of the window, away from the child.
    const auto patternShown = [] {
        gui::TPicture cell;
        return gui::ScreenRegion(60, 60, 1, 1, cell) && cell.At(0, 0) == 0xFFF0F0E0u;
    };
    for (const std::string& id : ids)
        ASSERT_TRUE(onServer(id)) << id;
    ASSERT_TRUE(patternShown());
    TEventLoop::Shutdown();
    child.reset();
    win.reset();
    // The server lets the windows go once it has read the end of the connection.
    for (const std::string& id : ids) {
        for (int tries = 0; tries < 100 && onServer(id); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(onServer(id)) << "window " << id << " is still on the server";
    }
    EXPECT_FALSE(patternShown()) << "the window is still drawn";
}

TEST_F(Windows, DisplaysClipboardAndMovingByCode)
{
    const auto displays = ws_->Displays();
    ASSERT_FALSE(displays.empty());
    EXPECT_EQ(displays[0].Bounds.Width(), 1280);
    EXPECT_EQ(displays[0].Bounds.Height(), 1024);
    EXPECT_FALSE(displays[0].UsableBounds.Empty());
    ws_->SetClipboardText("Module 12 – Äb");
    EXPECT_EQ(ws_->ClipboardText(), "Module 12 – Äb");
    Recorder r;
    auto win = Top(r, 10, 10, 100, 80);
    win->SetBounds(200, 150, 180, 90);
    ShowNow(*win);
    EXPECT_EQ(win->ScreenBounds(), (TWinRect{200, 150, 380, 240}));
    TWindowOptions c;
    c.Centered = true;
    c.Width = 200;
    c.Height = 100;
    auto centred = ws_->CreateWindow(c);
    EXPECT_EQ(centred->Bounds().Left, displays[0].UsableBounds.Left + (displays[0].UsableBounds.Width() - 200) / 2);
}

}  // namespace
