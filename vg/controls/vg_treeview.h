/*
 * Declares a control built from two cooperating classes that are friends, so each may touch the
 * other's private state. Items nest and carry their own expanded, checked and selected flags,
 * while the tree keeps what concerns them together: a flat item list with its count, the current
 * item, the drag item and the highlights. Mouse, keyboard, focus, scroll and drop input enter
 * through the tree's overrides. The program is told of results, or asked for a decision, through
 * the public event members.
 */
#pragma once
// The tree view: a scroll box of items that hold their child items, indented below them while
// expanded, with an expander and an optional check box from the item style, highlights behind the
// selected items (runs of neighbours share one), keyboard and mouse selection, sorting of the
// top-level items and dropping one item onto another.
#include <functional>
#include <memory>
#include <vector>

#include "vg_scrollbox.h"
#include "vg_text_controls.h"

// Only pointers to these classes appear in this header, so declaring them is enough. Code that
// calls into the button or check box has to include their own headers.
class TvgTreeView;
class TvgCustomButton;
class TvgCheckBox;

class TvgTreeViewItem : public TvgTextControl {
    VG_DECLARE_CLASS
public:
    explicit TvgTreeViewItem(TComponent* AOwner);

    int Count() const;
    TvgTreeViewItem* ItemByIndex(int Idx) const;
    TvgTreeViewItem* GetItem(int Index) const { return ItemByIndex(Index); }
    TvgTreeViewItem* ItemByPoint(float X, float Y);
    int Level() const;
    TvgTreeView* TreeView() const;
    int GlobalIndex() const { return FGlobalIndex; }

    bool IsExpanded() const { return FIsExpanded; }
    void SetIsExpanded(bool Value);
    bool IsChecked() const { return FIsChecked; }
    void SetIsChecked(bool Value);
    bool IsSelected() const { return FIsSelected; }
    void SetIsSelected(bool Value);

    // Null until a style has supplied the part, so callers must test the result. The same holds
    // for CheckPart.
    TvgCustomButton* ExpanderPart() const { return FButton; }
    TvgCheckBox* CheckPart() const { return FCheck; }

    std::string ItemClass() override { return "TvgTreeViewItem"; }
    void AddObject(TvgObject* AObject) override;
    void RemoveObject(TvgObject* AObject) override;
    TvgVisualObject* DesignClick() override;
    void DragEnd() override;
    bool ChildFocused(TvgVisualObject* AObject) override;
    void Paint() override;
    void Realign() override;

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;

private:
    friend class TvgTreeView;
    void ShowExpander();
    void CheckChanged(TPersistent* Sender);

    bool FIsExpanded = false;
    TvgCustomButton* FButton = nullptr;
    TvgCheckBox* FCheck = nullptr;
    // Starts at -1, which is outside the range ItemByGlobalIndex accepts, so test for it before
    // passing the index on.
    int FGlobalIndex = -1;
    bool FIsChecked = false;
    bool FIsSelected = false;
};

using TOnCompareTreeViewItemEvent = std::function<int(TvgTreeViewItem* Item1, TvgTreeViewItem* Item2)>;
using TOnTreeViewDragChange = std::function<void(TvgTreeViewItem* SourceItem, TvgTreeViewItem* DestItem, bool& Allow)>;

// Items can be addressed in two ways with separate ranges: ItemByIndex goes with Count,
// ItemByGlobalIndex with GlobalCount. An index from one must not be used with the other.
class TvgTreeView : public TvgScrollBox {
    VG_DECLARE_CLASS
public:
    explicit TvgTreeView(TComponent* AOwner);
    ~TvgTreeView() override;

    int Count() const;
    TvgTreeViewItem* ItemByIndex(int Idx) const;
    TvgTreeViewItem* GetItem(int Index) const { return ItemByIndex(Index); }
    // Throws std::out_of_range outside 0 .. GlobalCount - 1.
    TvgTreeViewItem* ItemByGlobalIndex(int Idx) const;
    TvgTreeViewItem* ItemByPoint(float X, float Y);
    TvgRect GetItemRect(TvgTreeViewItem* Item);
    // Returns a stored number rather than counting, so it is only as fresh as the last update of
    // FGlobalCount.
    int GlobalCount() const { return FGlobalCount; }
    void Clear();
    void ExpandAll();
    void CollapseAll();

    TvgTreeViewItem* Selected() const { return FSelected; }
    virtual void SetSelected(TvgTreeViewItem* Value);
    float ItemHeight() const { return FItemHeight; }
    void SetItemHeight(float Value);
    bool HideSelectionUnfocused() const { return FHideSelectionUnfocused; }
    // Only stores the flag; highlights already on screen are not touched by this call.
    void SetHideSelectionUnfocused(bool Value) { FHideSelectionUnfocused = Value; }
    bool ShowCheckboxes() const { return FShowCheckboxes; }
    void SetShowCheckboxes(bool Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    bool MultiSelect() const { return FMultiSelect; }
    // Only stores the flag, so switching it off does not by itself deselect items that are already
    // selected.
    void SetMultiSelect(bool Value) { FMultiSelect = Value; }
    bool AllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool Value);
    TvgTreeViewItem* DragItem() const { return FDragItem; }

    // The highlights in use (shown) and kept for reuse (hidden), for callers that look.
    const std::vector<TvgVisualObject*>& Highlights() const { return FSelections; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChangeCheck;
    // This and OnDragChange are std::function objects that may be empty. Calling an empty one
    // throws, so test it first.
    TOnCompareTreeViewItemEvent OnCompare;
    // The handler answers by writing Allow, which it receives by reference.
    TOnTreeViewDragChange OnDragChange;

    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Gives the same name as the item's own override, so top-level and nested items are of one
    // class.
    std::string ItemClass() override { return "TvgTreeViewItem"; }
    void AddObject(TvgObject* AObject) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
    void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
    void DragOver(const TvgDragObject& Data, TvgPoint Point, bool& Accept) override;
    void DragDrop(const TvgDragObject& Data, TvgPoint Point) override;
    void EnterFocus() override;
    void KillFocus() override;

    void ContentAddObject(TvgObject* AObject) override;
    void ContentRemoveObject(TvgObject* AObject) override;
    void HScrollChange(TPersistent* Sender) override;
    void VScrollChange(TPersistent* Sender) override;
    TvgRect GetContentBounds() override;

    void UpdateGlobalList();
    void UpdateSelection();

protected:
    void ApplyStyleParts() override;
    void FreeStyleParts() override;

private:
    friend class TvgTreeViewItem;
    // Y and X are references so that one call can move the position from which the next item is
    // placed; CW is passed by value and stays the same for the caller.
    void LayoutItem(TvgTreeViewItem* Item, float& Y, float& X, float CW);
    void SelectRange(TvgTreeViewItem* Item1, TvgTreeViewItem* Item2);
    void SetDragItem(TvgTreeViewItem* Value);
    void ForgetDragItem() { SetDragItem(nullptr); }
    void ItemsChanged();

    // Names a single item even when several have FIsSelected set.
    TvgTreeViewItem* FSelected = nullptr;
    float FItemHeight = 0;
    bool FHideSelectionUnfocused = true;
    int FGlobalCount = 0;
    bool FShowCheckboxes = false;
    bool FSorted = false;
    bool FMultiSelect = false;
    TvgVisualObject* FSelection = nullptr;
    std::vector<TvgVisualObject*> FSelections;
    bool FAllowDrag = false;
    // A plain pointer that does not follow the item's lifetime, so it must be reset before the
    // item is destroyed. FSelected and the entries of FGlobalList need the same care.
    TvgTreeViewItem* FDragItem = nullptr;
    std::vector<TvgTreeViewItem*> FGlobalList;
};

// The classes of the tree, calendar and grid family, for the controls' registration table.
const std::vector<const TClassInfo*>& vgTreeCalendarGridClasses();
// Makes every class of the family known to streams; any number of times.
void vgRegisterTreeCalendarGridClasses();
