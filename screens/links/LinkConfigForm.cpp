// The link editor: opening, the module lists and the entity lists. An entity's settings panels are
// in LinkConfigSettings.cpp, the measure events in LinkConfigMeasure.cpp, saving, testing and
// deleting in LinkConfigSave.cpp, the rules by module type in LinkConfigLogic.cpp.
#include "LinkConfigForm.h"

#include <algorithm>
#include <cmath>

#include "BusyWait.h"
#include "Config.h"
#include "MainForm.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "NumberLocale.h"
#include "PageHelpers.h"
#include "PageTables.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "Variable.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

// Runs the editor page for one link, from opening to the checks that allow Save. SetLink must come
// first: it picks or creates the link and, online, starts the live loop; FormShow then fills the
// module lists and selects the link's modules. Choosing a module refills its entity list, and
// choosing an entity there leads on to its settings. Edits end in Validate, whose answer enables
// Save. FLoaded and FTouched carry across these steps which controls hold a value the page may
// write, and FShowing marks selections made by the opening rather than by the user.
TLinkConfigForm* LinkConfigForm = nullptr;

namespace {
constexpr const char* kSection = "Link config";

constexpr TSectionText Text{kSection};

// Whether Line is the words of a box of the form that still shows a value it limited.
bool IsBoxNotice(const TComponent& Form, const std::string& Line)
{
    // Without this exit a box that is still noticed but has an empty hint would match an empty
    // hint line.
    if (Line.empty()) return false;
    for (int i = 0; i < Form.ComponentCount(); ++i)
        if (auto* t = dynamic_cast<const TvgCustomTextBox*>(Form.Component(i)); t && t->Noticed() && t->Hint() == Line)
            return true;
    return false;
}

// The list's object slot holds the packed entity number itself, not an address, so it must never
// be dereferenced or deleted. SelectedEntity and SelectEntity cast it back through uintptr_t in
// the same way.
void* EntityObject(uint32_t Packed) { return reinterpret_cast<void*>(static_cast<uintptr_t>(Packed)); }

TModule* ModuleAt(const TvgStringComboBox* Combo, int Index)
{
    // Null covers no selection and an index past the end; the cast below also gives null for a
    // heading row, which FillModuleLists adds without an object. Callers that must tell a heading
    // from no selection have to look at the index as well.
    if (!Combo || Index < 0 || Index >= Combo->Items().Count()) return nullptr;
    return static_cast<TModule*>(Combo->Items().GetObject(Index));
}
}  // namespace

const TClassInfo& TLinkConfigForm::StaticClassInfo()
{
    // Built on the first call rather than at program start, so it does not depend on the order in
    // which source files are initialised.
    static const TClassInfo info("TLinkConfigForm", &TPageForm::StaticClassInfo(),
                                 TComponent::Factory<TLinkConfigForm>());
    return info;
}

TLinkConfigForm::TLinkConfigForm(TComponent* AOwner) : TPageForm(AOwner, kLinkConfigPageTable)
{
    LinkConfigForm = this;
    BindCommandRows("Ccs", Ccs);
    // The order in Bc is fixed: index 0 is the single half, 1 the "BcO" rows and 2 the "BcC" rows.
    // Code that indexes Bc relies on it.
    BindCommandRows("Bc", Bc[0]);
    BindCommandRows("BcO", Bc[1]);
    BindCommandRows("BcC", Bc[2]);
    BindCommandRows("Gc", Gc);
    BindHandler("FormShow", &TLinkConfigForm::FormShow);
    BindHandler("FormHide", &TLinkConfigForm::FormHide);
    // PageCreate gives the measure combos pointers to the elements of these two vectors. Once the
    // page is created they must not grow, shrink or be assigned again, or the items would point at
    // freed memory.
    FMeasures4P = MeasureList(true);
    FMeasures2P = MeasureList(false);
}

TLinkConfigForm::~TLinkConfigForm()
{
    // A link that belongs to the project is not the page's to delete; OwnsLink is true just for a
    // new link not yet handed over. FormHide lowers the flag after its own delete, so the same
    // link is not deleted twice.
    if (OwnsLink) delete Link;
    // A form created later may have taken over the global; its pointer is then left alone.
    if (LinkConfigForm == this) LinkConfigForm = nullptr;
}

// Ties one set of rows to the layout by joining the prefix and the row's name: with P as "Gc", the
// object "GcDelaySpinBox" lands in Gc.Delay. The layout has to keep these name endings for every
// prefix bound in the constructor.
void TLinkConfigForm::BindCommandRows(const std::string& P, TCommandRows& R)
{
    BindMember(P + "NormalStateLabel", R.NormalStateLabel);
    BindMember(P + "NormalStateOpenRadioButton", R.NormalOpen);
    BindMember(P + "NormalStateClosedRadioButton", R.NormalClosed);
    BindMember(P + "ActivationLabel", R.ActivationLabel);
    BindMember(P + "ActivationComboBox", R.Activation);
    BindMember(P + "ActivationTimeLabel", R.TimeLabel);
    BindMember(P + "ActivationTimeSpinBox", R.Time);
    BindMember(P + "DelayLabel", R.DelayLabel);
    BindMember(P + "DelaySpinBox", R.Delay);
}

void TLinkConfigForm::PageCreate()
{
    auto edit = [this](TPersistent* s) { EditControlsChange(s); };
    for (TvgStringComboBox* c : {TriggerModuleComboBox, ActionModuleComboBox})
        c->OnChange = [this](TPersistent* s) { ModuleComboBoxesChange(s); };
    for (TvgStringComboBox* c : {TriggerEntityComboBox, ActionEntityComboBox})
        c->OnChange = [this](TPersistent* s) { EntityComboBoxesChange(s); };
    for (TvgCheckBox* c : {TriggerModuleLightCheckBox, ActionModuleLightCheckBox}) {
        c->OnClick = [this](TPersistent* s) { ModuleLightCheckBoxesClick(s); };
        ClickOnKeys(c);
    }
    TriggerSettingsTabControl->OnChange = [this](TPersistent* s) { TriggerSettingsTabControlChange(s); };
    AlarmCheckBox->OnChange = [this](TPersistent* s) { AlarmCheckBoxChange(s); };
    AlarmMessageTextBox->OnChangeTracking = edit;
    for (TvgRadioButton* r :
         {GiTriggerActiveStateOnRadioButton, GiTriggerActiveStateOffRadioButton, GiAlarmStateOnRadioButton,
          GiAlarmStateOffRadioButton, GiActionActiveStateOnRadioButton, GiActionActiveStateOffRadioButton,
          Ccs.NormalOpen, Ccs.NormalClosed, Gc.NormalOpen, Gc.NormalClosed})
        r->OnChange = edit;
    Ccs.Activation->OnChange = edit;
    // Both events lead to the same handler, so Save is judged again while the user types and once
    // more when the value is committed. The second call adds nothing, since FTouched is a set and
    // Validate starts afresh each time.
    for (TvgSpinBox* s : {GiAlarmTimeSpinBox, Ccs.Time, Ccs.Delay, MsHysteresisSpinBox, MsDelaySpinBox}) {
        s->OnChange = edit;
        s->OnChangeTracking = edit;
    }
    for (TCommandRows& h : Bc) {
        h.Delay->OnChange = edit;
        h.Delay->OnChangeTracking = edit;
    }
    Gc.Activation->OnChange = [this](TPersistent* s) { GcActivationComboBoxChange(s); };
    Gc.Time->OnChangeTracking = edit;
    Gc.Delay->OnChangeTracking = edit;
    for (TvgStringComboBox* c : {MsMeasure4PComboBox, MsMeasure2PComboBox}) {
        c->OnChange = [this](TPersistent* s) { MsMeasureComboBoxChange(s); };
        // Taken by reference because the addresses of the elements go into the items below; a copy
        // would be gone at the end of this loop pass.
        auto& specs = c == MsMeasure4PComboBox ? FMeasures4P : FMeasures2P;
        c->Items().BeginUpdate();
        c->Items().Clear();
        // The bare name is a first text; ApplyPageTexts replaces it with the translated one and
        // leaves the object in place.
        for (TMeasureSpec& m : specs) c->Items().AddObject(m.name, &m);
        c->Items().EndUpdate();
        c->RebuildItems();
    }
    MsThresholdTextBox->OnChange = [this](TPersistent* s) { MsThresholdChange(s); };
    MsThresholdTextBox->OnChangeTracking = edit;
    // A value a box limits is said on the hint line too, where the user looks without hovering.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* t = dynamic_cast<TvgCustomTextBox*>(Component(i)))
            t->OnNotice = [this, t](TPersistent*) { ShowHint(t->Hint(), true); };
    MsThresholdConflictPanel->OnClick = [this](TPersistent* s) { MsThresholdConflictPanelClick(s); };
    SaveButton->OnClick = [this](TPersistent* s) {
        SaveButtonClick(s);
        // A save disables the button that had the focus: the keyboard goes on to the editor's first
        // control rather than nowhere, where the next Tab would start at "back". Not to a light box:
        // a second Space (or a held one) would light the module's LED in the field.
        EnsureFocus(
            [this](TvgVisualObject* o) { return o == TriggerModuleLightCheckBox || o == ActionModuleLightCheckBox; });
    };
    TestButton->OnClick = [this](TPersistent* s) { TestButtonClick(s); };
    DeleteButton->OnClick = [this](TPersistent* s) { DeleteButtonClick(s); };
    CalloutPanel->SetVisible(false);
    // A zero read from the form keeps the text formatted before the decimals were known.
    for (TvgSpinBox* b : {GiAlarmTimeSpinBox, MsHysteresisSpinBox, MsDelaySpinBox, Ccs.Time, Ccs.Delay, Bc[0].Time,
                          Bc[0].Delay, Bc[1].Time, Bc[1].Delay, Bc[2].Time, Bc[2].Delay, Gc.Time, Gc.Delay}) {
        // The value goes one step out and back so that it really changes and its text is formatted
        // again: a 0 is set to 1 and then to 0. The handlers wired above may take these steps for
        // edits, which is why FormShow clears FTouched and Unsaved before a visit.
        const float v = b->Value();
        b->SetValue(v + 1);
        b->SetValue(v);
    }
}

// Can be run again for another language while the page holds a choice: each list it refills or
// renames has its index saved first and put back afterwards through Quietly, so the change of
// texts is not taken for a choice by the user.
void TLinkConfigForm::ApplyPageTexts()
{
    TriggerTitleLabel->SetText(Text("TriggerTitle", "Trigger"));
    ActionTitleLabel->SetText(Text("ActionTitle", "Action"));
    ModuleTitleLabel->SetText(Text("ModuleTitle", "Module"));
    EntityTitleLabel->SetText(Text("EntityTitle", "Entity"));
    NoActionModuleHintLabel->SetText(
        Text("NoActionModuleHint", "No automation will be performed, only an alarm will be generated"));
    SaveButton->SetText(Text("SaveButton", "Save"));
    DeleteButton->SetText(Text("DeleteButton", "Delete"));
    TestButton->SetText(Text("TestButton", "Test"));
    SettingsTitleLabel->SetText(Text("SettingsTitle", "Settings"));
    AlarmTitleLabel->SetText(Text("AlarmTitle", "Alarm"));
    GiTriggerActiveStateLabel->SetText(Text("InputActiveState", "Active state :"));
    GiActionActiveStateLabel->SetText(Text("InputActiveState", "Active state :"));
    for (TvgRadioButton* r : {GiTriggerActiveStateOnRadioButton, GiActionActiveStateOnRadioButton})
        r->SetText(Text("InputActiveStateOn", "ON"));
    for (TvgRadioButton* r : {GiTriggerActiveStateOffRadioButton, GiActionActiveStateOffRadioButton})
        r->SetText(Text("InputActiveStateOff", "OFF"));
    AlarmLabel->SetText(Text("AlarmGenerate", "Generate alarm :"));
    AlarmMessageLabel->SetText(Text("AlarmMessage", "Message :"));
    GiAlarmStateLabel->SetText(Text("InputAlarmState", "Alarm state :"));
    GiAlarmStateOnRadioButton->SetText(Text("InputAlarmStateOn", "ON"));
    GiAlarmStateOffRadioButton->SetText(Text("InputAlarmStateOff", "OFF"));
    GiAlarmTimeLabel->SetText(Text("InputAlarmTime", "Time for alarm activation [s] :"));

    // Builds each text key from the stem and the row's name: the stem "Breaker" looks up
    // "BreakerDelay", with the English text as fallback. Two row sets given the same stem
    // therefore show the same words.
    auto rows = [](const std::string& Stem, TCommandRows& H, bool Third) {
        H.NormalStateLabel->SetText(Text(Stem + "NormalState", "Normal state :"));
        H.NormalOpen->SetText(Text(Stem + "NormalStateNO", "N.O."));
        H.NormalClosed->SetText(Text(Stem + "NormalStateNC", "N.C."));
        H.ActivationLabel->SetText(Text(Stem + "Activation", "Activation :"));
        H.TimeLabel->SetText(Text(Stem + "Time", "Activation time [s] :"));
        H.DelayLabel->SetText(Text(Stem + "Delay", "Delay [s] :"));
        // Has to be read before Clear, which takes away the rows the index refers to.
        const int index = H.Activation->ItemIndex();
        auto& items = H.Activation->Items();
        items.BeginUpdate();
        items.Clear();
        items.Add(Text(Stem + "ActivationImpulsive", "Impulsive"));
        items.Add(Text(Stem + "ActivationMaintained", "Maintained"));
        // The breaker lists have a blank third row, index 2. Without it an index of 2 saved above
        // would have no row to return to after the refill.
        if (Third) items.Add("");
        items.EndUpdate();
        H.Activation->RebuildItems();
        Quietly(H.Activation, [&] { H.Activation->SetItemIndex(index); });
    };
    rows("Output", Gc, false);
    GcInterlockedLabel->SetText(Text("OutputInterlocked", "Interlocked outputs :"));
    rows("Contactor", Ccs, false);
    // The two halves copy the single command's texts.
    for (TCommandRows& b : Bc) rows("Breaker", b, true);
    BcOpenTabItem->SetText(Text("BreakerOpen", "Open"));
    BcCloseTabItem->SetText(Text("BreakerClose", "Close"));

    MsMeasureLabel->SetText(Text("MeasureMeasure", "Measure :"));
    MsHysteresisLabel->SetText(Text("MeasureHysteresis", "Hysteresis [%] :"));
    MsDelayLabel->SetText(Text("MeasureDelay", "Delay [s] :"));
    CalloutLabel->SetText(
        Text("MeasureConflict", "Threshold value is common to all events related to homogeneous measures"));
    for (TvgStringComboBox* c : {MsMeasure4PComboBox, MsMeasure2PComboBox}) {
        auto& items = c->Items();
        const int index = c->ItemIndex();
        items.BeginUpdate();
        for (int i = 0; i < items.Count(); ++i) {
            const auto* m = static_cast<const TMeasureSpec*>(items.GetObject(i));
            // The text is made from the spec's own name, not from what the item shows now, so a
            // second run does not add a second arrow. A spec named X is looked up as "MeasureX",
            // falls back to X, and gets the down arrow when its under flag is set, else the up
            // arrow.
            items.Put(i,
                      TextHandler.GetText(kSection, "Measure" + m->name, m->name) + (m->under ? " \u2193" : " \u2191"));
        }
        items.EndUpdate();
        c->RebuildItems();
        Quietly(c, [&] { c->SetItemIndex(index); });
    }
    // Comes last because this label also contains the unit of the chosen measure, and the loop
    // above has just put that choice back.
    ShowThresholdLabel();
}

// ---- opening

void TLinkConfigForm::LoopStart(bool ClearFlags)
{
    // Copied here and captured by value, so the work given to BusyWait uses neither the
    // preferences nor the form.
    const std::string port = Preferences.ComPort;
    BusyWait(this, [port, ClearFlags] {
        ModuleSets.VariablesLoop({.Start = true, .ReadOnce = true, .ClearReadFlags = ClearFlags, .Port = port});
    });
}

void TLinkConfigForm::SetLink(TModulesLink* ALink, bool AOnline)
{
    // Drops a new link left over from an earlier visit. If the caller passes that very link, it
    // survives, and the next line sets OwnsLink to false: from then on the page no longer deletes
    // it.
    if (OwnsLink && Link != ALink) delete Link;
    OwnsLink = IsNewLink = ALink == nullptr;
    if (!ALink) {
        Link = new TModulesLink();
        OpeningTriggerEntity = OpeningActionEntity = 0;
        OpeningAlarm = 0;
    } else {
        Link = ALink;
        // Kept by value, so later changes to the link do not alter what is remembered from its
        // opening.
        OpeningTriggerEntity = ALink->TriggerEntity;
        OpeningActionEntity = ALink->ActionEntity;
        OpeningAlarm = ALink->Alarm;
    }
    // A link taken from the project counts as held by the field from the start; a new one does not
    // until it has been linked.
    FLinkedInField = !IsNewLink;
    SetOnline(AOnline);
    OfflineEditing = !AOnline;
    if (AOnline) {
        ModuleSets.SetPollFocus(nullptr, kPollConfiguration);
        // Read afresh for this visit: a read-once loop already running would not read again what it
        // read before, and a second start is refused while one runs.
        if (ModuleSets.LoopRunning()) StopLiveLoop();
        LoopStart(true);
    }
}

TModule* TLinkConfigForm::SelectedTriggerModule() const
{
    return ModuleAt(TriggerModuleComboBox, TriggerModuleComboBox->ItemIndex());
}

TModule* TLinkConfigForm::SelectedActionModule() const
{
    return ModuleAt(ActionModuleComboBox, ActionModuleComboBox->ItemIndex());
}

uint32_t TLinkConfigForm::SelectedEntity(const TvgStringComboBox* Combo) const
{
    const int i = Combo->ItemIndex();
    // Zero is the answer for no selection, so callers have to treat it as no entity.
    if (i < 0 || i >= Combo->Items().Count()) return 0;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Combo->Items().GetObject(i)));
}

void TLinkConfigForm::FillModuleLists()
{
    // Index 0 is the trigger side and 1 the action side, here and in headed and eligible below;
    // the three must keep the same order.
    struct TList {
        TvgStringComboBox* Combo;
        std::vector<int> Headers;
    } lists[2] = {{TriggerModuleComboBox, {}}, {ActionModuleComboBox, {}}};
    for (TList& l : lists) {
        l.Combo->Items().BeginUpdate();
        l.Combo->Items().Clear();
    }
    // The sets and, inside, each set's modules are read between BeginRead and EndRead. A return or
    // continue added in these loops must not skip the matching EndRead. The module pointers put
    // into the items stay there afterwards, and the lists do not own them.
    ModuleSets.BeginRead();
    for (const auto& set : ModuleSets.Sets) {
        set->BeginRead();
        bool headed[2] = {false, false};
        for (const auto& m : set->Modules) {
            // Each module is judged without a partner here; whether two modules fit together is
            // tested in ModuleComboBoxesChange. The rules also depend on Link, so SetLink must
            // have run before the lists are filled.
            const bool eligible[2] = {m->CanTrigger(nullptr, false) && CanBeTrigger(m.get(), true),
                                      m->CanBeActionOf(nullptr, false) && CanBeAction(m.get())};
            for (int side = 0; side < 2; ++side) {
                if (!eligible[side]) continue;
                auto& items = lists[side].Combo->Items();
                // A heading is added with the first eligible module, so a set with none on a side
                // leaves no empty heading there. With A able to trigger and B able to do both, the
                // trigger list gets heading, A, B in rows 0 to 2 and the action list heading, B in
                // rows 0 and 1.
                if (!headed[side]) {
                    headed[side] = true;
                    // Taken before the item is added, so the count is the row the heading is about
                    // to get.
                    lists[side].Headers.push_back(items.Count());
                    items.AddObject("\u25BC " + set->Name, nullptr);
                }
                items.AddObject(m->DisplayName(), m.get());
            }
        }
        set->EndRead();
    }
    ModuleSets.EndRead();
    for (TList& l : lists) {
        l.Combo->Items().EndUpdate();
        Quietly(l.Combo, [&] { l.Combo->RebuildItems(); });
        // The rebuild makes the inner list's items anew: the headers' bold and the wrap of long model
        // names onto a second line (the rows are two lines tall) come after it.
        for (int i = 0; i < l.Combo->ListBox()->Count(); ++i)
            if (auto* item = dynamic_cast<TvgListBoxItem*>(l.Combo->ListBox()->GetItem(i))) item->SetWordWrap(true);
        // A heading is not a choice: the arrows pass over it and a click on it chooses nothing.
        for (int i : l.Headers)
            if (auto* item = dynamic_cast<TvgListBoxItem*>(l.Combo->ListBox()->GetItem(i))) {
                item->Font().SetStyle(vgFontBold);
                item->SetIsHeading(true);
            }
    }
}

void TLinkConfigForm::FormShow(TPersistent*)
{
    // While set, ModuleComboBoxesChange accepts a row without a module and leaves the Save button
    // alone.
    FShowing = true;
    LastTriggerModuleIndex = LastActionModuleIndex = -1;
    // The separator the threshold is read and shown with, taken where the page reads it.
    MsThresholdTextBox->SetFilterChar("-0123456789" + UserDecimalSeparator());
    MsThresholdTextBox->SetNumberEntry(true);
    for (TvgControl* c : std::initializer_list<TvgControl*>{TriggerModuleLightCheckBox, ActionModuleLightCheckBox,
                                                            TriggerEntityComboBox, ActionEntityComboBox})
        c->SetEnabled(false);
    ActionEntityComboBox->SetVisible(true);
    NoActionModuleHintLabel->SetVisible(false);
    TriggerSettingsTabControl->SetVisible(false);
    // No title over settings that are not there yet.
    SettingsTitleLabel->SetVisible(false);
    ActionSettingsTabControl->SetVisible(false);
    TriggerAlarmLayout->SetVisible(false);
    CalloutPanel->SetVisible(false);
    ShowHint("", true);
    // The marks belong to the previous visit; kept, they would let Save write values that were
    // never loaded for this link.
    FLoaded.clear();
    FTouched.clear();
    // Nothing to choose from before the lists are filled.
    for (TvgStringComboBox* c :
         {TriggerModuleComboBox, ActionModuleComboBox, TriggerEntityComboBox, ActionEntityComboBox})
        Quietly(c, [c] { c->SetItemIndex(-1); });
    FillModuleLists();
    if (!IsNewLink && Link) {
        // Set directly, not through Quietly: the change handler has to run, because it fills the
        // entity lists that SelectEntity searches below. Modules first, entities second is
        // therefore a fixed order.
        TriggerModuleComboBox->SetItemIndex(TriggerModuleComboBox->Items().IndexOfObject(Link->Trigger));
        // A link without an action gets row 0, which holds a heading and no module; the handler
        // lets it pass because FShowing is set.
        ActionModuleComboBox->SetItemIndex(Link->HasAction ? ActionModuleComboBox->Items().IndexOfObject(Link->Action)
                                                           : 0);
        SelectEntity(TriggerEntityComboBox, Link->TriggerEntity);
        SelectEntity(ActionEntityComboBox, Link->ActionEntity);
    }
    // The modules of an existing link cannot be exchanged; its entities and settings can still be
    // edited.
    TriggerModuleComboBox->SetEnabled(IsNewLink);
    ActionModuleComboBox->SetEnabled(IsNewLink);
    if (IsNewLink) {
        for (TvgStringComboBox* c : {TriggerEntityComboBox, ActionEntityComboBox}) {
            c->Items().Clear();
            Quietly(c, [c] { c->SetItemIndex(-1); });
        }
    }
    DeleteButton->SetEnabled(!IsNewLink);
    TestButton->SetEnabled(DeleteButton->Enabled() && Online() && Link && Link->HasAction);
    // Save and Unsaved are reset at the end because the selections above may run handlers that set
    // them, and opening a link is not an edit.
    SaveButton->SetEnabled(false);
    Unsaved = false;
    FShowing = false;
}

void TLinkConfigForm::SelectEntity(TvgStringComboBox* Combo, int32_t Code)
{
    // Compares just the low 16 bits of Code, so 0x00010005 finds the entity with code 5. The first
    // match wins. Without a match the selection stays as it is, which after a module choice is the
    // first entity of the list.
    for (int i = 0; i < Combo->Items().Count(); ++i)
        if (EntityCode(uint32_t(reinterpret_cast<uintptr_t>(Combo->Items().GetObject(i)))) == (Code & 0xFFFF)) {
            Combo->SetItemIndex(i);
            return;
        }
}

void TLinkConfigForm::FormHide(TPersistent*)
{
    CalloutPanel->SetVisible(false);
    // Leaving the page discards a new link that was not saved. Clearing the pointer and the flag
    // makes LinkOnPage answer none and keeps SetLink and the destructor from deleting it again.
    if (OwnsLink) {
        delete Link;
        Link = nullptr;
        OwnsLink = false;
    }
}

// ---- module choice

void TLinkConfigForm::ModuleComboBoxesChange(TPersistent* Sender)
{
    auto* combo = dynamic_cast<TvgStringComboBox*>(Sender);
    if (!combo) return;
    const bool trigger = combo == TriggerModuleComboBox;
    const int index = combo->ItemIndex();
    TModule* chosen = ModuleAt(combo, index);
    TModule* action = SelectedActionModule();
    TModule* trig = SelectedTriggerModule();
    // Clearing the choice is allowed. Otherwise the row needs a module, except during opening, and
    // once both sides are chosen each module must accept the other. With a trigger and no action
    // yet, the pair test is skipped and runs when the action is picked.
    const bool accepted =
        index < 0 || ((chosen || FShowing) &&
                      (!trig || !action || (trig->CanTrigger(action, true) && action->CanBeActionOf(trig, true))));
    // A reference, so that the assignment after the test updates the right side's member. It holds
    // the last accepted row, to which a refused choice goes back.
    int& last = trigger ? LastTriggerModuleIndex : LastActionModuleIndex;
    if (!accepted) {
        Quietly(combo, [&] { combo->SetItemIndex(last); });
        return;
    }
    last = index;
    if (!trigger) {
        ActionEntityComboBox->SetVisible(true);
        NoActionModuleHintLabel->SetVisible(false);
    }
    TvgStringComboBox* entities = trigger ? TriggerEntityComboBox : ActionEntityComboBox;
    entities->Items().BeginUpdate();
    entities->Items().Clear();
    if (chosen) FillEntityList(chosen, entities, trigger);
    entities->Items().EndUpdate();
    Quietly(entities, [&] { entities->RebuildItems(); });
    // The first entity is chosen directly so that its change handler runs and follows the new
    // module. A module with no entity to offer takes neither branch: nothing is selected here.
    if (chosen && entities->Items().Count() > 0)
        entities->SetItemIndex(0);
    else if (!chosen)
        entities->SetItemIndex(-1);
    TvgCheckBox* light = trigger ? TriggerModuleLightCheckBox : ActionModuleLightCheckBox;
    entities->SetEnabled(chosen != nullptr);
    light->SetEnabled(chosen != nullptr);
    // The tick belonged to the module chosen before. It is removed through QuietlyCheck, as an
    // ordinary click would push an LED request to the new module.
    QuietlyCheck(light, false);
    if (!FShowing) SaveButton->SetEnabled(Validate());
}

void TLinkConfigForm::ModuleLightCheckBoxesClick(TPersistent* Sender)
{
    auto* box = dynamic_cast<TvgCheckBox*>(Sender);
    if (!box) return;
    TModule* m = box == TriggerModuleLightCheckBox ? SelectedTriggerModule() : SelectedActionModule();
    // A heading or an empty choice gives no module to send the request to.
    if (!m) return;
    // The click runs before the box turns over: its state now is the one it leaves.
    m->Requests.Push(box->IsChecked() ? reqLedOff : reqLedOn);
}

void TLinkConfigForm::EditControlsChange(TPersistent* Sender)
{
    // Values set while an entity loads are not the user's, so they are not marked as touched. The
    // validation and the Unsaved flag below are not held back by FLoading.
    if (!FLoading)
        if (auto* o = dynamic_cast<const TvgObject*>(Sender)) FTouched.insert(o);
    SaveButton->SetEnabled(Validate());
    Unsaved = true;
}

bool TLinkConfigForm::Validate()
{
    // Answers whether Save may be enabled and sets the hint line on the way, so calling it is not
    // free of effects. An incomplete choice clears the hint and gives no message, as the user is
    // still on the way.
    if (TriggerModuleComboBox->ItemIndex() < 0 || TriggerEntityComboBox->ItemIndex() < 0 ||
        ActionModuleComboBox->ItemIndex() < 0) {
        ShowHint("", true);
        return false;
    }
    if (!CanBeTrigger(SelectedTriggerModule(), true)) {
        ShowHint(Text("TriggerConflict", "Selected module is already used as trigger for another link"), false);
        return false;
    }
    // An edit takes the last message away, but not the words of a box that limited a value.
    if (!HintLabel || !IsBoxNotice(*this, HintLabel->Text())) ShowHint("", true);
    bool measure = true;
    // A measure is asked for just while the tab with index 1 is in front; on another tab, or with
    // the settings hidden, a missing measure does not block Save.
    if (TriggerSettingsTabControl->Visible() && TriggerSettingsTabControl->ItemIndex() == 1)
        measure = MeasureCombo()->ItemIndex() >= 0;
    return measure && ActionEntityComboBox->ItemIndex() >= 0;
}

// ---- entities

bool TLinkConfigForm::Known(std::initializer_list<const TvgObject*> Controls) const
{
    // One control of the group is enough: for a pair of radio buttons, a mark on either makes the
    // pair's value known.
    for (const TvgObject* c : Controls)
        if (FLoaded.count(c) || FTouched.count(c)) return true;
    return false;
}

void TLinkConfigForm::MarkLoaded(std::initializer_list<const TvgObject*> Controls)
{
    for (const TvgObject* c : Controls) {
        FLoaded.insert(c);
        // A fresh load replaces what the user typed, so the touch goes; the next edit sets it
        // again.
        FTouched.erase(c);
    }
}

void TLinkConfigForm::ForgetSide(bool Trigger)
{
    std::vector<const TvgObject*> side;
    if (Trigger) {
        side = {GiTriggerActiveStateOnRadioButton,
                GiTriggerActiveStateOffRadioButton,
                GiAlarmStateOnRadioButton,
                GiAlarmStateOffRadioButton,
                GiAlarmTimeSpinBox,
                MsThresholdTextBox,
                MsDelaySpinBox,
                MsHysteresisSpinBox};
    } else {
        side = {GiActionActiveStateOnRadioButton,
                GiActionActiveStateOffRadioButton,
                Gc.NormalOpen,
                Gc.NormalClosed,
                GcInterlockedCheckBox,
                Gc.Activation,
                Gc.Time,
                Gc.Delay,
                Ccs.Time,
                Ccs.Delay};
        // All three row sets are forgotten, since the previous module may have used the single
        // half or the two separate ones.
        for (const TCommandRows& b : Bc) {
            side.push_back(b.Time);
            side.push_back(b.Delay);
        }
    }
    for (const TvgObject* c : side) {
        FLoaded.erase(c);
        FTouched.erase(c);
    }
}

void TLinkConfigForm::FillEntityList(TModule* M, TvgStringComboBox* Combo, bool TriggerSide)
{
    // Appends only: the caller clears the list and brackets the update. Codes that are not free
    // under the strict rule are left out, judged with the page's own link in mind. The number
    // stored with each text is what SelectedEntity later returns.
    for (const TEntityItem& e : EntityList(*M, TriggerSide, [&](int32_t code) { return IsEntityFree(M, code, true); }))
        Combo->Items().AddObject(e.Text, EntityObject(e.Packed()));
}
