// The library's dialogs (brush, colour, text input) over the window the user works in: each opens
// centred on it with the keyboard on its first control, so keys typed through the X server (as
// xdotool sends them) reach the dialog and Escape ends it. Runs once without a window manager and
// once under one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EventLoop.h"
#include "GuiDriver.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_brushdesign.h"
#include "vg_colordialog.h"
#include "vg_form.h"
#include "vg_inputdialog.h"
#include "vg_registration.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_textbox.h"

namespace {

class LibraryDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterControls();
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
        // The window the user works in, away from the display's centre.
        owner = std::make_unique<TvgForm>(nullptr);
        owner->SetBorderStyle(bsNone);
        owner->SetBounds(60, 80, 700, 560);
        auto* scene = new TvgScene(owner.get());
        scene->SetAlign(alClient);
        auto* root = new TvgRectangle(owner.get());
        root->Fill().SetSolidColor(0xFFF4F6F8);
        scene->AddObject(root);
        owner->Show();
        ASSERT_TRUE(gui::WaitFor([this] { return owner->Window() && scene_(owner.get())->PassCount() > 0; }));
        owner->Window()->SetFocus();
        ASSERT_EQ(gui::Run("xdotool windowfocus --sync " + std::to_string(owner->Window()->NativeId())), 0);
    }
    void TearDown() override
    {
        owner.reset();
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    static TvgCustomScene* scene_(TvgForm* f)
    {
        for (int i = 0; i < f->ComponentCount(); ++i)
            if (auto* s = dynamic_cast<TvgCustomScene*>(f->Component(i)))
                return s;
        return nullptr;
    }
    std::unique_ptr<TvgForm> owner;
};

TEST_F(LibraryDialogs, OpenCentredOnTheirOwnerWithTheKeyboardOnTheirFirstControl)
{
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"brush",
         [] {
             TvgBrushDialog d(nullptr);
             d.Execute();
         }},
        {"colour", [] { vgExecuteColorDialog({}); }},
        {"input",
         [] {
             std::string v = "name";
             vgInputQuery("New", "Enter a name:", v);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false, escaped = false;
        TWinRect at{};
        std::string focused;
        // Inside the dialog's modal loop, once it is drawn.
        std::function<void()> poll = [&] {
            TvgForm* dialog = nullptr;
            for (TvgForm* f : LiveForms())
                if (f->Modal() && f->Window())
                    dialog = f;
            TvgCustomScene* s = dialog ? scene_(dialog) : nullptr;
            if (!s || s->PassCount() == 0) {
                TEventLoop::Instance().Post(poll);
                return;
            }
            seen = true;
            gui::ScreenStill();
            at = dialog->Window()->ScreenBounds();
            focused = s->GetFocused() ? s->GetFocused()->ClassName() : "";
            EXPECT_EQ(gui::Run("xdotool key Escape"), 0);
            escaped = gui::WaitFor([dialog] { return !dialog->Modal() || dialog->ModalResult() != mrNone; }, 3000);
            if (!escaped)
                dialog->SetModalResult(mrCancel);
        };
        TEventLoop::Instance().Post(poll);
        c.run();
        ASSERT_TRUE(seen);
        // Under a window manager too: the frame goes round the client area where it was placed.
        const TWinRect o = owner->Window()->ScreenBounds();
        EXPECT_NEAR((at.Left + at.Right) / 2, (o.Left + o.Right) / 2, 1) << "not centred on its owner";
        EXPECT_NEAR((at.Top + at.Bottom) / 2, (o.Top + o.Bottom) / 2, 1) << "not centred on its owner";
        EXPECT_NE(focused, "") << "no control has the keyboard";
        EXPECT_TRUE(escaped) << "Escape typed did not reach the dialog";
    }
}

// Cells of the focus accent (a strong blue) in a band of 3 cells round the object's rect.
int AccentCellsRound(const gui::TPicture& p, TvgVisualObject& o)
{
    const TvgRect r = o.AbsoluteRect();
    int n = 0;
    for (int y = int(r.Top) - 3; y < int(r.Bottom) + 3; ++y)
        for (int x = int(r.Left) - 3; x < int(r.Right) + 3; ++x) {
            const bool inner =
                x >= int(r.Left) + 3 && x < int(r.Right) - 3 && y >= int(r.Top) + 3 && y < int(r.Bottom) - 3;
            if (inner || x < 0 || y < 0 || x >= p.Width || y >= p.Height)
                continue;
            const uint32_t c = p.At(x, y);
            const int red = (c >> 16) & 0xFF, blue = c & 0xFF;
            if (blue > 150 && blue - red > 60)
                ++n;
        }
    return n;
}

// The colour dialog opens with the keyboard on its colour text, ringed and all of it chosen: what is
// typed replaces it at once. Text that is no colour is refused and the colour stays; six digits
// are a colour with or without "#".
TEST_F(LibraryDialogs, ColourDialogTakesTypedColoursAtOnceAndRefusesNumbers)
{
    const struct {
        const char* typed;
        uint32_t color;
    } cases[] = {
        {"ff0000", 0xFFFF0000},
        {"255", 0xFF336699},
        {"12345", 0xFF336699},
        {"#123456", 0xFF123456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        int ring = -1;
        uint32_t swatch = 0;
        std::string shown;
        std::function<void()> poll = [&] {
            TvgForm* dialog = nullptr;
            for (TvgForm* f : LiveForms())
                if (f->Modal() && f->Window() && f->FindComponent("ColorDialog"))
                    dialog = f;
            TvgCustomScene* s = dialog ? scene_(dialog) : nullptr;
            if (!s || s->PassCount() == 0) {
                TEventLoop::Instance().Post(poll);
                return;
            }
            auto* d = dynamic_cast<TvgColorDialog*>(dialog->FindComponent("ColorDialog"));
            auto* fresh = dynamic_cast<TvgVisualObject*>(d->FindComponent("NewColor"));
            gui::RunFor(300);
            gui::WaitFor(gui::AnimationsAtRest);
            gui::Settle();
            const gui::TPicture opened = gui::Composed(*dialog->Window());
            ring = AccentCellsRound(opened, *d->HexBox());
            if (c.color == 0xFFFF0000)
                gui::SavePng(opened,
                             gui::ArtefactDir() /
                                 ("colour-dialog-opened" +
                                  std::string(WindowManagerName().empty() ? "" : "-" + WindowManagerName()) + ".png"));
            EXPECT_EQ(gui::Run(std::string("xdotool type --delay 30 '") + c.typed + "'"), 0);
            EXPECT_EQ(gui::Run("xdotool key Tab"), 0);
            gui::RunFor(300);
            gui::WaitFor(gui::AnimationsAtRest);
            gui::Settle();
            const TvgRect r = fresh->AbsoluteRect();
            swatch = gui::Composed(*dialog->Window()).At(int(r.Left + r.Right) / 2, int(r.Top + r.Bottom) / 2);
            shown = d->HexBox()->Text();
            EXPECT_EQ(gui::Run("xdotool key Return"), 0);
            if (!gui::WaitFor([dialog] { return dialog->ModalResult() != mrNone; }, 3000))
                dialog->SetModalResult(mrCancel);
        };
        TEventLoop::Instance().Post(poll);
        TvgColorDialogOptions o;
        o.Color = 0xFF336699;
        const TvgColorDialogResult result = vgExecuteColorDialog(o);
        EXPECT_GT(ring, 20) << "no ring on the colour text at open";
        EXPECT_EQ(swatch, c.color) << std::hex << swatch << " shown as new";
        EXPECT_EQ(shown, vgColorToStr(c.color));
        EXPECT_TRUE(result.Confirmed) << "Enter did not reach the dialog";
        EXPECT_EQ(result.Color, c.color) << std::hex << result.Color;
    }
}

}  // namespace
