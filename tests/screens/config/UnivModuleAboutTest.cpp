// The about box of a universal module's mode: its texts, its pictures from the resource bundle
// (present, missing, undecodable, no bundle), the heights that follow, the replica mark, its
// place on the display and its close element.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../fixtures/TestFiles.h"
#include "Config.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "SceneDriver.h"
#include "Screens.h"
#include "UiTextHandler.h"
#include "UnivDialogFixture.h"
#include "UnivModuleAboutForm.h"
#include "vg_buttons.h"
#include "vg_layouts.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"

namespace fs = std::filesystem;

namespace {

// A small picture of our own: a framed field with a diagonal, w x h.
std::string Png(const std::string& file, int w, int h, uint32_t colour)
{
    // Returns the encoded bytes of the PNG, which the fixture stores as entries of its zip bundle.
    // The picture is drawn into memory and saved to the given path on the way.
    gui::TPicture p;
    p.Width = w;
    p.Height = h;
    p.Cells.assign(size_t(w) * h, 0xFFFFFFFF);
    // The diagonal uses integer arithmetic and is about three pixels thick: at 240 x 120, x = 100
    // gives row 100 * 120 / 240 = 50, so rows 49 to 51 are coloured. The frame is two pixels wide
    // on each side, and the rest stays opaque white.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2 || std::abs(x * h / w - y) < 2)
                p.Cells[size_t(y) * w + x] = colour;
    EXPECT_TRUE(gui::SavePng(p, file));
    return testfiles::ReadFile(file);
}

// Builds the picture bundle afresh for each test but does not put it to use: a test selects it, or
// none, through Config.ResourceDllPath before it fills or shows the box.
class UnivModuleAbout : public UnivDialogFixture {
protected:
    void SetUp() override
    {
        UnivDialogFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before anything is written.
        if (HasFatalFailure())
            return;
        bundle = dir + "/pictures.res";
        // The height of 120 is repeated in the expected height of the first box in
        // TextsPicturesAndHeightsFollowTheMode; change both together.
        const std::string schema = Png(dir + "/s.png", 240, 120, 0xFF1F6FD1);
        const std::string wiring = Png(dir + "/w.png", 300, 200, 0xFF2E9E5B);
        // As the cases below use them, a state mode's schema is entry 1000 + mode and its wiring
        // picture lies 16 higher: mode 12 has 1012 and 1028. Command mode 12 has 1112 and 1128.
        // Mode 3 gets a schema alone, and mode 4 has text in place of its schema (1004) but a real
        // wiring picture (1020).
        testfiles::WriteZip(bundle, {{TUnivModuleAboutForm::PictureEntry(1012), schema},
                                     {TUnivModuleAboutForm::PictureEntry(1028), wiring},
                                     {TUnivModuleAboutForm::PictureEntry(1112), schema},
                                     {TUnivModuleAboutForm::PictureEntry(1128), wiring},
                                     {TUnivModuleAboutForm::PictureEntry(1003), schema},
                                     {TUnivModuleAboutForm::PictureEntry(1004), "this is no picture"},
                                     {TUnivModuleAboutForm::PictureEntry(1020), wiring}});
    }
    static TUnivModuleAboutForm* Form()
    {
        // Gives null when the slot holds no form of this type, so each test asserts the result
        // before using it.
        return dynamic_cast<TUnivModuleAboutForm*>(ScreenForm(TScreenSlot::UnivModuleAbout));
    }
    std::string bundle;
};

TEST_F(UnivModuleAbout, TextsPicturesAndHeightsFollowTheMode)
{
    Start({"-nosplash"});
    WaitForMenu();
    TUnivModuleAboutForm* form = Form();
    ASSERT_NE(form, nullptr);
    // Kept in a named string because the cases hold bare pointers into it, which must stay valid
    // for the whole loop.
    const std::string breakerState = "Association with an electro-mechanical auxiliary contact + fault contact.";
    struct Case {
        const char* what;
        bool bundle;
        TUnivKind kind;
        int mode;
        const char* title;
        const char* description;  // nullptr: not checked
        bool schema, replica, wiring;
    } cases[] = {
        {"replica state mode", true, TUnivKind::State, 12, "Breaker state", breakerState.c_str(), true, true, true},
        {"command mode 12", true, TUnivKind::Command, 12, "Breaker command", nullptr, true, false, true},
        {"undecodable schema, wiring there", true, TUnivKind::State, 4, "Breaker state", breakerState.c_str(), false,
         false, true},
        {"schema only", true, TUnivKind::State, 3, "Breaker position", nullptr, true, false, false},
        {"no bundle", false, TUnivKind::State, 12, "Breaker state", nullptr, false, false, false},
        {"a mode without texts", true, TUnivKind::State, 9, "", "", false, false, false},
        {"kind outside the tables", true, TUnivKind::Contactor, 5, "", "", false, false, false},
        {"mode outside the tables", true, TUnivKind::State, 16, "", "", false, false, false},
    };
    // One form serves all cases in turn, so each also checks that the previous one leaves nothing
    // behind: the undecodable schema follows a case that showed one, and must hide it again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before FillMode, since the expected pictures depend on the path in force at that
        // call.
        Config.ResourceDllPath = c.bundle ? bundle : "";
        form->FillMode(c.kind, c.mode);
        EXPECT_EQ(Named<TvgLabel>(form, "Title1Label")->Text(), c.title);
        EXPECT_EQ(Named<TvgBackground>(form, "Background")->GetBinding("caption").ToString(), c.title);
        // Null skips the check, while an empty string is a real expectation: modes without texts
        // must clear the description left by the case before.
        if (c.description) {
            EXPECT_EQ(Named<TvgText>(form, "DescriptionText")->Text(), c.description);
        }
        EXPECT_EQ(Named<TvgImage>(form, "SchemaImage")->Visible(), c.schema);
        // The mark counts only together with a visible schema. For state mode 12 without a bundle,
        // its own flag may have either value.
        EXPECT_EQ(
            Named<TvgImage>(form, "SchemaImage")->Visible() && Named<TvgText>(form, "SchemaReplicaText")->Visible(),
            c.replica);
        EXPECT_EQ(Named<TvgLayout>(form, "BottomLayout")->Visible(), c.wiring);
        const float box1Bottom = Named<TvgRectangle>(form, "Box1Rectangle")->Position()->Y() +
                                 Named<TvgRectangle>(form, "Box1Rectangle")->Height();
        if (!c.schema) {
            // The box ends under the description.
            EXPECT_NEAR(Named<TvgRectangle>(form, "Box1Rectangle")->Height(),
                        Named<TvgImage>(form, "SchemaImage")->Position()->Y(), 0.5);
        } else {
            // The box encloses the picture: its top within the box, its 120 pixels and a margin of
            // 6. With the image at 80, the box would be 206 high.
            EXPECT_NEAR(Named<TvgRectangle>(form, "Box1Rectangle")->Height(),
                        Named<TvgImage>(form, "SchemaImage")->Position()->Y() + 120 + 6, 0.5);
        }
        // The second box is positioned inside the bottom layout, so both offsets are added.
        // Without a wiring picture the first box is the lowest part.
        const float bottom = c.wiring ? Named<TvgLayout>(form, "BottomLayout")->Position()->Y() +
                                            Named<TvgRectangle>(form, "Box2Rectangle")->Position()->Y() +
                                            Named<TvgRectangle>(form, "Box2Rectangle")->Height()
                                      : box1Bottom;
        // The form ends 50 below the lowest visible box, give or take one for rounding.
        EXPECT_NEAR(form->ClientHeight(), bottom + 50, 1.0);
        if (c.wiring) {
            EXPECT_GE(Named<TvgLayout>(form, "BottomLayout")->Position()->Y(), box1Bottom + 19);
        }
    }
}

TEST_F(UnivModuleAbout, StandsCentredOnItsDisplayAndTheCloseElementEndsIt)
{
    Start({"-nosplash"});
    WaitForMenu();
    TUnivModuleAboutForm* form = Form();
    ASSERT_NE(form, nullptr);
    struct Shot {
        const char* picture;
        std::string library;
        TUnivKind kind;
        int mode;
    } shots[] = {{"univ-about-pictures.png", bundle, TUnivKind::State, 12},
                 {"univ-about-no-pictures.png", "", TUnivKind::Command, 3}};
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.picture);
        Config.ResourceDllPath = s.library;
        // Declared inside the loop so that the success of the first shot cannot pass for the
        // second.
        bool closed = false;
        // Registered before ShowMode, which runs the box modally and returns only after it is
        // closed. The captured locals therefore outlive the step.
        gui::When([&] { return form->Modal() && form->Window() && form->vgScene->PassCount() > 0; },
                  [&] {
                      gui::ScreenStill();
                      const std::vector<TDisplayInfo> displays = TEventLoop::Instance().Windows()->Displays();
                      ASSERT_FALSE(displays.empty());
                      const TWinRect usable = displays.front().UsableBounds;
                      // Integer division as for whole pixels: a usable height of 1040 and a form
                      // of 701 give an offset of 339 / 2 = 169. Only the vertical place is
                      // checked.
                      EXPECT_EQ(form->Top(), usable.Top + (usable.Height() - form->ClientHeight()) / 2);
                      EXPECT_LE(form->ClientHeight(), usable.Height());
                      gui::ExpectMatchesReference(gui::Composed(*form->Window()), s.picture);
                      // The title bar's close element ends it.
                      closed = ClickCloseElement(form);
                  });
        form->ShowMode(s.kind, s.mode);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(form->Visible());
    }
}

}  // namespace

namespace {

TEST_F(UnivModuleAbout, AfterALanguageChangeEveryTextFollows)
{
    Start({"-nosplash"});
    WaitForMenu();
    TUnivModuleAboutForm* form = Form();
    ASSERT_NE(form, nullptr);
    Config.ResourceDllPath = bundle;
    form->FillMode(TUnivKind::State, 12);
    ASSERT_EQ(Named<TvgLabel>(form, "Title1Label")->Text(), "Breaker state");
    // Texts of another language for the same keys, then the notice every form gets.
    const std::string file = dir + "/univ.xml";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is loaded.
    std::ofstream(file) << R"(<?xml version="1.0" encoding="UTF-8"?>
<LST_TRANSLATIONS lst_translations_name="Univ. config">
  <TRANSLATION translation_ids="IDS_WIRINGDIAGRAM"><LST_VALUES><VALUE value_language="xx" value_string="Schema di cablaggio"/></LST_VALUES></TRANSLATION>
  <TRANSLATION translation_ids="IDS_REPLICA"><LST_VALUES><VALUE value_language="xx" value_string="REPLICA IT"/></LST_VALUES></TRANSLATION>
  <TRANSLATION translation_ids="IDS_BREAKERSTATE12ABOUTTITLE"><LST_VALUES><VALUE value_language="xx" value_string="Stato interruttore"/></LST_VALUES></TRANSLATION>
</LST_TRANSLATIONS>
)";
    ChangeLanguage(form, file, TextHandler.LanguageCode);
    // The assertion inside ChangeLanguage leaves only that helper; without this check the test
    // would go on with the old texts.
    if (HasFatalFailure())
        return;
    form->FillMode(TUnivKind::State, 12);
    EXPECT_EQ(Named<TvgLabel>(form, "Title2Label")->Text(), "Schema di cablaggio");
    EXPECT_EQ(Named<TvgText>(form, "SchemaReplicaText")->Text(), "REPLICA IT");
    // The mode's title too: the box reads it at every showing.
    EXPECT_EQ(Named<TvgLabel>(form, "Title1Label")->Text(), "Stato interruttore");
}

}  // namespace
