// The colour button's dialog and the path designer in real windows, driven as a person would:
// the colour chosen in the dialog comes back to the button (opaque), Esc changes nothing; the
// path designer previews the typed path, Cancel leaves the caller's path as it was and OK takes
// the text. Both are compared with reference pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_brushdesign.h"
#include "vg_colorbutton.h"
#include "vg_colordialog.h"
#include "vg_form.h"
#include "vg_lists.h"
#include "vg_memo.h"
#include "vg_path.h"
#include "vg_pathdesigner.h"
#include "vg_registration.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_tabs.h"
#include "vg_textbox.h"

using gui::When;

namespace {

class DesignerWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterControls();
    }
    void TearDown() override
    {
        form.reset();
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }

    // The scene of the live form holding a component of that name, once shown and painted.
    static TvgScene* ShownSceneWith(const char* Name)
    {
        for (TvgForm* f : LiveForms()) {
            auto* o = dynamic_cast<TvgObject*>(f->FindComponent(Name));
            if (!o || !f->Window() || !f->Window()->Visible())
                continue;
            auto* s = dynamic_cast<TvgScene*>(o->Scene());
            if (s && s->PassCount() > 0)
                return s;
        }
        return nullptr;
    }

    // The focused box's caret blinks: its place is left out of pictures.
    static std::vector<TWinRect> Blinking(TvgCustomScene& Scene)
    {
        TvgVisualObject* focused = Scene.Focused();
        if (!focused || !focused->Caret())
            return {};
        const TvgRect r = focused->Caret()->AbsoluteRect();
        return {{int(r.Left) - 1, int(r.Top) - 1, int(r.Right) + 2, int(r.Bottom) + 2}};
    }
    static void MatchReference(TvgScene& Scene, const std::string& Name)
    {
        gui::WaitFor(gui::AnimationsAtRest);
        gui::Settle();
        const gui::TPicture mine = gui::ScenePicture(Scene);
        gui::SavePng(mine, gui::ArtefactDir() / Name);
        const auto reference = std::filesystem::path(JEK_FIXTURES) / "pictures" / Name;
        if (const char* u = std::getenv("JEK_UPDATE_REFERENCES"); u && *u == '1') {
            ASSERT_TRUE(gui::SavePng(mine, reference));
        }
        gui::TPicture expected;
        ASSERT_TRUE(gui::LoadPng(reference, expected)) << reference;
        const std::string diff = gui::CompareBySquares(mine, expected, 8, Blinking(Scene));
        EXPECT_TRUE(diff.empty()) << Name << ": " << diff;
    }

    // A small window with one colour button "Swatch" of that colour, shown and painted; nullptr when
    // it never painted.
    TvgColorButton* ShowSwatch(const std::string& Color, TvgScene*& Scene)
    {
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBounds(60, 60, 200, 80);
        form->SetBorderStyle(bsNone);
        Scene = new TvgScene(form.get());
        Scene->SetAlign(alClient);
        auto* root = new TvgBackground(form.get());
        Scene->AddObject(root);
        auto* button = new TvgColorButton(form.get());
        button->SetName("Swatch");
        button->SetBounds(20, 20, 60, 21);
        root->AddObject(button);
        button->SetColor(Color);
        form->Show();
        TvgScene* s = Scene;
        return gui::WaitFor([s] { return s->PassCount() > 0; }) ? button : nullptr;
    }

    std::unique_ptr<TvgForm> form;
};

TEST_F(DesignerWindows, ColourButtonTakesTheColourChosenInItsDialog)
{
    TvgScene* scene = nullptr;
    TvgColorButton* button = ShowSwatch("#80112233", scene);
    ASSERT_NE(button, nullptr);
    int changes = 0;
    button->OnChange = [&](TPersistent*) { ++changes; };

    bool picked = false;
    When([] { return ShownSceneWith("ColorDialog") != nullptr; },
         [&] {
             TvgScene* dialog = ShownSceneWith("ColorDialog");
             EXPECT_EQ(gui::TextOf(*gui::FindObject(*dialog, "HexBox")), "#FF112233") << "the dialog starts opaque";
             MatchReference(*dialog, "color-dialog.png");
             ASSERT_TRUE(gui::ClickObject(*dialog, "HexBox"));
             gui::PressKey(*dialog->Window(), 'A', ssCtrl);
             gui::TypeText(*dialog->Window(), "#2E9E5B");
             ASSERT_TRUE(gui::ClickObject(*dialog, "OkButton"));
             picked = true;
         });
    ASSERT_TRUE(gui::ClickObject(*scene, "Swatch"));
    ASSERT_TRUE(gui::WaitFor([&] { return picked && button->Color() == "#FF2E9E5B"; })) << button->Color();
    EXPECT_EQ(changes, 1);

    // Esc cancels: nothing changes and nothing fires.
    bool cancelled = false;
    When([] { return ShownSceneWith("ColorDialog") != nullptr; },
         [&] {
             TvgScene* dialog = ShownSceneWith("ColorDialog");
             ASSERT_TRUE(gui::ClickObject(*dialog, "HexBox"));
             gui::TypeText(*dialog->Window(), "0000FF");
             gui::PressKey(*dialog->Window(), vk::Escape);
             cancelled = true;
         });
    ASSERT_TRUE(gui::ClickObject(*scene, "Swatch"));
    ASSERT_TRUE(gui::WaitFor([&] { return cancelled && ShownSceneWith("ColorDialog") == nullptr; }));
    EXPECT_EQ(button->Color(), "#FF2E9E5B");
    EXPECT_EQ(changes, 1);
}

// With UseStandardDialog off the button runs the brush dialog on its colour, only the Solid tab
// shown; the alpha of the colour chosen there is kept.
TEST_F(DesignerWindows, ColourButtonWithoutTheStandardDialogRunsTheBrushDialog)
{
    TvgScene* scene = nullptr;
    TvgColorButton* button = ShowSwatch("#80FF0000", scene);
    ASSERT_NE(button, nullptr);
    button->SetUseStandardDialog(false);
    int changes = 0;
    button->OnChange = [&](TPersistent*) { ++changes; };

    const auto designer = [] {
        for (TvgForm* f : LiveForms())
            if (auto* d = dynamic_cast<TvgBrushDesign*>(f);
                d && d->Modal() && d->Window() && d->Window()->Visible() && d->vgBrushDesigner->PassCount() > 0)
                return d;
        return static_cast<TvgBrushDesign*>(nullptr);
    };
    struct {
        const char* typed;  // nullptr: Esc
        const char* after;
        int changes;
    } runs[] = {
        {"#C000FF00", "#C000FF00", 1},
        {nullptr, "#C000FF00", 1},
    };
    for (const auto& k : runs) {
        bool ran = false;
        When([&] { return designer() != nullptr; },
             [&] {
                 TvgBrushDesign& d = *designer();
                 TvgCustomScene& s = *d.vgBrushDesigner;
                 EXPECT_TRUE(gui::IsShown(*d.tabSolid));
                 for (TvgTabItem* t : {d.tabNone, d.tabGradient, d.tabBitmap, d.tabRes})
                     EXPECT_FALSE(gui::IsShown(*t)) << t->Text();
                 EXPECT_FALSE(gui::IsShown(*d.brushList));
                 EXPECT_EQ(d.textSolidHex->Text(), button->Color()) << "the button's colour, alpha and all";
                 if (k.typed) {
                     EXPECT_TRUE(gui::KeyToObject(s, "textSolidHex", 'A', ssCtrl));
                     gui::TypeText(*d.Window(), k.typed);
                     gui::PressKey(*d.Window(), vk::Tab);
                     EXPECT_TRUE(gui::WaitFor([&] { return d.Brush()->GetColor() == k.typed; }))
                         << d.Brush()->GetColor();
                     MatchReference(*dynamic_cast<TvgScene*>(&s), "brush-dialog-solid-only.png");
                     EXPECT_TRUE(gui::ClickObject(s, "btnOK"));
                 } else {
                     EXPECT_TRUE(gui::ClickObject(s, "solidQuad"));
                     gui::PressKey(*d.Window(), vk::Escape);
                 }
                 ran = true;
             });
        ASSERT_TRUE(gui::ClickObject(*scene, "Swatch"));
        ASSERT_TRUE(gui::WaitFor([&] { return ran && designer() == nullptr; }));
        EXPECT_EQ(button->Color(), k.after);
        EXPECT_EQ(changes, k.changes);
    }
}

TEST_F(DesignerWindows, PathDesignerPreviewsTypedTextAndOnlyOkChangesThePath)
{
    TvgPathData path;
    path.SetData("M 0,0 L 20,0 L 20,20 Z");
    const std::string before = path.GetData();

    auto designer = [] {
        for (TvgForm* f : LiveForms())
            if (auto* d = dynamic_cast<TvgPathDataDesigner*>(f);
                d && d->Window() && d->Window()->Visible() && d->vgScene1->PassCount() > 0)
                return d;
        return static_cast<TvgPathDataDesigner*>(nullptr);
    };
    // Types the text over the memo's, then Tab: the memo reports the change when it loses the focus.
    auto typeOver = [](TvgPathDataDesigner& D, const std::string& Text) {
        EXPECT_TRUE(gui::ClickObject(*D.vgScene1, "PathData"));
        gui::PressKey(*D.Window(), 'A', ssCtrl);
        gui::TypeText(*D.Window(), Text);
        gui::PressKey(*D.Window(), vk::Tab);
    };

    struct {
        const char* typed;
        bool ok;
        std::string after;
    } runs[] = {
        {"M 0,0 L 10,10 Z", false, before},
        {"M 0,0 L 10,10 Z", true, "M 0,0 L 10,10 Z "},
    };
    for (const auto& k : runs) {
        bool ran = false;
        When([&] { return designer() != nullptr; },
             [&] {
                 TvgPathDataDesigner& d = *designer();
                 EXPECT_EQ(d.PathData->Text(), path.GetData()) << "the caller's path is in the memo";
                 typeOver(d, k.typed);
                 EXPECT_TRUE(gui::WaitFor([&] { return d.previewPath->Data().PathData.size() == 3; }))
                     << d.previewPath->Data().GetData();
                 // A diagonal: from the top-left to the bottom-right corner of the preview.
                 const auto& p = d.previewPath->Data().PathData;
                 EXPECT_EQ(p[0].Point.X, 0);
                 EXPECT_EQ(p[1].Point.X, 10);
                 EXPECT_EQ(p[1].Point.Y, 10);
                 if (!k.ok)
                     MatchReference(*d.vgScene1, "path-designer.png");
                 EXPECT_TRUE(gui::ClickObject(*d.vgScene1, k.ok ? "Button2" : "Button3"));
                 ran = true;
             });
        EXPECT_EQ(vgEditPathData(path), k.ok);
        EXPECT_TRUE(ran);
        EXPECT_EQ(path.GetData(), k.after) << k.typed;
    }
}

}  // namespace
