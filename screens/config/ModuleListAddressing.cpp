/*
 * Runs the addressing tab, where modules get their addresses by software. When the tab opens,
 * modules without an address are first given a free one; the field is then read again and a table
 * is built with one row per entry of FFieldStructure. An entry's index is the key that ties it to
 * its row: it ends the names of the row's cells and is the Tag of its address box. An edit in a
 * box changes only the desired address in the entry and has the table judged again. Continue
 * writes configurations and addresses to the modules, then hands over to the import tab's
 * Continue.
 */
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

namespace {

// Shared by the automatic assignment before the table is built and by Continue, so both word a
// failure alike.
void ShowSetAddressError(uint32_t result)
{
    ShowFieldError("SetAddressError", "Unable to assign address to modules.\nError: %04X-%04X", result);
}

}  // namespace

// ---- addressing ---------------------------------------------------------------------------------

bool TModuleListForm::AssignMissingAddresses()
{
    // True means the caller may go on to read the field again; with no address missing, nothing is
    // sent to the modules.
    const TAddressGift gift = GiveMissingAddresses(FFieldStructure);
    if (gift == TAddressGift::None) return true;
    if (gift == TAddressGift::NoneFree) {
        ShowError(MainForm,
                  UiFormat(kSection, "NoFreeAddress", "No free address is left for the modules without address."));
        // Lets ShowStructure tell this failure from a failed write: here it still draws the table,
        // after a failed write it does not.
        FNoFreeAddress = true;
        return false;
    }
    const std::string port = Port();
    const uint32_t r = RunJob([&] {
        // The result is held over the pause, which also follows a failed write; being part of the
        // job, the pause is covered by the same wait.
        const uint32_t result = ModuleSets.AssignAddresses(FFieldStructure, port);
        // The modules take a moment to answer at their new address.
        DefaultClock().SleepMs(1000);
        return result;
    });
    if (r != 0) {
        ShowSetAddressError(r);
        return false;
    }
    return true;
}

// Builds the rows afresh, then leaves results, placeholder rows and a possible automatic Continue
// to UpdateAddressingResults. That method finds cells by name, so the rows must exist and be named
// before it is called. WentOn tells the caller that Continue has already left the page.
TSessionResult TModuleListForm::ShowAddressingTable(bool autoContinue)
{
    CheckFirmware();
    ShowTab(1);
    TModuleListTab& t = FAddressing;
    const std::string& p = t.Prefix;
    t.TableTitleLabel->SetText(Text("TableTitleAdvanced", "Found modules"));
    t.TablePanel->SetVisible(FFieldStructure.Count() > 0);
    RemoveRows(t, true);
    int row = 0;
    int firstTabOrder = -1;
    std::vector<TvgLabel*> addressCells;
    for (size_t i = 0; i < FFieldStructure.Entries.size(); ++i) {
        const TFieldModule& e = FFieldStructure.Entries[i];
        const auto cells = CloneRow(t, i, row);
        if (firstTabOrder < 0)
            for (TvgLabel* c : cells)
                if (c) {
                    firstTabOrder = c->GetTabOrder();
                    break;
                }
        // UpdateAddressingResults looks the cells up by these names: entry 3 has its result in
        // "UsbAddressingErrorLabel3".
        const std::string index = std::to_string(i);
        cells[2]->SetName(p + "ModelNameLabel" + index);
        cells[kResultColumn]->SetName(p + "ErrorLabel" + index);
        if (cells[kFirmwareColumn]) cells[kFirmwareColumn]->SetName(p + "FirmwareLabel" + index);
        cells[1]->SetText(ModelReference(e));
        // Entry 0 is the Interface. It and the unconfigured modules are the rows that can carry an
        // action button; an Interface whose model is unknown gets none, hence the extra test on
        // e.Model below.
        const bool action = i == 0 || e.Unconfigured;
        const TModuleModel* shown = action ? e.DesiredModel : e.Model;
        SetModelName(cells[2], shown ? shown->DisplayName() : "-", action && (i != 0 || e.Model));
        if (action && (i != 0 || e.Model)) AddActionButton(t, cells[2], int(i), i == 0);
        cells[3]->SetText(IdText(e));
        if (cells[4]) {
            const uint32_t flags = e.Model ? e.Model->TypeFlags() : 0;
            // The Interface and the modules have separate type flags for an address that can be
            // set. An entry without a model has no flags and so shows its address as plain text.
            const bool spin = i == 0 ? (flags & kTypeFlagInterfaceAddress) : (flags & kTypeFlagModuleAddress);
            if (spin) {
                AddAddressBox(cells[4], i);
                addressCells.push_back(cells[4]);
            } else {
                cells[4]->SetText(std::to_string(e.GroupAddress));
            }
        }
        if (cells[0] && e.Model && (e.Model->TypeFlags() & kTypeFlagDiagnosticLed))
            AddLightCheckBox(t, cells[0], int(i));
        if (cells[kFirmwareColumn]) SetFirmwareCell(int(i), cells[kFirmwareColumn]);
        ++row;
    }
    // Tab walks the address boxes row by row, as the user types the addresses; the LED and firmware
    // boxes of the rows follow them.
    for (size_t k = 0; k < addressCells.size() && firstTabOrder >= 0; ++k)
        addressCells[k]->SetTabOrder(TTabOrder(firstTabOrder + int(k)));
    // Upper edge of the first free line: after 3 rows, the label's top plus 3 times kRowHeight.
    // AddPlaceholderRows places its rows from here, so this has to be set first.
    FRowTop = t.TableLabel[0]->Position()->Y() + kRowHeight * float(row);
    if (ListsProjectModules(FMode)) AddPlaceholderRows(t);
    FinishTable(t, FRowTop);
    SetFirmwareControls(t, FUpgradableFirmwareCount != 0);
    bool continued = false;
    // Once Continue has gone on, the button and the firmware report below are left alone.
    const bool canContinue = UpdateAddressingResults(autoContinue, &continued);
    if (continued) return TSessionResult::WentOn;
    t.ContinueButton->SetEnabled(canContinue);
    ReportFirmwareCheck();
    return TSessionResult::Shown;
}

// Modes that list the project's modules get one hidden row each below the entries, shown and
// filled by UpdateAddressingResults for the modules the field lacks.
void TModuleListForm::AddPlaceholderRows(TModuleListTab& t)
{
    const std::string& p = t.Prefix;
    TvgLayout* l = t.TableLayout;
    int k = 0;
    // Only the number of modules is used further down: each module of the project gets a row,
    // since any of them may turn out to be missing from the field.
    ModuleSets.BeginRead();
    std::vector<TModule*> modules;
    for (const auto& set : ModuleSets.Sets)
        for (const auto& m : set->Modules) modules.push_back(m.get());
    ModuleSets.EndRead();
    for (size_t m = 0; m < modules.size(); ++m, ++k) {
        auto* layout = new TvgLayout(this);
        // Numbered from 0 without a gap, because UpdateAddressingResults stops at the first row
        // name it does not find.
        layout->SetName(p + "Row" + std::to_string(k));
        layout->SetParent(l->Parent());
        layout->SetWidth(l->Width());
        layout->SetHeight(l->Height());
        layout->SetPosition(TvgPoint{l->Position()->X(), FRowTop + kRowHeight * float(k)});
        layout->SetVisible(false);
        for (int c = 0; c < kColumns; ++c) {
            TvgLabel* cell = CloneCell(t, c, 0, 1, layout, layout);
            cell->SetText("");
            // These names repeat those of the entry rows with the same number, so the cells are
            // looked up through their row's layout and not through the form. Column 3, the module
            // ID, gets no name and stays empty.
            const std::string n = std::to_string(k);
            if (c == 1) cell->SetName(p + "ModelNoLabel" + n);
            if (c == 2) cell->SetName(p + "ModelNameLabel" + n);
            if (c == 4) cell->SetName(p + "AddressLabel" + n);
            if (c == kResultColumn) cell->SetName(p + "ErrorLabel" + n);
        }
    }
}

// The address box of a row, cloned from the template with the entry's address.
void TModuleListForm::AddAddressBox(TvgLabel* Cell, size_t Index)
{
    const TFieldModule& e = FFieldStructure.Entries[Index];
    TvgSpinBox* t = FAddressing.TemplateSpinBox;
    auto* box = new TvgSpinBox(Cell);
    PlaceLike(box, t, Cell);
    box->SetFont(*t->Font());
    box->SetValueType(t->ValueType());
    box->SetDecimalDigits(t->DecimalDigits());
    // The bounds come before the value, which the box holds within them.
    box->SetMin(t->Min());
    box->SetMax(t->Max());
    box->SetIncrement(t->Increment());
    box->SetHint(t->Hint());
    box->SetShowHint(t->ShowHint());
    box->SetValue(float(e.GroupAddress));
    // A module without address shows none rather than the nearest bound.
    if (Index > 0 && IsNoAddress(e.GroupAddress)) box->SetText("");
    // EntryOfTag leads from the box back to its entry through this index.
    box->Tag = int(Index);
    box->SetVisible(true);
    // Attached only after the value and text are set, so filling the box cannot start a check of a
    // table that is still being built.
    box->OnChange = [this](TPersistent* s) { UsbAddressingSpinBoxesChangeTracking(s); };
    // One handler serves both events: it has to see a number while it is typed and again when the
    // box has replaced it, or the notice about a changed address would not come.
    box->OnChangeTracking = box->OnChange;
    Cell->SetText("");
}

// Judges the whole structure again and refreshes the existing rows without rebuilding them.
// Returns whether Continue may be enabled; Continued, if given, becomes true only when an
// automatic Continue has left the page.
bool TModuleListForm::UpdateAddressingResults(bool autoContinue, bool* Continued)
{
    if (Continued) *Continued = false;
    std::vector<TModule*> missing;
    TVerdict d =
        TVerdict(ModuleSets.ValidateAdvanced(FFieldStructure, ListsProjectModules(FMode) ? &missing : nullptr));
    // A module still without address could not be told apart in the project, and one whose firmware
    // could not be read is not known whole: never continue then.
    if (HasUnaddressedModule(FFieldStructure) || FFirmwareCheckError != 0) d = TVerdict::Errors;
    const uint32_t count = FFieldStructure.Count();
    TModuleListTab& t = FAddressing;
    if (ContinuesByItself(autoContinue, count, d, FMode)) {
        UsbAddressingContinueButtonClick(t.ContinueButton);
        // The click handler returns nothing, so its outcome is read from FContinued. If it did not
        // go on, the page stays and the table is filled in below.
        if (FContinued) {
            if (Continued) *Continued = true;
            return true;
        }
    }
    const std::string& p = t.Prefix;
    // Follows the lower edge of the last row shown and gives the panel its height at the end;
    // hidden placeholder rows do not count.
    float bottom = t.TableLabel[0]->Position()->Y();
    for (size_t i = 0; i < FFieldStructure.Entries.size(); ++i) {
        const TFieldModule& e = FFieldStructure.Entries[i];
        const std::string index = std::to_string(i);
        if (auto* cell = Find<TvgLabel>(p + "ErrorLabel" + index)) {
            SetRowResult(cell, i, AddressingRowStatus(FFieldStructure, i));
            bottom = cell->Position()->Y() + cell->Height();
        }
        if (auto* cell = Find<TvgLabel>(p + "ModelNameLabel" + index)) {
            auto* button = dynamic_cast<TvgVisualObject*>(cell->FindComponent(p + "ActionButton" + index));
            // The Interface's button is shown only while its status is one of the two clock
            // errors.
            if (button && i == 0) button->SetVisible(e.Status == InvalidRtc || e.Status == DesyncRtc);
            SetModelName(cell, e.DesiredModel ? e.DesiredModel->DisplayName() : "-", button && button->Visible());
        }
    }
    // With 5 placeholder rows and 2 missing modules, rows 0 and 1 are filled and shown, and rows 2
    // to 4 are hidden. Without placeholder rows the loop ends at once.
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
            SetModelName(c, m->Model ? m->Model->DisplayName() : "-");
        if (auto* c = dynamic_cast<TvgLabel*>(row->FindComponent(p + "AddressLabel" + n)))
            c->SetText(std::to_string(m->GroupAddress()));
        if (auto* c = dynamic_cast<TvgLabel*>(row->FindComponent(p + "ErrorLabel" + n)))
            SetResultCell(c, UnmatchInField);
        bottom = row->Position()->Y() + row->Height();
    }
    t.TablePanel->SetHeight(bottom + 2);
    t.ResultLabel1->SetText(count > 0 ? FoundModulesText(count, FFieldStructure.GroupCount) : "");
    t.ResultLabel2->SetText(AdviceNow(false, d, count));
    // Two entries are the least that make sense to continue with: the Interface and one module.
    return d != TVerdict::Errors && count >= 2;
}

// Returns null for no control, a negative Tag or one past the end, so handlers can pass a failed
// cast straight in. The pointer leads into Entries and must not be kept across a new read of the
// field.
TFieldModule* TModuleListForm::EntryOfTag(TvgObject* Control)
{
    if (!Control || Control->Tag < 0 || size_t(Control->Tag) >= FFieldStructure.Entries.size()) return nullptr;
    return &FFieldStructure.Entries[size_t(Control->Tag)];
}

void TModuleListForm::UsbAddressingSpinBoxesChangeTracking(TPersistent* Sender)
{
    auto* box = dynamic_cast<TvgSpinBox*>(Sender);
    TFieldModule* entry = EntryOfTag(box);
    if (!entry) return;
    const int v = AddressOfText(box->Text());
    TvgPathButton* cont = FAddressing.ContinueButton;
    // An empty or unusable text bars Continue, and the entry keeps its last desired address. A
    // number that is too high is remembered here as well, for the notice below.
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
        // Typing 300 stores this box with 300. When the box then turns it into 247, the handler
        // runs again, finds the same box at the last address and tells the user. If the user
        // corrects it to 30 instead, the memory is dropped without a message.
        if (v == kLastAddress) {
            const std::string text =
                FormatText(UiFormat(kSection, "AddressClamped", "Addresses go from 1 to 247: %d was set to 247."),
                           {FTypedAboveLast.second});
            // Posted so that the dialog does not open inside the box's own change event; the text
            // is captured by copy because this handler has returned by then.
            TEventLoop::Instance().Post([text] {
                if (MainForm) MainForm->MessageDialog(mdInformation, mbOK, text);
            });
        }
        FTypedAboveLast = {};
    }
    TFieldModule& e = *entry;
    // GroupAddress keeps what was read from the field; the choice is held apart until Continue. A
    // paired entry takes the same address, and a negative PairedNext means there is none.
    e.DesiredGroupAddress = uint8_t(v);
    if (e.PairedNext >= 0 && size_t(e.PairedNext) < FFieldStructure.Entries.size())
        FFieldStructure.Entries[size_t(e.PairedNext)].DesiredGroupAddress = uint8_t(v);
    // All rows are judged again, not just this one, as a changed address can alter the result of
    // others.
    cont->SetEnabled(UpdateAddressingResults(false));
}

void TModuleListForm::UsbAddressingContinueButtonClick(TPersistent* Sender)
{
    // Cleared first, so that each early return below reads as "did not go on" in
    // UpdateAddressingResults.
    FContinued = false;
    const std::string port = Port();
    uint32_t a = 0;
    std::string failedAt;
    const bool taken = WriteDipSwitches(a, &failedAt);
    // The addresses are sent whatever the configuration write gave; the results are looked at only
    // afterwards. If both failed, the configuration's failure is the one shown.
    const uint32_t b = RunJob([&] { return ModuleSets.AssignAddresses(FFieldStructure, port); });
    if (a != 0) {
        ShowFieldError("WriteModulesError", "Unable to write the configuration to the modules.\nError: %04X-%04X", a,
                       failedAt);
        return;
    }
    if (b != 0) {
        ShowSetAddressError(b);
        return;
    }
    // A module that did not take its configuration has been named; the page stays.
    if (!taken) return;
    // Sender must be this tab's Continue button: the import handler compares it to choose software
    // addressing for the import and for the project.
    FContinued = UsbImportContinueButtonClick(Sender);
}
