#pragma once
// What the module-sets page's sources share: the section of its texts and the small helpers that
// fill and find its rows and tiles.
#include <string>

#include "PageHelpers.h"
#include "ProjectTags.h"
#include "UiTextHandler.h"
#include "vg_boxes.h"
#include "vg_lists.h"
#include "vg_scene.h"
#include "vg_spinbox.h"

namespace modulesets {

constexpr const char* kSection = "Module sets";

inline constexpr TSectionText Text{kSection};

// A spin box shows the value even when its text was typed over since it last held it (SetValue
// alone keeps a typed text when the value is unchanged). Neither call runs a change event.
inline void ShowSpinValue(TvgSpinBox* Box, float Value)
{
    Box->SetValue(Value == Box->Min() ? Box->Min() + 1 : Box->Min());
    Box->SetValue(Value);
}

// The set's name as the rows and tiles show it.
inline void NameFont(TvgListBoxItem& Item)
{
    Item.Font().SetFamily("Arial");
    Item.Font().SetSize(16);
    Item.Font().SetStyle(vgFontBold);
}

inline void MoveTo(TvgObject& Item, const char* Name, float X, float Y)
{
    if (auto* v = dynamic_cast<TvgVisualObject*>(Item.FindBinding(Name))) v->SetBounds(X, Y, v->Width(), v->Height());
}

inline TvgListBoxItem* ItemOf(TvgListBox* Box, int Index) { return dynamic_cast<TvgListBoxItem*>(Box->GetItem(Index)); }

inline TvgListBoxItem* ItemOfSet(TvgListBox* Box, const TModuleSet* Set)
{
    for (int i = 0; i < Box->Count(); ++i)
        if (TvgListBoxItem* item = ItemOf(Box, i); item && TagSet(item) == Set) return item;
    return nullptr;
}

// Selects the index anew: the list's change event runs even when the index stays, and an item that
// moved under the old index loses its mark.
inline void Reselect(TvgListBox* Box, int Index)
{
    Box->ClearSelection();
    Box->StoreItemIndex(-1);
    Box->SetItemIndex(Index);
}

// Settles the places of everything shown under Object: a place first worked out during a paint asks
// for one more paint of its own.
inline void SettlePlaces(TvgObject* Object)
{
    auto* visual = dynamic_cast<TvgVisualObject*>(Object);
    if (visual && !visual->Visible()) return;
    if (visual) {
        visual->AbsoluteMatrix();
        visual->UpdateRect();
    }
    for (int i = 0; i < Object->ChildrenCount(); ++i) SettlePlaces(Object->GetChild(i));
}

}  // namespace modulesets
