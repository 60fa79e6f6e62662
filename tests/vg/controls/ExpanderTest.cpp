// The expander: children into its content, folding to its button's height, the caption check box,
// the content's height travelling with the stream.
#include <gtest/gtest.h>

#include <memory>

#include "../graphics/TestFiler.h"
#include "ControlsSupport.h"
#include "vg_boxes.h"
#include "vg_expander.h"
#include "vg_registration.h"
#include "vg_text_controls.h"

namespace {

// Checks an expander's folding, streaming and caption check box against a small style written as
// text, so that the sizes are known numbers. The fixture reads the style, builds a 300 x 300 scene
// on it and hangs expanders under one root. Add applies the resource at once, so a test can reach
// the parts straight away, and routes check changes into the shared checkChanges and sender. The
// button's 25 pixels are the height a folded expander shrinks to.
const char* Style = R"(object TvgBackground
  object TvgRectangle
    ResourceName = 'expanderstyle'
    object TvgExpanderButton
      ResourceName = 'button'
      Align = vaTop
      Height = 25
    end
    object TvgCheckBox
      ResourceName = 'checkbox'
      Position.X = 30
      Width = 20
      Height = 20
    end
    object TvgText
      ResourceName = 'text'
    end
  end
  object TvgRectangle
    ResourceName = 'nocheck'
    object TvgExpanderButton
      ResourceName = 'button'
      Align = vaTop
      Height = 25
    end
  end
  object TvgRectangle
    ResourceName = 'expanderbuttonstyle'
  end
  object TvgRectangle
    ResourceName = 'checkboxstyle'
  end
end
)";

class Expanders : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterControls();
        // The classes are registered before this text is read, since it names them. If reading
        // fails, the assert below ends SetUp with root still null, which the delete in TearDown
        // accepts.
        style = StyleFromText(Style);
        ASSERT_NE(style->Root(), nullptr) << style->ReadError();
        scene = std::make_unique<ControlScene>(style.get(), 300, 300);
        root = new TvgBackground(nullptr);
        root->SetBounds(0, 0, 300, 300);
        scene->SetRoot(root);
    }
    void TearDown() override
    {
        // The scene was built on a raw pointer to the style, so the style is released after it;
        // the root, which the expanders hang under, goes first.
        delete root;
        scene.reset();
        style.reset();
        SceneFixture::TearDown();
    }
    TvgExpander* Add(const char* Resource = "")
    {
        auto* e = new TvgExpander(nullptr);
        root->AddObject(e);
        if (*Resource)
            e->SetResource(Resource);
        e->ApplyResource();
        e->OnCheckChange = [this](TPersistent* s) {
            ++checkChanges;
            sender = s;
        };
        return e;
    }
    std::unique_ptr<TvgResources> style;
    std::unique_ptr<ControlScene> scene;
    TvgBackground* root = nullptr;
    int checkChanges = 0;
    TPersistent* sender = nullptr;
};

}  // namespace

TEST_F(Expanders, ChildrenGoIntoTheContentWhichFoldsAway)
{
    TvgExpander* e = Add();
    EXPECT_EQ(e->Width(), 130);
    EXPECT_EQ(e->Height(), 130);
    ASSERT_NE(e->ButtonPart(), nullptr);
    EXPECT_FALSE(e->ButtonPart()->CanFocused());
    auto* label = new TvgLabel(nullptr);
    e->AddObject(label);
    EXPECT_EQ(label->Parent(), e->Content());
    e->Realign();
    EXPECT_EQ(e->Content()->Position()->Y(), 25);
    // 130 less the button's 25 leaves 105, starting right under the button.
    EXPECT_EQ(e->Content()->Height(), 105);
    EXPECT_EQ(e->Content()->Width(), 130);

    e->ButtonPart()->Click();  // the button toggles
    EXPECT_FALSE(e->IsExpanded());
    EXPECT_FALSE(e->Content()->Visible());
    EXPECT_FALSE(label->CheckParentVisible());
    EXPECT_EQ(e->Height(), 25);

    e->SetIsExpanded(true);
    EXPECT_TRUE(e->Content()->Visible());
    // The content's 105 is remembered across the fold: 25 + 105 gives 130 again.
    EXPECT_EQ(e->Height(), 130);

    e->DesignClick();  // a double click in the designer folds too
    EXPECT_FALSE(e->IsExpanded());
}

TEST_F(Expanders, ContentHeightTravelsAsContentSize)
{
    TvgExpander* saved = Add();
    saved->Realign();
    saved->SetIsExpanded(false);
    RecordingFiler out = Define(*saved);
    ASSERT_TRUE(out.Writes("ContentSize"));
    const TVariant size = out.entries["ContentSize"].write();
    // The expander itself is 25 high by now, yet the value written is the height its content had
    // when open.
    EXPECT_EQ(size.ToString(), "105");

    TvgExpander* loaded = Add();
    loaded->SetIsExpanded(false);  // as read: folded, at the button's height
    loaded->SetHeight(25);
    // The recorder is a temporary that lives until the end of this statement, long enough for its
    // read callback to run.
    Define(*loaded).entries["ContentSize"].read(size);
    loaded->SetIsExpanded(true);
    EXPECT_EQ(loaded->Height(), 130);
}

TEST_F(Expanders, CaptionCheckBoxEnablesTheContent)
{
    TvgExpander* e = Add();
    ASSERT_NE(e->CheckPart(), nullptr);
    EXPECT_FALSE(e->CheckPart()->Visible());
    e->SetShowCheck(true);
    EXPECT_TRUE(e->CheckPart()->Visible());
    EXPECT_TRUE(e->CheckPart()->IsChecked());

    e->CheckPart()->SetIsChecked(false);  // as a click would
    EXPECT_FALSE(e->IsChecked());
    EXPECT_FALSE(e->Content()->Enabled());
    EXPECT_EQ(checkChanges, 1);
    EXPECT_EQ(sender, e);

    e->SetIsChecked(true);  // from code through the part: fires
    EXPECT_TRUE(e->Content()->Enabled());
    EXPECT_EQ(checkChanges, 2);
    // Setting the value it already has raises no event, so the count stays at 2.
    e->SetIsChecked(true);
    EXPECT_EQ(checkChanges, 2);

    TvgExpander* plain = Add("nocheck");
    EXPECT_EQ(plain->CheckPart(), nullptr);
    plain->SetIsChecked(false);  // no part: no event
    // Without a check box the expander's own flag still disables the content.
    EXPECT_FALSE(plain->Content()->Enabled());
    EXPECT_EQ(checkChanges, 2);
}
