#include "LinksForm.h"

#include "BusyWait.h"
#include "Config.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PageCalls.h"
#include "PageHelpers.h"
#include "PageTables.h"
#include "ProjectTags.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_lists.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"

TLinksForm* LinksForm = nullptr;

namespace {
constexpr const char* kSection = "Links";
constexpr uint32_t kBrokenTextColor = 0xFFD23C3C;  // the style's broken-link red
constexpr uint32_t kTextColor = 0xFF1C2733;

constexpr TSectionText Text{kSection};

void ShowPart(TvgObject& Item, const std::string& Binding, bool Visible)
{
    if (auto* v = dynamic_cast<TvgVisualObject*>(Item.FindBinding(Binding))) v->SetVisible(Visible);
}
}  // namespace

const TClassInfo& TLinksForm::StaticClassInfo()
{
    static const TClassInfo info("TLinksForm", &TPageForm::StaticClassInfo(), TComponent::Factory<TLinksForm>());
    return info;
}

TLinksForm::TLinksForm(TComponent* AOwner) : TPageForm(AOwner, kLinksPageTable)
{
    LinksForm = this;
    BindHandler("FormShow", &TLinksForm::FormShow);
    // Created online: the menu and the module-sets page open it so.
    SetOnline(true);
}

TLinksForm::~TLinksForm()
{
    if (LinksForm == this) LinksForm = nullptr;
}

void TLinksForm::PageCreate()
{
    FilterComboBox->OnChange = [this](TPersistent* s) { FilterComboBoxChange(s); };
    LightCheckBox->OnClick = [this](TPersistent* s) { LightCheckBoxClick(s); };
    ClickOnKeys(LightCheckBox);
    RefreshButton->OnClick = [this](TPersistent* s) { RefreshButtonClick(s); };
    AddButton->OnClick = [this](TPersistent* s) { AddButtonClick(s); };
    AddButton->SetEnabled(ScreenBuilt(TScreenSlot::LinkConfig));
    LightCheckBox->SetEnabled(false);
}

void TLinksForm::ApplyPageTexts()
{
    LeftTitleLabel->SetText(Text("LeftTitle", "Modules"));
    RefreshButton->SetText(Text("RefreshButton", "Refresh"));
    AddButton->SetText(Text("AddButton", "Add"));
    if (FilterComboBox->Items().Count() > 0) {
        FilterComboBox->Items().Put(0, Text("AllModules", "(all modules)"));
        BoldHeaders();
    }
}

void TLinksForm::BoldHeaders()
{
    // The inner list's items are made anew with every change of the texts.
    // A heading is not a choice: the arrows pass over it.
    for (int i : FHeaders)
        if (auto* item = dynamic_cast<TvgListBoxItem*>(FilterComboBox->ListBox()->GetItem(i))) {
            item->Font().SetStyle(vgFontBold);
            item->SetIsHeading(true);
        }
}

void TLinksForm::FormShow(TPersistent*)
{
    ShowHint("", true);
    // OnShow runs inside ShowPage, before this page is the current one: the read (and a message
    // about it) waits until ShowPage has finished.
    TWeakRef<TLinksForm> self(this);
    TEventLoop::Instance().Post([self] {
        if (TLinksForm* page = self.Get(); page && page->Visible()) page->RefreshButtonClick(page);
    });
}

bool TLinksForm::ReadLinks()
{
    FieldLinks.Items.clear();
    const std::string port = Preferences.ComPort;
    const uint32_t r = BusyWait(this, [this, port] { return ModuleSets.ReadFieldLinks(FieldLinks, port); });
    // An Interface without a links table holds no links: nothing to say.
    if (r == 0 || r == kResultNoLinksTable) return true;
    const std::string text = FormatText(
        UiFormat(kSection, "GetLinksError", "Unable to read links configuration from USB.\n\nError: %04X-%04X."),
        {unsigned(r >> 16), unsigned(r & 0xFFFF)});
    ShowError(
        MainForm, "%s",
        {WithFailureCause(text, r) + "\n\n" + Text("ReadAgain", "Press \u201cRefresh\u201d to read them again.")});
    return false;
}

void TLinksForm::RefreshButtonClick(TPersistent*)
{
    // A failed read keeps the project's links as they were: rebuilding from nothing would wipe them.
    if (ReadLinks()) ModuleSets.RebuildLinks(FieldLinks);
    FillFilter();
    FilterIndex = -1;
    FilterComboBox->SetItemIndex(0);
}

void TLinksForm::FillFilter()
{
    std::vector<std::pair<std::string, TModule*>> entries{{Text("AllModules", "(all modules)"), nullptr}};
    std::vector<int> headers;
    ModuleSets.BeginRead();
    for (const auto& set : ModuleSets.Sets) {
        set->BeginRead();
        bool headed = false;
        for (const auto& m : set->Modules) {
            if (!m->CanTrigger(nullptr, false) && !m->CanBeActionOf(nullptr, false)) continue;
            if (!headed) {
                headed = true;
                headers.push_back(int(entries.size()));
                entries.emplace_back("\u25BC " + set->Name, nullptr);
            }
            entries.emplace_back(m->DisplayName(), m.get());
        }
        set->EndRead();
    }
    ModuleSets.EndRead();
    // The same entries as before are left as they are: a rebuild of the drop-down list clones every
    // entry's style, which would cost a refresh more than the rest of it.
    auto& items = FilterComboBox->Items();
    bool same = items.Count() == int(entries.size());
    for (int i = 0; same && i < items.Count(); ++i)
        same = items.Get(i) == entries[size_t(i)].first && items.GetObject(i) == entries[size_t(i)].second;
    if (same) return;
    FHeaders = std::move(headers);
    items.BeginUpdate();
    items.Clear();
    for (const auto& [text, module] : entries) items.AddObject(text, module);
    // The end of the update rebuilds the drop-down list once (not again here); the listing follows
    // when the caller sets the index.
    Quietly(FilterComboBox, [&] { items.EndUpdate(); });
    BoldHeaders();
}

void TLinksForm::FilterComboBoxChange(TPersistent*)
{
    const int i = FilterComboBox->ItemIndex();
    auto& items = FilterComboBox->Items();
    TModule* m = i >= 0 && i < items.Count() ? static_cast<TModule*>(items.GetObject(i)) : nullptr;
    LightCheckBox->SetEnabled(m && (m->TypeFlags() & kTypeFlagDiagnosticLed) != 0);
    if (!m && i > 0) {
        // A set header: back to what was listed.
        FilterComboBox->SetItemIndex(FilterIndex);
        return;
    }
    if (i == FilterIndex) return;
    FilterIndex = i;
    std::vector<TModulesLink*> links;
    if (FilterIndex >= 0) {
        ModuleSets.BeginRead();
        for (const auto& link : ModuleSets.Links)
            if (FilterIndex == 0 || link->Trigger == m || link->Action == m) links.push_back(link.get());
        ModuleSets.EndRead();
    }
    // The rows there are bound to the new links rather than made anew (a row's style is a clone of
    // the whole style tree, most of a refresh); the rest are added or go. As many rows as before:
    // no layout to redo, and only what changed is painted again.
    std::vector<TvgListBoxItem*> rows;
    for (int k = 0; k < ListBox->Count(); ++k)
        if (auto* row = dynamic_cast<TvgListBoxItem*>(ListBox->GetItem(k))) rows.push_back(row);
    const bool sameCount = rows.size() == links.size() && int(rows.size()) == ListBox->Count();
    if (!sameCount) ListBox->BeginUpdate();
    ListBox->ClearSelection();
    for (size_t k = 0; k < links.size(); ++k) {
        if (k < rows.size())
            BindLinkItem(*rows[k], links[k]);
        else
            AddLinkItem(links[k]);
    }
    for (size_t k = links.size(); k < rows.size(); ++k) delete rows[k];
    if (!sameCount) ListBox->EndUpdate();
}

std::string TLinksForm::ModuleIdText(const TModule* Module) { return FormatIdCode(Module->IdLow, Module->IdHigh); }

TvgListBoxItem* TLinksForm::AddLinkItem(TModulesLink* Link)
{
    auto* item = new TvgListBoxItem(this);
    SetTagLink(*item, Link);
    item->SetParent(ListBox);
    item->SetResource("ListItemLinkStyle");
    item->SetHeight(ListBox->ItemHeight());
    item->ApplyResource();
    BindLinkItem(*item, Link);
    return item;
}

void TLinksForm::BindLinkItem(TvgListBoxItem& Item, TModulesLink* Link)
{
    TvgListBoxItem* item = &Item;
    SetTagLink(*item, Link);
    for (const bool left : {true, false}) {
        const std::string side = left ? "left" : "right";
        const TModule* m = left ? Link->Trigger : Link->Action;
        if (m) {
            item->SetBinding("name" + side, (m->Set ? m->Set->Name : std::string()) + ": " + m->DisplayName());
            item->SetBinding("id" + side, ModuleIdText(m));
        } else {
            item->SetBinding("textko" + side, Link->Alarm ? FormatText(UiFormat(kSection, "AlarmN", "Alarm %d"),
                                                                       {int(Link->TriggerEntity)})
                                                          : Text("InvalidModule", "Broken or misconfigured module"));
        }
        ShowPart(*item, "name" + side, m != nullptr);
        ShowPart(*item, "id" + side, m != nullptr);
        ShowPart(*item, "hseparator" + side, m != nullptr);
        ShowPart(*item, "iconko" + side, !m && !Link->Alarm);
        ShowPart(*item, "textko" + side, !m);
        // A broken module in red on either side; an alarm in the text colour.
        if (auto* text = dynamic_cast<TvgText*>(item->FindBinding("textko" + side)))
            text->Fill().SetSolidColor(Link->Alarm ? kTextColor : kBrokenTextColor);
    }
    ShowPart(*item, "iconalarmright", Link->Alarm && !Link->HasAction);
    if (auto* edit = dynamic_cast<TvgVisualObject*>(item->FindBinding("editbutton"))) {
        edit->SetVisible(Link->Trigger && (Link->Action || Link->Alarm));
        edit->Tag = reinterpret_cast<intptr_t>(Link);
        edit->OnClick = [this](TPersistent* s) { EditLinkClick(s); };
    }
    if (auto* del = dynamic_cast<TvgVisualObject*>(item->FindBinding("deletebutton"))) {
        del->SetVisible(true);
        del->Tag = reinterpret_cast<intptr_t>(Link);
        del->OnClick = [this](TPersistent* s) { DeleteLinkClick(s); };
    }
}

void TLinksForm::EditLinkClick(TPersistent* Sender)
{
    auto* o = dynamic_cast<TvgObject*>(Sender);
    TModulesLink* link = TagLink(o);
    if (!link || !PageCalls.EditLink) return;
    PageCalls.EditLink(link, Online());
}

void TLinksForm::AddButtonClick(TPersistent*)
{
    if (PageCalls.EditLink) PageCalls.EditLink(nullptr, Online());
}

void TLinksForm::DeleteLinkClick(TPersistent* Sender)
{
    auto* o = dynamic_cast<TvgObject*>(Sender);
    TModulesLink* link = TagLink(o);
    if (!link || !PageCalls.DeleteLink) return;
    if (AskQuestion(MainForm, mbYes | mbNo | mbDefaultNo,
                    UiFormat(kSection, "ConfirmDelete", "Are you sure you want to delete the modules link?")) != mrYes)
        return;
    TvgListBoxItem* row = ParentOfClass<TvgListBoxItem>(o);
    const std::string error = PageCalls.DeleteLink(link, Online());
    if (!error.empty()) {
        ShowError(MainForm, error);
        // A link the field let go is gone from the project: its row goes, the field is not read
        // again. One the field still holds stays, row and all.
        if (row && !ModuleSets.HoldsLink(link)) {
            TWeakRef<TvgListBoxItem> weak(row);
            TEventLoop::Instance().Post([weak] { delete weak.Get(); });
        }
        return;
    }
    ShowHint(Text("Deleted", "Module link deleted"), true);
    // The rows go with the refresh; the button that was clicked is one of them.
    TWeakRef<TLinksForm> self(this);
    TEventLoop::Instance().Post([self] {
        if (TLinksForm* page = self.Get()) page->RefreshButtonClick(page);
    });
}

void TLinksForm::LightCheckBoxClick(TPersistent*)
{
    const int i = FilterComboBox->ItemIndex();
    TModule* m = i >= 0 && i < FilterComboBox->Items().Count()
                     ? static_cast<TModule*>(FilterComboBox->Items().GetObject(i))
                     : nullptr;
    if (!m) {
        LightCheckBox->SetIsChecked(false);
        return;
    }
    const bool on = !LightCheckBox->IsChecked();
    const uint8_t group = m->GroupAddress();
    const int32_t code = m->ObjectCode();
    const std::string port = Preferences.ComPort;
    const uint32_t r = BusyWait(this, [&] { return ModuleSets.LightDiagnosticLed(group, code, on, port); });
    // The box turns over after this handler: turned now, it ends where it was.
    if (r != 0) LightCheckBox->SetIsChecked(on);
}
