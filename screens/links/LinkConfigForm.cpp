// The link editor: opening, the module lists and their rules, the entity lists, the settings panels
// and the measure events. Saving, testing and deleting are in LinkConfigSave.cpp.
#include "LinkConfigForm.h"

#include <algorithm>
#include <cmath>

#include "BusyWait.h"
#include "Config.h"
#include "MainForm.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "NumberLocale.h"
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

TLinkConfigForm* LinkConfigForm = nullptr;

namespace {
constexpr const char* kSection = "Link config";

std::string Text(const char* Key, const char* Default) { return TextHandler.GetText(kSection, Key, Default); }

void* EntityObject(uint16_t Register, uint16_t Code)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(uint32_t(Register) << 16 | Code));
}

uint16_t RegisterOf(const TModule* M, const std::string& Name)
{
    const TVariable* v = M ? M->FindVariable(Name) : nullptr;
    return v ? v->Descriptor->Register : 0;
}

uint32_t UIntOf(const TVariable* V)
{
    if (!V) return 0;
    const TVariableSnapshot s = V->Snapshot();
    switch (V->ValueType()) {
    case kValueUnsigned: return s.Value.UInt;
    case kValueSigned: return static_cast<uint32_t>(s.Value.Int);
    case kValueReal: return static_cast<uint32_t>(static_cast<int64_t>(s.Value.Real));
    case kValueBool: return s.Value.Bool;
    default: return 0;
    }
}

double FloatOf(const TVariable* V)
{
    if (!V) return 0;
    const TVariableSnapshot s = V->Snapshot();
    switch (V->ValueType()) {
    case kValueUnsigned: return s.Value.UInt;
    case kValueSigned: return s.Value.Int;
    case kValueReal: return s.Value.Real;
    case kValueBool: return s.Value.Bool;
    default: return 0;
    }
}

bool IsMeasureType(int32_t t) { return t == 35 || t == 36 || t == 44 || (t >= 49 && t <= 54); }

template <class C, class F>
void Quietly(C* Control, F&& Set)
{
    auto saved = std::move(Control->OnChange);
    Control->OnChange = nullptr;
    Set();
    Control->OnChange = std::move(saved);
}

TModule* ModuleAt(const TvgStringComboBox* Combo, int Index)
{
    if (!Combo || Index < 0 || Index >= Combo->Items().Count()) return nullptr;
    return static_cast<TModule*>(Combo->Items().GetObject(Index));
}

void SetRadio(TvgRadioButton* On, TvgRadioButton* Off, bool OffChecked)
{
    (OffChecked ? Off : On)->SetIsChecked(true);
    On->SetEnabled(true);
    Off->SetEnabled(true);
}

struct TEventEntry {
    int32_t Code;
    const char* Variable;
    const char* Key;
    const char* Default;
};
constexpr TEventEntry kProtectionEvents[] = {
    {20, "Opened", "BreakerOpened", "Open"},
    {21, "Closed", "BreakerClosed", "Closed"},
    {22, "Tripped", "BreakerTripped", "Tripped"},
    {23, "pAlarm OvLoad", "ProtPAlarmOverload", "Overload prealarm"},
    {24, "Alarm OvLoad", "ProtAlarmOverload", "Overload alarm"},
    {25, "Alarm OvTemp", "ProtAlarmOvertemp", "Over temperature"},
    {26, "Tripped OvLoad", "ProtTrippedOverload", "Tripped overload"},
    {27, "Tripped ShCi", "ProtTrippedShortCircuit", "Tripped short-circuit"},
    {28, "Tripped DevPr", "ProtTrippedDeviceProt", "Tripped device protection"},
    {29, "Tripped EaFlt", "ProtTrippedEarthFault", "Tripped earth fault"},
    {30, "Tripped OvTemp", "ProtTrippedOvertemp", "Tripped over temperature"},
};
constexpr TEventEntry kEarthLeakageEvents[] = {
    {31, "pAlarm EaLk", "ProtPAlarmEarthLeakage", "Earth leakage prealarm"},
    {32, "Alarm EaLk", "ProtAlarmEarthLeakage", "Earth leakage alarm"},
    {33, "Tripped EaLk", "ProtTrippedEarthLeakage", "Tripped earth leakage"},
};

struct TMeasureRow {
    const char* Name;
    const char* Unit;
    bool Under;
};
constexpr TMeasureRow k4P[] = {
    {"V1", "V", false},  {"V2", "V", false},  {"V3", "V", false},   {"V1", "V", true},    {"V2", "V", true},
    {"V3", "V", true},   {"U12", "V", false}, {"U13", "V", false},  {"U23", "V", false},  {"U12", "V", true},
    {"U13", "V", true},  {"U23", "V", true},  {"I1", "A", false},   {"I2", "A", false},   {"I3", "A", false},
    {"IN", "A", false},  {"P", "kW", false},  {"P1", "kW", false},  {"P2", "kW", false},  {"P3", "kW", false},
    {"S", "kVA", false}, {"S1", "kVA", false}, {"S2", "kVA", false}, {"S3", "kVA", false}, {"f", "Hz", false},
    {"f", "Hz", true},   {"PF", "", true},
};
constexpr TMeasureRow k2P[] = {
    {"V1", "V", false}, {"V1", "V", true}, {"I1", "A", false}, {"P", "kW", false},
    {"S", "kVA", false}, {"f", "Hz", false}, {"f", "Hz", true}, {"PF", "", true},
};
// The shared-threshold groups as first and last item index.
struct TGroup {
    int First, Last;
};
constexpr TGroup kGroups4P[] = {{0, 11}, {12, 15}, {16, 19}, {20, 23}, {24, 25}, {26, 26}};
constexpr TGroup kGroups2P[] = {{0, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 6}, {7, 7}};

const TGroup* GroupOf(int Index, bool FourPole)
{
    for (const TGroup& g : FourPole ? std::span<const TGroup>(kGroups4P) : std::span<const TGroup>(kGroups2P))
        if (Index >= g.First && Index <= g.Last) return &g;
    return nullptr;
}
}  // namespace

const TClassInfo& TLinkConfigForm::StaticClassInfo()
{
    static const TClassInfo info("TLinkConfigForm", &TPageForm::StaticClassInfo(), TComponent::Factory<TLinkConfigForm>());
    return info;
}

TLinkConfigForm::TLinkConfigForm(TComponent* AOwner) : TPageForm(AOwner, kLinkConfigPageTable)
{
    LinkConfigForm = this;
    BindMember("TriggerTitleLabel", TriggerTitleLabel);
    BindMember("ActionTitleLabel", ActionTitleLabel);
    BindMember("ModuleTitleLabel", ModuleTitleLabel);
    BindMember("EntityTitleLabel", EntityTitleLabel);
    BindMember("TriggerModuleComboBox", TriggerModuleComboBox);
    BindMember("TriggerModuleLightCheckBox", TriggerModuleLightCheckBox);
    BindMember("TriggerEntityComboBox", TriggerEntityComboBox);
    BindMember("TriggerLayout", TriggerLayout);
    BindMember("ActionModuleComboBox", ActionModuleComboBox);
    BindMember("ActionModuleLightCheckBox", ActionModuleLightCheckBox);
    BindMember("ActionEntityComboBox", ActionEntityComboBox);
    BindMember("NoActionModuleHintLabel", NoActionModuleHintLabel);
    BindMember("ActionSettingsTabControl", ActionSettingsTabControl);
    BindMember("TestButton", TestButton);
    BindMember("DeleteButton", DeleteButton);
    BindMember("SaveButton", SaveButton);
    BindMember("CalloutPanel", CalloutPanel);
    BindMember("CalloutLabel", CalloutLabel);
    BindMember("TriggerSettingsLayout", TriggerSettingsLayout);
    BindMember("SettingsTitleLabel", SettingsTitleLabel);
    BindMember("TriggerSettingsTabControl", TriggerSettingsTabControl);
    BindMember("MeasureTabItem", MeasureTabItem);
    BindMember("GiTriggerActiveStateLabel", GiTriggerActiveStateLabel);
    BindMember("GiTriggerActiveStateOnRadioButton", GiTriggerActiveStateOnRadioButton);
    BindMember("GiTriggerActiveStateOffRadioButton", GiTriggerActiveStateOffRadioButton);
    BindMember("TriggerAlarmLayout", TriggerAlarmLayout);
    BindMember("AlarmTitleLabel", AlarmTitleLabel);
    BindMember("AlarmLabel", AlarmLabel);
    BindMember("AlarmCheckBox", AlarmCheckBox);
    BindMember("AlarmMessageLabel", AlarmMessageLabel);
    BindMember("AlarmMessageTextBox", AlarmMessageTextBox);
    BindMember("AlarmTabControl", AlarmTabControl);
    BindMember("GiAlarmStateLabel", GiAlarmStateLabel);
    BindMember("GiAlarmStateOnRadioButton", GiAlarmStateOnRadioButton);
    BindMember("GiAlarmStateOffRadioButton", GiAlarmStateOffRadioButton);
    BindMember("GiAlarmTimeLabel", GiAlarmTimeLabel);
    BindMember("GiAlarmTimeSpinBox", GiAlarmTimeSpinBox);
    BindMember("MsMeasureLabel", MsMeasureLabel);
    BindMember("MsMeasure4PComboBox", MsMeasure4PComboBox);
    BindMember("MsMeasure2PComboBox", MsMeasure2PComboBox);
    BindMember("MsThresholdLabel", MsThresholdLabel);
    BindMember("MsThresholdTextBox", MsThresholdTextBox);
    BindMember("MsHysteresisLabel", MsHysteresisLabel);
    BindMember("MsThreasholdConflictPanel", MsThreasholdConflictPanel);
    BindMember("MsHysteresisSpinBox", MsHysteresisSpinBox);
    BindMember("MsDelayLabel", MsDelayLabel);
    BindMember("MsDelaySpinBox", MsDelaySpinBox);
    BindMember("GiActionActiveStateLabel", GiActionActiveStateLabel);
    BindMember("GiActionActiveStateOnRadioButton", GiActionActiveStateOnRadioButton);
    BindMember("GiActionActiveStateOffRadioButton", GiActionActiveStateOffRadioButton);
    BindMember("CcsNormalStateOpenRadioButton", Ccs.NormalOpen);
    BindMember("CcsNormalStateClosedRadioButton", Ccs.NormalClosed);
    BindMember("CcsActivationComboBox", Ccs.Activation);
    BindMember("CcsActivationTimeSpinBox", Ccs.Time);
    BindMember("CcsDelaySpinBox", Ccs.Delay);
    static const char* const kPrefixes[] = {"Bc", "BcO", "BcC"};
    for (size_t i = 0; i < Bc.size(); ++i) {
        const std::string p = kPrefixes[i];
        BindMember(p + "NormalStateOpenRadioButton", Bc[i].NormalOpen);
        BindMember(p + "NormalStateClosedRadioButton", Bc[i].NormalClosed);
        BindMember(p + "ActivationComboBox", Bc[i].Activation);
        BindMember(p + "ActivationTimeSpinBox", Bc[i].Time);
        BindMember(p + "DelaySpinBox", Bc[i].Delay);
    }
    BindMember("BreakerCommand2TabControl", BreakerCommand2TabControl);
    BindMember("BcOpenTabItem", BcOpenTabItem);
    BindMember("BcCloseTabItem", BcCloseTabItem);
    BindMember("GcNormalStateOpenRadioButton", GcNormalStateOpenRadioButton);
    BindMember("GcNormalStateClosedRadioButton", GcNormalStateClosedRadioButton);
    BindMember("GcInterlockedCheckBox", GcInterlockedCheckBox);
    BindMember("GcActivationComboBox", GcActivationComboBox);
    BindMember("GcActivationTimeSpinBox", GcActivationTimeSpinBox);
    BindMember("GcDelaySpinBox", GcDelaySpinBox);
    BindHandler("FormShow", &TLinkConfigForm::FormShow);
    BindHandler("FormHide", &TLinkConfigForm::FormHide);
    for (const TMeasureRow& r : k4P) FMeasures4P.push_back({r.Name, 0, 0, r.Unit, r.Under});
    for (const TMeasureRow& r : k2P) FMeasures2P.push_back({r.Name, 0, 0, r.Unit, r.Under});
}

TLinkConfigForm::~TLinkConfigForm()
{
    if (OwnsLink) delete Link;
    if (LinkConfigForm == this) LinkConfigForm = nullptr;
}

void TLinkConfigForm::PageCreate()
{
    auto edit = [this](TPersistent* s) { EditControlsChange(s); };
    for (TvgStringComboBox* c : {TriggerModuleComboBox, ActionModuleComboBox})
        c->OnChange = [this](TPersistent* s) { ModuleComboBoxesChange(s); };
    for (TvgStringComboBox* c : {TriggerEntityComboBox, ActionEntityComboBox})
        c->OnChange = [this](TPersistent* s) { EntityComboBoxesChange(s); };
    for (TvgCheckBox* c : {TriggerModuleLightCheckBox, ActionModuleLightCheckBox})
        c->OnClick = [this](TPersistent* s) { ModuleLightCheckBoxesClick(s); };
    TriggerSettingsTabControl->OnChange = [this](TPersistent* s) { TriggerSettingsTabControlChange(s); };
    AlarmCheckBox->OnChange = [this](TPersistent* s) { AlarmCheckBoxChange(s); };
    AlarmMessageTextBox->OnChangeTracking = edit;
    for (TvgRadioButton* r : {GiTriggerActiveStateOnRadioButton, GiTriggerActiveStateOffRadioButton, GiAlarmStateOnRadioButton,
                              GiAlarmStateOffRadioButton, GiActionActiveStateOnRadioButton, GiActionActiveStateOffRadioButton,
                              Ccs.NormalOpen, Ccs.NormalClosed, GcNormalStateOpenRadioButton, GcNormalStateClosedRadioButton})
        r->OnChange = edit;
    Ccs.Activation->OnChange = edit;
    for (TvgSpinBox* s : {GiAlarmTimeSpinBox, Ccs.Time, Ccs.Delay, MsHysteresisSpinBox, MsDelaySpinBox}) {
        s->OnChange = edit;
        s->OnChangeTracking = edit;
    }
    for (TBreakerHalfControls& h : Bc) {
        h.Delay->OnChange = edit;
        h.Delay->OnChangeTracking = edit;
    }
    GcActivationComboBox->OnChange = [this](TPersistent* s) { GcActivationComboBoxChange(s); };
    GcActivationTimeSpinBox->OnChangeTracking = edit;
    GcDelaySpinBox->OnChangeTracking = edit;
    for (TvgStringComboBox* c : {MsMeasure4PComboBox, MsMeasure2PComboBox}) {
        c->OnChange = [this](TPersistent* s) { MsMeasureComboBoxChange(s); };
        auto& specs = c == MsMeasure4PComboBox ? FMeasures4P : FMeasures2P;
        c->Items().BeginUpdate();
        c->Items().Clear();
        for (TMeasureSpec& m : specs) c->Items().AddObject(m.name, &m);
        c->Items().EndUpdate();
        c->RebuildItems();
    }
    MsThresholdTextBox->SetFilterChar("-0123456789" + UserDecimalSeparator());
    MsThresholdTextBox->OnChange = [this](TPersistent* s) { MsThresholdChange(s); };
    MsThresholdTextBox->OnChangeTracking = edit;
    MsThreasholdConflictPanel->OnClick = [this](TPersistent* s) { MsThreasholdConflictPanelClick(s); };
    SaveButton->OnClick = [this](TPersistent* s) { SaveButtonClick(s); };
    TestButton->OnClick = [this](TPersistent* s) { TestButtonClick(s); };
    DeleteButton->OnClick = [this](TPersistent* s) { DeleteButtonClick(s); };
    CalloutPanel->SetVisible(false);
    // A zero read from the form keeps the text formatted before the decimals were known.
    for (TvgSpinBox* b : {GiAlarmTimeSpinBox, MsHysteresisSpinBox, MsDelaySpinBox, Ccs.Time, Ccs.Delay, Bc[0].Time, Bc[0].Delay,
                          Bc[1].Time, Bc[1].Delay, Bc[2].Time, Bc[2].Delay, GcActivationTimeSpinBox, GcDelaySpinBox}) {
        const float v = b->Value();
        b->SetValue(v + 1);
        b->SetValue(v);
    }
}

void TLinkConfigForm::ApplyPageTexts()
{
    TriggerTitleLabel->SetText(Text("TriggerTitle", "Trigger"));
    ActionTitleLabel->SetText(Text("ActionTitle", "Action"));
    ModuleTitleLabel->SetText(Text("ModuleTitle", "Module"));
    EntityTitleLabel->SetText(Text("EntityTitle", "Entity"));
    NoActionModuleHintLabel->SetText(Text("NoActionModuleHint", "No automation will be performed, only an alarm will be generated"));
    SaveButton->SetText(Text("SaveButton", "Save"));
    DeleteButton->SetText(Text("DeleteButton", "Delete"));
    TestButton->SetText(Text("TestButton", "Test"));
    SettingsTitleLabel->SetText(Text("SettingsTitle", "Settings"));
    AlarmTitleLabel->SetText(Text("AlarmTitle", "Alarm"));
    GiTriggerActiveStateLabel->SetText(Text("InputActiveState", "Active state :"));
    GiActionActiveStateLabel->SetText(Text("InputActiveState", "Active state :"));
    for (TvgRadioButton* r : {GiTriggerActiveStateOnRadioButton, GiActionActiveStateOnRadioButton}) r->SetText(Text("InputActiveStateOn", "ON"));
    for (TvgRadioButton* r : {GiTriggerActiveStateOffRadioButton, GiActionActiveStateOffRadioButton}) r->SetText(Text("InputActiveStateOff", "OFF"));
    AlarmLabel->SetText(Text("AlarmGenerate", "Generate alarm :"));
    AlarmMessageLabel->SetText(Text("AlarmMessage", "Message :"));
    GiAlarmStateLabel->SetText(Text("InputAlarmState", "Alarm state :"));
    GiAlarmStateOnRadioButton->SetText(Text("InputAlarmStateOn", "ON"));
    GiAlarmStateOffRadioButton->SetText(Text("InputAlarmStateOff", "OFF"));
    GiAlarmTimeLabel->SetText(Text("InputAlarmTime", "Time for alarm activation [s] :"));

    auto rows = [this](const std::string& Stem, const std::string& Prefix, TBreakerHalfControls& H, bool Third) {
        const std::string key = Stem;
        auto label = [this](const std::string& Name) { return dynamic_cast<TvgLabel*>(FindComponent(Name)); };
        if (auto* l = label(Prefix + "NormalStateLabel")) l->SetText(TextHandler.GetText(kSection, key + "NormalState", "Normal state :"));
        H.NormalOpen->SetText(TextHandler.GetText(kSection, key + "NormalStateNO", "N.O."));
        H.NormalClosed->SetText(TextHandler.GetText(kSection, key + "NormalStateNC", "N.C."));
        if (auto* l = label(Prefix + "ActivationLabel")) l->SetText(TextHandler.GetText(kSection, key + "Activation", "Activation :"));
        if (auto* l = label(Prefix + "ActivationTimeLabel")) l->SetText(TextHandler.GetText(kSection, key + "Time", "Activation time [s] :"));
        if (auto* l = label(Prefix + "DelayLabel")) l->SetText(TextHandler.GetText(kSection, key + "Delay", "Delay [s] :"));
        const int index = H.Activation->ItemIndex();
        auto& items = H.Activation->Items();
        items.BeginUpdate();
        items.Clear();
        items.Add(TextHandler.GetText(kSection, key + "ActivationImpulsive", "Impulsive"));
        items.Add(TextHandler.GetText(kSection, key + "ActivationMaintained", "Maintained"));
        if (Third) items.Add("");
        items.EndUpdate();
        H.Activation->RebuildItems();
        Quietly(H.Activation, [&] { H.Activation->SetItemIndex(index); });
    };
    TBreakerHalfControls gc{GcNormalStateOpenRadioButton, GcNormalStateClosedRadioButton, GcActivationComboBox,
                            GcActivationTimeSpinBox, GcDelaySpinBox};
    rows("Output", "Gc", gc, false);
    if (auto* l = dynamic_cast<TvgLabel*>(FindComponent("GcInterlockedLabel")))
        l->SetText(Text("OutputInterlocked", "Interlocked outputs :"));
    rows("Contactor", "Ccs", Ccs, false);
    // The two halves copy the single command's texts.
    rows("Breaker", "Bc", Bc[0], true);
    rows("Breaker", "BcO", Bc[1], true);
    rows("Breaker", "BcC", Bc[2], true);
    BcOpenTabItem->SetText(Text("BreakerOpen", "Open"));
    BcCloseTabItem->SetText(Text("BreakerClose", "Close"));

    MsMeasureLabel->SetText(Text("MeasureMeasure", "Measure :"));
    MsHysteresisLabel->SetText(Text("MeasureHysteresis", "Hysteresis [%] :"));
    MsDelayLabel->SetText(Text("MeasureDelay", "Delay [s] :"));
    CalloutLabel->SetText(Text("MeasureConflict", "Threshold value is common to all events related to homogeneous measures"));
    for (TvgStringComboBox* c : {MsMeasure4PComboBox, MsMeasure2PComboBox}) {
        auto& items = c->Items();
        const int index = c->ItemIndex();
        items.BeginUpdate();
        for (int i = 0; i < items.Count(); ++i) {
            const auto* m = static_cast<const TMeasureSpec*>(items.GetObject(i));
            items.Put(i, TextHandler.GetText(kSection, "Measure" + m->name, m->name) + (m->under ? " \u2193" : " \u2191"));
        }
        items.EndUpdate();
        c->RebuildItems();
        Quietly(c, [&] { c->SetItemIndex(index); });
    }
    ShowThresholdLabel();
}

// ---- opening

void TLinkConfigForm::LoopStart(bool ClearFlags)
{
    const std::string port = Preferences.ComPort;
    BusyWait(this, [port, ClearFlags] { ModuleSets.VariablesLoop(true, true, ClearFlags, port); });
}

void TLinkConfigForm::LoopStop() { StopLiveLoop(); }

void TLinkConfigForm::SetLink(TModulesLink* ALink, bool AOnline)
{
    if (OwnsLink && Link != ALink) delete Link;
    OwnsLink = IsNewLink = ALink == nullptr;
    if (!ALink) {
        Link = new TModulesLink();
        OpeningTriggerEntity = OpeningActionEntity = 0;
        OpeningAlarm = 0;
    } else {
        Link = ALink;
        OpeningTriggerEntity = ALink->TriggerEntity;
        OpeningActionEntity = ALink->ActionEntity;
        OpeningAlarm = ALink->Alarm;
    }
    FLinkedInField = !IsNewLink;
    SetOnline(AOnline);
    OfflineEditing = !AOnline;
    if (AOnline) {
        ModuleSets.SetPollFocus(nullptr, 256);
        // Read afresh for this visit: a read-once loop already running would not read again what it
        // read before, and a second start is refused while one runs.
        if (ModuleSets.LoopRunning()) LoopStop();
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
    if (i < 0 || i >= Combo->Items().Count()) return 0;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Combo->Items().GetObject(i)));
}

void TLinkConfigForm::FillModuleLists()
{
    struct TList {
        TvgStringComboBox* Combo;
        std::vector<int> Headers;
    } lists[2] = {{TriggerModuleComboBox, {}}, {ActionModuleComboBox, {}}};
    for (TList& l : lists) {
        l.Combo->Items().BeginUpdate();
        l.Combo->Items().Clear();
    }
    ModuleSets.BeginRead();
    for (const auto& set : ModuleSets.Sets) {
        set->BeginRead();
        bool headed[2] = {false, false};
        for (const auto& m : set->Modules) {
            const bool eligible[2] = {m->CanTrigger(nullptr, false) && CanBeTrigger(m.get(), true),
                                      m->CanBeActionOf(nullptr, false) && CanBeAction(m.get())};
            for (int side = 0; side < 2; ++side) {
                if (!eligible[side]) continue;
                auto& items = lists[side].Combo->Items();
                if (!headed[side]) {
                    headed[side] = true;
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
        for (int i : l.Headers)
            if (auto* item = dynamic_cast<TvgListBoxItem*>(l.Combo->ListBox()->GetItem(i))) {
                item->Font().SetStyle(vgFontBold);
            }
    }
}

void TLinkConfigForm::FormShow(TPersistent*)
{
    FShowing = true;
    LastTriggerModuleIndex = LastActionModuleIndex = -1;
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
    FLoaded.clear();
    FTouched.clear();
    // Nothing to choose from before the lists are filled.
    for (TvgStringComboBox* c : {TriggerModuleComboBox, ActionModuleComboBox, TriggerEntityComboBox, ActionEntityComboBox})
        Quietly(c, [c] { c->SetItemIndex(-1); });
    FillModuleLists();
    if (!IsNewLink && Link) {
        TriggerModuleComboBox->SetItemIndex(TriggerModuleComboBox->Items().IndexOfObject(Link->Trigger));
        ActionModuleComboBox->SetItemIndex(Link->HasAction ? ActionModuleComboBox->Items().IndexOfObject(Link->Action) : 0);
        SelectEntity(TriggerEntityComboBox, Link->TriggerEntity);
        SelectEntity(ActionEntityComboBox, Link->ActionEntity);
    }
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
    SaveButton->SetEnabled(false);
    Unsaved = false;
    FShowing = false;
}

void TLinkConfigForm::SelectEntity(TvgStringComboBox* Combo, int32_t Code)
{
    for (int i = 0; i < Combo->Items().Count(); ++i)
        if (int32_t(reinterpret_cast<uintptr_t>(Combo->Items().GetObject(i)) & 0xFFFF) == (Code & 0xFFFF)) {
            Combo->SetItemIndex(i);
            return;
        }
}

void TLinkConfigForm::FormHide(TPersistent*)
{
    CalloutPanel->SetVisible(false);
    if (OwnsLink) {
        delete Link;
        Link = nullptr;
        OwnsLink = false;
    }
}

// ---- eligibility

bool TLinkConfigForm::CanBeTrigger(const TModule* Module, bool Strict) const
{
    if (!Module) return false;
    if (Link && Module == Link->Trigger) return true;
    const int32_t t = Module->ModelType();
    const int limit = t == 22 ? 3 : (t == 35 || t == 36 || t == 44 || (t >= 49 && t <= 54)) ? 10 : 1;
    int alarms = 0, actions = 0;
    for (const TModulesLink* l : Module->Links) {
        alarms += l->Alarm;
        if (l->HasAction) ++actions;
    }
    return !(alarms >= limit || (Strict && actions > 0));
}

bool TLinkConfigForm::CanBeAction(const TModule* Module) const
{
    if (!Module) return false;
    if (Link && Module == Link->Action) return true;
    return std::none_of(Module->Links.begin(), Module->Links.end(), [](const TModulesLink* l) { return l->HasAction != 0; });
}

bool TLinkConfigForm::IsEntityFree(const TModule* Module, int32_t Code, bool Strict) const
{
    if (Link && Code == Link->TriggerEntity) return true;
    if (!Module) return true;
    for (const TModulesLink* l : Module->Links)
        if (l->TriggerEntity == Code && (!Strict || l->HasAction)) return false;
    return true;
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
    const bool accepted =
        index < 0 || ((chosen || FShowing) &&
                      (!trig || !action || (trig->CanTrigger(action, true) && action->CanBeActionOf(trig, true))));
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
    if (chosen && entities->Items().Count() > 0)
        entities->SetItemIndex(0);
    else if (!chosen)
        entities->SetItemIndex(-1);
    TvgCheckBox* light = trigger ? TriggerModuleLightCheckBox : ActionModuleLightCheckBox;
    entities->SetEnabled(chosen != nullptr);
    light->SetEnabled(chosen != nullptr);
    Quietly(light, [&] { light->SetIsChecked(false); });
    if (!FShowing) SaveButton->SetEnabled(Validate());
}

void TLinkConfigForm::ModuleLightCheckBoxesClick(TPersistent* Sender)
{
    auto* box = dynamic_cast<TvgCheckBox*>(Sender);
    if (!box) return;
    TModule* m = box == TriggerModuleLightCheckBox ? SelectedTriggerModule() : SelectedActionModule();
    if (!m) return;
    // The click runs before the box turns over: its state now is the one it leaves.
    m->Requests.Push(box->IsChecked() ? reqLedOff : reqLedOn);
}

void TLinkConfigForm::EditControlsChange(TPersistent* Sender)
{
    if (!FLoading)
        if (auto* o = dynamic_cast<const TvgObject*>(Sender)) FTouched.insert(o);
    SaveButton->SetEnabled(Validate());
    Unsaved = true;
}

bool TLinkConfigForm::Validate()
{
    if (TriggerModuleComboBox->ItemIndex() < 0 || TriggerEntityComboBox->ItemIndex() < 0 || ActionModuleComboBox->ItemIndex() < 0) {
        ShowHint("", true);
        return false;
    }
    if (!CanBeTrigger(SelectedTriggerModule(), true)) {
        ShowHint(Text("TriggerConflict", "Selected module is already used as trigger for another link"), false);
        return false;
    }
    ShowHint("", true);
    bool measure = true;
    if (TriggerSettingsTabControl->Visible() && TriggerSettingsTabControl->ItemIndex() == 1)
        measure = MeasureCombo()->ItemIndex() >= 0;
    return measure && ActionEntityComboBox->ItemIndex() >= 0;
}

// ---- entities

bool TLinkConfigForm::Counts(const TVariable* V) const { return V && (OfflineEditing || V->Snapshot().Valid); }

bool TLinkConfigForm::Known(std::initializer_list<const TvgObject*> Controls) const
{
    for (const TvgObject* c : Controls)
        if (FLoaded.count(c) || FTouched.count(c)) return true;
    return false;
}

void TLinkConfigForm::MarkLoaded(std::initializer_list<const TvgObject*> Controls)
{
    for (const TvgObject* c : Controls) {
        FLoaded.insert(c);
        FTouched.erase(c);
    }
}

void TLinkConfigForm::ForgetSide(bool Trigger)
{
    std::vector<const TvgObject*> side;
    if (Trigger) {
        side = {GiTriggerActiveStateOnRadioButton, GiTriggerActiveStateOffRadioButton, GiAlarmStateOnRadioButton,
                GiAlarmStateOffRadioButton, GiAlarmTimeSpinBox, MsThresholdTextBox, MsDelaySpinBox, MsHysteresisSpinBox};
    } else {
        side = {GiActionActiveStateOnRadioButton, GiActionActiveStateOffRadioButton, GcNormalStateOpenRadioButton,
                GcNormalStateClosedRadioButton, GcInterlockedCheckBox, GcActivationComboBox, GcActivationTimeSpinBox,
                GcDelaySpinBox, Ccs.Time, Ccs.Delay};
        for (const TBreakerHalfControls& b : Bc) {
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
    auto& items = Combo->Items();
    auto add = [&](int32_t code, const std::string& text, uint16_t reg) { items.AddObject(text, EntityObject(reg, uint16_t(code))); };
    auto fixed = [&](std::initializer_list<TEventEntry> entries) {
        for (const TEventEntry& e : entries) add(e.Code, Text(e.Key, e.Default), e.Variable ? RegisterOf(M, e.Variable) : 0);
    };
    const std::string n = "";
    switch (const int32_t t = M->ModelType()) {
    case 22:
        for (int k = 1; k <= 3; ++k) {
            const std::string ks = std::to_string(k);
            if (TriggerSide && !IsEntityFree(M, k, true)) continue;
            add(k, M->GetLabel("Input " + ks + " Tag"), RegisterOf(M, (TriggerSide ? "Input " : "Map position ") + ks));
        }
        break;
    case 23:
    case 29:
        fixed({{1, "Opened", "BreakerOpened", "Open"}, {2, "Closed", "BreakerClosed", "Closed"}, {3, "Tripped", "BreakerTripped", "Tripped"}});
        break;
    case 24:
        fixed({{1, "Draw-out", "BreakerDrawOut", "Draw out"}, {2, "Inserted", "BreakerInserted", "Inserted"}, {3, "Test", "BreakerTest", "Test"}});
        break;
    case 25:
        fixed({{1, "Discharged", "SpringDischarged", "Discharged"},
               {2, "Charged", "SpringCharged", "Charged"},
               {3, "Ready to close", "SpringReadyToClose", "Ready to close"}});
        break;
    case 30:
        for (int k = 1; k <= 2; ++k) {
            const std::string ks = std::to_string(k);
            add(k, M->GetLabel("Output " + ks + " Tag"), RegisterOf(M, "Map position " + ks));
        }
        break;
    case 31:
        fixed({{1, nullptr, "BreakerActionOpen", "Open command"},
               {2, nullptr, "BreakerActionClose", "Close command"},
               {3, nullptr, "BreakerActionOpenClose", "Open + close command"},
               {4, nullptr, "BreakerActionCloseOpen", "Close + open command"}});
        break;
    case 32:
    case 33:
    case 37:
        if (TriggerSide) {
            // At most four contacts, and only those the module has.
            const int count = std::clamp(int(UIntOf(M->FindVariable("Contacts"))), 0, 4);
            for (int k = 1; k <= count; ++k) {
                const std::string ks = std::to_string(k);
                if (!M->FindVariable("Contact " + ks)) continue;
                add(k, M->GetLabel("Contact " + ks + " Tag"), RegisterOf(M, "Contact " + ks));
            }
        } else {
            fixed({{1, nullptr, "ContactorActionOpen", "Open command"},
                   {2, nullptr, "ContactorActionClose", "Close command"},
                   {3, nullptr, "ContactorActionOpenClose", "Open + close command"},
                   {4, nullptr, "ContactorActionCloseOpen", "Close + open command"}});
        }
        break;
    case 46: fixed({{1, "Tripped", "GeneralTripped", "Tripped"}}); break;
    case 1000:
    case 1001:
    case 1010: FillEventList(M, Combo, false, true, false); break;
    case 1002:
    case 1003: FillEventList(M, Combo, true, true, false); break;
    case 1011: FillEventList(M, Combo, false, true, true); break;
    default:
        if (IsMeasureType(t)) FillEventList(M, Combo, false, false, true);
        break;
    }
}

void TLinkConfigForm::FillEventList(TModule* M, TvgStringComboBox* Combo, bool EarthLeakage, bool Protection, bool Measure)
{
    auto& items = Combo->Items();
    auto add = [&](const TEventEntry& e) { items.AddObject(Text(e.Key, e.Default), EntityObject(RegisterOf(M, e.Variable), uint16_t(e.Code))); };
    if (Measure && IsEntityFree(M, 1, true)) add({1, "Event 1", "MeasureEvent", "Event"});
    if (Protection)
        for (const TEventEntry& e : kProtectionEvents) add(e);
    if (EarthLeakage)
        for (const TEventEntry& e : kEarthLeakageEvents) add(e);
}

void TLinkConfigForm::EntityComboBoxesChange(TPersistent* Sender)
{
    const bool trigger = Sender == TriggerEntityComboBox;
    TModule* m = trigger ? SelectedTriggerModule() : SelectedActionModule();
    const int32_t code = int32_t(SelectedEntity(trigger ? TriggerEntityComboBox : ActionEntityComboBox) & 0xFFFF);
    bool showSettings = m != nullptr, showAlarm = false;
    int alarmTab = -1;
    ForgetSide(trigger);
    FLoading = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{FLoading};
    const std::string c = std::to_string(code);
    auto var = [&](const std::string& name) { return m->FindVariable(name); };
    auto spin = [&](TvgSpinBox* box, const TVariable* v, bool enable) {
        const bool counts = Counts(v);
        if (counts) {
            box->SetValue(float(FloatOf(v)));
            MarkLoaded({box});
        }
        if (enable) box->SetEnabled(counts);
    };
    const int32_t t = m ? m->ModelType() : 0;
    if (!m) {
        showSettings = false;
    } else if (t == 22 && trigger) {
        AlarmMessageTextBox->SetText(m->GetLabel("Event " + c + " Tag"));
        const TVariable* v = var("Options " + c);
        const uint32_t o = UIntOf(v);
        if (Counts(v)) {
            SetRadio(GiTriggerActiveStateOnRadioButton, GiTriggerActiveStateOffRadioButton, o & 1);
            MarkLoaded({GiTriggerActiveStateOnRadioButton, GiTriggerActiveStateOffRadioButton});
        }
        AlarmCheckBox->SetIsChecked((o & 2) != 0);
        showAlarm = true;
        if (Counts(v)) {
            SetRadio(GiAlarmStateOnRadioButton, GiAlarmStateOffRadioButton, o & 4);
            MarkLoaded({GiAlarmStateOnRadioButton, GiAlarmStateOffRadioButton});
        }
        spin(GiAlarmTimeSpinBox, var("Alarm time " + c), false);
        GiAlarmTimeSpinBox->SetEnabled(true);
        TriggerSettingsTabControl->SetItemIndex(0);
        alarmTab = 0;
    } else if (t == 22) {
        const TVariable* v = var("Options " + c);
        if (Counts(v)) {
            SetRadio(GiActionActiveStateOnRadioButton, GiActionActiveStateOffRadioButton, UIntOf(v) & 1);
            MarkLoaded({GiActionActiveStateOnRadioButton, GiActionActiveStateOffRadioButton});
        }
        ActionSettingsTabControl->SetItemIndex(0);
    } else if (t == 30) {
        const TVariable* v = var("Options " + c);
        if (Counts(v)) {
            const uint32_t o = UIntOf(v);
            SetRadio(GcNormalStateOpenRadioButton, GcNormalStateClosedRadioButton, o & 1);
            GcInterlockedCheckBox->SetIsChecked((o & 8) != 0);
            GcActivationComboBox->SetItemIndex(int((o & 6) >> 1));
            GcInterlockedCheckBox->SetEnabled(true);
            GcActivationComboBox->SetEnabled(true);
            MarkLoaded({GcNormalStateOpenRadioButton, GcNormalStateClosedRadioButton, GcInterlockedCheckBox, GcActivationComboBox});
        }
        spin(GcActivationTimeSpinBox, var("Time " + c), true);
        if (GcActivationComboBox->Enabled()) GcActivationComboBoxChange(GcActivationComboBox);
        spin(GcDelaySpinBox, var("Delay " + c), true);
        ActionSettingsTabControl->SetItemIndex(4);
    } else if (t == 31) {
        if (code >= 1 && code <= 4) {
            static constexpr int kHalfControls[5][2] = {{-1, -1}, {0, -1}, {-1, 0}, {1, 2}, {1, 2}};
            static const char* const kHalves[2] = {"Open", "Close"};
            for (int h = 0; h < 2; ++h) {
                const int ci = kHalfControls[code][h];
                if (ci < 0) continue;
                TBreakerHalfControls& b = Bc[size_t(ci)];
                const std::string half = kHalves[h];
                const TVariable* v = var("Options " + half);
                if (Counts(v)) {
                    const uint32_t o = UIntOf(v);
                    (o & 1 ? b.NormalClosed : b.NormalOpen)->SetIsChecked(true);
                    Quietly(b.Activation, [&] { b.Activation->SetItemIndex(int((o & 6) >> 1)); });
                }
                for (TvgControl* d : std::initializer_list<TvgControl*>{b.NormalOpen, b.NormalClosed, b.Activation}) d->SetEnabled(false);
                spin(b.Time, var("Time " + half), true);
                spin(b.Delay, var("Delay " + half), true);
            }
            ActionSettingsTabControl->SetItemIndex(code <= 2 ? 2 : 3);
            BreakerCommand2TabControl->SetItemIndex(0);
        }
    } else if ((t == 32 || t == 33 || t == 37) && trigger) {
        showSettings = false;
    } else if (t == 32 || t == 33 || t == 37) {
        const TVariable* v = var("Options");
        if (Counts(v)) {
            const uint32_t o = UIntOf(v);
            (o & 1 ? Ccs.NormalClosed : Ccs.NormalOpen)->SetIsChecked(true);
            Quietly(Ccs.Activation, [&] { Ccs.Activation->SetItemIndex(int((o & 6) >> 1)); });
        }
        for (TvgControl* d : std::initializer_list<TvgControl*>{Ccs.NormalOpen, Ccs.NormalClosed, Ccs.Activation}) d->SetEnabled(false);
        spin(Ccs.Time, var("Time"), true);
        spin(Ccs.Delay, var("Delay"), true);
        ActionSettingsTabControl->SetItemIndex(1);
    } else if (IsMeasureType(t)) {
        LoadEventSettings(m, t, code);
        showAlarm = true;
    } else if (t == 46) {
        showSettings = false;
    } else if ((t >= 1000 && t <= 1003) || t == 1010) {
        TriggerSettingsTabControl->SetItemIndex(0);
        showSettings = false;
    } else if (t == 1011) {
        if (code >= 1 && code <= 11) {
            LoadEventSettings(m, t, code);
            showAlarm = true;
        } else {
            TriggerSettingsTabControl->SetItemIndex(0);
            showSettings = false;
        }
    } else {
        showSettings = false;
    }
    if (trigger) {
        TriggerSettingsTabControl->SetVisible(showSettings);
        // A title over nothing looks like a fault.
        SettingsTitleLabel->SetVisible(showSettings);
        if (showSettings) TriggerSettingsTabControlChange(TriggerSettingsTabControl);
        TriggerAlarmLayout->SetVisible(showAlarm);
        AlarmCheckBoxChange(AlarmCheckBox);
        AlarmTabControl->SetItemIndex(alarmTab);
    } else {
        ActionSettingsTabControl->SetVisible(showSettings);
    }
    if (!FShowing) SaveButton->SetEnabled(Validate());
}

void TLinkConfigForm::TriggerSettingsTabControlChange(TPersistent*)
{
    TvgTabItem* tab = TriggerSettingsTabControl->ActiveTabItem();
    auto* layout = tab ? dynamic_cast<TvgVisualObject*>(tab->Layout()) : nullptr;
    if (!layout) return;
    for (int i = layout->ChildrenCount() - 1; i >= 0; --i)
        if (auto* label = dynamic_cast<TvgLabel*>(layout->GetChild(i))) {
            TriggerSettingsLayout->SetHeight(label->Position()->Y() + label->Height() + 4 + layout->Position()->Y());
            return;
        }
}

void TLinkConfigForm::AlarmCheckBoxChange(TPersistent* Sender)
{
    const bool on = AlarmCheckBox->IsChecked();
    AlarmMessageLabel->SetVisible(on);
    AlarmMessageTextBox->SetVisible(on);
    AlarmTabControl->SetVisible(on);
    EditControlsChange(Sender);
}

void TLinkConfigForm::GcActivationComboBoxChange(TPersistent* Sender)
{
    GcActivationTimeSpinBox->SetEnabled(GcActivationComboBox->ItemIndex() == 0);
    EditControlsChange(Sender);
}

// ---- measure events

TvgStringComboBox* TLinkConfigForm::MeasureCombo() const
{
    return MsMeasure4PComboBox->Visible() ? MsMeasure4PComboBox : MsMeasure2PComboBox;
}

std::string TLinkConfigForm::MeasureVariable(const std::string& Name) { return Name == "U13" ? "U31" : Name; }

double TLinkConfigForm::StoredThreshold(const TModule* M, const TMeasureSpec& Spec, double Shown)
{
    const TVariable* v = M ? M->FindVariable(MeasureVariable(Spec.name)) : nullptr;
    const double scale = v && v->Descriptor->Scale != 0 ? v->Descriptor->Scale : 1.0;
    // The module keeps whole units: a shown value between two of them would be cut on the way.
    return std::round(Shown / scale * ThresholdFactor(M, Spec.name));
}

double TLinkConfigForm::ShownThreshold(const TModule* M, const TMeasureSpec& Spec, double Stored)
{
    const TVariable* v = M ? M->FindVariable(MeasureVariable(Spec.name)) : nullptr;
    return Stored * (v ? v->Descriptor->Scale : 1.0) / ThresholdFactor(M, Spec.name);
}

double TLinkConfigForm::ThresholdFactor(const TModule* M, const std::string& Name)
{
    const TVariable* v = M ? M->FindVariable(MeasureVariable(Name)) : nullptr;
    if (!v) return 1;
    const TVariable* d = v->Dependency;
    if (d && (OfflineEditing || d->Snapshot().Valid)) {
        const int32_t f = int32_t(UIntOf(d));
        if (f != 0) return f;
    }
    return 1;
}

void TLinkConfigForm::LoadEventSettings(TModule* M, int32_t Type, int32_t Event)
{
    const TVariable* options = M->FindVariable("Options");
    const bool twoPole = Type == 35 || Type == 49 || (Type == 44 && Counts(options) && (UIntOf(options) & 0xFF00) == 0x1100);
    MsMeasure2PComboBox->SetVisible(twoPole);
    MsMeasure4PComboBox->SetVisible(!twoPole);
    TvgStringComboBox* combo = MeasureCombo();
    const std::string n = std::to_string(Event);
    AlarmMessageTextBox->SetText(M->GetLabel("Event " + n + " Tag"));
    const TVariable* o = M->FindVariable("Options Ev" + n);
    const TVariable* measure = M->FindVariable("Measure Ev" + n);
    int match = -1;
    if (Counts(measure)) {
        const bool under = (UIntOf(o) & 4) != 0;
        const uint32_t reg = UIntOf(measure) & 0xFFFF;
        for (int i = 0; i < combo->Items().Count() && match < 0; ++i) {
            const auto* spec = static_cast<const TMeasureSpec*>(combo->Items().GetObject(i));
            const TVariable* v = M->FindVariable(MeasureVariable(spec->name));
            if (v && v->Descriptor->Register == reg && spec->under == under) match = i;
        }
    }
    combo->SetItemIndex(match);
    if (match >= 0) {
        const TVariable* threshold = M->FindVariable("Threshold Ev" + n);
        if (Counts(threshold) && FThresholdSpec) {
            const double shown = ShownThreshold(M, *FThresholdSpec, FloatOf(threshold));
            MsThresholdTextBox->SetText(FormatFixed(shown, FThresholdDecimals, UserDecimalSeparator()));
            MarkLoaded({MsThresholdTextBox});
        }
        for (auto [box, name] : {std::pair{MsHysteresisSpinBox, "Hysteresis Ev"}, std::pair{MsDelaySpinBox, "Delay Ev"}}) {
            const TVariable* v = M->FindVariable(name + n);
            if (Counts(v)) {
                box->SetValue(float(FloatOf(v)));
                MarkLoaded({box});
            }
        }
    }
    TriggerSettingsTabControl->SetItemIndex(1);
    AlarmCheckBox->SetIsChecked((UIntOf(o) & 1) != 0);
}

void TLinkConfigForm::ShowThresholdLabel()
{
    std::string unit;
    if (MeasureCombo()->ItemIndex() >= 0 && FThresholdSpec && !FThresholdSpec->unit.empty()) unit = "[" + FThresholdSpec->unit + "] ";
    MsThresholdLabel->SetText(FormatText(UiFormat(kSection, "MeasureThreshold", "Threshold %s:"), {unit}));
}

void TLinkConfigForm::MsMeasureComboBoxChange(TPersistent*)
{
    TvgStringComboBox* combo = MeasureCombo();
    const bool fourPole = combo == MsMeasure4PComboBox;
    const int index = combo->ItemIndex();
    const bool chosen = index >= 0;
    bool conflict = false;
    if (chosen) {
        TModule* m = SelectedTriggerModule();
        auto* spec = static_cast<TMeasureSpec*>(combo->Items().GetObject(index));
        const std::string name = MeasureVariable(spec->name);
        const TVariable* v = m ? m->FindVariable(name) : nullptr;
        FThresholdDecimals = v ? v->Descriptor->Decimals : 0;
        spec->min = -1e10;
        spec->max = 1e10;
        // The neutral carries at most what a phase does.
        if (m) m->MeasureRange(name == "IN" ? "I1" : name, spec->min, spec->max);
        // Nor more than the module's threshold register holds (signed 32 bits of its own units).
        constexpr double kStoredLimit = 0x7FFFFFFF;
        spec->min = std::max(spec->min, ShownThreshold(m, *spec, -kStoredLimit));
        spec->max = std::min(spec->max, ShownThreshold(m, *spec, kStoredLimit));
        FThresholdSpec = spec;
        conflict = ThresholdConflict(m, index, fourPole);
    }
    ShowThresholdLabel();
    for (TvgControl* c : std::initializer_list<TvgControl*>{MsThresholdTextBox, MsHysteresisSpinBox, MsDelaySpinBox}) c->SetEnabled(chosen);
    MsThresholdChange(MsThresholdTextBox);
    MsThreasholdConflictPanel->SetVisible(conflict);
    if (!conflict) CalloutPanel->SetVisible(false);
}

bool TLinkConfigForm::ThresholdConflict(const TModule* Trigger, int Index, bool FourPole) const
{
    const TGroup* group = GroupOf(Index, FourPole);
    if (!Trigger || !group) return false;
    const auto& specs = FourPole ? FMeasures4P : FMeasures2P;
    for (const TModulesLink* other : Trigger->Links) {
        if (other == Link || other->Trigger != Trigger) continue;
        const TVariable* measure = Trigger->FindVariable("Measure Ev" + std::to_string(other->TriggerEntity));
        if (!measure || !Counts(measure)) continue;
        const uint32_t reg = UIntOf(measure) & 0xFFFF;
        for (int i = group->First; i <= group->Last; ++i) {
            const TVariable* v = Trigger->FindVariable(MeasureVariable(specs[size_t(i)].name));
            if (v && v->Descriptor->Register == reg) return true;
        }
    }
    return false;
}

void TLinkConfigForm::MsThresholdChange(TPersistent* Sender)
{
    auto* box = dynamic_cast<TvgTextBox*>(Sender);
    if (!box) return;
    if (box->Enabled() && FThresholdSpec) {
        const std::string sep = UserDecimalSeparator();
        double value = FThresholdSpec->min;
        if (!ParseLocaleNumber(box->Text(), sep, value)) value = FThresholdSpec->min;
        value = std::clamp(value, FThresholdSpec->min, FThresholdSpec->max);
        // Shown as the module will hold it, on a step of its own units inside the range.
        const TModule* m = SelectedTriggerModule();
        const double stored = StoredThreshold(m, *FThresholdSpec, value);
        double shown = ShownThreshold(m, *FThresholdSpec, stored);
        if (shown > FThresholdSpec->max) shown = ShownThreshold(m, *FThresholdSpec, stored - 1);
        if (shown < FThresholdSpec->min) shown = ShownThreshold(m, *FThresholdSpec, stored + 1);
        box->SetText(FormatFixed(shown, FThresholdDecimals, sep));
    } else {
        box->SetText("");
    }
    EditControlsChange(Sender);
}

void TLinkConfigForm::MsThreasholdConflictPanelClick(TPersistent*)
{
    const bool show = !CalloutPanel->Visible();
    CalloutPanel->SetVisible(show);
    if (!show) return;
    const TvgPoint p = MsThreasholdConflictPanel->LocalToAbsolute(TvgPoint{MsThreasholdConflictPanel->Width() / 2, 0});
    CalloutPanel->Position()->SetX(p.X - (CalloutPanel->Width() + CalloutPanel->CalloutOffset() - CalloutPanel->CalloutWidth() / 2));
    CalloutPanel->Position()->SetY(p.Y - CalloutPanel->Height() - 2);
}
