// Painting of visual objects: which children are drawn, clip cut-outs, painting into another canvas.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestScene.h"

namespace {

struct Box : TvgVisualObject {
    explicit Box(uint32_t AColor) : TvgVisualObject(nullptr), color(AColor) {}
    void Paint() override
    {
        Canvas()->Fill().SetStyle(vgBrushSolid);
        Canvas()->Fill().SetSolidColor(color);
        Canvas()->FillRect(GetLocalRect(), 0, 0, AllCorners, AbsoluteOpacity());
        ++paints;
    }
    uint32_t color;
    int paints = 0;
};

class Paint : public SceneFixture {
protected:
    TestScene scene;
    TvgVisualObject root{nullptr};
    void SetUp() override
    {
        SceneFixture::SetUp();
        scene.Resize(100, 100);
        root.SetBounds(0, 0, 100, 100);
        scene.SetRoot(&root);
    }
    Box* Add(TvgVisualObject* parent, uint32_t color, float x, float y, float w, float h)
    {
        auto* b = new Box(color);
        b->SetBounds(x, y, w, h);
        parent->AddObject(b);
        return b;
    }
};

TEST_F(Paint, OnlyChildrenMeetingAPendingRectAreDrawn)
{
    Box* a = Add(&root, 0xFFFF0000, 0, 0, 20, 20);
    Box* b = Add(&root, 0xFF00FF00, 60, 60, 20, 20);
    Box* flat = Add(&root, 0xFF0000FF, 30, 30, 0, 20);
    scene.rects = {vgRect(65, 65, 70, 70)};
    scene.Paint();
    EXPECT_EQ(a->paints, 0);
    EXPECT_EQ(b->paints, 1);
    scene.PaintAll();
    EXPECT_EQ(a->paints, 1);
    EXPECT_EQ(flat->paints, 0);  // no area: never painted
}

TEST_F(Paint, DesignTimePaintsUnlockedInvisibleChildrenOnly)
{
    Box* locked = Add(&root, 0xFFFF0000, 0, 0, 20, 20);
    Box* free = Add(&root, 0xFF00FF00, 30, 0, 20, 20);
    locked->SetVisible(false);
    locked->SetLocked(true);
    free->SetVisible(false);
    scene.designTime = true;
    scene.PaintAll();
    EXPECT_EQ(locked->paints, 0);
    EXPECT_EQ(free->paints, 1);
}

TEST_F(Paint, ClipParentCutsItsRectOutOfTheParentOnly)
{
    Box* panel = Add(&root, 0xFF0000FF, 10, 10, 80, 80);
    Box* hole = Add(panel, 0x00000000, 10, 10, 20, 20);
    hole->SetClipParent(true);
    Box* sibling = Add(panel, 0xFF00FF00, 10, 40, 20, 20);
    (void)sibling;
    scene.PaintAll();
    EXPECT_LE(ChannelDistance(scene.Pixel(30, 30), 0xFFFFFFFF), 2);  // the hole shows the background
    EXPECT_LE(ChannelDistance(scene.Pixel(60, 60), 0xFF0000FF), 2);  // the panel elsewhere
    EXPECT_LE(ChannelDistance(scene.Pixel(30, 60), 0xFF00FF00), 2);  // the sibling is whole
}

TEST_F(Paint, ClippingParentCutsItsChildren)
{
    Box* panel = Add(&root, 0xFF0000FF, 10, 10, 40, 40);
    Add(panel, 0xFFFF0000, 30, 30, 40, 40);
    panel->SetClipChildren(true);
    scene.PaintAll();
    EXPECT_LE(ChannelDistance(scene.Pixel(45, 45), 0xFFFF0000), 2);
    EXPECT_LE(ChannelDistance(scene.Pixel(60, 60), 0xFFFFFFFF), 2);
}

TEST_F(Paint, PaintToPutsEverythingBackAndRestoresTheUpdateStateFound)
{
    Box* panel = Add(&root, 0xFF0000FF, 10, 20, 40, 30);
    Add(panel, 0xFFFF0000, 0, 0, 20, 30);
    panel->SetRotateAngle(30);
    const TvgMatrix before = panel->AbsoluteMatrix();
    TvgBitmap target(80, 60);
    target.Clear(0);
    TvgCanvas* c = target.GetCanvas();
    c->BeginScene();
    panel->PaintTo(c, vgRect(0, 0, 80, 60));
    c->EndScene();
    // Scaled to fill the target: the red left half and the blue right half.
    EXPECT_LE(ChannelDistance(target.GetPixels(20, 30), 0xFFFF0000), 2);
    EXPECT_LE(ChannelDistance(target.GetPixels(60, 30), 0xFF0000FF), 2);
    EXPECT_EQ(panel->AbsoluteMatrix(), before);
    EXPECT_EQ(panel->Parent(), &root);
    EXPECT_FLOAT_EQ(panel->RotateAngle(), 30);
    EXPECT_EQ(panel->Scale()->GetPoint(), vgPoint(1, 1));
    EXPECT_FALSE(scene.disableUpdate);
    EXPECT_FALSE(panel->InPaintTo());
    EXPECT_EQ(panel->TempCanvas(), nullptr);
    // A caller that had updates off finds them off again.
    scene.disableUpdate = true;
    panel->PaintTo(c, vgRect(0, 0, 80, 60));
    EXPECT_TRUE(scene.disableUpdate);
    scene.disableUpdate = false;
    // No area: nothing at all.
    Box* empty = Add(&root, 0xFF000000, 0, 0, 0, 10);
    empty->PaintTo(c, vgRect(0, 0, 10, 10));
    EXPECT_EQ(empty->paints, 0);
    EXPECT_FALSE(scene.disableUpdate);
}

TEST_F(Paint, ScreenshotHasTheObjectsSize)
{
    Box* b = Add(&root, 0xFF00FF00, 5, 5, 30, 20);
    std::unique_ptr<TvgBitmap> shot(b->MakeScreenshot());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Width(), 30);
    EXPECT_EQ(shot->Height(), 20);
    EXPECT_LE(ChannelDistance(shot->GetPixels(15, 10), 0xFF00FF00), 2);
    Box* none = Add(&root, 0xFF00FF00, 5, 5, 0, 0);
    EXPECT_EQ(none->MakeScreenshot(), nullptr);
}

TEST_F(Paint, DragImageIsTheScreenshotFittedInto512)
{
    struct {
        float w, h;
        TvgPoint image;
    } cases[] = {{30, 20, {30, 20}}, {1024, 256, {512, 128}}};
    for (auto k : cases) {
        Box* b = Add(&root, 0xFF00FF00, 0, 0, k.w, k.h);
        b->BeginAutoDrag();
        EXPECT_EQ(scene.dragImage, k.image) << k.w;
    }
}

TEST_F(Paint, HooksRunInOrder)
{
    struct Hooked : TvgVisualObject {
        using TvgVisualObject::TvgVisualObject;
        std::vector<std::string>* log = nullptr;
        void BeforePaint() override { log->push_back("BeforePaint"); }
        void Paint() override { log->push_back("Paint"); }
        void AfterPaint() override { log->push_back("AfterPaint"); }
    };
    std::vector<std::string> log;
    auto* h = new Hooked(nullptr);
    h->log = &log;
    h->SetBounds(0, 0, 10, 10);
    h->OnBeforePaint = [&](TPersistent*, TvgCanvas*, const TvgRect&) { log.push_back("OnBeforePaint"); };
    h->OnPaint = [&](TPersistent*, TvgCanvas*, const TvgRect&) { log.push_back("OnPaint"); };
    root.AddObject(h);
    auto* kid = new Hooked(nullptr);
    kid->log = &log;
    kid->SetBounds(0, 0, 5, 5);
    h->AddObject(kid);
    scene.PaintAll();
    EXPECT_EQ(log, (std::vector<std::string>{"BeforePaint", "OnBeforePaint", "Paint", "BeforePaint", "Paint",
                                             "AfterPaint", "OnPaint", "AfterPaint"}));
}

// A descendant moved or shown outside its parent's bounds must be drawn by the partial repaint
// that covers it, however deep it sits: the pixels there match a full repaint.
TEST_F(Paint, PartialRepaintDrawsADescendantOutsideItsParentLikeAFullOne)
{
    struct Case {
        int depth;
        bool show;
    };
    for (Case k : {Case{2, false}, Case{2, true}, Case{3, false}, Case{3, true}}) {
        SCOPED_TRACE(testing::Message() << "depth " << k.depth << (k.show ? " shown" : " moved"));
        TvgVisualObject* parent = &root;
        Box* last = nullptr;
        for (int d = 0; d < k.depth; ++d) {
            last = Add(parent, d + 1 == k.depth ? 0xFFFF0000 : 0xFF0000FF, d == 0 ? 10 : 0, d == 0 ? 10 : 0,
                       d + 1 == k.depth ? 10 : 20, d + 1 == k.depth ? 10 : 20);
            parent = last;
        }
        if (k.show) {
            last->SetVisible(false);
            last->SetPosition(vgPoint(50, 50));
        }
        scene.PaintAll();
        const int before = last->paints;
        if (k.show)
            last->SetVisible(true);
        else
            last->SetPosition(vgPoint(50, 50));
        ASSERT_FALSE(scene.rects.empty());
        scene.Paint();
        EXPECT_EQ(last->paints, before + 1);
        const uint32_t partial = scene.Pixel(65, 65);
        scene.PaintAll();
        EXPECT_EQ(partial, scene.Pixel(65, 65));
        EXPECT_LE(ChannelDistance(partial, 0xFFFF0000), 2);
        root.DeleteChildren();
        scene.PaintAll();
    }
}

// Below a clipping ancestor a child that is not clipped (CanClipped off) draws its subtree past the
// clip, where the update rects, cut by the clip, do not reach: the subtree's full extent decides,
// and it must follow the descendant wherever it went, however it got there.
TEST_F(Paint, PartialRepaintFollowsADescendantPastAClipThatDoesNotCutIt)
{
    // A box whose children are shifted by an offset of its own, which (as a scaled layout's scale)
    // moves them without their update rects being marked.
    struct Shifter : Box {
        using Box::Box;
        TvgMatrix GetChildrenMatrix() override
        {
            TvgMatrix m = IdentityMatrix;
            m.m31 = shift;
            return m;
        }
        void Shift(float x)
        {
            shift = x;
            RecalcAbsolute();
        }
        float shift = 0;
    };
    enum class How { Moved, Shown, Shifted };
    for (How how : {How::Moved, How::Shown, How::Shifted}) {
        SCOPED_TRACE(static_cast<int>(how));
        Box* clip = Add(&root, 0xFF0000FF, 0, 0, 40, 40);
        clip->SetClipChildren(true);
        auto* free = new Shifter(0xFF00FF00);
        free->SetBounds(0, 0, 20, 20);
        free->SetCanClipped(false);
        clip->AddObject(free);
        Box* far = Add(free, 0xFFFF0000, 10, 5, 20, 20);  // inside the clip
        if (how == How::Shown) {
            far->SetVisible(false);
            far->SetPosition(vgPoint(30, 5));
        }
        scene.PaintAll();
        switch (how) {
        case How::Moved: far->SetPosition(vgPoint(30, 5)); break;
        case How::Shown: far->SetVisible(true); break;
        case How::Shifted: free->Shift(20); break;
        }
        // Now at 30..50: asked for are a spot of the clip's own area away from both boxes (so the
        // clip is drawn) and what lies past the clip, as a window does when uncovered there.
        scene.rects = {vgRect(2, 30, 10, 38), vgRect(41, 0, 100, 100)};
        scene.Paint();
        const uint32_t partial = scene.Pixel(45, 15);
        EXPECT_LE(ChannelDistance(partial, 0xFFFF0000), 2);
        scene.PaintAll();
        EXPECT_EQ(partial, scene.Pixel(45, 15));
        root.DeleteChildren();
        scene.PaintAll();
    }
}

}  // namespace
