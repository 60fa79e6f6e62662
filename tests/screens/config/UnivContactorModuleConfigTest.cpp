// The universal contactor module dialog: the value shown by the four tiles, the accepted values,
// the colours of the chosen halves, the brand rule and the dialog's results.
#include <gtest/gtest.h>

#include "Config.h"
#include "MainForm.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "UiTextHandler.h"
#include "UnivContactorModuleConfigForm.h"
#include "UnivDialogFixture.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"

namespace {

// Checks a dialog in which four two-way tiles each hold one bit of a contactor module's value, and
// which offers OK only for supported combinations. The tests give a value through Prepare or
// Execute, change bits by mouse or keys, and compare the radios, the colours, the "Unsupported
// settings" label, OK and the returned value. Actions are queued before Execute, which keeps the
// dialog open while they run. Config.BrandKey decides whether the tile of bit 2 is visible, so
// tests that depend on that tile set it before opening the dialog.
class UnivContactorModuleConfig : public UnivDialogFixture {
protected:
    // The cast gives null when the slot holds another kind of form, so callers assert on it first.
    static TUnivContactorModuleConfigForm* Form()
    {
        return dynamic_cast<TUnivContactorModuleConfigForm*>(ScreenForm(TScreenSlot::UnivContactorModuleConfig));
    }
    // Rebuilds the value from the radios, apart from what the form stores. Just four bits can be
    // seen, so 20 (binary 10100) reads as 4, while ConfigBits may hold more.
    static int Shown(TUnivContactorModuleConfigForm* f)
    {
        int value = 0;
        for (int b = 0; b < 4; ++b) {
            TvgRadioButton* one = f->BitRadio(b, 1);
            TvgRadioButton* zero = f->BitRadio(b, 0);
            EXPECT_TRUE(one && zero);
            // The expectation above does not stop the function, so a missing radio has to end it
            // before the reads below. The -1 matches no expected value.
            if (!one || !zero)
                return -1;
            // One half of each tile must be checked, and not both. The bit itself is taken from
            // the half for 1.
            EXPECT_NE(one->IsChecked(), zero->IsChecked()) << "bit " << b;
            value |= int(one->IsChecked()) << b;
        }
        return value;
    }
    static uint32_t HalfColour(TUnivContactorModuleConfigForm* f, TvgPanel* tile, int v)
    {
        (void)f;
        // The halves are named background0 and background1 after the bit value they stand for. If
        // one is missing the colour is 0, which matches no expected colour.
        auto* half = dynamic_cast<TvgShape*>(tile->FindResource("background" + std::to_string(v)));
        return half ? half->Fill().GetSolidColor() : 0;
    }
    // The half of the value v of the bit b's tile clicked on the shown dialog.
    static void Choose(TUnivContactorModuleConfigForm* f, int b, int v)
    {
        // A real click, so the dialog has to be on screen. The text names the bit and the value in
        // a failure message.
        ClickOn(f, f->BitRadio(b, v), "bit " + std::to_string(b) + " value " + std::to_string(v));
    }
};

TEST_F(UnivContactorModuleConfig, ValuesShownChosenAndAccepted)
{
    Start({"-nosplash"});
    WaitForMenu();
    // With this brand the bit 2 tile is expected to be visible, and three of the cases below click
    // it.
    Config.BrandKey = "tessmor";
    TUnivContactorModuleConfigForm* form = Form();
    ASSERT_NE(form, nullptr);
    // Each choice sets or clears one bit of the given value: 3 with bit 3 set is 11, 9 with bit 2
    // set is 13, 15 with bit 3 cleared is 7. For 20, clearing bit 2 leaves 16, a bit without a
    // tile that must survive and keeps the value unsupported.
    struct Case {
        const char* what;
        int given, shown;
        bool accepted;
        int bit, value;  // a choice made afterwards (bit -1: none)
        int after;
        bool acceptedAfter;
    } cases[] = {
        {"255 is all zero", 255, 0, true, -1, 0, 0, true},
        {"2 unsupported, hold relay makes 3, as unsupported", 2, 2, false, 0, 1, 3, false},
        {"3 unsupported, the front handle makes 11", 3, 3, false, 3, 1, 11, true},
        {"9 with the tariff gives 13", 9, 9, true, 2, 1, 13, true},
        {"1 (hold relay without handle) unsupported; the tariff gives 5", 1, 1, false, 2, 1, 5, false},
        {"0 with hold relay gives 1", 0, 0, true, 0, 1, 1, false},
        {"8 with hold relay gives 9", 8, 8, true, 0, 1, 9, true},
        {"20 shows 4, a high bit stays", 20, 4, false, 2, 0, 16, false},
        {"15 without the handle is 7", 15, 15, true, 3, 0, 7, false},
    };
    WhenShown(form, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Prepare loads a new value into the dialog that is already open, so one Execute
            // serves the whole table and no case builds on the one before.
            form->Prepare(c.given);
            EXPECT_TRUE(Named<TvgPanel>(form, "Csc2Panel")->Visible());
            EXPECT_EQ(Shown(form), c.shown);
            EXPECT_EQ(Ok(form)->Enabled(), c.accepted);
            // The label and OK are opposites: one of the two tells the user whether the value is
            // supported.
            EXPECT_EQ(Named<TvgLabel>(form, "HintLabel")->Visible(), !c.accepted);
            if (c.bit >= 0) {
                Choose(form, c.bit, c.value);
                // Compares the stored value and not the radios, because bit 4 of the 20 case shows
                // on no tile.
                EXPECT_EQ(form->ConfigBits(), c.after);
                EXPECT_EQ(Ok(form)->Enabled(), c.acceptedAfter);
                EXPECT_EQ(Named<TvgLabel>(form, "HintLabel")->Visible(), !c.acceptedAfter);
            }
        }
    });
    // The table runs inside this call. Nothing in it confirms the dialog, so the result is -1
    // although the last values were set.
    EXPECT_EQ(form->Execute(255), -1);
    EXPECT_EQ(Named<TvgLabel>(form, "HintLabel")->Text(), "Unsupported settings");

    // The chosen half shows the tile's on colour, the other its off colour.
    form->Prepare(9);
    // 9 is binary 1001, so tiles 0 and 3 have their half for 1 chosen and tiles 1 and 2 their half
    // for 0. Column v holds that chosen half.
    const struct {
        TvgPanel* tile;
        uint32_t on, off;
        int v;
    } colours[] = {{Named<TvgPanel>(form, "Csc0Panel"), 0xFF738A9E, 0xFFADADAD, 1},
                   {Named<TvgPanel>(form, "Csc1Panel"), 0xFF9E9483, 0xFFC2BFB8, 0},
                   {Named<TvgPanel>(form, "Csc2Panel"), 0xFF839E9D, 0xFFB9C3C2, 0},
                   {Named<TvgPanel>(form, "Csc3Panel"), 0xFF9E7673, 0xFFC1B3B2, 1}};
    for (const auto& c : colours) {
        EXPECT_EQ(HalfColour(form, c.tile, c.v), c.on);
        // 1 - v names the other half of the same tile.
        EXPECT_EQ(HalfColour(form, c.tile, 1 - c.v), c.off);
    }
    // The hints of the halves.
    auto* hint = dynamic_cast<TvgVisualObject*>(Named<TvgPanel>(form, "Csc2Panel")->FindResource("hint1"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Hint(), "Contactor for peak-hours tariff");
}

TEST_F(UnivContactorModuleConfig, OkReturnsTheValueTheCloseElementNothing)
{
    Start({"-nosplash"});
    WaitForMenu();
    // A different key hides the bit 2 tile. It is set before Execute, which has to take it into
    // account when the dialog opens.
    Config.BrandKey = "other";
    TUnivContactorModuleConfigForm* form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Named<TvgBackground>(form, "Background")->GetBinding("caption").ToString(),
              "Universal contactor state and command module configuration");

    // Another brand: the tariff tile is hidden and its bit kept.
    gui::When([&] { return form->Modal() && form->Window() && form->vgScene->PassCount() > 0; },
              [&] {
                  gui::WaitFor(gui::AnimationsAtRest);
                  EXPECT_FALSE(Named<TvgPanel>(form, "Csc2Panel")->Visible());
                  // The three tiles are centred in the dialog.
                  const TvgRect frame = Named<TvgBackground>(form, "Background")->AbsoluteRect();
                  // The space left of tile 0 must equal the space right of tile 3 within 3 units.
                  // Keeping the four-tile layout with one tile hidden could still pass here, so
                  // the picture below checks the rest.
                  EXPECT_NEAR(Named<TvgPanel>(form, "Csc0Panel")->AbsoluteRect().Left - frame.Left,
                              frame.Right - Named<TvgPanel>(form, "Csc3Panel")->AbsoluteRect().Right, 3.0f);
                  // The radios' last animation step drawn: at rest is not yet painted.
                  const uint64_t passes = form->vgScene->PassCount();
                  // Forces a new pass. The count was read just before, so the wait below ends on a
                  // frame drawn after the animations.
                  form->vgScene->InvalidateWhole();
                  gui::WaitFor([&] { return form->vgScene->PassCount() > passes; });
                  gui::ExpectMatchesReference(gui::Composed(*form->Window()), "univ-contactor-13.png");
                  ClickOk(form);
              });
    // 13 is binary 1101, with bit 2 set while its tile is hidden. Losing the hidden bit would
    // return 9.
    EXPECT_EQ(form->Execute(13), 13);

    // The same form is opened again under another brand, so the tile's visibility must be decided
    // at each opening and not once when the form is built.
    Config.BrandKey = "tessmor";
    gui::When([&] { return form->Modal() && form->Window() && form->vgScene->PassCount() > 0; },
              [&] {
                  gui::WaitFor(gui::AnimationsAtRest);
                  EXPECT_TRUE(Named<TvgPanel>(form, "Csc2Panel")->Visible());
                  // The radios' last animation step drawn: at rest is not yet painted.
                  const uint64_t passes = form->vgScene->PassCount();
                  form->vgScene->InvalidateWhole();
                  gui::WaitFor([&] { return form->vgScene->PassCount() > passes; });
                  gui::ExpectMatchesReference(gui::Composed(*form->Window()), "univ-contactor-unsupported.png");
                  ClickCloseElement(form);
              });
    // 2 is unsupported, but the dialog still opens on it, and closing it gives -1 and not the 2
    // given.
    EXPECT_EQ(form->Execute(2), -1);
    EXPECT_FALSE(form->Visible());
}

TEST_F(UnivContactorModuleConfig, HalvesAndOkTakeTheMouse)
{
    Start({"-nosplash"});
    WaitForMenu();
    Config.BrandKey = "tessmor";
    TUnivContactorModuleConfigForm* form = Form();
    ASSERT_NE(form, nullptr);
    // Hold relay is chosen: no contactor module has it without the front handle, and the dialog says
    // so at once; the front handle makes it one.
    WhenShown(form, [&] {
        // Execute(2) below opens with bit 1 set, so adding bit 0 gives 3.
        Choose(form, 0, 1);
        ASSERT_TRUE(gui::WaitFor([form] { return form->ConfigBits() == 3; }, 2000));
        EXPECT_FALSE(Ok(form)->Enabled());
        EXPECT_TRUE(Named<TvgLabel>(form, "HintLabel")->Visible());
        (void)gui::ClickObject(*form->vgScene, "OkButton");  // refused: the dialog stays
        // Lets the program run on after the refused click. Checking at once could pass before a
        // wrongly accepted click had closed the dialog.
        gui::RunFor(200);
        EXPECT_TRUE(form->Visible());
        gui::WaitFor(gui::AnimationsAtRest);
        // Saved for a person to look at. It is not compared with a reference.
        gui::SaveWindowPng(*form->vgScene, gui::ArtefactDir() / "univ-contactor-hold-relay.png");
        Choose(form, 3, 1);
        // 3 with bit 3 set is 11, which is supported, so OK becomes available.
        ASSERT_TRUE(gui::WaitFor([form] { return form->ConfigBits() == 11; }, 2000));
        EXPECT_TRUE(Ok(form)->Enabled());
        EXPECT_FALSE(Named<TvgLabel>(form, "HintLabel")->Visible());
        EXPECT_TRUE(gui::ClickObject(*form->vgScene, "OkButton"));
    });
    EXPECT_EQ(form->Execute(2), 11);
}

// A choice made by keys alone is a choice: the halves' colours, "Unsupported settings", OK and the
// value OK returns follow Space, Enter and the arrows on a tile's round choice as they follow a click.
TEST_F(UnivContactorModuleConfig, KeysAloneChooseAndConfirm)
{
    Start({"-nosplash"});
    WaitForMenu();
    Config.BrandKey = "tessmor";
    TUnivContactorModuleConfigForm* form = Form();
    ASSERT_NE(form, nullptr);
    // The steps build on each other from Execute(8): 9, then 1, then 9 again, then 11. Their order
    // must stay. For the arrow keys, value is the half the key starts from, so Up leaves bit 3 at
    // 0 and Right turns bit 1 to 1.
    const struct {
        const char* what;
        int bit, value;  // the half the ring is taken to by Tab
        uint16_t key;
        int after;
        bool accepted;
        const char* picture;  // saved after the key, or nullptr
    } steps[] = {
        {"Space on hold relay", 0, 1, vk::Space, 9, true, nullptr},
        {"Up from the front handle to none", 3, 1, vk::Up, 1, false, "univ-contactor-keys-unsupported"},
        {"Enter on the front handle", 3, 1, vk::Return, 9, true, nullptr},
        {"Right from 1 module width to 2", 1, 0, vk::Right, 11, true, "univ-contactor-keys-11"},
    };
    WhenShown(form, [&] {
        // Taken inside the action, when the dialog is shown and its window exists.
        TWindow& w = *form->Window();
        TvgCustomScene& scene = *form->vgScene;
        auto ringOn = [&](TvgVisualObject* target) {
            // Stops after 20 Tabs so that a half out of the keyboard's reach fails the test and
            // does not hang it. No key is pressed if the target already has the focus.
            for (int tabs = 0; tabs < 20 && scene.GetFocused() != target; ++tabs)
                gui::PressKey(w, vk::Tab);
            return scene.GetFocused() == target;
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            ASSERT_TRUE(ringOn(form->BitRadio(s.bit, s.value)));
            gui::PressKey(w, s.key);
            // The colours and pictures below are read once the change has finished moving.
            gui::WaitFor(gui::AnimationsAtRest);
            EXPECT_EQ(Shown(form), s.after);
            EXPECT_EQ(form->ConfigBits(), s.after);
            EXPECT_EQ(Ok(form)->Enabled(), s.accepted);
            EXPECT_EQ(Named<TvgLabel>(form, "HintLabel")->Visible(), !s.accepted);
            const uint32_t on[4] = {0xFF738A9E, 0xFF9E9483, 0xFF839E9D, 0xFF9E7673};
            for (int b = 0; b < 4; ++b) {
                auto* tile = Named<TvgPanel>(form, "Csc" + std::to_string(b) + "Panel");
                // Picks the half that matches the bit. For 9 that is background1 on tiles 0 and 3
                // and background0 on tiles 1 and 2.
                EXPECT_EQ(HalfColour(form, tile, (s.after >> b) & 1), on[b]) << "bit " << b;
            }
            if (s.picture)
                gui::SaveWindowPng(scene, gui::ArtefactDir() / (std::string(s.picture) + ".png"));
        }
        // The last step leaves 11, a supported value, so OK is enabled and can take the focus.
        ASSERT_TRUE(ringOn(Ok(form)));
        gui::PressKey(w, vk::Return);
    });
    EXPECT_EQ(form->Execute(8), 11);
}

// Each pictogram's choice shows the hint of its "?" (which takes no focus) on F1, where the keyboard is.
TEST_F(UnivContactorModuleConfig, EachPictogramShowsTheHintOfItsQuestionMarkOnF1)
{
    Start({"-nosplash"});
    WaitForMenu();
    TUnivContactorModuleConfigForm* form = Form();
    ASSERT_NE(form, nullptr);
    // Counts the halves really checked. The loop skips hidden ones, so without this count it could
    // pass having looked at nothing.
    int tiles = 0;
    WhenShown(form, [&] {
        for (int b = 0; b < 4; ++b)
            for (int v = 0; v < 2; ++v) {
                auto* tile = gui::Find<TvgPanel>(*form->vgScene, "Csc" + std::to_string(b) + "Panel");
                TvgRadioButton* choice = form->BitRadio(b, v);
                // The brand is not set in this test, so the bit 2 tile may be hidden. Its two
                // halves are then left out.
                if (!tile || !choice || !gui::IsShown(*choice))
                    continue;
                auto* mark = dynamic_cast<TvgVisualObject*>(tile->FindResource("hint" + std::to_string(v)));
                ASSERT_NE(mark, nullptr);
                // Two empty hints would compare as equal, so the text is required first.
                ASSERT_FALSE(mark->Hint().empty());
                ++tiles;
                EXPECT_EQ(gui::HintOnF1(*form->vgScene, *choice), mark->Hint()) << "bit " << b << ", value " << v;
            }
    });
    // The result is not used. Execute is called to run the action, and the count is read after it
    // returns.
    form->Execute(2);
    // Three visible tiles give six halves and four give eight, so six is the least for either
    // layout.
    EXPECT_GE(tiles, 6);
}

TEST_F(UnivContactorModuleConfig, TheProgramsItalianTextsAfterALanguageChange)
{
    Start({"-nosplash"});
    WaitForMenu();
    TUnivContactorModuleConfigForm* form = Form();
    ASSERT_NE(form, nullptr);
    // The title, the labels and the tiles' hints all follow the new language.
    ChangeLanguage(form, std::string(JEK_SOURCE_DIR) + "/resources/Language/univ-config.xml", "it-IT");
    // A fatal failure in the helper does not end this test by itself, and the Italian texts below
    // need the change to have worked.
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Named<TvgBackground>(form, "Background")->GetBinding("caption").ToString(),
              "Configurazione del modulo universale di stato e comando contattore");
    EXPECT_EQ(Named<TvgLabel>(form, "HintLabel")->Text(), "Impostazioni non supportate");
    // The number in the resource name is the bit value: hint0 belongs to the impulse relay and
    // hint1 to the hold relay.
    auto* hint = dynamic_cast<TvgVisualObject*>(Named<TvgPanel>(form, "Csc0Panel")->FindResource("hint0"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Hint(), "Relè impulsivo");
    auto* hold = dynamic_cast<TvgVisualObject*>(Named<TvgPanel>(form, "Csc0Panel")->FindResource("hint1"));
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->Hint(), "Relè a mantenimento");
    // The firmware dialog's section reads as well.
    ASSERT_TRUE(TextHandler.LoadTextFile(std::string(JEK_SOURCE_DIR) + "/resources/Language/fw-upgrade.xml", "it-IT"));
    // This text is read from the text handler by section and key, without a form, after its file
    // has been loaded directly.
    EXPECT_EQ(TextHandler.GetText("FW upgrade", "NoComponent", "-"),
              "Su questo computer non è installato alcun componente per l'aggiornamento del firmware.");
}

}  // namespace
