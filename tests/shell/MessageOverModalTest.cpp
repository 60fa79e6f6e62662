// A message dialog asked while a modal dialog runs: it belongs to that dialog, so it takes the
// keyboard (input reaches only the modal window and what it owns) and stands over it.
#include <gtest/gtest.h>

#include <memory>

#include "Clock.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "ShellFixture.h"
#include "vg_messagepopup.h"

namespace {

class MessageOverModal : public ShellFixture {};

TEST_F(MessageOverModal, QuestionOfAModalDialogTakesEnterAndEscape)
{
    Start({"-nosplash"});
    WaitForMenu();
    auto dialog = std::make_unique<TvgForm>(nullptr);
    dialog->SetBorderStyle(bsNone);
    dialog->SetBounds(200, 200, 300, 200);
    struct Case {
        uint16_t key;
        int expected;
    } cases[] = {{vk::Return, mrYes}, {vk::Escape, mrNo}};
    std::vector<int> results;
    bool owned = true;
    std::function<void()> ask = [&] {
        if (!dialog->Modal()) {
            TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 20, ask);
            return;
        }
        for (const Case& c : cases) {
            OnDialog([&](TvgMessagePopup* popup) {
                TWindow* w = PopupWindow(popup);
                owned = owned && w && w->Owner() == dialog->Window();
                gui::PressKey(*w, c.key);
            });
            results.push_back(MainForm->MessageDialog(3, mbYes | mbNo, "Continue?"));
        }
        dialog->SetModalResult(mrOk);
    };
    TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 20, ask);
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(results, (std::vector<int>{mrYes, mrNo}));
    EXPECT_TRUE(owned);
    // Without a modal dialog the question belongs to the page, as before.
    TWindow* owner = nullptr;
    OnDialog([&](TvgMessagePopup* popup) {
        owner = PopupWindow(popup)->Owner();
        gui::PressKey(*PopupWindow(popup), vk::Return);
    });
    EXPECT_EQ(MainForm->MessageDialog(3, mbYes | mbNo, "Continue?"), mrYes);
    EXPECT_NE(owner, nullptr);
    EXPECT_NE(owner, dialog->Window());
}

}  // namespace
