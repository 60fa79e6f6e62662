// Window frames: the plain frame's missing default style, the close and size-grip parts, and the
// Hud frame's caption, stroke and close-button side.
#include <gtest/gtest.h>

#include <memory>

#include "ControlsSupport.h"
#include "vg_boxes.h"
#include "vg_registration.h"
#include "vg_shapes.h"
#include "vg_windows.h"

namespace {

// Two styles in the text form that StyleFromText reads. "windowstyle" exists so that a test can
// show it is not picked up by default; "framestyle" holds the parts, which the tests look up by
// their ResourceName.
const char* Style = R"(object TvgBackground
  object TvgRectangle
    ResourceName = 'windowstyle'
  end
  object TvgRectangle
    ResourceName = 'framestyle'
    object TvgRectangle
      ResourceName = 'caption'
      Align = vaTop
      object TvgCloseButton
        ResourceName = 'close'
        Align = vaLeft
        Width = 16
      end
      object TvgText
        ResourceName = 'text'
        Align = vaClient
      end
    end
    object TvgRectangle
      ResourceName = 'back'
      Align = vaContents
    end
    object TvgRectangle
      ResourceName = 'stroke'
      Align = vaContents
    end
    object TvgSizeGrip
      ResourceName = 'sizegrip'
      Align = vaBottomRight
    end
  end
end
)";

class WindowFrames : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterControls();
        style = StyleFromText(Style);
        // ReadError tells where the style text went wrong; the fatal check stops SetUp before the
        // scene is built on a style without a root.
        ASSERT_NE(style->Root(), nullptr) << style->ReadError();
        scene = std::make_unique<ControlScene>(style.get(), 300, 300);
        root = new TvgBackground(nullptr);
        root->SetBounds(0, 0, 300, 300);
        scene->SetRoot(root);
    }
    void TearDown() override
    {
        // The order matters: the scene was given a bare pointer to the style and to root, so root
        // goes first and the style outlives the scene.
        delete root;
        scene.reset();
        style.reset();
        SceneFixture::TearDown();
    }
    template <class T>
    T* Add(const char* Resource)
    {
        auto* w = new T(nullptr);
        root->AddObject(w);
        // Counts style applications. SetResource and ApplyResource below can both raise the count,
        // so a test that uses it must first set applied back to 0.
        w->OnApplyResource = [this](TPersistent*) { ++applied; };
        if (*Resource)
            w->SetResource(Resource);
        w->ApplyResource();
        return w;
    }
    template <class T = TvgVisualObject>
    static T* Part(TvgControl* c, const char* name)
    {
        // Null when the part is missing or is not a T, so tests assert on it before use where the
        // type matters.
        return dynamic_cast<T*>(c->FindResource(name));
    }
    std::unique_ptr<TvgResources> style;
    std::unique_ptr<ControlScene> scene;
    TvgBackground* root = nullptr;
    int applied = 0;
};

}  // namespace

TEST_F(WindowFrames, PlainFrameNeedsANamedStyle)
{
    auto* w = Add<TvgWindow>("");
    EXPECT_EQ(w->ResourceLink(), nullptr);  // "windowstyle" exists, yet is not taken
    EXPECT_FALSE(w->HitTest());
    EXPECT_EQ(w->Width(), 200);
    EXPECT_EQ(w->TextAlign(), vgTextAlignNear);
    auto* named = Add<TvgWindow>("framestyle");
    EXPECT_NE(named->ResourceLink(), nullptr);
}

TEST_F(WindowFrames, CloseClickHandlerReplacesClosingTheForm)
{
    auto* closing = Add<TvgWindow>("framestyle");
    ASSERT_NE(Part<TvgCloseButton>(closing, "close"), nullptr);
    EXPECT_TRUE(Part<TvgCloseButton>(closing, "close")->CloseForm());

    TPersistent* sender = nullptr;
    // Built by hand instead of with Add, because OnCloseClick has to be set before the style is
    // applied. The close part then gets CloseForm false, while the window above, without a
    // handler, got true.
    auto* w = new TvgWindow(nullptr);
    w->OnCloseClick = [&](TPersistent* s) { sender = s; };
    root->AddObject(w);
    w->SetResource("framestyle");
    auto* close = Part<TvgCloseButton>(w, "close");
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->CloseForm());
    close->MouseDown(mbLeft, 0, 2, 2);
    close->MouseUp(mbLeft, 0, 2, 2);
    EXPECT_EQ(sender, close);
}

TEST_F(WindowFrames, SizeGripSwitchReappliesTheStyle)
{
    auto* w = Add<TvgWindow>("framestyle");
    // Drops the applications made while adding the window, so the 2 below comes from the two
    // switches alone.
    applied = 0;
    w->SetShowSizeGrip(false);
    // The part is looked up again after each switch, since applying the style again may replace
    // it.
    EXPECT_FALSE(Part(w, "sizegrip")->Visible());
    w->SetShowSizeGrip(true);
    EXPECT_EQ(applied, 2);
    EXPECT_TRUE(Part(w, "sizegrip")->Visible());
    w->SetShowCloseButton(false);
    EXPECT_FALSE(Part(w, "close")->Visible());
}

TEST_F(WindowFrames, HudFrameServesCaptionStrokeAndCloseSide)
{
    auto* w = Add<TvgHudWindow>("framestyle");
    EXPECT_EQ(w->Font().Style(), vgFontBold);
    EXPECT_EQ(w->Fill().GetSolidColor(), 0xEA2F2F2Fu);
    EXPECT_EQ(Part<TvgShape>(w, "back")->Fill().GetSolidColor(), 0xEA2F2F2Fu);
    EXPECT_EQ(Part<TvgShape>(w, "stroke")->Stroke().GetSolidColor(), 0x5B000000u);

    // One thickness reaches several parts: at 3 the caption is 23 high and padded by 3 on every
    // side but the bottom, and the stroke part takes 3 as its thickness and its margins.
    w->SetStrokeThickness(3);
    TvgVisualObject* caption = Part(w, "caption");
    EXPECT_EQ(caption->Height(), 23);
    EXPECT_EQ(caption->Padding()->Left(), 3);
    EXPECT_EQ(caption->Padding()->Top(), 3);
    EXPECT_EQ(caption->Padding()->Right(), 3);
    EXPECT_EQ(caption->Padding()->Bottom(), 0);
    auto* stroke = Part<TvgShape>(w, "stroke");
    EXPECT_EQ(stroke->StrokeThickness(), 3);
    EXPECT_EQ(stroke->Margins()->Left(), 3);
    EXPECT_EQ(stroke->Margins()->Bottom(), 3);

    EXPECT_EQ(Part(w, "close")->Align(), vaLeft);
    // Moves the close button at once, without the style being applied by the test.
    w->SetButtonAlign(vgButtonAlignRight);
    EXPECT_EQ(Part(w, "close")->Align(), vaRight);

    w->Fill().SetSolidColor(0xFF102030);  // a brush change serves the parts again
    EXPECT_EQ(Part<TvgShape>(w, "back")->Fill().GetSolidColor(), 0xFF102030u);

    w->SetShowCaption(false);
    // The text and the close button go along with the caption, and DesignHide is set on all three
    // as well as Visible being cleared.
    for (const char* name : {"caption", "text", "close"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Part(w, name)->Visible());
        EXPECT_TRUE(Part(w, name)->DesignHide());
    }
}
