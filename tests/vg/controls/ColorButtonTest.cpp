// The colour button: its colour in the style's fill part, OnChange on every assignment, the two
// dialogs it runs (opaque colour dialog, brush dialog keeping alpha), and the colour dialog's own
// behaviour without a window.
#include <gtest/gtest.h>

#include "ScrollSupport.h"
#include "vg_colorbutton.h"
#include "vg_colorcontrols.h"
#include "vg_colordialog.h"
#include "vg_shapes.h"
#include "vg_textbox.h"

namespace {

class ColorButton : public ScrollFixture {
protected:
    void SetUp() override
    {
        ScrollFixture::SetUp();
        vgRegisterColorControlClasses();
        style = std::make_unique<FreshDefaultStyle>();  // read again with the colour classes known
    }
    void TearDown() override
    {
        vgSetColorDialogProc(nullptr);
        vgSetBrushColorDialogProc(nullptr);
        ScrollFixture::TearDown();
    }
};

TEST_F(ColorButton, EverySetFiresAndTheFillFollows)
{
    auto* b = Make<TvgColorButton>(10, 10, 60, 21);
    EXPECT_EQ(b->Color(), "#FF000000");
    EXPECT_TRUE(b->UseStandardDialog());
    EXPECT_FALSE(b->AutoTranslate());
    ASSERT_NE(b->FillPart(), nullptr);
    int changes = 0;
    TPersistent* sender = nullptr;
    b->OnChange = [&](TPersistent* S) {
        ++changes;
        sender = S;
    };
    // Published, so a designer can list and assign it.
    const TEventInfo* event = TvgColorButton::StaticClassInfo().FindEvent("OnChange");
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->Assigned(*b));
    b->SetColor("#FF2E9E5B");
    b->SetColor("#FF2E9E5B");  // the same again: no equality test
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(sender, b);
    EXPECT_EQ(b->FillPart()->Fill().GetSolidColor(), 0xFF2E9E5Bu);

    b->SetState(csLoading, true);
    b->SetColor("#80FF0000");
    b->SetState(csLoading, false);
    EXPECT_EQ(changes, 2) << "nothing fires while loading";
    EXPECT_EQ(b->FillPart()->Fill().GetSolidColor(), 0x80FF0000u);

    // A style without a "fill" part shows no colour; the colour and its event work the same.
    b->SetResource("buttonstyle");
    EXPECT_EQ(b->FillPart(), nullptr);
    b->SetColor("#FF0000FF");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(b->Color(), "#FF0000FF");
}

TEST_F(ColorButton, DialogColoursExchangeRedAndBlueAndComeBackOpaque)
{
    struct {
        TvgColor color;
        uint32_t dialog;
        TvgColor back;
    } cases[] = {
        {0x80112233u, 0x00332211u, 0xFF112233u},
        {0x00FF0000u, 0x000000FFu, 0xFFFF0000u},
        {0xFFFFFFFFu, 0x00FFFFFFu, 0xFFFFFFFFu},
        {0x00000000u, 0x00000000u, 0xFF000000u},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(vgColorToDialogColor(k.color), k.dialog) << std::hex << k.color;
        EXPECT_EQ(vgDialogColorToColor(k.dialog), k.back) << std::hex << k.dialog;
    }
}

TEST_F(ColorButton, ClickRunsTheDialogAndOnlyAConfirmedOneChangesTheColour)
{
    struct Case {
        bool standard;
        bool confirm;
        const char* expected;
        int changes;
    } cases[] = {
        {true, true, "#FF563412", 1},   // the dialog's 00BBGGRR answer, made opaque
        {true, false, "#80112233", 0},  // cancelled: nothing
        {false, true, "#40ABCDEF", 1},  // the brush dialog keeps alpha
        {false, false, "#80112233", 0},
    };
    for (const Case& k : cases) {
        auto* b = Make<TvgColorButton>(10, 10, 60, 21);
        b->SetColor("#80112233");
        b->SetUseStandardDialog(k.standard);
        int changes = 0, clicks = 0;
        b->OnChange = [&](TPersistent*) { ++changes; };
        b->OnClick = [&](TPersistent*) { ++clicks; };
        uint32_t seen = 0xDEAD;
        std::string seenText;
        vgSetColorDialogProc([&](uint32_t C) -> std::optional<uint32_t> {
            seen = C;
            if (!k.confirm)
                return std::nullopt;
            return 0x00123456u;
        });
        vgSetBrushColorDialogProc([&](const std::string& C) -> std::optional<std::string> {
            seenText = C;
            if (!k.confirm)
                return std::nullopt;
            return std::string("#40ABCDEF");
        });
        b->Click();
        EXPECT_EQ(clicks, 1) << "the button's own click comes first";
        EXPECT_EQ(b->Color(), k.expected);
        EXPECT_EQ(changes, k.changes);
        if (k.standard) {
            EXPECT_EQ(seen, 0x00332211u) << "alpha dropped, red and blue exchanged";
        } else {
            EXPECT_EQ(seenText, "#80112233");
        }
        delete b;
    }
}

TEST_F(ColorButton, ColorDialogKeepsToOpaqueColoursUnlessAskedForAlpha)
{
    auto* d = Make<TvgColorDialog>(0, 0, 340, 240);
    d->SetStartColor(0x80204060u);
    EXPECT_EQ(d->Color(), 0xFF204060u);
    EXPECT_EQ(d->HexBox()->Text(), "#FF204060");
    EXPECT_FALSE(d->Panel()->AlphaTrack()->Visible());

    struct {
        const char* typed;
        TvgColor color;
        const char* shown;
    } typed[] = {
        {"#2E9E5B", 0xFF2E9E5Bu, "#FF2E9E5B"},
        {"#802E9E5B", 0xFF2E9E5Bu, "#FF2E9E5B"},  // alpha dropped while it is off
        {"#12", 0xFF2E9E5Bu, "#FF2E9E5B"},        // no colour: the last one stays
        {"#ff0000", 0xFFFF0000u, "#FFFF0000"},
        {"255", 0xFFFF0000u, "#FFFF0000"},  // a number is no colour
        {"12345", 0xFFFF0000u, "#FFFF0000"},
        {"123456", 0xFF123456u, "#FF123456"},  // six digits without "#" as with it
    };
    for (const auto& k : typed) {
        d->HexBox()->SetText(k.typed);
        d->HexBox()->OnChange(d->HexBox());  // what Enter after an edit sends
        EXPECT_EQ(d->Color(), k.color) << k.typed;
        EXPECT_EQ(d->HexBox()->Text(), k.shown) << k.typed;
    }

    d->SetUseAlpha(true);
    d->SetColor(0x80204060u);
    EXPECT_EQ(d->Color(), 0x80204060u);
    EXPECT_TRUE(d->Panel()->AlphaTrack()->Visible());

    // OK takes what was typed even when Enter reached the dialog before the box committed it.
    bool done = false;
    d->OnDone = [&] { done = true; };
    d->HexBox()->SetText("#FF0000FF");
    d->Accept();
    EXPECT_TRUE(done);
    EXPECT_TRUE(d->Confirmed());
    EXPECT_EQ(d->Color(), 0xFF0000FFu);
    d->Cancel();  // after the end nothing changes
    EXPECT_TRUE(d->Confirmed());
}

}  // namespace
