// The font dialog without a window: the families the drawing layer finds, the lists and the size
// box following the choice, picks changing only the choice, and no dialog without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

#include "EventLoop.h"
#include "ScrollSupport.h"
#include "vg_backend.h"
#include "vg_fontdialog.h"
#include "vg_lists.h"
#include "vg_registration.h"
#include "vg_spinbox.h"
#include "vg_text_controls.h"

namespace {

class FontDialogTest : public ScrollFixture {
protected:
    void SetUp() override
    {
        ScrollFixture::SetUp();
        vgRegisterControls();
        style = std::make_unique<FreshDefaultStyle>();
        dialog = Make<TvgFontDialog>(0, 0, 420, 300);
        dialog->SetFamilies({"Alpha Sans", "Beta Serif", "Gamma Mono"});
    }
    TvgFontDialog* dialog = nullptr;
};

TEST(FontFamilies, TheInstalledFamiliesComeSortedAndOnce)
{
    vgStartBackend();
    const std::vector<std::string> families = vgInstalledFamilies();
    vgStopBackend();
    ASSERT_FALSE(families.empty());
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
    auto lower = [](std::string s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (size_t i = 1; i < families.size(); ++i)
        EXPECT_LT(lower(families[i - 1]), lower(families[i])) << i;
}

TEST_F(FontDialogTest, ListsFollowTheChoiceAndAFamilyNotOfferedIsKept)
{
    const struct {
        const char* family;
        TvgFontStyle style;
        float size;
        int familyIndex, sizeIndex;
    } cases[] = {
        {"Beta Serif", vgFontBold, 12, 1, 4},
        {"gamma mono", vgFontItalic, 72, 2, 13},       // the family found without regard to case
        {"Not Installed", vgFontRegular, 13, -1, -1},  // no list entry, nothing lost
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        TvgFont f;
        f.SetFamily(c.family);
        f.SetStyle(c.style);
        f.SetSize(c.size);
        dialog->SetFont(f);
        EXPECT_EQ(dialog->FamilyList()->ItemIndex(), c.familyIndex);
        EXPECT_EQ(dialog->StyleList()->ItemIndex(), int(c.style));
        EXPECT_EQ(dialog->SizeList()->ItemIndex(), c.sizeIndex);
        EXPECT_FLOAT_EQ(dialog->SizeBox()->Value(), c.size);
        EXPECT_EQ(dialog->Font().Family(), c.family);
        EXPECT_EQ(dialog->Preview()->Font().Family(), c.family);
    }
}

TEST_F(FontDialogTest, PicksChangeTheChoiceAndOutOfRangeSizesAreIgnored)
{
    dialog->FamilyList()->SetItemIndex(2);
    dialog->StyleList()->SetItemIndex(3);
    dialog->SizeList()->SetItemIndex(6);  // 16
    EXPECT_EQ(dialog->Font().Family(), "Gamma Mono");
    EXPECT_EQ(dialog->Font().Style(), vgFontBoldItalic);
    EXPECT_FLOAT_EQ(dialog->Font().Size(), 16);
    EXPECT_FLOAT_EQ(dialog->SizeBox()->Value(), 16);
    EXPECT_EQ(dialog->Preview()->Font().Style(), vgFontBoldItalic);
    // A size typed that is no list entry clears the list's selection.
    dialog->SizeBox()->SetValue(15);
    dialog->SizeBox()->OnChange(dialog->SizeBox());
    EXPECT_FLOAT_EQ(dialog->Font().Size(), 15);
    EXPECT_EQ(dialog->SizeList()->ItemIndex(), -1);
    bool done = false;
    dialog->OnDone = [&] { done = true; };
    dialog->Cancel();
    EXPECT_TRUE(done);
    EXPECT_FALSE(dialog->Confirmed());
    dialog->Accept();
    EXPECT_TRUE(dialog->Confirmed());
}

TEST_F(FontDialogTest, WithoutADisplayNothingIsShownAndTheFontStays)
{
    // An on-screen test of this program may have started a display: the loop is made anew
    // without it for this case (with one the dialog would wait modally for a user).
    struct WithoutDisplay {
        std::optional<std::string> saved;
        WithoutDisplay()
        {
            TEventLoop::Shutdown();
            if (const char* d = std::getenv("DISPLAY"))
                saved = d;
            unsetenv("DISPLAY");
        }
        ~WithoutDisplay()
        {
            TEventLoop::Shutdown();
            if (saved)
                setenv("DISPLAY", saved->c_str(), 1);
        }
    } none;
    ASSERT_EQ(TEventLoop::Instance().Windows(), nullptr);
    TvgFont f;
    f.SetFamily("Beta Serif");
    EXPECT_FALSE(vgExecuteFontDialog(f));
    EXPECT_EQ(f.Family(), "Beta Serif");
    EXPECT_EQ(vgFontDialog, nullptr);
}

}  // namespace
