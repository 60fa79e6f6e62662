// Text controls, labels, panels and bars: the text reaching the style part, labels measuring
// themselves, the path and callout panels serving their parts, the status bar's size grip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ControlsSupport.h"
#include "DateTimeText.h"
#include "vg_action.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"

namespace {

// The scene tests put controls under one background root, give them a resource named in the style
// text below, and check the parts that FindResource then returns. Parts carry deliberate marks,
// such as a green fill or a thickness of 3, so a check can tell the style's value from the
// control's own. The fixture reads the style, builds the scene on it and then adds the root;
// teardown goes the other way. Repaints are observed through the scene's rects list, which a test
// clears just before the change it wants to watch.
const char* Style = R"(object TvgBackground
  object TvgRectangle
    ResourceName = 'labelstyle'
    object TvgText
      ResourceName = 'text'
      Align = vaClient
      Fill.Color = '#FF102030'
    end
  end
  object TvgRectangle
    ResourceName = 'fgstyle'
    object TvgBrushObject
      ResourceName = 'foreground'
      Brush.Color = '#FFAA0000'
    end
    object TvgText
      ResourceName = 'text'
      Align = vaClient
    end
  end
  object TvgRectangle
    ResourceName = 'bare'
  end
  object TvgCalloutRectangle
    ResourceName = 'callout'
  end
  object TvgRectangle
    ResourceName = 'pathstyle'
    object TvgVisualObject
      ResourceName = 'pathowner'
      object TvgPath
        ResourceName = 'path'
        Align = vaClient
        Fill.Color = '#FF00FF00'
        Stroke.Color = '#FF0000FF'
        StrokeThickness = 3
      end
    end
  end
  object TvgRectangle
    ResourceName = 'statusstyle'
    object TvgRectangle
      ResourceName = 'sizegrip'
      Locked = True
      HitTest = False
    end
  end
end
)";

class TextControls : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // Registration comes before the style is read, because the style text names its objects by
        // class.
        vgRegisterControlClasses();
        for (const TClassInfo* c : vgTextControlClasses())
            RegisterClass(*c);
        style = StyleFromText(Style);
        // A failure here ends SetUp and skips the test body, but TearDown still runs. It then
        // deletes a null root and resets empty pointers, which is why root starts as nullptr.
        ASSERT_NE(style->Root(), nullptr) << style->ReadError();
        scene = std::make_unique<ControlScene>(style.get(), 300, 200);
        root = new TvgBackground(nullptr);
        root->SetBounds(0, 0, 300, 200);
        scene->SetRoot(root);
    }
    void TearDown() override
    {
        // The root goes while the scene and style still exist, and the scene goes before the style
        // whose pointer it was given.
        delete root;
        scene.reset();
        style.reset();
        SceneFixture::TearDown();
    }
    // The control joins the root before it gets its resource, so setters called on the result meet
    // a control whose style is already chosen. Tests that need values in place beforehand build
    // the control by hand.
    template <class T>
    T* Add(const char* Resource)
    {
        auto* c = new T(nullptr);
        root->AddObject(c);
        c->SetResource(Resource);
        return c;
    }
    std::unique_ptr<TvgResources> style;
    std::unique_ptr<ControlScene> scene;
    TvgBackground* root = nullptr;
};

TvgText* TextOf(TvgControl* C)
{
    // Gives null both when the style has no such part and when the part is of another class, so
    // callers assert before using it.
    return dynamic_cast<TvgText*>(C->FindResource("text"));
}

TEST_F(TextControls, TextReachesThePartAndTheSameTextDoesNothing)
{
    auto* c = Add<TvgTextControl>("labelstyle");
    EXPECT_TRUE(c->IsTextControl());
    c->SetText("Kitchen");
    ASSERT_NE(TextOf(c), nullptr);
    EXPECT_EQ(TextOf(c)->Text(), "Kitchen");
    EXPECT_EQ(c->GetData().ToString(), "Kitchen");
    // Drops the repaints of the first SetText, so anything found afterwards comes from setting the
    // same text again.
    scene->rects.clear();
    c->SetText("Kitchen");
    EXPECT_TRUE(scene->rects.empty());
    // A style without a text part: text and alignments repaint; word wrap only stores the flag.
    auto* bare = Add<TvgTextControl>("bare");
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not share one braced list.
    for (auto change :
         {+[](TvgTextControl* t) { t->SetText("x"); }, +[](TvgTextControl* t) { t->SetTextAlign(vgTextAlignFar); },
          +[](TvgTextControl* t) { t->SetVertTextAlign(vgTextAlignNear); }}) {
        scene->rects.clear();
        change(bare);
        EXPECT_FALSE(scene->rects.empty());
    }
    scene->rects.clear();
    bare->SetWordWrap(true);
    EXPECT_TRUE(bare->WordWrap());
    EXPECT_TRUE(scene->rects.empty());
}

TEST_F(TextControls, AnActionsCaptionBecomesTheText)
{
    auto* l = Add<TvgLabel>("labelstyle");
    TvgAction action(nullptr);
    action.SetCaption("Save");
    l->SetAction(&action);
    EXPECT_EQ(l->Text(), "Save");
    EXPECT_EQ(TextOf(l)->Text(), "Save");
    action.SetCaption("Save all");
    EXPECT_EQ(l->Text(), "Save all");
    // The action is a local and dies before TearDown deletes the label, so the label lets go of it
    // first.
    l->SetAction(nullptr);
}

TEST_F(TextControls, StyleApplicationPushesFontAlignAndForeground)
{
    // Text, alignment and font size are set before a resource is chosen, so the part can only have
    // them from the style application, not from the setters.
    auto* c = new TvgTextControl(nullptr);
    c->SetText("On");
    c->SetTextAlign(vgTextAlignFar);
    c->Font().SetSize(17);
    root->AddObject(c);
    c->SetResource("labelstyle");
    TvgText* t = TextOf(c);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Text(), "On");
    EXPECT_EQ(t->HorzTextAlign(), vgTextAlignFar);
    EXPECT_EQ(t->Font().Size(), 17);
    EXPECT_EQ(t->Fill().GetSolidColor(), 0xFF102030u);  // no "foreground": the part keeps its fill
    c->Font().SetSize(9);
    EXPECT_EQ(t->Font().Size(), 9);
    auto* fg = Add<TvgTextControl>("fgstyle");
    EXPECT_EQ(TextOf(fg)->Fill().GetSolidColor(), 0xFFAA0000u);
    EXPECT_EQ(fg->FontFill().GetSolidColor(), 0xFFAA0000u);
}

TEST_F(TextControls, SetDataTakesNullDatesAndTextForms)
{
    auto* c = Add<TvgTextControl>("labelstyle");
    c->SetData(TVariant(int64_t(42)));
    EXPECT_EQ(c->Text(), "42");
    c->SetData(TVariant::Null());
    EXPECT_EQ(c->Text(), "");
    c->SetDateTime(86400);
    // Compared with the helper's own result rather than a fixed string, as the text depends on the
    // machine's locale and time zone. The next check rules out both being empty.
    EXPECT_EQ(c->Text(), LocaleDateTimeText(86400));
    EXPECT_FALSE(c->Text().empty());
}

TEST(DateTimeText, WritesTheNamedLocaleAndLeavesTheProcessLocale)
{
    const char* oldTz = std::getenv("TZ");
    // Copied because the setenv below may invalidate the string getenv returned; afterwards oldTz
    // is only tested for null.
    const std::string kept = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(LocaleDateTimeText(0, "C"), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(LocaleDateTimeText(0, "no_SUCH.locale"), "Thu Jan  1 00:00:00 1970");  // falls back to C
    // A null locale only queries the setting. The result is copied, since a later setlocale call
    // may overwrite it.
    const std::string before = setlocale(LC_ALL, nullptr);
    LocaleDateTimeText(0);
    EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
    // A variable that was unset is removed again rather than left as an empty string, and tzset
    // then rereads it.
    if (oldTz)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(TextControls, AutoSizedLabelTakesItsTextSizeAndDropsWordWrapForGood)
{
    auto* l = Add<TvgLabel>("labelstyle");
    EXPECT_EQ(l->Width(), 120);
    EXPECT_EQ(l->Height(), 15);
    EXPECT_TRUE(l->WordWrap());
    EXPECT_FALSE(l->HitTest());
    l->SetText("A rather long label text that runs on");
    l->SetAutoSize(true);
    const float wide = l->Width();
    EXPECT_GT(wide, 120);
    EXPECT_FALSE(l->WordWrap());
    l->SetText("Short");
    EXPECT_LT(l->Width(), wide);
    EXPECT_EQ(l->Width(), TextOf(l)->Width());
    l->SetAutoSize(false);
    // Applying the style again shows that word wrap stays off in both label and part, even with
    // auto size off.
    l->SetResource("labelstyle");
    EXPECT_FALSE(l->WordWrap());
    EXPECT_FALSE(TextOf(l)->WordWrap());
}

TEST_F(TextControls, LabelsOwnWordWrapWinsAtTheNextStyleApplication)
{
    auto* l = Add<TvgLabel>("labelstyle");
    // The qualified call bypasses the label's own setter: the part stops wrapping, but the label's
    // own setting stays on and returns with the next style application.
    l->TvgTextControl::SetWordWrap(false);
    EXPECT_FALSE(TextOf(l)->WordWrap());
    l->SetResource("labelstyle");
    EXPECT_TRUE(TextOf(l)->WordWrap());
    TvgValueLabel v(nullptr);
    EXPECT_FALSE(v.WordWrap());
    EXPECT_FALSE(v.AutoTranslate());
}

TEST_F(TextControls, AutoTranslateReplacesTheTextOutsideDesignOnly)
{
    SetTranslateProc([](const std::string& T, std::string& R) { R = T == "Yes" ? "Ja" : T; });
    auto* l = new TvgLabel(nullptr);
    l->SetText("Yes");
    root->AddObject(l);
    l->SetResource("labelstyle");
    EXPECT_EQ(l->Text(), "Ja");
    scene->designTime = true;
    auto* d = new TvgLabel(nullptr);
    d->SetText("Yes");
    root->AddObject(d);
    d->SetResource("labelstyle");
    EXPECT_EQ(d->Text(), "Yes");
    // The translate procedure is set outside the fixture, so it is cleared here to keep it from
    // later tests.
    SetTranslateProc(nullptr);
}

TEST_F(TextControls, CalloutFollowsOnlyACalloutShape)
{
    auto* plain = Add<TvgCalloutPanel>("bare");
    plain->SetCalloutOffset(5);  // no pointer to move; nothing fails
    auto* p = Add<TvgCalloutPanel>("callout");
    // The callout shape is the top object of its style, so it is reached through ResourceLink
    // rather than as a named part.
    auto* shape = dynamic_cast<TvgCalloutRectangle*>(p->ResourceLink());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->CalloutWidth(), 23);
    EXPECT_EQ(shape->CalloutLength(), 11);
    p->SetCalloutPosition(vgCalloutLeft);
    p->SetCalloutOffset(12);
    p->SetCalloutWidth(30);
    EXPECT_EQ(shape->CalloutPosition(), vgCalloutLeft);
    EXPECT_EQ(shape->CalloutOffset(), 12);
    EXPECT_EQ(shape->CalloutWidth(), 30);
}

TEST_F(TextControls, PathPanelChoosesBetweenStylePaintAndItsOwn)
{
    auto* p = Add<TvgPathPanel>("pathstyle");
    p->Path().SetData("M 0,0 L 10,10");
    auto* path = dynamic_cast<TvgPath*>(p->FindResource("path"));
    auto* owner = dynamic_cast<TvgVisualObject*>(p->FindResource("pathowner"));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->Data().GetData(), p->Path().GetData());
    // White and a thickness of 1 replace the style's green and 3, because the panel does not start
    // out styled.
    EXPECT_EQ(path->Fill().GetSolidColor(), 0xFFFFFFFFu);  // the panel's own paint
    EXPECT_EQ(path->StrokeThickness(), 1);
    EXPECT_EQ(owner->Align(), vaClient);
    p->SetPathAlign(vaLeft);
    // The alignment lands on the object around the path; the path itself is not checked for it.
    EXPECT_EQ(owner->Align(), vaLeft);
    EXPECT_EQ(owner->Width(), 32);
    EXPECT_EQ(owner->Padding()->Left(), 2);
    p->SetStyledPath(true);
    EXPECT_EQ(path->Fill().GetSolidColor(), 0xFF00FF00u);
    EXPECT_EQ(path->StrokeThickness(), 3);
    p->SetPathStrokeThickness(5);  // ignored while styled
    EXPECT_EQ(path->StrokeThickness(), 3);
    p->SetStyledPath(false);
    // The 5 set while styled was kept by the panel and reaches the path once the panel's own paint
    // is back.
    EXPECT_EQ(path->StrokeThickness(), 5);
    p->SetPathWrapMode(vgPathFit);
    EXPECT_EQ(path->WrapMode(), vgPathFit);
}

TEST_F(TextControls, PathStrokeThicknessOfOneIsNotWritten)
{
    for (auto [thickness, written] : {std::pair{1.0f, false}, std::pair{1.5f, true}}) {
        TvgPathPanel p(nullptr);
        p.SetPathStrokeThickness(thickness);
        TMemoryStream s;
        p.SaveToStream(s);
        // Searching for the property name alone keeps the check independent of how the value is
        // written.
        const std::string text(s.Bytes().begin(), s.Bytes().end());
        EXPECT_EQ(text.find("PathStrokeThickness") != std::string::npos, written) << text;
    }
}

TEST_F(TextControls, StatusBarShowsAHitTestableSizeGripOrHidesIt)
{
    auto* bar = Add<TvgStatusBar>("statusstyle");
    EXPECT_EQ(bar->Align(), vaBottom);
    EXPECT_EQ(bar->Height(), 22);
    auto* grip = dynamic_cast<TvgVisualObject*>(bar->FindResource("sizegrip"));
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(grip->Visible());
    // The style text gives the grip Locked = True and HitTest = False, so the bar must have
    // reversed both.
    EXPECT_TRUE(grip->HitTest());
    EXPECT_FALSE(grip->Locked());
    bar->SetShowSizeGrip(false);
    // Looked up again, so the check does not rely on the earlier pointer surviving the change.
    grip = dynamic_cast<TvgVisualObject*>(bar->FindResource("sizegrip"));
    ASSERT_NE(grip, nullptr);
    EXPECT_FALSE(grip->Visible());
    TvgToolBar tools(nullptr);
    EXPECT_EQ(tools.Align(), vaTop);
    EXPECT_EQ(tools.Height(), 40);
}

TEST_F(TextControls, SelectionItemPaintsItsChildrenAtRunTimeOnly)
{
    auto* item = new TvgSelectionItem(nullptr);
    item->SetBounds(0, 0, 50, 50);
    root->AddObject(item);
    auto* box = new TvgRectangle(nullptr);
    box->SetAlign(vaClient);
    box->Fill().SetSolidColor(0xFFFF0000);
    item->AddObject(box);
    EXPECT_FALSE(item->HitTest());
    scene->PaintAll();
    EXPECT_EQ(scene->Pixel(25, 25), 0xFFFF0000u);
    item->SetDesigning(true);
    scene->PaintAll();
    // The child fills the 50 by 50 item, so its centre pixel shows whether the child was painted.
    // While designing, it only has to differ from the child's red.
    EXPECT_NE(scene->Pixel(25, 25), 0xFFFF0000u);
}

}  // namespace
