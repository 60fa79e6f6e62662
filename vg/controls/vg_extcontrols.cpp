/*
 * Defines a button with a tintable background, a dock bar that magnifies items near the mouse, a
 * drop target, a plot grid and a scrolling image viewer, and registers classes for the designer's
 * palette. The controls share one pattern: a setter or a change handler on an owned brush or
 * bitmap stores the new state, then repaints or realigns. The dock bar and the viewer do their
 * real work during layout, from the mouse position and from the bitmap's size times the scale.
 * Handlers that capture a control are detached in its destructor.
 */
#include "vg_extcontrols.h"

#include <algorithm>
#include <cmath>

#include "Window.h"
#include "vg_calendar.h"
#include "vg_canvas.h"
#include "vg_compound.h"
#include "vg_registry.h"
#include "vg_shapes.h"
#include "vg_text_image.h"

// ---------------------------------------------------------------- phone-style button

const TClassInfo& TvgIPhoneButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgIPhoneButton;
        TClassInfo c("TvgIPhoneButton", &TvgBitmapButton::StaticClassInfo(), TComponent::Factory<C>());
        // The accessor hands out the live brush, so edits made through the property reach the
        // button by the brush's OnChanged.
        c.AddObject<C>("Background", [](C& o) { return static_cast<TPersistent*>(o.FBackground.get()); });
        return c;
    }();
    return info;
}

TvgIPhoneButton::TvgIPhoneButton(TComponent* AOwner)
    : TvgBitmapButton(AOwner),
      FBackground(std::make_unique<TvgBrush>(vgBrushSolid, 0xFF808080)) {
    FBackground->OnChanged = [this](TPersistent* s) { BackgroundChanged(s); };
}

// Detached first, so that nothing the brush does while it is being destroyed calls into a button
// that is already going away.
TvgIPhoneButton::~TvgIPhoneButton() { FBackground->OnChanged = nullptr; }

void TvgIPhoneButton::SetBackground(const TvgBrush&) {}

void TvgIPhoneButton::BackgroundChanged(TPersistent*) {
    // The brush is the master and the style's shape gets a copy. The shape is looked up each time,
    // so no pointer can outlive the style; without a style nothing happens, and ApplyStyleParts
    // repeats the copy later.
    if (auto* tile = dynamic_cast<TvgShape*>(FindResource("background"))) tile->SetFill(*FBackground);
}

void TvgIPhoneButton::ApplyStyleParts() {
    TvgBitmapButton::ApplyStyleParts();
    BackgroundChanged(nullptr);
}

// ---------------------------------------------------------------- dock bar

const TClassInfo& TvgDockBar::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgDockBar;
        TClassInfo c("TvgDockBar", &TvgControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "MaxSize", TPropKind::Float, [](const C& o) { return double(o.FMaxSize); },
            [](C& o, const TVariant& v) { o.SetMaxSize(float(v.ToFloat())); }, 64.0);
        c.AddProperty<C>(
            "MinSize", TPropKind::Float, [](const C& o) { return double(o.FMinSize); },
            [](C& o, const TVariant& v) { o.SetMinSize(float(v.ToFloat())); }, 32.0);
        return c;
    }();
    return info;
}

TvgDockBar::TvgDockBar(TComponent* AOwner) : TvgControl(AOwner) {}

// Lays the visible children out as a centred row along the bottom edge. Without a mouse all have
// FMinSize; with the mouse over an item, that one grows to FMaxSize and its neighbours swell
// according to their distance. The result feeds the next call, since the items' current positions
// decide which one is hit.
void TvgDockBar::Realign() {
    TvgControl::Realign();
    if (ChildrenCount() == 0 || FDockAligning || IsDestroying()) return;
    // Clears the flag on every way out, including the early returns below. The flag itself keeps
    // the resizing of children from starting another layout.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{FDockAligning};
    FDockAligning = true;

    std::vector<TvgVisualObject*> items;
    for (int i = 0; i < ChildrenCount(); ++i) {
        auto* v = dynamic_cast<TvgVisualObject*>(GetChild(i));
        // The style clone is a child too, but it is the bar's look and not an item.
        if (v && v->Visible() && v != ResourceLink()) items.push_back(v);
    }
    if (items.empty()) return;
    // Equal x keeps the child order.
    std::stable_sort(items.begin(), items.end(),
                     [](TvgVisualObject* a, TvgVisualObject* b) { return a->Position()->X() < b->Position()->X(); });
    const float n = float(items.size());
    // An x of 0 stands for no mouse, which is what MouseLeave sets. Three items of 32 in a bar 400
    // wide start at 200 - 48 = 152 and follow at 184 and 216.
    if (FMousePos.X == 0) {
        for (size_t i = 0; i < items.size(); ++i) {
            TvgVisualObject* it = items[i];
            it->Position()->SetPoint(
                vgPoint(Width() / 2 - n * FMinSize / 2 + float(i) * FMinSize, Height() - FMinSize));
            it->SetHeight(FMinSize);
            it->SetWidth(FMinSize);
        }
        return;
    }
    const float m = FMousePos.X;
    // The reach of the magnification on either side of the mouse: 96 for a FMaxSize of 64.
    const float a = 1.5f * FMaxSize;
    // Starts as the width of the resting row; each enlarged item adds its excess, so the row can
    // be centred at the end.
    float total = n * FMinSize;
    // Spans and distances are those of the previous layout, taken before anything moves.
    bool hit = false;
    // Swelling needs the mouse on an item, not merely near one: in a gap or beyond the ends of the
    // row all items stay at FMinSize. Both edges count, so a mouse exactly between two touching
    // items enlarges both fully.
    for (TvgVisualObject* it : items)
        if (it->Position()->X() <= m && m <= it->Position()->X() + it->Width()) hit = true;
    for (TvgVisualObject* it : items) {
        const float x = it->Position()->X(), w = it->Width();
        if (x <= m && m <= x + w) {
            it->SetWidth(FMaxSize);
            it->SetHeight(FMaxSize);
            total += FMaxSize - FMinSize;
            continue;
        }
        const float d = x + w / 2 - m;
        if (std::fabs(d) < a && hit) {
            // The sine shifted by a quarter turn is a cosine: full size at distance 0, falling
            // evenly on both sides to FMinSize at distance a. With sizes 32 and 64, a distance of
            // 32 gives 32 + 32 * 0.866, about 59.7, and a distance of 48 about 54.6.
            const float size = FMinSize + (FMaxSize - FMinSize) * std::sin(float(M_PI) / 2 + float(M_PI) / 2 * d / a);
            it->SetWidth(size);
            it->SetHeight(it->Width());
            total += size - FMinSize;
        } else {
            it->SetWidth(FMinSize);
            it->SetHeight(FMinSize);
        }
    }
    // For the three resting items above and the mouse at 200, the total is 96 + 32 + 27.7 + 27.7 =
    // 183.4, so the row starts at about 108.3.
    float x = Width() / 2 - total / 2;
    for (TvgVisualObject* it : items) {
        it->Position()->SetPoint(vgPoint(x, Height() - it->Height() - 1));
        x += it->Height();  // the items are square
    }
}

void TvgDockBar::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) {
    TvgControl::MouseMove(Shift, X, Y, Dx, Dy);
    FMousePos = vgPoint(X, Y);
    Realign();
}

void TvgDockBar::MouseLeave() {
    TvgControl::MouseLeave();
    // Back to the value Realign takes as no mouse, which restores the resting row.
    FMousePos = vgPoint(0, 0);
    Realign();
}

void TvgDockBar::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseDown(Button, Shift, X, Y);
}

void TvgDockBar::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
    TvgControl::MouseUp(Button, Shift, X, Y);
}

void TvgDockBar::Paint() { TvgControl::Paint(); }

// ---------------------------------------------------------------- drop target

const TClassInfo& TvgDropTarget::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgDropTarget;
        TClassInfo c("TvgDropTarget", &TvgTextControl::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "Filter", TPropKind::String, [](const C& o) { return o.FFilter; },
            [](C& o, const TVariant& v) { o.SetFilter(v.ToString()); }, "");
        c.AddEvent<C>("OnDroped", "TvgDragDropEvent", &C::OnDroped);
        return c;
    }();
    return info;
}

TvgDropTarget::TvgDropTarget(TComponent* AOwner) : TvgTextControl(AOwner) {
    SetDragDisableHighlight(true);
    SetWidth(120);
    SetHeight(120);
}

void TvgDropTarget::DragOver(const TvgDragObject& Data, TvgPoint Point, bool& Accept) {
    TvgTextControl::DragOver(Data, Point, Accept);
    // Set after the base has run, so its answer is overridden and whatever is dragged over is
    // accepted.
    Accept = true;
}

void TvgDropTarget::DragDrop(const TvgDragObject& Data, TvgPoint Point) {
    TvgTextControl::DragDrop(Data, Point);
    if (OnDroped) OnDroped(this, Data, Point);
}

const TClassInfo& TvgPlotGrid::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgPlotGrid;
        TClassInfo c("TvgPlotGrid", &TvgVisualObject::StaticClassInfo(), TComponent::Factory<C>());
        c.AddProperty<C>(
            "Marks", TPropKind::Float, [](const C& o) { return double(o.FMarks); },
            [](C& o, const TVariant& v) { o.SetMarks(float(v.ToFloat())); }, 25.0);
        c.AddProperty<C>(
            "Frequency", TPropKind::Float, [](const C& o) { return double(o.FFrequency); },
            [](C& o, const TVariant& v) { o.SetFrequency(float(v.ToFloat())); }, 5.0);
        c.AddObject<C>("LineFill", [](C& o) -> TPersistent* { return o.FLineFill.get(); });
        return c;
    }();
    return info;
}

TvgPlotGrid::TvgPlotGrid(TComponent* AOwner)
    : TvgVisualObject(AOwner),
      FLineFill(std::make_unique<TvgBrush>(vgBrushSolid, 0xFF505050)) {
    // Editing the brush in place bypasses any setter, so the repaint hangs on its change event.
    FLineFill->OnChanged = [this](TPersistent*) { Repaint(); };
}

TvgPlotGrid::~TvgPlotGrid() { FLineFill->OnChanged = nullptr; }

void TvgPlotGrid::SetMarks(float Value) {
    if (Value == FMarks) return;
    FMarks = Value;
    Repaint();
}

void TvgPlotGrid::SetFrequency(float Value) {
    if (Value == FFrequency) return;
    // The floor keeps the loops in Paint moving: with a frequency of 0 the line position would
    // stay at 0 and never reach the edge.
    FFrequency = Value < 0.001f ? 0.001f : Value;
    Repaint();
}

void TvgPlotGrid::Paint() {
    TvgCanvas* c = Canvas();
    // Zero marks leave no line to count marks by: nothing is drawn rather than dividing by zero.
    if (!c || FMarks == 0) return;
    // The canvas gets its own copy of the brush. Recolouring the stroke line by line below
    // therefore leaves LineFill alone and does not trigger another repaint.
    c->Stroke().Assign(*FLineFill);
    const uint32_t full = FLineFill->GetSolidColor();
    const float op = AbsoluteOpacity();
    auto colourOf = [&](float v) {
        // Marks counts lines, not units: with a frequency of 5 and 25 marks, the lines at 125 and
        // 250 are drawn in full colour and those between at 0.4 opacity. The position must be
        // whole as well, so with a frequency of 0.5 the 25th line, at 12.5, stays faint and the
        // 50th, at 25, is marked.
        const bool mark = v == std::trunc(v) && std::trunc(v / FFrequency / FMarks) == v / FFrequency / FMarks;
        return mark ? full : vgApplyOpacity(full, 0.4f);
    };
    const float w = Width(), h = Height();
    const float cx = std::nearbyint(w / 2), cy = std::nearbyint(h / 2);
    // Lines run outward from the centre in mirrored pairs, so the grid stays centred at any size.
    // A width of 100 with a frequency of 5 gives the axis and nine pairs, 19 lines. Multiplying by
    // i instead of adding up keeps rounding errors from piling up.
    for (int i = 0;; ++i) {
        const float x = i * FFrequency;
        if (!(x < w / 2)) break;
        const float t = x == 0 ? 2 : 1;
        c->StrokeThickness = t;
        c->Stroke().SetSolidColor(x == 0 ? full : colourOf(x));
        c->DrawLine(vgPoint(cx + x + t / 2, 0), vgPoint(cx + x + t / 2, h), op);
        // At 0 the mirrored line would fall on the axis itself and, with an opacity below 1,
        // darken it.
        if (x != 0) c->DrawLine(vgPoint(cx - x + t / 2, 0), vgPoint(cx - x + t / 2, h), op);
    }
    for (int i = 0;; ++i) {
        const float y = i * FFrequency;
        if (!(y < h / 2)) break;
        const float t = y == 0 ? 2 : 1;
        c->StrokeThickness = t;
        c->Stroke().SetSolidColor(y == 0 ? full : colourOf(y));
        c->DrawLine(vgPoint(0, cy + y + t / 2), vgPoint(w, cy + y + t / 2), op);
        if (y != 0) c->DrawLine(vgPoint(0, cy - y + t / 2), vgPoint(w, cy - y + t / 2), op);
    }
    c->StrokeThickness = 1;
}

// ---------------------------------------------------------------- image viewer

const TClassInfo& TvgImageViewer::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgImageViewer;
        // Bitmap and BackgroundFill live in the inner image and rectangle, which are not stored
        // themselves; publishing them here is what saves them.
        TClassInfo c("TvgImageViewer", &TvgScrollBox::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("BackgroundFill", [](C& o) { return static_cast<TPersistent*>(&o.BackgroundFill()); });
        c.AddObject<C>("Bitmap", [](C& o) { return static_cast<TPersistent*>(&o.Bitmap()); });
        c.AddProperty<C>(
            "BitmapScale", TPropKind::Float, [](const C& o) { return double(o.FScale); },
            [](C& o, const TVariant& v) { o.SetBitmapScale(float(v.ToFloat())); }, 1.0);
        c.AddProperty<C>(
            "MouseScaling", TPropKind::Boolean, [](const C& o) { return o.FMouseScaling; },
            [](C& o, const TVariant& v) { o.SetMouseScaling(v.ToBool()); }, true);
        c.AddProperty<C>(
            "ShowBackground", TPropKind::Boolean, [](const C& o) { return o.FShowBackground; },
            [](C& o, const TVariant& v) { o.SetShowBackground(v.ToBool()); }, false);
        return c;
    }();
    return info;
}

TvgImageViewer::TvgImageViewer(TComponent* AOwner) : TvgScrollBox(AOwner) {
    SetResource("framedscrollboxstyle");
    SetMouseTracking(true);
    SetCursor(cr::HandPoint);
    // Both land in the scroll content, so they scroll with it.
    FBack = new TvgRectangle(this);
    FBack->SetParent(this);
    // The inner parts ignore the mouse, so presses and drags reach the scroll box around them.
    FBack->SetHitTest(false);
    FBack->SetLocked(true);
    FBack->Stroke().SetStyle(vgBrushNone);
    FBack->SetStored(false);
    FBack->SetVisible(false);
    FImage = new TvgImage(this);
    FImage->SetParent(this);
    FImage->SetHitTest(false);
    FImage->SetLocked(true);
    FImage->SetStored(false);
    FImage->SetWrapMode(vgImageStretch);
    // The image keeps its own handler (it repaints); the viewer realigns after it.
    auto own = FImage->Bitmap().OnChange;
    FImage->Bitmap().OnChange = [this, own](TPersistent* s) {
        if (own) own(s);
        BitmapChanged(s);
    };
}

// The image is a child and outlives this body, yet its handler captures the viewer. It gets back a
// handler that touches only the image, and the cleared FImage sends late calls of GetContentBounds
// to the base.
TvgImageViewer::~TvgImageViewer() {
    if (FImage) {
        auto* image = FImage;
        FImage = nullptr;
        image->Bitmap().OnChange = [image](TPersistent* s) { image->BitmapChanged(s); };
    }
}

TvgBitmap& TvgImageViewer::Bitmap() const { return FImage->Bitmap(); }

void TvgImageViewer::SetBitmap(const TvgBitmap& Value) { FImage->Bitmap().Assign(Value); }

TvgBrush& TvgImageViewer::BackgroundFill() const { return FBack->Fill(); }

void TvgImageViewer::SetBackgroundFill(const TvgBrush& Value) { FBack->Fill().Assign(Value); }

void TvgImageViewer::BitmapChanged(TPersistent*) {
    if (FImage && !IsDestroying()) Realign();
}

void TvgImageViewer::SetBitmapScale(float Value) {
    if (Value == FScale) return;
    // Clamped from 1% to 1000%, which also catches a wheel step that would take a small scale to
    // zero or below.
    FScale = std::clamp(Value, 0.01f, 10.0f);
    // The content must have its new size before Centre can work out where the middle is.
    Realign();
    Centre();
}

void TvgImageViewer::SetShowBackground(bool Value) {
    if (Value == FShowBackground) return;
    FShowBackground = Value;
    FBack->SetVisible(Value);
}

// Besides reporting the extent, this places the picture and its background, so each layout that
// asks for the bounds also applies the current bitmap size and scale.
TvgRect TvgImageViewer::GetContentBounds() {
    if (!FImage) return TvgScrollBox::GetContentBounds();
    const float w = float(FImage->Bitmap().Width()) * FScale, h = float(FImage->Bitmap().Height()) * FScale;
    // Resets the position to the origin too, so a picture that has outgrown the view loses its
    // earlier centring offset. A bitmap 100 wide at scale 1.5 becomes 150 wide and, in a view of
    // 300, is then moved to 75.
    FImage->SetBounds(0, 0, w, h);
    if (Content() && ContentLayout()) {
        TvgVisualObject* layout = ContentLayout();
        // A small picture sits centred; a large one starts at the origin and scrolls.
        if (FImage->Width() < layout->Width())
            FImage->Position()->SetX(std::nearbyint((layout->Width() - FImage->Width()) / 2));
        if (FImage->Height() < layout->Height())
            FImage->Position()->SetY(std::nearbyint((layout->Height() - FImage->Height()) / 2));
    }
    // The background follows the picture, not the view, so it shows only behind the picture.
    FBack->SetBounds(FImage->Position()->X(), FImage->Position()->Y(), FImage->Width(), FImage->Height());
    return vgUnionRect(vgRect(0, 0, 0, 0), FImage->GetParentedRect());
}

void TvgImageViewer::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
    if (FMouseScaling) {
        // A wheel delta of 120 adds 0.04 to the scale, so 1 becomes 1.04. The step is fixed, not
        // proportional, and so weighs more on a small scale.
        SetBitmapScale(FScale + float(WheelDelta) / 120 * 0.04f);
        // Set before the base is called, so the base can see that the wheel step is already used.
        Handled = true;
    }
    TvgScrollBox::MouseWheel(Shift, WheelDelta, Handled);
}

void TvgImageViewer::BestFit() {
    if (!Content() || !ContentLayout()) return;
    auto fit = [this] {
        TvgRect r = vgRect(0, 0, float(Bitmap().Width()), float(Bitmap().Height()));
        const float ratio = vgFitRect(r, ContentLayout()->GetLocalRect());
        // Only shrinks: a ratio of 2.5 gives a scale of 0.4, while a picture smaller than the
        // view, at a ratio of 0.5, keeps a scale of 1.
        SetBitmapScale(ratio >= 1 ? 1 / ratio : 1);
    };
    // Noted before the first fit, because the fit itself may switch the bars off.
    const bool barsBefore = (HScrollBar() && HScrollBar()->Enabled()) || (VScrollBar() && VScrollBar()->Enabled());
    fit();
    // Bars that go away leave a larger view to fit into.
    if (barsBefore) fit();
}

// Hands out the inner image itself, not a copy, so it is valid only as long as the viewer.
TVariant TvgImageViewer::GetData() { return ObjectToVariant(FImage); }

void TvgImageViewer::SetData(const TVariant& Value) {
    if (Value.IsNull()) {
        // Null clears the picture by leaving a bitmap of a single pixel.
        Bitmap().SetSize(1, 1);
        return;
    }
    if (VariantIsObject(Value)) {
        TComponent* o = VariantToObject(Value);
        if (auto* image = dynamic_cast<TvgImage*>(o)) {
            // Giving back what GetData returned is a no-op rather than an assignment of the bitmap
            // to itself.
            if (image != FImage) Bitmap().Assign(image->Bitmap());
        } else if (o) {
            // Other objects are left to the bitmap's Assign to accept or refuse. An object variant
            // holding no object changes nothing.
            Bitmap().Assign(*o);
        }
        return;
    }
    // Read aside first, so that a file that is no image leaves the bitmap as it was.
    TvgBitmap loaded(0, 0);
    // A value that is neither null nor an object is taken as a file name. A failed load is
    // swallowed, so the caller gets no sign of it beyond the unchanged picture.
    try {
        loaded.LoadFromFile(Value.ToString(), 0);
    } catch (const std::exception&) {
        return;
    }
    if (!loaded.IsEmpty()) Bitmap().Assign(loaded);
}

// ---------------------------------------------------------------- the unit

const std::vector<const TClassInfo*>& vgExtControlClasses() {
    static const std::vector<const TClassInfo*> classes = [] {
        std::vector<const TClassInfo*> v{&TvgIPhoneButton::StaticClassInfo(), &TvgDockBar::StaticClassInfo(),
                                         &TvgDropTarget::StaticClassInfo(), &TvgPlotGrid::StaticClassInfo(),
                                         &TvgImageViewer::StaticClassInfo()};
        // The compound controls are appended, so one call yields both sets. The calendar classes
        // registered below are not in this list.
        for (const TClassInfo* c : vgCompoundControlClasses()) v.push_back(c);
        return v;
    }();
    return classes;
}

void vgRegisterExtControlClasses() {
    static bool done = false;  // the palette lists would otherwise grow with every call
    if (done) return;
    done = true;
    // The dock bar is left out on purpose: it is made from code only, never read from a stream.
    RegisterObjectClasses("Ext. Controls", {&TvgIPhoneButton::StaticClassInfo(), &TvgDropTarget::StaticClassInfo(),
                                            &TvgImageViewer::StaticClassInfo()});
    RegisterObjectClasses("Math", {&TvgPlotGrid::StaticClassInfo()});
    // A copy, so that adding the calendar affects only this palette page and not the list the
    // function returns.
    std::vector<const TClassInfo*> compound = vgCompoundControlClasses();
    compound.push_back(&TvgCalendar::StaticClassInfo());
    RegisterObjectClasses("Compound", compound);
    RegisterObjectClasses("Boxes", {&TvgCalendarBox::StaticClassInfo()});
    RegisterObjectClasses("Text Edits", {&TvgCalendarTextBox::StaticClassInfo()});
}
