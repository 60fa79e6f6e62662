#pragma once
// Window frames drawn inside a scene: a caption showing the text, a close button and a size grip
// from the style. TvgWindow is the plain frame (its style must be named), TvgHudWindow the
// translucent dark one whose fill, frame stroke, caption and close-button side are properties,
// TvgLayerWindow a Hud window with nothing added.
#include <memory>
#include <vector>

#include "vg_brush.h"
#include "vg_canvas.h"
#include "vg_text_controls.h"

enum TvgCloseAlign { vgButtonAlignLeft, vgButtonAlignRight };
const TEnumInfo& vgCloseAlignInfo();

class TvgWindow : public TvgTextControl {
    VG_DECLARE_CLASS
public:
    explicit TvgWindow(TComponent* AOwner = nullptr);

    bool ShowCloseButton() const { return FShowCloseButton; }
    void SetShowCloseButton(bool Value);
    bool ShowSizeGrip() const { return FShowSizeGrip; }
    void SetShowSizeGrip(bool Value);
    // When set, the close part fires it (Sender = the close button) instead of closing the form.
    TNotifyEvent OnCloseClick;

    // A plain window finds no style by its class: only a named Resource gives it one.
    void ApplyResource() override;

protected:
    void ApplyStyleParts() override;

private:
    bool FShowCloseButton = true;
    bool FShowSizeGrip = true;
};

class TvgHudWindow : public TvgWindow {
    VG_DECLARE_CLASS
public:
    explicit TvgHudWindow(TComponent* AOwner = nullptr);
    ~TvgHudWindow() override;

    bool DisableShadowOnOSX() const { return FDisableShadowOnOSX; }
    void SetDisableShadowOnOSX(bool Value);
    TvgBrush& Fill() const { return *FFill; }
    void SetFill(const TvgBrush& Value) { FFill->Assign(Value); }
    TvgBrush& Stroke() const { return *FStroke; }
    void SetStroke(const TvgBrush& Value) { FStroke->Assign(Value); }
    float StrokeThickness() const { return FStrokeThickness; }
    void SetStrokeThickness(float Value);
    TvgStrokeCap StrokeCap() const { return FStrokeCap; }
    void SetStrokeCap(TvgStrokeCap Value);
    TvgStrokeDash StrokeDash() const { return FStrokeDash; }
    void SetStrokeDash(TvgStrokeDash Value);
    TvgStrokeJoin StrokeJoin() const { return FStrokeJoin; }
    void SetStrokeJoin(TvgStrokeJoin Value);
    TvgCloseAlign ButtonAlign() const { return FCloseAlign; }
    void SetButtonAlign(TvgCloseAlign Value);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value);

protected:
    void ApplyStyleParts() override;

private:
    void PartsChanged();

    bool FDisableShadowOnOSX = true;
    std::unique_ptr<TvgBrush> FFill;
    float FStrokeThickness = 1;
    std::unique_ptr<TvgBrush> FStroke;
    TvgStrokeCap FStrokeCap = vgCapFlat;
    TvgStrokeDash FStrokeDash = vgDashSolid;
    TvgStrokeJoin FStrokeJoin = vgJoinMiter;
    TvgCloseAlign FCloseAlign = vgButtonAlignLeft;
    bool FShowCaption = true;
};

class TvgLayerWindow : public TvgHudWindow {
    VG_DECLARE_CLASS
public:
    using TvgHudWindow::TvgHudWindow;
};

const std::vector<const TClassInfo*>& vgWindowClasses();
