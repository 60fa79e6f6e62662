// Enter typed on the display's keyboard (xdotool) into a form with a default button: the focused
// editor sees it first. A memo breaks its line, a spin box and a colour's hex box commit what was
// typed before the default button reads them; checked on the drawn pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "EventLoop.h"
#include "GuiDriver.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_brushdesign.h"
#include "vg_buttons.h"
#include "vg_colorcontrols.h"
#include "vg_colordialog.h"
#include "vg_colors.h"
#include "vg_form.h"
#include "vg_memo.h"
#include "vg_registration.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_spinbox.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"

namespace {

// Real input through the X server: the window gets the keyboard, the pointer clicks at a point
// of the object, keys are typed by name.
bool XFocus(TWindow& w)
{
    return gui::Run("xdotool windowfocus --sync " + std::to_string(w.NativeId())) == 0;
}

bool XClick(TvgCustomScene& scene, TvgVisualObject& object, float FX = 0.5f, float FY = 0.5f)
{
    int x = 0, y = 0;
    if (!gui::CentreOf(scene, object, x, y) || !scene.Window())
        return false;
    const TWinRect b = scene.Window()->ScreenBounds();
    x += b.Left + int((FX - 0.5f) * object.Width());
    y += b.Top + int((FY - 0.5f) * object.Height());
    return gui::Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1") == 0;
}

bool XType(const std::string& text)
{
    return gui::Run("xdotool type --delay 20 '" + text + "'") == 0;
}
bool XKey(const std::string& keys)
{
    return gui::Run("xdotool key --delay 20 " + keys) == 0;
}

bool IsInk(uint32_t c)
{
    return ((c >> 16) & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128 && (c & 0xFF) < 128;
}

// Dark text cells of the window's picture inside a scene rectangle.
int InkIn(TWindow& w, float Left, float Top, float Right, float Bottom)
{
    const gui::TPicture p = gui::Composed(w);
    int n = 0;
    for (int y = std::max(0, int(Top)); y < std::min(p.Height, int(Bottom)); ++y)
        for (int x = std::max(0, int(Left)); x < std::min(p.Width, int(Right)); ++x)
            n += IsInk(p.At(x, y));
    return n;
}

class EnterKeyOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterControls();
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
        FILE* p = popen("xdotool getmouselocation 2>/dev/null", "r");
        int x = 0, y = 0;
        if (p) {
            if (std::fscanf(p, "x:%d y:%d", &x, &y) != 2)
                x = y = 0;
            pclose(p);
        }
        pointerAtStart = std::to_string(x) + " " + std::to_string(y);
    }
    void TearDown() override
    {
        // The display's pointer goes back where it was: later tests' pictures see no hover of ours.
        gui::Run("xdotool mousemove " + pointerAtStart + " >/dev/null 2>&1");
        form.reset();
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    // A form with a default button "OK" under whatever the test puts on its root.
    void MakeForm()
    {
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBounds(80, 80, 300, 200);
        form->SetBorderStyle(bsNone);
        scene = new TvgScene(form.get());
        scene->SetAlign(alClient);
        root = new TvgBackground(form.get());
        root->SetFill(TvgBrush(vgBrushSolid, 0xFFF4F6F8));
        scene->AddObject(root);
        ok = new TvgButton(form.get());
        ok->SetName("OkButton");
        ok->SetText("OK");
        ok->SetDefault(true);
        ok->SetBounds(200, 160, 80, 26);
        root->AddObject(ok);
    }
    void ShowForm()
    {
        form->Show();
        ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0; }));
        ASSERT_TRUE(XFocus(*form->Window()));
    }
    std::string pointerAtStart = "0 0";
    std::unique_ptr<TvgForm> form;
    TvgScene* scene = nullptr;
    TvgBackground* root = nullptr;
    TvgButton* ok = nullptr;
};

TEST_F(EnterKeyOnScreen, AMemoGetsANewLineNotTheDefaultButton)
{
    MakeForm();
    auto* memo = new TvgMemo(form.get());
    memo->SetName("Notes");
    memo->SetBounds(20, 20, 260, 120);
    root->AddObject(memo);
    int clicks = 0;
    ok->OnClick = [&clicks](TPersistent*) { ++clicks; };
    ShowForm();
    ASSERT_TRUE(XClick(*scene, *memo));
    ASSERT_TRUE(gui::WaitFor([&] { return memo->IsFocused(); }));
    ASSERT_TRUE(XType("first"));
    ASSERT_TRUE(XKey("Return"));
    ASSERT_TRUE(XType("second"));
    ASSERT_TRUE(gui::WaitFor([&] { return memo->Lines().GetCount() == 2 && memo->Lines().Get(1) == "second"; }))
        << memo->Lines().GetCount();
    gui::Settle();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(memo->Lines().Get(0), "first");
    gui::SaveWindowPng(*scene, gui::ArtefactDir() / "enter-memo.png");
    // Both lines are drawn: ink in the band of each, one line height apart.
    const float lineH = memo->Font()->Size() * 1.2f;
    EXPECT_GT(InkIn(*form->Window(), 24, 22, 200, 22 + lineH), 10);
    EXPECT_GT(InkIn(*form->Window(), 24, 22 + lineH, 200, 22 + 2 * lineH), 10);
}

TEST_F(EnterKeyOnScreen, ASpinBoxCommitsItsTextBeforeTheDefaultButtonActs)
{
    MakeForm();
    auto* spin = new TvgSpinBox(form.get());
    spin->SetName("Weight");
    spin->SetBounds(20, 20, 140, 24);
    spin->SetMax(100);
    spin->SetValueType(vgValueFloat);
    spin->SetDecimalDigits(2);
    root->AddObject(spin);
    // The form shows what the button read, beside the same text drawn as it should be.
    auto label = [&](float Y, const std::string& Text) {
        auto* l = new TvgLabel(form.get());
        l->SetBounds(20, Y, 120, 20);
        l->SetTextAlign(vgTextAlignNear);
        l->SetText(Text);
        root->AddObject(l);
        return l;
    };
    TvgLabel* read = label(60, "");
    label(90, "12.55");
    std::optional<float> seen;
    ok->OnClick = [&](TPersistent*) {
        seen = spin->Value();
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", double(spin->Value()));
        read->SetText(text);
    };
    ShowForm();
    ASSERT_TRUE(XClick(*scene, *spin, 0.3f));
    ASSERT_TRUE(gui::WaitFor([&] { return spin->IsFocused(); }));
    ASSERT_TRUE(XKey("ctrl+a"));
    ASSERT_TRUE(XType("12.55"));
    ASSERT_TRUE(XKey("Return"));
    ASSERT_TRUE(gui::WaitFor([&] { return seen.has_value(); }));
    EXPECT_FLOAT_EQ(*seen, 12.55f);
    gui::Settle();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->UpdateRects().empty(); }));
    gui::SaveWindowPng(*scene, gui::ArtefactDir() / "enter-spinbox.png");
    const gui::TPicture p = gui::Composed(*form->Window());
    int differ = 0, ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 140; ++x) {
            differ += p.At(x, 60 + y) != p.At(x, 90 + y);
            ink += IsInk(p.At(x, 60 + y));
        }
    EXPECT_GT(ink, 10);
    EXPECT_EQ(differ, 0) << "the value the button read is not the one typed";
}

// The first column of ink of the window's picture inside a scene rectangle, or -1.
int FirstInkColumn(TWindow& w, int Left, int Top, int Right, int Bottom)
{
    const gui::TPicture p = gui::Composed(w);
    for (int x = std::max(0, Left); x < std::min(p.Width, Right); ++x)
        for (int y = std::max(0, Top); y < std::min(p.Height, Bottom); ++y)
            if (IsInk(p.At(x, y)))
                return x;
    return -1;
}

// A spin box's centred text stays where it stands when the box takes the focus by a click and
// when keys move the caret or select in it.
TEST_F(EnterKeyOnScreen, ASpinBoxKeepsItsTextWhereItStandsWhileEdited)
{
    MakeForm();
    auto* spin = new TvgSpinBox(form.get());
    spin->SetName("Delay");
    spin->SetBounds(20, 20, 160, 24);
    spin->SetMax(6000);
    spin->SetValueType(vgValueFloat);
    spin->SetDecimalDigits(1);
    spin->SetValue(12.5f);
    spin->SetShowCaret(false);  // the text alone is looked at
    root->AddObject(spin);
    ShowForm();
    auto column = [&] {
        gui::Settle();
        gui::WaitFor([&] { return scene->UpdateRects().empty(); });
        // Between the two buttons, clear of the caret's column at the text's left edge.
        return FirstInkColumn(*form->Window(), 20 + 26, 24, 20 + 160 - 26, 40);
    };
    const int idle = column();
    ASSERT_GT(idle, 0) << "no text drawn";
    struct Step {
        const char* what;
        std::function<bool()> act;
    } steps[] = {
        {"a click gives it the focus",
         [&] { return XClick(*scene, *spin, 0.8f) && gui::WaitFor([&] { return spin->IsFocused(); }); }},
        {"End", [] { return XKey("End"); }},
        {"Home", [] { return XKey("Home"); }},
        {"Right", [] { return XKey("Right"); }},
        {"shift+End", [] { return XKey("shift+End"); }},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(s.act()) << s.what;
        const int now = column();
        gui::SaveWindowPng(*scene, gui::ArtefactDir() / "spinbox-edited.png");
        EXPECT_NEAR(now, idle, 1) << "after " << s.what << " the text moved from x " << idle << " to x " << now;
    }
}

TEST_F(EnterKeyOnScreen, TheBrushDialogReturnsTheColourTypedInItsHexBox)
{
    // The caller shows the colour it got on a swatch.
    MakeForm();
    auto* swatch = new TvgRectangle(form.get());
    swatch->SetBounds(20, 20, 60, 60);
    swatch->Fill().SetSolidColor(0xFF336699);
    root->AddObject(swatch);
    ShowForm();
    bool drove = false;
    gui::When(
        [&] {
            for (TvgForm* f : LiveForms())
                if (auto* d = dynamic_cast<TvgBrushDesign*>(f);
                    d && d->Modal() && d->Window() && d->Visible() && d->vgBrushDesigner->PassCount() > 0)
                    return true;
            return false;
        },
        [&] {
            for (TvgForm* f : LiveForms())
                if (auto* d = dynamic_cast<TvgBrushDesign*>(f); d && d->Modal()) {
                    EXPECT_TRUE(XFocus(*d->Window()));
                    EXPECT_TRUE(XClick(*d->vgBrushDesigner, *d->textSolidHex));
                    EXPECT_TRUE(gui::WaitFor([&] { return d->textSolidHex->IsFocused(); }));
                    EXPECT_TRUE(XKey("ctrl+a"));
                    EXPECT_TRUE(XType("#FF2E9E5B"));
                    EXPECT_TRUE(XKey("Return"));
                    drove = true;
                    return;
                }
        });
    const std::optional<std::string> chosen = EditColor("#FF336699");
    ASSERT_TRUE(drove);
    ASSERT_TRUE(chosen.has_value()) << "Enter did not close the dialog with OK";
    swatch->Fill().SetColor(*chosen);
    gui::Settle();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->UpdateRects().empty(); }));
    gui::SaveWindowPng(*scene, gui::ArtefactDir() / "enter-brush-hex.png");
    EXPECT_EQ(gui::Composed(*form->Window()).At(50, 50), 0xFF2E9E5Bu) << *chosen;
}

// Colour text that is no colour ("255", "12345"), typed and Entered: the colour dialog stays open
// with the colour it holds written out again and marked, to be typed over; the combo colour box's
// text shows the colour the box holds, not the refused text.
TEST_F(EnterKeyOnScreen, RefusedColourTextIsMarkedAndTheColourHeldShown)
{
    MakeForm();
    auto* combo = new TvgComboColorBox(form.get());
    combo->SetBounds(20, 20, 80, 22);
    combo->SetColor("#FF336699");
    root->AddObject(combo);
    ShowForm();
    const std::string held = vgColorToStr(0xFF336699);

    bool refused = false;
    std::string hexAfter;
    int markedAfter = -1;
    gui::When(
        [] {
            for (TvgForm* f : LiveForms())
                if (f->FindComponent("ColorDialog") && f->Modal() && f->Window() && f->Window()->Visible())
                    return true;
            return false;
        },
        [&] {
            TvgForm* f = nullptr;
            for (TvgForm* g : LiveForms())
                if (g->FindComponent("ColorDialog") && g->Modal())
                    f = g;
            auto* d = dynamic_cast<TvgColorDialog*>(f->FindComponent("ColorDialog"));
            // Mapped a moment after it is shown: the keyboard is handed to it once it can take it.
            EXPECT_TRUE(gui::WaitFor([&] { return gui::Placed(*f->Window()) && XFocus(*f->Window()); }, 5000));
            EXPECT_TRUE(gui::WaitFor([&] { return d->HexBox()->IsFocused() && d->HexBox()->SelLength() > 0; }));
            EXPECT_TRUE(XType("255"));
            EXPECT_TRUE(XKey("Return"));
            gui::RunFor(300);
            refused = f->ModalResult() == mrNone;
            hexAfter = d->HexBox()->Text();
            markedAfter = d->HexBox()->SelLength();
            gui::Settle();
            gui::SavePng(gui::Composed(*f->Window()), gui::ArtefactDir() / "colour-dialog-refused-text.png");
            EXPECT_TRUE(XKey("Escape"));
            if (!gui::WaitFor([f] { return f->ModalResult() != mrNone; }, 3000))
                f->SetModalResult(mrCancel);
        });
    TvgColorDialogOptions o;
    o.Color = 0xFF336699;
    const TvgColorDialogResult r = vgExecuteColorDialog(o);
    EXPECT_TRUE(refused) << "Enter on refused text closed the dialog";
    EXPECT_FALSE(r.Confirmed);
    EXPECT_EQ(hexAfter, held);
    EXPECT_EQ(markedAfter, int(held.size())) << "the text is not marked to be typed over";

    // The combo box: opened by the mouse, its text typed over and Entered.
    ASSERT_TRUE(XClick(*scene, *combo));
    ASSERT_TRUE(gui::WaitFor([&] { return combo->IsOpen(); }));
    TvgTextBox* text = combo->ColorText();
    auto* popupScene = dynamic_cast<TvgCustomScene*>(text->Scene()->GetComponent());
    ASSERT_NE(popupScene, nullptr);
    ASSERT_TRUE(gui::WaitFor([&] { return popupScene->PassCount() > 0; }));
    ASSERT_TRUE(XClick(*popupScene, *text));
    ASSERT_TRUE(gui::WaitFor([&] { return text->IsFocused(); }));
    EXPECT_TRUE(XKey("ctrl+a"));
    EXPECT_TRUE(XType("12345"));
    EXPECT_TRUE(XKey("Return"));
    gui::Settle();
    EXPECT_EQ(combo->Color(), "#FF336699");
    EXPECT_EQ(text->Text(), combo->Color()) << "the box shows text beside a swatch of another colour";
    EXPECT_EQ(text->SelLength(), int(text->Text().size()));
    gui::SavePng(gui::Composed(*popupScene->Window()), gui::ArtefactDir() / "combo-colour-refused-text.png");
    EXPECT_TRUE(XKey("Escape"));
}

}  // namespace
