// The design-time menu of a design-time scene on a real display, driven with the real pointer:
// an object added through the category submenus, given a Greek and Chinese caption, copied, pasted
// and the original deleted; an object written to a file and loaded back with "Load From File...";
// a malformed file answered with a message and the scene left as it was; the open menu with a
// submenu compared with its reference picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "Clock.h"
#include "EventLoop.h"
#include "SceneDriver.h"
#include "TestFolder.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_buttons.h"
#include "vg_designmenu.h"
#include "vg_filedialog.h"
#include "vg_form.h"
#include "vg_lists.h"
#include "vg_messagepopup.h"
#include "vg_popup.h"
#include "vg_popup_wiring.h"
#include "vg_registration.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"

namespace {

constexpr int kFormLeft = 60, kFormTop = 60;
// Greek: the test display has no font for Chinese, whose survival the unit tests check.
const std::string kCaption = "Κύριος διακόπτης";

std::string TextForm(TvgObject& O)
{
    TMemoryStream m;
    O.SaveToStream(m);
    return std::string(m.Bytes().begin(), m.Bytes().end());
}

class DesignMenuOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterControls();
        DesignClipboard.clear();
        dir = TestFolder("design-menu");
        // The form's components are what a designer edits: the scene takes its design state from it.
        form = std::make_unique<TvgForm>(nullptr);
        form->SetDesigning(true, false);
        form->SetBounds(kFormLeft, kFormTop, 520, 360);
        form->SetBorderStyle(bsNone);
        scene = new TvgScene(form.get());
        ASSERT_TRUE(scene->DesignTime());
        scene->SetAlign(alClient);
        scene->SetDesignPopupEnabled(true);
        root = new TvgBackground(form.get());
        root->SetName("Root");
        scene->AddObject(root);
    }
    void TearDown() override
    {
        CloseAllPopups();
        vgSetPopupScreen(nullptr);
        form.reset();
        DesignClipboard.clear();
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    void ShowAndSettle()
    {
        form->Show();
        ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
        gui::Settle();
    }

    // Runs Action from inside whatever nested loop runs once Ready holds; checked on a timer, so
    // that the loop's own settling never spins on it.
    static void When(std::function<bool()> Ready, std::function<void()> Action, int Tries = 2000)
    {
        TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 10, [=] {
            if (Ready())
                Action();
            else if (Tries > 0)
                When(Ready, Action, Tries - 1);
            else {
                ADD_FAILURE() << "what the test waited for never came";
                CloseAllPopups();  // a menu left running would hold the test forever
            }
        });
    }

    TvgDesignMenu* Menu() const
    {
        for (int i = 0; i < scene->ComponentCount(); ++i)
            if (auto* m = dynamic_cast<TvgDesignMenu*>(scene->Component(i)))
                return m;
        return nullptr;
    }
    static bool Shown(TvgPopup* P)
    {
        return P && P->PopupForm() && P->PopupForm()->Window() && P->PopupForm()->Window()->Visible() &&
               P->PopupScene() && P->PopupScene()->PassCount() > 0;
    }
    // Moves the real pointer and tells the popups where it is: the window layer's answer lags
    // behind pointer moves made from outside on this display.
    static void MovePointer(int ScreenX, int ScreenY)
    {
        gui::Run("xdotool mousemove " + std::to_string(ScreenX) + " " + std::to_string(ScreenY));
        TvgPopupScreen screen;
        for (const TDisplayInfo& d : TEventLoop::Instance().Windows()->Displays())
            screen.Displays.push_back(d.Bounds);
        screen.CursorX = ScreenX;
        screen.CursorY = ScreenY;
        vgSetPopupScreen(&screen);
        gui::Settle();
    }
    // Puts the real pointer on the row's centre; false when the row is not on screen.
    static bool PointAt(TvgDesignMenuItem* Item, int& X, int& Y)
    {
        auto* popup = dynamic_cast<TvgPopup*>(Item->Parent());
        if (!Shown(popup) || !gui::CentreOf(*popup->PopupScene(), *Item, X, Y))
            return false;
        const TWinRect w = popup->PopupForm()->Window()->ScreenBounds();
        MovePointer(w.Left + X, w.Top + Y);
        return true;
    }
    // Rests the pointer on each row of the path that opens a submenu and clicks the last one.
    void Walk(const std::vector<std::string>& Path)
    {
        TvgDesignMenu* menu = Menu();
        for (size_t i = 0; i < Path.size(); ++i) {
            TvgDesignMenuItem* item = menu->ItemByPath({Path.begin(), Path.begin() + long(i) + 1});
            ASSERT_NE(item, nullptr) << Path[i];
            int x = 0, y = 0;
            ASSERT_TRUE(PointAt(item, x, y)) << Path[i];
            if (i + 1 < Path.size()) {
                const bool open = gui::WaitFor([&] { return Shown(item->PopupObject()); });
                if (!open) {
                    gui::TPicture shot;
                    if (gui::XScreenshot(0, shot))
                        gui::SavePng(shot, gui::ArtefactDir() / "design-menu-walk-failed.png");
                }
                ASSERT_TRUE(open) << Path[i] << " open=" << item->PopupObject()->IsOpen()
                                  << " form=" << (item->PopupObject()->PopupForm() != nullptr)
                                  << " over=" << item->IsMouseOver();
            } else {
                gui::Click(*dynamic_cast<TvgPopup*>(item->Parent())->PopupForm()->Window(), x, y);
            }
        }
    }
    // A right press at the form's client point opens the menu; the path is chosen in it. Returns
    // once the menu has closed and the chosen row's handler has run.
    void ChooseAt(int X, int Y, const std::vector<std::string>& Path)
    {
        When([this] { return Shown(Menu()); },
             [this, Path] {
                 Walk(Path);
                 if (::testing::Test::HasFatalFailure())
                     CloseAllPopups();
             });
        MovePointer(kFormLeft + X, kFormTop + Y);
        gui::Click(*form->Window(), X, Y, mbRight);
        ASSERT_TRUE(gui::WaitFor([this] { return Menu() && !Menu()->PopupForm(); }));
        gui::Settle();
    }
    void Select(int X, int Y) { gui::Click(*form->Window(), X, Y); }
    // The labels among the root's children (the root's own look is a child too).
    std::vector<TvgLabel*> Labels() const
    {
        std::vector<TvgLabel*> out;
        for (int i = 0; i < root->ChildrenCount(); ++i)
            if (auto* l = dynamic_cast<TvgLabel*>(root->GetChild(i)))
                out.push_back(l);
        return out;
    }

    // Answers the open dialog with a file of the test folder once it shows.
    void AnswerOpenDialog(const std::string& Name)
    {
        When(
            [] {
                for (TvgForm* f : LiveForms())
                    if (f->FindComponent("FileDialog") && f->Window() && f->Window()->Visible())
                        return true;
                return false;
            },
            [this, Name] {
                for (TvgForm* f : LiveForms())
                    if (auto* d = dynamic_cast<TvgFileDialog*>(f->FindComponent("FileDialog"))) {
                        EXPECT_EQ(d->Model().Filters().size(), 1u);
                        EXPECT_EQ(d->Model().Filters().front().Caption, "Quarvel Files");
                        ASSERT_TRUE(d->OpenFolder(dir.string()));
                        d->SetFileName(Name);
                        d->Accept();
                        return;
                    }
            });
    }

    std::filesystem::path dir;
    std::unique_ptr<TvgForm> form;
    TvgScene* scene = nullptr;
    TvgBackground* root = nullptr;
};

TEST_F(DesignMenuOnScreen, AddsCopiesPastesAndDeletesAnObjectWithANonLatinCaption)
{
    ShowAndSettle();
    ChooseAt(40, 40, {"Add object", "Controls", "Label"});
    ASSERT_EQ(Labels().size(), 1u);
    TvgLabel* original = Labels()[0];
    EXPECT_EQ(scene->Selected(), original);
    EXPECT_EQ(original->Text(), "Label");
    EXPECT_FLOAT_EQ(original->Position()->X(), 40);
    EXPECT_FLOAT_EQ(original->Position()->Y(), 40);
    original->SetBounds(40, 40, 200, 24);
    original->SetText(kCaption);

    ChooseAt(60, 50, {"Edit", "Copy to clipboard"});
    EXPECT_FALSE(DesignClipboard.empty());
    Select(300, 250);
    ASSERT_EQ(scene->Selected(), root);
    ChooseAt(300, 250, {"Edit", "Paste from clipboard"});
    ASSERT_EQ(Labels().size(), 2u);
    TvgLabel* pasted = Labels()[1];
    EXPECT_EQ(pasted->Text(), kCaption);

    // The original goes; the copy stands in its place.
    pasted->Position()->SetY(120);
    Select(60, 50);
    ASSERT_EQ(scene->Selected(), original);
    ChooseAt(60, 50, {"Delete object"});
    EXPECT_EQ(Labels(), std::vector<TvgLabel*>{pasted});
    EXPECT_EQ(scene->Selected(), root);
    gui::Settle();
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "design-menu-pasted.png");
}

TEST_F(DesignMenuOnScreen, AnObjectWrittenToAFileLoadsBackEqual)
{
    auto* source = new TvgLabel(form.get());
    source->SetBounds(20, 20, 200, 24);
    source->SetText(kCaption);
    root->AddObject(source);
    {
        std::ofstream f(dir / "panel.vg", std::ios::binary);
        f << TextForm(*source);
    }
    // Loaded into an empty container, so that it stands first there as the original does here.
    auto* target = new TvgRectangle(form.get());
    target->SetName("Target");
    target->SetBounds(20, 80, 300, 120);
    root->AddObject(target);
    ShowAndSettle();
    scene->SetSelected(target);
    AnswerOpenDialog("panel.vg");
    ChooseAt(200, 150, {"Load From File..."});
    ASSERT_EQ(target->ChildrenCount(), 1);
    auto* loaded = dynamic_cast<TvgLabel*>(target->GetChild(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(TextForm(*loaded), TextForm(*source));
    gui::Settle();
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "design-menu-loaded.png");
}

TEST_F(DesignMenuOnScreen, AMalformedFileLeavesTheSceneAsItWasAndSaysSo)
{
    auto* source = new TvgLabel(form.get());
    source->SetName("Source");
    source->SetBounds(20, 20, 200, 24);
    source->SetText("Main switch");
    root->AddObject(source);
    {
        std::ofstream f(dir / "broken.vg", std::ios::binary);
        f << "object Broken: TvgLabel\n  Text = 'never closed\n";
    }
    ShowAndSettle();
    const std::string before = TextForm(*root);
    std::string said;
    AnswerOpenDialog("broken.vg");
    When([] { return Shown(vgRunningMessageCarrier()); },
         [&] {
             TvgPopup* carrier = vgRunningMessageCarrier();
             std::vector<TvgObject*> parts;
             carrier->AddControlsToList(parts);
             for (TvgObject* o : parts)
                 said += gui::TextOf(*o) + "\n";
             gui::SaveScenePng(*carrier->PopupScene(), gui::ArtefactDir() / "design-menu-load-message.png");
             gui::PressKey(*carrier->PopupForm()->Window(), vk::Return);
         });
    ChooseAt(300, 250, {"Load From File..."});
    EXPECT_NE(said.find("broken.vg\" does not hold a scene object"), std::string::npos) << said;
    EXPECT_EQ(TextForm(*root), before);
}

TEST_F(DesignMenuOnScreen, TheOpenMenuWithASubmenuMatchesItsPicture)
{
    auto* title = new TvgLabel(form.get());
    title->SetName("Title");
    title->SetBounds(20, 20, 120, 24);
    title->SetText("Title");
    root->AddObject(title);
    ShowAndSettle();
    Select(40, 30);
    ASSERT_EQ(scene->Selected(), title);
    scene->SetDesignSnapToLines(true);
    scene->SetDesignSnapToGrid(false);
    scene->SetDesignSnapGridShow(true);  // a check mark beside the radio mark
    // The grid's submenu open with the pointer on its checked radio item.
    auto look = [this] {
        TvgDesignMenuItem* grid = Menu()->Find("Grid");
        int x = 0, y = 0;
        ASSERT_TRUE(PointAt(grid, x, y));
        ASSERT_TRUE(gui::WaitFor([&] { return Shown(grid->PopupObject()); }));
        ASSERT_TRUE(PointAt(grid->Find("Snap to lines"), x, y));
        gui::WaitFor(gui::AnimationsAtRest);
        gui::Settle();
        gui::TPicture mine;
        ASSERT_TRUE(gui::ScreenRegion(kFormLeft, kFormTop, 520, 360, mine));
        const std::string diff = gui::MatchReference(mine, "design-menu.png");
        EXPECT_TRUE(diff.empty()) << diff;
    };
    When([this] { return Shown(Menu()); },
         [this, look] {
             look();
             if (::testing::Test::HasFatalFailure())
                 CloseAllPopups();
             else
                 gui::PressKey(*Menu()->PopupForm()->Window(), vk::Escape);
         });
    MovePointer(kFormLeft + 30, kFormTop + 30);
    gui::Click(*form->Window(), 30, 30, mbRight);
    ASSERT_TRUE(gui::WaitFor([this] { return Menu() && !Menu()->PopupForm(); }));
    EXPECT_TRUE(scene->DesignSnapToLines());
}

TEST_F(DesignMenuOnScreen, TheTabOrderEditorMovesAControlUp)
{
    TvgButton* buttons[3] = {};
    const char* names[] = {"First", "Second", "Third"};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new TvgButton(form.get());
        buttons[i]->SetName(names[i]);
        buttons[i]->SetText(names[i]);
        buttons[i]->SetBounds(20, 20 + 34.0f * float(i), 100, 26);
        root->AddObject(buttons[i]);
    }
    ShowAndSettle();
    scene->SetSelected(buttons[2]);
    std::vector<std::string> rows;
    When(
        [] {
            for (TvgForm* f : LiveForms())
                if (f->FindComponent("TabOrderList") && f->Window() && f->Window()->Visible())
                    return true;
            return false;
        },
        [&] {
            for (TvgForm* f : LiveForms())
                if (auto* list = dynamic_cast<TvgListBox*>(f->FindComponent("TabOrderList"))) {
                    TvgCustomScene* editor = nullptr;
                    for (int i = 0; i < f->ComponentCount() && !editor; ++i)
                        editor = dynamic_cast<TvgCustomScene*>(f->Component(i));
                    ASSERT_NE(editor, nullptr);
                    gui::WaitFor([&] { return editor->PassCount() > 0 && editor->UpdateRects().empty(); });
                    EXPECT_TRUE(gui::ClickObject(*editor, "UpButton"));
                    gui::Settle();
                    for (int i = 0; i < list->Count(); ++i)
                        rows.push_back(gui::TextOf(*list->ItemByIndex(i)));
                    gui::SaveScenePng(*editor, gui::ArtefactDir() / "design-menu-tab-order.png");
                    gui::PressKey(*f->Window(), vk::Escape);
                    if (f->ModalResult() == mrNone) {
                        ADD_FAILURE() << "Esc left the tab order editor open";
                        f->SetModalResult(mrCancel);
                    }
                    return;
                }
        });
    ChooseAt(300, 250, {"Tab Order..."});
    EXPECT_EQ(rows, (std::vector<std::string>{"First", "Third", "Second"}));
    EXPECT_EQ(buttons[2]->GetTabOrder(), 1);
}

}  // namespace
