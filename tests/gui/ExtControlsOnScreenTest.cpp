// The extended controls and the bitmap editor on a real display, driven through the window layer:
// the phone button toggles by click, a desktop drop reaches the drop target, and the bitmap editor
// crops, resizes and refuses a file that is no image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_bitmap.h"
#include "vg_bitmapeditor.h"
#include "vg_extcontrols.h"
#include "vg_filedialog.h"
#include "vg_form.h"
#include "vg_imagecontrol.h"
#include "vg_messagepopup.h"
#include "vg_popup.h"
#include "vg_popup_wiring.h"
#include "vg_registration.h"
#include "vg_scene.h"
#include "vg_selection.h"
#include "vg_spinbox.h"
#include "vg_text_controls.h"

using gui::When;

namespace {

class ExtControlsOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ws = TEventLoop::Instance().Windows();
        ASSERT_NE(ws, nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterControls();
    }
    void TearDown() override
    {
        vgSetOpenDialogProc(nullptr);
        vgSetSaveDialogProc(nullptr);
        CloseAllPopups();
        editor.reset();
        form.reset();
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    void MakeForm(int Left, int Top, int Width, int Height)
    {
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBounds(Left, Top, Width, Height);
        form->SetBorderStyle(bsNone);
        scene = new TvgScene(form.get());
        scene->SetAlign(alClient);
        root = new TvgBackground(form.get());
        scene->AddObject(root);
    }
    template <class T>
    T* Add(const char* Name, float X, float Y, float W, float H)
    {
        auto* c = new T(form.get());
        c->SetName(Name);
        c->SetBounds(X, Y, W, H);
        root->AddObject(c);
        return c;
    }
    static void ShowAndSettle(TvgForm& Form, TvgScene& Scene)
    {
        Form.Show();
        ASSERT_TRUE(gui::WaitFor([&] { return Scene.PassCount() > 0 && Scene.UpdateRects().empty(); }));
        gui::Settle();
    }
    // The focused box's caret blinks: its place is left out of pictures.
    static std::vector<TWinRect> Blinking(TvgCustomScene& Scene)
    {
        TvgVisualObject* focused = Scene.Focused();
        if (!focused || !focused->Caret())
            return {};
        const TvgRect r = focused->Caret()->AbsoluteRect();
        return {{int(r.Left) - 1, int(r.Top) - 1, int(r.Right) + 2, int(r.Bottom) + 2}};
    }
    static void MatchReference(TvgCustomScene& Scene, const std::string& Name)
    {
        gui::WaitFor(gui::AnimationsAtRest);
        gui::Settle();
        const gui::TPicture mine = gui::ScenePicture(Scene);
        gui::SavePng(mine, gui::ArtefactDir() / Name);
        const auto reference = std::filesystem::path(JEK_FIXTURES) / "pictures" / Name;
        if (const char* u = std::getenv("JEK_UPDATE_REFERENCES"); u && *u == '1') {
            ASSERT_TRUE(gui::SavePng(mine, reference));
        }
        gui::TPicture expected;
        ASSERT_TRUE(gui::LoadPng(reference, expected)) << reference;
        const std::string diff = gui::CompareBySquares(mine, expected, 8, Blinking(Scene));
        EXPECT_TRUE(diff.empty()) << Name << ": " << diff;
    }
    // A picture whose pixel (x, y) tells its place, in colours a person can tell apart.
    static std::unique_ptr<TvgBitmap> Picture(int W, int H)
    {
        auto b = std::make_unique<TvgBitmap>(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                b->GetScanline(y)[x] =
                    0xFF000000u | uint32_t((x * 255 / W) << 16) | uint32_t((y * 255 / H) << 8) | 0x80u;
        return b;
    }

    TWindowSystem* ws = nullptr;
    std::unique_ptr<TvgForm> form;
    std::unique_ptr<TvgBitmapEditor> editor;
    TvgScene* scene = nullptr;
    TvgBackground* root = nullptr;
};

TEST_F(ExtControlsOnScreen, APhoneButtonTogglesByClickAndADesktopDropReachesTheDropTarget)
{
    MakeForm(60, 60, 360, 200);
    auto* phone = Add<TvgIPhoneButton>("Lights", 30, 30, 50, 60);
    phone->SetText("Lights");
    phone->SetStaysPressed(true);
    phone->Background().SetSolidColor(0xFF2E9E5B);
    int clicks = 0;
    phone->OnClick = [&](TPersistent*) { ++clicks; };
    auto* target = Add<TvgDropTarget>("Target", 200, 30, 120, 120);
    target->SetText("Drop files here");
    std::vector<TvgDragObject> drops;
    target->OnDroped = [&](TPersistent*, const TvgDragObject& d, TvgPoint) { drops.push_back(d); };
    ShowAndSettle(*form, *scene);

    auto* press = dynamic_cast<TvgVisualObject*>(phone->FindResource("press"));
    ASSERT_NE(press, nullptr);
    for (bool pressed : {true, false}) {
        ASSERT_TRUE(gui::ClickObject(*scene, "Lights"));
        ASSERT_TRUE(gui::WaitFor([&] { return phone->IsPressed() == pressed; })) << pressed;
        // The press overlay follows the state: a pressed toggle reads darker.
        ASSERT_TRUE(gui::WaitFor([&] { return (press->Opacity() > 0.2f) == pressed; })) << pressed;
        if (pressed)
            gui::SaveScenePng(*scene, gui::ArtefactDir() / "ext-phone-button-pressed.png");
    }
    EXPECT_EQ(clicks, 2);

    int x = 0, y = 0;
    ASSERT_TRUE(gui::CentreOf(*scene, *target, x, y));
    ws->InjectDrop(*form->Window(), {"/tmp/plan.png", "/tmp/notes.txt"}, "", x, y);
    ASSERT_TRUE(gui::WaitFor([&] { return !drops.empty(); }));
    EXPECT_EQ(drops[0].Files, (std::vector<std::string>{"/tmp/plan.png", "/tmp/notes.txt"}));
    EXPECT_EQ(drops[0].Data.ToString(), "/tmp/plan.png");
    ws->InjectDrop(*form->Window(), {}, "Module 12", 10, 180);  // beside it: the root takes nothing
    gui::RunFor(100);                                           // a drop taken would have come by now
    EXPECT_EQ(drops.size(), 1u);
    EXPECT_FALSE(target->IsDragOver());
}

TEST_F(ExtControlsOnScreen, TheBitmapEditorCropsResizesAndRefusesAFileThatIsNoImage)
{
    editor = std::make_unique<TvgBitmapEditor>(nullptr);
    const auto picture = Picture(200, 100);
    editor->AssignFromBitmap(picture.get());
    ShowAndSettle(*editor, *editor->vgScene1);
    TvgScene& s = *editor->vgScene1;
    MatchReference(s, "bitmap-editor.png");

    // Crop: the zoom fits first, the frame covers the middle 80 %.
    ASSERT_TRUE(gui::ClickObject(s, "cropButton"));
    ASSERT_TRUE(gui::WaitFor([&] { return editor->CropRect() != nullptr; }));
    EXPECT_EQ(gui::TextOf(*editor->cropButton), "Full");
    EXPECT_GT(editor->Zoom(), 1);
    MatchReference(s, "bitmap-editor-crop.png");
    TvgBitmap cropped;
    editor->AssignToBitmap(&cropped);
    EXPECT_EQ(cropped.Width(), 160);
    EXPECT_NEAR(cropped.Height(), 80, 1);
    // The frame's place was truncated at the fitted zoom: it starts at pixel 19 or 20, row 9 or 10.
    const uint32_t first = cropped.GetScanline(0)[0];
    bool found = false;
    for (int row : {9, 10})
        for (int col : {19, 20})
            found = found || first == picture->GetScanline(row)[col];
    EXPECT_TRUE(found) << std::hex << first;
    ASSERT_TRUE(gui::ClickObject(s, "cropButton"));  // "Full": the whole picture again
    ASSERT_TRUE(gui::WaitFor([&] { return editor->CropRect() == nullptr; }));

    // Resize: the panel slides in, a typed width sets the height, OK resizes.
    ASSERT_TRUE(gui::ClickObject(s, "btnResize"));
    ASSERT_TRUE(
        gui::WaitFor([&] { return editor->resizeLayout->Visible() && editor->resizeLayout->Position()->Y() == 0; }));
    EXPECT_EQ(editor->newWidth->Value(), 200);
    ASSERT_TRUE(gui::ClickObject(s, "newWidth"));
    gui::PressKey(*editor->Window(), 'A', ssCtrl);
    gui::TypeText(*editor->Window(), "400");
    gui::PressKey(*editor->Window(), vk::Tab);
    ASSERT_TRUE(gui::WaitFor([&] { return editor->newHeight->Value() == 200; })) << editor->newWidth->Value();
    MatchReference(s, "bitmap-editor-resize.png");
    ASSERT_TRUE(gui::ClickObject(s, "Button4"));
    ASSERT_TRUE(gui::WaitFor([&] { return editor->Bitmap().Width() == 400 && !editor->resizeLayout->Visible(); }));
    EXPECT_EQ(editor->Bitmap().Height(), 200);
    // The panel slid all the way out: the wait let the animation clock run.
    EXPECT_EQ(editor->resizeLayout->Position()->Y(), -editor->resizeLayout->Height());

    // A file that is no image: a clear message, the bitmap stays.
    const auto path = std::filesystem::temp_directory_path() / "bitmap-editor-on-screen-not-an-image.png";
    {
        std::ofstream(path) << "these are words, not pixels";
    }
    vgSetOpenDialogProc([&](const std::string&) { return TvgOpenDialogResult{true, path.string(), {}}; });
    std::vector<std::string> shown;
    When(
        [] {
            return vgRunningMessageCarrier() && vgRunningMessageCarrier()->PopupScene() &&
                   vgRunningMessageCarrier()->PopupScene()->PassCount() > 0;
        },
        [&] {
            TvgPopup* carrier = vgRunningMessageCarrier();
            shown = gui::TextsUnder(*carrier);
            gui::SaveScenePng(*carrier->PopupScene(), gui::ArtefactDir() / "bitmap-editor-not-an-image.png");
            carrier->SetModalResult(mrOk);
        });
    ASSERT_TRUE(gui::ClickObject(s, "Button1"));
    ASSERT_TRUE(gui::WaitFor([&] { return !shown.empty() && vgRunningMessageCarrier() == nullptr; }));
    bool named = false;
    for (const std::string& t : shown)
        named = named || t.find("is not an image that can be read") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(editor->Bitmap().Width(), 400);
    EXPECT_EQ(editor->FileName(), "");
    std::filesystem::remove(path);
}

// The library's own file dialog, as the editor opens it in a window of its own; nullptr until shown.
TvgFileDialog* ShownFileDialog()
{
    for (TvgForm* f : LiveForms())
        if (auto* d = dynamic_cast<TvgFileDialog*>(f->FindComponent("FileDialog"))) {
            auto* scene = dynamic_cast<TvgCustomScene*>(d->Scene());
            if (scene && scene->PassCount() > 0)
                return d;
        }
    return nullptr;
}

TEST_F(ExtControlsOnScreen, TheBitmapEditorSavesAndLoadsThroughTheLibrarysFileDialog)
{
    const auto dir = std::filesystem::temp_directory_path() / "bitmap-editor-file-dialog";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    vgInstallFileDialog();  // the open hook as the program's registration leaves it
    editor = std::make_unique<TvgBitmapEditor>(nullptr);
    const auto picture = Picture(200, 100);
    editor->AssignFromBitmap(picture.get());
    ShowAndSettle(*editor, *editor->vgScene1);
    TvgScene& s = *editor->vgScene1;

    // Answers the dialog the editor opens with a name in our folder, after noting its filters.
    std::vector<TvgFileDialogModel::TFilter> filters;
    auto answer = [&](const std::string& Name, const char* Shot) {
        filters.clear();
        When([] { return ShownFileDialog() != nullptr; },
             [&, Name, Shot] {
                 TvgFileDialog* d = ShownFileDialog();
                 auto* ds = dynamic_cast<TvgCustomScene*>(d->Scene());
                 filters = d->Model().Filters();
                 d->OpenFolder(dir.string());
                 d->SetFileName(Name);
                 // Pictured once the folder and the name are painted, then confirmed.
                 const uint64_t passes = ds->PassCount();
                 When([ds, passes] { return ds->PassCount() > passes && ds->UpdateRects().empty(); },
                      [d, ds, Shot] {
                          gui::SaveScenePng(*ds, gui::ArtefactDir() / Shot);
                          d->Accept();
                      });
             });
    };

    // Save: the name typed without a type gets the default one.
    answer("plan", "bitmap-editor-save-dialog.png");
    ASSERT_TRUE(gui::ClickObject(s, "btnSave"));
    ASSERT_TRUE(
        gui::WaitFor([&] { return std::filesystem::exists(dir / "plan.png") && ShownFileDialog() == nullptr; }));
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0].Caption, "PNG Image");
    EXPECT_EQ(filters[2].Patterns, (std::vector<std::string>{"*.bmp"}));

    // Clear, then load what was saved: the picture comes back whole.
    ASSERT_TRUE(gui::ClickObject(s, "Button3"));
    ASSERT_TRUE(gui::WaitFor([&] { return editor->Bitmap().Width() == 1; }));
    answer("plan.png", "bitmap-editor-open-dialog.png");
    ASSERT_TRUE(gui::ClickObject(s, "Button1"));
    ASSERT_TRUE(gui::WaitFor([&] { return editor->Bitmap().Width() == 200 && ShownFileDialog() == nullptr; }));
    EXPECT_EQ(editor->Bitmap().Height(), 100);
    EXPECT_EQ(editor->Bitmap().GetScanline(40)[120], picture->GetScanline(40)[120]);
    EXPECT_EQ(editor->FileName(), (dir / "plan.png").string());
    EXPECT_TRUE(editor->editControl->Enabled());
    // The image types are one filter of their own, then every file.
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].Caption, "Images");
    EXPECT_NE(std::find(filters[0].Patterns.begin(), filters[0].Patterns.end(), "*.png"), filters[0].Patterns.end());
    EXPECT_EQ(filters[1].Caption, "All files");
    std::filesystem::remove_all(dir);
}

}  // namespace
