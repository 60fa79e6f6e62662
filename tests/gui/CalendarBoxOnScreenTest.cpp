// A calendar box on a real display: a click drops its calendar down in a window of its own under
// the box, and a click on a day there chooses it and closes the drop-down.
#include <gtest/gtest.h>

#include <memory>

#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_calendar.h"
#include "vg_form.h"
#include "vg_popup.h"
#include "vg_registration.h"
#include "vg_scene.h"
#include "vg_shapes.h"

namespace {

class CalendarBoxOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterPopupClasses();
        // Every class known before the default style is first read: the style is read once.
        vgRegisterControls();
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 320, 260);
        scene = new TvgScene(form.get());
        scene->SetAlign(alClient);
        auto* root = new TvgRectangle(form.get());
        root->Fill().SetSolidColor(0xFFF4F6F8);
        root->Stroke().SetStyle(vgBrushNone);
        scene->AddObject(root);
        box = new TvgCalendarBox(form.get());
        box->SetName("Date");
        box->SetBounds(20, 20, 160, 22);
        root->AddObject(box);
        box->SetDate({2024, 3, 8});
        box->OnChange = [this](TPersistent*) { ++changes; };
        form->Show();
        ASSERT_TRUE(
            gui::WaitFor([&] { return scene->PassCount() > 0 && form->Window() && form->Window()->Visible(); }));
        gui::Settle();
    }
    void TearDown() override
    {
        CloseAllPopups();
        form.reset();
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }

    std::unique_ptr<TvgForm> form;
    TvgScene* scene = nullptr;
    TvgCalendarBox* box = nullptr;
    int changes = 0;
};

}  // namespace

TEST_F(CalendarBoxOnScreen, AClickDropsTheCalendarDownAndAClickedDayIsChosen)
{
    TvgPopup* drop = box->DropDownPart();
    ASSERT_TRUE(gui::ClickObject(*scene, "Date"));
    ASSERT_TRUE(gui::WaitFor([&] {
        TvgPopupForm* f = drop->PopupForm();
        return drop->IsOpen() && f && f->Window() && f->Window()->Visible();
    }));
    TWindow* window = drop->PopupForm()->Window();
    EXPECT_NE(window->NativeId(), form->Window()->NativeId());
    EXPECT_EQ(window->ScreenBounds().Left, 120);
    EXPECT_EQ(window->ScreenBounds().Top, 142);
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
        gui::SavePng(crop, gui::ArtefactDir() / "calendar-box-dropped-down.png");
    }

    // The 20th: twelve cells after the 8th.
    TvgCalendar* cal = box->Calendar();
    TvgListBoxItem* cell = cal->DayCell(cal->Days()->ItemIndex() + 12);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Text(), "20");
    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(*drop->PopupScene(), *cell, x, y));
    gui::Click(*window, x, y);
    EXPECT_TRUE(gui::WaitFor([&] { return !drop->IsOpen(); }));
    EXPECT_EQ(box->Date(), (TvgDate{2024, 3, 20}));
    EXPECT_EQ(box->Text(), vgCalendarDateText({2024, 3, 20}, 0));
    EXPECT_EQ(changes, 1);
    gui::Settle();
    gui::SaveWindowPng(*scene, gui::ArtefactDir() / "calendar-box-chosen.png");
}
