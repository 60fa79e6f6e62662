// A combo box on a real display: opened with the mouse, its list shows in a window of its own
// under the box; the wheel scrolls the list, arrows and Enter choose, Esc closes it unchanged.
#include <gtest/gtest.h>

#include <memory>

#include "EventLoop.h"
#include "LocaleFolder.h"
#include "NumberLocale.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_combo.h"
#include "vg_combos.h"
#include "vg_form.h"
#include "vg_listclasses.h"
#include "vg_lists.h"
#include "vg_popup.h"
#include "vg_scene.h"
#include "vg_shapes.h"

namespace {

class ComboOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ws = TEventLoop::Instance().Windows();
        ASSERT_NE(ws, nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterPopupClasses();
        vgRegisterListControlClasses();
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 320, 260);
        scene = new TvgScene(form.get());
        scene->SetAlign(alClient);
        auto* root = new TvgRectangle(form.get());
        root->Fill().SetSolidColor(0xFFF4F6F8);
        root->Stroke().SetStyle(vgBrushNone);
        scene->AddObject(root);
        combo = new TvgStringComboBox(form.get());
        combo->SetName("Combo");
        combo->SetBounds(20, 20, 160, 22);
        root->AddObject(combo);
        for (int i = 1; i <= 20; ++i)
            combo->Items().Add("Network " + std::to_string(i));
        combo->SetItemIndex(0);
        combo->OnChange = [this](TPersistent*) { ++changes; };
        form->Show();
        ASSERT_TRUE(
            gui::WaitFor([&] { return scene->PassCount() > 0 && form->Window() && form->Window()->Visible(); }));
        gui::Settle();
        changes = 0;
    }
    void TearDown() override
    {
        CloseAllPopups();
        form.reset();
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    TWindow* Open()
    {
        EXPECT_TRUE(gui::ClickObject(*scene, "Combo"));
        EXPECT_TRUE(gui::WaitFor([&] {
            TvgPopupForm* f = combo->DropDownPopup()->PopupForm();
            return combo->DropDownPopup()->IsOpen() && f && f->Window() && f->Window()->Visible();
        }));
        TvgPopupForm* f = combo->DropDownPopup()->PopupForm();
        return f ? f->Window() : nullptr;
    }

    TWindowSystem* ws = nullptr;
    std::unique_ptr<TvgForm> form;
    TvgScene* scene = nullptr;
    TvgStringComboBox* combo = nullptr;
    int changes = 0;
};

}  // namespace

TEST_F(ComboOnScreen, OpenedWithTheMouseItsListIsAWindowUnderTheBox)
{
    TWindow* list = Open();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->NativeId(), form->Window()->NativeId());
    EXPECT_EQ(list->ScreenBounds().Left, 120);
    EXPECT_EQ(list->ScreenBounds().Top, 142);
    gui::WaitFor(gui::AnimationsAtRest);
    gui::ScreenStill();
    gui::TPicture shot;
    if (gui::XScreenshot(0, shot)) {
        gui::TPicture crop;
        crop.Width = 320;
        crop.Height = 260;
        for (int y = 0; y < crop.Height; ++y)
            for (int x = 0; x < crop.Width; ++x)
                crop.Cells.push_back(shot.At(100 + x, 100 + y));
        gui::SavePng(crop, gui::ArtefactDir() / "combo-box-dropped-down.png");
    }

    // The wheel over the list scrolls it.
    TvgScrollBar* bar = combo->ListBox()->VScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->Visible());
    EXPECT_EQ(bar->Value(), 0);
    ws->InjectMouseMove(*list, 40, 40);
    ws->InjectWheel(*list, -1);
    EXPECT_TRUE(gui::WaitFor([&] { return bar->Value() > 0; }));
    EXPECT_TRUE(combo->DropDownPopup()->IsOpen());

    // Arrows move in the list, Enter chooses and closes.
    gui::PressKey(*list, vk::Down);
    gui::PressKey(*list, vk::Down);
    EXPECT_EQ(changes, 0);
    gui::PressKey(*list, vk::Return);
    EXPECT_TRUE(gui::WaitFor([&] { return !combo->DropDownPopup()->IsOpen(); }));
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(changes, 1);
    gui::Settle();
    gui::SaveWindowPng(*scene, gui::ArtefactDir() / "combo-box-chosen.png");
}

TEST_F(ComboOnScreen, EscClosesTheListWithoutAChange)
{
    TWindow* list = Open();
    ASSERT_NE(list, nullptr);
    gui::PressKey(*list, vk::Down);
    gui::PressKey(*list, vk::Down);
    gui::PressKey(*list, vk::Escape);
    EXPECT_TRUE(gui::WaitFor([&] { return !combo->DropDownPopup()->IsOpen(); }));
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(changes, 0);
}

// A second press on the open combo box closes its list; the press that closed it does not open it
// again (the list's window went away at the press, before the box heard of it).
TEST_F(ComboOnScreen, ASecondClickOnTheOpenBoxClosesTheList)
{
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(gui::ClickObject(*scene, "Combo"));
    gui::RunFor(300);  // a reopened list would show within this
    EXPECT_FALSE(combo->DropDownPopup()->IsOpen());
    // And the next click opens it again.
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(combo->DropDownPopup()->IsOpen());
}

// A short list shows every row without a scroll bar: the drop-down is as tall as its rows and frame.
TEST_F(ComboOnScreen, AShortListShowsEveryRowWithoutAScrollBar)
{
    combo->Items().Clear();
    for (const char* s : {"Unit 1", "Unit 2", "Unit 3"})
        combo->Items().Add(s);
    combo->SetItemIndex(0);
    TWindow* list = Open();
    ASSERT_NE(list, nullptr);
    gui::WaitFor([&] { return !combo->DropDownPopup()->Animating(); });
    gui::Settle();
    TvgScrollBar* bar = combo->ListBox()->VScrollBar();
    EXPECT_TRUE(!bar || !bar->Visible());
    TvgVisualObject* last = combo->ListBox()->ItemByIndex(2);
    TvgVisualObject* view = combo->ListBox()->ContentLayout();
    ASSERT_TRUE(last && view);
    EXPECT_LE(last->GetAbsoluteRect().Bottom, view->GetAbsoluteRect().Bottom + 0.5f) << "the last row is cut";
    gui::TPicture shot;
    if (gui::XScreenshot(0, shot)) {
        gui::TPicture crop;
        crop.Width = 320;
        crop.Height = 260;
        for (int y = 0; y < crop.Height; ++y)
            for (int x = 0; x < crop.Width; ++x)
                crop.Cells.push_back(shot.At(100 + x, 100 + y));
        gui::SavePng(crop, gui::ArtefactDir() / "combo-box-three-items.png");
    }
}

// Under a "," locale a "12.5" typed into the combo track bar through the keyboard is taken and
// shown with the user's separator.
TEST_F(ComboOnScreen, AComboTrackBarTakesAPointTypedUnderACommaLocale)
{
    testlocale::UserLocale locale("de_DE.UTF-8");
    if (!locale.Active())
        GTEST_SKIP() << locale.Why();
    auto* track = new TvgComboTrackBar(form.get());
    track->SetName("Track");
    track->SetBounds(20, 80, 120, 22);
    scene->Root()->AddObject(track);
    gui::Settle();
    ASSERT_TRUE(gui::ClickObject(*scene, "Track"));
    ASSERT_TRUE(gui::WaitFor([&] { return track->IsFocused(); }));
    gui::PressKey(*form->Window(), 'A', ssCtrl);
    gui::TypeText(*form->Window(), "12.5");
    gui::PressKey(*form->Window(), vk::Return);
    gui::Settle();
    EXPECT_FLOAT_EQ(track->Value(), 12.5f);
    EXPECT_EQ(track->Text(), "12" + UserDecimalSeparator() + "5");
}

// Keys on a box whose rows stand under headings, as a desktop drop-down takes them: the closed box
// steps through its rows with the arrows, Home and End, passing the headings over; Space, Alt+Down
// and F4 open it; in the open list the arrows pass the headings too and Enter chooses.
TEST_F(ComboOnScreen, TheKeysPassHeadingsOverAndSpaceOpensTheList)
{
    combo->Items().Clear();
    for (const char* s : {"Group A", "a1", "a2", "Group B", "b1"})
        combo->Items().Add(s);
    combo->RebuildItems();
    for (int i : {0, 3})
        dynamic_cast<TvgListBoxItem*>(combo->ListBox()->GetItem(i))->SetIsHeading(true);
    combo->SetFocus();
    ASSERT_TRUE(gui::WaitFor([&] { return combo->IsFocused(); }));
    struct TCase {
        int From;
        uint16_t Key;
        int To;
    };
    const TCase cases[] = {
        {-1, vk::Down, 1}, {1, vk::Down, 2}, {2, vk::Down, 4}, {4, vk::Down, 4},  {4, vk::Up, 2},
        {1, vk::Up, 1},    {2, vk::Home, 1}, {1, vk::End, 4},  {2, vk::Right, 4}, {4, vk::Left, 2},
    };
    for (const TCase& c : cases) {
        combo->SetItemIndex(c.From);
        gui::PressKey(*form->Window(), c.Key);
        gui::Settle();
        EXPECT_EQ(combo->ItemIndex(), c.To) << "from " << c.From << " key " << c.Key;
        EXPECT_FALSE(combo->DropDownShown()) << "key " << c.Key;
    }
    struct TOpen {
        uint16_t Key;
        TShiftState Shift;
    };
    for (const TOpen& o : {TOpen{vk::Space, 0}, TOpen{vk::Down, ssAlt}, TOpen{uint16_t(vk::F1 + 3), 0}}) {
        combo->SetItemIndex(2);
        gui::PressKey(*form->Window(), o.Key, o.Shift);
        EXPECT_TRUE(gui::WaitFor([&] { return combo->DropDownShown(); })) << "key " << o.Key;
        EXPECT_EQ(combo->ItemIndex(), 2) << "opening chose nothing";
        TvgPopupForm* f = combo->DropDownPopup()->PopupForm();
        ASSERT_TRUE(f && f->Window());
        gui::WaitFor([&] { return f->Window()->Visible(); });
        // In the list: Down passes "Group B", Enter chooses b1 and closes.
        gui::PressKey(*f->Window(), vk::Down);
        gui::PressKey(*f->Window(), vk::Return);
        EXPECT_TRUE(gui::WaitFor([&] { return !combo->DropDownShown(); })) << "key " << o.Key;
        EXPECT_EQ(combo->ItemIndex(), 4) << "key " << o.Key;
        gui::Settle();
        combo->SetFocus();
    }
    // Clicked, a heading in the open list chooses nothing.
    combo->SetItemIndex(1);
    TWindow* list = Open();
    ASSERT_NE(list, nullptr);
    gui::WaitFor([&] { return !combo->DropDownPopup()->Animating(); });
    TvgVisualObject* heading = combo->ListBox()->ItemByIndex(3);
    const TvgRect r = heading->GetAbsoluteRect();
    gui::Click(*list, int(r.Left + 10), int((r.Top + r.Bottom) / 2));
    gui::Settle();
    EXPECT_EQ(combo->ItemIndex(), 1);
}
