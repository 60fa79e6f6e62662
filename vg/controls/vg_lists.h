#pragma once
// List boxes: rows (or columns) of real item objects inside a scroll box, with single or multiple
// selection, check boxes, alternating row shading, sorting, keyboard and first-letter search and
// drag reordering; and the list that builds its items from a string list.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vg_scrollbox.h"
#include "vg_strings.h"
#include "vg_text_controls.h"

class TvgCheckBox;
class TvgListBox;
class TvgComboBox;

// The first item, in index order, whose text starts with the typed character, ignoring case; -1
// when none.
int vgFindItemByFirstChar(const std::vector<TvgObject*>& Items, char32_t KeyChar);

enum TvgListStyle { vgListVertical, vgListHorizontal };
const TEnumInfo& vgListStyleInfo();

class TvgListBoxItem : public TvgTextControl {
    VG_DECLARE_CLASS
public:
    explicit TvgListBoxItem(TComponent* AOwner);
    ~TvgListBoxItem() override;

    bool IsChecked() const { return FIsChecked; }
    void SetIsChecked(bool Value);
    bool IsSelected() const { return FIsSelected; }
    void SetIsSelected(bool Value);

    // The list the item lives in: the first list box up the parents, or the inner list of the first
    // combo box met on the way; nullptr when neither.
    TvgListBox* ListBox() const;
    TvgComboBox* ComboBox() const;
    TvgCheckBox* CheckPart() const { return FCheck; }
    void UpdateCheckVisibility();

    // Whether the item may give back its looks while far out of view. Only an item whose looks
    // hold nothing but what a restyle makes again may: a page that wires handlers on an item's
    // parts, hides or moves them, would lose that. Off by default; set before the item is shown.
    bool ReleasableLooks() const { return FReleasableLooks; }
    void SetReleasableLooks(bool Value) { FReleasableLooks = Value; }
    // A heading over a group of rows is no choice: a combo box's arrows pass over it and a click on
    // it in the drop-down list chooses nothing.
    bool IsHeading() const { return FIsHeading; }
    void SetIsHeading(bool Value) { FIsHeading = Value; }

    void DesignSelect() override;
    void DesignInsert() override;
    void DragEnd() override;
    bool ChildFocused(TvgVisualObject* AObject) override;
    void Paint() override;
    TComponent* GetParentComponent() const override;
    void MatrixChanged(TPersistent* Sender) override;

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;

private:
    void CheckChanged(TPersistent* Sender);
    void OpenDesignDropDown();

    bool FIsChecked = false;
    TvgCheckBox* FCheck = nullptr;
    bool FIsSelected = false;
    bool FReleasableLooks = false;
    bool FIsHeading = false;
};

using TOnCompareListBoxItemEvent = std::function<int(TvgListBoxItem* Item1, TvgListBoxItem* Item2)>;
using TOnListBoxDragChange = std::function<void(TvgListBoxItem* SourceItem, TvgListBoxItem* DestItem, bool& Allow)>;

class TvgListBox : public TvgScrollBox {
    VG_DECLARE_CLASS
public:
    explicit TvgListBox(TComponent* AOwner);
    ~TvgListBox() override;

    // ---- items: every child of the content counts, items or not
    int Count() const;
    TvgVisualObject* ItemByIndex(int Idx) const;
    TvgVisualObject* GetItem(int Index) const { return ItemByIndex(Index); }
    TvgListBoxItem* Selected() const;
    TvgListBoxItem* ItemByPoint(float X, float Y) const;
    int ItemIndex() const { return FItemIndex; }
    virtual void SetItemIndex(int Value);
    // The index field written without an event (callers that restore a remembered index).
    void StoreItemIndex(int Value) { FItemIndex = Value; }
    void SelectRange(TvgListBoxItem* Item1, TvgListBoxItem* Item2);
    void ClearSelection();
    void SelectAll();
    void Exchange(TvgObject* AObject1, TvgObject* AObject2) override;
    virtual void Clear();

    // ---- settings
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    float ItemWidth() const { return FItemWidth; }
    void SetItemWidth(float Value);
    float ItemHeight() const { return FItemHeight; }
    void SetItemHeight(float Value);
    TvgListStyle ListStyle() const { return FListStyle; }
    void SetListStyle(TvgListStyle Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool ShowCheckboxes() const { return FShowCheckboxes; }
    void SetShowCheckboxes(bool Value);
    bool AlternatingRowBackground() const { return FAlternatingRowBackground; }
    void SetAlternatingRowBackground(bool Value);
    bool AllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool Value);
    bool HideSelectionUnfocused() const { return FHideSelectionUnfocused; }
    void SetHideSelectionUnfocused(bool Value) { FHideSelectionUnfocused = Value; }
    TvgBrush& OddFill() const { return *FOddFill; }
    TvgListBoxItem* DragItem() const { return FDragItem; }
    void ForgetDragItem() { FDragItem = nullptr; }
    bool MouseSelecting() const { return FMouseSelecting; }

    // The highlight clones in use (visible or not) and the template they are made from.
    const std::vector<TvgVisualObject*>& Selections() const { return FSelections; }
    TvgVisualObject* SelectionPart() const { return FSelection; }
    void UpdateSelection();

    // Releasable items holding their looks: those far outside the view give them back (they are
    // taken again when the item next comes into view), so a long list scrolled through keeps a
    // page's worth. Other items keep their looks and are not listed.
    const std::vector<TvgListBoxItem*>& StyledItems() const { return FStyledItems; }
    void ReleaseFarItems();

    TNotifyEvent OnChange;
    TNotifyEvent OnChangeCheck;
    TOnCompareListBoxItemEvent OnCompare;
    TOnListBoxDragChange OnDragChange;

    // ---- overrides
    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    std::string ItemClass() override { return "TvgListBoxItem"; }
    void AddObject(TvgObject* AObject) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    void DragOver(const TvgDragObject& Data, TvgPoint Point, bool& Accept) override;
    void DragDrop(const TvgDragObject& Data, TvgPoint Point) override;
    void EnterFocus() override;
    void KillFocus() override;
    void ContentAddObject(TvgObject* AObject) override;
    void ContentBeforeRemoveObject(TvgObject* AObject) override;
    void ContentRemoveObject(TvgObject* AObject) override;
    void HScrollChange(TPersistent* Sender) override;
    void VScrollChange(TPersistent* Sender) override;
    TvgRect GetContentBounds() override;
    void Realign() override;
    void PaintContent(TvgCanvas* Canvas, const TvgRect& ARect) override;

    // The indexes From .. To - 1 of the items that can show, with a page's margin either side,
    // known while every child of the content is an item standing where the last layout put it;
    // false else (callers then go through them all).
    bool ItemsInView(int& From, int& To);
    // The same with another margin (0: the items in the view itself).
    bool ItemsWithin(float Margin, int& From, int& To);

    virtual void SortItems();

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;
    int CompareItems(TvgObject* Item1, TvgObject* Item2);
    void PaintAlternatingRows(TPersistent* Sender, TvgCanvas* Canvas, const TvgRect& ARect);
    void ResetScrollDesign();
    void RestoreScrollDesign(TvgPoint Value);

private:
    // Holds a scene's updates off (unless they already are) for the life of the object.
    struct QuietScene {
        IvgScene* scene = nullptr;
        QuietScene() = default;  // holds nothing until Hold
        explicit QuietScene(IvgScene* S) { Hold(S); }
        void Hold(IvgScene* S);
        ~QuietScene();
        QuietScene(const QuietScene&) = delete;
        QuietScene& operator=(const QuietScene&) = delete;
    };
    void RepaintUncovered(const std::vector<TvgListBoxItem*>& Items);
    void TakeLooks(TvgListBoxItem* Item);
    void FreeSpareLooks();
    void ScrollIntoView(TvgVisualObject* Item);
    TvgRect MeasureItems();
    bool MeasuredBefore(int Count, float& Extent) const;
    void ItemStyled(TvgListBoxItem* Item);
    TvgListBoxItem* AsItem(TvgObject* O) const;
    int IndexOfItem(TvgObject* O) const;

    bool FMouseSelecting = false;
    TvgPoint FTrackPos, FTrackDelta;  // the last step of a tracking drag: a tap has none
    bool FHideSelectionUnfocused = true;
    bool FShowCheckboxes = false;
    bool FSorted = false;
    bool FMultiSelect = false;
    bool FAlternatingRowBackground = false;
    bool FAllowDrag = false;
    TvgListBoxItem* FDragItem = nullptr;
    int FColumns = 1;
    float FItemWidth = 0;
    float FItemHeight = 0;
    TvgListStyle FListStyle = vgListVertical;
    TvgListBoxItem* FFirstSelect = nullptr;
    TvgVisualObject* FSelection = nullptr;
    std::vector<TvgVisualObject*> FSelections;
    std::vector<TvgListBoxItem*> FStyledItems;
    // Looks far items gave back, kept until the next paint for rows coming into view to take
    // instead of new copies of the same style: the item's class and style name, and the looks.
    struct SpareLook {
        const TClassInfo* Class;
        std::string Resource;
        TvgObject* Look;
    };
    std::vector<SpareLook> FSpareLooks;
    // Where the last layout began each row (each column of the horizontal style), and the end;
    // valid until an item is moved, added or removed otherwise.
    std::vector<float> FRowStarts;
    int FRowsColumns = 1;
    bool FRowsKnown = false;
    bool FMeasureOnly = false;  // within Realign: layouts measure, the rows are placed after
    bool FPlaceDue = false;
    bool FPlacing = false;
    bool FJustSorted = false;
    TvgRect FMeasured;
    // What the last measure of the running pass summed, and the settings it summed with.
    struct MeasureMemo {
        bool known = false;
        int count = 0;
        int columns = 1;
        TvgListStyle style = vgListVertical;
        float itemWidth = 0, itemHeight = 0;
        float extent = 0;
    } FMeasure;
    std::unique_ptr<TvgBrush> FOddFill;
    int FItemIndex = -1;

    friend class TvgListBoxItem;
};

class TvgHorzListBox : public TvgListBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHorzListBox(TComponent* AOwner);
};

class TvgHudListBox : public TvgListBox {
    VG_DECLARE_CLASS
public:
    using TvgListBox::TvgListBox;
};

class TvgHudHorzListBox : public TvgHorzListBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHudHorzListBox(TComponent* AOwner);
};

class TvgStringListBox : public TvgListBox {
    VG_DECLARE_CLASS
public:
    explicit TvgStringListBox(TComponent* AOwner);
    ~TvgStringListBox() override;

    TvgWideStringList& Items() const { return *FItems; }
    void SetItems(const TvgWideStrings& Value) { FItems->Assign(Value); }
    TvgTextAlign TextAlign() const { return FTextAlign; }
    void SetTextAlign(TvgTextAlign Value);
    const std::string& ItemResource() const { return FItemResource; }
    void SetItemResource(const std::string& Value);
    TvgFont& Font() const { return *FFont; }
    void SetFont(const TvgFont& Value) { FFont->Assign(Value); }

    void RebuildItems();
    void EndUpdate() override;
    TVariant GetData() override;
    void SetData(const TVariant& Value) override;
    void SortItems() override;

private:
    void FontChanged(TPersistent* Sender);

    std::unique_ptr<TvgWideStringList> FItems;
    bool FCheckedInOrder = false;  // the strings were found in order since they last changed
    bool FCheckedCase = false;     // ... comparing with this case sensitivity
    TvgTextAlign FTextAlign = vgTextAlignCenter;
    std::string FItemResource = "listboxitemstyle";
    std::unique_ptr<TvgFont> FFont;
};

class TvgHudStringListBox : public TvgStringListBox {
    VG_DECLARE_CLASS
public:
    explicit TvgHudStringListBox(TComponent* AOwner);
};
