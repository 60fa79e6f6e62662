#pragma once
// The tab control: tab items in one row along the top, the style below them, only the selected
// item's page shown, the selected tab painted above the rest.
#include <vector>

#include "vg_text_controls.h"

class TvgTabControl;

class TvgTabItem : public TvgTextControl {
    VG_DECLARE_CLASS
public:
    explicit TvgTabItem(TComponent* AOwner);
    ~TvgTabItem() override;

    // The ordinal among the visible items of the tab control (its layout assigns it). Setting
    // another ordinal moves the item to that position among its siblings.
    int Index() const { return FIndex; }
    void SetIndex(int Value);
    // The page: not owned; forgotten when it is destroyed.
    TvgVisualObject* Layout() const { return FLayout; }
    void SetLayout(TvgVisualObject* Value);
    bool IsSelected() const { return FIsSelected; }
    // Sets IsSelected and fires the trigger "IsSelected", also when unchanged.
    void Select(bool ASelected);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void SetVisible(bool Value) override;
    void DesignSelect() override;
    void DesignInsert() override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    TvgVisualObject* ObjectByPoint(float X, float Y) override;
    // A tab that takes the focus is chosen with Space or Enter.
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    void Realign() override;

protected:
    void ApplyStyleParts() override;

private:
    TvgTabControl* TabControl() const;

    int FIndex = 0;
    TvgVisualObject* FLayout = nullptr;
    bool FIsSelected = false;
    bool FAligning = false;

    friend class TvgTabControl;
};

class TvgHudTabItem : public TvgTabItem {
    VG_DECLARE_CLASS
public:
    using TvgTabItem::TvgTabItem;
};

class TvgTabControl : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgTabControl(TComponent* AOwner);

    int ItemIndex() const { return FItemIndex; }
    // Selects the visible tab whose ordinal is Value (not checked against the count) and fires
    // OnChange; nothing when Value is the current one.
    void SetItemIndex(int Value);
    float ItemHeight() const { return FItemHeight; }
    void SetItemHeight(float Value);
    bool FullSize() const { return FFullSize; }
    void SetFullSize(bool Value);
    TvgTabItem* ActiveTabItem();
    void SetActiveTabItem(TvgTabItem* Value);
    void SetItem(TvgTabItem* AItem);
    TNotifyEvent OnChange;

    std::string ItemClass() override { return "TvgTabItem"; }
    void AddObject(TvgObject* AObject) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    // Ctrl+Tab or Ctrl+PageDown selects the next tab, Ctrl+Shift+Tab or Ctrl+PageUp the one before,
    // when the tabs take the focus: in the innermost such control that holds the focus, or in the
    // outermost one when the focus is in none.
    void DialogKey(uint16_t& Key, TShiftState Shift) override;
    // Whether a visible tab takes the focus (the keyboard reaches the tabs).
    bool KeyboardTabs();
    void PaintChildren() override;
    bool PaintsChild(TvgVisualObject* AChild) override;
    void Realign() override;

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;

private:
    int VisibleItemCount();

    int FItemIndex = -1;
    float FItemHeight = 0;
    bool FFullSize = false;
    TvgVisualObject* FBackground = nullptr;
    bool FAligning = false;
    TvgTabItem* FPaintingOnTop = nullptr;   // left out of the normal pass while set
    TvgTabItem* FPaintingRinged = nullptr;  // the focused tab beside it, painted after it

    friend class TvgTabItem;
};

class TvgHudTabControl : public TvgTabControl {
    VG_DECLARE_CLASS
public:
    using TvgTabControl::TvgTabControl;
    std::string ItemClass() override { return "TvgHudTabItem"; }
};

// The streamable classes of this family.
const std::vector<const TClassInfo*>& vgTabControlClasses();
// The tab unit's own registration under its palette categories; run once, any time.
void vgRegisterTabControlClasses();
