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

#include "ModuleListParts.h"

using namespace modulelist;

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

