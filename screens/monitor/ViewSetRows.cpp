// The rows of sets that the live view and the grid view share: icons and place.
#include <algorithm>

#include "ModuleSets.h"
#include "PageForm.h"
#include "ProjectTags.h"
#include "ViewStates.h"
#include "vg_lists.h"

void ShowSetRowIcons(TvgListBoxItem& Row, const TModuleSet& Set)
{
    ShowCommStatus(Row, Set.CommStatus());
    const TBreakerIcon icon = SetBreakerIcon(Set);
    if (auto* breaker = dynamic_cast<TvgVisualObject*>(Row.FindBinding("breakerstate"))) {
        breaker->SetVisible(!icon.Style.empty());
        if (auto* c = dynamic_cast<TvgControl*>(breaker); c && !icon.Style.empty() && c->Resource() != icon.Style)
            c->SetResource(icon.Style);
        breaker->SetHint(icon.Hint);
        breaker->SetShowHint(!icon.Hint.empty());
    }
}

void PlaceSetRow(TvgListBox& List, TvgListBoxItem& Row, const TModuleSet& Set)
{
    int index = 0;
    bool passed = false;
    for (int i = 0; i < List.Count(); ++i) {
        auto* other = List.ItemByIndex(i);
        if (other == &Row) {
            passed = true;
            ++index;
            continue;
        }
        const TModuleSet* o = TagSet(other);
        if (o && CompareModuleSets(&Set, o) <= 0) break;
        ++index;
    }
    // The row itself was counted on the way: one back.
    if (passed) --index;
    index = std::min(index, List.Count() - 1);
    if (index >= 0) Row.SetIndex(index);
}
