// The splitter: which neighbour it resizes, how far, and its cursor.
#include <gtest/gtest.h>

#include "ScrollSupport.h"
#include "vg_splitter.h"

namespace {

class Splitter : public ScrollFixture {
protected:
    // Bounds and alignment are set before AddObject, so the parent never lays the panel out with a
    // passing alignment. The parent owns it from then on.
    TvgVisualObject* Panel(TvgVisualObject* Parent, TvgAlign A, float X, float Y, float W, float H)
    {
        auto* p = new TvgVisualObject(nullptr);
        p->SetBounds(X, Y, W, H);
        p->SetAlign(A);
        Parent->AddObject(p);
        return p;
    }
};

TEST_F(Splitter, StopsTheNeighbourAtMinSizeAndLeavesMinSizeBeyond)
{
    // The parent is 300 long, the splitter 5 and the neighbour 100. With a MinSize of 20 the
    // neighbour ends between 20 and 300 - 5 - 20 = 275. For right and bottom the sign turns: a
    // travel of -30 grows the neighbour to 130.
    struct Case {
        const char* what;
        TvgAlign align;
        float travel;    // pointer movement along the splitter's axis
        float expected;  // the neighbour's size afterwards
    } cases[] = {
        {"left: a little to the right", vaLeft, 30, 130},
        {"left: far to the left stops at MinSize", vaLeft, -200, 20},
        {"left: far to the right leaves MinSize to the rest", vaLeft, 400, 275},
        {"right: to the left grows it", vaRight, -30, 130},
        {"right: far to the right stops at MinSize", vaRight, 400, 20},
        {"top: down grows it", vaTop, 25, 125},
        {"top: far down leaves MinSize", vaTop, 400, 275},
        {"bottom: far up leaves MinSize", vaBottom, -400, 275},
    };
    for (const Case& k : cases) {
        auto* parent = new TvgVisualObject(nullptr);
        parent->SetBounds(0, 0, 300, 300);
        root.AddObject(parent);
        const bool leftRight = k.align == vaLeft || k.align == vaRight;
        // The neighbour and the splitter in the order the layout places them, then the rest.
        TvgVisualObject* neighbour = nullptr;
        auto* s = new TvgSplitter(nullptr);
        // The sums below count on a thickness of 5, which a splitter lying across has in its
        // height.
        if (!leftRight)
            s->SetHeight(5);
        if (k.align == vaLeft || k.align == vaTop) {
            neighbour = Panel(parent, k.align, 0, 0, 100, 100);
            s->SetPosition(vgPoint(leftRight ? 100 : 0, leftRight ? 0 : 100));
        } else {
            // 195 + 5 = 200, so the splitter's far edge touches the neighbour, which fills 200 to
            // 300.
            s->SetPosition(vgPoint(leftRight ? 195 : 0, leftRight ? 0 : 195));
            neighbour = Panel(parent, k.align, leftRight ? 200 : 0, leftRight ? 0 : 200, 100, 100);
        }
        s->SetAlign(k.align);
        parent->AddObject(s);
        TvgVisualObject* rest = Panel(parent, vaClient, 0, 0, 10, 10);
        // The drag limits depend on the laid-out sizes: the 10 by 10 given to the rest becomes
        // what the other two leave, 195 along the axis.
        parent->Realign();
        s->ApplyResource();
        EXPECT_EQ(s->FindControl(), neighbour) << k.what;
        s->MouseDown(mbLeft, ssLeft, 2, 2);
        // The distance lies in the position, 2 + travel against the press at 2, while the motion
        // arguments stay 0. The splitter must therefore measure from the press point.
        s->MouseMove(ssLeft, leftRight ? 2 + k.travel : 2, leftRight ? 2 : 2 + k.travel, 0, 0);
        // Released back at the press point: the size reached by the move has to stay.
        s->MouseUp(mbLeft, ssLeft, 2, 2);
        EXPECT_FLOAT_EQ(leftRight ? neighbour->Width() : neighbour->Height(), k.expected) << k.what;
        const float restSize = leftRight ? rest->Width() : rest->Height();
        EXPECT_FLOAT_EQ(restSize, 300 - 5 - k.expected) << k.what;
        EXPECT_GE(restSize, 20) << k.what;
        delete parent;
    }
}

TEST_F(Splitter, CursorFollowsTheAlignment)
{
    // No alignment is set yet, so the first check also shows that a new splitter starts with the
    // cursor of left and right.
    auto* s = Make<TvgSplitter>(0, 0, 5, 100);
    EXPECT_EQ(s->Cursor(), -14);
    s->SetAlign(vaTop);
    EXPECT_EQ(s->Cursor(), -15);
    s->SetAlign(vaBottom);
    EXPECT_EQ(s->Cursor(), -15);
    s->SetAlign(vaRight);
    EXPECT_EQ(s->Cursor(), -14);
    s->SetAlign(vaClient);  // no neighbour for other alignments
    EXPECT_EQ(s->FindControl(), nullptr);
}

TEST_F(Splitter, GripFollowsShowGripAndALoneSplitterDoesNothing)
{
    auto* s = Make<TvgSplitter>(0, 0, 5, 100);
    // The grip is a part of the style, found here because Make has already applied it. ShowGrip
    // must act on this same object without a restyle.
    auto* grip = static_cast<TvgVisualObject*>(s->FindResource("grip"));
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(grip->Visible());
    s->SetShowGrip(false);
    EXPECT_FALSE(grip->Visible());
    // FindControl has no neighbour to give here, so the whole drag must pass without one and leave
    // the splitter's own width alone.
    s->MouseDown(mbLeft, ssLeft, 2, 2);  // nothing on its left
    s->MouseMove(ssLeft, 40, 2, 0, 0);
    s->MouseUp(mbLeft, ssLeft, 40, 2);
    EXPECT_FLOAT_EQ(s->Width(), 5);
}

}  // namespace
