/*
 * Registers three visual classes with the component streaming and does their drawing on the canvas
 * each one gets from Canvas(). The text setters share one pattern: repaint the area covered so
 * far, store the value, then repaint for the new look. Text measuring borrows the canvas as well,
 * so automatic sizing and the overflow rectangle need one to exist. The image picks its source
 * bitmap first and then draws it as nine slices or by wrap mode, while the paint box leaves its
 * drawing to a handler. Font, bitmap and margins report their own changes through callbacks that
 * the constructors hook up and the destructors take off.
 */
#include "vg_text_image.h"

#include <cmath>

#include "vg_registry.h"

namespace {

// Marks the effect picture stale: the look changed.
void Stale(TvgVisualObject& o) { o.UpdateEffects(); }

}  // namespace

// ---------------------------------------------------------------- text

const TClassInfo& TvgText::StaticClassInfo() {
    // Built once, on the first call. The last argument of a property is its default, and a value
    // equal to it is not written to a stream, so it has to agree with what a new object starts
    // with.
    static const TClassInfo info = [] {
        using T = TvgText;
        TClassInfo c("TvgText", &TvgShape::StaticClassInfo(), TComponent::Factory<T>());
        c.AddProperty<T>(
            "Text", TPropKind::String, [](const T& t) { return t.FText; },
            [](T& t, const TVariant& v) { t.SetText(v.ToString()); }, "");
        // A sub-object has no setter here: its properties are changed in place, and the text hears
        // of it through the font's OnChanged.
        c.AddObject<T>("Font", [](T& t) { return static_cast<TPersistent*>(t.FFont.get()); });
        c.AddEnum<T>(
            "VertTextAlign", vgTextAlignInfo(), [](const T& t) { return int64_t(t.FVertTextAlign); },
            [](T& t, const TVariant& v) { t.SetVertTextAlign(TvgTextAlign(v.ToInt())); }, int64_t(0));
        c.AddEnum<T>(
            "HorzTextAlign", vgTextAlignInfo(), [](const T& t) { return int64_t(t.FHorzTextAlign); },
            [](T& t, const TVariant& v) { t.SetHorzTextAlign(TvgTextAlign(v.ToInt())); }, int64_t(0));
        c.AddProperty<T>(
            "WordWrap", TPropKind::Boolean, [](const T& t) { return t.FWordWrap; },
            [](T& t, const TVariant& v) { t.SetWordWrap(v.ToBool()); }, true);
        c.AddProperty<T>(
            "AutoSize", TPropKind::Boolean, [](const T& t) { return t.FAutoSize; },
            [](T& t, const TVariant& v) { t.SetAutoSize(v.ToBool()); }, false);
        c.AddProperty<T>(
            "Stretch", TPropKind::Boolean, [](const T& t) { return t.FStretch; },
            [](T& t, const TVariant& v) { t.SetStretch(v.ToBool()); }, false);
        c.AddObject<T>("Fill", [](T& t) { return static_cast<TPersistent*>(&t.Fill()); });
        return c;
    }();
    return info;
}

TvgText::TvgText(TComponent* AOwner) : TvgShape(AOwner), FFont(std::make_unique<TvgFont>()) {
    // The default and the current value are set together, so that a new text already stands at its
    // own defaults.
    Fill().DefaultColor = 0xFF000000;
    Fill().SetSolidColor(0xFF000000);
    Stroke().DefaultStyle = vgBrushNone;
    Stroke().SetStyle(vgBrushNone);
    FFont->OnChanged = [this](TPersistent* s) { FontChanged(s); };
}

// The callback captures this, so it is taken off before the members and the base class are torn
// down.
TvgText::~TvgText() { FFont->OnChanged = nullptr; }

void TvgText::RepaintBeforeChange() {
    // The old text may reach outside the box where the new one does not.
    Repaint();
    // Must follow Repaint, which still needs the old cached rectangle. The caller's second Repaint
    // then covers the new extent.
    RecalcUpdateRect();
}

void TvgText::SetText(const std::string& Value) {
    if (Value == FText) return;
    RepaintBeforeChange();
    FText = Value;
    Stale(*this);
    // Resizing comes before the last Repaint, so that the new box is what gets repainted.
    if (FAutoSize) AdjustSize();
    Repaint();
}

void TvgText::SetFont(const TvgFont& Value) {
    // There is no repaint here: that is the work of FontChanged, reached through the font's
    // OnChanged.
    FFont->Assign(Value);
    if (FAutoSize) AdjustSize();
}

void TvgText::SetVertTextAlign(TvgTextAlign Value) {
    if (Value == FVertTextAlign) return;
    RepaintBeforeChange();
    FVertTextAlign = Value;
    Stale(*this);
    Repaint();
}

void TvgText::SetHorzTextAlign(TvgTextAlign Value) {
    if (Value == FHorzTextAlign) return;
    RepaintBeforeChange();
    FHorzTextAlign = Value;
    Stale(*this);
    Repaint();
}

void TvgText::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    RepaintBeforeChange();
    FWordWrap = Value;
    Repaint();
}

void TvgText::SetAutoSize(bool Value) {
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    // When the option was just switched off this measures nothing, and the box keeps the size it
    // last had.
    AdjustSize();
}

void TvgText::SetStretch(bool Value) {
    if (Value == FStretch) return;
    RepaintBeforeChange();
    Stale(*this);
    FStretch = Value;
    // Stretch fits the text to the box and AutoSize fits the box to the text, so turning on the
    // first ends the second. Turning Stretch off again does not bring AutoSize back.
    if (Value) SetAutoSize(false);
    Repaint();
}

void TvgText::FontChanged(TPersistent*) {
    // The font has changed already: the cached update rect still holds what the old one covered.
    Repaint();
    RecalcUpdateRect();
    Stale(*this);
    if (FAutoSize) AdjustSize();
    Repaint();
}

void TvgText::AdjustSize() {
    // Realign calls this method too, so a size change made below could otherwise lead back in
    // here.
    if (FAdjusting) return;
    FAdjusting = true;
    TvgCanvas* c = Canvas();
    // Kept in a variable because the parent is realigned at the end only if something was
    // measured. Empty text leaves the size alone.
    const bool measure = FAutoSize && c && !FText.empty();
    if (measure) {
        c->Font().Assign(*FFont);
        // Wrapped text keeps its width and only its height can follow. Unwrapped text is measured
        // in a 1000 by 1000 area, whatever the box is now.
        TvgRect r = FWordWrap ? vgRect(0, 0, FWidth, 1000) : vgRect(0, 0, 1000, 1000);
        c->MeasureText(r, r, FText, FWordWrap, vgTextAlignNear, vgTextAlignNear);
        // Half the font size is added as slack: a right edge of 80 at size 12 gives a width of 86.
        if (!FWordWrap) SetWidth(r.Right + FFont->Size() / 2);
        // Vertically centred text keeps the height it was given.
        if (FVertTextAlign != vgTextAlignCenter) SetHeight(r.Bottom);
    }
    FAdjusting = false;
    if (measure)
        if (TvgObject* p = Parent(); p && p->IsVisual()) static_cast<TvgVisualObject*>(p)->Realign();
}

void TvgText::Realign() {
    TvgShape::Realign();
    if (FAutoSize) AdjustSize();
}

void TvgText::Paint() {
    TvgCanvas* c = Canvas();
    c->Font().Assign(*FFont);
    const float op = AbsoluteOpacity();
    const TvgRect local = GetLocalRect();
    if (!FStretch) {
        c->FillText(local, local, FText, FWordWrap, op, FHorzTextAlign, FVertTextAlign);
        return;
    }
    // Stretched text is measured unwrapped in an area of its own, then moved to the origin,
    // because the scaling below works from there.
    TvgRect r = vgRect(0, 0, 1000, 1000);
    c->MeasureText(r, r, FText, false, FHorzTextAlign, FVertTextAlign);
    vgOffsetRect(r, -r.Left, -r.Top);
    TvgMatrix m = IdentityMatrix;
    // An empty measurement keeps the identity matrix, which avoids dividing by zero. Otherwise
    // text measured as 50 by 20 in a box of 100 by 60 is scaled by 2 across and 3 down.
    if (!vgIsRectEmpty(r)) {
        m.m11 = vgRectWidth(local) / vgRectWidth(r);
        m.m22 = vgRectHeight(local) / vgRectHeight(r);
    }
    c->MultyMatrix(m);
    // Widened only after the factors are worked out, so the extra room around the glyphs does not
    // alter the scale.
    vgInflateRect(r, FFont->Size() / 3, FFont->Size() / 3);
    c->FillText(r, r, FText, false, op, FHorzTextAlign, FVertTextAlign);
}

TvgRect TvgText::GetOverflowRect() {
    // Stretched text is scaled into the box; without a canvas nothing can be measured.
    TvgCanvas* c = Canvas();
    if (FText.empty() || FStretch || !c) return {};
    const TvgRect local = GetLocalRect();
    TvgRect laid = local;
    // The canvas font is borrowed for measuring and put back afterwards, so whoever uses the
    // canvas next finds it unchanged.
    const std::unique_ptr<TvgFont> before = std::make_unique<TvgFont>();
    before->Assign(c->Font());
    c->Font().Assign(*FFont);
    c->MeasureText(laid, local, FText, FWordWrap, FHorzTextAlign, FVertTextAlign);
    c->Font().Assign(*before);
    // Text that just touches the edges still fits, and an empty rectangle reports that nothing
    // overflows.
    if (laid.Left >= local.Left && laid.Top >= local.Top && laid.Right <= local.Right && laid.Bottom <= local.Bottom)
        return {};
    // Glyphs reach a little past their lines (descenders, anti-aliasing).
    const float margin = FFont->Size() / 4 + 1;
    // At font size 12 the margin is 4 on each side, so text laid out from -10 to 110 is reported
    // as -14 to 114. The union then keeps the result from being smaller than the box.
    vgInflateRect(laid, margin, margin);
    return vgUnionRect(laid, local);
}

TVariant TvgText::GetData() { return TVariant(FText); }
void TvgText::SetData(const TVariant& Value) { SetText(Value.ToString()); }

// ---------------------------------------------------------------- image

const TClassInfo& TvgImage::StaticClassInfo() {
    static const TClassInfo info = [] {
        using I = TvgImage;
        TClassInfo c("TvgImage", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<I>());
        // The names must stay in the order of TvgImageWrap, since the property converts between
        // the enum and its number by a plain cast.
        static const TEnumInfo wraps{"TvgImageWrap",
                                     {"vgImageOriginal", "vgImageFit", "vgImageStretch", "vgImageTile"}};
        c.AddObject<I>("Bitmap", [](I& i) { return static_cast<TPersistent*>(i.FBitmap.get()); });
        c.AddObject<I>("BitmapMargins", [](I& i) { return static_cast<TPersistent*>(i.FBitmapMargins.get()); });
        c.AddEnum<I>(
            "WrapMode", wraps, [](const I& i) { return int64_t(i.FWrapMode); },
            [](I& i, const TVariant& v) { i.SetWrapMode(TvgImageWrap(v.ToInt())); }, int64_t(vgImageFit));
        c.AddProperty<I>(
            "DisableInterpolation", TPropKind::Boolean, [](const I& i) { return i.FDisableInterpolation; },
            [](I& i, const TVariant& v) { i.FDisableInterpolation = v.ToBool(); }, false);
        return c;
    }();
    return info;
}

TvgImage::TvgImage(TComponent* AOwner)
    : TvgVisualObject(AOwner),
      FBitmap(std::make_unique<TvgBitmap>(0, 0)),
      FBitmapMargins(std::make_unique<TvgBounds>(vgRect(0, 0, 0, 0))) {
    FBitmap->OnChange = [this](TPersistent* s) { BitmapChanged(s); };
    FBitmap->OnThreadLoaded = [this](TPersistent*) {
        if (OnBitmapLoaded) OnBitmapLoaded(this);
        // OnBitmapLoaded runs first, and no repaint is asked for once the image is being
        // destroyed.
        if (!IsDestroying()) Repaint();
    };
    FBitmapMargins->OnChange = [this](TPersistent*) { Repaint(); };
}

TvgImage::~TvgImage() {
    // All three callbacks capture this and are removed before the objects holding them go away.
    FBitmap->OnChange = nullptr;
    FBitmap->OnThreadLoaded = nullptr;
    FBitmapMargins->OnChange = nullptr;
}

void TvgImage::SetBitmap(const TvgBitmap& Value) {
    FBitmap->Assign(Value);
    Repaint();
}

void TvgImage::SetWrapMode(TvgImageWrap Value) {
    if (Value == FWrapMode) return;
    FWrapMode = Value;
    Repaint();
}

void TvgImage::BitmapChanged(TPersistent*) {
    UpdateEffects();
    Repaint();
}

void TvgImage::Paint() {
    TvgCanvas* c = Canvas();
    // Reset before the early return below, so an empty bitmap reports zero draws.
    FDraws = 0;
    if (Scene() && Scene()->GetDesignTime() && !Locked() && !InPaintTo()) {
        TvgRect r = GetLocalRect();
        // Moved in by half a unit so the stroke of thickness 1 stays inside the box: an edge at 0
        // is drawn along 0.5 and covers 0 to 1.
        vgInflateRect(r, -0.5f, -0.5f);
        c->StrokeThickness = 1;
        c->SetStrokeDash(vgDashDash);
        c->Stroke().SetStyle(vgBrushSolid);
        c->Stroke().SetSolidColor(0xA0909090);
        c->DrawRect(r, 0, 0, AllCorners, AbsoluteOpacity(), vgCornerRound);
        c->SetStrokeDash(vgDashSolid);
    }
    // A resource bitmap, when there is one, is drawn in place of the image's own.
    TvgBitmap* b = FBitmap->ResourceBitmap() ? FBitmap->ResourceBitmap() : FBitmap.get();
    if (!b || b->IsEmpty()) return;
    const float op = AbsoluteOpacity();
    const float BW = float(b->Width()), BH = float(b->Height()), W = FWidth, H = FHeight;
    auto draw = [&](const TvgRect& s, const TvgRect& d, bool fast) {
        c->DrawBitmap(*b, s, d, op, fast);
        ++FDraws;
    };
    const TvgBounds& m = *FBitmapMargins;
    // Margins take precedence over WrapMode. Corners keep their size, edges stretch along one axis
    // and the centre along both: with margins of 10, a bitmap 30 wide in a box 100 wide has its
    // columns 10 to 20 spread over 10 to 90.
    if (!m.MarginEmpty()) {
        const float ML = m.Left(), MT = m.Top(), MR = m.Right(), MB = m.Bottom();
        draw({0, 0, ML, MT}, {0, 0, ML, MT}, true);
        draw({ML, 0, BW - MR, MT}, {ML, 0, W - MR, MT}, true);
        draw({BW - MR, 0, BW, MT}, {W - MR, 0, W, MT}, true);
        draw({0, MT, ML, BH - MB}, {0, MT, ML, H - MB}, true);
        draw({ML, MT, BW - MR, BH - MB}, {ML, MT, W - MR, H - MB}, true);
        draw({BW - MR, MT, BW, BH - MB}, {W - MR, MT, W, H - MB}, true);
        draw({0, BH - MB, ML, BH}, {0, H - MB, ML, H}, true);
        draw({ML, BH - MB, BW - MR, BH}, {ML, H - MB, W - MR, H}, true);
        draw({BW - MR, BH - MB, BW, BH}, {W - MR, H - MB, W, H}, true);
        return;
    }
    const TvgRect S = vgRect(0, 0, BW, BH);
    switch (FWrapMode) {
    case vgImageOriginal: {
        const uint32_t s = c->SaveCanvas();
        // The bitmap is drawn at its own size from the top left corner, so whatever is larger than
        // the box has to be clipped. The saved state takes the clip off again.
        c->IntersectClipRect(GetLocalRect());
        draw(S, S, true);
        c->RestoreCanvas(s);
        break;
    }
    case vgImageFit: {
        TvgRect d = S;
        vgFitRect(d, GetLocalRect());
        draw(S, d, FDisableInterpolation);
        break;
    }
    case vgImageStretch: draw(S, GetLocalRect(), FDisableInterpolation); break;
    case vgImageTile: {
        const uint32_t s = c->SaveCanvas();
        c->IntersectClipRect(GetLocalRect());
        // The loops include ni and nj, so one tile more than the rounded count is drawn and the
        // box is covered even when rounding went down. A width of 90 with tiles of 40 gives ni = 2
        // and three tiles reaching 120, cut at 90 by the clip. Tiles wholly outside the clip still
        // count in FDraws.
        const int ni = vgRound(double(W) / BW), nj = vgRound(double(H) / BH);
        for (int i = 0; i <= ni; ++i)
            for (int j = 0; j <= nj; ++j) {
                TvgRect d = S;
                vgOffsetRect(d, float(i) * BW, float(j) * BH);
                draw(S, d, true);
            }
        c->RestoreCanvas(s);
        break;
    }
    }
}

// Only components travel as handles: the image stands for its bitmap, and an image unpacked by
// SetData gives its bitmap.
TVariant TvgImage::GetData() { return ObjectToVariant(this); }

void TvgImage::SetData(const TVariant& Value) {
    // An object value is never tried as a file name, even when it holds no component; in that case
    // nothing changes.
    if (VariantIsObject(Value)) {
        TComponent* o = VariantToObject(Value);
        if (auto* image = dynamic_cast<TvgImage*>(o)) {
            // An image given its own packed value skips the assignment.
            if (image != this) FBitmap->Assign(*image->FBitmap);
        } else if (o) {
            try {
                FBitmap->Assign(*o);
            } catch (const EConvertError&) {  // not a picture: the bitmap stays
            }
        }
        return;
    }
    // Loaded aside first: a name of no readable image changes nothing.
    TvgBitmap loaded(0, 0);
    try {
        loaded.LoadFromFile(Value.ToString(), 0);
    } catch (const std::exception&) {
        return;
    }
    // A load that ends without an error but yields no picture also leaves the current bitmap in
    // place.
    if (!loaded.IsEmpty()) FBitmap->Assign(loaded);
}

// ---------------------------------------------------------------- paint box

const TClassInfo& TvgPaintBox::StaticClassInfo() {
    // It adds no properties of its own, so OnPaint has to be set from code.
    static const TClassInfo info("TvgPaintBox", &TvgVisualObject::StaticClassInfo(),
                                 TComponent::Factory<TvgPaintBox>());
    return info;
}

void TvgPaintBox::Paint() {
    // The inherited painting comes first, so the handler draws on top of it.
    TvgVisualObject::Paint();
    if (OnPaint) OnPaint(this, Canvas());
}
