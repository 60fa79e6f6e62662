// A whole page in the object text form, loaded through the class registry, painted without a
// window and compared with a reference picture. JEK_UPDATE_REFERENCES=1 writes the picture anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "TestScene.h"
#include "vg_filter_pixbuf.h"
#include "vg_registry.h"
#include "vg_shapes.h"
#include "vg_streams.h"
#include "vg_text_image.h"

namespace {

const std::filesystem::path Pictures = std::filesystem::path(JEK_FIXTURES) / "pictures";

std::unique_ptr<TvgVisualObject> LoadPage()
{
    vgRegisterShapeClasses();
    std::ifstream in(Pictures / "scene-page.vgform", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // Read as a form is: the names kept, every class made through the registry.
    TMemoryStream stream(TBytes(s.begin(), s.end())), bin;
    ObjectTextToBinary(stream, bin);
    bin.SetPosition(0);
    auto* page = new TvgRectangle(nullptr);
    TComponentReader reader;
    reader.ReadRootComponent(bin, *page);
    return std::unique_ptr<TvgVisualObject>(page);
}

// The object of that name anywhere below O.
template <class T = TvgVisualObject>
T* Find(TvgObject* O, const std::string& Name)
{
    if (O->Name() == Name)
        return dynamic_cast<T*>(O);
    for (int i = 0; i < O->ChildrenCount(); ++i)
        if (T* f = Find<T>(O->GetChild(i), Name))
            return f;
    return nullptr;
}

class SceneReference : public SceneFixture {};

TEST_F(SceneReference, PageLooksAsBefore)
{
    std::unique_ptr<TvgVisualObject> page = LoadPage();
    ASSERT_TRUE(page);
    TestScene scene(890, 640);
    scene.SetRoot(page.get());
    page->Realign();
    // Loaded as written: the menu docked under the header, the image decoded.
    auto* menu = Find(page.get(), "Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->ParentedRect(), vgRect(0, 56, 200, 640));
    auto* logo = Find<TvgImage>(page.get(), "Logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->Bitmap().Width(), 32);
    scene.PaintAll();
    const auto artefact = TempDir() / "scene-page.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene.bitmap, ""));
    const std::string reference = (Pictures / "scene-page.png").string();
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene.bitmap, ""));
        return;
    }
    TvgBitmap expected;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene.bitmap, expected)) << "see " << artefact;
}

TEST_F(SceneReference, ADirtyRectRepaintsAsTheWholePageDoes)
{
    std::unique_ptr<TvgVisualObject> page = LoadPage();
    ASSERT_TRUE(page);
    TestScene scene(890, 640);
    scene.SetRoot(page.get());
    scene.PaintAll();
    TvgBitmap whole(890, 640);
    std::copy_n(scene.bitmap->StartLine(), 890 * 640, whole.StartLine());
    // The button's area only, on a cleared picture: inside it every pixel is as before.
    auto* button = Find(page.get(), "ScanButton");
    ASSERT_NE(button, nullptr);
    const TvgRect r = button->UpdateRect();
    scene.canvas->BeginScene();
    scene.canvas->SetMatrix(IdentityMatrix);
    scene.canvas->IntersectClipRect(r);
    scene.canvas->EndScene();
    scene.rects = {r};
    scene.Paint();
    int off = 0;
    for (int y = int(r.Top) + 1; y < int(r.Bottom) - 1; ++y)
        for (int x = int(r.Left) + 1; x < int(r.Right) - 1; ++x)
            off += ChannelDistance(scene.Pixel(x, y), whole.GetPixels(x, y)) > 2;
    EXPECT_EQ(off, 0);
}

}  // namespace
