// The text box's clipboard through the window layer on a real X server: what it copies another
// program (xclip) reads, and what another program offers it pastes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "DisplayClipboard.h"
#include "vg_textbox.h"

namespace {

class TextBoxClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = StartDisplayClipboard();
        ASSERT_TRUE(error.empty()) << error;
        if (RunServingDisplay("command -v xclip >/dev/null") != 0) GTEST_SKIP() << "xclip is not installed";
        vgSetClipboardProcs({[] { return !DisplayClipboardText().empty(); }, [] { return DisplayClipboardText(); },
                             [](const std::string& t) { SetDisplayClipboardText(t); }});
    }
    void TearDown() override
    {
        vgSetClipboardProcs({});
        StopDisplayClipboard();
    }
    const std::filesystem::path out_ =
        std::filesystem::path(JEK_BINARY_DIR "/test-tmp") / ("clipboard-" + std::to_string(::getpid()) + ".txt");
};

TEST_F(TextBoxClipboard, CopiesToAndPastesFromAnotherProgram)
{
    TvgTextBox box(nullptr);
    box.SetText("Zone e\u0301 \U0001F600 12");
    box.SelectAll();
    box.CopyToClipboard();
    std::filesystem::create_directories(out_.parent_path());
    ASSERT_EQ(RunServingDisplay("timeout 10 xclip -o -selection clipboard > '" + out_.string() + "'"), 0);
    std::ifstream in(out_);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), "Zone e\u0301 \U0001F600 12");
    std::filesystem::remove(out_);

    // xclip serves one request and goes.
    ASSERT_EQ(RunServingDisplay("printf 'pasted \\342\\202\\254\\nsecond line' | timeout 10 xclip -i -l 1 -selection clipboard"), 0);
    box.SetText("x");
    box.SelectAll();
    box.PasteFromClipboard();
    EXPECT_EQ(box.Text(), "pasted \u20AC");  // the first line of a paste

    // A password box hands nothing over.
    SetDisplayClipboardText("kept");
    box.SetPassword(true);
    box.SetText("secret");
    box.SelectAll();
    box.CopyToClipboard();
    EXPECT_EQ(DisplayClipboardText(), "kept");
}

}  // namespace
