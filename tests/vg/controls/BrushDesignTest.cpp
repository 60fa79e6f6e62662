// The brush designer without a window: the style tabs the dialog shows and what each sets, the
// angle read from and written to a gradient, the colour boxes, the list of a component's brushes
// and a new brush resource whose name is checked before anything is made.
#include <gtest/gtest.h>

#include <cmath>

#include "ScrollSupport.h"
#include "vg_brushdesign.h"
#include "vg_buttons.h"
#include "vg_colorcontrols.h"
#include "vg_indicators.h"
#include "vg_inputdialog.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_popupbox.h"
#include "vg_registration.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"
#include "vg_windows.h"

namespace {

class BrushDesign : public ScrollFixture {
protected:
    void SetUp() override
    {
        vgRegisterControls();
        ScrollFixture::SetUp();
    }
    void TearDown() override
    {
        vgSetInputQueryProc(nullptr);
        ScrollFixture::TearDown();
    }
    static std::vector<std::string> ShownTabs(TvgBrushDesign& d)
    {
        std::vector<std::string> r;
        for (TvgTabItem* t : {d.tabNone, d.tabSolid, d.tabGradient, d.tabBitmap, d.tabRes})
            if (t->Visible())
                r.push_back(t->Text());
        return r;
    }
};

// The dialog shows the tabs of its styles only; picking each sets the brush style, and "Make a
// Resource" is offered on every tab but None and Resource.
TEST_F(BrushDesign, DialogTabsFollowTheStylesShown)
{
    struct Case {
        TvgBrushStyles styles;
        TvgBrushStyle start;
        std::vector<std::string> tabs;
        std::vector<TvgBrushStyle> picked;  // the style each shown tab sets, in order
        std::vector<bool> makeRes;
    };
    const Case cases[] = {
        {vgAllEditableBrushStyles,
         vgBrushSolid,
         {"None", "Solid", "Gradient", "Bitmap", "Resource"},
         {vgBrushNone, vgBrushSolid, vgBrushGradient, vgBrushBitmap, vgBrushResource},
         {false, true, true, true, false}},
        {vgBrushStyleBit(vgBrushGradient), vgBrushGradient, {"Gradient"}, {vgBrushGradient}, {true}},
        {vgBrushStyleBit(vgBrushSolid), vgBrushSolid, {"Solid"}, {vgBrushSolid}, {true}},
        {vgBrushStyleBit(vgBrushNone) | vgBrushStyleBit(vgBrushBitmap),
         vgBrushNone,
         {"None", "Bitmap"},
         {vgBrushNone, vgBrushBitmap},
         {false, true}},
    };
    for (const Case& c : cases) {
        TvgBrushDialog dialog(nullptr);
        dialog.SetShowStyles(c.styles);
        dialog.Brush().SetStyle(c.start);
        std::unique_ptr<TvgBrushDesign> d(dialog.Prepare());
        EXPECT_EQ(ShownTabs(*d), c.tabs);
        EXPECT_FALSE(d->brushList->Visible()) << "no component: no list";
        EXPECT_TRUE(d->btnOK->Visible());
        EXPECT_TRUE(d->btnCancel->Visible());
        EXPECT_FALSE(d->makeResLayout->Visible());
        EXPECT_EQ(d->HudWindow1->Text(), "Brush");
        for (size_t i = 0; i < c.picked.size(); ++i) {
            d->brushTabControl->SetItemIndex(int(i));
            EXPECT_EQ(dialog.Brush().Style(), c.picked[i]) << c.tabs[i];
            EXPECT_EQ(d->btnMakeRes->Visible(), c.makeRes[i]) << c.tabs[i];
        }
    }
}

TEST_F(BrushDesign, DialogEndsUnderItsButtons)
{
    TvgBrushDialog all(nullptr);
    auto* comp = new TvgRectangle(nullptr);
    root.AddObject(comp);
    all.SetComponent(comp);
    std::unique_ptr<TvgBrushDesign> full(all.Prepare());
    TvgBrushDialog gradient(nullptr);
    gradient.SetShowStyles(vgBrushStyleBit(vgBrushGradient));
    gradient.SetShowBrushList(false);
    std::unique_ptr<TvgBrushDesign> small(gradient.Prepare());
    EXPECT_TRUE(full->brushList->Visible());
    // Top to bottom: the list, the tabs, the buttons.
    EXPECT_LT(full->brushList->Position()->Y(), full->brushTabControl->Position()->Y());
    EXPECT_LT(full->brushTabControl->Position()->Y(), full->Layout6->Position()->Y());
    const auto bottom = [](TvgBrushDesign& d) {
        return d.Layout6->Position()->Y() + d.Layout6->Height() + d.HudWindow1->Margins()->Bottom();
    };
    EXPECT_EQ(full->ClientHeight(), int(bottom(*full)));
    EXPECT_EQ(small->ClientHeight(), int(bottom(*small)));
    EXPECT_LT(small->ClientHeight(), full->ClientHeight());
    EXPECT_EQ(full->ClientHeight() - small->ClientHeight(), int(full->brushList->Height() + 4));
}

// The angle a gradient shows, and the positions an angle writes.
TEST_F(BrushDesign, GradientAngle)
{
    struct Read {
        TvgPoint start, stop;
        float shown;
    };
    const Read reads[] = {
        {{0, 0}, {1, 1}, -45}, {{0, 0.5f}, {1, 0.5f}, 0},  {{1, 0.5f}, {0, 0.5f}, -180},
        {{0, 1}, {1, 0}, 45},  {{0.5f, 0}, {0.5f, 1}, 45},  // same X: the previous angle stays
    };
    TvgBrushDesign d(nullptr);
    for (const Read& r : reads) {
        TvgBrush b(vgBrushGradient, 0xFF000000);
        b.Gradient().StartPosition().SetPoint(r.start);
        b.Gradient().StopPosition().SetPoint(r.stop);
        d.SetBrush(&b);
        EXPECT_EQ(d.gradAngle->Value(), r.shown) << r.start.X << "," << r.start.Y << " " << r.stop.X << "," << r.stop.Y;
        EXPECT_EQ(d.brushTabControl->ActiveTabItem(), d.tabGradient);
        d.SetBrush(nullptr);
    }

    struct Write {
        float angle;
        TvgPoint start, stop;
        std::string label;
    };
    // Near the diagonals the span grows so that the ramp reaches the corners.
    const Write writes[] = {
        {0, {0, 0.5f}, {1, 0.5f}, "0"},
        {90, {0.5f, 1}, {0.5f, 0}, "90"},
        {-45, {0, 0}, {1, 1}, "-45"},
        {30, {0, 0.788675f}, {1, 0.211325f}, "30"},
        {60, {0.211325f, 1}, {0.788675f, 0}, "60"},
        {10, {0, 0.588163f}, {1, 0.411837f}, "10"},
        {180, {1, 0.5f}, {0, 0.5f}, "180"},
    };
    TvgBrush b(vgBrushGradient, 0xFF000000);
    b.Gradient().StartPosition().SetPoint(vgPoint(0, 0.5f));
    b.Gradient().StopPosition().SetPoint(vgPoint(1, 0.5f));
    d.SetBrush(&b);
    for (const Write& w : writes) {
        d.gradAngle->SetValue(w.angle);
        d.gradAngleChange(nullptr);
        const TvgGradient& g = b.Gradient();  // the brush follows the editor
        EXPECT_NEAR(g.StartPosition().X(), w.start.X, 1e-4) << w.angle;
        EXPECT_NEAR(g.StartPosition().Y(), w.start.Y, 1e-4) << w.angle;
        EXPECT_NEAR(g.StopPosition().X(), w.stop.X, 1e-4) << w.angle;
        EXPECT_NEAR(g.StopPosition().Y(), w.stop.Y, 1e-4) << w.angle;
        EXPECT_EQ(d.gradAngleLabel->Text(), w.label);
    }
    d.gradKind->SetItemIndex(1);
    EXPECT_EQ(b.Gradient().Style(), vgRadialGradient);
    EXPECT_FALSE(d.gradAngle->Visible());
    d.SetBrush(nullptr);
}

// Typing into the colour boxes sets the brush; the hex box takes a colour text.
TEST_F(BrushDesign, SolidColourBoxes)
{
    TvgBrushDesign d(nullptr);
    TvgBrush b(vgBrushSolid, 0xFF808080);
    d.SetBrush(&b);
    EXPECT_EQ(d.brushTabControl->ActiveTabItem(), d.tabSolid);
    EXPECT_EQ(d.textSolidHex->Text(), "#FF808080");
    struct Case {
        float r, g, b, a;
        uint32_t expected;
    };
    for (const Case& c : {Case{255, 0, 0, 255, 0xFFFF0000u}, Case{0, 0, 255, 128, 0x800000FFu},
                          Case{12.9f, 200.5f, 0, 64, 0x400CC800u}}) {
        d.textSolidR->SetValue(c.r);
        d.textSolidG->SetValue(c.g);
        d.textSolidB->SetValue(c.b);
        d.textSolidA->SetValue(c.a);
        d.textSolidRChange(d.textSolidR);
        EXPECT_EQ(b.GetSolidColor(), c.expected);
        EXPECT_EQ(d.solidColorRect->Color(), c.expected);
        EXPECT_EQ(d.textSolidHex->Text(), vgColorToStr(c.expected));
    }
    d.textSolidHex->SetText("#C0204060");
    d.textSolidHexChange(d.textSolidHex);
    EXPECT_EQ(b.GetSolidColor(), 0xC0204060u);
    EXPECT_EQ(d.textSolidA->Value(), 0xC0);
    // Text that is no colour keeps the colour and stays in the box; six digits are opaque.
    for (const char* bad : {"hello", "", "#12"}) {
        d.textSolidHex->SetText(bad);
        d.textSolidHexChange(d.textSolidHex);
        EXPECT_EQ(b.GetSolidColor(), 0xC0204060u) << '"' << bad << '"';
        EXPECT_EQ(d.textSolidHex->Text(), bad);
    }
    d.textSolidHex->SetText("#FF0000");
    d.textSolidHexChange(d.textSolidHex);
    EXPECT_EQ(b.GetSolidColor(), 0xFFFF0000u);
    d.textSolidHex->SetText("#C0204060");
    d.textSolidHexChange(d.textSolidHex);
    d.brushTabControl->SetActiveTabItem(d.tabNone);
    EXPECT_EQ(b.Style(), vgBrushNone);
    EXPECT_FALSE(d.btnMakeRes->Visible());
    d.SetBrush(nullptr);
    d.textSolidHex->SetText("#FF000000");
    d.textSolidHexChange(d.textSolidHex);  // nothing edited: nothing changes
    EXPECT_EQ(b.GetSolidColor(), 0xC0204060u);
}

// The gradient's current stop takes the typed colour and the brush gets the editor's gradient.
TEST_F(BrushDesign, GradientStopColour)
{
    TvgBrushDesign d(nullptr);
    TvgBrush b(vgBrushGradient, 0xFF000000);
    d.SetBrush(&b);
    d.gradEditor->SetCurrentPoint(1);
    d.textGradHex->SetText("#FF2080E0");
    d.textGradHexChange(d.textGradHex);
    EXPECT_EQ(b.Gradient().Points().GetPoint(1)->IntColor, 0xFF2080E0u);
    EXPECT_EQ(d.textGradR->Value(), 0x20);
    for (const char* bad : {"hello", "", "#12"}) {
        d.textGradHex->SetText(bad);
        d.textGradHexChange(d.textGradHex);
        EXPECT_EQ(b.Gradient().Points().GetPoint(1)->IntColor, 0xFF2080E0u) << '"' << bad << '"';
    }
    d.textGradHex->SetText("#2080E0");
    d.textGradHexChange(d.textGradHex);
    EXPECT_EQ(b.Gradient().Points().GetPoint(1)->IntColor, 0xFF2080E0u);
    d.textGradA->SetValue(128);
    d.textGradRChange(d.textGradA);
    EXPECT_EQ(b.Gradient().Points().GetPoint(1)->IntColor, 0x802080E0u);
    EXPECT_EQ(b.Gradient().Points().GetPoint(0)->IntColor, 0xFF000000u);
    d.SetBrush(nullptr);
}

// Showing a gradient brush leaves its stops as they were, whichever stop was current before: the
// colour square only takes the stop's colour, it writes nothing of its own.
TEST_F(BrushDesign, ShowingAGradientKeepsItsStops)
{
    const std::vector<std::vector<std::pair<float, uint32_t>>> gradients = {
        {{0, 0xFFFF0000u}, {0.4f, 0x8000FF00u}, {0.7f, 0xFF2E9E5Bu}, {1, 0xFF0000FFu}},
        {{0, 0xFF1F6FD1u}, {1, 0x00FFFFFFu}},
        {{0.5f, 0xFFD23C3Cu}},
    };
    TvgBrushDesign d(nullptr);
    for (const auto& stops : gradients) {
        TvgBrush b(vgBrushGradient, 0xFF000000);
        b.Gradient().Points().Clear();
        for (const auto& [offset, color] : stops) {
            auto* p = static_cast<TvgGradientPoint*>(b.Gradient().Points().Add());
            p->Offset = offset;
            p->IntColor = color;
        }
        d.SetBrush(&b);
        ASSERT_EQ(b.Gradient().Points().Count(), int(stops.size()));
        for (size_t i = 0; i < stops.size(); ++i) {
            EXPECT_EQ(b.Gradient().Points().GetPoint(int(i))->IntColor, stops[i].second)
                << stops.size() << " stops, " << i;
            EXPECT_EQ(b.Gradient().Points().GetPoint(int(i))->Offset, stops[i].first);
        }
        EXPECT_LT(d.gradEditor->CurrentPoint(), int(stops.size()));
        const TvgColor current = b.Gradient().Points().GetPoint(std::max(0, d.gradEditor->CurrentPoint()))->IntColor;
        EXPECT_EQ(d.textGradHex->Text(), vgColorToStr(current)) << "the boxes show the current stop";
        d.gradEditor->SetCurrentPoint(int(stops.size()) - 1);  // the next one starts from the last stop
        d.SetBrush(nullptr);
    }
}

TEST_F(BrushDesign, ComponentBrushesAreListed)
{
    TvgBrushDesign d(nullptr);
    auto* rect = new TvgRectangle(nullptr);
    rect->Fill().SetColor("#FF112233");
    rect->Stroke().SetColor("#FF445566");
    root.AddObject(rect);
    d.SetComp(rect);
    ASSERT_EQ(d.brushList->Count(), 2);
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
        std::vector<TvgObject*> all;
        d.brushList->ItemByIndex(i)->AddObjectsToList(all);
        for (TvgObject* o : all)
            if (auto* l = dynamic_cast<TvgLabel*>(o))
                names.push_back(l->Text());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Fill", "Stroke"}));
    EXPECT_EQ(d.brushList->Height(), 4 + 2 * 23);
    EXPECT_EQ(d.Brush(), &rect->Fill());
    EXPECT_EQ(d.brushList->ItemIndex(), 0);
    d.brushList->SetItemIndex(1);
    EXPECT_EQ(d.Brush(), &rect->Stroke());
    EXPECT_EQ(d.textSolidHex->Text(), "#FF445566");

    // A component without brush properties, then the listed one freed.
    auto* layout = new TvgLayout(nullptr);
    root.AddObject(layout);
    d.SetComp(layout);
    EXPECT_EQ(d.brushList->Count(), 0);
    EXPECT_EQ(d.brushList->Height(), 4);
    EXPECT_EQ(d.Brush(), nullptr);
    d.SetComp(rect);
    delete rect;
    EXPECT_EQ(d.Comp(), nullptr);
    EXPECT_EQ(d.Brush(), nullptr);
    EXPECT_EQ(d.brushList->Count(), 0);
}

// The name is asked, checked and only then the resource is made; a refused name makes nothing.
TEST_F(BrushDesign, MakeAResourceChecksTheNameFirst)
{
    TComponent owner(nullptr);
    auto* taken = new TvgBrushObject(&owner);
    taken->SetName("Taken");
    root.AddObject(taken);
    auto* rect = new TvgRectangle(&owner);
    rect->SetName("Rect1");
    root.AddObject(rect);
    auto* timer = new TComponent(&owner);  // a component of the form outside the scene
    timer->SetName("Timer1");
    struct OwnedScene : TestScene {
        TComponent* owner = nullptr;
        TComponent* GetOwner() override { return owner; }
    };
    // The scene fixture answers no owner; this scene answers the form's.
    OwnedScene s;
    s.owner = &owner;
    s.Resize(100, 100);
    s.SetRoot(&root);
    struct Back {
        TvgBackground& root;
        TestScene& scene;
        ~Back()
        {
            root.DeleteChildren();
            scene.SetRoot(&root);
        }
    } back{root, scene};

    TvgBrushDesign d(nullptr);
    d.SetComp(rect);
    ASSERT_EQ(d.ResourceScene(), &s);
    struct Case {
        std::string typed;
        bool made;
        std::string message;  // a part of what the dialog shows
    };
    const Case cases[] = {
        {"1abc", false, "is not a valid name"},
        {"has space", false, "is not a valid name"},
        {"", false, "is not a valid name"},
        {"taken", false, "already exists"},
        {"rect1", false, "already exists"},
        {"Timer1", false, "A component named \"Timer1\" already exists"},
        {"Kitchen_Fill", true, ""},
    };
    std::string proposed;
    for (const Case& c : cases) {
        std::string shown;
        vgSetInputQueryProc(
            [&](const std::string& Caption, const std::string& Prompt, std::string& Value, const TvgInputCheck& Check) {
                EXPECT_EQ(Caption, "New TvgBrushObject");
                EXPECT_EQ(Prompt, "Enter resource name:");
                proposed = Value;
                shown = Check(c.typed);
                Value = c.typed;
                return true;  // a stand-in that hands back even a refused name
            });
        const int before = owner.ComponentCount();
        d.btnMakeResClick(nullptr);
        EXPECT_EQ(owner.ComponentCount() - before, c.made ? 1 : 0) << c.typed;
        EXPECT_NE(shown.find(c.message), std::string::npos) << c.typed << ": " << shown;
        if (c.message.empty()) {
            EXPECT_TRUE(shown.empty()) << shown;
        }
    }
    EXPECT_EQ(proposed, "Brush7");  // the form's counter
    auto* made = dynamic_cast<TvgBrushObject*>(owner.FindComponent("Kitchen_Fill"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ResourceName(), "Kitchen_Fill");
    EXPECT_EQ(made->Parent(), &root);
    EXPECT_EQ(made->Brush()->GetSolidColor(), rect->Fill().GetSolidColor());
    EXPECT_EQ(d.resList->Count(), 2);  // refilled: Taken and the new one

    // Cancel makes nothing.
    vgSetInputQueryProc(
        [](const std::string&, const std::string&, std::string&, const TvgInputCheck&) { return false; });
    const int before = owner.ComponentCount();
    d.btnMakeResClick(nullptr);
    EXPECT_EQ(owner.ComponentCount(), before);

    // Picking a resource makes the brush refer to it.
    d.resList->SetItemIndex(0);
    EXPECT_EQ(d.Brush()->Style(), vgBrushResource);
    EXPECT_EQ(d.Brush()->Resource().Resource(), static_cast<IvgBrushSource*>(taken));
    d.SetComp(nullptr);
}

}  // namespace

namespace {

// The shared designer: what it lists and edits for each kind of value, one instance throughout.
TEST_F(BrushDesign, SharedDesignerTakesABrushAnObjectOrNothing)
{
    auto* rect = new TvgRectangle(nullptr);
    root.AddObject(rect);
    TvgBrush loose(vgBrushSolid, 0xFF102030);
    struct Case {
        TPersistent* value;
        TComponent* comp;
        TPersistent* comp_after;
        TvgBrush* brush_after;
    };
    const Case cases[] = {
        {&loose, rect, rect, &loose},    // the component listed, the given brush edited
        {rect, nullptr, rect, nullptr},  // its brushes listed, nothing edited until one is picked
        {nullptr, rect, nullptr, nullptr},
    };
    ShowBrushDesigner(nullptr, nullptr);
    TvgBrushDesign* shared = vgBrushDesignerForm;
    ASSERT_NE(shared, nullptr);
    for (const Case& c : cases) {
        ShowBrushDesigner(c.value, c.comp);
        EXPECT_EQ(vgBrushDesignerForm, shared);
        EXPECT_EQ(shared->Comp(), c.comp_after);
        EXPECT_EQ(shared->Brush(), c.brush_after);
    }
    EXPECT_TRUE(shared->Visible());
    delete shared;
    EXPECT_EQ(vgBrushDesignerForm, nullptr);
}

// "Edit..." on a shape's Stroke shows the designer on the Stroke; showing (the Fill listed first,
// then the Stroke) writes nothing into either gradient, though the angle dial snaps to 5 degrees.
// Only the user's own turn of the dial changes the brush asked for.
TEST_F(BrushDesign, ShowingWritesNothingAndEditEditsTheBrushAsked)
{
    auto* rect = new TvgRectangle(nullptr);
    root.AddObject(rect);
    for (TvgBrush* b : {&rect->Fill(), &rect->Stroke()}) {
        b->SetStyle(vgBrushGradient);
        b->Gradient().StartPosition().SetPoint(vgPoint(0, 0));
        b->Gradient().StopPosition().SetPoint(vgPoint(1, 0.5f));
    }
    auto positions = [](TvgBrush& b) {
        const TvgGradient& g = b.Gradient();
        return std::vector<float>{g.StartPosition().X(), g.StartPosition().Y(), g.StopPosition().X(),
                                  g.StopPosition().Y()};
    };
    const std::vector<float> before{0, 0, 1, 0.5f};
    std::vector<uint32_t> colors;
    for (int i = 0; i < rect->Fill().Gradient().Points().Count(); ++i)
        colors.push_back(rect->Fill().Gradient().Points().GetPoint(i)->IntColor);
    ShowBrushDesigner(&rect->Stroke(), rect);
    TvgBrushDesign* d = vgBrushDesignerForm;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Brush(), &rect->Stroke());
    EXPECT_EQ(positions(rect->Fill()), before);
    EXPECT_EQ(positions(rect->Stroke()), before);
    for (TvgBrush* b : {&rect->Fill(), &rect->Stroke()})
        for (int i = 0; i < int(colors.size()); ++i)
            EXPECT_EQ(b->Gradient().Points().GetPoint(i)->IntColor, colors[i]);
    d->gradAngle->SetValue(0);
    d->gradAngleChange(nullptr);
    EXPECT_EQ(positions(rect->Stroke()), (std::vector<float>{0, 0.5f, 1, 0.5f}));
    EXPECT_EQ(positions(rect->Fill()), before);
    delete d;
}

}  // namespace
