// Controls and their styles: where a control finds its style and in which order, how the clone is
// put in, style containers read from text, files and their stored form, the root background and
// the binding source.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "StyleSupport.h"
#include "TestFolder.h"
#include "vg_brush.h"
#include "vg_registry.h"
#include "vg_streams.h"

namespace {

// Objects of the styles below carry a Hint naming where they come from.
std::string Origin(TvgControl& c)
{
    TvgObject* l = c.ResourceLink();
    if (!l)
        return "none";
    if (!l->IsVisual())
        return "non-visual " + l->ClassName();
    return static_cast<TvgVisualObject*>(l)->Hint();
}

const char* kDefault =
    "object TvgBackground\n"
    "  object TvgVisualObject\n    ResourceName = 'buttonstyle'\n    Hint = 'default button'\n  end\n"
    "  object TvgVisualObject\n    ResourceName = 'special'\n    Hint = 'default special'\n  end\n"
    "end\n";

struct LookupCase {
    const char* what;
    const char* sceneStyle;  // objects in the scene's style, or nullptr for a scene without a style
    const char* controlClass;
    const char* resource;
    const char* ownResourceName;
    bool liveSpecial;  // a stored live object named "special" outside every style
    const char* expected;
};

TEST(Control, StyleLookUpOrder)
{
    vgRegisterControlClasses();
    RegisterTestControls();
    DefaultStyleScope def(kDefault);
    const std::string sceneButton =
        "  object TvgVisualObject\n    ResourceName = 'ButtonStyle'\n    Hint = 'scene button'\n  end\n";
    const std::string sceneSpecial =
        "  object TvgVisualObject\n    ResourceName = 'special'\n    Hint = 'scene special'\n  end\n";
    const std::string sceneBrush = "  object TvgBrushObject\n    ResourceName = 'special'\n  end\n";
    const std::string both = sceneButton + sceneSpecial;
    LookupCase cases[] = {
        {"class name in the scene style", both.c_str(), "TvgButton", "", "", false, "scene button"},
        {"class name in the default style", "", "TvgButton", "", "", false, "default button"},
        {"no style container: default style", nullptr, "TvgButton", "", "", false, "default button"},
        {"parent class name, default style only", sceneButton.c_str(), "TvgSpecialButton", "", "", false,
         "default button"},
        {"resource in the scene style first", both.c_str(), "TvgButton", "special", "", false, "scene special"},
        {"resource in the default style", sceneButton.c_str(), "TvgButton", "special", "", false, "default special"},
        {"resource equal to its own name", both.c_str(), "TvgButton", "special", "special", false, "none"},
        {"a brush object is skipped by name, cloned by the scene step", sceneBrush.c_str(), "TvgButton", "special", "",
         false, "non-visual TvgBrushObject"},
        {"unknown resource falls back to the class name", both.c_str(), "TvgButton", "nothing", "", false,
         "scene button"},
        {"plain control: no style anywhere", "", "TvgControl", "", "", false, "none"},
    };
    for (const LookupCase& k : cases) {
        SCOPED_TRACE(k.what);
        StyledScene scene(nullptr);
        std::unique_ptr<TvgResources> style;
        if (k.sceneStyle) {
            style = std::make_unique<TvgResources>(nullptr);
            style->Resource().SetTextStr(std::string("object TvgBackground\n") + k.sceneStyle + "end\n");
            ASSERT_NE(style->Root(), nullptr) << style->ReadError();
            scene.style = style.get();
        }
        std::unique_ptr<TvgControl> c(static_cast<TvgControl*>(FindClass(k.controlClass).Create(nullptr)));
        c->SetResourceName(k.ownResourceName);
        c->SetBounds(0, 0, 80, 20);
        scene.SetRoot(c.get());
        c->SetResource(k.resource);
        EXPECT_EQ(Origin(*c), k.expected);
        if (c->ResourceLink()) {
            EXPECT_EQ(c->GetChild(0), c->ResourceLink());
            EXPECT_FALSE(c->ResourceLink()->Stored());
        }
    }
}

TEST(Control, NamedResourceAmongLiveObjectsIsClonedWithoutItsName)
{
    vgRegisterControlClasses();
    DefaultStyleScope def(nullptr);
    std::unique_ptr<TvgVisualObject> shared(new TvgVisualObject(nullptr));
    shared->SetResourceName("sharedlook");
    shared->SetHint("live");
    TvgControl c(nullptr);
    c.SetResource("sharedlook");
    ASSERT_NE(c.ResourceLink(), nullptr);
    EXPECT_EQ(static_cast<TvgVisualObject*>(c.ResourceLink())->Hint(), "live");
    EXPECT_EQ(c.ResourceLink()->ResourceName(), "");

    // A name that differs from the control's own only in case, or names an object holding the
    // control, must not copy the control into itself.
    std::unique_ptr<TvgVisualObject> panel(new TvgVisualObject(nullptr));
    panel->SetResourceName("panellook");
    auto* inner = new TvgControl(nullptr);
    panel->AddObject(inner);
    inner->SetResourceName("Mine");
    struct {
        const char* resource;
    } cases[] = {{"mine"}, {"PanelLook"}};
    for (auto k : cases) {
        inner->SetResource(k.resource);
        EXPECT_EQ(inner->ResourceLink(), nullptr) << k.resource;
    }
}

class ControlPaint : public SceneFixture {};

TEST_F(ControlPaint, StyleFromATextFileIsTheLockedFirstChild)
{
    vgRegisterControlClasses();
    RegisterTestControls();
    DefaultStyleScope def(nullptr);
    const auto file = TestFolder() / "control-style.vgstyle";
    std::ofstream(file) << "object TvgBackground\n"
                           "  object TvgVisualObject\n    ResourceName = 'buttonstyle'\n    HitTest = False\n"
                           "    object TvgVisualObject\n      ResourceName = 'text'\n    end\n  end\nend\n";
    TvgResources style(nullptr);
    style.SetFileName(file.string());
    ASSERT_NE(style.Root(), nullptr) << style.ReadError();
    StyledScene scene(&style, 100, 40);
    TvgButton button(nullptr);
    button.SetBounds(0, 0, 80, 24);
    auto* own = new TvgVisualObject(nullptr);
    button.AddObject(own);
    scene.SetRoot(&button);
    EXPECT_TRUE(button.NeedResource());
    scene.PaintAll();  // the first paint applies the style
    EXPECT_FALSE(button.NeedResource());
    auto* look = static_cast<TvgVisualObject*>(button.ResourceLink());
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(button.GetChild(0), look);
    EXPECT_EQ(button.GetChild(1), own);
    EXPECT_EQ(look->Align(), vaContents);
    EXPECT_TRUE(look->Locked());
    EXPECT_FALSE(look->Stored());
    EXPECT_EQ(look->Width(), 80);
    TvgObject* text = button.FindResource("text");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(static_cast<TvgVisualObject*>(text)->Locked());
    EXPECT_FALSE(text->Stored());
    EXPECT_EQ(button.boundParts, 1);
    // The clone is no part of what the control stores.
    TMemoryStream m;
    button.SaveToStream(m);
    std::string saved(reinterpret_cast<const char*>(m.Memory()), size_t(m.Size()));
    EXPECT_EQ(saved.find("text"), std::string::npos) << saved;
}

TEST(Control, ReapplyingReplacesTheCloneAndKeepsTheOwnChildren)
{
    vgRegisterControlClasses();
    RegisterTestControls();
    DefaultStyleScope def(kDefault);
    TvgButton b(nullptr);
    auto* own1 = new TvgVisualObject(nullptr);
    auto* own2 = new TvgVisualObject(nullptr);
    b.AddObject(own1);
    b.AddObject(own2);
    int applied = 0;
    b.OnApplyResource = [&](TPersistent* s) { applied += s == &b; };
    b.SetResource("");
    TWeakRef<TComponent> first(b.ResourceLink());
    ASSERT_TRUE(first);
    b.SetResource("");  // the same text applies again
    EXPECT_FALSE(first);
    b.UpdateResource();
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(b.freedParts, 2);
    ASSERT_EQ(b.ChildrenCount(), 3);
    EXPECT_EQ(b.GetChild(0), b.ResourceLink());
    EXPECT_EQ(b.GetChild(1), own1);
    EXPECT_EQ(b.GetChild(2), own2);
    // A clone taken away by other means is forgotten, not freed twice.
    delete b.ResourceLink();
    EXPECT_EQ(b.ResourceLink(), nullptr);
    b.UpdateResource();
    b.DeleteChildren();
    EXPECT_EQ(b.ResourceLink(), nullptr);
    b.UpdateResource();
    // While the control loads, scene updates are off around the application and back after it.
    StyledScene scene(nullptr);
    scene.SetRoot(&b);
    b.SetState(csLoading, true);
    TvgObject* before = b.ResourceLink();
    b.SetResource("");  // loading: stored, not applied
    EXPECT_EQ(b.ResourceLink(), before);
    b.ApplyResource();
    EXPECT_NE(b.ResourceLink(), before);
    EXPECT_TRUE(b.updatesOffInParts);
    EXPECT_FALSE(scene.disableUpdate);
    b.SetState(csLoading, false);
    // No style found later: the old clone stays.
    TvgObject* kept = b.ResourceLink();
    b.SetResourceName("b");
    b.SetResource("b");
    EXPECT_EQ(b.ResourceLink(), kept);
}

// A style holding a control that finds that same style again: the copies stop after a bounded
// nesting instead of growing until the stack runs out.
TEST_F(ControlPaint, AStyleThatHoldsItsOwnControlEndsItsNesting)
{
    vgRegisterControlClasses();
    RegisterTestControls();
    DefaultStyleScope def(nullptr);
    TvgResources style(nullptr);
    style.Resource().SetTextStr(
        "object TvgBackground\n  object TvgVisualObject\n    ResourceName = 'buttonstyle'\n"
        "    object TvgButton\n      Width = 20\n      Height = 10\n    end\n  end\nend\n");
    ASSERT_NE(style.Root(), nullptr) << style.ReadError();
    StyledScene scene(&style, 100, 40);
    TvgButton b(nullptr);
    b.SetBounds(0, 0, 80, 20);
    scene.SetRoot(&b);
    scene.PaintAll();
    int depth = 0;
    for (TvgControl* c = &b; c && c->ResourceLink(); ++depth) {
        TvgObject* look = c->ResourceLink();
        c = look->ChildrenCount() > 0 ? dynamic_cast<TvgControl*>(look->GetChild(0)) : nullptr;
    }
    EXPECT_GT(depth, 1);
    EXPECT_LE(depth, 16);

    // A control put into the very style it would find (a style tree being edited) gets no copy of
    // the tree that holds it.
    StyledScene editing(&style, 100, 40);
    auto* look = static_cast<TvgVisualObject*>(style.Root()->FindResource("buttonstyle"));
    auto* placed = new TvgButton(nullptr);
    look->AddObject(placed);
    editing.SetRoot(static_cast<TvgVisualObject*>(style.Root()));
    placed->SetResource("");
    EXPECT_EQ(placed->ResourceLink(), nullptr);
}

TEST(Control, UnreadableStyleTextsLeaveNoRootAndSayWhere)
{
    vgRegisterControlClasses();
    struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"object TvgBackground\n  Width = \nend\n", "Line"},
        {"object TvgBackground\n  Width = 'open\nend\n", "Line 2"},
        {"object TvgBogus\nend\n", "class"},
        {"not a style at all", "Line 1"},
    };
    for (auto k : cases) {
        TvgResources r(nullptr);
        r.Resource().SetTextStr(k.text);
        EXPECT_EQ(r.Root(), nullptr) << k.text;
        EXPECT_NE(r.ReadError().find(k.message), std::string::npos) << k.text << " -> " << r.ReadError();
    }
    // The same for the built-in style: no root, the message kept, controls without a style.
    DefaultStyleScope def("object TvgBackground\n  Height = \nend\n");
    TvgControl c(nullptr);
    c.SetResource("anything");
    EXPECT_EQ(c.ResourceLink(), nullptr);
    EXPECT_EQ(DefaultStyleRoot(), nullptr);
    EXPECT_NE(DefaultStyleError().find("Line"), std::string::npos) << DefaultStyleError();
}

TEST(Control, StyleContainerTextStoredFormFileAndScenes)
{
    vgRegisterControlClasses();
    StyledScene s1(nullptr), s2(nullptr);
    TvgResources r(nullptr);
    r.AddSceneUpdater(&s1);
    r.AddSceneUpdater(&s2);
    r.Resource().SetTextStr("object TvgBackground\n  object TvgBrushObject\n    ResourceName = 'ink'\n  end\nend\n");
    ASSERT_NE(r.Root(), nullptr);
    EXPECT_EQ(s1.updates, 1);
    EXPECT_EQ(s2.updates, 1);
    r.RemoveSceneUpdater(&s2);
    r.RemoveSceneUpdater(&s2);  // not listed any more: nothing
    // The stored form carries the tree as "ResourcesBin"; a copy read from it has the same tree.
    TMemoryStream m;
    WriteComponent(m, r);
    m.SetPosition(0);
    std::unique_ptr<TComponent> copy(CreateObjectFromBinStream(nullptr, m));
    auto* read = dynamic_cast<TvgResources*>(copy.get());
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->Root(), nullptr);
    EXPECT_NE(read->Root()->FindResource("ink"), nullptr);
    EXPECT_EQ(read->ReadError(), "");
    // A stored form that does not read leaves no root, and says so.
    const std::string broken = "object TvgResources\n  ResourcesBin = {54504630FF}\nend\n";
    TMemoryStream bm(TBytes(broken.begin(), broken.end()));
    std::unique_ptr<TComponent> badCopy(CreateObjectFromTextStream(nullptr, bm));
    auto* bad = dynamic_cast<TvgResources*>(badCopy.get());
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->Root(), nullptr);
    EXPECT_NE(bad->ReadError(), "");
    // FillStrings puts the text back without reading it again.
    TvgObject* root = read->Root();
    read->FillStrings();
    EXPECT_EQ(read->Root(), root);
    EXPECT_NE(read->Resource().GetTextStr().find("ink"), std::string::npos);
    // A missing file leaves the text as it was; an empty text gives no root.
    const std::string before = r.Resource().GetTextStr();
    r.SetFileName("/nonexistent/style.vgstyle");
    EXPECT_EQ(r.Resource().GetTextStr(), before);
    r.Resource().SetTextStr("");
    EXPECT_EQ(r.Root(), nullptr);
    EXPECT_EQ(r.ReadError(), "");
    EXPECT_EQ(s1.updates, 2);
    // An empty container writes no stored form.
    TMemoryStream empty;
    WriteComponent(empty, r);
    empty.SetPosition(0);
    TMemoryStream text;
    ObjectBinaryToText(empty, text);
    std::string t(reinterpret_cast<const char*>(text.Memory()), size_t(text.Size()));
    EXPECT_EQ(t.find("ResourcesBin"), std::string::npos) << t;
}

TEST(Control, ResourceObjectsDefaultsAndNames)
{
    vgRegisterControlClasses();
    TvgBrushObject b(nullptr);
    EXPECT_EQ(b.Brush()->Style(), vgBrushSolid);
    EXPECT_EQ(b.Brush()->GetSolidColor(), 0xFFFFFFFFu);
    TvgPathObject p(nullptr);
    EXPECT_TRUE(p.Path()->IsEmpty());
    TvgBitmapObject bm(nullptr);
    EXPECT_EQ(bm.Bitmap()->Width(), 1);
    EXPECT_EQ(bm.Bitmap()->Height(), 1);
    b.SetName("Accent");
    EXPECT_EQ(b.ResourceName(), "Accent");
    b.SetName("Other");  // a resource name already given stays
    EXPECT_EQ(b.ResourceName(), "Accent");
    // A brush elsewhere finds the object by its name.
    TvgBrush user(vgBrushResource, 0);
    b.Brush()->SetSolidColor(0xFF102030);
    EXPECT_EQ(vgFindObjectByResourceName("accent"), static_cast<IvgLinkTarget*>(&b));
}

// Controls given one style name after another share a copy of it: a later name given to one is
// its own, and the stored property reads each control's.
TEST(Control, ControlsGivenTheSameStyleNameKeepTheirOwnAfterOneChanges)
{
    TvgControl a(nullptr), b(nullptr), c(nullptr);
    a.SetResource("listboxitemstyle");
    b.SetResource("listboxitemstyle");
    b.SetResource("other");
    c.SetResource("listboxitemstyle");
    a.SetResource("");
    EXPECT_EQ(a.Resource(), "");
    EXPECT_EQ(b.Resource(), "other");
    EXPECT_EQ(c.Resource(), "listboxitemstyle");
    EXPECT_EQ(GetPropValue(c, "Resource").ToString(), "listboxitemstyle");
    EXPECT_EQ(GetPropValue(a, "Resource").ToString(), "");
}

TEST_F(ControlPaint, AFilledBackgroundShowsItsFillNeverItsStyle)
{
    vgRegisterControlClasses();
    RegisterTestControls();
    DefaultStyleScope def(
        "object TvgBackground\n  object TvgSwatch\n    ResourceName = 'backgroundstyle'\n    Color = '#FFFF0000'\n"
        "  end\nend\n");
    struct {
        TvgBrushStyle fill;
        bool transparentScene;
        uint32_t expected;
    } cases[] = {
        {vgBrushNone, false, 0xFFFF0000},
        {vgBrushSolid, false, 0xFF00FF00},
        {vgBrushNone, true, 0xFFFFFFFF},
    };
    for (auto k : cases) {
        StyledScene scene(nullptr, 40, 30);
        scene.transparent = k.transparentScene;
        TvgBackground bg(nullptr);
        EXPECT_EQ(bg.Fill()->Style(), vgBrushNone);
        EXPECT_EQ(bg.Fill()->GetSolidColor(), 0xFFE0E0E0u);
        bg.SetBounds(0, 0, 40, 30);
        bg.Fill()->SetStyle(k.fill);
        bg.Fill()->SetSolidColor(0xFF00FF00);
        auto* own = new TvgSwatch(nullptr);
        own->SetBounds(30, 20, 10, 10);
        own->color = 0xFF0000FF;
        bg.AddObject(own);
        scene.SetRoot(&bg);
        scene.PaintAll();
        EXPECT_NE(bg.ResourceLink(), nullptr);
        EXPECT_EQ(scene.Pixel(5, 5), k.expected) << int(k.fill) << k.transparentScene;
        EXPECT_EQ(scene.Pixel(35, 25), 0xFF0000FFu);  // its own children are always painted
    }
}

TEST(Control, BindingSourcePushesValuesAndForgetsTheDead)
{
    vgRegisterControlClasses();
    RegisterTestControls();
    TvgValueControl source(nullptr);
    auto a = std::make_unique<TvgValueControl>(nullptr);
    TvgValueControl b(nullptr);
    source.value = 7;
    a->SetBindingSource(&source);
    b.SetBindingSource(&source);
    EXPECT_EQ(a->value, 7);
    source.value = 9;
    source.UpdateBindingObjects();
    EXPECT_EQ(a->value, 9);
    EXPECT_EQ(b.value, 9);
    a.reset();  // a bound control that dies leaves the list
    ASSERT_EQ(source.BindingObjects()->size(), 1u);
    b.SetBindingSource(nullptr);
    EXPECT_TRUE(source.BindingObjects()->empty());
    {
        auto dying = std::make_unique<TvgValueControl>(nullptr);
        b.SetBindingSource(dying.get());
    }
    EXPECT_EQ(b.BindingSource(), nullptr);  // a source that dies is forgotten
}

TEST(Control, StylePartsShowFocusAndTranslateTheHint)
{
    vgRegisterControlClasses();
    RegisterTestControls();
    DefaultStyleScope def(kDefault);
    SetTranslateProc([](const std::string& t, std::string& r) { r = t == "Open" ? "Ouvrir" : t; });
    StyledScene scene(nullptr);
    TvgButton b(nullptr);
    b.SetBounds(0, 0, 50, 20);
    b.SetCanFocused(true);
    b.SetHint("Open");
    b.SetShowHint(true);
    b.SetAutoTranslate(true);
    scene.SetRoot(&b);
    b.SetFocus();  // the focus applies the pending style first
    EXPECT_NE(b.ResourceLink(), nullptr);
    EXPECT_TRUE(b.IsFocused());
    EXPECT_EQ(b.Hint(), "Ouvrir");
    b.triggers.clear();
    b.UpdateResource();
    EXPECT_EQ(b.triggers, std::vector<std::string>{"IsFocused"});
    SetTranslateProc(nullptr);
}

// Two hints with one translation: taking the translations back gives each control its own hint.
TEST(Control, TranslatedHintsComeBackToTheirOwnOriginals)
{
    vgRegisterControlClasses();
    DefaultStyleScope def(kDefault);
    struct Retranslating : StyledScene {
        using StyledScene::StyledScene;
        std::vector<TvgControl*> controls;
        void UpdateResource() override
        {
            for (TvgControl* c : controls)
                c->UpdateResource();
        }
    } scene(nullptr);
    TvgButton open(nullptr), unlock(nullptr);
    for (auto [b, hint] : {std::pair{&open, "Open"}, std::pair{&unlock, "Unlock"}}) {
        b->SetHint(hint);
        b->SetShowHint(true);
        b->SetAutoTranslate(true);
        scene.controls.push_back(b);
    }
    RegisterScene(&scene);
    TvgWideStringList de;
    de.Add("Open=Öffnen");
    de.Add("Unlock=Öffnen");
    LoadLangFromStrings(&de);
    EXPECT_EQ(open.Hint(), "Öffnen");
    EXPECT_EQ(unlock.Hint(), "Öffnen");
    ResetLang();
    EXPECT_EQ(open.Hint(), "Open");
    EXPECT_EQ(unlock.Hint(), "Unlock");
    UnregisterScene(&scene);
}

TEST(Control, ContentTellsItsParentOfANewLayout)
{
    vgRegisterControlClasses();
    RegisterTestControls();
    TvgCountingBox box(nullptr);
    box.SetBounds(0, 0, 100, 100);
    auto* content = new TvgContent(nullptr);
    box.AddObject(content);
    content->SetBounds(0, 0, 100, 100);
    box.realigns = 0;
    content->Realign();
    EXPECT_EQ(box.realigns, 1);  // once, not again from the parent's own pass
}

TEST(Control, ActiveControlTakesTheFocusWhenLoaded)
{
    vgRegisterControlClasses();
    StyledScene scene(nullptr);
    TvgControl c(nullptr);
    c.SetCanFocused(true);
    scene.SetRoot(&c);
    scene.active = &c;
    c.Loaded();
    EXPECT_EQ(scene.focused, &c);
}

// A dialog under a box has its root disabled: its body, a background under the root, keeps its look
// whole (the look is one surface with the background, so the dialog's window stays opaque), while
// what lies on the background and the parts inside its look dim as every disabled object does.
TEST(Control, ABackgroundsOwnLookDimsWithTheBackground)
{
    vgRegisterControlClasses();
    DefaultStyleScope def(nullptr);
    TvgResources style(nullptr);
    style.Resource().SetTextStr(
        "object TvgBackground\n  object TvgVisualObject\n    ResourceName = 'bodystyle'\n"
        "    object TvgVisualObject\n      BindingName = 'titlebar'\n    end\n  end\nend\n");
    ASSERT_NE(style.Root(), nullptr) << style.ReadError();
    StyledScene scene(&style, 100, 100);
    TvgBackground root(nullptr);
    root.SetBounds(0, 0, 100, 100);
    scene.SetRoot(&root);
    auto* body = new TvgBackground(nullptr);
    body->SetBounds(10, 10, 80, 80);
    root.AddObject(body);
    body->SetResource("bodystyle");
    auto* label = new TvgVisualObject(nullptr);
    label->SetBounds(5, 5, 20, 10);
    body->AddObject(label);
    auto* look = dynamic_cast<TvgVisualObject*>(body->ResourceLink());
    auto* titlebar = dynamic_cast<TvgVisualObject*>(body->FindBinding("titlebar"));
    ASSERT_TRUE(look && titlebar);
    root.SetEnabled(false);
    EXPECT_FLOAT_EQ(body->AbsoluteOpacity(), 1);
    EXPECT_FLOAT_EQ(look->AbsoluteOpacity(), 1);
    EXPECT_FLOAT_EQ(titlebar->AbsoluteOpacity(), 0.8f);
    EXPECT_FLOAT_EQ(label->AbsoluteOpacity(), 0.8f);
    root.SetEnabled(true);
    EXPECT_FLOAT_EQ(titlebar->AbsoluteOpacity(), 1);
}

}  // namespace

// The free tags travel with an object: read from its text, kept by a style's clone (a pointer-wide
// Tag included), and written back.
TEST(Control, TagsAreStreamedAndKeptByTheStyleClone)
{
    vgRegisterControlClasses();
    DefaultStyleScope def(nullptr);
    std::unique_ptr<TvgVisualObject> look(new TvgVisualObject(nullptr));
    const std::string text =
        "object TvgVisualObject\n  ResourceName = 'taggedlook'\n  Tag = 34\n"
        "  object TvgVisualObject\n    BindingName = 'part'\n    Tag = -7\n    TagFloat = 1.5\n"
        "    TagString = 'second row'\n  end\nend\n";
    TMemoryStream in;
    in.Write(text.data(), text.size());
    in.SetPosition(0);
    look->LoadFromStream(in);
    EXPECT_EQ(look->Tag, 34);
    ASSERT_EQ(look->ChildrenCount(), 1);
    const intptr_t pointerWide = intptr_t(0x7FFE12345678);
    look->GetChild(0)->Tag = pointerWide;

    TvgControl c(nullptr);
    c.SetResource("taggedlook");
    ASSERT_NE(c.ResourceLink(), nullptr);
    EXPECT_EQ(c.ResourceLink()->Tag, 34);
    TvgObject* part = c.FindBinding("part");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Tag, pointerWide);
    EXPECT_FLOAT_EQ(part->TagFloat, 1.5f);
    EXPECT_EQ(part->TagString, "second row");

    TMemoryStream out;
    look->SaveToStream(out);
    const std::string saved(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size()));
    EXPECT_NE(saved.find("Tag = 34"), std::string::npos) << saved;
    EXPECT_NE(saved.find("TagString = 'second row'"), std::string::npos) << saved;
    // A tag left at 0 is not written.
    TvgVisualObject plain(nullptr);
    TMemoryStream none;
    plain.SaveToStream(none);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(none.Memory()), size_t(none.Size())).find("Tag"),
              std::string::npos);
}
