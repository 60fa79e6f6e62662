// The live view's tab tree: which tabs a selected set shows, the leaf tab on screen and the
// fast-poll mask of its layout (what the model says its data needs), set again at every change of tab.
#include "ModuleSets.h"
#include "ViewForm.h"
#include "ViewFormParts.h"
#include "ViewTabs.h"
#include "vg_lists.h"
#include "vg_tabs.h"
#include "vg_timer.h"

using namespace viewform;

TvgTabItem* TViewForm::ActiveLeafTab() const
{
    TvgTabItem* result = nullptr;
    TvgTabControl* control = TabControl;
    while (control) {
        TvgTabItem* item = control->ActiveTabItem();
        if (!item) return result;
        result = item;
        control = SubTabsOf(item);
    }
    return result;
}

TvgTabItem* TViewForm::OwnerTopTab(TvgTabItem* Leaf) const
{
    if (!Leaf) return nullptr;
    TvgObject* sub = Leaf->Parent();
    TvgObject* layout = sub ? sub->Parent() : nullptr;
    if (!layout || layout->ClassName() != "TvgLayout") return nullptr;
    auto* tabs = dynamic_cast<TvgTabControl*>(layout->Parent());
    for (TvgTabItem* item : TabItemsOf(tabs))
        if (item->Layout() == layout) return item;
    return nullptr;
}

void TViewForm::SelectLeafTab(TvgTabItem* Leaf)
{
    if (auto* sub = dynamic_cast<TvgTabControl*>(Leaf->Parent())) sub->SetItemIndex(Leaf->Index());
    TvgTabItem* owner = OwnerTopTab(Leaf);
    if (owner) TabControl->SetItemIndex(owner->Index());
    // The other top tabs start again at their first visible sub-tab, so a mask is always set.
    for (TvgTabItem* top : TabItemsOf(TabControl)) {
        if (top == owner || !top->Visible()) continue;
        if (TvgTabItem* first = FirstVisibleLeaf(top))
            if (auto* sub = SubTabsOf(top)) sub->SetItemIndex(first->Index());
    }
}

TvgTabItem* TViewForm::FirstVisibleLeaf(TvgTabItem* Top) const
{
    for (TvgTabItem* item : TabItemsOf(SubTabsOf(Top)))
        if (item->Visible()) return item;
    return nullptr;
}

uint32_t TViewForm::FastPollMaskOfLayout(TvgObject* Layout) { return Layout ? LeafPollMask(Layout->Name()) : 0; }

void TViewForm::ShowTabsOf(TModuleSet& Set)
{
    TvgTabItem* remembered = ActiveLeafTab();
    UpdatingTabs = true;
    TabControl->SetVisible(true);
    for (const TViewTabRule& rule : kViewTabRules)
        if (auto* item = Find<TvgTabItem>(rule.TabItem)) item->SetVisible(TabShown(Set, rule));
    TvgTabItem* leaf = remembered;
    // A leaf under a hidden top tab counts as hidden.
    const bool hidden = !leaf || !leaf->Visible() || !OwnerTopTab(leaf) || !OwnerTopTab(leaf)->Visible();
    if (hidden) {
        TvgTabItem* top = remembered ? OwnerTopTab(remembered) : nullptr;
        if (!top || !top->Visible()) {
            top = nullptr;
            for (TvgTabItem* item : TabItemsOf(TabControl))
                if (item->Visible()) {
                    top = item;
                    break;
                }
        }
        leaf = top ? FirstVisibleLeaf(top) : nullptr;
    }
    if (leaf) SelectLeafTab(leaf);
    UpdatingTabs = false;
    TabControlsChange(nullptr);
}

void TViewForm::NoSetSelected()
{
    TabControl->SetVisible(false);
    ModuleSets.SetPollFocus(nullptr, 0);
}

void TViewForm::SetMaskOfLeaf()
{
    TModuleSet* set = SelectedSet();
    TvgTabItem* leaf = ActiveLeafTab();
    if (set && leaf) ModuleSets.SetPollFocus(set, FastPollMaskOfLayout(leaf->Layout()));
}

void TViewForm::TabControlsChange(TPersistent* Sender)
{
    if (UpdatingTabs || (Sender && !SelectedSet())) return;
    SetMaskOfLeaf();
    if (UpdateTimer->Interval() > 1) UpdateTimerTimer(nullptr);
}
