// The universal state module dialog: the tile and page Execute opens on, the choice across pages,
// the tiles' colours and LEDs, the results, the about button and the texts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "MainForm.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "UiTextHandler.h"
#include "UnivConfigTiles.h"
#include "UnivDialogFixture.h"
#include "UnivModuleAboutForm.h"
#include "UnivStateModuleConfigForm.h"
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

class UnivStateModuleConfig : public UnivDialogFixture {
protected:
    TUnivStateModuleConfigForm* StartForm()
    {
        Start({"-nosplash"});
        WaitForMenu();
        return dynamic_cast<TUnivStateModuleConfigForm*>(ScreenForm(TScreenSlot::UnivStateModuleConfig));
    }
    static TvgRadioButton* Radio(TUnivStateModuleConfigForm* f, const char* tile)
    {
        return univcfg::ConfigRadio(f->Tile(tile));
    }
    static int Chosen(TUnivStateModuleConfigForm* f)
    {
        TvgRadioButton* r = f->FindCheckedConfig();
        return r ? int(r->Tag) : -1;
    }
    static void Choose(TUnivStateModuleConfigForm* f, const char* tile) { ClickOn(f, Radio(f, tile), tile); }
    static std::string Caption(TUnivStateModuleConfigForm* f)
    {
        return Named<TvgBackground>(f, "Background")->GetBinding("caption").ToString();
    }
    static uint32_t Colour(TvgPanel* tile, const char* part)
    {
        auto* s = dynamic_cast<TvgShape*>(tile->FindResource(part));
        return s ? s->Fill().GetSolidColor() : 0;
    }
    static std::string PartText(TvgPanel* tile, const char* part)
    {
        TvgObject* o = tile->FindResource(part);
        if (auto* t = dynamic_cast<TvgText*>(o))
            return t->Text();
        if (auto* c = dynamic_cast<TvgTextControl*>(o))
            return c->Text();
        return "<none>";
    }
    // The opacity of a radio button's mark (its style is applied when the dialog is drawn).
    static float Mark(TvgRadioButton* radio)
    {
        std::function<TvgObject*(TvgObject*)> find = [&](TvgObject* o) -> TvgObject* {
            if (o->ResourceName() == "checkmark")
                return o;
            for (int i = 0; i < o->ChildrenCount(); ++i)
                if (TvgObject* f = find(o->GetChild(i)))
                    return f;
            return nullptr;
        };
        auto* m = radio ? dynamic_cast<TvgVisualObject*>(find(radio)) : nullptr;
        return m ? m->Opacity() : -1.0f;
    }
    static void Settle() { gui::WaitFor(gui::AnimationsAtRest); }
    // A picture of the dialog at rest, drawn again after the last animation step.
    static void Shot(TUnivStateModuleConfigForm* f, const char* name)
    {
        Settle();
        const uint64_t passes = f->vgScene->PassCount();
        f->vgScene->InvalidateWhole();
        gui::WaitFor([&] { return f->vgScene->PassCount() > passes; });
        gui::ExpectMatchesReference(gui::Composed(*f->Window()), name);
    }
};

TEST_F(UnivStateModuleConfig, ExecuteOpensOnTheTileOfTheMode)
{
    TUnivStateModuleConfigForm* form = StartForm();
    ASSERT_NE(form, nullptr);
    struct Case {
        int mode;
        int page;
        int chosen;  // -1 none
        const char* caption;
    } cases[] = {
        {255, 0, 255, "Universal state module configuration"}, {12, 2, 12, "Breaker state module configuration"},
        {0, 0, -1, "Universal state module configuration"},    {5, 0, 5, "Universal state module configuration"},
        {9, 0, -1, "Universal state module configuration"},    {7, 5, 7, "Spring state module configuration"},
        {200, 0, -1, "Universal state module configuration"},  {1, 1, 1, "Generic input module configuration"},
        {13, 0, -1, "Universal state module configuration"},   {-1, 0, -1, "Universal state module configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        form->Prepare(c.mode);
        EXPECT_EQ(Pages(form)->ItemIndex(), c.page);
        EXPECT_EQ(Chosen(form), c.chosen);
        EXPECT_EQ(Ok(form)->Enabled(), c.chosen >= 0);
        EXPECT_EQ(Back(form)->Visible(), c.page != 0);
        EXPECT_EQ(Caption(form), c.caption);
    }
    // After a mode without a tile the breaker state page shows no tile chosen either.
    form->Prepare(12);
    form->Prepare(9);
    Pages(form)->SetItemIndex(2);
    EXPECT_FALSE(Radio(form, "Bs12ConfigPanel")->IsChecked());
    EXPECT_FALSE(Radio(form, "Bs4ConfigPanel")->IsChecked());
    EXPECT_FALSE(Ok(form)->Enabled());
    // The replica tile: alpha 0xCC and its mark; the plain one of the same page keeps 0xFF.
    TvgPanel* replica = form->Tile("Bs12ConfigPanel");
    TvgPanel* plain = form->Tile("Bs4ConfigPanel");
    EXPECT_EQ(Colour(replica, "background"), 0xCC9E7673u);
    EXPECT_EQ(Colour(plain, "background"), 0xFF9E7673u);
    auto* replicaMark = dynamic_cast<TvgVisualObject*>(replica->FindResource("replica"));
    ASSERT_NE(replicaMark, nullptr);
    EXPECT_TRUE(replicaMark->Visible());
    EXPECT_FALSE(dynamic_cast<TvgVisualObject*>(plain->FindResource("replica"))->Visible());
    EXPECT_EQ(PartText(replica, "replica"), "REPLICA");
    for (int mode : {11, 12, 14, 15})
        EXPECT_TRUE(univcfg::IsReplica(mode)) << mode;
    for (int mode : {255, 0, 7, 16})
        EXPECT_FALSE(univcfg::IsReplica(mode)) << mode;
}

TEST_F(UnivStateModuleConfig, ChoiceAcrossPagesLedsAndIcons)
{
    TUnivStateModuleConfigForm* form = StartForm();
    ASSERT_NE(form, nullptr);
    WhenShown(form, [&] {
        // A category's select button leads to its page; choosing the tile enables OK there only.
        ClickPart(form, "SpringStateCategoryPanel", "selectbutton");
        EXPECT_EQ(Pages(form)->ItemIndex(), 5);
        EXPECT_FALSE(Ok(form)->Enabled());
        Choose(form, "Ss7ConfigPanel");
        EXPECT_TRUE(Ok(form)->Enabled());
        ClickOn(form, "BackButton");
        EXPECT_EQ(Pages(form)->ItemIndex(), 0);
        EXPECT_EQ(Chosen(form), 7);
        EXPECT_FALSE(Ok(form)->Enabled());
        // The category's background leads there as well.
        ClickPart(form, "SpringStateCategoryPanel", "background");
        EXPECT_EQ(Pages(form)->ItemIndex(), 5);
        EXPECT_TRUE(Ok(form)->Enabled());
        // One choice in the whole dialog.
        ClickOn(form, "BackButton");
        Choose(form, "GtConfigPanel");
        EXPECT_FALSE(Radio(form, "Ss7ConfigPanel")->IsChecked());
        EXPECT_EQ(Chosen(form), 5);
    });
    EXPECT_EQ(form->Execute(0), -1);

    // LEDs: shape by state, brush by LED.
    TvgPanel* gi1 = form->Tile("Gi1ConfigPanel");
    auto shape = [&](const char* name) {
        return dynamic_cast<TvgPathObject*>(gi1->FindResource(name))->Path()->GetData();
    };
    const std::string off = shape("ledoff"), on = shape("ledon"), blink = shape("ledblink");
    ASSERT_NE(off, on);
    ASSERT_NE(on, blink);
    struct Led {
        const char* tile;
        int k;
        std::string shape;
        uint32_t colour;
    } leds[] = {
        {"Gi2ConfigPanel", 1, off, 0xFFEF1923},   {"Gi2ConfigPanel", 2, off, 0xFFFFD21F},
        {"Gi2ConfigPanel", 3, off, 0xFF23B14D},   {"Bs4ConfigPanel", 1, on, 0xFFEF1923},
        {"Bs4ConfigPanel", 2, blink, 0xFFFFD21F}, {"Bs4ConfigPanel", 3, on, 0xFF23B14D},
        {"Ss15ConfigPanel", 1, off, 0xFFEF1923},  {"Ss15ConfigPanel", 2, on, 0xFFFFD21F},
        {"Cs6ConfigPanel", 2, off, 0xFFFFD21F},
    };
    for (const Led& l : leds) {
        SCOPED_TRACE(std::string(l.tile) + " led" + std::to_string(l.k));
        auto* led = dynamic_cast<TvgPath*>(form->Tile(l.tile)->FindResource("led" + std::to_string(l.k)));
        ASSERT_NE(led, nullptr);
        EXPECT_EQ(led->Data().GetData(), l.shape);
        EXPECT_EQ(led->Fill().GetSolidColor(), l.colour);
    }
    // The legend takes the shapes and the legend brush.
    EXPECT_EQ(Named<TvgPath>(form, "LedLegendBlinkPath")->Data().GetData(), blink);
    EXPECT_EQ(Named<TvgText>(form, "LedLegendOnText")->Fill().GetSolidColor(),
              Named<TvgPath>(form, "LedLegendOffPath")->Fill().GetSolidColor());
    EXPECT_EQ(Named<TvgText>(form, "LedLegendOffText")->Text(), "Led OFF");
    // The default settings and general tripped tiles show their icons; mode tiles have none.
    for (const char* tile : {"DsConfigPanel", "GtConfigPanel"}) {
        auto* icon = dynamic_cast<TvgPath*>(form->Tile(tile)->FindResource("icon"));
        ASSERT_NE(icon, nullptr) << tile;
        EXPECT_NE(icon->Data().Resource(), nullptr) << tile;
    }
    EXPECT_EQ(form->Tile("Bs4ConfigPanel")->FindResource("icon"), nullptr);
    EXPECT_EQ(PartText(form->Tile("Cs6ConfigPanel"), "text"), "Contactors\nand\nrelays");
    EXPECT_EQ(PartText(form->Tile("Cs6ConfigPanel"), "aboutbutton"), "About");
}

TEST_F(UnivStateModuleConfig, ModalResultsAboutBoxAndPictures)
{
    TUnivStateModuleConfigForm* form = StartForm();
    ASSERT_NE(form, nullptr);
    auto shown = [form] { return form->Modal() && form->Window() && form->vgScene->PassCount() > 0; };

    // General tripped on the main page, OK: 5.
    gui::When(shown, [&] {
        Shot(form, "univ-state-main.png");
        // The title stands in the middle of its bar.
        EXPECT_LE(std::abs(TitleOffCentre(form)), 1.0f);
        EXPECT_TRUE(gui::ClickObject(*form->vgScene, Radio(form, "GtConfigPanel")));
        EXPECT_TRUE(gui::WaitFor([form] { return Ok(form)->Enabled(); }, 2000));
        ClickOk(form);
    });
    EXPECT_EQ(form->Execute(0), 5);

    // The replica tile chosen on its page; the close element gives -1 whatever was chosen.
    gui::When(shown, [&] {
        Shot(form, "univ-state-replica.png");
        EXPECT_EQ(Mark(Radio(form, "Bs12ConfigPanel")), 1.0f);
        ClickCloseElement(form);
    });
    EXPECT_EQ(form->Execute(12), -1);
    EXPECT_FALSE(form->Visible());
    // The marks follow the choice, though it was made while the page was hidden.
    gui::When(shown, [&] {
        Settle();
        EXPECT_EQ(Mark(Radio(form, "Bs4ConfigPanel")), 1.0f);
        EXPECT_EQ(Mark(Radio(form, "Bs12ConfigPanel")), 0.0f);
        EXPECT_TRUE(gui::ClickObject(*form->vgScene, "BackButton"));
        form->Prepare(13);
        Pages(form)->SetItemIndex(2);
        Settle();
        EXPECT_EQ(Mark(Radio(form, "Bs4ConfigPanel")), 0.0f);
        ClickCloseElement(form);
    });
    EXPECT_EQ(form->Execute(4), -1);

    // The about button of the tile of mode 14 opens the about box of state mode 14.
    WhenShown(form, [&] {
        auto* button = dynamic_cast<TvgCustomButton*>(form->Tile("Cs14ConfigPanel")->FindResource("aboutbutton"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Tag, 14);
        ClickAbout(form, "Cs14ConfigPanel", "Contactor state", [](TUnivModuleAboutForm& about) {
            EXPECT_TRUE(Named<TvgText>(&about, "SchemaReplicaText")->Visible() ||
                        !Named<TvgImage>(&about, "SchemaImage")->Visible());
        });
    });
    form->Execute(14);
}

TEST_F(UnivStateModuleConfig, MouseJourneyThroughACategory)
{
    TUnivStateModuleConfigForm* form = StartForm();
    ASSERT_NE(form, nullptr);
    WhenShown(form, [&] {
        ClickPart(form, "SpringStateCategoryPanel", "selectbutton");
        ASSERT_TRUE(gui::WaitFor([form] { return Pages(form)->ItemIndex() == 5; }, 2000));
        EXPECT_FALSE(Ok(form)->Enabled());
        // The about button of the tile opens the about box of its mode.
        ClickAbout(form, "Ss7ConfigPanel", "Spring state");
        Choose(form, "Ss7ConfigPanel");
        ASSERT_TRUE(gui::WaitFor([form] { return Ok(form)->Enabled(); }, 2000));
        EXPECT_TRUE(gui::ClickObject(*form->vgScene, "OkButton"));
    });
    EXPECT_EQ(form->Execute(0), 7);
}

TEST_F(UnivStateModuleConfig, TextsAndTitlesFollowALanguageChange)
{
    TUnivStateModuleConfigForm* form = StartForm();
    ASSERT_NE(form, nullptr);
    form->Prepare(4);
    ASSERT_EQ(Caption(form), "Breaker state module configuration");
    ChangeLanguage(form, std::string(JEK_SOURCE_DIR) + "/resources/Language/univ-config.xml", "it-IT");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(PartText(form->Tile("Bs4ConfigPanel"), "text"), "Aperto/\nchiuso/\nscattato");
    EXPECT_EQ(PartText(form->Tile("Bs12ConfigPanel"), "replica"), "REPLICA");
    EXPECT_EQ(Named<TvgText>(form, "LedLegendBlinkText")->Text(), "LED lampeggiante");
    EXPECT_EQ(Back(form)->Text(), "Indietro");
    // The page titles are read at every showing.
    form->Prepare(6);
    EXPECT_EQ(Caption(form), "Configurazione del modulo stato contattore");
}

}  // namespace
