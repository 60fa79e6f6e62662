// The brush dialog in real windows, driven with the mouse and keys: a gradient edited and
// returned, Cancel changing nothing, and a new brush resource refused for its name before anything
// is made. The dialog's picture is compared with a reference made on this machine
// (JEK_UPDATE_REFERENCES=1 writes it anew).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "../vg/graphics/CanvasSupport.h"
#include "EventLoop.h"
#include "GuiDriver.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_animation.h"
#include "vg_backend.h"
#include "vg_boxes.h"
#include "vg_brushdesign.h"
#include "vg_buttons.h"
#include "vg_colorcontrols.h"
#include "vg_filter_pixbuf.h"
#include "vg_form.h"
#include "vg_indicators.h"
#include "vg_inputdialog.h"
#include "vg_lists.h"
#include "vg_registration.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_tabs.h"
#include "vg_textbox.h"
#include "vg_windows.h"

namespace {

// Runs Step on the first modal live form of class T whose scene has been painted, from inside whatever
// modal loop shows it; tries again on later turns of the loop, a bounded number of times.
template <class T>
void WhenShown(std::function<void(T&)> Step, int Tries = 400)
{
    // A modal call blocks its caller, so the step must be queued before that call is made; the
    // dialog's own loop then runs it. Step is captured by value because this function returns long
    // before the step runs.
    TEventLoop::Instance().Post([Step, Tries] {
        for (TvgForm* f : LiveForms())
            if (auto* t = dynamic_cast<T*>(f); t && t->Modal() && t->Visible() && t->Window()) {
                // A scene that has had a paint pass marks the form as ready for input.
                for (int i = 0; i < t->ComponentCount(); ++i)
                    if (auto* s = dynamic_cast<TvgCustomScene*>(t->Component(i)); s && s->PassCount() > 0) {
                        // Step usually closes the form and runs the loop in between, so the list
                        // of live forms may change under it. Returning at once keeps the iteration
                        // from going on over a changed list.
                        Step(*t);
                        return;
                    }
            }
        // Each retry is a new post with one try fewer, so the default of 400 gives at most 401
        // looks. After that it gives up silently, and a test has to notice for itself that its
        // step never ran.
        if (Tries > 0)
            WhenShown<T>(Step, Tries - 1);
    });
}

// A click at a fraction of the object's width and height.
bool Click(TvgCustomScene& Scene, TvgVisualObject& Object, float FX, float FY)
{
    // The offset is taken from the centre: FX 0.8 on an object 200 wide clicks 60 pixels right of
    // the middle, and 0.5 clicks the middle itself.
    int x = 0, y = 0;
    if (!gui::CentreOf(Scene, Object, x, y) || !Scene.Window())
        return false;
    gui::Click(*Scene.Window(), x + int((FX - 0.5f) * Object.Width()), y + int((FY - 0.5f) * Object.Height()));
    return true;
}

// The tabs' state animations have ended: every tab but the selected one shows no fill.
bool TabsAtRest(TvgBrushDesign& d)
{
    // The top byte of the colour is its alpha, so any value but zero means a highlight is still
    // fading. Hidden tabs, the selected tab and tabs whose look is not a shape are passed over.
    for (TvgTabItem* t : {d.tabNone, d.tabSolid, d.tabGradient, d.tabBitmap, d.tabRes})
        if (auto* look = dynamic_cast<TvgShape*>(t->ResourceLink()); look && t->Visible() && !t->IsSelected())
            if ((look->Fill().GetSolidColor() >> 24) != 0)
                return false;
    return true;
}

// Sets up the loop, the backend, all controls and the default style, but no form, as the tests
// open the dialogs themselves. The usual pattern is to queue a step with WhenShown and then make
// the blocking dialog call. The step drives the dialog from inside its modal loop and ends by
// closing it, and the outcome is checked once the call returns.
class BrushDialogOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterControls();
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
    }
    void TearDown() override
    {
        // Lets work left over from closed dialogs run while the loop and backend still exist.
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
};

TEST_F(BrushDialogOnScreen, EditedGradientIsTheOneReturned)
{
    TvgGradient gradient;  // black to white
    // Takes a copy of the gradient just before OK is clicked, because the designer's own brush is
    // not to be relied on after the dialog has returned.
    TvgGradient shown;
    bool drove = false;
    // The step may capture the test's locals by reference, since it runs inside EditGradient
    // below, while they are still alive.
    WhenShown<TvgBrushDesign>([&](TvgBrushDesign& d) {
        TvgCustomScene& s = *d.vgBrushDesigner;
        // Editing a gradient offers only that page: the solid page and the list of brushes stay
        // hidden.
        EXPECT_TRUE(gui::IsShown(*d.tabGradient));
        EXPECT_FALSE(gui::IsShown(*d.tabSolid));
        EXPECT_FALSE(gui::IsShown(*d.brushList));
        // A new stop in the middle, then a colour for it from the square.
        EXPECT_TRUE(gui::ClickObject(s, "gradEditor"));
        // The gradient starts with two points. A click in the middle of the editor adds a third
        // between them, which gets index 1 and becomes the current one, so the colour square acts
        // on it.
        EXPECT_TRUE(gui::WaitFor([&] { return d.gradEditor->Gradient().Points().Count() == 3; }));
        EXPECT_EQ(d.gradEditor->CurrentPoint(), 1);
        EXPECT_TRUE(Click(s, *d.gradQuad, 0.8f, 0.3f));
        // 0xFF808080 is the grey midway between black and white, so another value shows that the
        // click on the square reached the new stop.
        EXPECT_TRUE(gui::WaitFor([&] { return d.Brush()->Gradient().Points().GetPoint(1)->IntColor != 0xFF808080u; }));
        d.gradAngle->SetValue(0);  // left to right, as the dial would
        // The keyboard on OK for the picture: the first box, which has it when the dialog opens,
        // shows a blinking caret.
        if (auto* ok = gui::Find<TvgControl>(s, "btnOK"))
            ok->SetFocus();
        // The picture only once the state animations (hover, press) have come to rest.
        gui::WaitFor([] { return !AniThread || AniThread->Animations().empty(); });
        gui::Settle();
        const auto artefact = gui::ArtefactDir() / "brush-dialog-gradient.png";
        EXPECT_TRUE(gui::SaveScenePng(s, artefact));
        TvgBitmap actual;
        // Read back from the saved file, so that both pictures in the comparison have been through
        // the same loader.
        EXPECT_TRUE(TvgFilterPixbuf().LoadFromFile(artefact.string(), 0, actual));
        const std::string reference = std::string(JEK_FIXTURES) + "/pictures/brush-dialog-gradient.png";
        const char* update = std::getenv("JEK_UPDATE_REFERENCES");
        // In update mode the reference is overwritten and nothing is compared, so such a run says
        // nothing about whether the picture is right.
        if (update && *update == '1') {
            EXPECT_TRUE(TvgFilterPixbuf().SaveToFile(reference, actual, ""));
        } else {
            TvgBitmap expected;
            EXPECT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
            EXPECT_TRUE(Matches(actual, expected)) << "see " << artefact;
        }
        shown.Assign(d.Brush()->Gradient());
        drove = true;
        // Has to come last: this closes the dialog and lets EditGradient return.
        EXPECT_TRUE(gui::ClickObject(s, "btnOK"));
    });
    ASSERT_TRUE(EditGradient(gradient));
    // Shows that the step really ran; without it shown would still be a default gradient.
    ASSERT_TRUE(drove);
    ASSERT_EQ(gradient.Points().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gradient.Points().GetPoint(i)->IntColor, shown.Points().GetPoint(i)->IntColor) << i;
        EXPECT_EQ(gradient.Points().GetPoint(i)->Offset, shown.Points().GetPoint(i)->Offset) << i;
    }
    EXPECT_NE(gradient.Points().GetPoint(1)->IntColor, 0xFF808080u);
    // Angle 0 runs from the middle of the left edge, (0, 0.5), to the middle of the right edge,
    // (1, 0.5). The tolerance allows for rounding.
    EXPECT_NEAR(gradient.StartPosition().X(), 0, 1e-5);
    EXPECT_NEAR(gradient.StartPosition().Y(), 0.5f, 1e-5);
    EXPECT_NEAR(gradient.StopPosition().X(), 1, 1e-5);
    EXPECT_NEAR(gradient.StopPosition().Y(), 0.5f, 1e-5);
}

TEST_F(BrushDialogOnScreen, CancelChangesNothing)
{
    TvgBrush brush(vgBrushSolid, 0xFF336699);
    WhenShown<TvgBrushDesign>([&](TvgBrushDesign& d) {
        TvgCustomScene& s = *d.vgBrushDesigner;
        // Changes the colour, and the tab clicks below change the style, so Cancel has two kinds
        // of edit to discard.
        EXPECT_TRUE(Click(s, *d.solidQuad, 0.2f, 0.2f));
        EXPECT_TRUE(gui::WaitFor([&] { return d.Brush()->GetSolidColor() != 0xFF336699u; }));
        EXPECT_TRUE(gui::WaitFor([&] { return TabsAtRest(d); }));
        gui::Settle();
        EXPECT_TRUE(gui::SaveScenePng(s, gui::ArtefactDir() / "brush-dialog-solid.png"));
        // OK answers Enter, and looks it: most of its face in the accent of default buttons.
        {
            const gui::TPicture picture = gui::ScenePicture(s);
            // The button's absolute rectangle serves directly as picture coordinates. Three pixels
            // are left out on each side to keep the edge out of the count.
            const TvgRect r = d.btnOK->AbsoluteRect();
            int cells = 0, accent = 0;
            for (int y = int(r.Top) + 3; y < int(r.Bottom) - 3; ++y)
                for (int x = int(r.Left) + 3; x < int(r.Right) - 3; ++x, ++cells)
                    if (const uint32_t c = picture.At(x, y); (c & 0xFF) - ((c >> 16) & 0xFF) > 120)
                        ++accent;
            // More than half of the cells must match: of 100 cells, 51 are enough and 50 are not.
            EXPECT_GT(accent * 2, cells) << accent << " of " << cells;
        }
        EXPECT_TRUE(gui::ClickObject(s, "tabGradient"));
        EXPECT_TRUE(gui::WaitFor([&] { return d.Brush()->Style() == vgBrushGradient; }));
        EXPECT_TRUE(gui::ClickObject(s, "tabBitmap"));
        EXPECT_TRUE(gui::WaitFor([&] { return d.Brush()->Style() == vgBrushBitmap; }));
        // The mouse has just been over the tabs, so their highlights must fade before the picture
        // is taken.
        EXPECT_TRUE(gui::WaitFor([&] { return TabsAtRest(d); }));
        gui::Settle();
        EXPECT_TRUE(gui::SaveScenePng(s, gui::ArtefactDir() / "brush-dialog-bitmap.png"));
        EXPECT_TRUE(gui::ClickObject(s, "btnCancel"));
    });
    EXPECT_FALSE(EditBrush(brush, vgAllEditableBrushStyles, false));
    EXPECT_EQ(brush.Style(), vgBrushSolid);
    EXPECT_EQ(brush.GetSolidColor(), 0xFF336699u);

    // The dialog component keeps its brush between runs: a cancelled run leaves nothing in it, an
    // OK run keeps what was edited.
    TvgBrushDialog dialog(nullptr);
    dialog.Brush().SetColor("#FF336699");
    // The cancelled run comes first on purpose. The OK run then starts from the same solid
    // 0xFF336699, so an edit leaking out of the cancelled run would show in the checks after it.
    for (const bool ok : {false, true}) {
        TvgColor edited = 0;
        WhenShown<TvgBrushDesign>([&](TvgBrushDesign& d) {
            EXPECT_TRUE(Click(*d.vgBrushDesigner, *d.solidQuad, 0.8f, 0.3f));
            EXPECT_TRUE(gui::WaitFor([&] { return d.Brush()->GetSolidColor() != 0xFF336699u; }));
            EXPECT_TRUE(gui::ClickObject(*d.vgBrushDesigner, "tabGradient"));
            EXPECT_TRUE(gui::WaitFor([&] { return d.Brush()->Style() == vgBrushGradient; }));
            // Read after the switch to a gradient: the solid colour is kept beside the new style,
            // and an OK run must return both.
            edited = d.Brush()->GetSolidColor();
            EXPECT_TRUE(gui::ClickObject(*d.vgBrushDesigner, ok ? "btnOK" : "btnCancel"));
        });
        // Execute returns true for OK and false for Cancel, so its result is compared with the
        // button clicked.
        EXPECT_EQ(dialog.Execute(), ok);
        EXPECT_EQ(dialog.Brush().Style(), ok ? vgBrushGradient : vgBrushSolid) << ok;
        EXPECT_EQ(dialog.Brush().GetSolidColor(), ok ? edited : 0xFF336699u) << ok;
    }

    // A colour: Esc gives nothing, OK the colour text.
    WhenShown<TvgBrushDesign>([&](TvgBrushDesign& d) {
        EXPECT_TRUE(Click(*d.vgBrushDesigner, *d.solidQuad, 0.5f, 0.5f));
        gui::PressKey(*d.Window(), vk::Escape);
    });
    EXPECT_FALSE(EditColor("#FF336699").has_value());
    std::string typed;
    WhenShown<TvgBrushDesign>([&](TvgBrushDesign& d) {
        TvgCustomScene& s = *d.vgBrushDesigner;
        // Ctrl+A selects the present text, so what is typed next replaces it instead of being
        // added to it.
        EXPECT_TRUE(gui::KeyToObject(s, "textSolidHex", 'A', ssCtrl));
        gui::TypeText(*d.Window(), "#80FF0000");
        // Tab leaves the box before the brush is checked for the new colour.
        gui::PressKey(*d.Window(), vk::Tab);
        EXPECT_TRUE(gui::WaitFor([&] { return d.Brush()->GetSolidColor() == 0x80FF0000u; }))
            << vgColorToStr(d.Brush()->GetSolidColor());
        // Read while the dialog is open, so the text shown in the box can be compared with the
        // text returned.
        typed = d.textSolidHex->Text();
        EXPECT_TRUE(gui::ClickObject(s, "btnOK"));
    });
    const std::optional<std::string> chosen = EditColor("#FF336699");
    ASSERT_TRUE(chosen.has_value());
    // The alpha of 80 must come through as well, not just the red.
    EXPECT_EQ(*chosen, "#80FF0000");
    EXPECT_EQ(typed, "#80FF0000");
}

TEST_F(BrushDialogOnScreen, MakeAResourceRefusesABadNameBeforeMakingIt)
{
    // This form is never shown. It supplies the component being edited, the names already in use
    // and a home for the new resource.
    TvgForm host(nullptr);
    auto* hostScene = new TvgScene(&host);
    auto* root = new TvgBackground(&host);
    hostScene->AddObject(root);
    auto* rect = new TvgRectangle(&host);
    rect->SetName("Rect1");
    rect->Fill().SetColor("#FF2E9E5B");
    root->AddObject(rect);
    // Counts the brush resources below root. The steps call it while the dialogs are open, to see
    // that a refused name has left nothing behind.
    const auto brushObjects = [&] {
        std::vector<TvgObject*> all;
        root->AddObjectsToList(all);
        int n = 0;
        for (TvgObject* o : all)
            n += dynamic_cast<TvgBrushObject*>(o) != nullptr;
        return n;
    };

    // Declared after host, so it is destroyed before the rectangle it refers to.
    TvgBrushDialog dialog(nullptr);
    dialog.SetComponent(rect);
    dialog.SetShowMakeResource(true);
    std::vector<std::string> messages;
    WhenShown<TvgBrushDesign>([&](TvgBrushDesign& d) {
        TvgCustomScene& s = *d.vgBrushDesigner;
        EXPECT_TRUE(gui::IsShown(*d.brushList));
        EXPECT_TRUE(gui::IsShown(*d.btnMakeRes));
        // Queued before btnMakeRes is clicked, because that click does not return until the name
        // dialog has closed. The inner step runs in a second modal loop nested in the designer's.
        WhenShown<TvgInputDialog>([&](TvgInputDialog& in) {
            TvgCustomScene& is = *in.Scene;
            EXPECT_EQ(in.Caption(), "New TvgBrushObject");
            EXPECT_EQ(in.Value(), "Brush1");
            // The first name begins with a digit and contains a space; the second is well formed
            // but already belongs to the rectangle on the host form.
            for (const char* bad : {"2nd brush", "Rect1"}) {
                EXPECT_TRUE(gui::KeyToObject(is, "InputEdit", 'A', ssCtrl));
                gui::TypeText(*in.Window(), bad);
                EXPECT_TRUE(gui::WaitFor([&] { return in.Value() == bad; })) << in.Value();
                EXPECT_TRUE(gui::ClickObject(is, "InputOk"));
                EXPECT_TRUE(gui::WaitFor([&] { return !in.Message().empty(); }));
                messages.push_back(gui::TextOf(*in.MessageLabel));
                EXPECT_EQ(brushObjects(), 0) << bad;
                // A refusal leaves the dialog open, so the next name can be typed into the same
                // one.
                EXPECT_TRUE(in.Visible());
            }
            gui::Settle();
            EXPECT_TRUE(gui::SaveScenePng(is, gui::ArtefactDir() / "brush-resource-bad-name.png"));
            EXPECT_TRUE(gui::KeyToObject(is, "InputEdit", 'A', ssCtrl));
            // A valid, unused name: OK now closes the dialog, and the waiting click in the outer
            // step returns.
            gui::TypeText(*in.Window(), "Lawn");
            EXPECT_TRUE(gui::ClickObject(is, "InputOk"));
        });
        EXPECT_TRUE(gui::ClickObject(s, "btnMakeRes"));  // returns once the name dialog has closed
        EXPECT_TRUE(gui::WaitFor([&] { return d.resList->Count() == 1; }));
        EXPECT_TRUE(gui::ClickObject(s, "tabRes"));
        // The button to make a resource goes away on the page that lists them.
        EXPECT_TRUE(gui::WaitFor([&] { return !d.btnMakeRes->Visible(); }));
        EXPECT_TRUE(gui::WaitFor([&] { return TabsAtRest(d); }));
        gui::Settle();
        EXPECT_TRUE(gui::SaveScenePng(s, gui::ArtefactDir() / "brush-dialog-resources.png"));
        EXPECT_TRUE(gui::ClickObject(s, "btnOK"));
    });
    EXPECT_TRUE(dialog.Execute());
    // Guards the indexing below, and shows that the inner step ran and collected a message for
    // both names.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("not a valid name"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("already exists"), std::string::npos) << messages[1];
    // Exactly one: the accepted name made a resource and the two refused ones did not.
    ASSERT_EQ(brushObjects(), 1);
    auto* lawn = dynamic_cast<TvgBrushObject*>(host.FindComponent("Lawn"));
    ASSERT_NE(lawn, nullptr);
    EXPECT_EQ(lawn->ResourceName(), "Lawn");
    EXPECT_EQ(lawn->Brush()->GetSolidColor(), dialog.Brush().GetSolidColor());  // the brush edited is the dialog's own
}

// A dialog's designer closing leaves the shared one alone; the shared one frees itself on close.
TEST_F(BrushDialogOnScreen, SharedDesignerOutlivesADialog)
{
    TvgBrush brush(vgBrushSolid, 0xFF1F6FD1);
    // Returns without waiting for the designer to close, and leaves the shared one in
    // vgBrushDesignerForm.
    ShowBrushDesigner(&brush, nullptr);
    TvgBrushDesign* shared = vgBrushDesignerForm;
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(gui::WaitFor([&] { return shared->vgBrushDesigner->PassCount() > 0; }));
    // The shared designer is of the same class and is open too, but WhenShown takes only modal
    // forms, so the step gets the dialog's own. The first check confirms that.
    WhenShown<TvgBrushDesign>([&](TvgBrushDesign& d) {
        EXPECT_NE(&d, shared);
        gui::PressKey(*d.Window(), vk::Escape);
    });
    EXPECT_FALSE(EditColor("#FF000000").has_value());
    EXPECT_EQ(vgBrushDesignerForm, shared);
    shared->Close();
    // Closing takes effect on later turns of the loop: the global pointer is cleared, and the form
    // leaves the list of live forms. From here on shared is only compared as an address, never
    // dereferenced.
    ASSERT_TRUE(gui::WaitFor([] { return vgBrushDesignerForm == nullptr; }));
    ASSERT_TRUE(gui::WaitFor([&] {
        const auto& f = LiveForms();
        return std::find(f.begin(), f.end(), shared) == f.end();
    }));
}

// The window frame's grip sizes the designer, which stops at its minimum size (or at the size it
// was given, when that is smaller).
TEST_F(BrushDialogOnScreen, SizeGripStopsAtTheMinimumSize)
{
    TvgBrush brush(vgBrushSolid, 0xFF1F6FD1);
    ShowBrushDesigner(&brush, nullptr);
    TvgBrushDesign* d = vgBrushDesignerForm;
    ASSERT_NE(d, nullptr);
    TvgCustomScene& s = *d->vgBrushDesigner;
    ASSERT_TRUE(gui::WaitFor([&] { return s.PassCount() > 0; }));
    // The designer opens 335 wide, already under this minimum of 350, so 335 is the width it stops
    // at. In height the full 420 applies.
    EXPECT_EQ(d->MinWidth, 350);
    EXPECT_EQ(d->MinHeight, 420);
    // Looked up by type among everything below the frame; null when no grip is visible.
    const auto grip = [&]() -> TvgSizeGrip* {
        std::vector<TvgObject*> all;
        d->HudWindow1->AddObjectsToList(all);
        for (TvgObject* o : all)
            if (auto* g = dynamic_cast<TvgSizeGrip*>(o); g && g->Visible())
                return g;
        return nullptr;
    };
    ASSERT_NE(grip(), nullptr) << "the frame shows its size grip";
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    const auto drag = [&](int DX, int DY) {
        int x = 0, y = 0;
        // The grip moves with the corner, so its centre is worked out anew for every drag. A
        // failed assertion leaves only this lambda.
        ASSERT_TRUE(gui::CentreOf(s, *grip(), x, y));
        ws.InjectMouseMove(*d->Window(), x, y);
        ws.InjectMouseButton(*d->Window(), mbLeft, true, x, y);
        // Moves in four steps, as a hand would. The last is DX * 4 / 4, so rounding in the earlier
        // ones does not affect where the drag ends.
        for (int step = 1; step <= 4; ++step)
            ws.InjectMouseMove(*d->Window(), x + DX * step / 4, y + DY * step / 4);
        ws.InjectMouseButton(*d->Window(), mbLeft, false, x + DX, y + DY);
        gui::Settle();
    };
    struct Case {
        int dx, dy, width, height;
    };
    // The cases run in order, each from the size the last one left. From 335 by 420, adding 60 and
    // 40 gives 395 by 460; then 395 - 30 is 365, while 460 - 300 would be 160 and is held at 420.
    const Case cases[] = {
        {-200, -200, 335, 420},  // narrower than its minimum from the start: stays; not below 420 high
        {60, 40, 395, 460},
        {-30, -300, 365, 420},
    };
    for (const Case& c : cases) {
        drag(c.dx, c.dy);
        EXPECT_TRUE(gui::WaitFor([&] { return d->ClientWidth() == c.width && d->ClientHeight() == c.height; }))
            << c.dx << "," << c.dy << ": " << d->ClientWidth() << " x " << d->ClientHeight();
        // The frame is laid out from the form's new size, so its width is awaited separately.
        EXPECT_TRUE(gui::WaitFor([&] { return int(d->HudWindow1->Width()) == c.width; })) << "the frame follows";
    }
    gui::Settle();
    EXPECT_TRUE(gui::SaveScenePng(s, gui::ArtefactDir() / "brush-designer-resized.png"));
    // The designer was given the address of the local brush, so it is closed, and its closing
    // awaited, before the brush goes out of scope.
    d->Close();
    ASSERT_TRUE(gui::WaitFor([] { return vgBrushDesignerForm == nullptr; }));
}

}  // namespace
