#include "ModuleListForm.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <optional>

#include "BusyWait.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldJob.h"
#include "FirmwareUpdaterFactory.h"
#include "Folders.h"
#include "MainForm.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleListLogic.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PageTables.h"
#include "ReleaseNotesView.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_buttons.h"
#include "vg_layouts.h"
#include "vg_scene.h"
#include "vg_scrollbox.h"
#include "vg_spinbox.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"

namespace {

// The upgrade runs only with the firmware dialog and the flashing component it drives; without
// them nothing offers it, rather than failing after the user asked for it.
bool FirmwareUpgradeOffered() { return PageCalls.UpgradeFirmware && FirmwareUpdaterInstalled(); }

const char* const kNoComponentText =
    "Upgrading firmware needs the firmware-update component, which is not installed on this computer.";

}  // namespace

namespace {

constexpr const char* kSection = "USB import";
constexpr float kRowHeight = 27;
constexpr int kColumns = 7;
constexpr int kResultColumn = 5;
constexpr int kFirmwareColumn = 6;

std::string Text(const char* key, const char* english) { return TextHandler.GetText(kSection, key, english); }

// The advice below the table; obsolete firmware is pointed at the upgrade only where it can run.
std::string Advice(bool basic, int mode, int verdict, uint32_t entries, int32_t upgradable)
{
    if (FirmwareUpgradeOffered()) return AdviceText(basic, mode, verdict, entries, upgradable);
    std::string text = AdviceText(basic, mode, verdict, entries, 0);
    if (upgradable != 0) text += "\n\n" + Text("FirmwareNoComponent", kNoComponentText);
    return text;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string Port() { return Preferences.ComPort; }

constexpr int kLastAddress = 247;

// The advice while the firmware check's read has failed: Continue is not offered then.
std::string FirmwareReadAdvice()
{
    return Text("FirmwareReadAdvice", "The firmware of the modules could not be read.\nPress \u201cRefresh\u201d to retry.");
}

// A box's text as the whole number typed, whatever its range; 0 when it is none.
int TypedNumber(const std::string& text)
{
    int v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    const auto [p, ec] = std::from_chars(b, e, v);
    return ec == std::errc() && p == e && b != e ? v : 0;
}

void ShowFieldError(const char* key, const char* english, uint32_t result)
{
    ShowError(MainForm, UiFormat(kSection, key, english), {result >> 16, result & 0xFFFF});
}

TvgVisualObject* Element(TvgControl* control, const char* name)
{
    control->ApplyResource();
    return dynamic_cast<TvgVisualObject*>(control->FindResource(name));
}

// Fills the control's style elements: now when its style is made, and whenever it is made anew - a
// table cell makes it when first painted, so rows out of view cost nothing. A later fill replaces
// the earlier one.
void WhenStyled(TvgControl* control, std::function<void()> fill)
{
    control->OnApplyResource = [fill](TPersistent*) { fill(); };
    if (!control->NeedResource()) fill();
}

// Sets a control's style without making it yet (see WhenStyled).
void SetStyleLater(TvgControl* control, const std::string& style)
{
    control->BeginUpdate();
    control->SetResource(style);
    control->EndUpdate();
}

// The check mark of a box drawn at the given opacity; its state animations are ended first, so the
// value stays.
void SetMarkOpacity(TvgCheckBox* box, float opacity)
{
    auto* mark = Element(box, "checkmark");
    if (!mark) return;
    for (int i = 0; i < mark->ChildrenCount(); ++i)
        if (auto* a = dynamic_cast<TvgAnimation*>(mark->GetChild(i))) a->Stop();
    mark->SetOpacity(box->IsChecked() ? opacity : 0);
}

// Sets a box without running its change handler.
void SetCheckedQuietly(TvgCheckBox* box, bool checked)
{
    auto saved = box->OnChange;
    box->OnChange = nullptr;
    box->SetIsChecked(checked);
    box->OnChange = saved;
}

// A clone takes its template's place inside the cell: alignment, size, position and style. In a
// cell spanning rows it stays as far from the middle as in its one-row template cell.
void PlaceLike(TvgControl* clone, TvgControl* t, TvgObject* parent)
{
    clone->SetParent(parent);
    clone->SetAlign(t->Align());
    clone->SetWidth(t->Width());
    clone->SetHeight(t->Height());
    TvgPoint at = t->Position()->GetPoint();
    auto* cell = dynamic_cast<TvgVisualObject*>(parent);
    auto* templateCell = dynamic_cast<TvgVisualObject*>(t->Parent());
    if (cell && templateCell) at.Y += (cell->Height() - templateCell->Height()) / 2;
    clone->SetPosition(at);
    clone->SetResource(t->Resource());
}

}  // namespace

const TClassInfo& TModuleListForm::StaticClassInfo()
{
    static const TClassInfo info("TModuleListForm", &TPageForm::StaticClassInfo());
    return info;
}

TModuleListForm::TModuleListForm(TComponent* AOwner) : TPageForm(AOwner, kModuleListPageTable)
{
    BindMember("TabControl", TabControl);
    BindMember("HelpCalloutPanel", HelpCalloutPanel);
    BindMember("HelpNonVGLayout", HelpNonVGLayout);
}

TModuleListForm::~TModuleListForm()
{
    if (HelpNonVGLayout) HelpNonVGLayout->SetNonVGControl(nullptr);
    delete HelpWebBrowser;
}

void TModuleListForm::PageCreate()
{
    TabControl->OnChange = [this](TPersistent* s) { TabControlChange(s); };
    for (const char* prefix : {"UsbImport", "UsbAddressing"}) {
        const std::string p = prefix;
        auto bindClick = [&](const std::string& name, std::function<void(TPersistent*)> handler) {
            if (auto* o = Find<TvgVisualObject>(p + name)) o->OnClick = handler;
        };
        bindClick("BasicButton", [this](TPersistent* s) { UsbImportAddressingAdvancedBasicButtonClick(s); });
        bindClick("AdvancedButton", [this](TPersistent* s) { UsbImportAddressingAdvancedBasicButtonClick(s); });
        bindClick("RefreshButton", [this](TPersistent* s) { UsbImportAddressingRefreshButtonClick(s); });
        bindClick("FirmwareButton", [this](TPersistent* s) { UsbImportAddressingFirmwareButtonClick(s); });
        bindClick("HelpPanel", [this](TPersistent* s) { PanelGroupsHelpClick(s); });
        // The help icon is a tab stop: Space or Enter opens the help, Escape closes it.
        if (auto* help = Find<TvgVisualObject>(p + "HelpPanel")) {
            help->SetCanFocused(true);
            help->OnKeyDown = [this, help](TPersistent*, uint16_t& Key, char32_t&, TShiftState) {
                if (Key == vk::Return || Key == vk::Space || (Key == vk::Escape && HelpCalloutPanel->Visible())) {
                    Key = 0;
                    PanelGroupsHelpClick(help);
                }
            };
        }
        if (auto* all = Find<TvgCheckBox>(p + "AllFirmwareCheckBox"))
            all->OnChange = [this](TPersistent* s) { UsbImportAddressingAllFirmwareCheckBoxChange(s); };
    }
    if (auto* b = Find<TvgVisualObject>("UsbImportContinueButton"))
        b->OnClick = [this](TPersistent* s) { UsbImportContinueButtonClick(s); };
    if (auto* b = Find<TvgVisualObject>("UsbAddressingContinueButton"))
        b->OnClick = [this](TPersistent* s) { UsbAddressingContinueButtonClick(s); };
    HelpWebBrowser = new TReleaseNotesView();
    HelpNonVGLayout->SetNonVGControl(HelpWebBrowser);
    HelpNonVGLayout->SetHitTest(true);
    HelpNonVGLayout->OnMouseWheel = [this](TPersistent*, TShiftState, int WheelDelta, TvgPoint, bool& Handled) {
        HelpWebBrowser->ScrollBy(-WheelDelta * 54 / 120);
        HelpNonVGLayout->Repaint();
        Handled = true;
    };
    HelpCalloutPanel->SetVisible(false);
    for (const char* prefix : {"UsbImport", "UsbAddressing"})
        if (auto* panel = Find<TvgVisualObject>(std::string(prefix) + "TablePanel")) panel->SetVisible(false);
    ShowFirstTab();
}

uint32_t TModuleListForm::RunJob(const std::function<uint32_t()>& Job) { return BusyWait(this, Job); }

// ---- entry points -------------------------------------------------------------------------------

int TModuleListForm::ReadFieldStructure()
{
    FieldStructure.Reset();
    const std::string port = Port();
    uint32_t r = RunJob([&] { return ModuleSets.ReadFieldStructure(FieldStructure, port); });
    if (r == 0x30301) {
        r = RunJob([&] { return ModuleSets.ReadInterfaceInfo(FieldStructure, port); });
        if (r == 0 && FieldStructure.Count() > 0) r = RecoveryCheck(FieldStructure.Entries[0]);
        else if (r == 0) r = 0x50001;
        // Without the firmware dialog no recovery can be offered: the refused read is reported.
        if (r == 0 && !PageCalls.UpgradeFirmware) r = 0x30301;
        if (r == 0 && !FirmwareUpgradeOffered()) {
            // Asking would only lead to a failure after the answer.
            ShowError(MainForm, Text("InterfaceRecoveryNoComponent",
                                     "Communication interface seems to run a broken firmware.\n\nRecovering it needs "
                                     "the firmware-update component, which is not installed on this computer."));
            FieldStructure.Reset();
            UpgradableFirmwareCount = 0;
            return 1;
        }
        if (r == 0) {
            const std::string question = Text(
                "InterfaceRecovery",
                "Communication interface seems to run a broken firmware.\n\nWould you like to upload a valid firmware "
                "and try to recover it?");
            int result = 1;
            if (MainForm && MainForm->MessageDialog(mdWarning, mbYes | mbNo, question) == mrYes) {
                const std::vector<TFirmwareRecord> list = RecoveryRequest(FieldStructure.Entries[0]);
                try {
                    result = PageCalls.UpgradeFirmware(list) == mrOk ? 2 : 1;
                } catch (const std::exception& e) {
                    ShowError(MainForm, UiFormat("FW upgrade", "InitError", "An error occurred initializing upgrade procedure.\nError: %s"),
                              {std::string(e.what())});
                    result = 1;
                }
            }
            FieldStructure.Reset();
            UpgradableFirmwareCount = 0;
            return result;
        }
    } else if (r == 0 && FieldStructure.Count() > 0) {
        r = RunJob([&] { return ModuleSets.ReadInterfaceRtc(FieldStructure, port); });
    }
    if (r == 0 && FieldStructure.Count() > 0) return 0;
    ShowFieldError("GetConfigurationError",
                   "Unable to read module structure from USB.\nPlease check the connection or the power supply.\n\nError: "
                   "%04X-%04X.",
                   r);
    return 1;
}

void TModuleListForm::ShowFirstTab() { ShowTab(0); }

void TModuleListForm::ShowTab(int Index)
{
    TabControl->SetItemIndex(Index);
    TabControlChange(TabControl);
}

void TModuleListForm::TabControlChange(TPersistent*)
{
    TvgTabItem* item = TabControl->ActiveTabItem();
    if (!item) return;
    SetTitle(item->Text());
    const std::string& name = item->Name();
    TabPrefix = name.substr(0, name.find("TabItem"));
}

int TModuleListForm::BeginSession(int mode, bool autoContinue)
{
    if (mode >= 0) {
        Mode = mode;
        if (mode == 0)
            BasicAddressing = !(FieldStructure.Count() > 0 && FieldStructure.Entries[0].Rotary == 0);
        else
            BasicAddressing = !ModuleSets.SoftwareAddressing;
    }
    return ShowStructure(autoContinue);
}

int TModuleListForm::ShowStructure(bool autoContinue)
{
    const uint32_t n = BasicAddressing ? ModuleSets.PreCheckBasic(FieldStructure) : ModuleSets.PreCheckAdvanced(FieldStructure);
    if (n > 0) {
        ShowErrorTable(n);
        return 1;
    }
    if (BasicAddressing) {
        CheckFirmware();
        return ShowBasicResults(autoContinue);
    }
    FNoFreeAddress = false;
    if (AssignMissingAddresses() != 0) {
        // With no address left the read itself is sound: show it, with Continue barred while a module
        // has no address.
        if (FNoFreeAddress) ShowAddressingTable(false);
        return 1;
    }
    // A read that failed has said so already (and left nothing to address): it is not tried again.
    if (FieldStructure.Count() > 0) ReadFieldStructure();
    return ShowAddressingTable(autoContinue);
}

// ---- tables -------------------------------------------------------------------------------------

std::string TModuleListForm::ModelReference(const TFieldModule& Entry) const
{
    if (!Entry.ModelText.empty()) return Entry.ModelText;
    return Entry.Model ? Entry.Model->Name : std::string();
}

void TModuleListForm::RemoveRows(const std::string& Prefix, bool Placeholders)
{
    auto* panel = Find<TvgVisualObject>(Prefix + "TablePanel");
    std::vector<TvgObject*> doomed;
    for (int i = 0; i < panel->ChildrenCount(); ++i) {
        TvgObject* child = panel->GetChild(i);
        if (auto* label = dynamic_cast<TvgLabel*>(child)) {
            if (label->Visible() && StartsWith(label->Resource(), "LabelTableCell")) doomed.push_back(child);
        } else if (Placeholders && dynamic_cast<TvgLayout*>(child) && StartsWith(child->Name(), "UsbAddressingRow")) {
            doomed.push_back(child);
        }
    }
    FirmwareCheckBoxes.clear();
    for (TvgObject* o : doomed) delete o;
    FRows.clear();
}

TvgLabel* TModuleListForm::CloneCell(const std::string& Prefix, int Column, int Row, int Span, TComponent* Owner,
                                     TvgVisualObject* Parent)
{
    auto* t = Find<TvgLabel>(Prefix + "TableLabel" + std::to_string(Column + 1));
    auto* cell = new TvgLabel(Owner ? Owner : this);
    cell->SetParent(Parent ? Parent : t->Parent());
    cell->SetTextAlign(t->TextAlign());
    cell->SetVertTextAlign(t->VertTextAlign());
    cell->SetFont(t->Font());
    cell->SetWidth(t->Width());
    cell->SetHeight(t->Height() * float(std::max(Span, 1)));
    const float y = Parent ? 0 : t->Position()->Y() + kRowHeight * float(Row);
    cell->SetPosition(TvgPoint{t->Position()->X(), y});
    if (!t->Resource().empty()) SetStyleLater(cell, t->Resource());
    cell->SetHint(t->Hint());
    cell->SetShowHint(t->ShowHint());
    cell->SetHitTest(t->HitTest());
    cell->SetWordWrap(t->WordWrap());
    cell->SetText("-");
    cell->SetVisible(true);
    return cell;
}

void TModuleListForm::FinishTable(const std::string& Prefix, float Bottom)
{
    auto* panel = Find<TvgVisualObject>(Prefix + "TablePanel");
    panel->SetHeight(Bottom + 2);
    auto* result = Find<TvgLabel>(Prefix + "TableLabel6");
    auto* firmware = Find<TvgLabel>(Prefix + "TableLabel7");
    const float x = result->Position()->X();
    for (int i = 0; i < panel->ChildrenCount(); ++i) {
        auto* label = dynamic_cast<TvgLabel*>(panel->GetChild(i));
        if (label && label != result && label->Position()->X() == x)
            label->SetWidth(panel->Width() - x - 2 - firmware->Width());
    }
}

// The all box checked and enabled with something to upgrade, its mark whole; the button enabled only
// when the firmware dialog is there too.
void TModuleListForm::SetFirmwareControls(const std::string& Prefix, bool Upgradable)
{
    Upgradable = Upgradable && FirmwareUpgradeOffered();
    if (auto* all = Find<TvgCheckBox>(Prefix + "AllFirmwareCheckBox")) {
        all->SetEnabled(Upgradable);
        SetCheckedQuietly(all, Upgradable);
        SetMarkOpacity(all, 1);
    }
    auto* button = Find<TvgVisualObject>(Prefix + "FirmwareButton");
    button->SetEnabled(Upgradable);
    button->SetHint(FirmwareUpgradeOffered() ? FirmwareButtonHint(FirmwareFilesMayBeStale())
                                             : Text("FirmwareNoComponent", kNoComponentText));
}

// The cells of an entry's row; a channel or pair entry after the first has none in the columns the
// first one spans.
std::array<TvgLabel*, 7> TModuleListForm::CloneRow(const std::string& Prefix, size_t Index, int Row)
{
    const TCellSpans spans = CellSpansOf(FieldStructure, Index);
    std::array<TvgLabel*, kColumns> cells{};
    for (int c = 0; c < kColumns; ++c) {
        const int span = c == 0 ? spans.Light : c == 4 ? spans.Address : c == kFirmwareColumn ? spans.Firmware : 1;
        if (span > 0) cells[size_t(c)] = CloneCell(Prefix, c, Row, span);
    }
    return cells;
}

void TModuleListForm::ShowErrorTable(uint32_t Errors)
{
    ShowTab(0);
    const std::string p = "UsbImport";
    Find<TvgLabel>(p + "ResultLabel1")->SetText(FoundErrorsText(Errors));
    Find<TvgLabel>(p + "ResultLabel2")->SetText(ErrorAdviceText(BasicAddressing, Mode));
    Find<TvgLabel>(p + "TableTitleLabel")
        ->SetText(BasicAddressing ? Text("TableTitleBasicErr", "Found errors") : Text("TableTitleAdvancedErr", "Found errors"));
    Find<TvgVisualObject>(p + "TablePanel")->SetVisible(true);
    RemoveRows(p, false);
    int row = 0;
    float bottom = Find<TvgLabel>(p + "TableLabel1")->Position()->Y();
    for (const TFieldModule& e : FieldStructure.Entries) {
        if (e.Status == fsOk) continue;
        std::array<TvgLabel*, kColumns> cells{};
        for (int c = 0; c < kColumns; ++c) cells[size_t(c)] = CloneCell(p, c, row, 1);
        cells[1]->SetText(ModelReference(e));
        if (e.Model) {
            cells[2]->SetText(e.Model->DisplayName());
            if (e.Unconfigured) cells[2]->Font().SetStyle(vgFontItalic);
        }
        cells[3]->SetText(FormatIdCode(uint32_t(e.IdCode), uint32_t(e.IdCode >> 32)));
        if (e.Status != InvalidAddress && e.GroupAddress != 0) cells[4]->SetText(std::to_string(e.GroupAddress));
        SetResultCell(cells[kResultColumn], e.Status);
        bottom = cells[0]->Position()->Y() + kRowHeight;
        ++row;
    }
    FinishTable(p, bottom);
    SetFirmwareControls(p, false);
    Find<TvgVisualObject>(p + "ContinueButton")->SetEnabled(false);
    Find<TvgVisualObject>(p + "AdvancedButton")->SetVisible(BasicAddressing);
    Find<TvgVisualObject>(p + "BasicButton")->SetVisible(!BasicAddressing);
}

int TModuleListForm::ShowBasicResults(bool autoContinue)
{
    std::vector<TModule*> missing;
    const bool withList = Mode == 1 || Mode == 2;
    int d = ModuleSets.ValidateBasic(FieldStructure, withList ? &missing : nullptr);
    if (FFirmwareCheckError != 0) d = 1;
    if (ContinuesByItself(autoContinue, FieldStructure.Count(), d, Mode)) {
        // A Continue that failed has said so; the table then shows what is there.
        if (UsbImportContinueButtonClick(nullptr)) return 0;
    }
    ShowTab(0);
    const std::string p = "UsbImport";
    const uint32_t count = FieldStructure.Count();
    Find<TvgLabel>(p + "ResultLabel1")->SetText(count > 0 ? FoundModulesText(count, FieldStructure.GroupCount) : "");
    Find<TvgLabel>(p + "ResultLabel2")->SetText(FFirmwareCheckError != 0 ? FirmwareReadAdvice()
                                                                          : Advice(true, Mode, d, count, UpgradableFirmwareCount));
    Find<TvgLabel>(p + "TableTitleLabel")->SetText(Text("TableTitleBasic", "Found modules"));
    Find<TvgVisualObject>(p + "TablePanel")->SetVisible(count > 0);
    RemoveRows(p, false);

    int row = 0;
    float bottom = Find<TvgLabel>(p + "TableLabel1")->Position()->Y();
    for (size_t i = 0; i < FieldStructure.Entries.size(); ++i) {
        const TFieldModule& e = FieldStructure.Entries[i];
        const auto cells = CloneRow(p, i, row);
        cells[1]->SetText(ModelReference(e));
        const bool action = e.Unconfigured || e.Status == InvalidRtc || e.Status == DesyncRtc;
        const TModuleModel* shown = action ? e.DesiredModel : e.Model;
        cells[2]->SetText(shown ? shown->DisplayName() : "-");
        if (action) AddActionButton(p, cells[2], int(i), i == 0);
        cells[3]->SetText(FormatIdCode(uint32_t(e.IdCode), uint32_t(e.IdCode >> 32)));
        if (cells[4]) cells[4]->SetText(std::to_string(e.GroupAddress));
        SetResultCell(cells[kResultColumn], e.Status);
        if (cells[0] && e.RowIndex >= 0 && e.Model && (e.Model->TypeFlags() & kTypeFlagDiagnosticLed))
            AddLightCheckBox(p, cells[0], e.RowIndex);
        if (cells[kFirmwareColumn] && e.RowIndex >= 0) SetFirmwareCell(e.RowIndex, cells[kFirmwareColumn]);
        bottom = cells[1]->Position()->Y() + kRowHeight;
        ++row;
    }
    for (TModule* m : missing) {
        std::array<TvgLabel*, kColumns> cells{};
        for (int c = 0; c < kColumns; ++c) cells[size_t(c)] = CloneCell(p, c, row, 1);
        if (m->Model) {
            cells[1]->SetText(m->Model->Name);
            cells[2]->SetText(m->Model->DisplayName());
        }
        cells[4]->SetText(std::to_string(m->GroupAddress()));
        SetResultCell(cells[kResultColumn], UnmatchInField);
        bottom = cells[1]->Position()->Y() + kRowHeight;
        ++row;
    }
    FinishTable(p, bottom);
    SetFirmwareControls(p, UpgradableFirmwareCount != 0);
    const bool canContinue = FFirmwareCheckError == 0 && (Mode == 0 ? FieldStructure.ValidCount > 1 : d != 1);
    Find<TvgVisualObject>(p + "ContinueButton")->SetEnabled(canContinue);
    Find<TvgVisualObject>(p + "AdvancedButton")->SetVisible(true);
    Find<TvgVisualObject>(p + "BasicButton")->SetVisible(false);
    ReportFirmwareCheck();
    return 1;
}

void TModuleListForm::AddLightCheckBox(const std::string& Prefix, TvgLabel* Cell, int Tag)
{
    auto* t = Find<TvgCheckBox>(Prefix + "LightTemplateCheckBox");
    auto* box = new TvgCheckBox(Cell);
    PlaceLike(box, t, Cell);
    box->SetHint(t->Hint());
    box->SetShowHint(t->ShowHint());
    box->SetText(t->Text());
    box->SetAutomatic(false);  // the state follows the job's success
    box->Tag = Tag;
    box->SetVisible(true);
    box->OnClick = [this](TPersistent* s) { UsbImportAddressingLightCheckBoxClick(s); };
    Cell->SetText("");
}

void TModuleListForm::AddActionButton(const std::string& Prefix, TvgLabel* Cell, int Index, bool Clock)
{
    auto* t = Find<TvgCircleButton>(Prefix + "ActionTemplateButton");
    auto* button = new TvgCircleButton(Cell);
    button->SetName(TabPrefix + "ActionButton" + std::to_string(Index));
    PlaceLike(button, t, Cell);
    button->SetFont(t->Font());
    button->SetShowHint(true);
    button->SetTextAlign(t->TextAlign());
    button->Tag = Index;
    button->SetVisible(true);
    if (Clock) {
        button->SetText("\u27F2");
        button->Font().SetSize(16);
        button->SetHint(Text("SyncRtcButtonHint", "Synchronize Interface RTC"));
        button->OnClick = [this](TPersistent* s) { SyncInterfaceRtcClick(s); };
    } else {
        button->SetText("...");
        button->Font().SetSize(10);
        button->SetHint(Text("UnivConfigButtonHint", "Configure universal module"));
        button->OnClick = [this](TPersistent* s) { UnivConfigButtonClick(s); };
        // No dialog to choose the function with: the button cannot do anything.
        button->SetEnabled(static_cast<bool>(PageCalls.ConfigureUniversal));
        Cell->Font().SetStyle(vgFontItalic);
    }
}

// ---- cells --------------------------------------------------------------------------------------

std::string TModuleListForm::SetResultCell(TvgLabel* Cell, int Code)
{
    const auto& table = StatusTable();
    const TStatusEntry& entry = table[size_t(std::clamp(Code, 0, kStatusCount - 1))];
    Cell->SetText("");
    Cell->SetHint(entry.Hint);
    Cell->SetShowHint(!entry.Hint.empty());
    Cell->SetHitTest(true);
    WhenStyled(Cell, [Cell, Code, text = entry.Text] {
        float width = 0;
        if (auto* link = Element(Cell, "link")) link->SetVisible(false);
        const int icon = StatusIcon(Code);
        if (auto* e = Element(Cell, "iconwarning")) e->SetVisible(icon == 1);
        if (auto* e = Element(Cell, "iconerror")) e->SetVisible(icon == 2);
        if (auto* e = Element(Cell, "iconok")) {
            e->SetVisible(icon == 0);
            width += e->Width();
        }
        if (auto* t = dynamic_cast<TvgText*>(Element(Cell, "text"))) {
            t->SetText(text);
            t->SetVisible(!text.empty());
            if (!text.empty()) width += t->Width();
        }
        if (auto* layout = Element(Cell, "layout")) layout->SetWidth(width);
    });
    return {};
}

std::string TModuleListForm::SetFirmwareCell(int Index, TvgLabel* Cell)
{
    if (Index < 0 || size_t(Index) >= FieldStructure.Entries.size()) return {};
    const TFirmwareCell cell = FirmwareCellOf(FieldStructure.Entries[size_t(Index)]);
    if (cell.Empty) return {};
    Cell->SetText("");
    Cell->SetHint(cell.Hint);
    Cell->SetShowHint(true);
    Cell->SetHitTest(true);
    const std::string style = cell.Style();
    if (!style.empty()) {
        SetStyleLater(Cell, style);
        WhenStyled(Cell, [Cell] {
            auto* icon = Element(Cell, "icon");
            if (auto* layout = Element(Cell, "layout"); layout && icon) layout->SetWidth(icon->Width());
        });
        return {};
    }
    if (Index == 0) {
        SetStyleLater(Cell, "LabelTableCellWarningStyle");
        WhenStyled(Cell, [Cell, hint = Text("FirmwareWarning", "It is recommended to upgrade the firmware")] {
            if (auto* icon = Element(Cell, "icon")) {
                icon->SetHitTest(true);
                icon->SetShowHint(true);
                icon->SetHint(hint);
            }
        });
    }
    AddFirmwareCheckBox(BasicAddressing ? "UsbImport" : "UsbAddressing", Cell, Index, cell.Hint);
    return {};
}

void TModuleListForm::AddFirmwareCheckBox(const std::string& Prefix, TvgLabel* Cell, int Index, const std::string& Hint)
{
    auto* t = Find<TvgCheckBox>(Prefix + "FirmwareTemplateCheckBox");
    auto* box = new TvgCheckBox(Cell);
    PlaceLike(box, t, Cell);
    box->SetText(t->Text());
    // The cell's firmware list rather than the template's hint: the box covers the cell.
    box->SetHint(Hint);
    box->SetShowHint(true);
    box->Tag = Index;
    box->SetVisible(true);
    const bool offered = FirmwareUpgradeOffered();
    box->SetIsChecked(offered);
    box->SetEnabled(offered);
    box->OnChange = [this](TPersistent* s) { UsbImportAddressingFirmwareCheckBoxChange(s); };
    FirmwareCheckBoxes.push_back(box);
}

// ---- firmware -----------------------------------------------------------------------------------

int TModuleListForm::CheckFirmware()
{
    const std::string port = Port();
    const uint32_t a = RunJob([&] { return ModuleSets.ReadFieldVersions(FieldStructure, port); });
    UpgradableFirmwareCount = ComputeFirmwareFlags(FieldStructure, Preferences.ForceFwUpgrade);
    const uint32_t b = RunJob([&] { return ModuleSets.ReadFieldDipSwitches(FieldStructure, port); });
    AssignRowIndexes(FieldStructure);
    // A module left unread shows as such in the table (its firmware record is empty), and the page
    // says so once the table is up; nothing continues until a read goes through whole.
    FFirmwareCheckError = a != 0 ? a : b;
    FFirmwareCheckReported = false;
    return a != 0 || b != 0 ? 1 : 0;
}

void TModuleListForm::ReportFirmwareCheck()
{
    if (FFirmwareCheckError == 0 || FFirmwareCheckReported) return;
    FFirmwareCheckReported = true;
    ShowFieldError("ReadFirmwareError",
                   "Unable to read the firmware of the modules.\nPlease check the connection and press \u201cRefresh\u201d."
                   "\n\nError: %04X-%04X.",
                   FFirmwareCheckError);
}

void TModuleListForm::UsbImportAddressingAllFirmwareCheckBoxChange(TPersistent* Sender)
{
    auto* all = dynamic_cast<TvgCheckBox*>(Sender);
    if (!all) return;
    const bool checked = all->IsChecked();
    for (TvgCheckBox* box : FirmwareCheckBoxes) SetCheckedQuietly(box, checked);
    OfTab<TvgVisualObject>("FirmwareButton")
        ->SetEnabled(checked && !FirmwareCheckBoxes.empty() && FirmwareUpgradeOffered());
    SetMarkOpacity(all, 1);
}

void TModuleListForm::UsbImportAddressingFirmwareCheckBoxChange(TPersistent*)
{
    const size_t checked = size_t(std::count_if(FirmwareCheckBoxes.begin(), FirmwareCheckBoxes.end(),
                                                [](TvgCheckBox* b) { return b->IsChecked(); }));
    OfTab<TvgVisualObject>("FirmwareButton")->SetEnabled(checked > 0 && FirmwareUpgradeOffered());
    if (auto* all = OfTab<TvgCheckBox>("AllFirmwareCheckBox")) {
        SetCheckedQuietly(all, checked > 0);
        const bool some = checked > 0 && checked < FirmwareCheckBoxes.size();
        SetMarkOpacity(all, some ? 0.5f : 1.0f);
    }
}

void TModuleListForm::UsbImportAddressingFirmwareButtonClick(TPersistent*)
{
    std::vector<int> entries;
    for (TvgCheckBox* box : FirmwareCheckBoxes)
        if (box->IsChecked()) entries.push_back(int(box->Tag));
    const std::vector<TFirmwareRecord> list = FirmwareRequests(FieldStructure, entries, Preferences.ForceFwUpgrade);
    if (!FirmwareUpgradeOffered()) return;
    try {
        if (!list.empty()) PageCalls.UpgradeFirmware(list);
    } catch (const std::exception& e) {
        ShowError(MainForm, UiFormat("FW upgrade", "InitError", "An error occurred initializing upgrade procedure.\nError: %s"),
                  {std::string(e.what())});
    }
    UsbImportAddressingRefreshButtonClick(nullptr);
}

// ---- Continue -----------------------------------------------------------------------------------

uint32_t TModuleListForm::ReadFieldLinks()
{
    FieldLinks.Items.clear();
    const std::string port = Port();
    return RunJob([&] { return ModuleSets.ReadFieldLinks(FieldLinks, port); });
}

bool TModuleListForm::UsbImportContinueButtonClick(TPersistent* Sender)
{
    // A field the page could not read whole is not taken over.
    if (FFirmwareCheckError != 0) return false;
    const bool advanced = Sender && Sender == Find<TvgVisualObject>("UsbAddressingContinueButton");
    const std::string port = Port();
    // The values of every module read once: nothing when all were read, else how many were not.
    auto readValues = [&]() -> std::optional<size_t> {
        std::vector<TModule*> failed;
        if (BusyWait(this, [&] { return ModuleSets.ReadValuesOnce(port, &failed); })) return std::nullopt;
        // A pass that never ran (a loop already running, or none could start) read no module at all.
        size_t notRead = failed.size();
        if (notRead == 0) {
            ModuleSets.BeginRead();
            for (const auto& set : ModuleSets.Sets) notRead += set->Modules.size();
            ModuleSets.EndRead();
        }
        return notRead;
    };
    auto valuesError = [&](size_t notRead, const std::string& note) {
        const std::string text =
            notRead == 1 ? FormatText(UiFormat(kSection, "ReadValuesErrorOne", "Unable to read the configuration of 1 module."), {})
                         : FormatText(UiFormat(kSection, "ReadValuesError", "Unable to read the configuration of %u modules."),
                                      {unsigned(notRead)});
        ShowError(MainForm, "%s", {text + note});
    };
    const char* writeKey = "WriteModulesError";
    const char* writeText = "Unable to write the configuration to the modules.\nError: %04X-%04X";
    if (Mode == 0) {
        if (const uint32_t a = RunJob([&] { return ModuleSets.AssignDipSwitches(FieldStructure, port); }); a != 0) {
            ShowFieldError(writeKey, writeText, a);
            return false;
        }
        if (ModuleSets.LoopRunning()) {
            ShowFieldError(writeKey, writeText, FieldResult(1, kMbPortBusy));
            return false;
        }
        // The project stays as it was until the new one is read whole: names, values and links.
        TProjectContent previous = ModuleSets.TakeContent();
        ModuleSets.ImportFieldStructure(FieldStructure, !advanced);
        const std::string kept = "\n\n" + Text("ImportNotDone", "Nothing was imported: the project is as it was.");
        const char* readKey = "ReadModulesError";
        const char* readText = "Unable to read the configuration from the modules.\nError: %04X-%04X";
        auto fail = [&](uint32_t r) {
            ModuleSets.PutBackContent(std::move(previous));
            if (r != 0)
                ShowError(MainForm, "%s", {FormatText(UiFormat(kSection, readKey, readText), {r >> 16, r & 0xFFFF}) + kept});
            return false;
        };
        if (ModuleSets.FindGroupNameHolder())
            if (const uint32_t r = RunJob([&] { return ModuleSets.ReadHolderGroupNames(); }); r != 0) return fail(r);
        if (const auto notRead = readValues()) {
            fail(0);  // the message comes once the old project is back
            valuesError(*notRead, kept);
            return false;
        }
        if (const uint32_t r = ReadFieldLinks(); r != 0) return fail(r);
        ModuleSets.RebuildLinks(FieldLinks);
    } else if (Mode == 1) {
        if (const uint32_t r = RunJob([&] { return ModuleSets.ExportToField(FieldStructure, port); }); r != 0) {
            ShowFieldError(writeKey, writeText, r);
            return false;
        }
    } else if (const auto notRead = readValues()) {
        valuesError(*notRead, "");
    }
    ModuleSets.SoftwareAddressing = advanced;
    // Without the module-sets page there is nowhere to go: the page stays, and an automatic Continue
    // draws its table.
    if (!ShellPages.ShowModuleSets) return false;
    ShellPages.ShowModuleSets(true);
    return true;
}

// ---- addressing ---------------------------------------------------------------------------------

int TModuleListForm::AssignMissingAddresses()
{
    const TAddressGift gift = GiveMissingAddresses(FieldStructure);
    if (gift == TAddressGift::None) return 0;
    if (gift == TAddressGift::NoneFree) {
        ShowError(MainForm, UiFormat(kSection, "NoFreeAddress", "No free address is left for the modules without address."));
        FNoFreeAddress = true;
        return 1;
    }
    const std::string port = Port();
    const uint32_t r = RunJob([&] {
        const uint32_t result = ModuleSets.AssignAddresses(FieldStructure, port);
        // The modules take a moment to answer at their new address.
        DefaultClock().SleepMs(1000);
        return result;
    });
    if (r != 0) {
        ShowFieldError("SetAddressError", "Unable to assign address to modules.\nError: %04X-%04X", r);
        return 1;
    }
    return 0;
}

int TModuleListForm::ShowAddressingTable(bool autoContinue)
{
    CheckFirmware();
    ShowTab(1);
    const std::string p = "UsbAddressing";
    Find<TvgLabel>(p + "TableTitleLabel")->SetText(Text("TableTitleAdvanced", "Found modules"));
    Find<TvgVisualObject>(p + "TablePanel")->SetVisible(FieldStructure.Count() > 0);
    RemoveRows(p, true);
    int row = 0;
    int firstTabOrder = -1;
    std::vector<TvgLabel*> addressCells;
    for (size_t i = 0; i < FieldStructure.Entries.size(); ++i) {
        const TFieldModule& e = FieldStructure.Entries[i];
        const auto cells = CloneRow(p, i, row);
        if (firstTabOrder < 0)
            for (TvgLabel* c : cells)
                if (c) {
                    firstTabOrder = c->GetTabOrder();
                    break;
                }
        const std::string index = std::to_string(i);
        cells[2]->SetName(p + "ModelNameLabel" + index);
        cells[kResultColumn]->SetName(p + "ErrorLabel" + index);
        if (cells[kFirmwareColumn]) cells[kFirmwareColumn]->SetName(p + "FirmwareLabel" + index);
        cells[1]->SetText(ModelReference(e));
        const bool action = i == 0 || e.Unconfigured;
        const TModuleModel* shown = action ? e.DesiredModel : e.Model;
        cells[2]->SetText(shown ? shown->DisplayName() : "-");
        if (action && (i != 0 || e.Model)) AddActionButton(p, cells[2], int(i), i == 0);
        cells[3]->SetText(FormatIdCode(uint32_t(e.IdCode), uint32_t(e.IdCode >> 32)));
        if (cells[4]) {
            const uint32_t flags = e.Model ? e.Model->TypeFlags() : 0;
            const bool spin = i == 0 ? (flags & kTypeFlagInterfaceAddress) : (flags & kTypeFlagModuleAddress);
            if (spin) {
                auto* t = Find<TvgSpinBox>(p + "TemplateSpinBox");
                auto* box = new TvgSpinBox(cells[4]);
                PlaceLike(box, t, cells[4]);
                box->SetFont(*t->Font());
                box->SetValueType(t->ValueType());
                box->SetDecimalDigits(t->DecimalDigits());
                box->SetMin(t->Min());
                box->SetMax(t->Max());
                box->SetIncrement(t->Increment());
                box->SetHint(t->Hint());
                box->SetShowHint(t->ShowHint());
                box->SetValue(float(e.GroupAddress));
                // A module without address shows none rather than the nearest bound.
                if (i > 0 && IsNoAddress(e.GroupAddress)) box->SetText("");
                box->Tag = int(i);
                box->SetVisible(true);
                box->OnChange = [this](TPersistent* s) { UsbAddressingSpinBoxesChangeTracking(s); };
                box->OnChangeTracking = box->OnChange;
                cells[4]->SetText("");
                addressCells.push_back(cells[4]);
            } else {
                cells[4]->SetText(std::to_string(e.GroupAddress));
            }
        }
        if (cells[0] && e.Model && (e.Model->TypeFlags() & kTypeFlagDiagnosticLed)) AddLightCheckBox(p, cells[0], int(i));
        if (cells[kFirmwareColumn]) SetFirmwareCell(int(i), cells[kFirmwareColumn]);
        ++row;
    }
    // Tab walks the address boxes row by row, as the user types the addresses; the LED and firmware
    // boxes of the rows follow them.
    for (size_t k = 0; k < addressCells.size() && firstTabOrder >= 0; ++k)
        addressCells[k]->SetTabOrder(TTabOrder(firstTabOrder + int(k)));
    FRowTop = Find<TvgLabel>(p + "TableLabel1")->Position()->Y() + kRowHeight * float(row);
    if (Mode == 1 || Mode == 2) {
        auto* t = Find<TvgLayout>(p + "TableLayout");
        int k = 0;
        ModuleSets.BeginRead();
        std::vector<TModule*> modules;
        for (const auto& set : ModuleSets.Sets)
            for (const auto& m : set->Modules) modules.push_back(m.get());
        ModuleSets.EndRead();
        for (size_t m = 0; m < modules.size(); ++m, ++k) {
            auto* layout = new TvgLayout(this);
            layout->SetName(p + "Row" + std::to_string(k));
            layout->SetParent(t->Parent());
            layout->SetWidth(t->Width());
            layout->SetHeight(t->Height());
            layout->SetPosition(TvgPoint{t->Position()->X(), FRowTop + kRowHeight * float(k)});
            layout->SetVisible(false);
            for (int c = 0; c < kColumns; ++c) {
                TvgLabel* cell = CloneCell(p, c, 0, 1, layout, layout);
                cell->SetText("");
                const std::string n = std::to_string(k);
                if (c == 1) cell->SetName(p + "ModelNoLabel" + n);
                if (c == 2) cell->SetName(p + "ModelNameLabel" + n);
                if (c == 4) cell->SetName(p + "AddressLabel" + n);
                if (c == 5) cell->SetName(p + "ErrorLabel" + n);
            }
        }
    }
    FinishTable(p, FRowTop);
    SetFirmwareControls(p, UpgradableFirmwareCount != 0);
    bool continued = false;
    const int c = UpdateAddressingResults(autoContinue, &continued);
    if (continued) return 0;
    Find<TvgVisualObject>(p + "ContinueButton")->SetEnabled(c == 0);
    ReportFirmwareCheck();
    return 1;
}

int TModuleListForm::UpdateAddressingResults(bool autoContinue, bool* Continued)
{
    if (Continued) *Continued = false;
    std::vector<TModule*> missing;
    const bool withList = Mode == 1 || Mode == 2;
    int d = ModuleSets.ValidateAdvanced(FieldStructure, withList ? &missing : nullptr);
    // A module still without address could not be told apart in the project, and one whose firmware
    // could not be read is not known whole: never continue then.
    if (HasUnaddressedModule(FieldStructure) || FFirmwareCheckError != 0) d = 1;
    const uint32_t count = FieldStructure.Count();
    if (ContinuesByItself(autoContinue, count, d, Mode)) {
        UsbAddressingContinueButtonClick(Find<TvgVisualObject>("UsbAddressingContinueButton"));
        if (FContinued) {
            if (Continued) *Continued = true;
            return 0;
        }
    }
    const std::string p = "UsbAddressing";
    float bottom = Find<TvgLabel>(p + "TableLabel1")->Position()->Y();
    for (size_t i = 0; i < FieldStructure.Entries.size(); ++i) {
        const TFieldModule& e = FieldStructure.Entries[i];
        const std::string index = std::to_string(i);
        if (auto* cell = Find<TvgLabel>(p + "ErrorLabel" + index)) {
            SetResultCell(cell, AddressingRowStatus(FieldStructure, i));
            bottom = cell->Position()->Y() + cell->Height();
        }
        if (auto* cell = Find<TvgLabel>(p + "ModelNameLabel" + index)) {
            cell->SetText(e.DesiredModel ? e.DesiredModel->DisplayName() : "-");
            if (i == 0)
                if (auto* button = dynamic_cast<TvgVisualObject*>(cell->FindComponent(p + "ActionButton0")))
                    button->SetVisible(e.Status == InvalidRtc || e.Status == DesyncRtc);
        }
    }
    for (int k = 0;; ++k) {
        auto* row = Find<TvgLayout>(p + "Row" + std::to_string(k));
        if (!row) break;
        const bool shown = size_t(k) < missing.size();
        row->SetVisible(shown);
        if (!shown) continue;
        TModule* m = missing[size_t(k)];
        const std::string n = std::to_string(k);
        if (auto* c = dynamic_cast<TvgLabel*>(row->FindComponent(p + "ModelNoLabel" + n)))
            c->SetText(m->Model ? m->Model->Name : "-");
        if (auto* c = dynamic_cast<TvgLabel*>(row->FindComponent(p + "ModelNameLabel" + n)))
            c->SetText(m->Model ? m->Model->DisplayName() : "-");
        if (auto* c = dynamic_cast<TvgLabel*>(row->FindComponent(p + "AddressLabel" + n)))
            c->SetText(std::to_string(m->GroupAddress()));
        if (auto* c = dynamic_cast<TvgLabel*>(row->FindComponent(p + "ErrorLabel" + n))) SetResultCell(c, UnmatchInField);
        bottom = row->Position()->Y() + row->Height();
    }
    Find<TvgVisualObject>(p + "TablePanel")->SetHeight(bottom + 2);
    Find<TvgLabel>(p + "ResultLabel1")->SetText(count > 0 ? FoundModulesText(count, FieldStructure.GroupCount) : "");
    Find<TvgLabel>(p + "ResultLabel2")->SetText(FFirmwareCheckError != 0 ? FirmwareReadAdvice()
                                                                          : Advice(false, Mode, d, count, UpgradableFirmwareCount));
    return d == 1 || count < 2 ? 1 : 0;
}

TFieldModule* TModuleListForm::EntryOfTag(TvgObject* Control)
{
    if (!Control || Control->Tag < 0 || size_t(Control->Tag) >= FieldStructure.Entries.size()) return nullptr;
    return &FieldStructure.Entries[size_t(Control->Tag)];
}

void TModuleListForm::UsbAddressingSpinBoxesChangeTracking(TPersistent* Sender)
{
    auto* box = dynamic_cast<TvgSpinBox*>(Sender);
    TFieldModule* entry = EntryOfTag(box);
    if (!entry) return;
    const int v = AddressOfText(box->Text());
    auto* cont = Find<TvgVisualObject>("UsbAddressingContinueButton");
    if (v <= 0) {
        if (const int typed = TypedNumber(box->Text()); typed > kLastAddress) FTypedAboveLast = {box, typed};
        cont->SetEnabled(false);
        return;
    }
    // The box takes a typed number above the last address as that address when it is left: say so,
    // once the box has it, rather than keep an address other than the one typed without a word.
    const int typed = TypedNumber(box->Text());
    if (typed > kLastAddress) {
        FTypedAboveLast = {box, typed};
    } else if (FTypedAboveLast.first == box) {
        if (v == kLastAddress) {
            const std::string text =
                FormatText(UiFormat(kSection, "AddressClamped", "Addresses go from 1 to 247: %d was set to 247."),
                           {FTypedAboveLast.second});
            TEventLoop::Instance().Post([text] {
                if (MainForm) MainForm->MessageDialog(mdInformation, mbOK, text);
            });
        }
        FTypedAboveLast = {};
    }
    TFieldModule& e = *entry;
    e.DesiredGroupAddress = uint8_t(v);
    if (e.PairedNext >= 0 && size_t(e.PairedNext) < FieldStructure.Entries.size())
        FieldStructure.Entries[size_t(e.PairedNext)].DesiredGroupAddress = uint8_t(v);
    cont->SetEnabled(UpdateAddressingResults(false) == 0);
}

void TModuleListForm::UsbAddressingContinueButtonClick(TPersistent* Sender)
{
    FContinued = false;
    const std::string port = Port();
    const uint32_t a = RunJob([&] { return ModuleSets.AssignDipSwitches(FieldStructure, port); });
    const uint32_t b = RunJob([&] { return ModuleSets.AssignAddresses(FieldStructure, port); });
    if (const uint32_t r = a != 0 ? a : b; r != 0) {
        ShowFieldError("SetAddressError", "Unable to assign address to modules.\nError: %04X-%04X", r);
        return;
    }
    FContinued = UsbImportContinueButtonClick(Sender);
}

// ---- Refresh, addressing choice, row actions ----------------------------------------------------

void TModuleListForm::UsbImportAddressingRefreshButtonClick(TPersistent*)
{
    int r = ReadFieldStructure();
    for (int reads = 1; r == 2 && reads < 5; ++reads) r = ReadFieldStructure();
    BeginSession(-1, false);
}

void TModuleListForm::UsbImportAddressingAdvancedBasicButtonClick(TPersistent* Sender)
{
    BasicAddressing = Sender == Find<TvgVisualObject>("UsbImportBasicButton") ||
                      Sender == Find<TvgVisualObject>("UsbAddressingBasicButton");
    BeginSession(-1, false);
}

void TModuleListForm::Redisplay()
{
    if (BasicAddressing)
        ShowBasicResults(false);
    else
        Find<TvgVisualObject>("UsbAddressingContinueButton")->SetEnabled(UpdateAddressingResults(false) == 0);
}

// The tables are rebuilt after the click that asked for it has ended: the rebuild destroys the button
// that was clicked.
void TModuleListForm::PostRedisplay()
{
    TEventLoop::Instance().Post([this] { Redisplay(); });
}

void TModuleListForm::UnivConfigButtonClick(TPersistent* Sender)
{
    TFieldModule* entry = EntryOfTag(dynamic_cast<TvgObject*>(Sender));
    if (!entry || !entry->Model || !PageCalls.ConfigureUniversal) return;
    TFieldModule& e = *entry;
    const TUnivKind kind = UniversalKindOf(*e.Model);
    const int result = PageCalls.ConfigureUniversal(int(kind), e.DesiredConfiguration);
    if (result < 0) return;
    if (result != 255 && (result < 0 || result > 15)) return;
    if (result == e.DesiredConfiguration) return;
    const int32_t code = UniversalObjectCode(kind, result);
    if (code == 0) return;
    e.DesiredConfiguration = uint8_t(result);
    e.DesiredObjectCode = uint32_t(code);
    e.DesiredModel = ModuleModels.FindByObjectCode(code);
    PostRedisplay();
}

void TModuleListForm::UsbImportAddressingLightCheckBoxClick(TPersistent* Sender)
{
    auto* box = dynamic_cast<TvgCheckBox*>(Sender);
    const TFieldModule* entry = EntryOfTag(box);
    if (!entry) return;
    const TFieldModule& e = *entry;
    const bool on = !box->IsChecked();
    const std::string port = Port();
    const uint8_t address = e.GroupAddress;
    const int32_t code = int32_t(e.ObjectCode);
    const uint32_t r = RunJob([&] { return ModuleSets.LightDiagnosticLed(address, code, on, port); });
    if (r == 0) box->SetIsChecked(on);
}

void TModuleListForm::SyncInterfaceRtcClick(TPersistent*)
{
    const TLocalTime now = DefaultClock().LocalNow();
    const std::string port = Port();
    const uint32_t r = RunJob([&] { return ModuleSets.SetInterfaceRtc(now, port); });
    if (r != 0) return;
    FieldStructure.ClockOffset = 0;
    PostRedisplay();
}

// ---- texts, notifications, help -----------------------------------------------------------------

void TModuleListForm::ApplyPageTexts()
{
    const auto& t = TextHandler;
    const std::string tab = t.GetText("Main menu", "ReadCfgButton", "Read configuration from USB");
    for (const char* prefix : {"UsbImport", "UsbAddressing"}) {
        const std::string p = prefix;
        if (auto* item = Find<TvgTabItem>(p + "TabItem")) item->SetText(tab);
        auto text = [&](const std::string& name, const std::string& value) {
            if (auto* c = Find<TvgTextControl>(p + name)) c->SetText(value);
        };
        auto hint = [&](const std::string& name, const std::string& value) {
            if (auto* c = Find<TvgVisualObject>(p + name)) c->SetHint(value);
        };
        text("TitleModelLabel", Text("TableTitleModel", "Model"));
        text("TitleIdLabel", Text("TableTitleId", "Module ID"));
        text("TitleAddressLabel", Text("TableTitleAddress", "Address"));
        text("TitleResultLabel", Text("TableTitleResult", "Result"));
        hint("LightTemplateCheckBox", Text("LightButtonHint", "Light diagnostic led on module"));
        text("AdvancedButton", Text("AdvancedButton", "Advanced"));
        hint("AdvancedButton", Text("AdvancedButtonHint", "Assign modules address by software instead of rotary switches"));
        text("BasicButton", Text("BasicButton", "Basic"));
        hint("BasicButton", Text("BasicButtonHint", "Assign modules address by rotary switches"));
        text("RefreshButton", Text("RefreshButton", "Refresh"));
        hint("RefreshButton", Text("RefreshButtonHint", "Try again to read module structure"));
        text("FirmwareButton", Text("FirmwareButton", "Update FW"));
        hint("FirmwareButton", FirmwareUpgradeOffered()
                                   ? Text("FirmwareButtonHint", "Update firmware of the selected modules")
                                   : Text("FirmwareNoComponent", kNoComponentText));
        text("ContinueButton", Text("ContinueButton", "Continue"));
        hint("ContinueButton", Text("ContinueButtonHint", "Import structure"));
    }
    TabControlChange(TabControl);
}

void TModuleListForm::SetFirmwareHint(bool Warn)
{
    // The disabled button says why it is off.
    const std::string hint = FirmwareUpgradeOffered() ? FirmwareButtonHint(Warn) : Text("FirmwareNoComponent", kNoComponentText);
    for (const char* name : {"UsbImportFirmwareButton", "UsbAddressingFirmwareButton"})
        if (auto* b = Find<TvgVisualObject>(name)) b->SetHint(hint);
}

void TModuleListForm::ProcessNotification(TvgMessage& Message)
{
    if (Message.WParam == 2)
        SetFirmwareHint(FirmwareFilesMayBeStale());
    else
        TPageForm::ProcessNotification(Message);
}

void TModuleListForm::PanelGroupsHelpClick(TPersistent* Sender)
{
    auto* icon = dynamic_cast<TvgVisualObject*>(Sender);
    const bool fromIcon =
        icon && (icon == Find<TvgVisualObject>("UsbImportHelpPanel") || icon == Find<TvgVisualObject>("UsbAddressingHelpPanel"));
    if (!HelpCalloutPanel->Visible() && fromIcon) {
        HelpCalloutPanel->SetResource("CalloutPanelGridViewTopStyle");
        HelpCalloutPanel->SetWidth(700);
        HelpCalloutPanel->SetHeight(450);
        const TvgRect r = icon->AbsoluteRect();
        const TvgRect root = Root->AbsoluteRect();
        const float left = r.Left - root.Left + icon->Width() / 2 -
                           (HelpCalloutPanel->Width() + HelpCalloutPanel->CalloutOffset() - HelpCalloutPanel->CalloutWidth() / 2);
        const float top = r.Top - root.Top + icon->Height() + 2;
        HelpCalloutPanel->SetPosition(TvgPoint{left, top});
        HelpCalloutPanel->ApplyResource();
        HelpCalloutPanel->SetBinding("caption", TVariant(std::string()));
        if (auto* close = dynamic_cast<TvgVisualObject*>(HelpCalloutPanel->FindResource("closebutton"))) {
            close->SetPosition(TvgPoint{HelpCalloutPanel->Width() - close->Width() - 12, 12});
            // A close button closes its form by itself: here the form is the page, which would be
            // hidden for good inside the main window. It only hides the callout.
            if (auto* button = dynamic_cast<TvgCloseButton*>(close)) {
                button->SetCloseForm(false);
                button->OnClick = [this](TPersistent* s) { PanelGroupsHelpClick(s); };
            } else {
                close->OnClick = [this](TPersistent* s) { PanelGroupsHelpClick(s); };
            }
        }
        HelpCalloutPanel->SetParent(Root);
        FHelpPage = HelpPagePath(KnownFolder(FolderKind::ProgramFile), TextHandler.HelpLanguageCode());
        if (FHelpPage.empty())
            HelpWebBrowser->LoadHtml("<p>" + TextHandler.GetText(kSection, "HelpMissing", "No help is installed.") + "</p>");
        else
            HelpWebBrowser->Navigate(FHelpPage);
    }
    HelpCalloutPanel->SetVisible(!HelpCalloutPanel->Visible());
    if (HelpCalloutPanel->Visible()) HelpCalloutPanel->BringToFront();
}
