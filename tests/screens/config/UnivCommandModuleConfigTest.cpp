// The universal command module dialog: the page and tile Execute opens on, the generic-command
// pairs and their result tile, the results, the about button; PageCalls reaching the dialogs.
#include <gtest/gtest.h>

#include "MainForm.h"
#include "PageCalls.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "UiTextHandler.h"
#include "UnivCommandModuleConfigForm.h"
#include "UnivConfigTiles.h"
#include "UnivDialogFixture.h"
#include "UnivModuleAboutForm.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_path.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"

namespace {

// Drives the generic, breaker and contactor pages of one modal dialog and checks which mode number
// it hands back. Some tests call Prepare and read the form directly. Others queue an action first
// and then call Execute, which holds the dialog open while the action clicks, presses keys or
// takes pictures. On the generic page the state is read as a four-nibble pattern, which the form
// maps to a mode or to -1. The tests depend on the started program, its reference pictures and its
// language files.
constexpr uint32_t kRed = 0xFFEF1923, kGreen = 0xFF23B14D, kUnlit = 0xFF797979;

class UnivCommandModuleConfig : public UnivDialogFixture {
protected:
    // Starts the program and waits for the menu before looking the form up. The cast gives null
    // when the slot holds no such form, so the tests assert on the result before using it.
    TUnivCommandModuleConfigForm* StartForm()
    {
        Start({"-nosplash"});
        WaitForMenu();
        return dynamic_cast<TUnivCommandModuleConfigForm*>(ScreenForm(TScreenSlot::UnivCommandModuleConfig));
    }
    // The checked tile's Tag is compared with mode numbers, and -1 stands for no tile checked.
    // That keeps it distinct from mode 0.
    static int Chosen(TUnivCommandModuleConfigForm* f)
    {
        TvgRadioButton* r = f->FindCheckedConfig();
        return r ? int(r->Tag) : -1;
    }
    // The four pairs as a pattern (nibble k 1 = second option).
    static int Pairs(TUnivCommandModuleConfigForm* f)
    {
        int pattern = 0;
        for (int k = 0; k < 4; ++k) {
            // Exactly one radio of a pair must be checked. Both or neither reports the pair but
            // doesn't stop the reading, and the second radio alone then decides the nibble.
            EXPECT_NE(f->PairRadio(k, 0)->IsChecked(), f->PairRadio(k, 1)->IsChecked()) << "pair " << k;
            // Pair k owns the lowest bit of nibble k, so pairs 0, 2 and 3 on their second option
            // read 0x1101.
            if (f->PairRadio(k, 1)->IsChecked())
                pattern |= 1 << (4 * k);
        }
        return pattern;
    }
    static void Pick(TUnivCommandModuleConfigForm* f, int k, int option)
    {
        // Sets just the wanted radio. Clearing its partner is left to the radios themselves.
        f->PairRadio(k, option)->SetIsChecked(true);
    }
    // A missing part, or one that is not a shape, gives 0. No expected colour is 0, so the
    // comparison fails instead of crashing.
    static uint32_t Colour(TvgPanel* tile, const char* part)
    {
        auto* s = dynamic_cast<TvgShape*>(tile->FindResource(part));
        return s ? s->Fill().GetSolidColor() : 0;
    }
    static std::string Text(TvgPanel* tile)
    {
        auto* t = dynamic_cast<TvgText*>(tile->FindResource("text"));
        return t ? t->Text() : "<none>";
    }
    static std::string Caption(TUnivCommandModuleConfigForm* f)
    {
        // Reads the value bound to the caption, not the drawn title.
        return Named<TvgBackground>(f, "Background")->GetBinding("caption").ToString();
    }
    static void Shot(TUnivCommandModuleConfigForm* f, const char* name)
    {
        gui::WaitFor(gui::AnimationsAtRest);
        // The count is taken before the scene is invalidated, so a higher count proves a pass that
        // began after the animations came to rest. Without that wait the picture could still show
        // an earlier frame.
        const uint64_t passes = f->vgScene->PassCount();
        f->vgScene->InvalidateWhole();
        gui::WaitFor([&] { return f->vgScene->PassCount() > passes; });
        gui::ExpectMatchesReference(gui::Composed(*f->Window()), name);
    }
};

TEST_F(UnivCommandModuleConfig, ExecuteOpensOnThePageOfTheMode)
{
    TUnivCommandModuleConfigForm* form = StartForm();
    ASSERT_NE(form, nullptr);
    // The given mode and the page are separate expectations. Both 20 and 255 end up as given mode
    // 255, yet 20 opens the generic page with the first options and 255 opens page 0 with its own
    // tile chosen. Mode 0 stays 0 as given, while its pairs stand for mode 1.
    struct Case {
        int mode;
        int given;
        int page;
        int chosenTile;  // -1 none
        int pairs;       // on page 1
        int chosenMode;  // on page 1
        const char* caption;
    } cases[] = {
        {7, 7, 1, -1, 0x1101, 7, "Generic command module configuration"},
        {0, 0, 1, -1, 0x0000, 1, "Generic command module configuration"},
        {1, 1, 1, -1, 0x0000, 1, "Generic command module configuration"},
        {20, 255, 1, -1, 0x0000, 1, "Generic command module configuration"},
        {10, 10, 1, -1, 0x1011, 10, "Generic command module configuration"},
        {255, 255, 0, 255, 0, 0, "Universal command module configuration"},
        {15, 15, 2, 15, 0, 0, "Breaker command module configuration"},
        {3, 3, 3, 3, 0, 0, "Contactor command module configuration"},
        {-5, 255, 1, -1, 0x0000, 1, "Generic command module configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        form->Prepare(c.mode);
        EXPECT_EQ(form->GivenMode(), c.given);
        EXPECT_EQ(Pages(form)->ItemIndex(), c.page);
        EXPECT_EQ(Chosen(form), c.chosenTile);
        // Page 0 is where Back leads, so the button is hidden there and shown on the other pages.
        EXPECT_EQ(Back(form)->Visible(), c.page != 0);
        EXPECT_EQ(Caption(form), c.caption);
        EXPECT_TRUE(Ok(form)->Enabled());
        if (c.page == 1) {
            EXPECT_EQ(Pairs(form), c.pairs);
            EXPECT_EQ(form->ChosenMode(), c.chosenMode);
            EXPECT_EQ(Text(form->Tile("GcConfigPanel")), "Configured settings");
        }
    }
    // Mode 7: the icon of mode 7 and both LEDs red; mode 1 both green.
    form->Prepare(7);
    auto* icon = dynamic_cast<TvgPath*>(form->Tile("GcConfigPanel")->FindResource("icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->Visible());
    // Compares the path source itself, by pointer, with the component made for mode 7, so a
    // look-alike icon from another component would not pass.
    EXPECT_EQ(icon->Data().Resource(), dynamic_cast<IvgPathSource*>(form->FindComponent("Gc7PathObject")));
    // The LEDs follow the relay pairs: 0x1101 has nibbles 2 and 3 set, so both are red. Mode 1 is
    // 0x0000, so both are green.
    EXPECT_EQ(Colour(form->Tile("GcConfigPanel"), "led1"), kRed);
    EXPECT_EQ(Colour(form->Tile("GcConfigPanel"), "led2"), kRed);
    form->Prepare(1);
    EXPECT_EQ(Colour(form->Tile("GcConfigPanel"), "led1"), kGreen);
    EXPECT_EQ(Colour(form->Tile("GcConfigPanel"), "led2"), kGreen);
    EXPECT_EQ(Colour(form->Tile("GcConfigPanel"), "background"), 0xFF738A9Eu);

    // The hold-locked breaker tile: R1 green, R2 red.
    TvgPanel* bc15 = form->Tile("Bc15ConfigPanel");
    EXPECT_EQ(Colour(bc15, "led1"), kGreen);
    EXPECT_EQ(Colour(bc15, "led2"), kRed);
    EXPECT_EQ(Text(bc15), "Hold\nlocked");

    // After 13 was chosen, 0 leaves no tile chosen on the breaker command page.
    form->Prepare(13);
    EXPECT_EQ(Chosen(form), 13);
    form->Prepare(0);
    // The page is switched directly, without a click, so what shows is the state Prepare(0) left
    // on the breaker page. A choice surviving from 13 would appear here.
    Pages(form)->SetItemIndex(2);
    EXPECT_EQ(Chosen(form), -1);
    EXPECT_FALSE(Ok(form)->Enabled());
}

TEST_F(UnivCommandModuleConfig, GenericPairsGiveTheModeOrUnsupported)
{
    TUnivCommandModuleConfigForm* form = StartForm();
    ASSERT_NE(form, nullptr);
    form->Prepare(1);
    // Locked with both relays normally open is not accepted.
    Pick(form, 0, 1);
    // Only nibble 0 is set, which makes the pattern 0x0001. It has no mode, and the tile, its
    // icon, both LEDs and OK must all show that.
    EXPECT_EQ(form->ChosenMode(), -1);
    EXPECT_EQ(Text(form->Tile("GcConfigPanel")), "Unsupported settings");
    EXPECT_EQ(Colour(form->Tile("GcConfigPanel"), "background"), 0xFFADADADu);
    EXPECT_FALSE(dynamic_cast<TvgVisualObject*>(form->Tile("GcConfigPanel")->FindResource("icon"))->Visible());
    EXPECT_EQ(Colour(form->Tile("GcConfigPanel"), "led1"), kUnlit);
    EXPECT_EQ(Colour(form->Tile("GcConfigPanel"), "led2"), kUnlit);
    EXPECT_FALSE(Ok(form)->Enabled());
    // Relay 2 normally closed then gives 11.
    Pick(form, 3, 1);
    // Nibbles 0 and 3 are now set: 0x1001, which is mode 11.
    EXPECT_EQ(form->ChosenMode(), 11);
    EXPECT_TRUE(Ok(form)->Enabled());
    EXPECT_EQ(Colour(form->Tile("GcConfigPanel"), "led1"), kGreen);
    EXPECT_EQ(Colour(form->Tile("GcConfigPanel"), "led2"), kRed);
    // Every pattern: the nine accepted ones give their mode, the seven others nothing.
    const std::pair<int, int> accepted[] = {{0x0000, 1}, {0x0010, 2}, {0x1100, 5},  {0x1110, 6}, {0x1101, 7},
                                            {0x1000, 8}, {0x1010, 9}, {0x1011, 10}, {0x1001, 11}};
    for (int pattern = 0; pattern < 0x10000; pattern += 1) {
        // Skips values in which a nibble is above 1, since a pair has two options. For example
        // 0x0020 is skipped and 0x0010 is tried. Sixteen patterns remain.
        if (pattern & 0xEEEE)
            continue;
        // All four pairs are set anew for each pattern, so no result depends on the pattern before
        // it.
        for (int k = 0; k < 4; ++k)
            Pick(form, k, (pattern >> (4 * k)) & 1);
        int expected = -1;
        for (auto [p, m] : accepted)
            if (p == pattern)
                expected = m;
        EXPECT_EQ(form->ChosenMode(), expected) << std::hex << pattern;
        EXPECT_EQ(Ok(form)->Enabled(), expected >= 0) << std::hex << pattern;
    }
    // Leaving the page drops the changes: it shows the given mode again.
    WhenShown(form, [&] {
        Pick(form, 1, 0);
        // Execute(9) below opens on 0x1010. Setting pair 1 to its first option leaves 0x1000, mode
        // 8, which must be gone after going back and entering the page again.
        EXPECT_EQ(form->ChosenMode(), 8);
        ClickOn(form, "BackButton");
        EXPECT_EQ(Pages(form)->ItemIndex(), 0);
        ClickPart(form, "GenericCommandCategoryPanel", "selectbutton");
        EXPECT_EQ(Pages(form)->ItemIndex(), 1);
        EXPECT_EQ(Pairs(form), 0x1010);
        EXPECT_EQ(form->ChosenMode(), 9);
    });
    // The queued action runs while Execute holds the dialog open. OK is not clicked in it, so the
    // result is -1 and not the 9 given.
    EXPECT_EQ(form->Execute(9), -1);
}

TEST_F(UnivCommandModuleConfig, ModalResultsAboutBoxAndPageCalls)
{
    TUnivCommandModuleConfigForm* form = StartForm();
    ASSERT_NE(form, nullptr);
    // Modal alone is not enough: the window must exist and one pass must be drawn before clicks
    // and pictures make sense.
    auto shown = [form] { return form->Modal() && form->Window() && form->vgScene->PassCount() > 0; };

    // Queued before Execute, because Execute does not return until the dialog closes.
    gui::When(shown, [&] {
        Shot(form, "univ-command-generic-7.png");
        ClickOk(form);
    });
    EXPECT_EQ(form->Execute(7), 7);

    // Through the module list's call: an unsupported choice cannot be confirmed; the close element gives -1.
    ASSERT_TRUE(PageCalls.ConfigureUniversal);
    gui::When(shown, [&] {
        // Mode 11 opens as 0x1001, so pair 0 is already on this option. The next pick clears
        // nibble 3 and leaves the unsupported 0x0001.
        Pick(form, 0, 1);
        Pick(form, 3, 0);
        Shot(form, "univ-command-unsupported.png");
        EXPECT_FALSE(Ok(form)->Enabled());
        ClickCloseElement(form);
    });
    EXPECT_EQ(PageCalls.ConfigureUniversal(TUnivKind::Command, 11), -1);
    // A kind of 7 must be answered with -1 and no dialog. No action is queued here that could
    // close one.
    EXPECT_EQ(PageCalls.ConfigureUniversal(TUnivKind(7), 0), -1);

    // A breaker tile chosen on its page: OK gives its mode.
    gui::When(shown, [&] {
        Shot(form, "univ-command-breaker.png");
        // Three in a row, the fourth below them.
        const TvgRect r12 = form->Tile("Bc12ConfigPanel")->AbsoluteRect(),
                      r13 = form->Tile("Bc13ConfigPanel")->AbsoluteRect(),
                      r14 = form->Tile("Bc14ConfigPanel")->AbsoluteRect(),
                      r15 = form->Tile("Bc15ConfigPanel")->AbsoluteRect();
        // The exact positions are left free. Equal tops make the row, and the LE checks let
        // neighbours touch but not overlap.
        EXPECT_FLOAT_EQ(r13.Top, r12.Top);
        EXPECT_FLOAT_EQ(r14.Top, r12.Top);
        EXPECT_LE(r12.Right, r13.Left);
        EXPECT_LE(r13.Right, r14.Left);
        EXPECT_GE(r15.Top, r12.Bottom);
        const TvgRect page = Pages(form)->AbsoluteRect();
        // The outermost tiles stand for the group: 12 on the left, 14 on the right and 15 at the
        // bottom must stay within the page.
        EXPECT_GE(r12.Left, page.Left);
        EXPECT_LE(r14.Right, page.Right);
        EXPECT_LE(r15.Bottom, page.Bottom);
        EXPECT_TRUE(gui::ClickObject(*form->vgScene, univcfg::ConfigRadio(form->Tile("Bc14ConfigPanel"))));
        EXPECT_TRUE(gui::WaitFor([form] { return Ok(form)->Enabled(); }, 2000));
        ClickOk(form);
    });
    // Opened on 15 and confirmed after the click on 14, so the result has to come from the click,
    // not from the mode given.
    EXPECT_EQ(form->Execute(15), 14);

    gui::When(shown, [&] {
        Shot(form, "univ-command-main.png");
        ClickOk(form);
    });
    EXPECT_EQ(form->Execute(255), 255);

    // The about button of the tile of mode 3 opens the about box of command mode 3.
    WhenShown(form, [&] { ClickAbout(form, "Cc3ConfigPanel", "Contactor command"); });
    // The result is not checked. Mode 3 is given because it opens the contactor page, where the
    // clicked tile is.
    form->Execute(3);
}

// The "?" beside each setting takes no focus: the choices under it show its hint on F1, where the
// keyboard is.
TEST_F(UnivCommandModuleConfig, EachChoiceShowsTheHintOfItsQuestionMarkOnF1)
{
    TUnivCommandModuleConfigForm* form = StartForm();
    ASSERT_NE(form, nullptr);
    WhenShown(form, [&] {
        // Two choices share one label, so both options of a pair are expected to show the same
        // hint.
        const struct {
            TvgLabel* Label;
            const char* Choice;
        } choices[] = {
            {Named<TvgLabel>(form, "GcRelaysRelationLabel"), "GcRelaysIndipendentRadioButton"},
            {Named<TvgLabel>(form, "GcRelaysRelationLabel"), "GcRelaysLockedRadioButton"},
            {Named<TvgLabel>(form, "GcRelayCommandLabel"), "GcRelayCommandHoldRadioButton"},
            {Named<TvgLabel>(form, "GcRelayCommandLabel"), "GcRelayCommandImpulsiveRadioButton"},
            {Named<TvgLabel>(form, "GcRelay1Label"), "GcRelay1NoRadioButton"},
            {Named<TvgLabel>(form, "GcRelay1Label"), "GcRelay1NcRadioButton"},
            {Named<TvgLabel>(form, "GcRelay2Label"), "GcRelay2NoRadioButton"},
            {Named<TvgLabel>(form, "GcRelay2Label"), "GcRelay2NcRadioButton"},
        };
        for (const auto& c : choices) {
            auto* mark = dynamic_cast<TvgVisualObject*>(c.Label->FindResource("hint"));
            auto* choice = gui::Find<TvgVisualObject>(*form->vgScene, c.Choice);
            // A fatal assertion here leaves just the lambda. Execute and the rest of the test
            // still go on.
            ASSERT_TRUE(mark && choice) << c.Choice;
            // An empty hint would let the comparison below pass with nothing shown.
            ASSERT_FALSE(mark->Hint().empty());
            EXPECT_EQ(gui::HintOnF1(*form->vgScene, *choice), mark->Hint()) << c.Choice;
        }
    });
    // Mode 1 opens the generic page, where these eight choices are.
    form->Execute(1);
}

TEST_F(UnivCommandModuleConfig, MouseJourneyOnTheGenericPage)
{
    TUnivCommandModuleConfigForm* form = StartForm();
    ASSERT_NE(form, nullptr);
    WhenShown(form, [&] {
        // From mode 1 this click gives 0x0001 and OK goes off. The next one gives 0x1001, mode 11,
        // and OK comes back. Each wait lets a click take effect before the next is sent.
        ASSERT_TRUE(gui::ClickObject(*form->vgScene, "GcRelaysLockedRadioButton"));
        ASSERT_TRUE(gui::WaitFor([form] { return !Ok(form)->Enabled(); }, 2000));
        ASSERT_TRUE(gui::ClickObject(*form->vgScene, "GcRelay2NcRadioButton"));
        ASSERT_TRUE(gui::WaitFor([form] { return Ok(form)->Enabled(); }, 2000));
        EXPECT_TRUE(gui::ClickObject(*form->vgScene, "OkButton"));
    });
    EXPECT_EQ(form->Execute(1), 11);
}

TEST_F(UnivCommandModuleConfig, TextsFollowALanguageChange)
{
    TUnivCommandModuleConfigForm* form = StartForm();
    ASSERT_NE(form, nullptr);
    // Mode 2 is an accepted pattern, so the result tile already carries its English text when the
    // language changes.
    form->Prepare(2);
    ChangeLanguage(form, std::string(JEK_SOURCE_DIR) + "/resources/Language/univ-config.xml", "it-IT");
    // A fatal failure inside the helper returns from the helper alone. Without this check the
    // texts below would be compared in the wrong language.
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Named<TvgRadioButton>(form, "GcRelay1NcRadioButton")->Text(), "Normalmente chiuso");
    EXPECT_EQ(Named<TvgLabel>(form, "GcRelayCommandLabel")->Text(), "Comando relè 1-2");
    auto* hint = dynamic_cast<TvgVisualObject*>(Named<TvgLabel>(form, "GcRelay1Label")->FindResource("hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Hint(), "Relè 1");
    EXPECT_TRUE(hint->ShowHint());
    EXPECT_EQ(Text(form->Tile("Cc4ConfigPanel")), "Contattore");
    EXPECT_EQ(Back(form)->Text(), "Indietro");
    // The result tile's text is the page's, set when the pairs change.
    EXPECT_EQ(Text(form->Tile("GcConfigPanel")), "Configured settings");
    // Goes from 0x0010 to 0x0000, which is accepted too. The message stays the same and just its
    // language changes.
    Pick(form, 1, 0);
    EXPECT_EQ(Text(form->Tile("GcConfigPanel")), "Impostazioni configurate");
}

}  // namespace
