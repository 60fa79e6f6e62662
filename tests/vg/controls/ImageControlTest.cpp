// The image control: the reduced copy in its image part, the open-dialog hook, drops and data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ControlsSupport.h"
#include "vg_imagecontrol.h"
#include "vg_text_image.h"

namespace {

// Two resources for the control: one with an image part that fills it, and one without such a
// part, for the case where there is nowhere to show the picture.
const char* Style = R"(object TvgBackground
  object TvgRectangle
    ResourceName = 'imagecontrolstyle'
    object TvgImage
      ResourceName = 'image'
      Align = vaClient
    end
  end
  object TvgRectangle
    ResourceName = 'noimage'
  end
end
)";

// Holds the style, the scene and the background the controls are added to, and counts the OnChange
// events of all controls made by Add in one shared counter.
class ImageControls : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterControlClasses();
        style = StyleFromText(Style);
        ASSERT_NE(style->Root(), nullptr) << style->ReadError();
        scene = std::make_unique<ControlScene>(style.get(), 200, 100);
        root = new TvgBackground(nullptr);
        root->SetBounds(0, 0, 200, 100);
        scene->SetRoot(root);
        dir = TempDir() / "imagecontrol";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        // The hook is global and the tests' hooks capture their local variables by reference, so
        // none may remain once the test body has ended.
        vgSetOpenDialogProc(nullptr);
        // The controls go with the background first, then the scene. The style is released last
        // because the scene was given a plain pointer to it.
        delete root;
        scene.reset();
        style.reset();
        SceneFixture::TearDown();
    }
    // The control measures 40 by 20, the size that the expected reduced copies are worked out
    // from. OnChange is attached last, so that setting up the control does not count as a change.
    TvgImageControl* Add(const char* Resource = "")
    {
        auto* c = new TvgImageControl(nullptr);
        c->SetBounds(0, 0, 40, 20);
        root->AddObject(c);
        if (*Resource)
            c->SetResource(Resource);
        c->ApplyResource();
        c->OnChange = [this](TPersistent*) { ++changes; };
        return c;
    }
    static std::unique_ptr<TvgBitmap> Solid(int w, int h, uint32_t color)
    {
        auto b = std::make_unique<TvgBitmap>(w, h);
        b->Clear(color);
        return b;
    }
    std::string PngFile(const char* name, int w, int h)
    {
        const std::string path = (dir / name).string();
        // The picture is written as tmp.png whatever the final name is, and then renamed, so the
        // extension in name has no say in how it is saved.
        Solid(w, h, 0xFF00FF00)->SaveToFile((dir / "tmp.png").string());
        std::filesystem::rename(dir / "tmp.png", path);
        return path;
    }
    std::unique_ptr<TvgResources> style;
    std::unique_ptr<ControlScene> scene;
    TvgBackground* root = nullptr;
    std::filesystem::path dir;
    int changes = 0;
};

}  // namespace

TEST_F(ImageControls, ImagePartHoldsAReducedCopyAfterEveryChange)
{
    TvgImageControl* c = Add();  // found by class name
    ASSERT_NE(c->ImagePart(), nullptr);
    EXPECT_TRUE(c->CanFocused());
    EXPECT_TRUE(c->EnableOpenDialog());
    // A new control holds a bitmap of 1 by 1, which the other tests use as the sign that nothing
    // was loaded.
    EXPECT_EQ(c->Bitmap().Width(), 1);
    struct Case {
        int w, h, partW, partH;
    } const cases[] = {{80, 20, 40, 10}, {10, 10, 10, 10}, {40, 40, 20, 20}};
    // The copy fits into 40 by 20 with its proportions kept: 80 x 20 is halved to 40 x 10 by the
    // width, 40 x 40 is halved to 20 x 20 by the height, and 10 x 10 is not enlarged.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << " x " << k.h);
        const int before = changes;
        c->SetBitmap(*Solid(k.w, k.h, 0xFF0000FF));
        // More than one event for a single SetBitmap is accepted; none is not.
        EXPECT_GT(changes, before);
        EXPECT_EQ(c->ImagePart()->Bitmap().Width(), k.partW);
        EXPECT_EQ(c->ImagePart()->Bitmap().Height(), k.partH);
        EXPECT_EQ(c->ImagePart()->Bitmap().GetPixels(k.partW / 2, k.partH / 2), 0xFF0000FFu);
    }
    c->SetResource("imagecontrolstyle");  // a style application gives the part a full copy
    // The control still holds the 40 x 40 bitmap of the last case, so a width of 40 is the full
    // copy where the reduced one was 20.
    EXPECT_EQ(c->ImagePart()->Bitmap().Width(), 40);

    TvgImageControl* bare = Add("noimage");
    // The counter is shared with the first control, so it starts anew here. Without an image part
    // the bitmap is still stored, but no change is reported.
    changes = 0;
    bare->SetBitmap(*Solid(8, 8, 0xFF0000FF));
    EXPECT_EQ(bare->ImagePart(), nullptr);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(bare->Bitmap().Width(), 8);
}

TEST_F(ImageControls, ClickChoosesAFileThroughTheDialogHook)
{
    TvgImageControl* c = Add();
    int clicks = 0;
    c->OnClick = [&](TPersistent*) { ++clicks; };
    c->Click();  // no dialog exists: nothing changes
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(c->Bitmap().Width(), 1);
    // With no hook set, the call reports an error in its result.
    EXPECT_FALSE(vgOpenFileDialog("*.png").Error.empty());

    const std::string file = PngFile("chosen.png", 12, 6);
    std::string filter;
    // The hook takes the place of the dialog: it records the filter it is passed and answers with
    // the file as chosen.
    vgSetOpenDialogProc([&](const std::string& f) {
        filter = f;
        return TvgOpenDialogResult{true, file, {}};
    });
    c->Click();
    EXPECT_NE(filter.find("*.png"), std::string::npos);
    EXPECT_EQ(c->Bitmap().Width(), 12);

    c->SetEnableOpenDialog(false);
    vgSetOpenDialogProc([&](const std::string&) {
        ADD_FAILURE() << "dialog shown";
        return TvgOpenDialogResult{};
    });
    c->Click();
    // OnClick runs on each of the three clicks: without a hook, with one, and with the dialog
    // switched off.
    EXPECT_EQ(clicks, 3);
}

TEST_F(ImageControls, AcceptsDropsOfListedImageFilesAndImages)
{
    TvgImageControl* c = Add();
    TvgImage image(nullptr);
    image.SetBitmap(*Solid(7, 7, 0xFFFF0000));
    TvgVisualObject other(nullptr);
    const std::string lower = PngFile("lower.png", 5, 5);
    // This file exists, so its refusal comes from the spelling of the extension alone: the filter
    // is matched with regard to case.
    const std::string upper = PngFile("UPPER.PNG", 5, 5);
    struct Case {
        const char* what;
        TComponent* source;
        std::string file;
        bool accept;
    } const cases[] = {
        {"an image file named in the filter", nullptr, lower, true},
        {"capitals the filter does not name", nullptr, upper, false},
        {"a file that does not exist", nullptr, (dir / "gone.png").string(), false},
        {"an image object", &image, {}, true},
        {"another object", &other, {}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TvgDragObject d;
        d.Source = k.source;
        if (!k.file.empty())
            d.Files = {k.file};
        // Starts as the opposite of the expected answer, so a DragOver that leaves it untouched
        // fails in either direction.
        bool accept = !k.accept;
        c->DragOver(d, {}, accept);
        EXPECT_EQ(accept, k.accept);
    }
    // The sizes differ on purpose: a width of 7 can come from the image object only, a width of 5
    // from the file.
    TvgDragObject fromImage;
    fromImage.Source = &image;
    c->DragDrop(fromImage, {});
    EXPECT_EQ(c->Bitmap().Width(), 7);
    TvgDragObject fromFile;
    fromFile.Files = {lower};
    c->DragDrop(fromFile, {});
    EXPECT_EQ(c->Bitmap().Width(), 5);
}

TEST_F(ImageControls, DataCarriesTheBitmap)
{
    TvgImageControl* a = Add();
    TvgImageControl* b = Add();
    a->SetBitmap(*Solid(9, 3, 0xFF123456));
    b->SetData(a->GetData());
    EXPECT_EQ(b->Bitmap().Width(), 9);
    EXPECT_EQ(b->Bitmap().GetPixels(1, 1), 0xFF123456u);

    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // SetData reads the file.
    std::ofstream((dir / "broken.png").string()) << "not a picture";
    b->SetData((dir / "broken.png").string());  // unreadable: the bitmap stays
    EXPECT_EQ(b->Bitmap().Width(), 9);
    b->SetData(PngFile("data.png", 4, 4));
    EXPECT_EQ(b->Bitmap().Width(), 4);
    // Null clears the control back to the 1 by 1 bitmap it had when new.
    b->SetData(TVariant::Null());
    EXPECT_EQ(b->Bitmap().Width(), 1);
    EXPECT_EQ(b->Bitmap().Height(), 1);
}
