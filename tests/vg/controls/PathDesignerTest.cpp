// The path designer without a window: the preview follows what the memo reports, Paste replaces
// the whole text with the clipboard's, and OK and Cancel end the form with their results.
#include <gtest/gtest.h>

#include "ScrollSupport.h"
#include "vg_buttons.h"
#include "vg_layouts.h"
#include "vg_memo.h"
#include "vg_path.h"
#include "vg_pathdesigner.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {

// Each test gets a fresh designer, sized by hand to 682 by 493 because no window does it, and
// calls the form's own handlers directly. Text goes into the memo, the memo's OnChange carries it
// to the preview path, and the tests read the parsed points back from there. SetUp registers the
// control classes before it builds the form, then realigns the root so that positions can be
// checked. TearDown destroys the form before the fixture beneath it is taken down.
class PathDesigner : public ScrollFixture {
protected:
    void SetUp() override
    {
        ScrollFixture::SetUp();
        vgRegisterControlClasses();
        designer = std::make_unique<TvgPathDataDesigner>(nullptr);
        designer->vgScene1->SetBounds(0, 0, 682, 493);
        designer->Root1->SetBounds(0, 0, 682, 493);
        designer->Root1->Realign();
    }
    void TearDown() override
    {
        designer.reset();
        // The paste test's procedures hold references to a local string, so they must not stay
        // installed for the next test.
        vgSetClipboardProcs({});
        ScrollFixture::TearDown();
    }
    std::unique_ptr<TvgPathDataDesigner> designer;
};

TEST_F(PathDesigner, FormIsLaidOutAsDrawn)
{
    TvgPathDataDesigner& d = *designer;
    EXPECT_EQ(d.Caption(), "Path Designer");
    EXPECT_EQ(d.labelMemo->Text(), "Type path Data (like SVG or XAML):");
    EXPECT_EQ(d.Label3->Text(), "Preview:");
    EXPECT_EQ(d.vgScene1->ActiveControl(), d.PathData);
    EXPECT_FALSE(d.PathData->WordWrap());
    struct {
        TvgButton* button;
        const char* text;
        float x, width;
    } buttons[] = {{d.Button2, "OK", 10, 73}, {d.Button3, "Cancel", 98, 78}, {d.Button1, "Paste", 190, 77}};
    for (const auto& k : buttons) {
        EXPECT_EQ(k.button->Text(), k.text);
        EXPECT_EQ(k.button->Position()->X(), k.x) << k.text;
        EXPECT_EQ(k.button->Position()->Y(), 8) << k.text;
        EXPECT_EQ(k.button->Width(), k.width) << k.text;
        EXPECT_EQ(k.button->Height(), 26) << k.text;
    }
    EXPECT_EQ(d.previewLayout->Width(), 183);
    // The preview column is docked at the right: 682 - 183 puts its left edge at 499.
    EXPECT_EQ(d.previewLayout->Position()->X(), 682 - 183);
    EXPECT_EQ(d.previewPath->Position()->Y(), 23 + 70);
    EXPECT_EQ(d.previewPath->Height(), 210);
    EXPECT_EQ(d.Layout2->Position()->Y(), 493 - 44);
    // The memo fills what is left, 9 units in from the sides.
    EXPECT_EQ(d.PathData->Position()->X(), 9);
    EXPECT_EQ(d.PathData->Position()->Y(), 23);
    // 682 - 183 leaves 499, less 9 on each side gives 481; the height is 493 less 23 above and 44
    // below, 426.
    EXPECT_EQ(d.PathData->Width(), 682 - 183 - 18);
    EXPECT_EQ(d.PathData->Height(), 493 - 23 - 44);
}

TEST_F(PathDesigner, PreviewFollowsTheMemoWhenItReportsAChange)
{
    TvgPathDataDesigner& d = *designer;
    d.PathData->SetText("M 0,0 L 10,10 Z");
    EXPECT_TRUE(d.previewPath->Data().IsEmpty()) << "not before the memo reports the change";
    // SetText alone does not reach the preview here, so the test makes the memo's report itself.
    d.PathData->OnChange(d.PathData);
    // One point each for M, L and Z.
    ASSERT_EQ(d.previewPath->Data().PathData.size(), 3u);
    EXPECT_EQ(d.previewPath->Data().GetData(), "M 0,0 L 10,10 Z ");

    // Whatever the parser makes of text it cannot read; the form checks nothing.
    d.PathData->SetText("M 5,5 L oops");
    d.PathData->OnChange(d.PathData);
    // Only the move survives; the line without readable coordinates adds no point.
    EXPECT_EQ(d.previewPath->Data().PathData.size(), 1u);

    d.previewLayout->SetVisible(false);
    d.PathData->SetText("M 0,0 L 20,0 L 20,20 Z");
    d.PathData->OnChange(d.PathData);
    // The new text would give four points, so the single one left from the step before shows that
    // the handler skipped the update.
    EXPECT_EQ(d.previewPath->Data().PathData.size(), 1u) << "a hidden preview is left alone";
}

TEST_F(PathDesigner, PasteReplacesTheWholeTextAndTheButtonsEndTheForm)
{
    std::string clipboard = "M 0,0 L 0,10";
    vgSetClipboardProcs(
        {[&] { return !clipboard.empty(); }, [&] { return clipboard; }, [&](const std::string& T) { clipboard = T; }});
    TvgPathDataDesigner& d = *designer;
    d.PathData->SetText("M 1,1 L 2,2\nL 3,3");
    d.Button1Click(d.Button1);
    EXPECT_EQ(d.PathData->Text(), "M 0,0 L 0,10");
    // Nothing was reported for the three-point text set above, so these two points can only come
    // from the paste.
    EXPECT_EQ(d.previewPath->Data().PathData.size(), 2u) << "the paste reports the change";

    d.Button2Click(d.Button2);
    EXPECT_EQ(d.ModalResult(), mrOk);
    // The same form is still there after OK, and the later click overwrites the earlier result.
    d.Button3Click(d.Button3);
    EXPECT_EQ(d.ModalResult(), mrCancel);
}

}  // namespace
