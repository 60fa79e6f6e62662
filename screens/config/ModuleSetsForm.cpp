#include "ModuleSetsForm.h"

#include <algorithm>
#include <memory>
#include <shared_mutex>
#include <stdexcept>

#include "BusyWait.h"
#include "Config.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "ModuleSets.h"
#include "ModuleSetsLogic.h"
#include "PageCalls.h"
#include "PageTables.h"
#include "ProjectTags.h"
#include "UiTextHandler.h"
#include "Variable.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_popup.h"
#include "vg_scene.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"
#include "vg_timer.h"

#include "ModuleSetsParts.h"

using namespace modulesets;

namespace {

TModuleSetsForm* gModuleSetsForm = nullptr;

}  // namespace

// Many items change at once: each of their parts would ask for a repaint of its own, and the window
// paints every asked rect apart (a rebuild of 32 sets asked for thousands). The changes are made
// with the repaints held and the page is painted once.
void TModuleSetsForm::PaintOnceAfter(const std::function<void()>& Change)
{
    const bool wasDisabled = vgScene->DisableUpdate();
    vgScene->SetDisableUpdate(true);
    try {
        Change();
    } catch (...) {
        vgScene->SetDisableUpdate(wasDisabled);
        throw;
    }
    SettlePlaces(Root);
    vgScene->SetDisableUpdate(wasDisabled);
    if (!wasDisabled) vgScene->InvalidateWhole();
}

TModuleSetsForm* ModuleSetsFormInstance() { return gModuleSetsForm; }

const TClassInfo& TModuleSetsForm::StaticClassInfo()
{
    static const TClassInfo info("TModuleSetsForm", &TPageForm::StaticClassInfo());
    return info;
}

TModuleSetsForm::TModuleSetsForm(TComponent* AOwner) : TPageForm(AOwner, kModuleSetsPageTable)
{
    gModuleSetsForm = this;
    BindHandler("FormShow", &TModuleSetsForm::FormShow);

    UpdateTimer = NewPageTimer(this, "UpdateTimer", 1000, [this](TPersistent* s) { UpdateTimerTimer(s); });
}

TModuleSetsForm::~TModuleSetsForm()
{
    if (gModuleSetsForm == this) gModuleSetsForm = nullptr;
}

void TModuleSetsForm::PageCreate()
{
    auto edit = [this](TPersistent* s) { EditControlsChange(s); };
    auto views = [this](TPersistent* s) { ViewButtonsClick(s); };
    ListBox->OnChange = [this](TPersistent* s) { ListBoxChange(s); };
    GridViewButton->OnClick = views;
    ListViewButton->OnClick = views;
    TabControl->OnChange = [this](TPersistent* s) { TabControlChange(s); };
    AddButton->OnClick = [this](TPersistent* s) { AddButtonClick(s); };
    AddListBoxItem->OnClick = [this](TPersistent* s) { AddListBoxItemClick(s); };
    DuplicateListBoxItem->OnClick = [this](TPersistent* s) { DuplicateListBoxItemClick(s); };
    NameTextBox->OnChangeTracking = edit;
    NameTextBox->OnTyping = [this](TPersistent* s) { NameTextBoxTyping(s); };
    SetAddressSpinBox->OnChange = edit;
    SetAddressSpinBox->OnTyping = edit;
    SaveButton->OnClick = [this](TPersistent* s) { SaveButtonClick(s); };
    DeleteButton->OnClick = [this](TPersistent* s) { DeleteButtonClick(s); };
    ModulesButton->OnClick = [this](TPersistent* s) { ModulesButtonClick(s); };
    ViewButton->OnClick = [this](TPersistent* s) { ViewButtonClick(s); };
    LinksButton->OnClick = [this](TPersistent* s) { LinksButtonClick(s); };
    InterfaceAddressSpinBox->SetEnabled(false);
    SaveButton->SetEnabled(false);
    ApplyEditorState(false);
}

void TModuleSetsForm::ApplyPageTexts()
{
    ModulesButton->SetText(Text("ModulesButton", "Modules"));
    LeftTitleLabel->SetText(Text("LeftTitle", "Module groups"));
    RightTitleLabel->SetText(Text("RightTitle", "Group settings"));
    NameLabel->SetText(Text("Name", "Name :"));
    AddressLabel->SetText(Text("Address", "Address :"));
    InterfaceAddressLabel->SetText(Text("InterfaceAddress", "interface"));
    SetAddressLabel->SetText(Text("SetAddress", "group"));
    LinksButton->SetText(Text("LinksButton", "Links"));
    ViewButton->SetText(Text("ViewButton", "View"));
    SaveButton->SetText(Text("SaveButton", "Save"));
    DeleteButton->SetText(Text("DeleteButton", "Delete"));
    AddListBoxItem->SetText(Text("AddButton", "Add a new group"));
    DuplicateListBoxItem->SetText(Text("DuplicateButton", "Duplicate group"));
    GridViewButton->SetText(TextHandler.GetText("Common", "GridViewButton", "grid view"));
    ListViewButton->SetText(TextHandler.GetText("Common", "ListViewButton", "list view"));
}

bool TModuleSetsForm::HasUnsavedChanges() const { return SaveButton->Enabled(); }

// ---- loading ------------------------------------------------------------------------------------

void TModuleSetsForm::Load(bool IsOnline)
{
    SetOnline(IsOnline);
    ShowHint("", true);
    UpdateTimer->SetEnabled(false);
    PaintOnceAfter([this] {
        ModuleSets.BeginRead();
        // In the order Place gives: by address, a later set before an earlier one of the same.
        std::vector<TModuleSet*> sets;
        for (auto it = ModuleSets.Sets.rbegin(); it != ModuleSets.Sets.rend(); ++it) sets.push_back(it->get());
        std::stable_sort(sets.begin(), sets.end(),
                         [](const TModuleSet* a, const TModuleSet* b) { return CompareModuleSets(a, b) < 0; });
        // The rows and tiles there are bound to the sets anew rather than made anew (each is a
        // clone of its whole style, most of a load); the rest are added or go. The boxes lay out
        // once, at the end, not once per item.
        std::vector<TvgListBoxItem*> rows, tiles;
        for (int i = 0; i < ListBox->Count(); ++i)
            if (TvgListBoxItem* row = ItemOf(ListBox, i)) rows.push_back(row);
        for (int i = 0; i < GridBox->Count(); ++i)
            if (TvgListBoxItem* tile = ItemOf(GridBox, i); tile && tile != FAddTile) tiles.push_back(tile);
        for (TvgListBox* box : {ListBox, GridBox}) {
            box->ClearSelection();
            box->StoreItemIndex(-1);
            box->BeginUpdate();
        }
        // The items take a handful of styles over and over; nothing here changes a style.
        TvgCloneBatch batch;
        for (size_t k = sets.size(); k < rows.size(); ++k) delete rows[k];
        for (size_t k = sets.size(); k < tiles.size(); ++k) delete tiles[k];
        if (!FAddTile) UpdateGridItem(nullptr, nullptr);
        FAddTile->SetVisible(!Online());
        for (size_t k = 0; k < sets.size(); ++k) {
            TvgListBoxItem* row = k < rows.size() ? rows[k] : NewListItem();
            SetTagSet(*row, sets[k]);
            ShowItemMode(*row, false);
            FillItem(*row, *sets[k], false);
            TvgListBoxItem* tile = k < tiles.size() ? tiles[k] : NewGridItem();
            SetTagSet(*tile, sets[k]);
            ShowItemMode(*tile, true);
            FillItem(*tile, *sets[k], true);
            if (tile->GetIndex() != int(k)) tile->SetIndex(int(k));
        }
        for (TvgListBox* box : {ListBox, GridBox}) {
            box->EndUpdate();
            // Back at the top, as a box filled anew.
            if (box->VScrollBar()) box->VScrollBar()->SetValue(0);
            if (box->HScrollBar()) box->HScrollBar()->SetValue(0);
        }
        ModuleSets.EndRead();

        if (ListBox->Count() == 0) {
            Reselect(ListBox, -1);
            ListBoxChange(nullptr);
        } else {
            Reselect(ListBox, 0);
        }
        ShowListView();
    });

    if (IsOnline) {
        ModuleSets.SetPollFocus(nullptr, kPollConfiguration);
        const std::string port = Preferences.ComPort;
        BusyWait(this, [port] { ModuleSets.VariablesLoop({.Start = true, .ReadOnce = true, .Port = port}); });
    }
}

// ---- the editor ---------------------------------------------------------------------------------

TModuleSet* TModuleSetsForm::SelectedSet() const { return TagSet(ListBox->Selected()); }

int TModuleSetsForm::ListIndexOfSet(const TModuleSet* Set) const
{
    TvgListBoxItem* item = ItemOfSet(ListBox, Set);
    return item ? item->GetIndex() : -1;
}

void TModuleSetsForm::ApplyEditorState(bool Selected)
{
    const TSetEditorState s = SetEditorState(Selected, Online(), ListBox->Count());
    SetAddressSpinBox->SetEnabled(s.SetAddress);
    NameTextBox->SetEnabled(s.Name);
    DeleteButton->SetEnabled(s.Delete);
    SaveButton->SetEnabled(s.Save);
    // A way to a page that is not there yet stays closed.
    ModulesButton->SetEnabled(s.Modules && PageCalls.ShowModules);
    ViewButton->SetEnabled(s.View && ShellPages.ShowView);
    LinksButton->SetEnabled(s.Links && ScreenBuilt(TScreenSlot::Links) && ShellPages.ShowLinks);
    AddListBoxItem->SetEnabled(s.AddItem);
    DuplicateListBoxItem->SetEnabled(s.DuplicateItem);
    AddButton->SetEnabled(s.Add);
    if (FAddTile) FAddTile->SetEnabled(s.AddTile);
}

void TModuleSetsForm::ListBoxChange(TPersistent* Sender)
{
    if (!Sender && ListBox->Count() > 0) return;
    TModuleSet* set = TagSet(dynamic_cast<TvgObject*>(Sender));
    if (set) {
        ShowSpinValue(InterfaceAddressSpinBox, ModuleSets.InterfaceAddress);
        ShowSpinValue(SetAddressSpinBox, set->Address);
        NameTextBox->SetText(set->Name);
    } else {
        ShowSpinValue(InterfaceAddressSpinBox, 0);
        ShowSpinValue(SetAddressSpinBox, 0);
        NameTextBox->SetText("");
    }
    FNameFollowsAddress = false;
    ApplyEditorState(set != nullptr);
    Reselect(GridBox, set ? ListBox->ItemIndex() : -1);
}

void TModuleSetsForm::EditControlsChange(TPersistent* Sender)
{
    if (Sender == SetAddressSpinBox && FNameFollowsAddress) {
        const int address = TypedAddress(SetAddressSpinBox->Text(), int(SetAddressSpinBox->Value()));
        if (address >= 1 && address <= 247) NameTextBox->SetText(ModuleSets.NewSetName(uint8_t(address)));
    }
    SaveButton->SetEnabled(true);
}

// What the user types is the name: the address no longer replaces it.
void TModuleSetsForm::NameTextBoxTyping(TPersistent*) { FNameFollowsAddress = false; }

void TModuleSetsForm::AddButtonClick(TPersistent*)
{
    if (!AddButton->Enabled()) return;
    AddPopup->SetPlacementTarget(AddButton);
    AddPopup->Popup();
}

void TModuleSetsForm::AddListBoxItemClick(TPersistent*)
{
    if (!AddListBoxItem->Enabled() || Online()) return;
    if (!ConfirmLeave()) return;
    AddPopup->ClosePopup();
    ListBox->SetItemIndex(-1);
    Reselect(GridBox, -1);
    ShowSpinValue(SetAddressSpinBox, ModuleSets.NextFreeAddress());
    NameTextBox->SetText(ModuleSets.NewSetName(uint8_t(SetAddressSpinBox->Value())));
    ModulesButton->SetEnabled(false);
    DuplicateListBoxItem->SetEnabled(false);
    NameTextBox->SetEnabled(true);
    NameTextBox->SetFocus();
    SetAddressSpinBox->SetEnabled(true);
    DeleteButton->SetEnabled(false);
    SaveButton->SetEnabled(true);
    FNameFollowsAddress = true;
}

void TModuleSetsForm::DuplicateListBoxItemClick(TPersistent*)
{
    TModuleSet* source = SelectedSet();
    if (!DuplicateListBoxItem->Enabled() || !source || Online()) return;
    if (!ConfirmLeave()) return;
    AddPopup->ClosePopup();
    // Sets are added only while no loop walks them.
    if (ModuleSets.LoopRunning()) return;
    const uint8_t address = ModuleSets.NextFreeAddress();
    if (address == 0) return;
    std::unique_ptr<TModuleSet> copy;
    {
        std::shared_lock lock(source->Lock);
        copy = std::make_unique<TModuleSet>(*source);
    }
    copy->Address = address;
    copy->Name = FirstChars(ModuleSets.NewSetName(address), kMaxSetNameChars);
    TModuleSet* added = ModuleSets.AddSet(std::move(copy));
    TvgListBoxItem* item = UpdateListItem(added, nullptr);
    Reselect(ListBox, item->GetIndex());
    UpdateGridItem(added, nullptr);
    Reselect(GridBox, ListBox->ItemIndex());
    ShowHint(Text("Duplicated", "Module set duplicated"), true);
}

void TModuleSetsForm::SaveButtonClick(TPersistent*)
{
    try {
        SaveSelected();
    } catch (const std::exception& e) {
        // A "saved" still on the hint line from an earlier save would read as this save's outcome.
        ShowHint("", true);
        ShowError(MainForm, UiFormat(kSection, "ErrorSaving", "An error occurred saving module set configuration.\n%s"),
                  {std::string(e.what())});
    }
    // The save disabled the button that had the focus: the keyboard goes on to the editor's first
    // control, not back to the top of the page ("grid view").
    if (TvgVisualObject* f = vgScene->GetFocused(); !f || !f->CheckParentVisible() || !f->GetAbsoluteEnabled()) {
        for (TvgVisualObject* c : std::initializer_list<TvgVisualObject*>{NameTextBox, SetAddressSpinBox, LinksButton,
                                                                          ViewButton, DeleteButton})
            if (c->CheckParentVisible() && c->CanFocused() && c->GetAbsoluteEnabled()) {
                c->SetFocus();
                break;
            }
        EnsureFocus();
    }
}

void TModuleSetsForm::SaveSelected()
{
    const std::string name = TrimSpaces(NameTextBox->Text());
    NameTextBox->SetText(name);
    const int address = TypedAddress(SetAddressSpinBox->Text(), 0);
    TModuleSet* set = SelectedSet();
    if (const TSetSaveRefusal r = CheckSetSave(ModuleSets, set, name, address); r != TSetSaveRefusal::None)
        throw std::runtime_error(Text(RefusalKey(r), RefusalDefault(r)));
    if (set) {
        const std::string old = set->Name;
        set->Name = FirstChars(name, kMaxSetNameChars);
        if (Online()) {
            // Written even when unchanged; the loop serves it while the window keeps turning.
            const uint32_t losses = ModuleSets.PortLosses.load();
            const bool written = BusyWait(this, [set] { return set->WriteNameNow(); });
            if (!written) {
                set->Name = FirstChars(old, kMaxSetNameChars);
                std::string text = Text("UnableToWriteName", "Unable to transfer set name to display module.");
                if (ConnectionLostSince(losses))
                    text += "\n\n" +
                            TSectionText{"Modules"}("ConnectionLostCause", "The connection to the field was lost.");
                throw std::runtime_error(text);
            }
        }
        set->Address = uint8_t(address);
    } else {
        // A new set joins only while no loop walks the sets (Add is offline only).
        if (Online() || ModuleSets.LoopRunning()) return;
        auto made = std::make_unique<TModuleSet>();
        made->Name = FirstChars(name, kMaxSetNameChars);
        made->Address = uint8_t(address);
        set = ModuleSets.AddSet(std::move(made));
    }
    TvgListBoxItem* item = UpdateListItem(set, ItemOfSet(ListBox, set));
    Reselect(ListBox, item->GetIndex());
    UpdateGridItem(set, ItemOfSet(GridBox, set));
    Reselect(GridBox, ListBox->ItemIndex());
    ModulesButton->SetEnabled(static_cast<bool>(PageCalls.ShowModules));
    DeleteButton->SetEnabled(!Online());
    SaveButton->SetEnabled(false);
    ShowHint(Text("Saved", "Module set saved"), true);
    ModuleSets.Modified = true;
}

void TModuleSetsForm::DeleteButtonClick(TPersistent*)
{
    if (!SelectedSet() || Online()) return;
    if (AskQuestion(MainForm, mbYes | mbNo | mbDefaultNo,
                    UiFormat(kSection, "ConfirmDelete", "Are you sure you want to delete this module set?")) != mrYes)
        return;
    RemoveSetAt(ListBox->ItemIndex());
}

void TModuleSetsForm::RemoveSetAt(int Index)
{
    TvgListBoxItem* item = ItemOf(ListBox, Index);
    TModuleSet* set = TagSet(item);
    // Sets are removed only while no loop walks them.
    if (!set || ModuleSets.LoopRunning()) return;
    TvgListBoxItem* tile = ItemOfSet(GridBox, set);
    ModuleSets.RemoveSet(set);
    ListBox->StoreItemIndex(-1);
    GridBox->StoreItemIndex(-1);
    delete item;
    delete tile;
    const int count = ListBox->Count();
    if (count == 0) {
        Reselect(ListBox, -1);
        ListBoxChange(nullptr);
    } else {
        Reselect(ListBox, std::min(Index, count - 1));
    }
    ShowHint(Text("Deleted", "Module set deleted"), true);
}

// ---- views, status, leaving ---------------------------------------------------------------------

// A view shown again brings its icons up to date: the ticks refresh only the view in sight.
void TModuleSetsForm::ShowView(int Index)
{
    if (TabControl->ItemIndex() == Index) return;
    PaintOnceAfter([this, Index] {
        TabControl->SetItemIndex(Index);
        RefreshStatus(Index == 0 ? ListBox : GridBox);
    });
}

void TModuleSetsForm::ShowListView() { ShowView(0); }

void TModuleSetsForm::ShowGridView() { ShowView(1); }

void TModuleSetsForm::RefreshStatus(TvgListBox* Box)
{
    // Each restyled icon asks for several rects, and past 20 the window paints their union (the
    // whole list when every set turns); icons scrolled out of the box ask too. So the icons change
    // with the scene's updates off, and only those that turned inside the box are painted.
    const bool wasDisabled = vgScene->DisableUpdate();
    std::vector<TvgVisualObject*> turned;
    vgScene->SetDisableUpdate(true);
    for (int i = 0; i < Box->Count(); ++i) {
        TvgListBoxItem* item = ItemOf(Box, i);
        auto* before = item ? dynamic_cast<TvgControl*>(item->FindBinding("commstatus")) : nullptr;
        const bool shown = before && before->Visible();
        const std::string look = before ? before->Resource() : std::string();
        UpdateItemStatus(item);
        auto* icon = item ? dynamic_cast<TvgControl*>(item->FindBinding("commstatus")) : nullptr;
        if (icon && (icon->Visible() != shown || icon->Resource() != look)) turned.push_back(icon);
    }
    vgScene->SetDisableUpdate(wasDisabled);
    if (wasDisabled || turned.empty()) return;
    // Each painted rect walks the whole scene and is shown apart: the icons of a column of items
    // (the list's one, each column of tiles) go as one rect, which crosses only the items' backs.
    const TvgRect box = Box->AbsoluteRect();
    std::vector<TvgRect> columns;
    for (TvgVisualObject* icon : turned) {
        TvgRect r = icon->AbsoluteRect();
        if (r.Right <= box.Left || r.Left >= box.Right || r.Bottom <= box.Top || r.Top >= box.Bottom) continue;
        r.Top = std::max(r.Top, box.Top);
        r.Bottom = std::min(r.Bottom, box.Bottom);
        auto same = std::find_if(columns.begin(), columns.end(),
                                 [&](const TvgRect& c) { return c.Left == r.Left && c.Right == r.Right; });
        if (same == columns.end()) {
            columns.push_back(r);
        } else {
            same->Top = std::min(same->Top, r.Top);
            same->Bottom = std::max(same->Bottom, r.Bottom);
        }
    }
    for (const TvgRect& r : columns) vgScene->AddUpdateRect(r);
}

void TModuleSetsForm::ViewButtonsClick(TPersistent* Sender)
{
    if (!ConfirmLeave()) return;
    if (Sender == ListViewButton) {
        ShowListView();
        const int index = GridBox->ItemIndex();
        if (index != ListBox->ItemIndex() && index < ListBox->Count()) ListBox->SetItemIndex(index);
    } else {
        ShowGridView();
    }
}

void TModuleSetsForm::TabControlChange(TPersistent*)
{
    Root->SetResource(TabControl->ItemIndex() == 1 ? "RootDefaultStyle" : "RootSystemConfigStyle");
}

void TModuleSetsForm::FormShow(TPersistent*)
{
    if (TvgListBoxItem* item = ListBox->Selected())
        if (TModuleSet* set = TagSet(item)) {
            UpdateListItem(set, item);
            UpdateGridItem(set, ItemOfSet(GridBox, set));
        }
    UpdateTimer->SetInterval(1);
    UpdateTimer->SetEnabled(true);
}

void TModuleSetsForm::UpdateTimerTimer(TPersistent*)
{
    if (!Visible()) {
        UpdateTimer->SetEnabled(false);
        return;
    }
    if (UpdateTimer->Interval() < 2) {
        // The first refresh after showing: both views (it also plays the selected items' marks).
        for (TvgListBox* box : {ListBox, GridBox})
            for (int i = 0; i < box->Count(); ++i) UpdateItemStatus(ItemOf(box, i));
    } else {
        // The view in sight; the other one catches up when it is shown.
        RefreshStatus(TabControl->ItemIndex() == 1 ? GridBox : ListBox);
    }
    // The read-once loop has read everything and would send nothing more: each tick has it ask every
    // module once again, so a field gone silent (or back) shows in the icons without a request.
    if (Online()) ModuleSets.RecheckModules();
    UpdateTimer->SetInterval(1000);
}

void TModuleSetsForm::ModulesButtonClick(TPersistent*)
{
    TModuleSet* set = SelectedSet();
    if (!set || !PageCalls.ShowModules) return;
    if (!ConfirmLeave()) return;
    // The live loop goes on for the modules page.
    PageCalls.ShowModules(set, Online());
}

void TModuleSetsForm::ViewButtonClick(TPersistent*)
{
    if (!Online() || !ShellPages.ShowView) return;
    if (!ConfirmLeave()) return;
    StopLiveLoop();
    ShellPages.ShowView();
}

void TModuleSetsForm::LinksButtonClick(TPersistent*)
{
    if (!Online() || !ShellPages.ShowLinks) return;
    if (Online()) StopLiveLoop();
    ShellPages.ShowLinks(Online());
}
