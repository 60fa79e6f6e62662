#pragma once
// Combo boxes: a closed, styled field showing the selected item of an inner list, which drops
// down under the field in a popup window; and the combo box that builds its items from a string list.
#include <memory>
#include <string>

#include "vg_lists.h"
#include "vg_popup.h"

class TvgComboBox;

class TvgComboListBox : public TvgListBox {
    VG_DECLARE_CLASS
public:
    explicit TvgComboListBox(TComponent* AOwner);

    TvgControl* ComboBox() const { return FComboBox; }
    void SetComboBox(TvgControl* Value) { FComboBox = Value; }

    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    void KillFocus() override;
    void ApplyResource() override { TvgListBox::ApplyResource(); }
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override { TvgObject::GetChildren(Proc, Root); }
    TComponent* GetParentComponent() const override { return TvgObject::GetParentComponent(); }

    // The height of a drop-down that shows the first MaxRows rows whole: the rows as the list lays
    // them out plus the list's own frame around its viewport.
    float DropDownHeight(int MaxRows);

private:
    TvgPopup* OpenDropDown() const;  // the parent when it is an open popup
    void Choose(int Index);
    bool HasOwner() const;  // a combo box or a combo text box

    TvgControl* FComboBox = nullptr;
};

class TvgComboBox : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgComboBox(TComponent* AOwner);
    ~TvgComboBox() override;

    int ItemIndex() const { return FListBox ? FListBox->ItemIndex() : -1; }
    void SetItemIndex(int Value);
    int Count() const { return FListBox ? FListBox->Count() : 0; }
    TvgComboListBox* ListBox() const { return FListBox; }
    TvgPopup* DropDownPopup() const { return FPopup; }
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value) { FDropDownCount = Value; }
    TvgPlacement Placement() const { return FPlacement; }
    void SetPlacement(TvgPlacement Value) { FPlacement = Value; }
    float ItemHeight() const { return FListBox ? FListBox->ItemHeight() : 0; }
    void SetItemHeight(float Value) {
        if (FListBox) FListBox->SetItemHeight(Value);
    }
    std::string ListBoxResource() const { return FListBox ? FListBox->Resource() : std::string(); }
    void SetListBoxResource(const std::string& Value);
    // Whether the drop-down shows: open, or opened for editing while a form is designed.
    bool DropDownShown() const;

    TNotifyEvent OnChange;

    virtual void DoContentPaint(TPersistent* Sender, TvgCanvas* Canvas, const TvgRect& ARect);
    virtual void Clear();
    virtual void DropDown();

    std::string ItemClass() override { return "TvgListBoxItem"; }
    void AddObject(TvgObject* AObject) override;
    TvgVisualObject* DesignClick() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    void Realign() override;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;

private:
    void DropDownClosed(TPersistent* Sender);

    int FDropDownCount = 8;
    TvgPopup* FPopup = nullptr;
    TvgComboListBox* FListBox = nullptr;
    TvgPlacement FPlacement = vgPlacementBottom;
    TvgContent* FContentPart = nullptr;
    bool FRealigning = false;
    int FIndexOnOpen = -1;  // what a drop-down closed without a choice goes back to
};

class TvgHudComboBox : public TvgComboBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHudComboBox(TComponent* AOwner);
};

class TvgStringComboBox : public TvgComboBox {
    VG_DECLARE_CLASS
public:
    explicit TvgStringComboBox(TComponent* AOwner);
    ~TvgStringComboBox() override;

    float ItemHeight() const { return FItemHeight; }
    void SetItemHeight(float Value);
    TvgWideStringList& Items() const { return *FItems; }
    void SetItems(const TvgWideStrings& Value) { FItems->Assign(Value); }
    TvgTextAlign TextAlign() const { return FTextAlign; }
    void SetTextAlign(TvgTextAlign Value);
    const std::string& ItemResource() const { return FItemResource; }
    void SetItemResource(const std::string& Value);
    TvgFont& Font() const { return *FFont; }
    void SetFont(const TvgFont& Value) { FFont->Assign(Value); }

    void RebuildItems();
    TVariant GetData() override;
    void SetData(const TVariant& Value) override;

private:
    float FItemHeight = 19;
    std::unique_ptr<TvgWideStringList> FItems;
    TvgTextAlign FTextAlign = vgTextAlignCenter;
    std::string FItemResource = "comboitemstyle";
    std::unique_ptr<TvgFont> FFont;
};

class TvgHudStringComboBox : public TvgStringComboBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHudStringComboBox(TComponent* AOwner);
};
