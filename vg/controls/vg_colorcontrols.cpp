/*
 * Implements the controls for picking and editing colours: track bars over a painted ramp, a
 * saturation and luminance field, a hue strip, a gradient editor, and a panel and drop-down that
 * combine them. Colours are edited as hue, saturation, luminance and alpha fractions from 0 to 1
 * and converted to ARGB for drawing and reporting. Changes flow one way through the links: a strip
 * or track sets the quad, the quad reports to its owner, and the owner updates the preview box,
 * text and OnChange. Links to other components are guarded by free notifications. Ramps are drawn
 * into bitmaps that are kept between paints.
 */
#include "vg_colorcontrols.h"

#include <algorithm>
#include <cmath>

#include "vg_colortext.h"
#include "vg_popup_press.h"
#include "vg_registry.h"
#include "vg_scrollclasses.h"
#include "vg_shapes.h"

namespace {

// The setters and the gradient's offsets rely on this for their 0 to 1 range, so drags may hand in
// positions outside the control.
float Clamp01(float V) { return V < 0 ? 0 : (V > 1 ? 1 : V); }

int Trunc(float V) { return int(V); }

// Halves to the even neighbour, as every rounding of the colour controls.
int RoundEven(double V) { return int(std::nearbyint(V)); }

// Makes no bounds check; callers loop within the bitmap's own size. The colour is converted
// because a scanline holds pixels, not TvgColor values.
void PutPixel(TvgBitmap& B, int X, int Y, TvgColor C) { B.GetScanline(Y)[X] = vgColorToPixel(C); }

// A light checkerboard under see-through colours: cells of Cell units, counted from the origin,
// filled where column + row is odd, inside the clip R.
void Checkerboard(TvgCanvas& C, const TvgRect& R, float CountW, float CountH, float Cell, float Opacity) {
    // Saved so that the clip set next ends with this function and does not cut what the caller
    // draws afterwards.
    const uint32_t state = C.SaveCanvas();
    C.IntersectClipRect(R);
    C.Stroke().SetStyle(vgBrushNone);
    C.Fill().SetStyle(vgBrushSolid);
    C.Fill().SetSolidColor(0xFFFFFFFF);
    C.FillRect(R, 0, 0, AllCorners, Opacity);
    C.Fill().SetSolidColor(0xFFD3D3D3);
    // The count runs one cell past the truncated quotient so that a partly visible last cell is
    // drawn: a width of 12 with cells of 5 gives columns 0 to 3, reaching 20, and the clip cuts
    // the rest. As cells start at the origin and not at R, CountW and CountH must be large enough
    // to reach R's far edges.
    for (int col = 0; col <= Trunc(CountW / Cell) + 1; ++col)
        for (int row = 0; row <= Trunc(CountH / Cell) + 1; ++row)
            if ((col + row) % 2 == 1)
                C.FillRect(vgRect(col * Cell, row * Cell, col * Cell + Cell, row * Cell + Cell), 0, 0, AllCorners,
                           Opacity);
    C.RestoreCanvas(state);
}

// The marker of the quad and the hue strip: black ring, white ring, filled with Color.
void Marker(TvgCanvas& C, TvgPoint P, TvgColor Color, float Opacity) {
    // Starts as an empty rectangle on P and grows to a radius of 5; the two insets then give radii
    // of 4 for the white ring and 3 for the filled centre. The two rings keep the marker visible
    // on dark and on light colours. The hit areas and repaint rectangles of the quad and the strip
    // allow for this radius.
    TvgRect r = vgRect(P.X, P.Y, P.X, P.Y);
    vgInflateRect(r, 5, 5);
    C.Stroke().SetStyle(vgBrushSolid);
    C.StrokeThickness = 1;
    C.Stroke().SetSolidColor(0xFF000000);
    C.DrawEllipse(r, Opacity);
    vgInflateRect(r, -1, -1);
    C.Stroke().SetSolidColor(0xFFFFFFFF);
    C.DrawEllipse(r, Opacity);
    vgInflateRect(r, -1, -1);
    C.Fill().SetStyle(vgBrushSolid);
    C.Fill().SetSolidColor(Color);
    C.FillEllipse(r, Opacity);
}

template <class C>
void AddFloat(TClassInfo& c, const char* Name, float (C::*Get)() const, void (C::*Set)(float), double Def) {
    // Writing the property goes through the member setter, so a value read from a form is clamped
    // and passed on just like one set in code.
    c.AddProperty<C>(
        Name, TPropKind::Float, [Get](const C& o) { return double((o.*Get)()); },
        [Set](C& o, const TVariant& v) { (o.*Set)(float(v.ToFloat())); }, Def);
}

template <class T>
const TClassInfo& Plain(const char* Name, const TClassInfo& Parent) {
    // There is one static for each T, filled by the first call. Later calls ignore their
    // arguments, so a class must be given the same name and parent each time, and the parent must
    // live as long as the program.
    static const TClassInfo info(Name, &Parent, TComponent::Factory<T>());
    return info;
}

}  // namespace

// ---------------------------------------------------------------- bitmap track bars

const TClassInfo& TvgBitmapTrackBar::StaticClassInfo() {
    static const TClassInfo info("TvgBitmapTrackBar", &TvgTrackBar::StaticClassInfo(),
                                 TComponent::Factory<TvgBitmapTrackBar>());
    return info;
}

TvgBitmapTrackBar::TvgBitmapTrackBar(TComponent* AOwner) : TvgTrackBar(AOwner) { SetResource("trackbarstyle"); }

TvgBitmapTrackBar::~TvgBitmapTrackBar() = default;

void TvgBitmapTrackBar::Realign() {
    // The inherited call comes first because it may resize the background, and the ramp is
    // measured from that size.
    TvgTrackBar::Realign();
    UpdateBitmap();
}

void TvgBitmapTrackBar::ApplyStyleParts() {
    TvgTrackBar::ApplyStyleParts();
    // A style without this part leaves FBackground null, and UpdateBitmap then does nothing.
    if (auto* s = dynamic_cast<TvgShape*>(FindResource("background"))) {
        FBackground = s;
        UpdateBitmap();
    }
}

void TvgBitmapTrackBar::FreeStyleParts() {
    FBackground = nullptr;  // the ramp stays: a style of the same size takes it again
    TvgTrackBar::FreeStyleParts();
}

void TvgBitmapTrackBar::UpdateBitmap() {
    if (!FBackground) return;
    const int w = Trunc(FBackground->Width()), h = Trunc(FBackground->Height());
    // Only a changed whole-pixel size discards the ramp: widths of 150.2 and 150.7 both truncate
    // to 150 and share one bitmap. This keeps repeated realigning cheap.
    if (FBitmap && (FBitmap->Width() != w || FBitmap->Height() != h)) FBitmap.reset();
    if (!FBitmap) {
        FBitmap = std::make_unique<TvgBitmap>(w, h);
        // An empty bitmap is not filled, so the FillBitmap overrides can count on both sides being
        // positive when they divide by them.
        if (w > 0 && h > 0) FillBitmap();
    }
    FBackground->Fill().SetStyle(vgBrushBitmap);
    FBackground->Fill().Bitmap().SetBitmap(FBitmap.get());
    Repaint();
}

const TClassInfo& TvgHueTrackBar::StaticClassInfo() {
    return Plain<TvgHueTrackBar>("TvgHueTrackBar", TvgBitmapTrackBar::StaticClassInfo());
}

TvgHueTrackBar::TvgHueTrackBar(TComponent* AOwner) : TvgBitmapTrackBar(AOwner) {
    // With a maximum of 1 the track's value is itself the hue fraction, which TvgColorPanel passes
    // to its quad without scaling.
    SetMax(1);
    SetValue(0.5f);
}

void TvgHueTrackBar::FillBitmap() {
    TvgBitmap& b = *FBitmap;
    const bool horz = Orientation() == vgHorizontal;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            // The position is a fraction of the length, from the left or from the top: column 50
            // of 200 gives hue 0.25. The last column gives 0.995, so the ramp stops just short of
            // the full turn.
            const float t = horz ? float(x) / b.Width() : float(y) / b.Height();
            PutPixel(b, x, y, vgHSLtoRGB(t, 0.9f, 0.5f));
        }
}

const TClassInfo& TvgAlphaTrackBar::StaticClassInfo() {
    return Plain<TvgAlphaTrackBar>("TvgAlphaTrackBar", TvgBitmapTrackBar::StaticClassInfo());
}

TvgAlphaTrackBar::TvgAlphaTrackBar(TComponent* AOwner) : TvgBitmapTrackBar(AOwner) {
    // Starts at 1, which is fully opaque.
    SetMax(1);
    SetValue(1);
}

void TvgAlphaTrackBar::FillBitmap() {
    TvgBitmap& b = *FBitmap;
    // Squares of 3 pixels, grey where exactly one of the two cell numbers is odd. Pixel (4, 1)
    // lies in cell (1, 0) and is grey; pixel (4, 4) lies in cell (1, 1) and is white.
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            PutPixel(b, x, y, ((x / 3) % 2 == 1) != ((y / 3) % 2 == 1) ? 0xFFA0A0A0 : 0xFFFFFFFF);
    TvgCanvas* c = b.GetCanvas();
    // When no scene can be begun, the bare checkerboard remains as the ramp.
    if (!c || !c->BeginScene()) return;
    // The wash goes from see-through white to solid white, so the squares fade out towards the
    // opaque end. Both stops are white so that only the opacity changes along the way.
    c->Fill().SetStyle(vgBrushGradient);
    TvgGradient& g = c->Fill().Gradient();
    g.Points().GetPoint(0)->SetColor("#00FFFFFF");
    g.Points().GetPoint(1)->SetColor("#FFFFFFFF");
    g.StopPosition().SetPoint(vgPoint(1, 0));
    c->FillRect(vgRect(0, 0, b.Width(), b.Height()), 0, 0, AllCorners, 1);
    c->EndScene();
}

const TClassInfo& TvgBWTrackBar::StaticClassInfo() {
    return Plain<TvgBWTrackBar>("TvgBWTrackBar", TvgBitmapTrackBar::StaticClassInfo());
}

TvgBWTrackBar::TvgBWTrackBar(TComponent* AOwner) : TvgBitmapTrackBar(AOwner) {
    SetMax(1);
    SetValue(0.5f);
}

void TvgBWTrackBar::FillBitmap() {
    TvgBitmap& b = *FBitmap;
    const bool horz = Orientation() == vgHorizontal;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const float t = horz ? float(x) / b.Width() : float(y) / b.Height();
            // Halves go to the even neighbour: t = 0.5 gives 127.5 and so grey 128. Since t stays
            // below 1, the result fits a byte.
            const auto g = uint8_t(RoundEven(t * 255.0));
            PutPixel(b, x, y, vgMakeColor(g, g, g, 255));
        }
}

const TClassInfo& TvgHudHueTrackBar::StaticClassInfo() {
    return Plain<TvgHudHueTrackBar>("TvgHudHueTrackBar", TvgHueTrackBar::StaticClassInfo());
}
// The base constructors have already set another style name; this later call replaces it, while
// the range and the ramp stay those of TvgHueTrackBar.
TvgHudHueTrackBar::TvgHudHueTrackBar(TComponent* AOwner) : TvgHueTrackBar(AOwner) { SetResource("hudtrackbarstyle"); }

const TClassInfo& TvgHudAlphaTrackBar::StaticClassInfo() {
    return Plain<TvgHudAlphaTrackBar>("TvgHudAlphaTrackBar", TvgAlphaTrackBar::StaticClassInfo());
}
TvgHudAlphaTrackBar::TvgHudAlphaTrackBar(TComponent* AOwner) : TvgAlphaTrackBar(AOwner) {
    SetResource("hudtrackbarstyle");
}

const TClassInfo& TvgHudBWTrackBar::StaticClassInfo() {
    return Plain<TvgHudBWTrackBar>("TvgHudBWTrackBar", TvgBitmapTrackBar::StaticClassInfo());
}
TvgHudBWTrackBar::TvgHudBWTrackBar(TComponent* AOwner) : TvgBitmapTrackBar(AOwner) { SetResource("hudtrackbarstyle"); }

// ---------------------------------------------------------------- colour box

const TClassInfo& TvgColorBox::StaticClassInfo() {
    return Plain<TvgColorBox>("TvgColorBox", TvgControl::StaticClassInfo());
}

void TvgColorBox::SetColor(TvgColor Value) {
    // An unchanged colour costs no repaint, which matters because owners push their colour here on
    // every change, even if it is the same.
    if (Value == FColor) return;
    FColor = Value;
    Repaint();
}

void TvgColorBox::Paint() {
    TvgCanvas* c = Canvas();
    if (!c) return;
    const float op = AbsoluteOpacity();
    const TvgRect r = vgRect(0, 0, Width(), Height());
    Checkerboard(*c, r, Width(), Height(), 5, op);
    // Checkerboard works with brushes of its own, so stroke and fill are set up again before the
    // colour is laid over it. An opaque colour hides the squares completely; a see-through one
    // lets them show.
    c->Stroke().SetStyle(vgBrushNone);
    c->Fill().SetStyle(vgBrushSolid);
    c->Fill().SetSolidColor(FColor);
    c->FillRect(r, 0, 0, AllCorners, op);
}

// ---------------------------------------------------------------- colour quad

const TClassInfo& TvgColorQuad::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgColorQuad;
        TClassInfo c("TvgColorQuad", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        AddFloat<C>(c, "Hue", &C::Hue, &C::SetHue, 0.0);
        AddFloat<C>(c, "Sat", &C::Sat, &C::SetSat, 0.0);
        AddFloat<C>(c, "Lum", &C::Lum, &C::SetLum, 0.0);
        AddFloat<C>(c, "Alpha", &C::Alpha, &C::SetAlpha, 1.0);
        // An object of another class turns into null in the cast and so clears the link.
        c.AddReference<C>(
            "ColorBox", [](const C& o) { return static_cast<TPersistent*>(o.FColorBox); },
            [](C& o, TPersistent* v) { o.SetColorBox(dynamic_cast<TvgColorBox*>(v)); });
        c.AddEvent<C>("OnChange", "TNotifyEvent", &C::OnChange);
        return c;
    }();
    return info;
}

// Capture keeps a drag going when the pointer leaves the control; the clamping setters then hold
// the value at the edge.
TvgColorQuad::TvgColorQuad(TComponent* AOwner) : TvgControl(AOwner) { SetAutoCapture(true); }

TvgColorQuad::~TvgColorQuad() {
    // Without this the box would later notify a quad that no longer exists.
    if (FColorBox) FColorBox->RemoveFreeNotification(this);
}

TvgColor TvgColorQuad::QuadColor() const {
    // The converted colour's own alpha byte is replaced by the quad's. An alpha of 0.5 gives
    // 127.5, rounded to 128, so the top byte is 0x80; the clamp in SetAlpha keeps the product
    // within a byte.
    return (vgHSLtoRGB(FHue, FSat, FLum) & 0x00FFFFFFu) | (uint32_t(RoundEven(FAlpha * 255.0)) << 24);
}

void TvgColorQuad::Changed(bool Repaints) {
    // The box is updated before the event, so a handler that looks at it finds the new colour.
    if (FColorBox) FColorBox->SetColor(QuadColor());
    if (OnChange) OnChange(this);
    if (Repaints) Repaint();
}

// Each setter compares with the stored value before clamping, so 1.7 set twice fires twice.
void TvgColorQuad::SetHue(float Value) {
    if (Value == FHue) return;
    FHue = Clamp01(Value);
    // The field's pixels depend on the hue, so the next Paint must build them again. Saturation
    // and luminance merely move the marker and keep the bitmap.
    FColorBitmap.reset();
    Changed(true);
}

void TvgColorQuad::SetSat(float Value) {
    if (Value == FSat) return;
    FSat = Clamp01(Value);
    Changed(true);
}

void TvgColorQuad::SetLum(float Value) {
    if (Value == FLum) return;
    FLum = Clamp01(Value);
    Changed(true);
}

void TvgColorQuad::SetAlpha(float Value) {
    if (Value == FAlpha) return;
    FAlpha = Clamp01(Value);
    // Paint draws the field and the marker without the quad's alpha, so the quad has nothing to
    // redraw.
    Changed(false);
}

void TvgColorQuad::SetColorBox(TvgColorBox* Value) {
    if (Value == FColorBox) return;
    // The old box is released before the new one is taken, so that just one box at a time reports
    // its end to this quad. The new box gets the current colour at once instead of waiting for the
    // next change.
    if (FColorBox) FColorBox->RemoveFreeNotification(this);
    FColorBox = Value;
    if (FColorBox) {
        FColorBox->FreeNotification(this);
        FColorBox->SetColor(QuadColor());
    }
}

void TvgColorQuad::Notification(TComponent* AComponent, TOperation Operation) {
    TvgControl::Notification(AComponent, Operation);
    // The box is being destroyed, so the pointer is dropped; Changed would otherwise write to it
    // on the next edit.
    if (Operation == TOperation::opRemove && AComponent == FColorBox) FColorBox = nullptr;
}

TvgRect TvgColorQuad::GetAbsoluteRect() {
    TvgRect r = TvgControl::GetAbsoluteRect();
    // A marker centred on an edge reaches 5 units outside the control. The rectangle is enlarged
    // by more than that so that the overhang belongs to the control's area.
    vgInflateRect(r, 11, 11);
    return r;
}

void TvgColorQuad::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
    // The press only arms the drag and changes no colour yet; the second press of a double click
    // does not arm it.
    if (Button == mbLeft && !(Shift & ssDouble)) FDown = true;
}

void TvgColorQuad::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgControl::MouseMove(Shift, X, Y, Dx, Dy);
    if (!FDown) return;
    // Y grows downwards while luminance grows upwards: at height 100, Y = 25 gives 0.75, and Y =
    // -10 gives 1.1, clamped to 1. The two setters report separately, so a diagonal move can fire
    // OnChange twice, first with the new luminance and the old saturation. A zero side is skipped
    // because it would be divided by.
    if (Height() != 0) SetLum(1 - Y / Height());
    if (Width() != 0) SetSat(X / Width());
}

void TvgColorQuad::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    // Replays the release point as a move, so a plain click without dragging picks a colour too.
    // It must run while FDown is still set, since MouseMove ignores the position otherwise.
    if (FDown) MouseMove(ssLeft, X, Y, 0, 0);
    FDown = false;
    TvgControl::MouseUp(Button, Shift, X, Y);
}

void TvgColorQuad::Paint() {
    TvgCanvas* c = Canvas();
    if (!c) return;
    const float op = AbsoluteOpacity();
    // The field is kept between paints because each pixel needs a colour conversion; SetHue
    // discards it. Saturation rises from 0 at the left, and luminance falls from 1 at the top. The
    // bitmap has whole-pixel sides and is stretched to the control's exact size when drawn.
    if (!FColorBitmap) {
        const int w = Trunc(Width()), h = Trunc(Height());
        FColorBitmap = std::make_unique<TvgBitmap>(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) PutPixel(*FColorBitmap, x, y, vgHSLtoRGB(FHue, float(x) / w, 1 - float(y) / h));
    }
    if (!FColorBitmap->IsEmpty())
        c->DrawBitmap(*FColorBitmap, vgRect(0, 0, FColorBitmap->Width(), FColorBitmap->Height()),
                      vgRect(0, 0, Width(), Height()), op, false);
    // This is the reverse of the mapping in MouseMove: at 200 by 100, saturation 0.5 and luminance
    // 0.75 put the marker at (100, 25).
    Marker(*c, vgPoint(FSat * Width(), (1 - FLum) * Height()), vgHSLtoRGB(FHue, FSat, FLum), op);
}

bool TvgColorQuad::PointInObject(float X, float Y) {
    const TvgPoint p = AbsoluteToLocal({X, Y});
    // The extra 5 units let the user grab the part of the marker that hangs over an edge.
    return p.X > -5 && p.X < Width() + 5 && p.Y > -5 && p.Y < Height() + 5;
}

// ---------------------------------------------------------------- hue picker

const TClassInfo& TvgColorPicker::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgColorPicker;
        TClassInfo c("TvgColorPicker", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        AddFloat<C>(c, "Hue", &C::Hue, &C::SetHue, 0.0);
        c.AddReference<C>(
            "ColorQuad", [](const C& o) { return static_cast<TPersistent*>(o.FColorQuad); },
            [](C& o, TPersistent* v) { o.SetColorQuad(dynamic_cast<TvgColorQuad*>(v)); });
        return c;
    }();
    return info;
}

TvgColorPicker::TvgColorPicker(TComponent* AOwner) : TvgControl(AOwner) { SetAutoCapture(true); }

TvgColorPicker::~TvgColorPicker() {
    if (FColorQuad) FColorQuad->RemoveFreeNotification(this);
}

void TvgColorPicker::SetColorQuad(TvgColorQuad* Value) {
    // Linking a quad does not change its hue; the quad follows from the next hue or colour given
    // to the picker.
    if (Value == FColorQuad) return;
    if (FColorQuad) FColorQuad->RemoveFreeNotification(this);
    FColorQuad = Value;
    if (FColorQuad) FColorQuad->FreeNotification(this);
}

void TvgColorPicker::Notification(TComponent* AComponent, TOperation Operation) {
    TvgControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FColorQuad) FColorQuad = nullptr;
}

void TvgColorPicker::SetHue(float Value) {
    if (Value == FHue) return;
    FHue = Clamp01(Value);
    // The quad receives the clamped value. Its own setter returns early when it already has that
    // hue, so no second report arises.
    if (FColorQuad) FColorQuad->SetHue(FHue);
    Repaint();
}

// The pure hue at full saturation and half luminance; the linked quad's saturation, luminance and
// alpha play no part in it.
TvgColor TvgColorPicker::GetColor() const { return vgHSLtoRGB(FHue, 1, 0.5f); }

void TvgColorPicker::SetColor(TvgColor Value) {
    float h, s, l;
    vgRGBtoHSL(Value, h, s, l);
    SetHue(h);
    // Without a quad there is nowhere to keep saturation, luminance and alpha, so just the hue of
    // the colour survives.
    if (!FColorQuad) return;
    FColorQuad->SetAlpha(float(Value >> 24) / 255);
    // Not redundant: SetHue above returns early when the picker already has this hue, and the quad
    // may have been moved to another one meanwhile. With the picker at 0.2 and the quad at 0.7, a
    // colour of hue 0.2 reaches the quad only through this line.
    FColorQuad->SetHue(h);
    FColorQuad->SetSat(s);
    FColorQuad->SetLum(l);
}

TvgRect TvgColorPicker::GetAbsoluteRect() {
    TvgRect r = TvgControl::GetAbsoluteRect();
    // The marker sits on the middle line, so it overhangs at the top and bottom ends, by its
    // radius of 5.
    vgInflateRect(r, 0, 5);
    return r;
}

void TvgColorPicker::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && !(Shift & ssDouble)) FDown = true;
}

void TvgColorPicker::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgControl::MouseMove(Shift, X, Y, Dx, Dy);
    // The top of the strip is hue 0 and the bottom is 1: at height 200, Y = 50 gives 0.25.
    // Positions beyond the ends are clamped by the setter.
    if (FDown && Height() != 0) SetHue(Y / Height());
}

void TvgColorPicker::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    if (FDown) MouseMove(ssLeft, X, Y, 0, 0);
    FDown = false;
    TvgControl::MouseUp(Button, Shift, X, Y);
}

void TvgColorPicker::Paint() {
    TvgCanvas* c = Canvas();
    if (!c) return;
    const float op = AbsoluteOpacity();
    if (!FHueBitmap) {
        const int w = Trunc(Width()), h = Trunc(Height());
        FHueBitmap = std::make_unique<TvgBitmap>(w, h);
        for (int y = 0; y < h; ++y) {
            // The hue is the same along a row, so it is converted once for each row and not for
            // each pixel.
            const TvgColor row = vgHSLtoRGB(float(y) / h, 0.9f, 0.5f);
            for (int x = 0; x < w; ++x) PutPixel(*FHueBitmap, x, y, row);
        }
    }
    if (!FHueBitmap->IsEmpty())
        c->DrawBitmap(*FHueBitmap, vgRect(0, 0, FHueBitmap->Width(), FHueBitmap->Height()),
                      vgRect(0, 0, Width(), Height()), op, false);
    // Uses the strip's own saturation of 0.9, so the marker's centre matches the row it stands on;
    // GetColor reports the full saturation instead.
    Marker(*c, vgPoint(Width() / 2, FHue * Height()), vgHSLtoRGB(FHue, 0.9f, 0.5f), op);
}

bool TvgColorPicker::PointInObject(float X, float Y) {
    const TvgPoint p = AbsoluteToLocal({X, Y});
    // The slack is vertical only, matching where the marker can overhang.
    return p.X > 0 && p.X < Width() && p.Y > -5 && p.Y < Height() + 5;
}

// ---------------------------------------------------------------- gradient editor

const TClassInfo& TvgGradientEdit::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgGradientEdit;
        TClassInfo c("TvgGradientEdit", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddReference<C>(
            "ColorPicker", [](const C& o) { return static_cast<TPersistent*>(o.FColorPicker); },
            [](C& o, TPersistent* v) { o.SetColorPicker(dynamic_cast<TvgColorPicker*>(v)); });
        c.AddEvent<C>("OnChange", "TNotifyEvent", &C::OnChange);
        c.AddEvent<C>("OnSelectPoint", "TNotifyEvent", &C::OnSelectPoint);
        return c;
    }();
    return info;
}

TvgGradientEdit::TvgGradientEdit(TComponent* AOwner) : TvgControl(AOwner), FGradient(std::make_unique<TvgGradient>()) {
    // Changes made directly through the gradient object arrive here too, so the selection, the
    // listeners and the picker stay in step with it.
    FGradient->OnChanged = [this](TPersistent* S) { DoChanged(S); };
    SetWidth(200);
    SetHeight(20);
    SetAutoCapture(true);
}

TvgGradientEdit::~TvgGradientEdit() {
    if (FColorPicker) FColorPicker->RemoveFreeNotification(this);
    // The handler captures this object, so it is taken off before the members are destroyed.
    FGradient->OnChanged = nullptr;
}

TvgGradientPoint* TvgGradientEdit::Current() const {
    return FCurrentPoint >= 0 ? FGradient->Points().GetPoint(FCurrentPoint) : nullptr;
}

void TvgGradientEdit::SetGradient(const TvgGradient& Value) {
    FGradient->Assign(Value);  // its change handler keeps the selection within the new stops
    KeepCurrentInStops();
}

// A gradient with fewer stops, given whole or changed through Gradient(), would otherwise leave the
// selection on a stop that is gone; the last stop is selected instead.
void TvgGradientEdit::KeepCurrentInStops() {
    const int last = FGradient->Points().Count() - 1;
    if (FCurrentPoint > last) SetCurrentPoint(std::max(last, 0));
}

void TvgGradientEdit::SetCurrentPoint(int Value) {
    const int last = FGradient->Points().Count() - 1;
    // Too large an index falls back to the last stop: 7 with three stops selects 2. A negative
    // value passes through and means that no stop is selected, in which case the picker is left
    // alone.
    if (Value > last) Value = std::max(last, 0);
    if (Value == FCurrentPoint) return;
    FCurrentPoint = Value;
    if (OnSelectPoint) OnSelectPoint(this);
    if (FColorPicker && Value >= 0)
        if (TvgGradientPoint* p = Current()) FColorPicker->SetColor(p->IntColor);
}

void TvgGradientEdit::UpdateGradient() {
    if (!FColorPicker || FCurrentPoint < 0) return;
    if (TvgGradientPoint* p = Current()) FColorPicker->SetColor(p->IntColor);
}

void TvgGradientEdit::SetColorPicker(TvgColorPicker* Value) {
    // There is no equality test here: setting the same picker again registers it anew and sends it
    // the selected stop's colour.
    if (FColorPicker) FColorPicker->RemoveFreeNotification(this);
    FColorPicker = Value;
    if (FColorPicker) {
        FColorPicker->FreeNotification(this);
        UpdateGradient();
    }
}

void TvgGradientEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TvgControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent && AComponent == FColorPicker) {
        FColorPicker = nullptr;  // it is going; no notification to take back
        SetColorPicker(nullptr);
    }
}

void TvgGradientEdit::DoChanged(TPersistent*) {
    // Comes first, because a handler of OnChange may ask for the selected stop, which must exist
    // by then. The picker is updated last and so shows the stop as the handlers left it.
    KeepCurrentInStops();
    if (OnChange) OnChange(this);
    UpdateGradient();
}

// The strip is inset by 10 units on both sides: at width 200, X = 55 gives 45 / 180 = 0.25.
// Positions in the margins are clamped to 0 or 1.
float TvgGradientEdit::OffsetAt(float X) const { return Clamp01((X - 10) / (Width() - 20)); }

TvgRect TvgGradientEdit::GetPointRect(int Index) const {
    TvgGradientPoint* p = FGradient->Points().GetPoint(Index);
    if (!p) return vgRect(0, 0, 0, 0);
    // The reverse of OffsetAt: offset 0.25 at width 200 gives x = 55 and a marker from 50 to 60,
    // standing in the lowest 10 units of the control.
    const float x = (Width() - 20) * p->Offset + 10;
    return vgRect(x - 5, Height() - 10, x + 5, Height());
}

namespace {
// Exchanges the contents while both stops keep their places in the list. An index that should
// follow a stop must therefore be moved by the caller.
void SwapStops(TvgGradientPoint& A, TvgGradientPoint& B) {
    std::swap(A.IntColor, B.IntColor);
    std::swap(A.Offset, B.Offset);
}
}  // namespace

void TvgGradientEdit::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
    FMoving = false;
    if (Button != mbLeft) return;
    TvgGradientPoints& pts = FGradient->Points();
    // Markers are tested in list order, so where two overlap, the one with the lower index is
    // taken.
    for (int i = 0; i < pts.Count(); ++i) {
        const TvgRect r = GetPointRect(i);
        if (X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom) {
            SetCurrentPoint(i);
            // SetCurrentPoint stays silent for the stop that is already selected, so this call is
            // what reports a press on it. A press on a different stop is reported by both.
            if (OnSelectPoint) OnSelectPoint(this);
            FMoving = true;
            Repaint();
            return;
        }
    }
    // New stops are made by pressing on the colour strip; the marker band below it, 10 units high,
    // reacts to markers only.
    if (!(Y > 0 && Y < Height() - 10)) return;
    const float o = OffsetAt(X);
    // Read before the list changes, so the new stop has the colour already shown there and adding
    // it does not visibly alter the gradient.
    const TvgColor c = FGradient->InterpolateColor(o);
    // Finds the first stop beyond the pressed offset: with stops at 0, 0.5 and 1, a press at 0.6
    // gives k = 2. The search begins at 1, so the first stop keeps its place, and a press at or
    // past the last stop's offset adds nothing.
    for (int k = 1; k < pts.Count(); ++k) {
        if (pts.GetPoint(k)->Offset <= o) continue;
        // Items are plain values: the new stop is added last and the stops from k on shift up.
        pts.Add();
        // Runs from the end down so that each stop is copied before it is overwritten. With A, B,
        // C and k = 1, C goes to slot 3 and B to slot 2, leaving slot 1 for the new stop.
        for (int i = pts.Count() - 1; i > k; --i) {
            pts.GetPoint(i)->IntColor = pts.GetPoint(i - 1)->IntColor;
            pts.GetPoint(i)->Offset = pts.GetPoint(i - 1)->Offset;
        }
        // At this moment slot k still holds the values of the stop that moved up, and the picker
        // may receive them; DoChanged below sends the final colour. FMoving stays false, so this
        // press does not drag the new stop.
        SetCurrentPoint(k);
        pts.GetPoint(k)->IntColor = c;
        pts.GetPoint(k)->Offset = o;
        Repaint();
        DoChanged(FGradient.get());
        return;
    }
}

void TvgGradientEdit::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgControl::MouseMove(Shift, X, Y, Dx, Dy);
    if (!(Shift & ssLeft) || !FMoving) return;
    TvgGradientPoints& pts = FGradient->Points();
    TvgGradientPoint* cur = Current();
    if (!cur) return;
    const int last = pts.Count() - 1;
    // A stop dragged more than 10 units above or below the control loses its marker in Paint. The
    // first and the last stop keep theirs wherever the pointer goes.
    FCurrentPointInvisible =
        (Y < -10 || Y > Height() + 10) && pts.Count() > 1 && FCurrentPoint != 0 && FCurrentPoint != last;
    cur->Offset = OffsetAt(X);
    // Keeps the offsets in ascending order while dragging. With stops at 0.2, 0.5 and 1, dragging
    // the first to 0.6 leaves 0.5 in slot 0 and 0.6 in slot 1, and the selection moves to slot 1
    // to stay with the dragged stop.
    if (FCurrentPoint < last && pts.GetPoint(FCurrentPoint + 1)->Offset < cur->Offset) {
        SwapStops(*cur, *pts.GetPoint(FCurrentPoint + 1));
        SetCurrentPoint(FCurrentPoint + 1);
    }
    // Reads the stop by index again, because the selection may just have moved and cur still
    // points to the slot it left.
    if (FCurrentPoint > 0 && pts.GetPoint(FCurrentPoint - 1)->Offset > pts.GetPoint(FCurrentPoint)->Offset) {
        SwapStops(*pts.GetPoint(FCurrentPoint), *pts.GetPoint(FCurrentPoint - 1));
        SetCurrentPoint(FCurrentPoint - 1);
    }
    Repaint();
    // The offset was written straight into the stop, so the change is announced by hand.
    DoChanged(FGradient.get());
}

void TvgGradientEdit::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseUp(Button, Shift, X, Y);
    FCurrentPointInvisible = false;
    TvgGradientPoints& pts = FGradient->Points();
    // Releasing a dragged stop more than 10 units below the control deletes it, provided another
    // stop remains.
    if (FMoving && Y > Height() + 10 && pts.Count() > 1 && Current()) {
        pts.Delete(FCurrentPoint);
        // The selection goes to the stop before the deleted one: deleting 2 selects 1. Deleting
        // the first stop gives -1, and the next line returns to 0; passing through -1 makes that a
        // real change, so the picker receives the colour of the new first stop.
        SetCurrentPoint(FCurrentPoint - 1);
        if (FCurrentPoint < 0) SetCurrentPoint(0);
        Repaint();
        DoChanged(FGradient.get());
    }
    FMoving = false;
}

void TvgGradientEdit::Paint() {
    TvgCanvas* c = Canvas();
    if (!c) return;
    const float op = AbsoluteOpacity();
    const float w = Width(), h = Height();
    // Made once, at the size of the first paint, and stretched to the strip afterwards. Its pixels
    // are computed on every paint, so a changed gradient needs no invalidation.
    if (!FBitmap) FBitmap = std::make_unique<TvgBitmap>(Trunc(w), Trunc(h - 10));
    const int bw = FBitmap->Width();
    for (int y = 0; y < FBitmap->Height(); ++y)
        for (int x = 0; x < bw; ++x) PutPixel(*FBitmap, x, y, FGradient->InterpolateColor(float(x) / bw));
    // The strip leaves 10 units free on both sides, so that markers at offsets 0 and 1 fit within
    // the width, and 10 below for the marker band.
    const TvgRect strip = vgRect(10, 0, w - 10, h - 10);
    Checkerboard(*c, strip, w, h, 10, op);
    c->Stroke().SetStyle(vgBrushSolid);
    c->StrokeThickness = 0;
    if (!FBitmap->IsEmpty()) c->DrawBitmap(*FBitmap, vgRect(0, 0, bw, FBitmap->Height()), strip, op, false);
    TvgGradientPoints& pts = FGradient->Points();
    for (int i = 0; i < pts.Count(); ++i) {
        if (i == FCurrentPoint && FCurrentPointInvisible) continue;
        TvgRect r = GetPointRect(i);
        vgInflateRect(r, -1, -1);
        c->Stroke().SetSolidColor(0xFF757575);
        c->Fill().SetStyle(vgBrushSolid);
        c->Fill().SetSolidColor(pts.GetPoint(i)->IntColor);
        c->FillEllipse(r, op);
        c->DrawEllipse(r, op);
        if (i == FCurrentPoint) {
            // An accent ring: it shows on the light page as well as over the stop's own colour.
            vgInflateRect(r, 1.5f, 1.5f);
            c->Stroke().SetSolidColor(0xFF1F6FD1);
            c->StrokeThickness = 2;
            c->DrawEllipse(r, op);
            // Put back so that the outlines of the stops drawn after this one do not take the
            // ring's thickness.
            c->StrokeThickness = 0;
        }
    }
}

// ---------------------------------------------------------------- colour panel

const TClassInfo& TvgColorPanel::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgColorPanel;
        TClassInfo c("TvgColorPanel", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "Color", TPropKind::String, [](const C& o) { return o.GetColor(); },
            [](C& o, const TVariant& v) { o.SetColor(v.ToString()); });
        c.AddReference<C>(
            "ColorBox", [](const C& o) { return static_cast<TPersistent*>(o.FColorBox); },
            [](C& o, TPersistent* v) { o.SetColorBox(dynamic_cast<TvgColorBox*>(v)); });
        c.AddProperty<C>(
            "UseAlpha", TPropKind::Boolean, [](const C& o) { return o.FUseAlpha; },
            [](C& o, const TVariant& v) { o.SetUseAlpha(v.ToBool()); }, true);
        c.AddEvent<C>("OnChange", "TNotifyEvent", &C::OnChange);
        return c;
    }();
    return info;
}

namespace {
template <class T>
T* InnerPart(TvgObject* Parent, TComponent* Owner) {
    // The part belongs to Owner, which frees it, while Parent decides where it is shown; the two
    // differ for parts inside a popup. It is not stored, because the owner's constructor makes it
    // again when a form is loaded.
    auto* t = new T(Owner);
    t->SetParent(Parent);
    t->SetStored(false);
    t->SetLocked(true);
    return t;
}
}  // namespace

TvgColorPanel::TvgColorPanel(TComponent* AOwner) : TvgControl(AOwner) {
    SetWidth(150);
    SetHeight(150);
    FAlphaTrack = InnerPart<TvgAlphaTrackBar>(this, this);
    FAlphaTrack->SetAlign(vaBottom);
    FAlphaTrack->SetHeight(15);
    // The 15 units at the right match the hue track's width, so the alpha track ends where the hue
    // track's column begins.
    FAlphaTrack->Padding()->SetRect(vgRect(0, 0, 15, 0));
    FAlphaTrack->SetDisableFocusEffect(true);
    FAlphaTrack->OnChange = [this](TPersistent* S) { AlphaTrackChange(S); };
    FHueTrack = InnerPart<TvgHueTrackBar>(this, this);
    FHueTrack->SetAlign(vaRight);
    FHueTrack->SetWidth(15);
    FHueTrack->SetOrientation(vgVertical);
    FHueTrack->SetDisableFocusEffect(true);
    FHueTrack->OnChange = [this](TPersistent* S) { HueTrackChange(S); };
    FColorQuad = InnerPart<TvgColorQuad>(this, this);
    FColorQuad->SetAlign(vaClient);
    FColorQuad->Padding()->SetRect(vgRect(5, 5, 3, 3));
    FColorQuad->OnChange = [this](TPersistent* S) { QuadChange(S); };
    // Must come last, because SetColor writes to the quad and both tracks. OnChange has no handler
    // yet, so the starting colour goes unreported.
    SetColor("#FFFFFFFF");
}

std::string TvgColorPanel::GetColor() const {
    const TvgColorQuad& q = *FColorQuad;
    // The panel has no colour field of its own; the quad's four values are the colour. The text is
    // built from them on each call, so it may differ slightly from the text that was set, through
    // rounding.
    return vgColorToStr(vgApplyOpacity(vgHSLtoRGB(q.Hue(), q.Sat(), q.Lum()), q.Alpha()));
}

void TvgColorPanel::SetColor(const std::string& Value) {
    // Text that is no colour keeps the colour the panel has.
    const std::optional<TvgColor> read = vgTryStrToColor(Value);
    if (!read) return;
    const TvgColor c = *read;
    // The parts are set one after another, and their changes reach QuadChange with a mixture of
    // old and new values. With the handler put aside, listeners do not see those colours. It is
    // cleared explicitly because a moved-from function object has no defined content.
    TNotifyEvent saved = std::move(OnChange);
    OnChange = nullptr;
    float h, s, l;
    vgRGBtoHSL(c, h, s, l);
    FColorQuad->SetLum(l);
    FColorQuad->SetSat(s);
    // Hue and alpha are set on the tracks, whose handlers pass them on to the quad, so the thumbs
    // and the quad move together.
    FHueTrack->SetValue(h);
    FAlphaTrack->SetValue(float(c >> 24) / 255);
    OnChange = std::move(saved);
    // One report for the finished colour, made even if it equals the old one; while loading it is
    // left to Loaded.
    if (!IsLoading()) QuadChange(this);
}

void TvgColorPanel::AlphaTrackChange(TPersistent*) { FColorQuad->SetAlpha(FAlphaTrack->Value()); }

void TvgColorPanel::HueTrackChange(TPersistent*) { FColorQuad->SetHue(FHueTrack->Value()); }

void TvgColorPanel::QuadChange(TPersistent*) {
    // Works from the reported colour, so the box shows what a reader of Color gets, alpha
    // included.
    if (FColorBox) FColorBox->SetColor(vgStrToColor(GetColor()));
    if (OnChange) OnChange(this);
}

void TvgColorPanel::SetColorBox(TvgColorBox* Value) {
    if (Value == FColorBox) return;
    if (FColorBox) FColorBox->RemoveFreeNotification(this);
    FColorBox = Value;
    if (FColorBox) {
        FColorBox->FreeNotification(this);
        FColorBox->SetColor(vgStrToColor(GetColor()));
    }
}

void TvgColorPanel::SetUseAlpha(bool Value) {
    if (Value == FUseAlpha) return;
    FUseAlpha = Value;
    // Only the track is hidden. The alpha the colour has stays in force and still appears in the
    // text of GetColor.
    FAlphaTrack->SetVisible(Value);
}

void TvgColorPanel::Loaded() {
    TvgControl::Loaded();
    // SetColor made no report of its own during loading. Setting the colour to itself now brings
    // the tracks in line with the quad and tells the box and the listeners once.
    SetColor(GetColor());
}

void TvgColorPanel::Notification(TComponent* AComponent, TOperation Operation) {
    TvgControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent && AComponent == FColorBox) FColorBox = nullptr;
}

// ---------------------------------------------------------------- combo colour box

const TClassInfo& TvgComboColorBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgComboColorBox;
        TClassInfo c("TvgComboColorBox", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "CanFocused", TPropKind::Boolean, [](const C& o) { return o.CanFocused(); },
            [](C& o, const TVariant& v) { o.SetCanFocused(v.ToBool()); }, true);
        c.AddProperty<C>(
            "DisableFocusEffect", TPropKind::Boolean, [](const C& o) { return o.DisableFocusEffect(); },
            [](C& o, const TVariant& v) { o.SetDisableFocusEffect(v.ToBool()); }, false);
        c.AddProperty<C>(
            "Color", TPropKind::String, [](const C& o) { return o.Color(); },
            [](C& o, const TVariant& v) { o.SetColor(v.ToString()); });
        c.AddProperty<C>(
            "UseAlpha", TPropKind::Boolean, [](const C& o) { return o.UseAlpha(); },
            [](C& o, const TVariant& v) { o.SetUseAlpha(v.ToBool()); }, true);
        c.AddEvent<C>("OnChange", "TNotifyEvent", &C::OnChange);
        return c;
    }();
    return info;
}

TvgComboColorBox::TvgComboColorBox(TComponent* AOwner) : TvgControl(AOwner) {
    SetWidth(60);
    SetHeight(22);
    SetCanFocused(true);
    SetAutoCapture(true);
    SetResource("comboboxstyle");
    // The popup and what it contains are made here and not stored, so a saved form holds just the
    // box's own properties.
    FPopup = new TvgPopup(this);
    FPopup->SetResource("combopopupstyle");
    FPopup->SetPlacementTarget(this);
    // A press elsewhere closes the popup, which is why MouseDown has to check whether its own
    // press did so.
    FPopup->SetStaysOpen(false);
    FPopup->SetParent(this);
    FPopup->SetStored(false);
    FPopup->SetLocked(true);
    FPopup->SetDesignHide(true);
    FPopup->SetWidth(240);
    FPopup->SetHeight(160);
    FPopup->Margins()->SetRect(vgRect(5, 5, 5, 5));
    FColorBox = new TvgColorBox(this);
    FColorBox->SetParent(FPopup);
    FColorBox->SetStored(false);
    FColorBox->SetWidth(50);
    FColorBox->SetAlign(vaRight);
    FColorBox->Padding()->SetRect(vgRect(15, 70, 15, 30));
    FColorText = InnerPart<TvgTextBox>(FPopup, this);
    // Limits typing to the characters of a hexadecimal colour text.
    FColorText->SetFilterChar("#0123456789abcdefABCDEF");
    FColorText->SetBounds(160, 20, 70, 22);
    FColorText->SetAlign(vaTopRight);
    FColorText->SetDisableFocusEffect(true);
    FColorText->OnChange = [this](TPersistent* S) { TextChanged(S); };
    // Made after the text box because its change handler writes there. The handler is attached
    // after the panel's constructor has set its white colour, so that first colour does not arrive
    // here.
    FColorPanel = new TvgColorPanel(this);
    FColorPanel->SetParent(FPopup);
    FColorPanel->SetStored(false);
    FColorPanel->SetDisableFocusEffect(true);
    FColorPanel->SetAlign(vaClient);
    FColorPanel->OnChange = [this](TPersistent* S) { ColorChanged(S); };
    FColorPanel->SetColorBox(FColorBox);
}

// The colour and the alpha flag live in the panel; the box keeps no copy that could fall out of
// step.
std::string TvgComboColorBox::Color() const { return FColorPanel->GetColor(); }
void TvgComboColorBox::SetColor(const std::string& Value) { FColorPanel->SetColor(Value); }
bool TvgComboColorBox::UseAlpha() const { return FColorPanel->UseAlpha(); }
void TvgComboColorBox::SetUseAlpha(bool Value) { FColorPanel->SetUseAlpha(Value); }
bool TvgComboColorBox::IsOpen() const { return FPopup->IsOpen(); }

void TvgComboColorBox::DropDown() {
    // A second call closes the popup, so the same press handler serves for opening and closing.
    if (FPopup->IsOpen()) {
        FPopup->SetIsOpen(false);
        return;
    }
    FPopup->SetPlacement(FPlacement);
    FColorPanel->ApplyResource();
    // The text of the colour shown, whether or not it changed since the box was made.
    FColorText->SetText(Color());
    FPopup->SetIsOpen(true);
}

void TvgComboColorBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
    // The press that has just closed the popup must not open it again; without this test the box
    // could not be closed by pressing it.
    if (Button == mbLeft && !vgPopupClosedByThisPress(FPopup)) DropDown();
}

void TvgComboColorBox::ApplyStyleParts() {
    TvgControl::ApplyStyleParts();
    // Each newly applied style brings its own content part, so the painter is attached every time.
    // A style without one shows no colour.
    if (auto* content = dynamic_cast<TvgContent*>(FindResource("content")))
        content->OnPaint = [this](TPersistent* S, TvgCanvas* C, const TvgRect& R) { ContentPaint(S, C, R); };
}

void TvgComboColorBox::ContentPaint(TPersistent*, TvgCanvas* Canvas, const TvgRect& ARect) {
    if (!Canvas) return;
    const float op = AbsoluteOpacity();
    TvgRect r = ARect;
    vgInflateRect(r, -2.5f, -2.5f);
    // The squares start at the origin although r is inset by 2.5. For content 40 wide, r is 35
    // wide and ends at 37.5; columns 0 to 8 are drawn and reach 45, so the extra column covers the
    // inset.
    Checkerboard(*Canvas, r, vgRectWidth(r), vgRectHeight(r), 5, op);
    Canvas->Fill().SetStyle(vgBrushSolid);
    Canvas->Fill().SetColor(Color());
    Canvas->FillRect(r, 0, 0, AllCorners, op);
    Canvas->Stroke().SetColor("#FF000000");
    Canvas->Stroke().SetStyle(vgBrushSolid);
    Canvas->DrawRect(r, 0, 0, AllCorners, op);
}

void TvgComboColorBox::ColorChanged(TPersistent*) {
    // The text and the repaint come before the event, so a handler finds the box already showing
    // the new colour.
    FColorText->SetText(Color());
    Repaint();
    if (OnChange) OnChange(this);
}

void TvgComboColorBox::TextChanged(TPersistent*) {
    // Taken before anything is set, so there is a colour to return to on both failure paths.
    const std::string old = Color();
    // Text that is no colour keeps the colour, and the box shows it again, marked to be typed over.
    const std::optional<TvgColor> typed = vgTryStrToColor(FColorText->Text());
    if (!typed) {
        FColorText->SetText(old);
        FColorText->SelectAll();
        return;
    }
    try {
        // The text is written out again from the parsed value, so the panel receives one uniform
        // notation. SetColor also runs the OnChange handlers; an exception from one of them ends
        // here, and the earlier colour is put back.
        SetColor(vgColorToStr(*typed));
    } catch (const std::exception&) {
        SetColor(old);
    }
}

TVariant TvgComboColorBox::GetData() { return TVariant(Color()); }

void TvgComboColorBox::SetData(const TVariant& Value) {
    // The type of the value decides its use: a method becomes the OnChange handler, and an empty
    // one removes it; a string is read as colour text; a number is taken as a whole ARGB value, so
    // 0xFF00FF00 is opaque green. Values of other types are ignored.
    if (VariantIsMethod(Value)) {
        TvgMethod m = VariantToMethod(Value);
        OnChange = m ? TNotifyEvent(m) : TNotifyEvent();
    } else if (Value.Type() == TVarType::String) {
        SetColor(Value.ToString());
    } else if (Value.Type() == TVarType::Integer || Value.Type() == TVarType::Boolean) {
        SetColor(vgColorToStr(TvgColor(Value.ToInt())));
    }
}

const TClassInfo& TvgHudComboColorBox::StaticClassInfo() {
    return Plain<TvgHudComboColorBox>("TvgHudComboColorBox", TvgComboColorBox::StaticClassInfo());
}

TvgHudComboColorBox::TvgHudComboColorBox(TComponent* AOwner) : TvgComboColorBox(AOwner) {
    SetResource("hudcomboboxstyle");
    // The popup already exists, as the base constructor made it; its style has to be replaced
    // separately from the box's own.
    FPopup->SetResource("hudcombopopupstyle");
}

// ---------------------------------------------------------------- registration

const std::vector<const TClassInfo*>& vgColorControlClasses() {
    // The order carries meaning: vgRegisterColorControlClasses splits this list by position into
    // two palette groups.
    static const std::vector<const TClassInfo*> classes = {
        // Colors
        &TvgHueTrackBar::StaticClassInfo(),
        &TvgAlphaTrackBar::StaticClassInfo(),
        &TvgBWTrackBar::StaticClassInfo(),
        &TvgColorQuad::StaticClassInfo(),
        &TvgColorPicker::StaticClassInfo(),
        &TvgGradientEdit::StaticClassInfo(),
        &TvgColorBox::StaticClassInfo(),
        &TvgColorPanel::StaticClassInfo(),
        &TvgComboColorBox::StaticClassInfo(),
        // HUD
        &TvgHudHueTrackBar::StaticClassInfo(),
        &TvgHudAlphaTrackBar::StaticClassInfo(),
        &TvgHudBWTrackBar::StaticClassInfo(),
        &TvgHudComboColorBox::StaticClassInfo(),
    };
    return classes;
}

void vgRegisterColorControlClasses() {
    static bool done = false;  // the palette lists would otherwise grow with every call
    if (done) return;
    done = true;
    vgRegisterScrollControlClasses();
    const auto& all = vgColorControlClasses();
    // The first nine entries are the ones listed under Colors and the rest go to HUD. A class
    // added to the first group needs the 9 raised in both lines, or the last colour control would
    // land in the HUD group.
    RegisterObjectClasses("Colors", {all.begin(), all.begin() + 9});
    RegisterObjectClasses("HUD", {all.begin() + 9, all.end()});
}
