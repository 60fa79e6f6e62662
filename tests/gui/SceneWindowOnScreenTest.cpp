// Scenes in real windows: a form read from its layout file showing a scene, driven by object name;
// the X server showing exactly the scene's picture; a layered dialog with round corners over its
// owner, against a reference picture.
#include <gtest/gtest.h>

#include <cstdlib>

#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_form.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_text_image.h"

namespace {

class TSceneTestForm : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TSceneTestForm(TComponent* AOwner) : TvgForm(AOwner)
    {
        BindMember("Scene", Scene);
        BindMember("OkBox", OkBox);
    }
    TvgScene* Scene = nullptr;
    TvgRectangle* OkBox = nullptr;
};

const TClassInfo& TSceneTestForm::StaticClassInfo()
{
    static const TClassInfo info("TSceneTestForm", &TvgForm::StaticClassInfo(), TComponent::Factory<TSceneTestForm>());
    return info;
}

class SceneWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterShapeClasses();
        RegisterClass(TSceneTestForm::StaticClassInfo());
        RegisterFormClass<TSceneTestForm>();
        SetFormsFolder(std::string(JEK_FIXTURES) + "/forms");
    }
    void TearDown() override
    {
        SetFormsFolder("");
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    // Lets the loop draw and the X server show what was sent.
    static void ShowNow(TWindow& w)
    {
        gui::Settle();
        w.Update();
        gui::Run("xdotool sync >/dev/null 2>&1");
        gui::ScreenStill();
    }
};

// A scene with an opaque root rectangle of the colour given, filling a form.
TvgScene* SceneOn(TvgForm& form, uint32_t colour)
{
    auto* scene = new TvgScene(&form);
    scene->SetAlign(alClient);
    auto* root = new TvgRectangle(&form);
    root->Fill().SetSolidColor(colour);
    root->Stroke().SetStyle(vgBrushNone);
    scene->AddObject(root);
    return scene;
}

}  // namespace

TEST_F(SceneWindows, AFormReadFromItsLayoutShowsItsSceneAndIsDrivenByName)
{
    std::unique_ptr<TSceneTestForm> form(CreateForm<TSceneTestForm>(nullptr));
    ASSERT_NE(form->Scene, nullptr);
    TvgScene& scene = *form->Scene;
    form->Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene.PassCount() > 0 && scene.UpdateRects().empty(); }));
    EXPECT_EQ(scene.Width(), 320);
    EXPECT_EQ(scene.Height(), 200);
    ShowNow(*form->Window());

    // Found by name, items of the list included; texts and visibility as a person sees them.
    ASSERT_NE(gui::FindObject(scene, "Item2Text"), nullptr);
    EXPECT_EQ(gui::TextOf(*gui::FindObject(scene, "Item2Text")), "Second item");
    EXPECT_EQ(gui::TextOf(*gui::FindObject(scene, "OkText")), "OK");
    EXPECT_TRUE(gui::IsShown(*gui::FindObject(scene, "OkText")));
    EXPECT_FALSE(gui::IsShown(*gui::FindObject(scene, "Secret")));
    EXPECT_EQ(gui::FindObject(scene, "NoSuchObject"), nullptr);
    EXPECT_FALSE(gui::ClickObject(scene, "Secret"));

    // Input at an object's centre reaches that object through the window layer.
    std::vector<std::string> got;
    auto record = [&](const std::string& who) {
        return [&got, who](TPersistent*, TMouseButton b, TShiftState, float x, float y) {
            got.push_back(who + " " + std::to_string(int(b)) + " " + std::to_string(int(x)) + "," +
                          std::to_string(int(y)));
        };
    };
    form->OkBox->OnMouseDown = record("ok");
    gui::Find<TvgRectangle>(scene, "Item2")->OnMouseDown = record("item2");
    ASSERT_TRUE(gui::ClickObject(scene, "OkBox"));
    ASSERT_TRUE(gui::ClickObject(scene, "Item2", mbRight));
    ASSERT_TRUE(gui::WaitFor([&] { return got.size() >= 2; }));
    EXPECT_EQ(got, (std::vector<std::string>{"ok 0 50,20", "item2 1 71,14"}));

    // Keys go to the focused object: the key with its virtual code, typed text as characters; the
    // character of Enter is not handed on (Enter came as its key).
    std::vector<std::pair<int, int>> keys;
    form->OkBox->OnKeyDown = [&](TPersistent*, uint16_t& k, char32_t& c, TShiftState) { keys.push_back({k, int(c)}); };
    scene.SetFocused(form->OkBox);
    form->Window()->SetFocus();
    gui::PressKey(*form->Window(), 'A');
    gui::PressKey(*form->Window(), vk::Return);
    gui::TypeText(*form->Window(), "\xC3\xA9");
    ASSERT_TRUE(gui::WaitFor([&] { return keys.size() >= 3; }));
    const std::vector<std::pair<int, int>> expectedKeys = {{65, 0}, {13, 0}, {0, 0xE9}};
    EXPECT_EQ(keys, expectedKeys);

    gui::SaveScenePng(scene, gui::ArtefactDir() / "scene-form-scene.png");
    gui::SaveWindowPng(scene, gui::ArtefactDir() / "scene-form-window.png");
}

TEST_F(SceneWindows, TheScreenShowsTheScenesOwnPicture)
{
    std::unique_ptr<TSceneTestForm> form(CreateForm<TSceneTestForm>(nullptr));
    TvgScene& scene = *form->Scene;
    form->Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene.PassCount() > 0 && scene.UpdateRects().empty(); }));
    ShowNow(*form->Window());
    gui::TPicture shot;
    ASSERT_TRUE(gui::XScreenshot(form->Window()->NativeId(), shot));
    const gui::TPicture mine = gui::ScenePicture(scene);
    const std::string diff = gui::Compare(shot, mine, 2);
    EXPECT_TRUE(diff.empty()) << diff;
    if (!diff.empty()) {
        gui::SavePng(shot, gui::ArtefactDir() / "scene-screenshot-x.png");
        gui::SavePng(mine, gui::ArtefactDir() / "scene-screenshot-buffer.png");
    }
}

TEST_F(SceneWindows, UpdateBufferOfAnOrdinarySceneShowsAtOnce)
{
    TvgForm form(nullptr);
    form.SetBounds(50, 50, 120, 80);
    form.SetBorderStyle(bsNone);
    TvgScene* scene = SceneOn(form, 0xFF204080);
    form.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0; }));
    ShowNow(*form.Window());
    // A change the scene was not told about, then a redraw asked for by code.
    scene->SetDisableUpdate(true);
    static_cast<TvgRectangle*>(scene->Root())->Fill().SetSolidColor(0xFF80C040);
    scene->SetDisableUpdate(false);
    const uint64_t passes = scene->PassCount();
    scene->UpdateBuffer();
    EXPECT_EQ(scene->PassCount(), passes + 1);
    EXPECT_EQ(form.Window()->Pixels()[size_t(40) * form.Window()->Stride() + 60], 0xFF80C040u);
}

TEST_F(SceneWindows, AWindowPaintDuringAPassIsDrawnByTheNextOne)
{
    TvgForm form(nullptr);
    form.SetBounds(50, 50, 120, 80);
    form.SetBorderStyle(bsNone);
    TvgScene* scene = SceneOn(form, 0xFF204080);
    form.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0; }));
    ShowNow(*form.Window());
    // While the pass runs, the window is asked to paint: the pass does not nest, and the window
    // stays invalid until a later pass draws it.
    auto* root = static_cast<TvgRectangle*>(scene->Root());
    int nested = 0;
    root->OnPaint = [&](TPersistent*, TvgCanvas*, const TvgRect&) {
        if (nested++ == 0) {
            form.Window()->Invalidate({0, 0, 10, 10});
            form.Window()->Update();
        }
    };
    const uint64_t passes = scene->PassCount();
    scene->UpdateBuffer();
    EXPECT_EQ(scene->PassCount(), passes + 1);
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() == passes + 2; }));
    EXPECT_EQ(nested, 2);
}

TEST_F(SceneWindows, AnAlignedScenePlacesItselfInTheFormsClientArea)
{
    TvgForm form(nullptr);
    form.SetBounds(50, 50, 200, 100);
    form.SetBorderStyle(bsNone);
    TvgScene* scene = SceneOn(form, 0xFF204080);
    form.Show();
    struct Case {
        TAlign align;
        TWinRect bounds;
    } cases[] = {
        {alNone, {5, 5, 55, 35}},  {alTop, {0, 0, 200, 30}},      {alBottom, {0, 70, 200, 100}},
        {alLeft, {0, 0, 50, 100}}, {alRight, {150, 0, 200, 100}}, {alClient, {0, 0, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        scene->SetAlign(alNone);
        scene->SetBounds(5, 5, 50, 30);
        scene->SetAlign(c.align);
        EXPECT_EQ(
            (TWinRect{scene->Left(), scene->Top(), scene->Left() + scene->Width(), scene->Top() + scene->Height()}),
            c.bounds);
        EXPECT_EQ(scene->Canvas()->Width(), c.bounds.Width());
    }
}

TEST_F(SceneWindows, AWindowMadeAgainShowsTheSameBufferAsBefore)
{
    TvgForm main(nullptr);
    main.SetBounds(40, 40, 300, 200);
    main.SetBorderStyle(bsNone);
    TvgScene* mainScene = SceneOn(main, 0xFF303030);
    main.Show();
    TvgForm page(nullptr);
    page.SetBounds(20, 30, 120, 80);
    page.SetBorderStyle(bsNone);
    TvgScene* scene = SceneOn(page, 0xFFC04020);
    page.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
    const uint32_t* buffer = scene->Canvas()->BufferBits();
    // The page moves into the main window: its window is destroyed and made again as a child.
    page.SetParentForm(&main);
    ASSERT_NE(page.Window(), nullptr);
    EXPECT_FALSE(page.Window()->IsTopLevel());
    EXPECT_EQ(scene->Canvas()->BufferBits(), buffer);
    // Both windows show their scene's cells in place: no copy of the window's size.
    EXPECT_EQ(page.Window()->Pixels(), buffer);
    EXPECT_EQ(main.Window()->Pixels(), mainScene->Canvas()->BufferBits());
    ASSERT_TRUE(gui::WaitFor([&] { return gui::Composed(*main.Window()).At(20 + 60, 30 + 40) == 0xFFC04020u; }));
    ShowNow(*main.Window());
    EXPECT_EQ(gui::Composed(*main.Window()).At(10, 10), 0xFF303030u);
    page.SetParentForm(nullptr);  // before the main form goes
}

// The owner's page and a dialog whose scene is transparent: a panel with round corners, partly
// see-through, with a caption.
TEST_F(SceneWindows, ALayeredDialogWithRoundCornersShowsItsOwnerBeneath)
{
    TvgForm owner(nullptr);
    owner.SetBounds(60, 60, 320, 220);
    owner.SetBorderStyle(bsNone);
    TvgScene* page = SceneOn(owner, 0xFF2A6F4B);
    auto* stripe = new TvgRectangle(&owner);
    stripe->SetBounds(0, 90, 320, 40);
    stripe->Fill().SetSolidColor(0xFFF0F0E0);
    stripe->Stroke().SetStyle(vgBrushNone);
    page->Root()->AddObject(stripe);
    owner.Show();

    TvgForm dialog(&owner);
    dialog.SetParentForm(&owner);
    dialog.SetBounds(80, 60, 160, 100);
    dialog.SetBorderStyle(bsNone);
    auto* scene = new TvgScene(&dialog);
    scene->SetAlign(alClient);
    scene->SetTransparency(true);
    EXPECT_TRUE(dialog.Layered());
    auto* root = new TvgVisualObject(&dialog);
    scene->AddObject(root);
    auto* panel = new TvgRectangle(&dialog);
    panel->SetBounds(0.5f, 0.5f, 159, 99);
    panel->SetxRadius(14);
    panel->SetyRadius(14);
    panel->Fill().SetSolidColor(0xE0FFFFFF);
    panel->Stroke().SetSolidColor(0xFF404040);
    root->AddObject(panel);
    auto* caption = new TvgText(&dialog);
    caption->SetBounds(10, 30, 140, 30);
    caption->SetText("Layered dialog");
    caption->Fill().SetSolidColor(0xFF1040A0);
    root->AddObject(caption);
    dialog.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
    ShowNow(*owner.Window());
    EXPECT_FALSE(dialog.Window()->HasOwnWindow());

    const gui::TPicture mine = gui::Composed(*owner.Window());
    const gui::TPicture ownerOnly = [&] {
        dialog.Window()->Hide();
        gui::TPicture p = gui::Composed(*owner.Window());
        dialog.Window()->Show();
        return p;
    }();
    ShowNow(*owner.Window());
    // Outside the round corner the owner shows untouched; inside, the panel is mostly white.
    EXPECT_EQ(mine.At(80, 60), ownerOnly.At(80, 60));
    EXPECT_EQ(mine.At(81, 61), ownerOnly.At(81, 61));
    const uint32_t mid = mine.At(80 + 8, 60 + 80);
    EXPECT_GT(int((mid >> 16) & 0xFF), 200);
    EXPECT_NE(mid, 0xFFFFFFFFu);  // alpha 0xE0: the owner tints it
    gui::TPicture shot;
    ASSERT_TRUE(gui::XScreenshot(owner.Window()->NativeId(), shot));
    const std::string diff = gui::Compare(shot, mine, 2);
    EXPECT_TRUE(diff.empty()) << diff;

    gui::SavePng(mine, gui::ArtefactDir() / "scene-owner-with-layered-dialog.png");
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "scene-layered-dialog-alone.png");
    const auto reference = std::filesystem::path(JEK_FIXTURES) / "pictures" / "scene-owner-with-layered-dialog.png";
    if (const char* u = std::getenv("JEK_UPDATE_REFERENCES"); u && *u == '1') {
        ASSERT_TRUE(gui::SavePng(mine, reference));
    }
    gui::TPicture expected;
    ASSERT_TRUE(gui::LoadPng(reference, expected)) << reference;
    // Text may move by a pixel with another font build; the corners and the blend may not.
    const std::string refDiff = gui::Compare(mine, expected, 8, mine.Cells.size() / 100);
    EXPECT_TRUE(refDiff.empty()) << refDiff;
}

// A wrapped text that changes again and again, as a page's advice does, at a place that is not on
// whole pixels: what the window shows after each change is what a whole repaint shows, with no
// pixels of an earlier text left around it.
TEST_F(SceneWindows, AChangedTextLeavesNothingOfTheOldOneAround)
{
    TvgForm form(nullptr);
    form.SetBounds(40, 40, 860, 200);
    form.SetBorderStyle(bsNone);
    TvgScene* scene = SceneOn(form, 0xFFF4F6F8);
    auto* text = new TvgText(&form);
    text->SetParent(scene->Root());
    text->SetBounds(10.5f, 50.4f, 830, 60);
    text->Font().SetFamily("Arial");
    text->Font().SetSize(14);
    text->SetWordWrap(true);
    text->Fill().SetSolidColor(0xFF1C2733);
    form.Show();
    ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
    const std::string longer =
        "One or more modules have not been recognized or have rotary switch set to position \u201c0\u201d. Please "
        "disconnect unrecognized modules, change rotary switch position and press \u201cRefresh\u201d.\n\nOne or more "
        "modules run obsolete firmware, press \u201cUpdate FW\u201d to up to date to the latest version. Jumpy glyphs: "
        "gjpqy_,;";
    const std::string texts[] = {
        longer,
        "Press \u201cContinue\u201d to import structure or press \u201cRefresh\u201d to retry.",
        "No modules found. Press \u201cRefresh\u201d to retry.",
        longer,
        "gjpqy",
        ""};
    int step = 0;
    for (const std::string& t : texts) {
        SCOPED_TRACE("step " + std::to_string(step++));
        const uint64_t passes = scene->PassCount();
        text->SetText(t);
        ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > passes && scene->UpdateRects().empty(); }));
        const gui::TPicture shown = gui::Composed(*form.Window());
        const uint64_t again = scene->PassCount();
        scene->InvalidateWhole();
        ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > again && scene->UpdateRects().empty(); }));
        const gui::TPicture whole = gui::Composed(*form.Window());
        const std::string diff = gui::Compare(shown, whole, 0);
        EXPECT_TRUE(diff.empty()) << diff;
        if (!diff.empty()) {
            gui::SavePng(shown, gui::ArtefactDir() / ("scene-text-change-" + std::to_string(step) + "-shown.png"));
            gui::SavePng(whole, gui::ArtefactDir() / ("scene-text-change-" + std::to_string(step) + "-whole.png"));
        }
    }
}
