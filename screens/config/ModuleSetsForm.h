#pragma once
// The module-sets page, the hub of a loaded project: the sets in a list with an editor beside it and
// in a grid of tiles, both sorted by group address and kept on the same selection. Offline every edit
// is allowed and nothing goes to the field; online (after an import from the field) the live loop
// runs, only names change, each new name is written to the field at once, and a set's modules can
// light their LEDs.
//
// Sources: ModuleSetsForm.cpp (loading, the editor, views, status and leaving), ModuleSetsItems.cpp
// (the list's rows and the grid's tiles).
#include <functional>
#include <string>

#include "PageForm.h"
// The types of the members VG_BOUND declares are complete wherever the page is included.
#include "vg_buttons.h"
#include "vg_lists.h"
#include "vg_popup.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

class TModuleSet;
class TvgVisualObject;

class TModuleSetsForm : public TPageForm {
    VG_DECLARE_CLASS
public:
    explicit TModuleSetsForm(TComponent* AOwner);
    ~TModuleSetsForm() override;

    // The only way in: rebuilds both views from the project and fixes the mode; online it starts the
    // live loop (read-once, read flags kept) with every module polled in group 256. The caller shows
    // the page next.
    void Load(bool IsOnline);

    // While true, a change of the group address replaces the name by that address's default name.
    bool NameFollowsAddress() const { return FNameFollowsAddress; }
    // The grid's last tile, which adds a set.
    TvgListBoxItem* AddTile() const { return FAddTile; }

    // 1 ms to the first status refresh after the page is shown, then 1000 ms.
    TvgTimer* UpdateTimer = nullptr;

    // The selected list item's set; none while a new set is prepared or the list is empty.
    TModuleSet* SelectedSet() const;
    // The save without the message: throws std::runtime_error with the refusal's text.
    void SaveSelected();

protected:
    void PageCreate() override;
    void ApplyPageTexts() override;
    bool HasUnsavedChanges() const override;

private:
    // The page's widgets (the frame's are TPageForm's); tests find them by name on the scene.
    VG_BOUND(TvgTabControl, TabControl);
    VG_BOUND(TvgTabItem, ListViewTabItem);
    VG_BOUND(TvgTabItem, GridViewTabItem);
    // List view.
    VG_BOUND(TvgPathButton, GridViewButton);
    VG_BOUND(TvgButton, ModulesButton);
    VG_BOUND(TvgLabel, LeftTitleLabel);
    VG_BOUND(TvgPathButton, AddButton);
    VG_BOUND(TvgPopup, AddPopup);
    VG_BOUND(TvgListBox, AddListBox);
    VG_BOUND(TvgListBoxItem, AddListBoxItem);
    VG_BOUND(TvgListBoxItem, DuplicateListBoxItem);
    VG_BOUND(TvgListBox, ListBox);
    VG_BOUND(TvgLabel, RightTitleLabel);
    VG_BOUND(TvgLabel, NameLabel);
    VG_BOUND(TvgTextBox, NameTextBox);
    VG_BOUND(TvgLabel, AddressLabel);
    VG_BOUND(TvgLabel, InterfaceAddressLabel);
    VG_BOUND(TvgSpinBox, InterfaceAddressSpinBox);
    VG_BOUND(TvgLabel, SetAddressLabel);
    VG_BOUND(TvgSpinBox, SetAddressSpinBox);
    VG_BOUND(TvgPathButton, LinksButton);
    VG_BOUND(TvgPathButton, ViewButton);
    VG_BOUND(TvgPathButton, DeleteButton);
    VG_BOUND(TvgPathButton, SaveButton);
    // Grid view.
    VG_BOUND(TvgPathButton, ListViewButton);
    VG_BOUND(TvgListBox, GridBox);

    // Handlers, bound to the scene's objects in PageCreate.
    void FormShow(TPersistent* Sender);
    void ListBoxChange(TPersistent* Sender);
    void ViewButtonsClick(TPersistent* Sender);
    void TabControlChange(TPersistent* Sender);
    void AddButtonClick(TPersistent* Sender);
    void AddListBoxItemClick(TPersistent* Sender);
    void DuplicateListBoxItemClick(TPersistent* Sender);
    void EditControlsChange(TPersistent* Sender);
    void NameTextBoxTyping(TPersistent* Sender);
    void SaveButtonClick(TPersistent* Sender);
    void DeleteButtonClick(TPersistent* Sender);
    void ModulesButtonClick(TPersistent* Sender);
    void ViewButtonClick(TPersistent* Sender);
    void LinksButtonClick(TPersistent* Sender);
    void UpdateTimerTimer(TPersistent* Sender);
    void AddTileClick(TPersistent* Sender);
    void TileEditClick(TPersistent* Sender);
    void TileDeleteClick(TPersistent* Sender);
    void SetLedClick(TPersistent* Sender);

    TvgListBoxItem* UpdateListItem(TModuleSet* Set, TvgListBoxItem* Item);
    // With no set: the add tile.
    TvgListBoxItem* UpdateGridItem(TModuleSet* Set, TvgListBoxItem* Tile);
    void UpdateItemStatus(TvgListBoxItem* Item);

    // Removes the set at Index from the project and both views, selects its neighbour and shows the
    // hint; Delete and the tiles' delete button after their question.
    void RemoveSetAt(int Index);
    // The editor's controls as the selection and mode allow, Save off.
    void ApplyEditorState(bool Selected);
    // Makes many changes with the page's repaints held, then paints it once.
    void PaintOnceAfter(const std::function<void()>& Change);
    // Shows the list (0) or grid (1) view, its icons brought up to date.
    void ShowView(int Index);
    void ShowListView();
    void ShowGridView();
    // The communication icons of one view's items; only those that turned and are in sight are
    // painted again.
    void RefreshStatus(TvgListBox* Box);
    int ListIndexOfSet(const TModuleSet* Set) const;
    static void ShowPart(TvgObject& Item, const char* Name, bool Visible);
    // A row or tile made from its style and wired, bound to no set yet.
    TvgListBoxItem* NewListItem();
    TvgListBoxItem* NewGridItem();
    TvgListBoxItem* UpdateItem(TModuleSet& Set, TvgListBoxItem* Item, bool Tile);
    // The parts that differ online and offline; the LED off.
    void ShowItemMode(TvgListBoxItem& Item, bool Tile);
    // Name, address, function icons and status of the set.
    void FillItem(TvgListBoxItem& Item, TModuleSet& Set, bool Tile);
    static void Place(TvgListBox& Box, TvgListBoxItem& Item, const TModuleSet& Set, const TvgListBoxItem* Before);

    bool FNameFollowsAddress = false;
    TvgListBoxItem* FAddTile = nullptr;
};

// The form instance once the shell made it; nullptr before.
TModuleSetsForm* ModuleSetsFormInstance();
