#pragma once
// The module-sets page, the hub of a loaded project: the sets in a list with an editor beside it and
// in a grid of tiles, both sorted by group address and kept on the same selection. Offline every edit
// is allowed and nothing goes to the field; online (after an import from the field) the live loop
// runs, only names change, each new name is written to the field at once, and a set's modules can
// light their LEDs.
#include <functional>
#include <string>

#include "PageForm.h"

class TModuleSet;
class TvgButton;
class TvgListBox;
class TvgListBoxItem;
class TvgPopup;
class TvgSpinBox;
class TvgTabControl;
class TvgTabItem;
class TvgTextBox;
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
    bool NameFollowsAddress = false;
    // The grid's last tile, which adds a set.
    TvgListBoxItem* AddTile = nullptr;

    TvgTabControl* TabControl = nullptr;
    TvgTabItem* ListViewTabItem = nullptr;
    TvgTabItem* GridViewTabItem = nullptr;
    // List view.
    TvgPathButton* GridViewButton = nullptr;
    TvgButton* ModulesButton = nullptr;
    TvgLabel* LeftTitleLabel = nullptr;
    TvgPathButton* AddButton = nullptr;
    TvgPopup* AddPopup = nullptr;
    TvgListBox* AddListBox = nullptr;
    TvgListBoxItem* AddListBoxItem = nullptr;
    TvgListBoxItem* DuplicateListBoxItem = nullptr;
    TvgListBox* ListBox = nullptr;
    TvgLabel* RightTitleLabel = nullptr;
    TvgLabel* NameLabel = nullptr;
    TvgTextBox* NameTextBox = nullptr;
    TvgLabel* AddressLabel = nullptr;
    TvgLabel* InterfaceAddressLabel = nullptr;
    TvgSpinBox* InterfaceAddressSpinBox = nullptr;
    TvgLabel* SetAddressLabel = nullptr;
    TvgSpinBox* SetAddressSpinBox = nullptr;
    TvgPathButton* LinksButton = nullptr;
    TvgPathButton* ViewButton = nullptr;
    TvgPathButton* DeleteButton = nullptr;
    TvgPathButton* SaveButton = nullptr;
    // Grid view.
    TvgPathButton* ListViewButton = nullptr;
    TvgListBox* GridBox = nullptr;
    // 1 ms to the first status refresh after the page is shown, then 1000 ms.
    TvgTimer* UpdateTimer = nullptr;

    // Handlers (public so that tests drive them as the scene would).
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

    // The selected list item's set; none while a new set is prepared or the list is empty.
    TModuleSet* SelectedSet() const;
    // The save without the message: throws std::runtime_error with the refusal's text.
    void SaveSelected();
    // The set tiles (the add tile left out) and list items hold the same sets in the same order.
    int SetTileCount() const;

protected:
    void PageCreate() override;
    void ApplyPageTexts() override;
    bool HasUnsavedChanges() const override;

private:
    // Removes the set at Index from the project and both views, selects its neighbour and shows the
    // hint; Delete and the tiles' delete button after their question.
    void RemoveSetAt(int Index);
    // The editor's controls as the selection and mode allow, Save off.
    void ApplyEditorState(bool Selected);
    // Calls a change handler with its event detached (fills that must not count as edits).
    void ShowListView();
    void Quietly(const std::function<void()>& Change);
    void ShowGridView();
    // The communication icons of one view's items; only those that turned and are in sight are
    // painted again.
    void RefreshStatus(TvgListBox* Box);
    int ListIndexOfSet(const TModuleSet* Set) const;
    static void ShowPart(TvgObject& Item, const char* Name, bool Visible);
    // The function icons under the set's rules; how many are shown.
    static int ShowFunctions(TvgObject& Item, TModuleSet& Set);
    // A row or tile made from its style and wired, bound to no set yet.
    TvgListBoxItem* NewListItem();
    TvgListBoxItem* NewGridItem();
    // The parts that differ online and offline; the LED off.
    void ShowItemMode(TvgListBoxItem& Item, bool Tile);
    // Name, address, function icons and status of the set.
    void FillItem(TvgListBoxItem& Item, TModuleSet& Set, bool Tile);
    static void Place(TvgListBox& Box, TvgListBoxItem& Item, const TModuleSet& Set, const TvgListBoxItem* Before);
};

// The form instance once the shell made it; nullptr before.
TModuleSetsForm* ModuleSetsFormInstance();
