// The colour choosers: conversions and their rounding, the quad/picker/box chain, the ramp track
// bars, the gradient stop editor, the colour panel and the drop-down colour box.
#include <gtest/gtest.h>

#include "ControlsSupport.h"
#include "ScrollSupport.h"
#include "vg_colorcontrols.h"
#include "vg_registry.h"
#include "vg_shapes.h"
#include "vg_streams.h"

namespace {

// Drives the colour controls through their setters and mouse handlers inside the scene that
// ScrollFixture sets up, then reads back what they hold. The two conversion tests come first and
// need no scene. The control tests lean on the same formulas, since hue, saturation and lightness
// held in one control reach another as an ARGB value or as text. Where a link between controls is
// tested, it is mostly made before the value is set, so that the change has to travel along it.
// GradientEditor extends the fixture with an editor and two event counters.
class ColorControls : public ScrollFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first; the classes are then registered so that ThroughAStream can
        // make objects from the class names in the text.
        ScrollFixture::SetUp();
        vgRegisterColorControlClasses();
    }
    template <class T>
    T* Add(float X, float Y, float W, float H)
    {
        auto* c = new T(nullptr);
        c->SetBounds(X, Y, W, H);
        root.AddObject(c);
        return c;
    }
    // O written to a text stream and read back as a new object.
    static std::unique_ptr<TComponent> ThroughAStream(TvgObject& O)
    {
        TMemoryStream m;
        O.SaveToStream(m);
        // Saving leaves the position behind the text, so without this the reader would start where
        // nothing is left.
        m.SetPosition(0);
        // The caller holds the new object: pointers cast from it are good only while this
        // unique_ptr lives.
        return std::unique_ptr<TComponent>(CreateObjectFromTextStream(nullptr, m));
    }
};

TEST(ColorConversions, HslToRgbAndBackWithHalvesToEven)
{
    // The last case by hand: the largest channel is 0.5 * (1 + 0.5) = 0.75, and 191.25 gives 191
    // (0xBF); the smallest is 0.25, and 63.75 gives 64 (0x40).
    struct Case {
        const char* what;
        float h, s, l;
        TvgColor rgb;
    } cases[] = {
        {"red", 0, 1, 0.5f, 0xFFFF0000},
        {"green at a third", 1.0f / 3, 1, 0.5f, 0xFF00FF00},
        {"blue at two thirds", 2.0f / 3, 1, 0.5f, 0xFF0000FF},
        {"hue 1 wraps to red", 1, 1, 0.5f, 0xFFFF0000},
        {"grey: 127.5 rounds to the even 128", 0, 0, 0.5f, 0xFF808080},
        {"black", 0.3f, 1, 0, 0xFF000000},
        {"white", 0.3f, 1, 1, 0xFFFFFFFF},
        {"half saturation", 0, 0.5f, 0.5f, 0xFFBF4040},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(vgHSLtoRGB(k.h, k.s, k.l), k.rgb) << k.what;
        float h, s, l;
        vgRGBtoHSL(k.rgb, h, s, l);
        // The way back compares colours and not h, s and l, because several triples give one
        // colour: black made from hue 0.3 comes back with hue 0 and must still convert to black.
        EXPECT_EQ(vgHSLtoRGB(h, s, l), k.rgb) << k.what << " back";
    }
}

TEST(ColorConversions, RgbToHslGivesHueSaturationAndLightness)
{
    // The values follow from the largest and smallest channel. In 0xFFBF4040 these are 191 and 64;
    // they add up to 255, so the lightness is 0.5 and the saturation is (191 - 64) / 255.
    struct Case {
        const char* what;
        TvgColor rgb;
        float h, s, l;
    } cases[] = {
        {"red", 0xFFFF0000, 0, 1, 0.5f},
        {"yellow at a sixth", 0xFFFFFF00, 1.0f / 6, 1, 0.5f},
        {"cyan at a half", 0xFF00FFFF, 0.5f, 1, 0.5f},
        {"magenta at five sixths", 0xFFFF00FF, 5.0f / 6, 1, 0.5f},
        {"dark red: lightness below a half", 0xFF800000, 0, 1, 64.0f / 255},
        {"pale red: lightness above a half", 0xFFFF8080, 0, 1, (1 + 128.0f / 255) / 2},
        {"dull red: about half saturated", 0xFFBF4040, 0, 127.0f / 255, 0.5f},
        {"alpha ignored", 0x00FF0000, 0, 1, 0.5f},
        {"grey: no hue, no saturation", 0x7F808080, 0, 0, 128.0f / 255},
        {"black", 0xFF000000, 0, 0, 0},
        {"white", 0xFFFFFFFF, 0, 0, 1},
    };
    for (const Case& k : cases) {
        // Starting at -1, outside the range of the results, shows up an output that was not
        // written, even where 0 is expected.
        float h = -1, s = -1, l = -1;
        vgRGBtoHSL(k.rgb, h, s, l);
        EXPECT_NEAR(h, k.h, 1e-6) << k.what;
        EXPECT_NEAR(s, k.s, 1e-6) << k.what;
        EXPECT_NEAR(l, k.l, 1e-6) << k.what;
    }
}

// The quad hands its colour box an alpha rounded with halves to even; the panel's text truncates.
TEST_F(ColorControls, AlphaRoundsInTheQuadAndTruncatesInThePanelText)
{
    auto* q = Add<TvgColorQuad>(0, 0, 100, 100);
    auto* box = Add<TvgColorBox>(0, 0, 20, 20);
    q->SetColorBox(box);
    auto* p = Add<TvgColorPanel>(0, 0, 150, 150);
    // The two ways differ only where alpha * 255 has a fraction: 63.75 becomes 64 (0x40) in the
    // box but 63 (0x3F) in the text, while 128 / 255 gives 0x80 in both.
    struct Case {
        float alpha;
        TvgColor boxAlpha;
        const char* panelText;
    } cases[] = {
        {1, 0xFF, "#FFFF0000"},
        {0.5f, 0x80, "#7FFF0000"},   // 127.5: to the even 128 in the box, 127 in the text
        {0.25f, 0x40, "#3FFF0000"},  // 63.75
        {128.0f / 255, 0x80, "#80FF0000"},
        {0, 0x00, "#00FF0000"},
    };
    // Red fixes the last six digits of the text, so the loop below changes the alpha digits alone.
    p->SetColor("red");
    for (const Case& k : cases) {
        q->SetAlpha(k.alpha);
        EXPECT_EQ(box->Color() >> 24, k.boxAlpha) << k.alpha;
        p->AlphaTrack()->SetValue(k.alpha);
        EXPECT_EQ(p->GetColor(), k.panelText) << k.alpha;
    }
}

TEST_F(ColorControls, QuadSettersCompareBeforeClampingAndFeedTheBox)
{
    auto* q = Add<TvgColorQuad>(0, 0, 100, 100);
    auto* box = Add<TvgColorBox>(0, 0, 20, 20);
    int changes = 0;
    q->OnChange = [&](TPersistent*) { ++changes; };
    q->SetHue(0.25f);
    q->SetHue(0.25f);
    EXPECT_EQ(changes, 1);
    q->SetHue(1.7f);
    EXPECT_EQ(q->Hue(), 1);
    q->SetHue(1.7f);  // compared with the stored 1: fires again
    // One event for the first 0.25 and one for each 1.7; the repeated 0.25 equals the stored value
    // and gives none.
    EXPECT_EQ(changes, 3);
    q->SetColorBox(box);
    q->SetSat(1);
    q->SetLum(0.5f);
    q->SetAlpha(0.5f);
    // The hue is still 1 from the clamping above, which converts to the same red as hue 0.
    EXPECT_EQ(box->Color(), 0x80FF0000u);  // 127.5 to the even 128
    delete box;                            // the quad forgets it
    EXPECT_EQ(q->ColorBox(), nullptr);
    // With the box gone, this setter would write through a dangling pointer if the quad had kept
    // its link.
    q->SetAlpha(1);
}

TEST_F(ColorControls, QuadAndPickerFollowThePointerOnRelease)
{
    auto* q = Add<TvgColorQuad>(0, 0, 100, 50);
    q->SetSat(0.5f);
    q->MouseDown(mbLeft, ssLeft, 0, 0);
    EXPECT_EQ(q->Sat(), 0.5f);  // the press alone changes nothing
    q->MouseUp(mbLeft, ssLeft, 0, 0);
    // Saturation runs from 0 at the left to 1 at the right, lightness from 1 at the top to 0 at
    // the bottom, so the corner (0, 0) means white.
    EXPECT_EQ(q->Sat(), 0);
    EXPECT_EQ(q->Lum(), 1);
    q->MouseDown(mbLeft, ssLeft, 50, 25);
    // x 400 is held to the width of 100 and gives saturation 1; y 25 of 50 gives lightness 0.5.
    // Both are checked before the release, so a move during a press applies at once.
    q->MouseMove(ssLeft, 400, 25, 350, 0);  // beyond the right edge
    EXPECT_EQ(q->Sat(), 1);
    EXPECT_EQ(q->Lum(), 0.5f);
    q->MouseUp(mbLeft, ssLeft, 400, 25);
    // The shift state still names the left button, so the quad has to go by the press and release
    // it has seen itself.
    q->MouseMove(ssLeft, 10, 10, 0, 0);  // released: no effect
    EXPECT_EQ(q->Sat(), 1);

    auto* p = Add<TvgColorPicker>(0, 0, 20, 100);
    p->SetColorQuad(q);
    // The picker's hue is y over its height: 25 / 100 = 0.25, which the link passes on to the
    // quad.
    p->MouseDown(mbLeft, ssLeft, 10, 25);
    p->MouseUp(mbLeft, ssLeft, 10, 25);
    EXPECT_EQ(p->Hue(), 0.25f);
    EXPECT_EQ(q->Hue(), 0.25f);

    // A side of length 0 cannot serve as a divisor, so the value measured along it has to stay
    // what it was.
    struct {
        const char* what;
        float w, h;
    } zero[] = {{"no width", 0, 50}, {"no height", 50, 0}};
    for (const auto& k : zero) {
        auto* z = Add<TvgColorQuad>(0, 0, k.w, k.h);
        z->SetSat(0.3f);
        z->SetLum(0.3f);
        z->MouseDown(mbLeft, ssLeft, 10, 10);
        z->MouseUp(mbLeft, ssLeft, 20, 20);
        EXPECT_EQ(k.w == 0 ? z->Sat() : z->Lum(), 0.3f) << k.what;
        auto* zp = Add<TvgColorPicker>(0, 0, k.w, k.h);
        zp->MouseDown(mbLeft, ssLeft, 10, 10);
        zp->MouseUp(mbLeft, ssLeft, 20, 20);
        // Without a height the hue keeps its initial 0. Without a width the height still counts,
        // and the release at y 20 of 50 gives 0.4.
        EXPECT_EQ(zp->Hue(), k.h == 0 ? 0 : 0.4f) << k.what;
    }
}

TEST_F(ColorControls, PickerSetColorMovesTheLinkedQuad)
{
    auto* q = Add<TvgColorQuad>(0, 0, 100, 100);
    auto* p = Add<TvgColorPicker>(0, 0, 20, 100);
    // Starting away from red makes the hue 0 below a result of SetColor and not the initial value.
    p->SetHue(0.6f);
    p->SetColorQuad(q);
    p->SetColor(0x80FF0000);
    EXPECT_EQ(p->Hue(), 0);
    EXPECT_EQ(q->Hue(), 0);
    EXPECT_EQ(q->Alpha(), 128.0f / 255);
    EXPECT_EQ(q->Sat(), 1);
    EXPECT_EQ(q->Lum(), 0.5f);
    // The alpha 0x80 went to the quad; the picker's own answer is opaque.
    EXPECT_EQ(p->GetColor(), 0xFFFF0000u);
    // Hit tests: the markers may stick out by 5.
    EXPECT_TRUE(q->PointInObject(-4, 50));
    EXPECT_FALSE(q->PointInObject(-6, 50));
    // The picker's margin lies along its height: x -1 misses, while y 104 hits although the picker
    // ends at 100.
    EXPECT_FALSE(p->PointInObject(-1, 50));
    EXPECT_TRUE(p->PointInObject(10, 104));
}

// A track bar style with a background shape for the generated ramp.
const char* RampStyle = R"(object TvgBackground
  object TvgVisualObject
    ResourceName = 'rampstyle'
    Align = vaContents
    object TvgRectangle
      ResourceName = 'background'
      Align = vaContents
      Stroke.Style = vgBrushNone
    end
  end
end
)";

TEST_F(ColorControls, RampTrackBarsFillTheirBackground)
{
    auto style = StyleFromText(RampStyle);
    ASSERT_NE(style->Root(), nullptr) << style->ReadError();
    ControlScene s(style.get(), 200, 200);
    TvgBackground r(nullptr);
    r.SetBounds(0, 0, 200, 200);
    s.SetRoot(&r);
    // Puts a bar into the scene before applying its resource, because the name "rampstyle" is
    // looked up in the style the scene holds at that moment.
    auto make = [&](TvgBitmapTrackBar* t, TvgOrientation o, float W, float H) {
        t->SetOrientation(o);
        t->SetBounds(0, 0, W, H);
        r.AddObject(t);
        t->SetResource("rampstyle");
        t->ApplyResource();
        return t;
    };
    auto* hue = make(new TvgHueTrackBar(nullptr), vgVertical, 15, 100);
    ASSERT_NE(hue->Bitmap(), nullptr);
    EXPECT_EQ(hue->Bitmap()->Width(), 15);
    EXPECT_EQ(hue->Bitmap()->GetPixels(7, 0), vgColorToPixel(vgHSLtoRGB(0, 0.9f, 0.5f)));  // top: hue 0
    // Row 50 of 100 stands for hue 0.5. The ramp is drawn with saturation 0.9 and lightness 0.5,
    // and the expected colour is converted to the bitmap's pixel form before comparing.
    EXPECT_EQ(hue->Bitmap()->GetPixels(7, 50), vgColorToPixel(vgHSLtoRGB(0.5f, 0.9f, 0.5f)));
    EXPECT_EQ(hue->Value(), 0.5f);
    for (TvgOrientation o : {vgHorizontal, vgVertical}) {
        auto* a = make(new TvgAlphaTrackBar(nullptr), o, 100, 100);
        ASSERT_NE(a->Bitmap(), nullptr);
        const uint32_t left = a->Bitmap()->GetPixels(1, 50), right = a->Bitmap()->GetPixels(98, 50);
        EXPECT_EQ(left & 0xFF, 0xFFu) << "checkerboard shows at the transparent end";
        EXPECT_EQ(right, 0xFFFFFFFFu) << "white at the opaque end";
        EXPECT_LT(a->Bitmap()->GetPixels(1, 4) & 0xFF, 0xFFu) << "grey cells on the left";
        // Two rows of one column are equal only if the ramp does not change with y, which has to
        // hold for the vertical bar too.
        EXPECT_EQ(a->Bitmap()->GetPixels(50, 1), a->Bitmap()->GetPixels(50, 90)) << "ramp runs left to right";
    }
    auto* bw = make(new TvgBWTrackBar(nullptr), vgHorizontal, 100, 10);
    EXPECT_EQ(bw->Bitmap()->GetPixels(50, 5), vgColorToPixel(0xFF808080));  // 127.5 rounds to 128
    // Only the initial values are read here, so this bar gets no parent and has to be deleted by
    // hand.
    auto* hud = new TvgHudBWTrackBar(nullptr);
    EXPECT_EQ(hud->Max(), 100);
    EXPECT_EQ(hud->Value(), 0);
    delete hud;

    // Without a background part the style keeps its look and no bitmap is made.
    auto plain =
        StyleFromText("object TvgBackground\n  object TvgVisualObject\n    ResourceName = 'rampstyle'\n  end\nend\n");
    s.style = plain.get();
    // (nor does the default style, whose track bar style has one, stand in by the class name)
    vgSetDefaultStyleSource([] { return std::string("object TvgBackground\nend\n"); });
    auto* none = make(new TvgHueTrackBar(nullptr), vgHorizontal, 100, 15);
    // The style source is shared beyond this test, so it is put back before the check; later users
    // of the default style would otherwise get the empty one.
    vgSetDefaultStyleSource([] { return vgDefaultStyleText(); });
    EXPECT_EQ(none->Bitmap(), nullptr);
    // plain is declared after r and so is destroyed before it. Deleting the children here lets the
    // bars go while both styles still exist.
    r.DeleteChildren();
}

// Gives the tests an editor whose events are counted, a way to load stops and a way to read their
// offsets back.
class GradientEditor : public ColorControls {
protected:
    void SetUp() override
    {
        ColorControls::SetUp();
        g = Add<TvgGradientEdit>(0, 0, 220, 30);  // strip 10..210, markers at y 20..30
        g->OnChange = [this](TPersistent*) { ++changes; };
        g->OnSelectPoint = [this](TPersistent*) { ++selects; };
    }
    // Turns an offset into an x on the strip, which is 200 wide and starts at 10: offset 0.5 lies
    // at x 110.
    float XOf(float Offset) const { return 200 * Offset + 10; }
    void Stops(std::initializer_list<std::pair<TvgColor, float>> L)
    {
        TvgGradient gr;
        // A new gradient already has two stops, black and white, which would otherwise mix with
        // the given ones.
        gr.Points().Clear();
        for (auto [c, o] : L) {
            auto* p = static_cast<TvgGradientPoint*>(gr.Points().Add());
            p->IntColor = c;
            p->Offset = o;
        }
        g->SetGradient(gr);
        // Loading may fire the events itself, so the counters start again from 0 for what the test
        // does next.
        changes = selects = 0;
    }
    // Reads in the order of the collection, so comparing with a list checks the order of the stops
    // as well as their offsets.
    std::vector<float> Offsets() const
    {
        std::vector<float> v;
        for (int i = 0; i < g->Gradient().Points().Count(); ++i)
            v.push_back(g->Gradient().Points().GetPoint(i)->Offset);
        return v;
    }
    TvgGradientEdit* g;
    int changes = 0, selects = 0;
};

TEST_F(GradientEditor, ClickOnTheStripAddsAStop)
{
    g->MouseDown(mbLeft, ssLeft, XOf(0.5f), 10);
    ASSERT_EQ(g->Gradient().Points().Count(), 3);
    // The new stop takes the gradient's colour at that place: halfway from black to white is
    // 127.5, which is cut to 127 (0x7F) here.
    EXPECT_EQ(g->Gradient().Points().GetPoint(1)->IntColor, 0xFF7F7F7Fu);
    EXPECT_EQ(g->Gradient().Points().GetPoint(1)->Offset, 0.5f);
    EXPECT_EQ(g->CurrentPoint(), 1);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(changes, 1);
    g->MouseUp(mbLeft, ssLeft, XOf(0.5f), 10);

    // The strip ends at x 210, and a press exactly on y 0 does not count as inside. Offset 0.3 has
    // no stop, so the press in the marker band finds no marker to take hold of.
    struct {
        const char* what;
        float x, y;
    } nothing[] = {
        {"at the last stop's offset", XOf(1), 10},
        {"beyond the strip's right end", 219, 10},
        {"on the top edge", XOf(0.3f), 0},
        {"in the marker band", XOf(0.3f), 21},
    };
    for (const auto& k : nothing) {
        g->MouseDown(mbLeft, ssLeft, k.x, k.y);
        g->MouseUp(mbLeft, ssLeft, k.x, k.y);
        EXPECT_EQ(g->Gradient().Points().Count(), 3) << k.what;
    }
}

TEST_F(GradientEditor, DraggingKeepsTheStopsInOrder)
{
    Stops({{0xFFFF0000, 0}, {0xFF00FF00, 0.5f}, {0xFF0000FF, 1}});
    g->MouseDown(mbLeft, ssLeft, XOf(0), 25);
    EXPECT_EQ(g->CurrentPoint(), 0);
    EXPECT_TRUE(g->Moving());
    // The deltas are 0, so the position alone moves the stop: x 150 gives (150 - 10) / 200 = 0.7,
    // past the middle stop at 0.5.
    g->MouseMove(ssLeft, XOf(0.7f), 25, 0, 0);
    EXPECT_EQ(g->CurrentPoint(), 1);  // swapped with the middle stop, still selected
    EXPECT_EQ(g->Gradient().Points().GetPoint(1)->IntColor, 0xFFFF0000u);
    EXPECT_EQ(Offsets(), (std::vector<float>{0.5f, 0.7f, 1}));
    g->MouseUp(mbLeft, ssLeft, XOf(0.7f), 25);
    EXPECT_FALSE(g->Moving());
}

TEST_F(GradientEditor, DraggingAwayDeletesOnlyBelow)
{
    // The editor is 30 high, so the limits are y 40 below and y -10 above. After the deletion at y
    // 45 the selection falls back from stop 1 to stop 0.
    struct Case {
        const char* what;
        float releaseY;
        int count, current;
    } cases[] = {
        {"released more than 10 below", 45, 2, 0},
        {"released more than 10 above", -15, 3, 1},
        {"released just below", 38, 3, 1},
    };
    for (const Case& k : cases) {
        Stops({{0xFFFF0000, 0}, {0xFF00FF00, 0.5f}, {0xFF0000FF, 1}});
        // Selecting stop 0 first means that the press itself has to select stop 1.
        g->SetCurrentPoint(0);
        g->MouseDown(mbLeft, ssLeft, XOf(0.5f), 25);
        g->MouseMove(ssLeft, XOf(0.5f), k.releaseY, 0, 0);
        // The marker is hidden on both sides during the drag, but above the editor this is no
        // deletion: the release at y -15 brings it back.
        EXPECT_EQ(g->CurrentPointInvisible(), k.releaseY < -10 || k.releaseY > 40) << k.what;
        g->MouseUp(mbLeft, ssLeft, XOf(0.5f), k.releaseY);
        EXPECT_FALSE(g->CurrentPointInvisible()) << k.what;
        EXPECT_EQ(g->Gradient().Points().Count(), k.count) << k.what;
        EXPECT_EQ(g->CurrentPoint(), k.current) << k.what;
    }
}

TEST_F(GradientEditor, SelectionStaysWithinAssignedStops)
{
    auto* p = Add<TvgColorPicker>(0, 0, 20, 100);
    Stops({{0xFFFF0000, 0}, {0xFF00FF00, 0.3f}, {0xFF0000FF, 0.6f}, {0xFFFFFFFF, 1}});
    g->SetCurrentPoint(3);
    // Index 3 does not exist among two stops, so the selection is brought down to the last one, 1.
    Stops({{0xFF000000, 0}, {0xFF00FF00, 1}});
    EXPECT_EQ(g->CurrentPoint(), 1);
    g->SetColorPicker(p);  // shows the selected stop: green
    EXPECT_NEAR(p->Hue(), 1.0f / 3, 1e-6);
    g->MouseDown(mbLeft, ssLeft, XOf(1), 25);
    g->MouseMove(ssLeft, XOf(0.2f), 25, 0, 0);
    g->MouseUp(mbLeft, ssLeft, XOf(0.2f), 25);
    EXPECT_EQ(Offsets(), (std::vector<float>{0, 0.2f}));
    // An index past the stops gives an empty rectangle and no access outside the collection.
    EXPECT_EQ(g->GetPointRect(5).Right, 0);

    g->SetCurrentPoint(7);  // past the stops: the last one
    EXPECT_EQ(g->CurrentPoint(), 1);
    // A shorter gradient given through the reference, as a designer does.
    Stops({{0xFFFF0000, 0}, {0xFF00FF00, 0.3f}, {0xFF0000FF, 0.6f}, {0xFFFFFFFF, 1}});
    g->SetCurrentPoint(3);
    selects = 0;
    TvgGradient two;  // black to white
    // This goes past SetGradient, so the editor has to learn of the change from the gradient
    // itself, bring the selection from 3 down to 1 and report it once.
    g->Gradient().Assign(two);
    EXPECT_EQ(g->CurrentPoint(), 1);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(p->Hue(), 0);  // the picker shows the white stop now selected
    // No stops at all: painting, a press on the strip and a drag find nothing to touch.
    TvgGradient none;
    none.Points().Clear();
    g->SetGradient(none);
    // Index 0 is also the answer for an empty gradient, so it does not prove that a stop exists.
    EXPECT_EQ(g->CurrentPoint(), 0);
    scene.PaintAll();
    g->MouseDown(mbLeft, ssLeft, XOf(0.5f), 10);
    // y 60 lies beyond the limit of 40, so the release that follows would be a deletion if a stop
    // were held.
    g->MouseMove(ssLeft, XOf(0.7f), 60, 0, 0);
    g->MouseUp(mbLeft, ssLeft, XOf(0.7f), 60);
    EXPECT_EQ(g->Gradient().Points().Count(), 0);
}

TEST_F(ColorControls, PanelKeepsTheColourText)
{
    auto* p = Add<TvgColorPanel>(0, 0, 150, 150);
    auto* box = Add<TvgColorBox>(0, 0, 20, 20);
    EXPECT_EQ(p->GetColor(), "#FFFFFFFF");
    int changes = 0;
    p->OnChange = [&](TPersistent*) { ++changes; };
    p->SetColorBox(box);
    p->SetColor("#80FF0000");
    // One assignment moves hue, saturation, lightness and alpha, yet it counts as a single change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(p->ColorQuad()->Hue(), 0);
    EXPECT_EQ(p->ColorQuad()->Sat(), 1);
    EXPECT_EQ(p->ColorQuad()->Lum(), 0.5f);
    EXPECT_EQ(p->ColorQuad()->Alpha(), 128.0f / 255);
    EXPECT_EQ(p->GetColor(), "#80FF0000");
    EXPECT_EQ(box->Color(), 0x80FF0000u);
    // Text that is no colour keeps the colour; six digits are opaque.
    for (const char* bad : {"hello", "", "#12"}) {
        p->SetColor(bad);
        EXPECT_EQ(p->GetColor(), "#80FF0000") << '"' << bad << '"';
    }
    EXPECT_EQ(changes, 1);
    p->SetColor("#0000FF");
    EXPECT_EQ(p->GetColor(), "#FF0000FF");
    p->SetUseAlpha(false);
    EXPECT_FALSE(p->AlphaTrack()->Visible());
    p->SetColor("blue");
    EXPECT_EQ(p->GetColor(), "#FF0000FF");
    // Hiding the alpha track does not force the colour opaque: 0x40 is kept as given.
    p->SetColor("#400000FF");
    EXPECT_EQ(p->GetColor(), "#400000FF");  // the alpha stays part of the colour
}

TEST_F(ColorControls, EventsAndFocusSettingsArePublished)
{
    struct Case {
        const TClassInfo& cls;
        const char* event;
    } cases[] = {
        {TvgColorQuad::StaticClassInfo(), "OnChange"},         {TvgGradientEdit::StaticClassInfo(), "OnChange"},
        {TvgGradientEdit::StaticClassInfo(), "OnSelectPoint"}, {TvgColorPanel::StaticClassInfo(), "OnChange"},
        {TvgComboColorBox::StaticClassInfo(), "OnChange"},
    };
    for (const Case& k : cases)
        EXPECT_NE(k.cls.FindEvent(k.event), nullptr) << k.cls.Name() << "." << k.event;
    // The combo box's focus settings go through a stream.
    auto* c = Add<TvgComboColorBox>(0, 0, 60, 22);
    c->SetCanFocused(false);
    c->SetDisableFocusEffect(true);
    c->SetColor("#FF123456");
    // read holds the object and back merely points into it, so read has to stay in scope for the
    // checks.
    std::unique_ptr<TComponent> read = ThroughAStream(*c);
    auto* back = dynamic_cast<TvgComboColorBox*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->CanFocused());
    EXPECT_TRUE(back->DisableFocusEffect());
    EXPECT_EQ(back->Color(), "#FF123456");

    // A panel read from a stream brings its tracks in line with the colour once loaded.
    auto* p = Add<TvgColorPanel>(0, 0, 150, 150);
    p->SetColor("#80FF0000");
    std::unique_ptr<TComponent> readPanel = ThroughAStream(*p);
    auto* panel = dynamic_cast<TvgColorPanel*>(readPanel.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetColor(), "#80FF0000");
    EXPECT_EQ(panel->HueTrack()->Value(), 0);
    EXPECT_FLOAT_EQ(panel->AlphaTrack()->Value(), 128.0f / 255);
}

TEST_F(ColorControls, ComboBoxTextAndDropDown)
{
    // A box that never changed colour shows the text of its colour when it drops down.
    auto* fresh = Add<TvgComboColorBox>(0, 30, 60, 22);
    fresh->DropDown();
    EXPECT_EQ(fresh->ColorText()->Text(), fresh->Color());
    // Guards the comparison above, which two empty texts would also pass.
    EXPECT_FALSE(fresh->Color().empty());
    fresh->DropDown();

    auto* c = Add<TvgComboColorBox>(0, 0, 60, 22);
    int changes = 0;
    c->OnChange = [&](TPersistent*) { ++changes; };
    c->ColorText()->SetText("#ff00ff00");
    c->ColorText()->OnChange(c->ColorText());  // what Enter after an edit sends
    EXPECT_EQ(c->Color(), "#FF00FF00");
    EXPECT_EQ(c->ColorText()->Text(), "#FF00FF00");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c->GetData().ToString(), "#FF00FF00");
    // 0xFF0000FF is too large for a signed 32-bit integer, so it is passed as a 64-bit one and
    // stays positive.
    c->SetData(TVariant(int64_t(0xFF0000FF)));
    EXPECT_EQ(c->Color(), "#FF0000FF");
    // Typed text that is no colour keeps the colour; the box shows it again, marked to be typed over.
    changes = 0;
    for (const char* bad : {"#12", "", "#"}) {
        c->ColorText()->SetText(bad);
        c->ColorText()->OnChange(c->ColorText());
        EXPECT_EQ(c->Color(), "#FF0000FF") << '"' << bad << '"';
        EXPECT_EQ(c->ColorText()->Text(), "#FF0000FF");
        // Nine characters are the whole text, "#" and eight digits, so the next key typed replaces
        // it.
        EXPECT_EQ(c->ColorText()->SelLength(), 9);
    }
    EXPECT_EQ(changes, 0);
    c->ColorText()->SetText("#00ff00");
    c->ColorText()->OnChange(c->ColorText());
    EXPECT_EQ(c->Color(), "#FF00FF00");
    c->ColorText()->SetText("336699");  // without "#"
    c->ColorText()->OnChange(c->ColorText());
    EXPECT_EQ(c->Color(), "#FF336699");

    // Both looks of the drop-down part are in the default style.
    TvgObject* def = LoadDefaultStyleRoot();
    ASSERT_NE(def, nullptr);
    for (const char* name : {"combopopupstyle", "hudcombopopupstyle", "comboboxstyle", "hudcomboboxstyle"})
        EXPECT_NE(def->FindResource(name), nullptr) << name;
    EXPECT_FALSE(c->IsOpen());
    c->MouseDown(mbLeft, ssLeft, 5, 5);
    EXPECT_TRUE(c->IsOpen());
    EXPECT_EQ(c->Popup()->Placement(), vgPlacementBottom);
    // DropDown toggles: it closes the list that the press opened, and the next call opens it
    // again.
    c->DropDown();
    EXPECT_FALSE(c->IsOpen());
    c->DropDown();
    EXPECT_TRUE(c->IsOpen());
}

}  // namespace
