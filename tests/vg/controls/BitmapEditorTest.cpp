// The bitmap editor without a window: what its buttons do to the bitmap, the zoom, the crop frame
// and the resize numbers, and a file that is no image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScrollSupport.h"
#include "vg_bitmap.h"
#include "vg_bitmapeditor.h"
#include "vg_buttons.h"
#include "vg_imagecontrol.h"
#include "vg_messagepopup.h"
#include "vg_scene.h"
#include "vg_scrollbox.h"
#include "vg_selection.h"
#include "vg_spinbox.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"
#include "vg_track.h"

namespace {

// Answers every message popup at once and keeps the texts it showed.
class MessageHost : public IvgMessagePopupHost {
public:
    // Nothing is shown and nobody is waited for: the labels' texts are collected in the order the
    // popup lists its objects, and the caller gets mrOk as if the user had agreed.
    int RunModal(TvgMessagePopup& Popup) override
    {
        std::vector<TvgObject*> all;
        Popup.AddObjectsToList(all);
        for (TvgObject* o : all)
            if (auto* l = dynamic_cast<TvgLabel*>(o))
                texts.push_back(l->Text());
        return mrOk;
    }
    void Close(TvgMessagePopup&) override {}
    std::vector<std::string> texts;
};

// Builds a fresh editor for each test and lays it out by hand at 600 x 508, since no window does
// it. Tests call the click handlers directly with a null sender. The dialog and popup hooks are
// global, so TearDown resets them for the next test.
class BitmapEditor : public ScrollFixture {
protected:
    void SetUp() override
    {
        ScrollFixture::SetUp();
        vgRegisterControlClasses();
        editor = std::make_unique<TvgBitmapEditor>(nullptr);
        editor->vgScene1->SetBounds(0, 0, 600, 508);
        editor->Root1->SetBounds(0, 0, 600, 508);
        editor->Root1->Realign();
    }
    void TearDown() override
    {
        editor.reset();
        // The hooks set by the tests refer to locals of the test body, which no longer exist here;
        // left in place they would dangle into the next test.
        vgSetOpenDialogProc(nullptr);
        vgSetSaveDialogProc(nullptr);
        vgSetMessagePopupHost(nullptr);
        ScrollFixture::TearDown();
    }
    // A picture whose pixel (x, y) tells its place.
    static std::unique_ptr<TvgBitmap> Picture(int W, int H)
    {
        auto b = std::make_unique<TvgBitmap>(W, H);
        // Green holds x and blue holds y, so pixel (20, 10) is 0xFF00140A. Both must stay below
        // 256 to keep to their own byte; the largest picture used here is 200 x 100.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                b->GetScanline(y)[x] = 0xFF000000u | uint32_t(x << 8) | uint32_t(y);
        return b;
    }
    std::unique_ptr<TvgBitmapEditor> editor;
};

// A 1 x 1 bitmap stands for "no picture": editing is off but OK still works. Clear must lead back
// to that same state, including the zoom, which is 2 just before it.
TEST_F(BitmapEditor, OnePixelBitmapKeepsTheEditingControlsDisabled)
{
    TvgBitmap one(1, 1);
    editor->AssignFromBitmap(&one);
    EXPECT_FALSE(editor->editControl->Enabled());
    EXPECT_TRUE(editor->btnOk->Enabled());
    auto pic = Picture(20, 10);
    editor->AssignFromBitmap(pic.get());
    EXPECT_TRUE(editor->editControl->Enabled());
    editor->trackScale->SetValue(2);
    EXPECT_EQ(editor->Preview->Width(), 40);
    EXPECT_EQ(editor->labelScale->Text(), "Scale: 200%");
    editor->Button3Click(nullptr);  // Clear
    EXPECT_FALSE(editor->editControl->Enabled());
    EXPECT_EQ(editor->Bitmap().Width(), 1);
    EXPECT_EQ(editor->Zoom(), 1);
    EXPECT_FALSE(editor->btnPaste->Visible());
}

// The first two cases go past the ends of the track and are clamped. The third is within range:
// the zoom keeps 0.125 exactly and only the label rounds, 12.5 to 12.
TEST_F(BitmapEditor, ZoomRunsFromATenthToThree)
{
    struct Case {
        const char* what;
        float set, zoom;
        const char* label;
    } cases[] = {
        {"track's upper end is Max - viewport", 4, 3, "Scale: 300%"},
        {"lower end", 0.01f, 0.1f, "Scale: 10%"},
        {"half to even: 12.5 -> 12", 0.125f, 0.125f, "Scale: 12%"},
    };
    auto pic = Picture(20, 10);
    editor->AssignFromBitmap(pic.get());
    for (const Case& k : cases) {
        editor->trackScale->SetValue(k.set);
        EXPECT_FLOAT_EQ(editor->Zoom(), k.zoom) << k.what;
        EXPECT_EQ(editor->labelScale->Text(), k.label) << k.what;
    }
    editor->btnOriginalClick(nullptr);
    EXPECT_EQ(editor->Zoom(), 1);
    // Fitting 20 x 10 into the preview would need far more than 300%, so the upper limit of 3
    // decides.
    editor->btnFitClick(nullptr);  // a tiny picture in a large preview
    EXPECT_EQ(editor->Zoom(), 3);
}

TEST_F(BitmapEditor, CropFrameAndItsResult)
{
    auto pic = Picture(200, 100);
    editor->AssignFromBitmap(pic.get());
    editor->cropButtonClick(nullptr);
    TvgSelection* frame = editor->CropRect();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(editor->cropButton->Text(), "Full");
    const float z = editor->Zoom();
    // The new frame leaves a tenth of the picture free at each side and covers 80% of it, measured
    // in zoomed pixels. Only the position is cut to a whole number; the width keeps its fraction.
    EXPECT_EQ(frame->Position()->X(), int(200 * 0.1f * z));
    EXPECT_EQ(frame->Position()->Y(), int(100 * 0.1f * z));
    EXPECT_FLOAT_EQ(frame->Width(), 200 * 0.8f * z);
    // The zoom moves the frame with the picture.
    editor->trackScale->SetValue(1);
    EXPECT_NEAR(frame->Position()->X(), 20, 0.5);  // the place was truncated at the fitted zoom
    EXPECT_NEAR(frame->Width(), 160, 0.01);
    EXPECT_NEAR(frame->Height(), 80, 0.5);

    struct Case {
        const char* what;
        float x, y, w, h;
        int outW, outH, firstX, firstY;
    } cases[] = {
        {"middle 80 %", 20, 10, 160, 80, 160, 80, 20, 10},
        {"top-left corner", 0, 0, 50, 30, 50, 30, 0, 0},
        {"one pixel", 199, 99, 1, 1, 1, 1, 199, 99},
    };
    // The zoom is 1 here, so frame coordinates equal bitmap pixels. The first pixel of the result
    // proves where the cut began: for the one-pixel case at (199, 99) it must be 0xFF00C763. The
    // size is asserted first because reading that pixel needs a non-empty bitmap.
    for (const Case& k : cases) {
        frame->SetBounds(k.x, k.y, k.w, k.h);
        TvgBitmap out;
        editor->AssignToBitmap(&out);
        ASSERT_EQ(out.Width(), k.outW) << k.what;
        ASSERT_EQ(out.Height(), k.outH) << k.what;
        EXPECT_EQ(out.GetScanline(0)[0], 0xFF000000u | uint32_t(k.firstX << 8) | uint32_t(k.firstY)) << k.what;
    }
    // The same button takes the frame away again. The full width of 200 afterwards shows that the
    // earlier cropped copies left the editor's own picture untouched.
    editor->cropButtonClick(nullptr);
    EXPECT_EQ(editor->CropRect(), nullptr);
    EXPECT_EQ(editor->cropButton->Text(), "Crop");
    TvgBitmap whole;
    editor->AssignToBitmap(&whole);
    EXPECT_EQ(whole.Width(), 200);
}

// Typing one side sets the other from the bitmap's 2:1 ratio, and nothing is resized until
// Button4Click.
TEST_F(BitmapEditor, ResizeKeepsTheAspectRatio)
{
    auto pic = Picture(200, 100);
    editor->AssignFromBitmap(pic.get());
    editor->btnResizeClick(nullptr);
    EXPECT_TRUE(editor->resizeLayout->Visible());
    EXPECT_EQ(editor->newWidth->Value(), 200);
    EXPECT_EQ(editor->newHeight->Value(), 100);
    struct Case {
        bool width;
        float typed, other;
    } cases[] = {{true, 400, 200}, {false, 25, 50}, {true, 3, 2} /* 1.5 to the even 2 */, {true, 5, 2}};
    // The ratio comes from the bitmap, not from the numbers in the boxes: after 3 and 2 are shown,
    // typing 5 gives 2.5 and so 2, while 5 * 2 / 3 would have given 3. Both halves round to the
    // even number.
    for (const Case& k : cases) {
        (k.width ? editor->newWidth : editor->newHeight)->SetValue(k.typed);
        if (k.width)
            editor->newWidthChange(nullptr);
        else
            editor->newHeightChange(nullptr);
        EXPECT_EQ((k.width ? editor->newHeight : editor->newWidth)->Value(), k.other) << k.typed;
    }
    editor->newWidth->SetValue(50);
    editor->newWidthChange(nullptr);
    // The panel slides out and the click waits for it: on the real clock, a third of a second.
    vgFreeAniThread();
    // Null selects the defaults in place of what was set before. The click blocks until the slide
    // is over, so time must pass by itself. The animation thread is freed before its queue and
    // clock are exchanged.
    SetDefaultTimerQueue(nullptr);
    SetDefaultClock(nullptr);
    editor->Button4Click(nullptr);
    EXPECT_FALSE(editor->resizeLayout->Visible());
    EXPECT_EQ(editor->Bitmap().Width(), 50);
    EXPECT_EQ(editor->Bitmap().Height(), 25);
}

TEST_F(BitmapEditor, AFileThatIsNoImageIsRefused)
{
    const auto path = std::filesystem::temp_directory_path() / "bitmap-editor-not-an-image.png";
    {
        // The name ends in .png on purpose, so the refusal has to come from the content. The
        // temporary stream is closed at the semicolon, so the words are on disk before the editor
        // opens the file.
        std::ofstream(path) << "these are words, not pixels";
    }
    MessageHost host;
    vgSetMessagePopupHost(&host);
    vgSetOpenDialogProc([&](const std::string&) { return TvgOpenDialogResult{true, path.string(), {}}; });
    auto pic = Picture(20, 10);
    editor->AssignFromBitmap(pic.get());
    editor->Button1Click(nullptr);
    // An assertion rather than an expectation, because the next line indexes the second text.
    ASSERT_EQ(host.texts.size(), 2u);
    EXPECT_NE(host.texts[1].find("is not an image that can be read"), std::string::npos);
    // A failed load changes nothing: the old picture stays and the refused file's name is not
    // taken over.
    EXPECT_EQ(editor->Bitmap().Width(), 20);
    EXPECT_EQ(editor->FileName(), "");
    std::filesystem::remove(path);
}

// The save dialog is offered the last file; what the codec cannot write is said, never passed off as saved.
TEST_F(BitmapEditor, SaveWritesThePictureOrSaysWhyNot)
{
    const auto dir = std::filesystem::temp_directory_path() / "bitmap-editor-save";
    // Leftovers of an aborted run would make the check for existing files pass or fail wrongly.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    MessageHost host;
    vgSetMessagePopupHost(&host);
    auto pic = Picture(20, 10);
    editor->AssignFromBitmap(pic.get());
    // This only sets the name; no plan.png is ever written. Each round expects it to be offered
    // again, so saving under another name must not replace it.
    editor->SetFileName((dir / "plan.png").string());
    struct Case {
        const char* what;
        std::string name;
        bool saved;
    } cases[] = {
        {"a PNG file", (dir / "out.png").string(), true},
        {"a BMP file", (dir / "out.bmp").string(), true},
        {"a type the codec cannot write", (dir / "out.xyz").string(), false},
        {"a folder that does not exist", (dir / "missing" / "out.png").string(), false},
    };
    for (const Case& k : cases) {
        std::string offered, filter, ext;
        vgSetSaveDialogProc([&](const std::string& F, const std::string& Fl, const std::string& E) {
            offered = F;
            filter = Fl;
            ext = E;
            return TvgSaveDialogResult{true, k.name};
        });
        // Without this, a message from an earlier case would count against the next one.
        host.texts.clear();
        editor->btnSaveClick(nullptr);
        EXPECT_EQ(offered, (dir / "plan.png").string()) << k.what;
        EXPECT_EQ(filter, "PNG Image|*.png|JPEG Image|*.jpeg|BMP Image|*.bmp") << k.what;
        EXPECT_EQ(ext, "png") << k.what;
        EXPECT_EQ(std::filesystem::exists(k.name), k.saved) << k.what;
        // File and message exclude each other: a saved picture is silent, a failed one leaves no
        // file and shows a message.
        EXPECT_EQ(host.texts.empty(), k.saved) << k.what;
        if (!k.saved) {
            bool named = false;
            // The message may be in any of the popup's labels, so all of them are searched.
            for (const std::string& t : host.texts)
                named = named || t.find("could not be saved") != std::string::npos;
            EXPECT_TRUE(named) << k.what;
        } else {
            TvgBitmap back(0, 0);
            back.LoadFromFile(k.name, 0);
            EXPECT_EQ(back.Width(), 20) << k.what;
            // Reading the file back proves more than its existence: pixel (7, 3) must still be
            // 0xFF000703. This exact comparison holds because both formats saved here are
            // lossless.
            EXPECT_EQ(back.GetScanline(3)[7], pic->GetScanline(3)[7]) << k.what;
        }
    }
    // A cancelled dialog writes nothing and says nothing.
    vgSetSaveDialogProc(
        [](const std::string&, const std::string&, const std::string&) { return TvgSaveDialogResult{}; });
    // The last case in the table fails and leaves its message behind, which would hide whether the
    // cancelled dialog was silent.
    host.texts.clear();
    editor->btnSaveClick(nullptr);
    EXPECT_TRUE(host.texts.empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
