// Image list boxes: which files make items, folders, bitmaps and their thumbnails, and the
// background loader: only painted items load, a cleared list or a freed item gets nothing, a file
// that is no picture leaves its item empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EventLoop.h"
#include "ListSupport.h"
#include "vg_filter_pixbuf.h"
#include "vg_imagelists.h"
#include "vg_text_image.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, named after the test, and a way to wait for the background
// loaders.
class ImageListBox : public ListFixture {
protected:
    void SetUp() override
    {
        TEventLoop::Instance();  // made first: the fixture's fake clock then takes the timers back
        ListFixture::SetUp();
        dir = TempDir() / ("image-list-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left over from an earlier run would be counted by the folder test.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // Loaders still running need the event loop to hand over their pictures, so they are
        // waited for before the fixture and then the loop are taken down. The folder goes last,
        // when nothing reads from it.
        Deliver();
        ListFixture::TearDown();
        TEventLoop::Shutdown();
        fs::remove_all(dir);
    }

    // A picture file W x H of one colour.
    std::string Picture(const std::string& Name, int W = 40, int H = 30, uint32_t Color = 0xFF1F6FD1)
    {
        TvgBitmap b(W, H);
        b.Clear(Color);
        const std::string path = (dir / Name).string();
        EXPECT_TRUE(TvgFilterPixbuf().SaveToFile(path, b, ""));
        return path;
    }

    // Runs the loop until every loader has handed over its picture (bounded).
    static void Deliver()
    {
        // Stops as soon as no loader is running, and after 500 rounds at the latest, so a stuck
        // loader fails the check below instead of hanging the run.
        for (int i = 0; i < 500 && TvgImageThread::Running() > 0; ++i)
            TEventLoop::Instance().ProcessOne(true, 20);
        EXPECT_EQ(TvgImageThread::Running(), 0);
    }

    fs::path dir;
};

TEST_F(ImageListBox, OnlyPictureFilesMakeItemsAndTheFirstIsSelected)
{
    auto* list = Make<TvgImageListBox>(0, 0, 120, 200);
    // None of the files in this test exists: AddFile decides by the extension alone, without
    // regard to case, and a file with no extension makes no item.
    list->AddFile((dir / "notes.txt").string());
    EXPECT_EQ(list->Count(), 0);
    const std::string first = (dir / "HOLIDAY.JPG").string();
    list->AddFile(first);
    list->AddFile((dir / "b.png").string());
    list->AddFile((dir / "noextension").string());
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->SelectedFileName(), first);
    EXPECT_NE(list->SelectedImage(), nullptr);
    // The image is reachable through the item's TagObject; a position past the end gives null.
    EXPECT_EQ(list->GetImage(1), list->ItemByIndex(1)->TagObject);
    EXPECT_EQ(list->GetImage(5), nullptr);
    EXPECT_FLOAT_EQ(list->ItemByIndex(0)->Height(), 100);
}

TEST_F(ImageListBox, AFolderAddsItsPicturesButNotItsSubfolders)
{
    Picture("one.png");
    Picture("two.png");
    Picture("three.bmp");
    // A folder with a picture's extension, so the name alone would let it in. The count of 3 shows
    // that it is skipped.
    fs::create_directories(dir / "inner.png");
    std::ofstream(dir / "readme.txt") << "text";
    auto* list = Make<TvgImageListBox>(0, 0, 120, 200);
    list->AddFolder(dir.string());
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->ItemIndex(), 0);
}

TEST_F(ImageListBox, BitmapsAreReducedToThumbnailsWhenAsked)
{
    struct Case {
        int w, h;
        bool thumbnails;
        int expectW, expectH;
    };
    // In a list of 100 by 100 the first bitmap is reduced by 100 / 400 to 100 x 50. The second is
    // small enough to keep its size, and the third keeps it because thumbnails are off.
    const Case cases[] = {{400, 200, true, 100, 50}, {50, 20, true, 50, 20}, {400, 200, false, 400, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " thumbnails " << c.thumbnails);
        auto* list = Make<TvgImageListBox>(0, 0, 100, 100);
        list->SetUseThumbnails(c.thumbnails);
        TvgBitmap b(c.w, c.h);
        b.Clear(0xFF2E9E5B);
        list->AddBitmap("green", b);
        ASSERT_EQ(list->Count(), 1);
        EXPECT_EQ(list->GetImage(0)->Bitmap().Width(), c.expectW);
        EXPECT_EQ(list->GetImage(0)->Bitmap().Height(), c.expectH);
        EXPECT_EQ(list->SelectedFileName(), "green");
        if (c.thumbnails) {
            // 0x9E is the green part of the fill colour. Reducing a picture of one colour must
            // leave that value as it was.
            EXPECT_EQ(Green(list->GetImage(0)->Bitmap().GetPixels(c.expectW / 2, c.expectH / 2)), 0x9E);
        }
        delete list;
    }
}

TEST_F(ImageListBox, OnlyItemsThatArePaintedLoadTheirPictures)
{
    // Items are 100 high, so a height of 230 has room for two whole ones and part of a third. That
    // is why the number of loaders started may be 2 or 3.
    auto* list = Make<TvgImageListBox>(10, 10, 120, 230);
    for (int i = 0; i < 10; ++i)
        list->AddFile(Picture("p" + std::to_string(i) + ".png"));
    list->Realign();
    EXPECT_EQ(TvgImageThread::Running(), 0);  // adding loads nothing
    scene.PaintAll();
    const int started = TvgImageThread::Running();
    EXPECT_GE(started, 2);
    EXPECT_LE(started, 3);
    Deliver();
    // Loading starts with the items at the top: those before started have their picture, the rest
    // are still empty.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list->GetImage(i)->Bitmap().IsEmpty(), i >= started) << i;

    // Scrolled to the end, the rest load; the loaded ones do not load again.
    list->VScrollBar()->SetValue(list->VScrollBar()->Max());
    scene.PaintAll();
    EXPECT_GT(TvgImageThread::Running(), 0);
    Deliver();
    EXPECT_FALSE(list->GetImage(9)->Bitmap().IsEmpty());
    // Item 5 lies between the two painted stretches, so it was passed over by the jump to the end
    // and has not loaded.
    EXPECT_TRUE(list->GetImage(5)->Bitmap().IsEmpty());
    scene.PaintAll();
    EXPECT_EQ(TvgImageThread::Running(), 0);
}

TEST_F(ImageListBox, PicturesLoadedForItemsFreedMeanwhileAreDropped)
{
    auto* list = Make<TvgImageListBox>(10, 10, 120, 230);
    for (int i = 0; i < 3; ++i)
        list->AddFile(Picture("p" + std::to_string(i) + ".png"));
    list->Realign();
    scene.PaintAll();
    // Stops the test here if no loader is running, as the deletion below would then prove nothing.
    ASSERT_GT(TvgImageThread::Running(), 0);
    delete list->ItemByIndex(1);  // one item goes while its picture loads
    // Fetched after the deletion, so it is the first item of the shortened list and can still be
    // used once the pictures have arrived.
    TvgImage* kept = list->GetImage(0);
    Deliver();
    EXPECT_FALSE(kept->Bitmap().IsEmpty());

    // The whole list cleared while loading: nothing is written anywhere.
    list->AddFile(Picture("late.png"));
    list->AddFile(Picture("later.png"));
    // These two were not painted between being added and cleared. The four added next are, so it
    // is their loaders that the second Clear overtakes.
    list->Clear();
    for (int i = 0; i < 4; ++i)
        list->AddFile(Picture("q" + std::to_string(i) + ".png"));
    list->Realign();
    scene.PaintAll();
    ASSERT_GT(TvgImageThread::Running(), 0);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    // The loaders finish while the list still exists but has no items; the list itself is deleted
    // only afterwards.
    Deliver();
    delete list;
}

TEST_F(ImageListBox, AFileThatIsNoPictureLeavesItsItemEmpty)
{
    const std::string fake = (dir / "fake.png").string();
    std::ofstream(fake) << "this is text, not a picture";
    auto* list = Make<TvgImageListBox>(10, 10, 120, 230);
    list->SetShowFileName(true);
    list->AddFile(fake);
    // A name with a picture's extension but no file behind it. Like the text file, it makes an
    // item, and the failed load must neither throw nor fill the image.
    list->AddFile((dir / "missing.png").string());
    list->Realign();
    EXPECT_NO_THROW(scene.PaintAll());
    Deliver();
    EXPECT_TRUE(list->GetImage(0)->Bitmap().IsEmpty());
    EXPECT_TRUE(list->GetImage(1)->Bitmap().IsEmpty());
    // The file name shows under the picture's place.
    auto* item = static_cast<TvgImageListBoxItem*>(list->ItemByIndex(0));
    ASSERT_NE(item->Text(), nullptr);
    EXPECT_EQ(item->Text()->Text(), "fake.png");
}

TEST_F(ImageListBox, HorizontalListsAreAsTallAsTheyAreAndItemsSideBySide)
{
    auto* list = Make<TvgHorzImageListBox>(0, 0, 400, 100);
    EXPECT_EQ(list->ListStyle(), vgListHorizontal);
    // The call names the base class to ask for its item width.
    EXPECT_FLOAT_EQ(list->TvgListBox::ItemWidth(), 110);  // the height at construction (100) + 10
    TvgBitmap b(20, 20);
    b.Clear(0xFFD23C3C);
    list->AddBitmap("a", b);
    list->AddBitmap("b", b);
    // Items follow each other at the item width, so the second starts at 110.
    EXPECT_FLOAT_EQ(list->ItemByIndex(1)->Position()->X(), 110);
    EXPECT_FLOAT_EQ(list->ItemByIndex(0)->Height(), list->ContentLayout()->Height());
}

}  // namespace
