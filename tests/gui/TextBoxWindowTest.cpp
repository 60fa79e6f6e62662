// The text box in a real window: typing reaches it through the window layer and the scene, and its
// clipboard is the display's, shared with other programs (xclip).
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "EventLoop.h"
#include "LocaleFolder.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_buttons.h"
#include "vg_form.h"
#include "vg_memo.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_spinbox.h"
#include "vg_textbox.h"

namespace {

class TextBoxWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ws_ = TEventLoop::Instance().Windows();
        ASSERT_NE(ws_, nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterTextBoxClasses();
        // Read the default style again: an earlier test of the process may have read it before
        // the classes of the editors' styles were known.
        vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
        TWindowSystem* ws = ws_;
        vgSetClipboardProcs({[ws] { return !ws->ClipboardText().empty(); }, [ws] { return ws->ClipboardText(); },
                             [ws](const std::string& t) { ws->SetClipboardText(t); }});
    }
    void TearDown() override
    {
        vgSetClipboardProcs({});
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    // Runs a command while the loop answers the X server (the clipboard's owner must serve the
    // request); bounded by the command's own time-out.
    static int RunServing(const std::string& command)
    {
        auto done = std::async(std::launch::async, [command] { return gui::Run(command); });
        while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            TEventLoop::Instance().ProcessOne(true, 20);
        return done.get();
    }
    // A form whose scene holds one text box named "NameBox".
    TvgTextBox* FormWithBox(TvgForm& form, TvgScene*& scene)
    {
        form.SetBounds(60, 60, 240, 60);
        form.SetBorderStyle(bsNone);
        scene = new TvgScene(&form);
        scene->SetAlign(alClient);
        auto* root = new TvgBackground(&form);
        root->SetFill(TvgBrush(vgBrushSolid, 0xFFF4F6F8));
        scene->AddObject(root);
        auto* box = new TvgTextBox(&form);
        box->SetName("NameBox");
        box->SetBounds(20, 19, 200, 22);
        root->AddObject(box);
        return box;
    }
    TWindowSystem* ws_ = nullptr;
};

TEST_F(TextBoxWindow, TypingReachesTheBoxThroughTheWindow)
{
    TvgForm form(nullptr);
    TvgScene* scene = nullptr;
    TvgTextBox* box = FormWithBox(form, scene);
    box->SetText("old name");
    form.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0; }));
    // The focusing click selects all; typing replaces it, characters outside the BMP included.
    ASSERT_TRUE(gui::TypeInto(*scene, "NameBox", "Zone \xC3\xA9 \xF0\x9F\x98\x80"));
    ASSERT_TRUE(gui::WaitFor([&] { return box->TextLength() == 8; })) << box->Text();
    EXPECT_EQ(box->Text(), "Zone \xC3\xA9 \xF0\x9F\x98\x80");
    gui::PressKey(*form.Window(), vk::Back);
    gui::PressKey(*form.Window(), vk::Left, ssShift);
    ASSERT_TRUE(gui::WaitFor([&] { return box->SelLength() == 1; }));
    EXPECT_EQ(box->Text(), "Zone \xC3\xA9 ");
    EXPECT_EQ(box->SelText(), " ");
    gui::Settle();
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "textbox-typed.png");
    // Without procedures of a host, a box in a scene window copies to its window's clipboard.
    vgSetClipboardProcs({});
    box->SelectAll();
    box->CopyToClipboard();
    EXPECT_EQ(ws_->ClipboardText(), "Zone \xC3\xA9 ");
    ws_->SetClipboardText("from the display");
    box->PasteFromClipboard();
    EXPECT_EQ(box->Text(), "from the display");
}

TEST_F(TextBoxWindow, SpinBoxButtonsStepUnderTheMouse)
{
    TvgForm form(nullptr);
    TvgScene* scene = nullptr;
    FormWithBox(form, scene);
    auto* spin = new TvgSpinBox(&form);
    spin->SetName("Delay");
    spin->SetBounds(20, 2, 120, 22);
    spin->SetMax(5);
    static_cast<TvgVisualObject*>(scene->Root())->AddObject(spin);
    int changes = 0;
    spin->OnChange = [&changes](TPersistent*) { ++changes; };
    form.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && spin->PlusButton(); }));
    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(*scene, *spin->PlusButton(), x, y));
    gui::Click(*form.Window(), x, y);
    gui::Click(*form.Window(), x, y);
    ASSERT_TRUE(gui::WaitFor([&] { return changes >= 2; })) << spin->Text();
    EXPECT_EQ(spin->Text(), "2");
    ASSERT_TRUE(gui::CentreOf(*scene, *spin->MinusButton(), x, y));
    gui::Click(*form.Window(), x, y);
    ASSERT_TRUE(gui::WaitFor([&] { return changes >= 3; }));
    EXPECT_EQ(spin->Value(), 1);
    spin->OnChange = nullptr;
}

TEST_F(TextBoxWindow, AMinusTypedIntoASignedSpinBoxKeepsItsSign)
{
    TvgForm form(nullptr);
    TvgScene* scene = nullptr;
    FormWithBox(form, scene);
    auto* spin = new TvgSpinBox(&form);
    spin->SetName("Offset");
    spin->SetBounds(20, 2, 120, 22);
    spin->SetValueType(vgValueFloat);
    spin->SetDecimalDigits(1);
    static_cast<TvgVisualObject*>(scene->Root())->AddObject(spin);
    form.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0; }));
    TWindow& w = *form.Window();
    const bool xdotool = gui::Run("command -v xdotool >/dev/null") == 0;
    // The minus as the window layer hears a key: its press, the text it types, its release.
    auto pressed = [&](uint16_t vkey) {
        return [&w, this, vkey] {
            ws_->InjectKey(w, vkey, true, 0);
            ws_->InjectText(w, "-");
            ws_->InjectKey(w, vkey, false, 0);
            gui::Settle();
        };
    };
    auto sent = [&w](const char* keysym) {
        return [&w, keysym] {
            gui::Run("xdotool windowfocus --sync " + std::to_string(w.NativeId()) + " key " + keysym);
            gui::Settle();
        };
    };
    const struct {
        const char* how;
        std::function<void()> minus;
    } ways[] = {{"minus key", pressed(vk::OemMinus)},
                {"keypad minus", pressed(vk::Subtract)},
                {"minus from xdotool", sent("minus")},
                {"keypad minus from xdotool", sent("KP_Subtract")}};
    for (const char* language : {"en_US.UTF-8", "it_IT.UTF-8"}) {
        testlocale::UserLocale locale(language);
        if (!locale.Active()) {
            ADD_FAILURE() << locale.Why();
            continue;
        }
        spin->SetMin(-100);  // the filter takes the locale's separator
        spin->SetMax(100);
        for (const auto& way : ways) {
            if (!xdotool && std::string(way.how).find("xdotool") != std::string::npos)
                continue;
            spin->SetValue(3);
            ASSERT_TRUE(gui::ClickObject(*scene, "Offset"));
            gui::PressKey(w, 'A', ssCtrl);
            way.minus();
            gui::TypeText(w, "5");
            gui::PressKey(w, vk::Return);
            EXPECT_TRUE(gui::WaitFor([&] { return spin->Value() == -5; }, 2000))
                << language << ", " << way.how << ": " << spin->Text();
            EXPECT_FALSE(spin->Noticed()) << language << ", " << way.how;
        }
    }
}

TEST_F(TextBoxWindow, ClipboardIsSharedWithAnotherProgram)
{
    if (gui::Run("command -v xclip >/dev/null") != 0)
        GTEST_SKIP() << "xclip is not installed";
    TvgTextBox box(nullptr);
    box.SetText("Zone e\u0301 \U0001F600 12");
    box.SelectAll();
    box.CopyToClipboard();
    const auto out = gui::ArtefactDir() / ("clipboard-" + std::to_string(::getpid()) + ".txt");
    ASSERT_EQ(RunServing("timeout 10 xclip -o -selection clipboard > '" + out.string() + "'"), 0);
    std::ifstream in(out);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), "Zone e\u0301 \U0001F600 12");
    std::filesystem::remove(out);

    // xclip offers a text with a line break, serves two requests and goes: one for the wait below
    // (xclip takes the selection a moment after it returns), one for the paste.
    ASSERT_EQ(
        RunServing("printf 'pasted \\342\\202\\254\\nsecond line' | timeout 10 xclip -i -l 2 -selection clipboard"), 0);
    ASSERT_TRUE(gui::WaitFor([&] { return ws_->ClipboardText().rfind("pasted", 0) == 0; }));
    box.SetText("x");
    box.SelectAll();
    box.PasteFromClipboard();
    EXPECT_EQ(box.Text(), "pasted \u20AC");  // the first line of a paste

    // A password box hands nothing over.
    ws_->SetClipboardText("kept");
    box.SetPassword(true);
    box.SetText("secret");
    box.SelectAll();
    box.CopyToClipboard();
    EXPECT_EQ(ws_->ClipboardText(), "kept");
}

// The display's clipboard speaks the platform's line break: a memo copy hands LF to another
// program (no stray CR), and a CR LF pasted from outside is still one break.
TEST_F(TextBoxWindow, MemoClipboardUsesThePlatformsLineBreak)
{
    if (gui::Run("command -v xclip >/dev/null") != 0)
        GTEST_SKIP() << "xclip is not installed";
    TvgMemo memo(nullptr);
    memo.SetText("first line\r\nsecond line");
    ASSERT_EQ(memo.Lines().GetCount(), 2);
    memo.SelectAll();
    memo.CopyToClipboard();
    const auto out = gui::ArtefactDir() / ("memo-clipboard-" + std::to_string(::getpid()) + ".txt");
    ASSERT_EQ(RunServing("timeout 10 xclip -o -selection clipboard > '" + out.string() + "'"), 0);
    std::ifstream in(out, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), "first line\nsecond line");
    std::filesystem::remove(out);

    ASSERT_EQ(RunServing("printf 'one\\r\\ntwo' | timeout 10 xclip -i -l 2 -selection clipboard"), 0);
    ASSERT_TRUE(gui::WaitFor([&] { return ws_->ClipboardText().rfind("one", 0) == 0; }));
    memo.SetText("");
    memo.PasteFromClipboard();
    ASSERT_EQ(memo.Lines().GetCount(), 2);
    EXPECT_EQ(memo.Lines().Get(0), "one");
    EXPECT_EQ(memo.Lines().Get(1), "two");
}

}  // namespace
