#pragma once
// Text boxes with a drop-down: the combo text box offers a list of texts, the combo track bar a
// track bar that sets a number. Both open their drop-down on a press outside the text (the
// style's arrow) and keep the text box's editing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vg_strings.h"
#include "vg_textbox.h"

class TvgTrackBar;
class TvgPopup;
class TvgComboListBox;

// How a drop-down is shown belongs to the popup layer, which installs this procedure: it opens
// (Open true) or closes the drop-down of Box, sized Width x Height at the box's Placement, holding
// Content (the track bar; none for the list, whose rows are the box's Items). It calls
// vgDropDownClosed when the user closes it. Without it the box keeps its open state and the sizes
// it would ask for, so everything but the showing works.
struct TvgDropDownRequest {
    TvgCustomTextBox* Box = nullptr;
    TvgVisualObject* Content = nullptr;
    int Placement = 0;  // 0: below the box
    float Width = 0, Height = 0;
};
using TvgDropDownProc = std::function<void(const TvgDropDownRequest& Request, bool Open)>;
void vgSetDropDownProc(TvgDropDownProc Proc);
void vgDropDownClosed(TvgCustomTextBox* Box);

class TvgComboTextBox : public TvgCustomTextBox {
    VG_DECLARE_CLASS
public:
    explicit TvgComboTextBox(TComponent* AOwner);
    ~TvgComboTextBox() override;

    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value) { FDropDownCount = Value; }
    float ItemHeight() const { return FItemHeight; }
    void SetItemHeight(float Value);
    int ItemIndex() const;
    virtual void SetItemIndex(int Value);
    TvgWideStrings& Items() { return *FItems; }
    void SetItems(const TvgWideStrings& Value) { FItems->Assign(Value); }
    int Count() const;
    std::string ListBoxResource() const;
    void SetListBoxResource(const std::string& Value);
    int Placement() const { return FPlacement; }
    void SetPlacement(int Value) { FPlacement = Value; }
    TvgPopup* DropDownPopup() const { return FPopup; }
    TvgComboListBox* ListBox() const { return FListBox; }

    virtual void DropDown();
    bool DroppedDown() const { return FDroppedDown; }
    // The size the drop-down was last opened with.
    float PopupWidth() const { return FPopupWidth; }
    float PopupHeight() const { return FPopupHeight; }
    void PopupClosed();

    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    void Realign() override;

protected:
    void RebuildList();

private:
    int FDropDownCount = 8;
    int FPlacement = 0;
    std::unique_ptr<TvgWideStringList> FItems;
    float FItemHeight = 19;
    bool FDroppedDown = false;
    float FPopupWidth = 0, FPopupHeight = 0;
    bool FRealigning = false;
    bool FDestroying = false;
    int FIndexOnOpen = -1;                // what a drop-down closed without a choice goes back to
    TvgPopup* FPopup = nullptr;           // owned as a component
    TvgComboListBox* FListBox = nullptr;  // owned as a component, child of the popup
};

class TvgComboTrackBar : public TvgCustomTextBox {
    VG_DECLARE_CLASS
public:
    explicit TvgComboTrackBar(TComponent* AOwner);
    ~TvgComboTrackBar() override;

    float Min() const;
    void SetMin(float Value);
    float Max() const;
    void SetMax(float Value);
    float Value() const;
    void SetValue(float Value);
    float Frequency() const;
    void SetFrequency(float Value);
    TvgTrackBar* TrackBar() const { return FTrackBar; }
    int Placement() const { return FPlacement; }
    void SetPlacement(int Value) { FPlacement = Value; }

    virtual void DropDown();
    bool DroppedDown() const { return FDroppedDown; }
    float PopupWidth() const { return FPopupWidth; }
    float PopupHeight() const { return FPopupHeight; }
    void PopupClosed();

    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void Change() override;
    virtual void TrackBarChange(TPersistent* Sender);

private:
    TvgTrackBar* FTrackBar = nullptr;  // owned
    int FPlacement = 0;
    bool FDroppedDown = false;
    float FPopupWidth = 0, FPopupHeight = 0;
    TvgPopup* FPopup = nullptr;  // owned as a component
};

class TvgHudComboTextBox : public TvgComboTextBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHudComboTextBox(TComponent* AOwner);
};

class TvgHudComboTrackBar : public TvgComboTrackBar {
    VG_DECLARE_CLASS
public:
    explicit TvgHudComboTrackBar(TComponent* AOwner);
};

// The combo classes: under "Text Edits" the first two, under "HUD" the last two.
const std::vector<const TClassInfo*>& vgComboClasses();
void vgRegisterComboClasses();
