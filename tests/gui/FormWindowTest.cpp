// Forms in real windows: pages as child surfaces of the main form, dialogs centred on their owner,
// and the content of a form receiving the window's input.
#include <gtest/gtest.h>

#include "EventLoop.h"
#include "GuiDriver.h"
#include "VirtualDisplay.h"
#include "vg_form.h"

namespace {

class Content : public IWindowClient {
public:
    std::vector<std::pair<int, int>> Presses;
    void MouseDown(TMouseButton, TShiftState, int x, int y) override { Presses.push_back({x, y}); }
};

class FormWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
    }
    void TearDown() override
    {
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
    }
};

TEST_F(FormWindows, PagesAreChildSurfacesAndDialogsCentreOnTheirOwner)
{
    TvgForm main(nullptr);
    main.SetCaption("Main");
    main.SetBorderStyle(bsSingle);
    main.SetBounds(50, 40, 890, 640);
    main.Show();
    ASSERT_NE(main.Window(), nullptr);
    EXPECT_TRUE(main.Window()->IsTopLevel());

    TvgForm page(nullptr);
    page.SetBorderStyle(bsNone);
    page.SetBounds(0, 0, 890, 640);
    page.SetParentForm(&main);
    Content content;
    page.SetContent(&content);
    page.Show();
    ASSERT_NE(page.Window(), nullptr);
    EXPECT_EQ(page.Window()->Parent(), main.Window());
    EXPECT_EQ(page.Window()->ScreenBounds(), main.Window()->ScreenBounds());
    gui::Click(*main.Window(), 120, 70);
    ASSERT_EQ(content.Presses.size(), 1u);  // the page's content, at its own coordinates
    EXPECT_EQ(content.Presses[0], std::make_pair(120, 70));

    auto* dialog = new TvgForm(&main);  // owned by the main form
    dialog->SetBorderStyle(bsDialog);
    dialog->SetFormStyle(fsStayOnTop);
    dialog->SetPosition(poOwnerFormCenter);
    dialog->SetBounds(0, 0, 300, 160);
    TWinRect seen;
    TEventLoop::Instance().Post([&] {
        seen = dialog->Window()->ScreenBounds();
        dialog->Close();
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    const TWinRect owner = main.Window()->ScreenBounds();
    EXPECT_EQ(seen.Left, owner.Left + (890 - 300) / 2);
    EXPECT_EQ(seen.Top, owner.Top + (640 - 160) / 2);
    EXPECT_TRUE(dialog->Window()->Options().StayOnTop);
    EXPECT_FALSE(dialog->Window()->Visible());

    // While a dialog runs modally the main window takes no input; afterwards it does again.
    auto* modal = new TvgForm(&main);
    modal->SetBounds(600, 500, 200, 100);
    content.Presses.clear();
    std::vector<std::pair<int, int>> duringModal;
    TEventLoop::Instance().Post([&] {
        gui::Click(*main.Window(), 30, 30);
        duringModal = content.Presses;
        modal->SetModalResult(mrOk);
    });
    EXPECT_EQ(modal->ShowModal(), mrOk);
    EXPECT_TRUE(duringModal.empty());
    gui::Click(*main.Window(), 30, 30);
    EXPECT_EQ(content.Presses.size(), 1u);

    // Re-parenting a shown page moves it to its new parent's window.
    TvgForm other(nullptr);
    other.SetBounds(400, 300, 200, 100);
    other.Show();
    page.SetParentForm(&other);
    ASSERT_NE(page.Window(), nullptr);
    EXPECT_EQ(page.Window()->Parent(), other.Window());
    page.SetParentForm(nullptr);
}

}  // namespace
