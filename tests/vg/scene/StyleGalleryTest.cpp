// The library's default style: it reads whole, every style it names is there, and a gallery of
// controls drawn with it (a hover and a focus animation stopped at half time) looks as before.
// JEK_UPDATE_REFERENCES=1 writes the reference picture anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Clock.h"
#include "FakeTimerQueue.h"
#include "StyleSupport.h"
#include "vg_animation.h"
#include "vg_animations.h"
#include "vg_filter_pixbuf.h"
#include "vg_shapes.h"
#include "vg_text_image.h"

namespace {

// Every class the style names, the real ones: another test may have put a stand-in under a name.
void RegisterStyleClasses()
{
    vgRegisterControlClasses();
    RegisterClass(TvgFloatAnimation::StaticClassInfo());
    RegisterClass(TvgColorAnimation::StaticClassInfo());
}

const std::filesystem::path Pictures = std::filesystem::path(JEK_FIXTURES) / "pictures";

// Every object of the tree, depth first.
void Collect(TvgObject* O, std::vector<TvgObject*>& Out)
{
    Out.push_back(O);
    for (int i = 0; i < O->ChildrenCount(); ++i)
        Collect(O->GetChild(i), Out);
}

TEST(DefaultStyle, ReadsWholeWithEveryStyleAndPart)
{
    RegisterStyleClasses();
    DefaultStyleScope fresh(vgDefaultStyleText().c_str());  // read anew here, not reused
    TvgObject* root = LoadDefaultStyleRoot();
    ASSERT_NE(root, nullptr) << DefaultStyleError();
    EXPECT_EQ(DefaultStyleError(), "");
    EXPECT_EQ(root->ClassName(), "TvgBackground");
    struct {
        const char* style;
        std::vector<const char*> parts;
    } styles[] = {
        {"backgroundstyle", {}},
        {"panelstyle", {}},
        {"buttonstyle", {"text", "focusring"}},
        {"defaultbuttonstyle", {"text", "focusring"}},
        {"labelstyle", {"text"}},
        {"textboxstyle", {"content"}},
        {"checkboxstyle", {"checkframe", "checkmark", "text"}},
        {"progressbarstyle", {"track", "hindicator", "vindicator"}},
        {"scrollbarstyle", {}},
    };
    for (const auto& k : styles) {
        TvgObject* s = root->FindResource(k.style);
        ASSERT_NE(s, nullptr) << k.style;
        EXPECT_TRUE(s->IsVisual()) << k.style;
        for (const char* part : k.parts)
            EXPECT_NE(s->FindResource(part), nullptr) << k.style << "." << part;
    }
    // The reader skips objects of unknown classes with what they hold: every object of the text
    // must have been made, except those of the control classes this program does not link (and
    // theirs).
    std::vector<TvgObject*> all;
    Collect(root, all);
    const std::string& text = vgDefaultStyleText();
    size_t objects = 0;
    size_t skipBelow = std::string::npos;  // indentation of an unknown object being skipped
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        const size_t word = text.find_first_not_of(' ', at);
        if (text.compare(word, 7, "object ") == 0) {
            const size_t indent = word - at;
            if (indent <= skipBelow) {
                skipBelow = std::string::npos;
                const size_t name = word + 7;
                const std::string cls = text.substr(name, text.find_first_of(" \r\n", name) - name);
                if (GetClass(cls))
                    ++objects;
                else
                    skipBelow = indent;
            }
        }
        if (text.find('\n', at) == std::string::npos)
            break;
    }
    EXPECT_EQ(all.size(), objects);
    // The look-up by class name reaches it: a background gets backgroundstyle.
    TvgBackground bg(nullptr);
    bg.ApplyResource();
    ASSERT_NE(bg.ResourceLink(), nullptr);
    EXPECT_EQ(bg.ResourceLink()->ClassName(), "TvgRectangle");
}

class StyleGallery : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgFreeAniThread();  // a clock another test started runs on another queue
        SetDefaultClock(&clock);
        SetDefaultTimerQueue(&queue);
        RegisterStyleClasses();
    }
    void TearDown() override
    {
        vgFreeAniThread();
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
        SceneFixture::TearDown();
    }

    TvgControl* Add(TvgObject* Parent, const char* Style, float X, float Y, float W, float H,
                    const char* Text = nullptr)
    {
        auto* c = new TvgControl(nullptr);
        c->SetBounds(X, Y, W, H);
        Parent->AddObject(c);
        c->SetResource(Style);
        if (Text) {
            TvgObject* t = c->FindResource("text");
            EXPECT_NE(t, nullptr) << Style;
            if (t)
                static_cast<TvgText*>(t)->SetText(Text);
        }
        return c;
    }

    FakeClock clock{1000};
    FakeTimerQueue queue{clock};
};

TEST_F(StyleGallery, ControlsUnderTheDefaultStyleLookAsBefore)
{
    DefaultStyleScope fresh(vgDefaultStyleText().c_str());
    StyledScene scene(nullptr, 360, 230);
    TvgBackground root(nullptr);
    root.SetBounds(0, 0, 360, 230);
    scene.SetRoot(&root);
    root.ApplyResource();
    TvgControl* panel = Add(&root, "panelstyle", 10, 10, 340, 210);
    Add(panel, "labelstyle", 16, 12, 200, 18, "Module parameters");
    Add(panel, "buttonstyle", 16, 40, 90, 25, "Read");
    TvgControl* hovered = Add(panel, "buttonstyle", 116, 40, 90, 25, "Write");
    TvgControl* focused = Add(panel, "defaultbuttonstyle", 216, 40, 90, 25, "Scan");
    TvgControl* box = Add(panel, "textboxstyle", 16, 80, 190, 22);
    auto* value = new TvgText(nullptr);
    value->SetText("Kitchen lights");
    value->SetHorzTextAlign(vgTextAlignNear);
    value->SetAlign(vaClient);
    value->SetHitTest(false);
    static_cast<TvgVisualObject*>(box->FindResource("content"))->AddObject(value);
    TvgControl* on = Add(panel, "checkboxstyle", 16, 114, 150, 19, "Enabled");
    static_cast<TvgVisualObject*>(on->FindResource("checkmark"))->SetOpacity(1);  // shown as a checked box shows it
    Add(panel, "checkboxstyle", 16, 140, 150, 19, "Logging");
    TvgControl* progress = Add(panel, "progressbarstyle", 16, 176, 190, 8);
    static_cast<TvgVisualObject*>(progress->FindResource("hindicator"))->SetWidth(114);
    auto* caption = new TvgText(nullptr);
    caption->SetBounds(220, 170, 90, 16);
    caption->SetText("60 %");
    caption->Fill().SetSolidColor(0xFF5B6B7C);
    panel->AddObject(caption);

    // Hover and focus animations, stopped after two of their four ticks.
    focused->SetCanFocused(true);
    focused->SetFocus();
    hovered->MouseEnter();
    queue.Advance(66);
    TvgBrush* fill = &static_cast<TvgShape*>(hovered->ResourceLink())->Fill();
    EXPECT_EQ(fill->GetSolidColor(), 0xFFF7F9FDu);  // half way from white to the hover tint
    auto* ring = static_cast<TvgVisualObject*>(focused->FindResource("focusring"));
    EXPECT_NEAR(ring->Opacity(), 0.3f, 0.01f);

    scene.PaintAll();
    const auto artefact = TempDir() / "style-gallery.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene.bitmap, ""));
    const std::string reference = (Pictures / "style-gallery.png").string();
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene.bitmap, ""));
        return;
    }
    TvgBitmap expected;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene.bitmap, expected)) << "see " << artefact;
}

}  // namespace
