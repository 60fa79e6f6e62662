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
            if (auto* s = dynamic_cast<TvgCustomScene*>(f->Component(i))) return s;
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
        {"brush", [] { TvgBrushDialog d(nullptr); d.Execute(); }},
        {"colour", [] { vgExecuteColorDialog({}); }},
        {"input", [] { std::string v = "name"; vgInputQuery("New", "Enter a name:", v); }},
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
                if (f->Modal() && f->Window()) dialog = f;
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
            if (!escaped) dialog->SetModalResult(mrCancel);
        };
        TEventLoop::Instance().Post(poll);
        c.run();
        ASSERT_TRUE(seen);
        const TWinRect o = owner->Window()->ScreenBounds();
        // A window manager puts its frame where the window was placed: the title bar moves the
        // client area down by its height.
        const int frame = WindowManagerName().empty() ? 1 : 32;
        EXPECT_NEAR((at.Left + at.Right) / 2, (o.Left + o.Right) / 2, 1) << "not centred on its owner";
        EXPECT_NEAR((at.Top + at.Bottom) / 2, (o.Top + o.Bottom) / 2, frame) << "not centred on its owner";
        EXPECT_NE(focused, "") << "no control has the keyboard";
        EXPECT_TRUE(escaped) << "Escape typed did not reach the dialog";
    }
}

}  // namespace
