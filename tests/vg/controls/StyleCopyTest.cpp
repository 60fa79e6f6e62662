// A style is copied into every control that shows it. The copy must be exactly what writing the
// style to its binary stream and reading that back gives, and must follow the style when it is
// changed after an earlier copy, however it was changed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ControlsSupport.h"
#include "vg_animations.h"
#include "vg_brush.h"
#include "vg_buttons.h"
#include "vg_registration.h"
#include "vg_shapes.h"
#include "vg_streams.h"
#include "vg_text_image.h"

namespace {

// The copy as the stream makes it: written without its name, read into a new object of its class
// with every name cleared.
std::unique_ptr<TvgObject> StreamCopy(TvgObject& O)
{
    const std::string name = O.Name();
    O.SetName({});
    TMemoryStream m;
    O.SaveToBinStream(m);
    O.SetName(name);
    std::unique_ptr<TvgObject> copy(dynamic_cast<TvgObject*>(O.ClassInfo().Create(nullptr)));
    m.SetPosition(0);
    ReadObjectUnnamed(copy.get(), m);
    return copy;
}

// Everything an object and its children store: class, names, properties, collections, data.
std::string Stored(TvgObject& O)
{
    TMemoryStream m;
    O.SaveToBinStream(m);
    return std::string(m.Bytes().begin(), m.Bytes().end());
}

void Styles(TvgObject* O, std::vector<TvgObject*>& Out)
{
    for (int i = 0; i < O->ChildrenCount(); ++i) {
        TvgObject* c = O->GetChild(i);
        if (!c->ResourceName().empty())
            Out.push_back(c);
        Styles(c, Out);
    }
}

class StyleCopy : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterControls();
    }
    // Each style and each part that has a resource name, copied twice (the second copy comes from
    // what the first kept) and compared with the stream's copy.
    void ExpectEveryStyleCopiesAsItsStream(TvgObject* Root, const char* Which)
    {
        std::vector<TvgObject*> styles;
        Styles(Root, styles);
        ASSERT_FALSE(styles.empty()) << Which;
        for (TvgObject* s : styles) {
            const std::string expected = Stored(*StreamCopy(*s));
            for (int round = 1; round <= 2; ++round) {
                std::unique_ptr<TvgObject> copy(s->Clone(nullptr));
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(Stored(*copy), expected) << Which << " '" << s->ResourceName() << "', copy " << round;
            }
        }
    }
};

TEST_F(StyleCopy, EveryStyleOfTheBundleAndOfTheLibraryCopiesAsItsStreamDoes)
{
    std::ifstream in(JEK_SOURCE_DIR "/resources/bundle/style.txt", std::ios::binary);
    ASSERT_TRUE(in) << "resources/bundle/style.txt";
    auto bundle = StyleFromText(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_NE(bundle->Root(), nullptr) << bundle->ReadError();
    ExpectEveryStyleCopiesAsItsStream(bundle->Root(), "bundle");
    ASSERT_NE(LoadDefaultStyleRoot(), nullptr);
    ExpectEveryStyleCopiesAsItsStream(DefaultStyleRoot(), "library");
}

constexpr const char* PanelStyle = R"(object TvgBackground
  object TvgRectangle
    ResourceName = 'panelstyle'
    Width = 120
    Height = 40
    Fill.Color = '#FF102030'
    object TvgRectangle
      ResourceName = 'face'
      Align = vaClient
      Fill.Style = vgBrushGradient
      Fill.Gradient.Points = <
        item
          Color = '#FF000000'
          Offset = 0
        end
        item
          Color = '#FFFFFFFF'
          Offset = 1
        end>
      object TvgFloatAnimation
        Duration = 0.2
        Trigger = 'IsMouseOver=true'
        StartValue = 1
        StopValue = 0.5
        PropertyName = 'Opacity'
      end
    end
    object TvgText
      ResourceName = 'text'
      Align = vaClient
      Text = 'A'
    end
  end
end
)";

TEST_F(StyleCopy, ACopyMadeAfterTheStyleChangedFollowsTheChange)
{
    struct Change {
        const char* What;
        std::function<void(TvgObject& Style)> Apply;
    };
    auto part = [](TvgObject& S, const char* Name) { return S.FindResource(Name); };
    const std::vector<Change> changes = {
        {"a property of the style", [](TvgObject& S) { static_cast<TvgVisualObject&>(S).SetOpacity(0.25f); }},
        {"a brush colour", [](TvgObject& S) { static_cast<TvgShape&>(S).Fill().SetSolidColor(0xFF405060); }},
        {"a gradient stop, changed without an event",
         [&](TvgObject& S) {
             static_cast<TvgShape*>(part(S, "face"))->Fill().Gradient().Points().GetPoint(1)->IntColor = 0xFFFF0000;
         }},
        {"a part's text", [&](TvgObject& S) { static_cast<TvgText*>(part(S, "text"))->SetText("B"); }},
        {"an animation's end value",
         [&](TvgObject& S) { static_cast<TvgFloatAnimation*>(part(S, "face")->GetChild(0))->StopValue = 0.75f; }},
        {"a part added",
         [](TvgObject& S) {
             auto* r = new TvgRectangle(&S);
             r->SetResourceName("mark");
             S.AddObject(r);
         }},
        {"a part taken away", [&](TvgObject& S) { delete part(S, "text"); }},
        {"a part's resource name", [&](TvgObject& S) { part(S, "text")->SetResourceName("caption"); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.What);
        auto style = StyleFromText(PanelStyle);
        ASSERT_NE(style->Root(), nullptr) << style->ReadError();
        TvgObject* panel = style->Root()->FindResource("panelstyle");
        ASSERT_NE(panel, nullptr);
        std::unique_ptr<TvgObject> before(panel->Clone(nullptr));
        c.Apply(*panel);
        std::unique_ptr<TvgObject> after(panel->Clone(nullptr));
        EXPECT_EQ(Stored(*after), Stored(*StreamCopy(*panel)));
        EXPECT_NE(Stored(*after), Stored(*before));
    }
}

TEST_F(StyleCopy, AControlRestyledAfterItsStyleChangedAtRunTimeShowsTheNewLook)
{
    auto style = StyleFromText(PanelStyle);
    ASSERT_NE(style->Root(), nullptr) << style->ReadError();
    ControlScene scene(style.get(), 200, 100);
    auto* root = new TvgBackground(nullptr);
    scene.SetRoot(root);
    auto* button = new TvgButton(nullptr);
    root->AddObject(button);
    button->SetResource("panelstyle");
    auto faceColour = [&] {
        auto* face = dynamic_cast<TvgShape*>(button->FindResource("face"));
        return face ? face->Fill().Gradient().Points().GetPoint(1)->IntColor : 0u;
    };
    EXPECT_EQ(faceColour(), 0xFFFFFFFFu);

    // The style's object edited in place.
    auto* face = static_cast<TvgShape*>(style->Root()->FindResource("panelstyle")->FindResource("face"));
    face->Fill().Gradient().Points().GetPoint(1)->IntColor = 0xFF00FF00;
    button->UpdateResource();
    EXPECT_EQ(faceColour(), 0xFF00FF00u);

    // The style read anew from another text: new objects, maybe where the old ones lived.
    std::string text = PanelStyle;
    text.replace(text.find("'#FFFFFFFF'"), 11, "'#FF0000FF'");
    style->Resource().SetTextStr(text);
    ASSERT_NE(style->Root(), nullptr) << style->ReadError();
    button->UpdateResource();
    EXPECT_EQ(faceColour(), 0xFF0000FFu);
    delete root;
}

// A batch of copies (a list's rows) checks each style once and copies as the stream does; a style
// read anew inside the batch is copied as it is now, and after the batch a copy follows a change.
TEST_F(StyleCopy, ABatchOfCopiesCopiesAsTheStreamAndFollowsAStyleReadAnew)
{
    auto style = StyleFromText(PanelStyle);
    ASSERT_NE(style->Root(), nullptr) << style->ReadError();
    auto panel = [&] { return style->Root()->FindResource("panelstyle"); };
    std::string first;
    {
        TvgCloneBatch batch;
        first = Stored(*StreamCopy(*panel()));
        for (int round = 1; round <= 3; ++round) {
            std::unique_ptr<TvgObject> copy(panel()->Clone(nullptr));
            EXPECT_EQ(Stored(*copy), first) << "copy " << round;
        }
        std::string text = PanelStyle;
        text.replace(text.find("'#FFFFFFFF'"), 11, "'#FF0000FF'");
        style->Resource().SetTextStr(text);
        ASSERT_NE(panel(), nullptr) << style->ReadError();
        std::unique_ptr<TvgObject> copy(panel()->Clone(nullptr));
        EXPECT_EQ(Stored(*copy), Stored(*StreamCopy(*panel())));
        EXPECT_NE(Stored(*copy), first);
    }
    static_cast<TvgVisualObject*>(panel())->SetOpacity(0.25f);
    std::unique_ptr<TvgObject> copy(panel()->Clone(nullptr));
    EXPECT_EQ(Stored(*copy), Stored(*StreamCopy(*panel()))) << "after the batch";
}

}  // namespace
