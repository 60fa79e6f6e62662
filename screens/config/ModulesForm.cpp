/*
 * Keeps a page where the modules of one set are listed in sorted order and one of them at a time
 * is edited. The constructor ties scene names to widget members, PageCreate hangs the handlers on
 * those widgets, and Load followed by FormShow brings in a set and selects its first module.
 * Selecting an item leads to ListBoxChange, which fills the editors and then disables Save; an
 * edit enables it again, so the enabled state of that button doubles as the "unsaved changes"
 * flag. The pressed state of the two tab buttons is shared in the same way: it carries the user's
 * choice of tab from one module to the next. While online, a timer repeats the status of the
 * listed modules.
 */
#include "ModulesForm.h"

#include <algorithm>

#include "BusyWait.h"
#include "MainForm.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "NumberLocale.h"
#include "PageTables.h"
#include "ProjectTags.h"
#include "UiTextHandler.h"
#include "Variable.h"
#include "vg_animations.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_popup.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"
#include "vg_timer.h"

// The model combo box keeps raw pointers to these models as its item objects, so a model must
// outlive the item that shows it.
extern TModuleModels ModuleModels;

namespace {

// The form constructed last. The constructor sets it before any widget is bound, so the pointer
// alone does not tell that the page is ready.
TModulesForm* gModulesForm = nullptr;

// (model type, tab) in the order they are looked up.
constexpr int kAdvancedTabs[16][2] = {{kModelTypeInputs, 1},
                                      {kModelTypeGenericCommand, 4},
                                      {kModelTypeBreakerCommand, 3},
                                      {kModelTypeContactorCommand, 2},
                                      {kModelTypeContactsContactor, 2},
                                      {kModelTypePulseCounter, 5},
                                      {kModelTypeMeasure1P, 6},
                                      {kModelTypeMeasure3PN, 6},
                                      {kModelTypeContacts, 2},
                                      {kModelTypeMeasureCt, 6},
                                      {kModelTypeThreeChannel, 6},
                                      {kModelTypeMeasure3P, 6},
                                      {kModelTypeMeasureCompact3PN, 6},
                                      {kModelTypeMeasureDin3P, 6},
                                      {kModelTypeMeasureDin3PN, 6},
                                      {kModelTypeMeasurePanel, 6}};

// With five modules listed the Add item is still enabled, with six it is not; ListBoxChange makes
// the comparison.
constexpr int kMaxModulesPerSet = 6;

// Called with a key and an English default; it fixes the section in which the page's texts are
// looked up.
constexpr TSectionText Text{"Modules"};

}  // namespace

TModulesForm* ModulesFormInstance() { return gModulesForm; }

// PageCreate takes the codes from this table and ApplyPageTexts the texts, so both agree on what
// an item means. The index alone says little: index 1 is kNetwork3V4I in MsNetwork3PhComboBox but
// kNetwork3V3I in MsNetwork1Ph3PhComboBox. Code that needs the network must read the item's code.
const TModulesForm::TNetworkItem TModulesForm::kNetworkItems[] = {
    {&TModulesForm::MsNetwork1PhComboBox, 0, kNetwork2V2I},
    {&TModulesForm::MsNetwork3PhComboBox, 0, kNetwork3V3I},
    {&TModulesForm::MsNetwork3PhComboBox, 1, kNetwork3V4I},
    {&TModulesForm::MsNetwork1Ph3PhComboBox, 0, kNetwork2V2I},
    {&TModulesForm::MsNetwork1Ph3PhComboBox, 1, kNetwork3V3I},
    {&TModulesForm::MsNetwork1Ph3PhComboBox, 2, kNetwork3V4I}};

const TClassInfo& TModulesForm::StaticClassInfo()
{
    static const TClassInfo info("TModulesForm", &TPageForm::StaticClassInfo());
    return info;
}

// Pairs the names of scene objects with the members that will point to them. The repeated groups
// build their names from a number that starts at 1 while the arrays start at 0: Gi[0] takes
// "GiInput1TabItem" and "Gi1NameLabel". Renaming an object in the scene means changing the string
// here too.
TModulesForm::TModulesForm(TComponent* AOwner) : TPageForm(AOwner, kModulesPageTable)
{
    gModulesForm = this;
    BindHandler("FormShow", &TModulesForm::FormShow);
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1), p = "Gi" + n;
        BindMember("GiInput" + n + "TabItem", Gi[i].TabItem);
        BindMember(p + "NameLabel", Gi[i].NameLabel);
        BindMember(p + "NameTextBox", Gi[i].NameTextBox);
        BindMember(p + "ActiveStateLabel", Gi[i].ActiveStateLabel);
        BindMember(p + "ActiveStateOnRadioButton", Gi[i].OnRadioButton);
        BindMember(p + "ActiveStateOffRadioButton", Gi[i].OffRadioButton);
    }
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i + 1), p = "Gc" + n;
        BindMember("GcOutput" + n + "TabItem", Gc[i].TabItem);
        BindMember(p + "NameLabel", Gc[i].NameLabel);
        BindMember(p + "NameTextBox", Gc[i].NameTextBox);
        BindMember(p + "InterlockedLabel", Gc[i].InterlockedLabel);
        BindMember(p + "InterlockedCheckBox", Gc[i].InterlockedCheckBox);
        // Gc[i] goes in as its TCommandWidgets base, so the shared part is bound under the same
        // prefix as the output's own widgets, for example "Gc1DelaySpinBox".
        BindCommand(p, Gc[i]);
    }
    BindMember("BcOpenTabItem", Bc[0].TabItem);
    BindMember("BcCloseTabItem", Bc[1].TabItem);
    // The tab items carry the full words Open and Close, the command parts just a letter, hence
    // the separate calls instead of a loop.
    BindCommand("BcO", Bc[0]);
    BindCommand("BcC", Bc[1]);
    // The contactor's command part has no number in its names, its contacts do:
    // "CcsNormalStateLabel" belongs to Cc, "Ccs1NormalStateLabel" to Ccs[0].
    BindCommand("Ccs", Cc);
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1), p = "Ccs" + n;
        BindMember("CcsContact" + n + "TabItem", Ccs[i].TabItem);
        BindMember(p + "NameLabel", Ccs[i].NameLabel);
        BindMember(p + "NameTextBox", Ccs[i].NameTextBox);
        BindMember(p + "NormalStateLabel", Ccs[i].NormalStateLabel);
        BindMember(p + "NormalStateOpenRadioButton", Ccs[i].OpenRadioButton);
        BindMember(p + "NormalStateClosedRadioButton", Ccs[i].ClosedRadioButton);
    }
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1), p = "Pc" + n;
        BindMember("PcInput" + n + "TabItem", Pc[i].TabItem);
        BindMember(p + "WeightLabel", Pc[i].WeightLabel);
        BindMember(p + "WeightTextBox", Pc[i].WeightTextBox);
        BindMember(p + "UnitLabel", Pc[i].UnitLabel);
        BindMember(p + "UnitComboBox", Pc[i].UnitComboBox);
    }

    // The interval is in milliseconds. FormShow decides at each visit whether the timer runs, and
    // the tick stops it once the page is hidden.
    UpdateTimer = NewPageTimer(this, "UpdateTimer", 1000, [this](TPersistent* s) { UpdateTimerTimer(s); });
}

// Binds the nine widgets of a command part by appending fixed suffixes to the prefix, so a scene
// that adds another command part must follow the same naming.
void TModulesForm::BindCommand(const std::string& Prefix, TCommandWidgets& W)
{
    BindMember(Prefix + "NormalStateLabel", W.NormalStateLabel);
    BindMember(Prefix + "NormalStateOpenRadioButton", W.OpenRadioButton);
    BindMember(Prefix + "NormalStateClosedRadioButton", W.ClosedRadioButton);
    BindMember(Prefix + "ActivationLabel", W.ActivationLabel);
    BindMember(Prefix + "ActivationComboBox", W.ActivationComboBox);
    BindMember(Prefix + "ActivationTimeLabel", W.ActivationTimeLabel);
    BindMember(Prefix + "ActivationTimeSpinBox", W.ActivationTimeSpinBox);
    BindMember(Prefix + "DelayLabel", W.DelayLabel);
    BindMember(Prefix + "DelaySpinBox", W.DelaySpinBox);
}

// Writes the texts of one command part under keys that begin with Key. The two state suffixes are
// parameters because the keys differ in letter case: outputs and breaker use "NormalStateNO", the
// contactor "NormalStateNo".
void TModulesForm::ApplyCommandTexts(TCommandWidgets& W, const std::string& Key, const char* No, const char* Nc)
{
    // The joined string is a temporary that lives until the call to Text has returned, so its
    // c_str() must not be kept beyond that.
    auto text = [&Key](const char* Suffix, const char* Default) { return Text((Key + Suffix).c_str(), Default); };
    W.NormalStateLabel->SetText(text("NormalState", "Normal state :"));
    W.OpenRadioButton->SetText(text(No, "N.O."));
    W.ClosedRadioButton->SetText(text(Nc, "N.C."));
    W.ActivationLabel->SetText(text("Activation", "Activation :"));
    auto& items = W.ActivationComboBox->Items();
    // In place by index, so an index keeps its meaning in every language.
    if (items.Count() > 0) items.Put(0, text("ActivationImpulsive", "Impulsive"));
    // The count checks leave out an item the combo box does not have; the list is never lengthened
    // here.
    if (items.Count() > 1) items.Put(1, text("ActivationMaintained", "Maintained"));
    W.ActivationTimeLabel->SetText(text("Time", "Activation time [s] :"));
    W.DelayLabel->SetText(text("Delay", "Delay [s] :"));
}

TModulesForm::~TModulesForm()
{
    // A form constructed later has already put itself in the pointer; destroying the older one
    // must not wipe that out.
    if (gModulesForm == this) gModulesForm = nullptr;
}

// Attaches the handlers and the settings that do not change from visit to visit. It dereferences
// the bound members without checking them, so the binding must be complete before it runs.
void TModulesForm::PageCreate()
{
    // Shared by the controls whose change needs nothing more than enabling Save and taking away a
    // mark. The controls with rules of their own get separate handlers below.
    auto edit = [this](TPersistent* s) { EditControlsChange(s); };
    ListBox->OnChange = [this](TPersistent* s) { ListBoxChange(s); };
    AddButton->OnClick = [this](TPersistent* s) { AddButtonClick(s); };
    AddListBoxItem->OnClick = [this](TPersistent* s) { AddListBoxItemClick(s); };
    DuplicateListBoxItem->SetEnabled(false);
    ModuleSetsButton->OnClick = [this](TPersistent* s) { ModuleSetsButtonClick(s); };
    SettingsButton->OnClick = [this](TPersistent* s) { TabButtonsClick(s); };
    AdvancedButton->OnClick = [this](TPersistent* s) { TabButtonsClick(s); };
    SaveButton->OnClick = [this](TPersistent* s) { SaveButtonClick(s); };
    DeleteButton->OnClick = [this](TPersistent* s) { DeleteButtonClick(s); };
    ModelComboBox->OnChange = edit;

    for (auto& g : Gi) {
        g.NameTextBox->OnChangeTracking = edit;
        g.OnRadioButton->OnChange = edit;
        g.OffRadioButton->OnChange = edit;
    }
    // The outputs use this in place of the plain edit handler, because a change on one output may
    // have to show on the other.
    auto interlock = [this](TPersistent* s) { GcInterlockedControlsChange(s); };
    // Every command control marks an edit; the outputs' settings also mirror through the interlock.
    auto hook = [&edit](TCommandWidgets& w, const std::function<void(TPersistent*)>& change) {
        // The assignments copy the handler. That matters because hook holds edit by reference, and
        // edit itself ends with this method while the widgets live on.
        w.ActivationComboBox->OnChange = change;
        w.ActivationTimeSpinBox->OnChange = change;
        // Tracking events go to the plain edit handler even for the outputs: Save lights up during
        // the typing, and the interlock runs on the finished change.
        w.ActivationTimeSpinBox->OnChangeTracking = edit;
        w.DelaySpinBox->OnChange = change;
        w.DelaySpinBox->OnChangeTracking = edit;
    };
    for (auto& g : Gc) {
        g.NameTextBox->OnChangeTracking = edit;
        g.InterlockedCheckBox->OnChange = interlock;
        hook(g, interlock);
    }
    // The casts give the three entries one pointer type; without them the braced list mixes
    // TOutputWidgets* with TCommandWidgets* and the loop does not compile. The breaker is left out
    // since its radio buttons are disabled below.
    for (TCommandWidgets* w : {static_cast<TCommandWidgets*>(&Gc[0]), static_cast<TCommandWidgets*>(&Gc[1]), &Cc}) {
        w->OpenRadioButton->OnChange = edit;
        w->ClosedRadioButton->OnChange = edit;
    }
    for (auto& b : Bc) {
        hook(b, edit);
        // The breaker's normal state and activation are for display, so these controls take no
        // input; its time and delay boxes are not disabled here.
        b.OpenRadioButton->SetEnabled(false);
        b.ClosedRadioButton->SetEnabled(false);
        b.ActivationComboBox->SetEnabled(false);
    }
    hook(Cc, edit);
    // The contactor and pulse counter tabs share one fade handler, which finds out from the sender
    // which of the two changed.
    ContactorStateTabControl->OnChange = [this](TPersistent* s) { AdvancedTabControlChange(s); };
    CcsContactRemoveButton->OnClick = [this](TPersistent* s) { CcsAddRemoveContactsButtonsClick(s); };
    CcsContactAddButton->OnClick = [this](TPersistent* s) { CcsAddRemoveContactsButtonsClick(s); };
    for (auto& c : Ccs) {
        c.NameTextBox->OnChangeTracking = edit;
        c.OpenRadioButton->OnChange = edit;
        c.ClosedRadioButton->OnChange = edit;
    }
    PulseCounterTabControl->OnChange = [this](TPersistent* s) { AdvancedTabControlChange(s); };
    for (auto& p : Pc) {
        p.WeightTextBox->OnChange = [this](TPersistent* s) { PcWeightTextBoxChange(s); };
        p.WeightTextBox->OnChangeTracking = edit;
        p.UnitComboBox->OnChange = edit;
    }
    for (TvgStringComboBox* c : {MsNetwork1PhComboBox, MsNetwork3PhComboBox, MsNetwork1Ph3PhComboBox, MsSupplyComboBox})
        c->OnChange = edit;
    MsCtRatioTextBox->OnChangeTracking = edit;
    // Digits alone: the ratio takes neither a sign nor a separator. The filters of the weights and
    // of the threshold are set in FormShow, because they include the user's decimal separator.
    MsCtRatioTextBox->SetFilterChar("0123456789");
    // A point or a comma typed into a number is its separator, never dropped.
    for (TvgCustomTextBox* t :
         {MsCtRatioTextBox, LsThresholdTextBox, Pc[0].WeightTextBox, Pc[1].WeightTextBox, Pc[2].WeightTextBox})
        t->SetNumberEntry(true);
    // A value a box limits is said on the hint line too, where the user looks without hovering.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* t = dynamic_cast<TvgCustomTextBox*>(Component(i)))
            t->OnNotice = [this, t](TPersistent*) { ShowHint(t->Hint(), true); };

    LoadSheddingEnableButton->OnClick = [this](TPersistent* s) { LoadSheddingEnableButtonClick(s); };
    // The button wears the header's dark look on the light page, where the header's white ring
    // would not show: its ring takes the accent.
    LoadSheddingEnableButton->OnApplyResource = [this](TPersistent*) {
        // A style without an object of that name, or with one that is not a shape, simply keeps
        // its look.
        if (auto* ring = dynamic_cast<TvgShape*>(LoadSheddingEnableButton->FindResource("focusring")))
            ring->Stroke().SetSolidColor(0xFF1F6FD1);
    };
    // Called once by hand, since a style applied before the handler was attached would otherwise
    // keep its own ring until the next time it is applied.
    LoadSheddingEnableButton->OnApplyResource(LoadSheddingEnableButton);
    LsThresholdTextBox->OnChange = [this](TPersistent* s) { LsThresholdChange(s); };
    LsMeasureComboBox->OnChange = [this](TPersistent* s) { LsMeasureComboBoxChange(s); };
    LsThresholdTextBox->OnChangeTracking = edit;
    LsHysteresisSpinBox->OnChange = edit;
    LsHysteresisSpinBox->OnChangeTracking = edit;
    LsDelaySpinBox->OnChange = edit;
    LsDelaySpinBox->OnChangeTracking = edit;

    // The codes ride on the items, so a translation that replaces the texts keeps them.
    auto code = [](TvgStringComboBox* c, int i, intptr_t value) {
        // The object slot holds the number itself and not an address, so it must be cast back to
        // an integer and never dereferenced or deleted. An index beyond the list is skipped.
        if (i < c->Items().Count()) c->Items().PutObject(i, reinterpret_cast<void*>(value));
    };
    for (const TNetworkItem& item : kNetworkItems) code(this->*item.Combo, item.Index, item.Code);
    code(LsMeasureComboBox, 0, kMeasureCodeP);

    // The editors' own tabs are in the Tab order, and Ctrl+Tab switches them.
    for (TvgTabControl* c : {GenericInputTabControl, GenericCommandTabControl, BreakerCommandTabControl,
                             ContactorStateTabControl, PulseCounterTabControl})
        for (int i = 0; i < c->ChildrenCount(); ++i)
            if (auto* item = dynamic_cast<TvgTabItem*>(c->GetChild(i))) item->SetCanFocused(true);

    // Comes last so that the page begins with nothing to save, whatever the set-up above has
    // triggered.
    SaveButton->SetEnabled(false);
}

// Writes the texts in the current language without touching selections or codes, so it can run
// again while a module is on show. Texts that depend on the state of an editor are left to
// ShowLoadSheddingState and ShowLsMeasure, which work them out anew.
void TModulesForm::ApplyPageTexts()
{
    ModuleSetsButton->SetText(Text("ModuleSetsButton", "Groups"));
    AddListBoxItem->SetText(Text("AddButton", "Add"));
    DuplicateListBoxItem->SetText(Text("DuplicateButton", "Duplicate"));
    RightTitleLabel->SetText(Text("RightTitle", "Module settings"));
    SettingsButton->SetText(Text("SettingsButton", "Settings"));
    SettingsButton->SetHint(Text("SettingsButtonHint", "Basic settings"));
    AdvancedButton->SetText(Text("AdvancedButton", "Advanced"));
    AdvancedButton->SetHint(Text("AdvancedButtonHint", "Advanced settings"));
    ModelLabel->SetText(Text("Model", "Model :"));
    SaveButton->SetText(Text("SaveButton", "Save"));
    DeleteButton->SetText(Text("DeleteButton", "Delete"));
    // Without a set there is no name to put in the title; Load writes the title itself when a set
    // arrives.
    if (FModuleSet)
        LeftTitleLabel->SetText(
            FormatText(UiFormat("Modules", "LeftTitle", "Modules of group\n%s"), {FModuleSet->Name}));

    // Items are replaced in place by index, so an index keeps its meaning in every language.
    auto setItem = [](TvgStringComboBox* c, int i, const std::string& t) {
        if (i < c->Items().Count()) c->Items().Put(i, t);
    };
    for (int i = 0; i < 3; ++i) {
        // Key and default both come from the 1-based number: i = 1 looks up "Input2" and falls
        // back to "Input 2".
        Gi[i].TabItem->SetText(
            Text(("Input" + std::to_string(i + 1)).c_str(), ("Input " + std::to_string(i + 1)).c_str()));
        Gi[i].NameLabel->SetText(Text("InputName", "Name :"));
        Gi[i].ActiveStateLabel->SetText(Text("InputActiveState", "Active state :"));
        Gi[i].OnRadioButton->SetText(Text("InputActiveStateOn", "ON"));
        Gi[i].OffRadioButton->SetText(Text("InputActiveStateOff", "OFF"));
    }
    for (int i = 0; i < 2; ++i) {
        auto& g = Gc[i];
        g.TabItem->SetText(
            Text(("Output" + std::to_string(i + 1)).c_str(), ("Output " + std::to_string(i + 1)).c_str()));
        g.NameLabel->SetText(Text("OutputName", "Name :"));
        g.InterlockedLabel->SetText(Text("OutputInterlocked", "Interlocked outputs :"));
        // Both outputs read the same keys, so one translation serves the two tabs.
        ApplyCommandTexts(g, "Output", "NormalStateNO", "NormalStateNC");
    }
    Bc[0].TabItem->SetText(Text("BreakerOpen", "Open"));
    Bc[1].TabItem->SetText(Text("BreakerClose", "Close"));
    for (auto& b : Bc) ApplyCommandTexts(b, "Breaker", "NormalStateNO", "NormalStateNC");
    ApplyCommandTexts(Cc, "Contactor", "NormalStateNo", "NormalStateNc");
    CcsNoContactsLabel->SetText(Text("NoContacts", "No contacts in use: press \"+\" to add one."));
    for (int i = 0; i < 4; ++i) {
        auto& c = Ccs[i];
        c.TabItem->SetText(
            Text(("Contact" + std::to_string(i + 1)).c_str(), ("Contact " + std::to_string(i + 1)).c_str()));
        c.NameLabel->SetText(Text("ContactName", "Name :"));
        c.NormalStateLabel->SetText(Text("ContactNormalState", "Normal state :"));
        c.OpenRadioButton->SetText(Text("ContactNormalStateNO", "N.O."));
        c.ClosedRadioButton->SetText(Text("ContactNormalStateNC", "N.C."));
    }
    for (int i = 0; i < 3; ++i) {
        Pc[i].TabItem->SetText(
            Text(("PulseInput" + std::to_string(i + 1)).c_str(), ("Pulse input " + std::to_string(i + 1)).c_str()));
        Pc[i].WeightLabel->SetText(Text("PulseWeight", "Weight :"));
        Pc[i].UnitLabel->SetText(Text("PulseUnit", "Unit :"));
    }
    MsNetworkLabel->SetText(Text("MeasureNetwork", "Network :"));
    const std::string n2 = Text("Network2V2I", "2P"), n3 = Text("Network3V3I", "3P"),
                      n4 = Text("Network3V4I", "3P + N");
    // A code that is neither kNetwork2V2I nor kNetwork3V3I gets the "3P + N" text, so a further
    // network in the table would need its own branch here.
    for (const TNetworkItem& item : kNetworkItems)
        setItem(this->*item.Combo, item.Index, item.Code == kNetwork2V2I ? n2 : item.Code == kNetwork3V3I ? n3 : n4);
    MsSupplyLabel->SetText(Text("MeasureSupply", "Supply :"));
    setItem(MsSupplyComboBox, 0, Text("SupplyUpToDown", "downstream"));
    setItem(MsSupplyComboBox, 1, Text("SupplyDownToUp", "upstream"));
    MsCtRatioLabel->SetText(Text("MeasureCtRatio", "Current transformer ratio :"));

    ShowLoadSheddingState();
    LsHintLabel->SetText(
        Text("LoadSheddingHint",
             "set the threshold of activation of the load shedding on the command module with the same address"));
    LsMeasureLabel->SetText(Text("LoadSheddingMeasure", "Measure :"));
    setItem(LsMeasureComboBox, 0, Text("LoadSheddingPower", "Power"));
    ShowLsMeasure();
    LsHysteresisLabel->SetText(Text("LoadSheddingHysteresis", "Hysteresis [%] :"));
    LsDelayLabel->SetText(Text("LoadSheddingDelay", "Delay [s] :"));
}

// There is no separate flag: code that enables or disables Save also changes the answer given
// here.
bool TModulesForm::HasUnsavedChanges() const { return SaveButton->Enabled(); }

// Stores the set and the mode and updates the title, but leaves the list alone; FormShow fills it
// from FModuleSet. It must therefore run before the page is shown. A null set is accepted and
// gives a title with an empty name.
void TModulesForm::Load(TModuleSet* Set, bool IsOnline)
{
    FModuleSet = Set;
    SetOnline(IsOnline);
    OfflineEditing = !IsOnline;
    LeftTitleLabel->SetText(
        FormatText(UiFormat("Modules", "LeftTitle", "Modules of group\n%s"), {Set ? Set->Name : std::string()}));
}

// A null model gives 0, the same answer as a model without advanced settings.
int TModulesForm::AdvancedTabOf(const TModuleModel* Model) { return Model ? TabOfType(Model->Type) : 0; }

// Walks the table and returns the first match: kModelTypeBreakerCommand gives 3, which is
// kBreakerTab. An unlisted type gives 0, the index of the settings tab, so passing the result
// straight to ShowTab is still valid. The numbers in the table must stay in step with the tab
// enumeration in the header.
int TModulesForm::TabOfType(int32_t Type)
{
    for (const auto& pair : kAdvancedTabs)
        if (pair[0] == Type) return pair[1];
    return 0;
}

int32_t TModulesForm::EditorTypeOf(const TModule* Module) { return Module ? Module->ModelType() : 0; }

// The cast turns a missing item into null, so callers must expect null whenever nothing is
// selected.
TModule* TModulesForm::SelectedModule() const
{
    auto* item = dynamic_cast<TvgListBoxItem*>(ListBox->GetItem(ListBox->ItemIndex()));
    return item ? TagModule(item) : nullptr;
}

int TModulesForm::ItemIndexOf(const TvgObject* Item) const
{
    for (int i = 0; i < ListBox->Count(); ++i)
        if (ListBox->GetItem(i) == Item) return i;
    return -1;
}

void TModulesForm::AddModelItems()
{
    // One rebuild of the list for all the models, not one per model added.
    auto& items = ModelComboBox->Items();
    items.BeginUpdate();
    items.Clear();
    for (int i = 0; i < ModuleModels.Count(); ++i) {
        TModuleModel* m = ModuleModels.GetAt(i);
        // A negative PickerOrder keeps a model out of the list. A module of such a model then
        // finds no index in the combo box, a case that ListBoxChange and TabButtonsClick both
        // allow for. The items follow the order of ModuleModels; PickerOrder is not used for
        // sorting here.
        if (m->PickerOrder >= 0) items.AddObject(m->DisplayName(), m);
    }
    items.EndUpdate();
}

// Resets the page at each visit and rebuilds its list from the set given to Load. The steps depend
// on one another: modules and models must both be in their lists before the first selection,
// because that selection fills the editors.
void TModulesForm::FormShow(TPersistent*)
{
    // The typed separator is the user's, as the texts the page writes; taken when the page opens.
    for (auto& p : Pc) p.WeightTextBox->SetFilterChar("0123456789" + UserDecimalSeparator());
    LsThresholdTextBox->SetFilterChar("0123456789-" + UserDecimalSeparator());
    // Presses Settings first; ListBoxChange keeps whichever tab button is pressed, so the first
    // module opens on its basic settings.
    TabButtonsClick(SettingsButton);
    // A new module left unsaved belonged to the last visit: every visit starts out of that state.
    ModuleSetsButton->SetEnabled(true);
    ModelComboBox->SetEnabled(false);
    RightTitleLabel->SetText(Text("RightTitle", "Module settings"));
    for (TvgTabControl* t : {GenericInputTabControl, ContactorStateTabControl, BreakerCommandTabControl,
                             GenericCommandTabControl, PulseCounterTabControl})
        t->SetItemIndex(0);
    ShowHint("", true);
    ListBox->Clear();
    if (FModuleSet) {
        // The set's modules are walked between BeginRead and EndRead. A return added inside the
        // loop would leave the read open.
        FModuleSet->BeginRead();
        for (const auto& m : FModuleSet->Modules) UpdateListItem(m.get(), nullptr);
        FModuleSet->EndRead();
    }
    // Must come before the selection below: ListBoxChange looks up the module's model among these
    // items and would get -1 from an empty combo box.
    AddModelItems();
    if (ListBox->Count() == 0) {
        // An empty list has nothing to select and so no change to react to; the handler is called
        // directly to put the controls in their empty state.
        ListBox->StoreItemIndex(-1);
        ListBoxChange(nullptr);
    } else {
        // The index is stored as -1 first so that selecting 0 counts as a change and fills the
        // editors, even if 0 was the index before.
        ListBox->StoreItemIndex(-1);
        ListBox->SetItemIndex(0);
    }
    if (Online()) ModuleSets.SetPollFocus(FModuleSet, kPollConfiguration);
    UpdateTimer->SetEnabled(Online());
}

// Creates the list item when none is given, refreshes its status and moves it to its sorted place.
// The name, id and button visibility are set at creation alone, so passing an existing item renews
// just its status and position.
TvgListBoxItem* TModulesForm::UpdateListItem(TModule* Module, TvgListBoxItem* Item)
{
    if (!Item) {
        Item = new TvgListBoxItem(ListBox);
        // The tag links the item to its module. It has to be in place before the status update and
        // the sorting below, which both read it.
        SetTagModule(*Item, Module);
        Item->SetParent(ListBox);
        Item->SetResource("ListItemModuleStyle");
        Item->SetHeight(ListBox->ItemHeight());
        // A module without a model is listed under its own display name.
        Item->SetBinding("name", Module->Model ? Module->Model->DisplayName() : Module->DisplayName());
        Item->SetBinding("id", FormatIdCode(Module->IdLow, Module->IdHigh));
        if (auto* light = dynamic_cast<TvgCheckBox*>(Item->FindBinding("lightbutton"))) {
            light->OnChange = [this](TPersistent* s) { LightLedButtonClick(s); };
            // The LED button shows online and the arrow offline, so an item has one or the other.
            // LightLedButtonClick relies on this visibility when it updates the partner.
            light->SetVisible(Online());
        }
        if (auto* arrow = dynamic_cast<TvgVisualObject*>(Item->FindBinding("arrow"))) arrow->SetVisible(!Online());
    }
    UpdateItemStatus(Item);

    // The sorted place: before the first other module that does not sort before this one.
    const int count = ListBox->Count();
    // The item takes part in the walk but is not compared with itself. A new item C at the end of
    // A, B, D, C stops the walk at D, index 2, and goes there.
    int index = 0;
    bool passed = false;
    for (; index < count; ++index) {
        auto* other = dynamic_cast<TvgListBoxItem*>(ListBox->GetItem(index));
        if (other == Item) {
            passed = true;
            continue;
        }
        if (other && CompareModules(Module, TagModule(other)) <= 0) break;
    }
    // Once the item itself has been passed, taking it out shifts the later ones down by one. For C
    // in C, A, B, D the walk stops at D, index 3, and the target is 2, giving A, B, C, D.
    int target = passed ? index - 1 : index;
    target = std::min(target, count - 1);
    // An item already in place is not moved. SetIndex works with the position among the parent's
    // children, which may differ from the list index, so the number is taken from the item now at
    // the target.
    if (target >= 0 && target != ItemIndexOf(Item))
        if (TvgObject* at = ListBox->GetItem(target)) Item->SetIndex(at->GetIndex());
    return Item;
}

void TModulesForm::UpdateItemStatus(TvgListBoxItem* Item)
{
    // Offline the field's state is not the project's: the last online session's errors stay unshown.
    if (TModule* m = TagModule(Item)) ShowCommStatus(*Item, m->ShownCommStatus(), Online());
}

// Stops its own timer at the first tick after the page is hidden; the next FormShow starts it
// again if the page is online.
void TModulesForm::UpdateTimerTimer(TPersistent*)
{
    if (!Visible()) {
        UpdateTimer->SetEnabled(false);
        return;
    }
    for (int i = 0; i < ListBox->Count(); ++i)
        if (auto* item = dynamic_cast<TvgListBoxItem*>(ListBox->GetItem(i))) UpdateItemStatus(item);
}

// Decides whether the load-shedding panel appears. The module must have a measuring function and
// be served by the measure editor, and the set must contain a generic command module whose
// DipSwitches is 0 or 255; with another value, 3 for instance, the panel stays hidden.
bool TModulesForm::LoadSheddingApplies(TModule* M) const
{
    // Only beside the measure editor, whose save stores the panel: other measuring types may lack
    // the panel's variables.
    if (!M || !M->Model || M->Model->FunctionMask(kMaskMeasure) == 0 || TabOfType(EditorTypeOf(M)) != kMeasureTab)
        return false;
    if (!FModuleSet || !FModuleSet->HasFunction(kMaskCommand, kCommandGeneric)) return false;
    TModule* c = FModuleSet->FindByType(kModelTypeGenericCommand);
    return c && (c->DipSwitches == 0 || c->DipSwitches == 255);
}

// Brings the page in line with the selected module: model, editors, load shedding, then the
// buttons. Sender is the selected list item, whose tag gives the module; it is null when nothing
// is selected.
void TModulesForm::ListBoxChange(TPersistent* Sender)
{
    // With modules still listed, a null sender means just that the selection was dropped, and the
    // page is left as it stands. The empty state below is for an empty list.
    if (!Sender && ListBox->Count() > 0) return;
    TModule* m = Sender ? TagModule(dynamic_cast<TvgObject*>(Sender)) : nullptr;
    // The title serves as the sign that a new module was being chosen, so this comparison has to
    // use the same key and default as the places that write it.
    if (m && RightTitleLabel->Text() != Text("RightTitle", "Module settings")) {
        // Leaving the choice of a new model.
        RightTitleLabel->SetText(Text("RightTitle", "Module settings"));
        ShowHint("", true);
    }
    // What the fills below keep and mark is of this module alone.
    ClearKept();
    if (m) {
        // Must precede TabButtonsClick, which takes the model from the combo box. A model that is
        // not offered gives -1 and leaves the box blank.
        ModelComboBox->SetItemIndex(ModelComboBox->Items().IndexOfObject(m->Model));
        const bool advanced = AdvancedTabOf(m->Model) > 0;
        AdvancedButton->SetVisible(advanced);
        if (advanced) ShowAdvancedSettings(m);
        // Stays on the kind of tab the user was on: going from a breaker module on tab 3 to a
        // pulse counter opens tab 5. For a model without advanced settings the result is tab 0,
        // which presses Settings again.
        TabButtonsClick(SettingsButton->IsPressed() ? static_cast<TPersistent*>(SettingsButton) : AdvancedButton);
        const bool shedding = LoadSheddingApplies(m);
        LoadSheddingLayout->SetVisible(shedding);
        if (shedding) ShowLoadShedding(m);
    } else {
        ModelComboBox->SetItemIndex(-1);
        AdvancedButton->SetVisible(false);
        LoadSheddingLayout->SetVisible(false);
    }
    // Both layouts are checked because the inner one may still be visible from an earlier module
    // while the whole panel is hidden. Read after ShowLoadShedding, so it records the state before
    // the user touches anything.
    FLoadSheddingWasOn = LoadSheddingLayout->Visible() && LoadSheddingDataLayout->Visible() ? 1 : 0;
    ModelComboBox->SetEnabled(false);
    DeleteButton->SetEnabled(m && !Online());
    // Has to follow the fills: setting controls can run the edit handlers, and without this line a
    // module that was merely selected would count as changed.
    SaveButton->SetEnabled(false);
    AddListBoxItem->SetEnabled(ListBox->Count() < kMaxModulesPerSet);
    DuplicateListBoxItem->SetEnabled(false);
    // Reads the state the two lines above have just set, so it must stay below them. Online
    // nothing can be added.
    AddButton->SetEnabled(!Online() && (AddListBoxItem->Enabled() || DuplicateListBoxItem->Enabled()));
}

// Switches the tab and makes the buttons follow: index 0 presses Settings, a higher one presses
// Advanced, so exactly one of them is pressed.
void TModulesForm::ShowTab(int Index)
{
    TabControl->SetItemIndex(Index);
    SettingsButton->SetIsPressed(Index == 0);
    AdvancedButton->SetIsPressed(!SettingsButton->IsPressed());
}

// A sender other than SettingsButton asks for the advanced tab. The model comes from the combo box
// first; the selected module is consulted when the box has no choice.
void TModulesForm::TabButtonsClick(TPersistent* Sender)
{
    const int i = ModelComboBox->ItemIndex();
    // The cast holds because AddModelItems stores TModuleModel pointers and nothing else in this
    // list.
    auto* model = i >= 0 ? static_cast<TModuleModel*>(ModelComboBox->Items().GetObject(i)) : nullptr;
    int tab = 0;
    if (Sender != SettingsButton && model) tab = AdvancedTabOf(model);
    // A module whose model is not offered keeps its own advanced tab.
    if (Sender != SettingsButton && !model)
        if (TModule* m = SelectedModule()) tab = AdvancedTabOf(m->Model);
    ShowTab(tab);
}

void TModulesForm::AdvancedTabControlChange(TPersistent* Sender)
{
    auto* tabs = dynamic_cast<TvgTabControl*>(Sender);
    if (!tabs) return;
    TvgTabItem* active = tabs->ActiveTabItem();
    if (!active || !active->Layout()) return;
    TvgVisualObject* layout = active->Layout();
    // The page starts fully transparent and depends on the animation to become visible, so the two
    // must stay together.
    layout->SetOpacity(0);
    // One animation object serves both tab controls. It acts on its parent, so it is moved under
    // the newly active page before it is restarted.
    AdvancedTabControlAnimation->SetParent(layout);
    AdvancedTabControlAnimation->Stop();
    AdvancedTabControlAnimation->Start();
}

// The common end of an edit: the page now has something to save, and the sender may lose the mark
// that its value was being kept as read.
void TModulesForm::EditControlsChange(TPersistent* Sender)
{
    SaveButton->SetEnabled(true);
    UnmarkEdited(Sender);
}

void TModulesForm::AddButtonClick(TPersistent*)
{
    AddPopup->SetPlacementTarget(AddButton);
    AddPopup->Popup();
}

void TModulesForm::AddListBoxItemClick(TPersistent*)
{
    // ConfirmLeave comes before anything changes, so a refusal leaves the selected module and its
    // edits as they were.
    if (!AddListBoxItem->Enabled() || !ConfirmLeave()) return;
    AddPopup->ClosePopup();
    // Drops the selection, after which SelectedModule returns null; that is how the page tells a
    // new module from an existing one.
    ListBox->SetItemIndex(-1);
    ModelComboBox->SetItemIndex(ModelComboBox->Count() > 0 ? 0 : -1);
    // The way back to the sets is closed while a new module is pending; FormShow opens it again at
    // the next visit.
    ModuleSetsButton->SetEnabled(false);
    AdvancedButton->SetVisible(false);
    ModelComboBox->SetEnabled(true);
    TabButtonsClick(SettingsButton);
    DeleteButton->SetEnabled(false);
    // The list has no selection now: the page says what is going on until a save or a selection.
    RightTitleLabel->SetText(Text("NewModuleTitle", "New module"));
    ShowHint(Text("ChooseModel", "Choose the model of the new module, then press Save."), false);
}

void TModulesForm::DeleteButtonClick(TPersistent*)
{
    // Checked here as well as through the button's enabled state, so the set is changed only for a
    // selected module and only offline.
    TModule* m = SelectedModule();
    if (!m || Online()) return;
    if (AskQuestion(MainForm, mbYes | mbNo | mbDefaultNo,
                    UiFormat("Modules", "ConfirmDelete", "Are you sure you want to delete this module?")) != mrYes)
        return;
    // Index and item are taken before the removal, while the list still matches the set.
    const int index = ListBox->ItemIndex();
    TvgObject* item = ListBox->GetItem(index);
    // From here on neither m nor the item's tag may be used; the item is deleted below without
    // reading its module.
    FModuleSet->RemoveModule(m);
    // Clears the stored selection before the item goes, so that the list does not point at a
    // deleted item and the next SetItemIndex counts as a change.
    ListBox->StoreItemIndex(-1);
    delete item;
    if (ListBox->Count() == 0) {
        ListBoxChange(nullptr);
    } else {
        // Keeps the selection near the gap: deleting index 2 of three modules leaves two and
        // selects min(2, 1) = 1, while deleting index 0 selects the module that moved up.
        ListBox->SetItemIndex(std::min(index, ListBox->Count() - 1));
    }
    ShowHint(Text("Deleted", "Device deleted"), true);
    TabButtonsClick(SettingsButton);
}

// Queues a toggle request for the module and, when it is half of a pair, copies the new button
// state to the other half.
void TModulesForm::LightLedButtonClick(TPersistent* Sender)
{
    auto* box = dynamic_cast<TvgCheckBox*>(Sender);
    auto* item = ParentOfClass<TvgListBoxItem>(dynamic_cast<TvgObject*>(Sender));
    TModule* m = TagModule(item);
    if (!box || !m) return;
    m->Requests.Push(reqLedToggle);
    int partner = -1;
    // Counts on the list order placing a paired module directly below its pairing one: a pairing
    // module at index 2 has its partner at 3, and the reverse lookup goes from 3 to 2.
    if (m->Model && m->Model->IsPairingModule(0))
        partner = ItemIndexOf(item) + 1;
    else if (m->Model && m->Model->IsPairedModule(0))
        partner = ItemIndexOf(item) - 1;
    auto* other = partner >= 0 ? dynamic_cast<TvgListBoxItem*>(ListBox->GetItem(partner)) : nullptr;
    if (!other) return;
    if (auto* light = dynamic_cast<TvgCheckBox*>(other->FindBinding("lightbutton")); light && light->Visible()) {
        // The partner shares the LED: it shows the state without a request of its own.
        QuietlyCheck(light, box->IsChecked());
    }
}

// Takes the same route as the header's Back button, so both exits share one set of checks.
void TModulesForm::ModuleSetsButtonClick(TPersistent*) { HeaderButtonClick(THeaderButton::Back); }

// Going back while online puts the poll focus on this set's configuration once more; the other
// header buttons leave the focus untouched.
void TModulesForm::BeforeHeaderLeave(THeaderButton Button)
{
    if (Button == THeaderButton::Back && Online()) ModuleSets.SetPollFocus(FModuleSet, kPollConfiguration);
}
