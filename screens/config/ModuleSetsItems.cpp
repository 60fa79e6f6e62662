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
#include "PageHelpers.h"
#include "PageTables.h"
#include "ProjectTags.h"
#include "UiTextHandler.h"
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

void TModuleSetsForm::ShowPart(TvgObject& Item, const char* Name, bool Visible)
{
    if (auto* v = dynamic_cast<TvgVisualObject*>(Item.FindBinding(Name))) v->SetVisible(Visible);
}

void TModuleSetsForm::Place(TvgListBox& Box, TvgListBoxItem& Item, const TModuleSet& Set, const TvgListBoxItem* Before)
{
    // The place among the others: before the first one of the same or a higher address (or the add
    // tile); the items before it are exactly those that sort before the set.
    int others = 0;
    for (int i = 0; i < Box.Count(); ++i) {
        TvgVisualObject* other = Box.GetItem(i);
        if (other == &Item) continue;
        const TModuleSet* o = TagSet(other);
        if (other == Before || !o || CompareModuleSets(&Set, o) <= 0) break;
        ++others;
    }
    if (Item.GetIndex() != others) Item.SetIndex(others);
}

TvgListBoxItem* TModuleSetsForm::NewListItem()
{
    auto* item = new TvgListBoxItem(ListBox);
    item->SetParent(ListBox);
    item->SetResource("ListItemModuleSetListStyle");
    // Inside the box's update a look waits for its end; the parts are wired now.
    item->ApplyResource();
    item->SetHeight(ListBox->ItemHeight());
    NameFont(*item);
    // The live view's rows leave the address out; here it stands below the name, the function
    // icons after it.
    MoveTo(*item, "address", 14, 42);
    MoveTo(*item, "functions", 48, 38);
    if (auto* light = dynamic_cast<TvgCheckBox*>(item->FindBinding("lightbutton"))) {
        // An LED, as on the tiles and the modules page, rather than a bare tick box.
        light->SetResource("CheckBoxLightButtonStyle");
        light->ApplyResource();
        light->SetBounds(184, 32, 36, 36);
        light->OnChange = [this](TPersistent* s) { SetLedClick(s); };
    }
    return item;
}

TvgListBoxItem* TModuleSetsForm::NewGridItem()
{
    auto* tile = new TvgListBoxItem(GridBox);
    tile->SetParent(GridBox);
    tile->SetResource("ListItemModuleSetGridStyle");
    tile->ApplyResource();
    NameFont(*tile);
    if (auto* edit = dynamic_cast<TvgVisualObject*>(tile->FindBinding("editbutton")))
        edit->OnClick = [this](TPersistent* s) { TileEditClick(s); };
    if (auto* del = dynamic_cast<TvgVisualObject*>(tile->FindBinding("deletebutton")))
        del->OnClick = [this](TPersistent* s) { TileDeleteClick(s); };
    if (auto* light = dynamic_cast<TvgCheckBox*>(tile->FindBinding("lightbutton")))
        light->OnChange = [this](TPersistent* s) { SetLedClick(s); };
    return tile;
}

void TModuleSetsForm::ShowItemMode(TvgListBoxItem& Item, bool Tile)
{
    if (auto* light = dynamic_cast<TvgCheckBox*>(Item.FindBinding("lightbutton"))) {
        QuietlyCheck(light, false);
        light->SetVisible(Online());
    }
    ShowPart(Item, Tile ? "deletebutton" : "arrow", !Online());
    if (Tile) ShowPart(Item, "editbutton", true);
    ShowPart(Item, "commstatus", Online());
    ShowPart(Item, "breakerstate", false);
}

void TModuleSetsForm::FillItem(TvgListBoxItem& Item, TModuleSet& Set, bool Tile)
{
    Item.SetText(Set.Name);
    Item.SetBinding("name", TVariant(Set.Name));
    Item.SetBinding("address", TVariant(std::to_string(Set.Address)));
    const int shown = ShowSetIcons(Item, Set.Icons());
    if (Tile)
        if (auto* strip = dynamic_cast<TvgVisualObject*>(Item.FindBinding("functions")))
            strip->SetWidth(FunctionStripWidth(shown));
    UpdateItemStatus(&Item);
}

// A row or tile made for the set when there is none yet, filled and put in its place.
TvgListBoxItem* TModuleSetsForm::UpdateItem(TModuleSet& Set, TvgListBoxItem* Item, bool Tile)
{
    if (!Item) {
        Item = Tile ? NewGridItem() : NewListItem();
        SetTagSet(*Item, &Set);
        ShowItemMode(*Item, Tile);
    }
    FillItem(*Item, Set, Tile);
    Place(Tile ? *GridBox : *ListBox, *Item, Set, Tile ? FAddTile : nullptr);
    return Item;
}

TvgListBoxItem* TModuleSetsForm::UpdateListItem(TModuleSet* Set, TvgListBoxItem* Item)
{
    return Set ? UpdateItem(*Set, Item, false) : Item;
}

TvgListBoxItem* TModuleSetsForm::UpdateGridItem(TModuleSet* Set, TvgListBoxItem* Tile)
{
    if (!Set) {
        auto* add = new TvgListBoxItem(GridBox);
        add->SetParent(GridBox);
        add->SetResource("ListItemModuleSetGridAddStyle");
        add->ApplyResource();
        add->SetVisible(!Online());
        if (auto* background = dynamic_cast<TvgVisualObject*>(add->FindBinding("background")))
            background->OnClick = [this](TPersistent* s) { AddTileClick(s); };
        FAddTile = add;
        return add;
    }
    return UpdateItem(*Set, Tile, true);
}

void TModuleSetsForm::UpdateItemStatus(TvgListBoxItem* Item)
{
    TModuleSet* set = TagSet(Item);
    if (!Item || !set) return;
    ShowCommStatus(*Item, set->CommStatus(), Online());
    // The first refresh after the page was shown plays the selected item's marks again.
    if (UpdateTimer->Interval() < 2 && Item->IsSelected())
        if (TvgObject* functions = Item->FindBinding("functions")) {
            std::vector<TvgObject*> all;
            functions->AddObjectsToList(all);
            for (TvgObject* o : all)
                if (auto* a = dynamic_cast<TvgAnimation*>(o);
                    a && a->Trigger().find("IsSelected=true") != std::string::npos) {
                    a->Stop();
                    a->Start();
                }
        }
}

// ---- the grid's tiles ---------------------------------------------------------------------------

void TModuleSetsForm::AddTileClick(TPersistent*)
{
    if (!FAddTile || !FAddTile->Enabled() || Online()) return;
    ShowListView();
    AddListBoxItemClick(AddListBoxItem);
}

void TModuleSetsForm::TileEditClick(TPersistent* Sender)
{
    auto* tile = ParentOfClass<TvgListBoxItem>(dynamic_cast<TvgObject*>(Sender));
    const int index = ListIndexOfSet(TagSet(tile));
    if (index < 0) return;
    Reselect(ListBox, index);
    ShowListView();
}

void TModuleSetsForm::TileDeleteClick(TPersistent* Sender)
{
    auto* tile = ParentOfClass<TvgListBoxItem>(dynamic_cast<TvgObject*>(Sender));
    TModuleSet* set = TagSet(tile);
    if (!set || Online()) return;
    if (AskQuestion(MainForm, mbYes | mbNo | mbDefaultNo,
                    UiFormat(kSection, "ConfirmDelete", "Are you sure you want to delete this module set?")) != mrYes)
        return;
    // The tile goes with the set, and its button is still in its click: the removal runs next.
    TEventLoop::Instance().Post([this, set, alive = TWeakRef<TvgForm>(this)] {
        if (!alive.Get()) return;
        const int index = ListIndexOfSet(set);
        if (index >= 0) RemoveSetAt(index);
    });
}

void TModuleSetsForm::SetLedClick(TPersistent* Sender)
{
    auto* box = dynamic_cast<TvgCheckBox*>(Sender);
    auto* item = ParentOfClass<TvgListBoxItem>(dynamic_cast<TvgObject*>(Sender));
    TModuleSet* set = TagSet(item);
    if (!box || !set || !Online()) return;
    set->PushCommand(reqLedToggle, true);
    // The set's box in the other view shows the same state; it sends nothing itself.
    TvgListBox* other = item->ListBox() == ListBox ? GridBox : ListBox;
    if (TvgListBoxItem* twin = ItemOfSet(other, set))
        if (auto* light = dynamic_cast<TvgCheckBox*>(twin->FindBinding("lightbutton")))
            QuietlyCheck(light, box->IsChecked());
}
