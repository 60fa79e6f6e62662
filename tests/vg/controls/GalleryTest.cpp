// Every control of the basic families, read from a scene in the object text form and drawn with
// the default style in its states (hover, pressed, focus, disabled, checked, selected), compared
// with the reference picture. JEK_UPDATE_REFERENCES=1 writes the reference anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Clock.h"
#include "ControlsSupport.h"
#include "FakeTimerQueue.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_filter_pixbuf.h"
#include "vg_streams.h"
#include "vg_tabs.h"

namespace {

const std::filesystem::path Fixtures = JEK_FIXTURES;

// Has to run before a scene is read or a class is looked up by name, as both go through the
// registered classes. SetUp calls it for each test, so one run may register the same classes more
// than once.
void RegisterBasicControls()
{
    vgRegisterControlClasses();
    for (auto* list : {&vgTextControlClasses(), &vgButtonClasses(), &vgBoxClasses(), &vgTabControlClasses()})
        for (const TClassInfo* c : *list)
            RegisterClass(*c);
}

// A small picture of our own for the bitmap buttons: an accent disc with a white dot.
std::unique_ptr<TvgBitmap> Glyph()
{
    auto holder = std::make_unique<TvgBitmap>(32, 32);
    TvgBitmap& b = *holder;
    b.Clear(0);
    // Without a canvas the caller still gets a bitmap, cleared to transparent. Disc and dot share
    // the centre 16, 16: 2 to 30 and 12 to 20.
    if (TvgCanvas* c = b.GetCanvas()) {
        c->BeginScene();
        c->Fill().SetStyle(vgBrushSolid);
        c->Fill().SetSolidColor(0xFF1F6FD1);
        c->FillEllipse(vgRect(2, 2, 30, 30), 1);
        c->Fill().SetSolidColor(0xFFFFFFFF);
        c->FillEllipse(vgRect(12, 12, 20, 20), 1);
        c->EndScene();
    }
    return holder;
}

// Runs each test on a fake clock and timer queue. They are taken out again in TearDown, after the
// animation thread is freed and before the members themselves are destroyed.
class Gallery : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgFreeAniThread();
        SetDefaultClock(&clock);
        SetDefaultTimerQueue(&queue);
        RegisterBasicControls();
    }
    void TearDown() override
    {
        vgFreeAniThread();
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
        SceneFixture::TearDown();
    }
    FakeClock clock{1000};
    FakeTimerQueue queue{clock};
};

// Searches depth first, the object itself before its children, so of two objects with the same
// name the first in that order is found. O must not be null.
TvgObject* FindNamed(TvgObject* O, const std::string& Name)
{
    if (O->Name() == Name)
        return O;
    for (int i = 0; i < O->ChildrenCount(); ++i)
        if (TvgObject* f = FindNamed(O->GetChild(i), Name))
            return f;
    return nullptr;
}

// Gives null, and a failed check with the name, both when nothing has that name and when the
// object found is of another class. EXPECT is used because ASSERT cannot stand in a function that
// returns a value.
template <class T>
T* Named(TvgObject* Root, const char* Name)
{
    auto* found = dynamic_cast<T*>(FindNamed(Root, Name));
    EXPECT_NE(found, nullptr) << Name;
    return found;
}

// Every class finds its style of the default style by its name, and a text-bearing style has its
// text part.
TEST_F(Gallery, EachClassFindsItsDefaultStyle)
{
    // Pairs each class with the resource name its style must carry. Classes with nullptr must end
    // up with no style at all, even after ApplyResource.
    struct Case {
        const char* cls;
        const char* style;  // nullptr: none
    } cases[] = {
        {"TvgTextControl", nullptr},
        {"TvgSelectionItem", nullptr},
        {"TvgLabel", "labelstyle"},
        {"TvgValueLabel", "valuelabelstyle"},
        {"TvgHudLabel", "hudlabelstyle"},
        {"TvgPanel", "panelstyle"},
        {"TvgHudPanel", "hudpanelstyle"},
        {"TvgPathPanel", "pathpanelstyle"},
        {"TvgCalloutPanel", "calloutpanelstyle"},
        {"TvgStatusBar", "statusbarstyle"},
        {"TvgHudStatusBar", "hudstatusbarstyle"},
        {"TvgToolBar", "toolbarstyle"},
        {"TvgButton", "buttonstyle"},
        {"TvgRoundButton", "roundbuttonstyle"},
        {"TvgCircleButton", "circlebuttonstyle"},
        {"TvgPopupButton", "popupbuttonstyle"},
        {"TvgBitmapButton", "bitmapbuttonstyle"},
        {"TvgToolButton", "toolbuttonstyle"},
        {"TvgPathButton", "pathbuttonstyle"},
        {"TvgToolPathButton", "toolpathbuttonstyle"},
        {"TvgSpeedButton", "speedbuttonstyle"},
        {"TvgCornerButton", "cornerbuttonstyle"},
        {"TvgHudButton", "hudbuttonstyle"},
        {"TvgHudRoundButton", "hudroundbuttonstyle"},
        {"TvgHudCircleButton", "hudcirclebuttonstyle"},
        {"TvgHudCornerButton", "hudcornerbuttonstyle"},
        {"TvgHudSpeedButton", "hudspeedbuttonstyle"},
        {"TvgCheckBox", "checkboxstyle"},
        {"TvgPathCheckBox", "pathcheckboxstyle"},
        {"TvgHudCheckBox", "hudcheckboxstyle"},
        {"TvgRadioButton", "radiobuttonstyle"},
        {"TvgHudRadioButton", "hudradiobuttonstyle"},
        {"TvgCloseButton", "closebuttonstyle"},
        {"TvgHudCloseButton", "hudclosebuttonstyle"},
        {"TvgSizeGrip", "sizegripstyle"},
        {"TvgHudSizeGrip", "hudsizegripstyle"},
        {"TvgGroupBox", "groupboxstyle"},
        {"TvgHudGroupBox", "hudgroupboxstyle"},
        {"TvgTabItem", "tabitemstyle"},
        {"TvgHudTabItem", "hudtabitemstyle"},
        {"TvgTabControl", "tabcontrolstyle"},
        {"TvgHudTabControl", "hudtabcontrolstyle"},
    };
    for (const Case& k : cases) {
        // The base of the text controls is not registered: streams cannot make one.
        const TClassInfo& info =
            std::string(k.cls) == "TvgTextControl" ? TvgTextControl::StaticClassInfo() : FindClass(k.cls);
        // Made through the class info, as a stream would make it, with no owner; the unique_ptr
        // frees it at the end of the round.
        std::unique_ptr<TvgControl> c(dynamic_cast<TvgControl*>(info.Create(nullptr)));
        ASSERT_NE(c, nullptr) << k.cls;
        c->ApplyResource();
        if (!k.style) {
            EXPECT_EQ(c->ResourceLink(), nullptr) << k.cls;
            continue;
        }
        ASSERT_NE(c->ResourceLink(), nullptr) << k.cls;
        EXPECT_EQ(c->ResourceLink()->ResourceName(), k.style) << k.cls;
        // Asked of the control itself rather than listed in the table, so a class that becomes a
        // text control is held to this check without a change here.
        if (c->IsTextControl()) {
            EXPECT_NE(c->FindResource("text"), nullptr) << k.cls;
        }
    }
}

TEST_F(Gallery, EveryBasicControlInItsStatesLooksAsBefore)
{
    TFileStream file((Fixtures / "scenes" / "basic-controls-gallery.vg").string(), TFileStream::fmOpenRead);
    const TBytes bytes = file.ReadRest();
    auto owner = std::make_unique<TvgBackground>(nullptr);
    TvgBackground* root = owner.get();
    TComponentReader reader;  // names kept: the tabs' pages are found by them
    // The text form is first turned into the stream form, then read into the root that exists
    // already. The root takes its size from the scene file, so the ControlScene below can be made
    // only after this.
    reader.ReadInto(TextToStreamObject(std::string(bytes.begin(), bytes.end())), *root);
    ControlScene scene(nullptr, int(root->Width()), int(root->Height()));
    scene.SetRoot(root);

    const auto glyph = Glyph();
    Named<TvgBitmapButton>(root, "Picture")->SetBitmap(*glyph);
    Named<TvgBitmapButton>(root, "Tool")->SetBitmap(*glyph);
    // The active tab must have its page linked by now, before anything is painted; this shows that
    // the reader resolved the names.
    auto* tabs = Named<TvgTabControl>(root, "Tabs");
    ASSERT_NE(tabs->ActiveTabItem(), nullptr);
    EXPECT_EQ(tabs->ActiveTabItem()->Text(), "Inputs");
    EXPECT_NE(tabs->ActiveTabItem()->Layout(), nullptr);

    // This first paint also makes sure that hover, press and focus below act on controls that have
    // their styles. The other states, such as disabled or checked, are not set here and come with
    // the scene file.
    scene.PaintAll();  // styles applied lazily, as a window's first paint does
    Named<TvgButton>(root, "Hovered")->MouseEnter();
    Named<TvgButton>(root, "Pressed")->MouseDown(mbLeft, ssLeft, 5, 5);
    Named<TvgCheckBox>(root, "HoverCheck")->MouseEnter();
    Named<TvgButton>(root, "Focused")->SetFocus();
    queue.Advance(400);  // every state animation has ended

    // Paints again over a light ground, now with the states at rest; this is the picture that is
    // saved and compared.
    scene.PaintAll(0xFFF4F6F8);
    const auto artefact = TempDir() / "basic-controls-gallery.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene.bitmap, ""));
    const std::string reference = (Fixtures / "pictures" / "basic-controls-gallery.png").string();
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    // An if with an else, not an early return as in the other picture tests, so the reset at the
    // end is reached after an update too.
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene.bitmap, ""));
    } else {
        TvgBitmap expected;
        ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
        EXPECT_TRUE(Matches(*scene.bitmap, expected)) << "see " << artefact;
    }
    // Destroys the controls while the scene and the glyph still exist. Left to the end of the
    // scope, the scene would go first, as it was declared after the owner.
    owner.reset();
}

}  // namespace
