/*
 * These controls edit one colour or a gradient between them, and they work as a chain of links: a
 * hue strip points to a square, the square points to a swatch, and the gradient editor points to a
 * hue strip. The links are bare pointers given through setters, and the classes that take one also
 * override Notification, the component hook for another component's removal. Results go outward
 * through OnChange. The colour panel joins alpha bar, hue bar and square behind one textual
 * colour, and the drop-down box places such a panel with a swatch and a text box.
 */
#pragma once
// The colour choosers: track bars over generated ramps (hue, alpha, grey), a swatch, the
// saturation/lightness square of one hue and the hue strip that drives it, the gradient stop
// editor, the colour panel and the drop-down colour box.
#include <memory>
#include <vector>

#include "vg_brush.h"
#include "vg_popup.h"
#include "vg_textbox.h"
#include "vg_track.h"

// A forward declaration is enough, because only a pointer to the shape is kept here.
class TvgShape;

// Base of the ramp bars: it holds the picture, and a subclass supplies the pixels by overriding
// FillBitmap.
class TvgBitmapTrackBar : public TvgTrackBar {
    VG_DECLARE_CLASS
public:
    explicit TvgBitmapTrackBar(TComponent* AOwner);
    ~TvgBitmapTrackBar() override;

    void Realign() override;
    // The bar keeps ownership. Callers must not delete the bitmap or hold the pointer longer than
    // the bar lives.
    TvgBitmap* Bitmap() const { return FBitmap.get(); }
    void UpdateBitmap();

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;
    // Does nothing here, so a subclass that does not override it adds no ramp of its own.
    virtual void FillBitmap() {}

    std::unique_ptr<TvgBitmap> FBitmap;
    TvgShape* FBackground = nullptr;  // the style's part, not owned
};

class TvgHueTrackBar : public TvgBitmapTrackBar {
    VG_DECLARE_CLASS
public:
    explicit TvgHueTrackBar(TComponent* AOwner);

protected:
    void FillBitmap() override;
};

class TvgAlphaTrackBar : public TvgBitmapTrackBar {
    VG_DECLARE_CLASS
public:
    explicit TvgAlphaTrackBar(TComponent* AOwner);

protected:
    void FillBitmap() override;
};

class TvgBWTrackBar : public TvgBitmapTrackBar {
    VG_DECLARE_CLASS
public:
    explicit TvgBWTrackBar(TComponent* AOwner);

protected:
    void FillBitmap() override;
};

// Only the constructor and the class information are its own; the ramp comes from the inherited
// FillBitmap.
class TvgHudHueTrackBar : public TvgHueTrackBar {
    VG_DECLARE_CLASS
public:
    explicit TvgHudHueTrackBar(TComponent* AOwner);
};

class TvgHudAlphaTrackBar : public TvgAlphaTrackBar {
    VG_DECLARE_CLASS
public:
    explicit TvgHudAlphaTrackBar(TComponent* AOwner);
};

class TvgHudBWTrackBar : public TvgBitmapTrackBar {
    VG_DECLARE_CLASS
public:
    explicit TvgHudBWTrackBar(TComponent* AOwner);
};

// Starts at colour 0. The top byte is alpha, so that is fully transparent, not opaque black
// (0xFF000000).
class TvgColorBox : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgColorBox(TComponent* AOwner) : TvgControl(AOwner) {}

    TvgColor Color() const { return FColor; }
    void SetColor(TvgColor Value);
    void Paint() override;

private:
    TvgColor FColor = 0;
};

// Keeps the colour as separate hue, saturation, lightness and alpha, not as one packed value, so
// hue and saturation need not be worked out again from a grey or black that no longer carries
// them.
class TvgColorQuad : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgColorQuad(TComponent* AOwner);
    ~TvgColorQuad() override;

    float Hue() const { return FHue; }
    void SetHue(float Value);
    float Sat() const { return FSat; }
    void SetSat(float Value);
    float Lum() const { return FLum; }
    void SetLum(float Value);
    float Alpha() const { return FAlpha; }
    void SetAlpha(float Value);
    TvgColorBox* ColorBox() const { return FColorBox; }
    // The swatch is linked, not owned; null is the unlinked state, which is also how the quad
    // starts.
    void SetColorBox(TvgColorBox* Value);
    // What the linked colour box is given: the square's colour with the quad's alpha.
    TvgColor QuadColor() const;

    TNotifyEvent OnChange;

    void Notification(TComponent* AComponent, TOperation Operation) override;
    TvgRect GetAbsoluteRect() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void Paint() override;
    bool PointInObject(float X, float Y) override;

private:
    void Changed(bool Repaints);

    TvgColorBox* FColorBox = nullptr;
    std::unique_ptr<TvgBitmap> FColorBitmap;
    // Alpha starts at its opaque end, 1, while the other three start at 0.
    float FHue = 0, FSat = 0, FLum = 0, FAlpha = 1;
    bool FDown = false;  // pressed by the left button
};

class TvgColorPicker : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgColorPicker(TComponent* AOwner);
    ~TvgColorPicker() override;

    float Hue() const { return FHue; }
    void SetHue(float Value);
    TvgColorQuad* ColorQuad() const { return FColorQuad; }
    // The square is linked, not owned, and the link starts as null.
    void SetColorQuad(TvgColorQuad* Value);
    TvgColor GetColor() const;
    void SetColor(TvgColor Value);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    TvgRect GetAbsoluteRect() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void Paint() override;
    bool PointInObject(float X, float Y) override;

private:
    std::unique_ptr<TvgBitmap> FHueBitmap;
    float FHue = 0;
    TvgColorQuad* FColorQuad = nullptr;
    bool FDown = false;
};

// Owns a gradient of its own and marks one stop as selected by index. An index can outlive the
// stop it named, so whatever shortens the list of stops must bring the index back into range
// before it is used.
class TvgGradientEdit : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgGradientEdit(TComponent* AOwner);
    ~TvgGradientEdit() override;

    // A reference to the editor's own gradient, not a copy: it is valid only while the editor
    // lives, and writing through it changes what is being edited.
    TvgGradient& Gradient() const { return *FGradient; }
    // Copies Value; the selected stop stays within the new stops.
    void SetGradient(const TvgGradient& Value);
    int CurrentPoint() const { return FCurrentPoint; }
    // An index past the stops selects the last stop.
    void SetCurrentPoint(int Value);
    TvgColorPicker* ColorPicker() const { return FColorPicker; }
    void SetColorPicker(TvgColorPicker* Value);
    bool CurrentPointInvisible() const { return FCurrentPointInvisible; }
    bool Moving() const { return FMoving; }

    TvgRect GetPointRect(int Index) const;
    void UpdateGradient();

    TNotifyEvent OnChange, OnSelectPoint;

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void Paint() override;

private:
    void DoChanged(TPersistent* Sender);
    void KeepCurrentInStops();
    float OffsetAt(float X) const;
    // Callers have to test the result before using it, for instance when there are no stops.
    TvgGradientPoint* Current() const;  // nullptr when the index is out of the stops

    std::unique_ptr<TvgGradient> FGradient;
    std::unique_ptr<TvgBitmap> FBitmap;
    int FCurrentPoint = 0;
    bool FCurrentPointInvisible = false;
    bool FMoving = false;
    TvgColorPicker* FColorPicker = nullptr;
};

// Exchanges its colour as text; TvgColorDialog converts with vgColorToStr on the way in and
// vgStrToColor on the way out.
class TvgColorPanel : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgColorPanel(TComponent* AOwner);

    std::string GetColor() const;
    void SetColor(const std::string& Value);
    TvgColorBox* ColorBox() const { return FColorBox; }
    void SetColorBox(TvgColorBox* Value);
    bool UseAlpha() const { return FUseAlpha; }
    // Switching alpha off does not by itself promise an opaque GetColor. TvgColorDialog therefore
    // sets the top byte itself and moves the alpha bar back to 1 when it finds another value.
    void SetUseAlpha(bool Value);

    // Setting this bar's value counts as a change of the panel: TvgColorDialog relies on OnChange
    // running again after it writes 1 here.
    TvgAlphaTrackBar* AlphaTrack() const { return FAlphaTrack; }
    TvgHueTrackBar* HueTrack() const { return FHueTrack; }
    TvgColorQuad* ColorQuad() const { return FColorQuad; }

    TNotifyEvent OnChange;

    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void AlphaTrackChange(TPersistent* Sender);
    void HueTrackChange(TPersistent* Sender);
    void QuadChange(TPersistent* Sender);

    // These three have no initialiser, so the constructor must set them before anything reads
    // them. FColorBox below is an optional link and starts as null.
    TvgAlphaTrackBar* FAlphaTrack;
    TvgHueTrackBar* FHueTrack;
    TvgColorQuad* FColorQuad;
    TvgColorBox* FColorBox = nullptr;
    bool FUseAlpha = true;
};

class TvgComboColorBox : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgComboColorBox(TComponent* AOwner);

    std::string Color() const;
    void SetColor(const std::string& Value);
    bool UseAlpha() const;
    void SetUseAlpha(bool Value);

    TvgPopup* Popup() const { return FPopup; }
    bool IsOpen() const;
    TvgColorBox* PopupColorBox() const { return FColorBox; }
    TvgTextBox* ColorText() const { return FColorText; }
    TvgColorPanel* ColorPanel() const { return FColorPanel; }
    void DropDown();

    TNotifyEvent OnChange;

    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void ContentPaint(TPersistent* Sender, TvgCanvas* Canvas, const TvgRect& ARect);

protected:
    void ApplyStyleParts() override;
    virtual void ColorChanged(TPersistent* Sender);
    virtual void TextChanged(TPersistent* Sender);

    // The popup and the three controls below have no initialisers either: the constructor must
    // assign them all, since the accessors return them unchecked.
    TvgPopup* FPopup;
    TvgPlacement FPlacement = vgPlacementBottom;
    TvgColorBox* FColorBox;
    TvgTextBox* FColorText;
    TvgColorPanel* FColorPanel;
};

// Adds no members beyond a constructor and class information, so opening, text and colour handling
// are those of TvgComboColorBox.
class TvgHudComboColorBox : public TvgComboColorBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHudComboColorBox(TComponent* AOwner);
};

const std::vector<const TClassInfo*>& vgColorControlClasses();
// Makes the family known to streams; any number of times.
void vgRegisterColorControlClasses();
