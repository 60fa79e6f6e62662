#pragma once
// What the live view's source files share: short setters that leave a widget alone when it already
// shows the value, the texts every tab looks up, the tab tree's walks and the page's lookup of
// components by name.
#include <limits>
#include <string>
#include <vector>

#include "LiveValueText.h"
#include "ModuleSets.h"
#include "PageHelpers.h"
#include "ViewForm.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"

namespace viewform {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline constexpr TSectionText ViewText{"View"};

inline void SetText(TvgLabel* Label, const std::string& Text)
{
    if (Label && Label->Text() != Text) Label->SetText(Text);
}

inline void ShowObject(TvgVisualObject* Object, bool Visible)
{
    if (Object && Object->Visible() != Visible) Object->SetVisible(Visible);
}

// The value of a table cell: the variable's text in the user's separator, or the not-available text
// when the set has no such variable.
inline std::string CellText(const TModuleSet& Set, const char* Variable, const char* Unit)
{
    const TVariable* v = Set.FindVariable(Variable);
    return v ? LiveValueText(v, Unit) : NotAvailable();
}

inline TvgTabControl* SubTabsOf(TvgTabItem* Top)
{
    if (!Top || !Top->Layout()) return nullptr;
    return dynamic_cast<TvgTabControl*>(Top->Layout()->GetChild(0));
}

inline std::vector<TvgTabItem*> TabItemsOf(TvgTabControl* Control)
{
    std::vector<TvgTabItem*> items;
    if (!Control) return items;
    for (int i = 0; TvgObject* c = Control->GetChild(i); ++i)
        if (c->ClassName() == "TvgTabItem") items.push_back(static_cast<TvgTabItem*>(c));
    return items;
}

}  // namespace viewform

template <class T>
T* TViewForm::Find(const std::string& Name) const
{
    const auto it = FFound.find(Name);
    TComponent* c = it != FFound.end() ? it->second.Get() : nullptr;
    if (!c) {
        // Not kept when missing: a later look may find it.
        c = FindComponent(Name);
        if (c) FFound[Name] = TWeakRef<TComponent>(c);
    }
    return dynamic_cast<T*>(c);
}
