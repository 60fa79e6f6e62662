// Popups in windows of their own on a real display: a drop-down under its box, kept on the display
// at the bottom, never taking the desktop's focus, closed by a click outside; a popup following its
// owner; a menu with an open submenu against a reference picture, and the nesting of the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "Clock.h"
#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_form.h"
#include "vg_popup.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_text_image.h"

namespace {

// Opens popups as real X windows on a display and checks where they stand, who holds the focus and
// what closes them. SetUp brings up the display, the window system and the drawing backend. Each
// test then builds a borderless owner form with MakeOwner, puts boxes and popups under root, and
// opens a popup once ShowOwner has the owner drawn. Input goes in through the gui helpers and
// xdotool, and many effects arrive by way of the event loop, so those checks wait with
// gui::WaitFor. TearDown takes things down in the opposite order, popups first.
class Popups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // When one of these ASSERTs fails, gtest skips the test body but still runs TearDown,
        // which therefore has to cope with an owner that was never made.
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ws = TEventLoop::Instance().Windows();
        ASSERT_NE(ws, nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterPopupClasses();
        // The first display's bounds; at(0) throws if the list is empty instead of reading past
        // its end.
        display = ws->Displays().at(0).Bounds;
    }
    void TearDown() override
    {
        // Popups close while their owner form and the window system still exist. The form goes
        // next, then the loop handles what that left pending, and the loop and backend end last
        // because the steps before use them.
        CloseAllPopups();
        owner.reset();
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    // A borderless owner form with a scene whose root is a page-coloured rectangle.
    void MakeOwner(int left, int top, int width, int height)
    {
        // Must run before Box and ShowOwner, which use owner, scene and root without a null check.
        owner = std::make_unique<TvgForm>(nullptr);
        // With no border the client area starts at the form's own corner, so an expected screen
        // position is a plain sum: form position, plus position in root, plus offset.
        owner->SetBorderStyle(bsNone);
        owner->SetBounds(left, top, width, height);
        scene = new TvgScene(owner.get());
        scene->SetAlign(alClient);
        root = new TvgRectangle(owner.get());
        root->Fill().SetSolidColor(0xFFF4F6F8);
        root->Stroke().SetStyle(vgBrushNone);
        scene->AddObject(root);
    }
    // Adds a white, grey-edged rectangle to root, for a popup to be placed against. Coordinates
    // are relative to root, so a box at x 20 in an owner at 100 stands at 120 on the screen.
    TvgRectangle* Box(const char* name, float x, float y, float w, float h)
    {
        auto* b = new TvgRectangle(owner.get());
        b->SetName(name);
        b->SetBounds(x, y, w, h);
        b->Fill().SetSolidColor(0xFFFFFFFF);
        b->Stroke().SetSolidColor(0xFFC9D1DA);
        root->AddObject(b);
        return b;
    }
    // Static and without a component owner: the text is tied to the form just by the parent it is
    // added to, which may be a box, a popup or a popup item.
    static TvgText* Label(TvgObject* parent, const char* text, float x, float y, float w, float h)
    {
        auto* t = new TvgText(nullptr);
        t->SetText(text);
        t->SetBounds(x, y, w, h);
        t->SetHorzTextAlign(vgTextAlignNear);
        t->Font().SetFamily("Tahoma");
        t->Font().SetSize(12);
        t->Fill().SetSolidColor(0xFF1C2733);
        // Labels lie on top of menu items. With hit testing on, the label instead of the item
        // below it would be what the pointer finds, and the item would not learn that the mouse
        // entered.
        t->SetHitTest(false);
        parent->AddObject(t);
        return t;
    }
    void ShowOwner()
    {
        owner->Show();
        // Ready means one pass is done and no area still waits to be redrawn. A failing ASSERT
        // leaves just this helper, so the test body goes on after it.
        ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
        Show();
    }
    // Lets the loop draw and the X server show what was sent.
    static void Show()
    {
        gui::Settle();
        gui::Run("xdotool sync >/dev/null 2>&1");
        gui::ScreenStill();
    }
    static bool XFocusIs(uint64_t id)
    {
        // Asks the X server, not our own window system, which window has the focus. The shell's
        // test compares the two ids as text and its exit status 0 means they are equal.
        return gui::Run("test \"$(xdotool getwindowfocus)\" = " + std::to_string(id)) == 0;
    }

    TWindowSystem* ws = nullptr;
    // Bounds of the first display, set in SetUp; the drop-down test measures from its bottom edge.
    TWinRect display;
    std::unique_ptr<TvgForm> owner;
    // Raw pointers to objects made with the owner form as their owner; they are not to be used
    // once owner is reset.
    TvgScene* scene = nullptr;
    TvgRectangle* root = nullptr;
};

}  // namespace

// Covers placement at the display's edge, the two kinds of focus, and clicks inside and outside,
// in one run of a single popup.
TEST_F(Popups, ADropDownOpensUnderItsBoxKeptOnTheDisplayAndAClickOutsideClosesIt)
{
    // The box sits so low that the list would leave the display at the bottom.
    MakeOwner(100, display.Bottom - 200, 300, 150);
    // The box ends at 100 + 24 = 124 in the owner, which is display.Bottom - 76 on the screen. A
    // list 120 high placed there would reach 44 past the display, so it has to move up to
    // display.Bottom - 120.
    TvgRectangle* box = Box("Box", 20, 100, 160, 24);
    auto* list = new TvgPopup(owner.get());
    list->SetBounds(0, 0, 160, 120);
    root->AddObject(list);
    list->SetPlacementTarget(box);
    ShowOwner();
    // The owner gets the X focus explicitly, and --sync waits until it has it. Otherwise the later
    // check could not tell a popup that took the focus from an owner that never had it.
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(owner->Window()->NativeId())), 0);
    Show();

    list->SetIsOpen(true);
    Show();
    TvgPopupForm* form = list->PopupForm();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->Window(), nullptr);
    EXPECT_NE(form->Window()->NativeId(), 0u);  // a window of its own
    // Owner at 100 plus box at 20: the shift at the bottom edge changes the top and leaves the
    // left side under the box.
    EXPECT_EQ(form->Window()->ScreenBounds().Left, 120);
    EXPECT_EQ(form->Window()->ScreenBounds().Top, display.Bottom - 120);  // not display.Bottom - 76
    // Writes the focused id, then the owner's and the popup's, to a file for reading after a
    // failure. The result of the command is not checked.
    gui::Run("xdotool getwindowfocus > /tmp/i18b-focus.txt; echo " + std::to_string(owner->Window()->NativeId()) + " " +
             std::to_string(form->Window()->NativeId()) + " >> /tmp/i18b-focus.txt");
    EXPECT_TRUE(XFocusIs(owner->Window()->NativeId())) << "the popup took the desktop's focus";
    // Two notions of focus are kept apart here: for the X server the owner keeps it, while inside
    // the program the popup's window has it and gets the keys.
    ASSERT_NE(ws->Focus(), nullptr);
    EXPECT_EQ(ws->Focus()->TopLevel(), form->Window());  // our keys go to the popup
    gui::TPicture shot;
    // A picture to look at, not a check: the test goes on when no screenshot can be had. The crop
    // starts at the owner's corner and ends at the display's bottom edge.
    if (gui::XScreenshot(0, shot)) {
        gui::TPicture crop;
        crop.Width = 300;
        crop.Height = 200;
        for (int y = 0; y < crop.Height; ++y)
            for (int x = 0; x < crop.Width; ++x)
                crop.Cells.push_back(shot.At(100 + x, display.Bottom - 200 + y));
        gui::SavePng(crop, gui::ArtefactDir() / "popup-drop-down-at-the-bottom.png");
    }

    gui::Click(*form->Window(), 20, 20);  // inside: stays open
    Show();
    EXPECT_TRUE(list->IsOpen());
    // Screen point (350, display.Bottom - 180), which is right of the list's edge at 280 and above
    // its top at display.Bottom - 120.
    gui::Click(*owner->Window(), 250, 20);  // outside, on the owner
    EXPECT_TRUE(gui::WaitFor([&] { return !list->IsOpen(); }));
    // Once closed, the popup must be a child of root again, where the test had put it.
    EXPECT_EQ(list->Parent(), root);
    EXPECT_TRUE(XFocusIs(owner->Window()->NativeId()));
}

// The popup starts at 200 + 20 = 220 and 200 + 30 + 24 = 254, right under the box, and must keep
// that distance from the owner.
TEST_F(Popups, APopupDraggedWithItsParentFollowsTheOwner)
{
    MakeOwner(200, 200, 300, 150);
    TvgRectangle* box = Box("Box", 20, 30, 160, 24);
    auto* tip = new TvgPopup(owner.get());
    tip->SetBounds(0, 0, 120, 40);
    root->AddObject(tip);
    tip->SetPlacementTarget(box);
    tip->SetStaysOpen(true);
    tip->SetDragWithParent(true);
    ShowOwner();
    tip->SetIsOpen(true);
    Show();
    ASSERT_NE(tip->PopupForm(), nullptr);
    EXPECT_EQ(tip->PopupForm()->Left(), 220);
    EXPECT_EQ(tip->PopupForm()->Top(), 254);
    // Same size, moved 60 to the right and 50 up, so the popup is due at (280, 204).
    owner->SetBounds(260, 150, 300, 150);
    EXPECT_TRUE(gui::WaitFor([&] { return tip->PopupForm()->Left() == 280 && tip->PopupForm()->Top() == 204; }))
        << tip->PopupForm()->Left() << "," << tip->PopupForm()->Top();
    // The form's own position and that of its X window are checked apart, since the first can be
    // right before the second has followed.
    EXPECT_TRUE(gui::WaitFor([&] { return tip->PopupForm()->Window()->ScreenBounds().Left == 280; }));
    tip->SetIsOpen(false);
}

// Builds a menu with one item that carries a submenu, compares the picture of both, then walks
// through the ways they close together or one without the other.
TEST_F(Popups, AMenuItemOpensItsSubmenu)
{
    MakeOwner(60, 60, 440, 240);
    TvgRectangle* anchor = Box("FileButton", 20, 16, 90, 26);
    Label(anchor, "File", 12, 0, 70, 26);
    auto* menu = new TvgPopup(owner.get());
    menu->SetName("FileMenu");
    menu->SetBounds(0, 0, 184, 100);
    root->AddObject(menu);
    menu->SetPlacementTarget(anchor);
    menu->SetVerticalOffset(2);
    Label(menu, "Open...", 14, 6, 150, 28);
    Label(menu, "Save as...", 14, 34, 150, 28);
    // The item is added before its label, so the label is drawn over it. The submenu is not made
    // here: the item brings its own, fetched below with PopupObject.
    auto* recent = new TvgPopupItem(owner.get());
    recent->SetName("RecentItem");
    recent->SetBounds(4, 62, 172, 28);
    menu->AddObject(recent);
    Label(menu, "Recent projects", 14, 62, 140, 28);
    recent->SetPlacement(vgPlacementRight);
    recent->SetHorizontalOffset(4);
    recent->SetVerticalOffset(-6);
    TvgPopup* sub = recent->PopupObject();
    sub->SetBounds(0, 0, 164, 72);
    Label(recent, "north-plant.jek", 14, 6, 140, 28);  // onto the submenu
    Label(recent, "workshop.jek", 14, 34, 140, 28);
    ShowOwner();

    menu->SetIsOpen(true);
    Show();
    ASSERT_NE(menu->PopupForm(), nullptr);
    // The pointer reaches the item: the scene's hover routing tells it the mouse entered.
    recent->MouseEnter();
    // Opening is waited for, because MouseEnter need not have opened the submenu by the time it
    // returns.
    ASSERT_TRUE(gui::WaitFor([&] { return sub->IsOpen(); }));
    ASSERT_NE(sub->PopupForm(), nullptr);
    const TWinRect m = menu->PopupForm()->Window()->ScreenBounds();
    const TWinRect s = sub->PopupForm()->Window()->ScreenBounds();
    // Worked out: the menu stands at (80, 104). The submenu starts 4 past the item's right edge,
    // at 80 + 4 + 172 + 4 = 260, and 6 above its top, at 104 + 62 - 6 = 160.
    EXPECT_EQ(m.Left, 80);
    EXPECT_EQ(m.Top, 60 + 16 + 26 + 2);
    EXPECT_EQ(s.Left, m.Left + 4 + 172 + 4);
    EXPECT_EQ(s.Top, m.Top + 62 - 6);
    // The list runs from the oldest open popup to the newest, so the submenu comes after the menu
    // it belongs to.
    EXPECT_EQ(OpenPopups(), (std::vector<TvgPopup*>{menu, sub}));
    // A picture taken in the middle of an opening animation would differ from run to run.
    gui::WaitFor(gui::AnimationsAtRest);
    Show();

    gui::TPicture shot;
    ASSERT_TRUE(gui::XScreenshot(0, shot));
    // The crop is the owner's area, 440 by 240 from (60, 60). Both popups lie inside it: the
    // submenu, the farther one, ends at (424, 232).
    gui::TPicture mine;
    mine.Width = 440;
    mine.Height = 240;
    for (int y = 0; y < mine.Height; ++y)
        for (int x = 0; x < mine.Width; ++x)
            mine.Cells.push_back(shot.At(60 + x, 60 + y));
    gui::SavePng(mine, gui::ArtefactDir() / "popup-menu-with-submenu.png");
    const auto reference = std::filesystem::path(JEK_FIXTURES) / "pictures" / "popup-menu-with-submenu.png";
    // With the variable set to 1 the new picture replaces the reference first, so the comparison
    // below reads back what was just written and checks nothing about the look.
    if (const char* u = std::getenv("JEK_UPDATE_REFERENCES"); u && *u == '1') {
        ASSERT_TRUE(gui::SavePng(mine, reference));
    }
    gui::TPicture expected;
    ASSERT_TRUE(gui::LoadPng(reference, expected)) << reference;
    // Up to 440 * 240 / 100 = 1056 cells may be further off than the tolerance of 8. The share is
    // taken over the whole picture, not by squares.
    const std::string diff = gui::Compare(mine, expected, 8, mine.Cells.size() / 100);
    EXPECT_TRUE(diff.empty()) << diff;

    // Leaving the item for a point outside both closes the submenu; the menu stays.
    gui::Run("xdotool mousemove 450 280");
    gui::Settle();
    recent->MouseLeave();
    // Checked without waiting: the submenu has to be closed when MouseLeave returns.
    EXPECT_FALSE(sub->IsOpen());
    EXPECT_TRUE(menu->IsOpen());

    // A press in the older menu's window closes the submenu nested in it; one on the owner both.
    recent->MouseEnter();
    ASSERT_TRUE(gui::WaitFor([&] { return sub->IsOpen(); }));
    Show();
    // Lands on the menu at (120, 124) on the screen, left of the submenu's edge at 260, so it
    // counts as outside for the submenu alone.
    gui::Click(*menu->PopupForm()->Window(), 40, 20);
    EXPECT_TRUE(gui::WaitFor([&] { return !sub->IsOpen(); }));
    EXPECT_TRUE(menu->IsOpen());
    recent->MouseEnter();
    ASSERT_TRUE(gui::WaitFor([&] { return sub->IsOpen(); }));
    Show();
    // Screen point (460, 260), beyond the right and bottom edges of both popups.
    gui::Click(*owner->Window(), 400, 200);
    EXPECT_TRUE(gui::WaitFor([&] { return !sub->IsOpen() && !menu->IsOpen(); }));
    EXPECT_TRUE(OpenPopups().empty());
}

// Unlike the test before, MouseEnter is not called by hand: the X pointer moves, and the scene has
// to find the item under it by itself.
TEST_F(Popups, ThePointerRestingOnAMenuItemOpensItsSubmenuThroughTheRouting)
{
    MakeOwner(60, 60, 440, 240);
    TvgRectangle* anchor = Box("ViewButton", 20, 16, 90, 26);
    auto* menu = new TvgPopup(owner.get());
    menu->SetBounds(0, 0, 184, 72);
    root->AddObject(menu);
    menu->SetPlacementTarget(anchor);
    auto* zoom = new TvgPopupItem(owner.get());
    zoom->SetBounds(4, 34, 172, 28);
    menu->AddObject(zoom);
    Label(menu, "Zoom", 14, 34, 140, 28);
    zoom->SetPlacement(vgPlacementRight);
    TvgPopup* sub = zoom->PopupObject();
    sub->SetBounds(0, 0, 120, 40);
    Label(zoom, "100 %", 14, 6, 100, 28);
    ShowOwner();
    menu->SetIsOpen(true);
    Show();
    ASSERT_NE(menu->PopupForm(), nullptr);
    const TWinRect m = menu->PopupForm()->Window()->ScreenBounds();
    EXPECT_FALSE(sub->IsOpen());
    // First onto the menu above the item, then onto the item: the real pointer, the scene's routing.
    gui::Run("xdotool mousemove " + std::to_string(m.Left + 60) + " " + std::to_string(m.Top + 10));
    gui::Settle();
    EXPECT_FALSE(sub->IsOpen());
    // 48 falls within the item's 34 to 62 and also on the "Zoom" label, so the label has to let
    // the pointer through.
    gui::Run("xdotool mousemove " + std::to_string(m.Left + 60) + " " + std::to_string(m.Top + 48));
    EXPECT_TRUE(gui::WaitFor([&] { return sub->IsOpen() && sub->PopupForm(); }));
    EXPECT_TRUE(zoom->IsMouseOver());
}

TEST_F(Popups, EscClosesAnOpenPopup)
{
    MakeOwner(60, 60, 300, 200);
    TvgRectangle* box = Box("Box", 20, 30, 160, 24);
    auto* drop = new TvgPopup(owner.get());
    drop->SetBounds(0, 0, 160, 60);
    root->AddObject(drop);
    drop->SetPlacementTarget(box);
    ShowOwner();
    drop->SetIsOpen(true);
    Show();
    ASSERT_NE(drop->PopupForm(), nullptr);
    // The key goes to the popup's window, not the owner's, as that is where the program's keys go
    // while a popup is open.
    gui::PressKey(*drop->PopupForm()->Window(), vk::Escape);
    EXPECT_TRUE(gui::WaitFor([&] { return !drop->IsOpen(); }));
    EXPECT_TRUE(OpenPopups().empty());
}

// Passes everything on to the window's own client and counts the paints.
struct PaintCounter : IWindowClient {
    // Has to be set before the counter becomes a window's client, since the calls below use it
    // unchecked. A method added to IWindowClient needs forwarding here too, or the real client
    // does not hear of it.
    IWindowClient* inner = nullptr;
    int paints = 0;
    void Paint(const TWinRect& r) override { ++paints, inner->Paint(r); }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override { inner->MouseDown(b, s, x, y); }
    void MouseMove(TShiftState s, int x, int y) override { inner->MouseMove(s, x, y); }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override { inner->MouseUp(b, s, x, y); }
    bool MouseWheel(TShiftState s, int d, int x, int y) override { return inner->MouseWheel(s, d, x, y); }
    void MouseLeave() override { inner->MouseLeave(); }
    void KeyDown(uint16_t k, TShiftState s) override { inner->KeyDown(k, s); }
    void KeyUp(uint16_t k, TShiftState s) override { inner->KeyUp(k, s); }
    void KeyChar(char32_t c, TShiftState s) override { inner->KeyChar(c, s); }
    void TextInput(const std::string& t) override { inner->TextInput(t); }
    void FocusChanged(bool f) override { inner->FocusChanged(f); }
    void Moved(int l, int t) override { inner->Moved(l, t); }
    void Resized(int w, int h) override { inner->Resized(w, h); }
    void CloseRequested() override { inner->CloseRequested(); }
    void DropFiles(const std::vector<std::string>& f, int x, int y) override { inner->DropFiles(f, x, y); }
    void DropText(const std::string& t, int x, int y) override { inner->DropText(t, x, y); }
    bool HintShow(int x, int y, std::string& h, TWinRect& r) override { return inner->HintShow(x, y, h, r); }
};

// PopupModal blocks, so the measuring is done by a step that runs inside its loop and plans itself
// again until it ends the popup.
TEST_F(Popups, AnOpenModalPopupPaintsNothingWhileNothingHappens)
{
    // Its modal loop places it on every turn; placing it where it already is must not paint it
    // again, or the loop never sleeps (a menu left open burnt a core).
    struct Case {
        const char* what;
        TvgPlacement placement;
    } cases[] = {{"under its box", vgPlacementBottom}, {"at a point, as the design menu", vgPlacementAbsolute}};
    MakeOwner(60, 60, 300, 200);
    TvgRectangle* box = Box("Box", 20, 30, 160, 24);
    ShowOwner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* drop = new TvgPopup(owner.get());
        drop->SetBounds(0, 0, 160, 60);
        root->AddObject(drop);
        drop->SetPlacementTarget(box);
        drop->SetPlacement(c.placement);
        // Left equals right and top equals bottom, so the rectangle is the single point (90, 130).
        drop->PlacementRectangle()->SetRect(vgRect(90, 130, 90, 130));
        TEventLoop& loop = TEventLoop::Instance();
        PaintCounter counter;
        // 500 tries at 10 ms give the popup about five seconds to appear. The -1 stays if the
        // measurement is not reached, and then the check for 0 fails.
        int phase = 0, tries = 500, paintsWhileIdle = -1;
        // Once it stands drawn its paints are counted, from a little later (a last frame may be on
        // its way) for a while; then it is closed.
        std::function<void()> step = [&] {
            // Fetched anew on each turn, because in the first turns the popup may not have a form
            // or a window yet.
            TvgPopupForm* f = drop->PopupForm();
            TWindow* w = f ? f->Window() : nullptr;
            const bool drawn = w && w->Visible() && drop->PopupScene() && drop->PopupScene()->PassCount() > 0 &&
                               drop->PopupScene()->UpdateRects().empty();
            if (phase == 0 && !drawn) {
                if (--tries > 0)
                    loop.Add(DefaultClock().MonotonicMs() + 10, step);
                else {
                    ADD_FAILURE() << "the popup never stood drawn";
                    CloseAllPopups();
                }
                return;
            }
            if (phase == 0) {
                // The real client is remembered before the counter takes its place, so painting
                // and input go on as before while being counted.
                counter.inner = w->Client();
                w->SetClient(&counter);
            } else if (phase == 1) {
                // Paints of the first 100 ms are dropped here; the count for the next 300 ms
                // starts from zero.
                counter.paints = 0;
            } else {
                paintsWhileIdle = counter.paints;
                // The counter is a local variable, so the window gets its own client back before
                // the popup closes and the counter goes out of scope.
                w->SetClient(counter.inner);
                // Ends the modal loop, so that PopupModal below returns.
                f->SetModalResult(mrCancel);
                return;
            }
            ++phase;
            // The phase has already moved on: 1 waits 100 ms for a last frame, 2 waits the 300 ms
            // that are measured.
            loop.Add(DefaultClock().MonotonicMs() + (phase == 1 ? 100 : 300), step);
        };
        // Planned before PopupModal, which does not return while the popup is open. The step
        // refers to locals of this turn, which live on until then.
        loop.Add(DefaultClock().MonotonicMs() + 10, step);
        drop->PopupModal();
        EXPECT_EQ(paintsWhileIdle, 0);
        EXPECT_FALSE(drop->IsOpen());
        // The popup goes before the next case makes its own on the same box.
        delete drop;
    }
}

TEST_F(Popups, AnotherProgramActivatedClosesAnOpenPopup)
{
    MakeOwner(100, 100, 300, 150);
    TvgRectangle* box = Box("Box", 20, 30, 160, 24);
    auto* list = new TvgPopup(owner.get());
    list->SetBounds(0, 0, 160, 80);
    root->AddObject(list);
    list->SetPlacementTarget(box);
    ShowOwner();
    ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(owner->Window()->NativeId())), 0);
    list->SetIsOpen(true);
    Show();
    ASSERT_TRUE(list->IsOpen());

    const std::string pidFile = (gui::ArtefactDir() / "other-program.pid").string();
    // The program runs in the background and its process id is kept for the kill at the end. At x
    // 600 it stands clear of the owner, which ends at 400.
    ASSERT_EQ(gui::Run("xlogo -geometry 120x120+600+100 >/dev/null 2>&1 & echo $! > " + pidFile), 0);
    const int found = gui::Run(
        "id=$(timeout 10 xdotool search --sync --onlyvisible --class XLogo | head -n1) && "
        "timeout 10 xdotool windowfocus --sync $id");
    // An EXPECT and not an ASSERT, so that a failure here still reaches the kill below.
    EXPECT_EQ(found, 0);
    // Believed once the loss has lasted; then the popup is gone.
    EXPECT_TRUE(gui::WaitFor([&] { return !list->IsOpen(); }));
    EXPECT_TRUE(OpenPopups().empty());
    gui::Run("kill $(cat " + pidFile + ")");
}
