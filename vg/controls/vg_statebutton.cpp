/*
 * Paints a button from one of three bitmaps instead of a style. CurrentBitmap picks the bitmap
 * from the pressed and hover state the base button keeps, and Paint draws it fitted or centred.
 * The mouse and trigger overrides only add a repaint after the inherited handling, so the picture
 * follows the state.
 */
#include "vg_statebutton.h"

#include "vg_canvas.h"

const TClassInfo& TvgBitmapStateButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgBitmapStateButton;
        TClassInfo c("TvgBitmapStateButton", &TvgCustomButton::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("Bitmap", [](C& o) { return static_cast<TPersistent*>(o.FBitmap.get()); });
        c.AddObject<C>("BitmapDown", [](C& o) { return static_cast<TPersistent*>(o.FBitmapDown.get()); });
        c.AddObject<C>("BitmapHot", [](C& o) { return static_cast<TPersistent*>(o.FBitmapHot.get()); });
        return c;
    }();
    return info;
}

TvgBitmapStateButton::TvgBitmapStateButton(TComponent* AOwner) : TvgCustomButton(AOwner) {
    FBitmap = std::make_unique<TvgBitmap>(1, 1);
    FBitmapDown = std::make_unique<TvgBitmap>(1, 1);
    FBitmapHot = std::make_unique<TvgBitmap>(1, 1);
    FBitmap->OnChange = [this](TPersistent*) { Repaint(); };
    SetWidth(64);
    SetHeight(64);
}

// The handler captures this, and the bitmap is destroyed only after the destructor's body, so it
// is detached first.
TvgBitmapStateButton::~TvgBitmapStateButton() { FBitmap->OnChange = nullptr; }

void TvgBitmapStateButton::ApplyResource() {
    if (Resource().empty()) return;
    TvgCustomButton::ApplyResource();
}

TvgBitmap& TvgBitmapStateButton::CurrentBitmap() const {
    // Pressed is tested first, since a pressed button normally has the mouse over it too.
    if (IsPressed()) return *FBitmapDown;
    if (IsMouseOver()) return *FBitmapHot;
    return *FBitmap;
}

void TvgBitmapStateButton::StartTriggerAnimation(TvgObject* AInstance, const std::string& ATrigger) {
    TvgCustomButton::StartTriggerAnimation(AInstance, ATrigger);
    if (ATrigger.find("IsPressed") != std::string::npos) Repaint();
}

void TvgBitmapStateButton::MouseEnter() {
    TvgCustomButton::MouseEnter();
    Repaint();
}

void TvgBitmapStateButton::MouseLeave() {
    TvgCustomButton::MouseLeave();
    Repaint();
}

void TvgBitmapStateButton::Paint() {
    TvgBitmap& b = CurrentBitmap();
    TvgCanvas* c = Canvas();
    if (!c || b.IsEmpty()) return;
    const TvgRect src = vgRect(0, 0, float(b.Width()), float(b.Height()));
    TvgRect r = src;
    const float ratio = vgFitRect(r, LocalRect());
    // vgFitRect may have changed r, so it starts again from src: a 32 by 32 bitmap in the default
    // 64 by 64 button is drawn unscaled from 16,16 to 48,48.
    if (ratio <= 1) {  // fits: its own size, centred
        r = src;
        vgRectCenter(r, LocalRect());
    }
    c->DrawBitmap(b, src, r, AbsoluteOpacity(), false);
}

const std::vector<const TClassInfo*>& vgBitmapStateButtonClasses() {
    static const std::vector<const TClassInfo*> classes{&TvgBitmapStateButton::StaticClassInfo()};
    return classes;
}
