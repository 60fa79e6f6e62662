/*
 * Builds the rows of the page's tables from FFieldStructure and keeps the results of the firmware
 * check that those rows and the advice depend on. CheckFirmware runs first: it reads versions and
 * dip switches, sets the flags and row indexes and leaves failures as row notes and error codes.
 * ShowBasicResults or ShowErrorTable then removes the old rows, clones new ones from the template
 * cells and sets the buttons. Boxes and buttons carry an entry index in their Tag, so rows must be
 * built anew once the entries change. The firmware boxes are also listed in FFirmwareCheckBoxes,
 * through which the all box, the single boxes and the upgrade button follow one another.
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

// The versions read gives every device one empty record before it asks: one still empty was never
// answered.
bool FirmwareRead(const TFieldModule& e)
{
    const TFieldFirmware& f = e.Firmware[0];
    // Just one record with all four fields zero counts as unanswered; a FirmwareCount of 0 or of 2
    // passes as read whatever the first record holds.
    return !(e.FirmwareCount == 1 && f.Kind == 0 && f.VersionA == 0 && f.ApplicationVersion == 0 &&
             f.BootLoaderVersion == 0);
}

}  // namespace

// ---- tables -------------------------------------------------------------------------------------

std::string TModuleListForm::ModelReference(const TFieldModule& Entry) const
{
    // The entry's own text goes before the model's name; with neither the result is empty.
    if (!Entry.ModelText.empty()) return Entry.ModelText;
    return Entry.Model ? Entry.Model->Name : std::string();
}

// Tells rows from templates by visibility and style name: a template label must stay hidden to
// survive, and a style given to a row cell must keep the prefix LabelTableCell, or the cell
// outlives its table. Placeholders also takes the tab's layouts whose names begin with its prefix
// and "Row".
void TModuleListForm::RemoveRows(TModuleListTab& Tab, bool Placeholders)
{
    TvgPanel* panel = Tab.TablePanel;
    // Collected first and deleted after the loop, since deleting a child while walking the panel
    // by index would shift the ones behind it.
    std::vector<TvgObject*> doomed;
    for (int i = 0; i < panel->ChildrenCount(); ++i) {
        TvgObject* child = panel->GetChild(i);
        if (auto* label = dynamic_cast<TvgLabel*>(child)) {
            if (label->Visible() && StartsWith(label->Resource(), "LabelTableCell")) doomed.push_back(child);
        } else if (Placeholders && dynamic_cast<TvgLayout*>(child) &&
                   StartsWith(child->Name(), (Tab.Prefix + "Row").c_str())) {
            doomed.push_back(child);
        }
    }
    // The listed boxes are owned by the cells about to be deleted, so the list is emptied before
    // its pointers go stale.
    FFirmwareCheckBoxes.clear();
    for (TvgObject* o : doomed) delete o;
}

// Copies the template label of a column, places it in the given row and returns it. Without an
// Owner the form owns it; without a Parent it goes beside its template.
TvgLabel* TModuleListForm::CloneCell(TModuleListTab& Tab, int Column, int Row, int Span, TComponent* Owner,
                                     TvgVisualObject* Parent)
{
    TvgLabel* t = Tab.TableLabel[size_t(Column)];
    auto* cell = new TvgLabel(Owner ? Owner : this);
    cell->SetParent(Parent ? Parent : t->Parent());
    cell->SetTextAlign(t->TextAlign());
    cell->SetVertTextAlign(t->VertTextAlign());
    cell->SetFont(t->Font());
    cell->SetWidth(t->Width());
    // A cell spanning rows is one tall label: with a template 27 high, a span of 3 gives 81. A
    // span below 1 counts as 1.
    cell->SetHeight(t->Height() * float(std::max(Span, 1)));
    // Rows step down from the template's own place: row 2 stands 54 below it. In a parent of its
    // own the cell starts at the top, and Row does not count.
    const float y = Parent ? 0 : t->Position()->Y() + kRowHeight * float(Row);
    cell->SetPosition(TvgPoint{t->Position()->X(), y});
    if (!t->Resource().empty()) SetStyleLater(cell, t->Resource());
    cell->SetHint(t->Hint());
    cell->SetShowHint(t->ShowHint());
    cell->SetHitTest(t->HitTest());
    cell->SetWordWrap(t->WordWrap());
    // The dash stays in each cell the caller leaves unfilled.
    cell->SetText("-");
    cell->SetVisible(true);
    return cell;
}

// Must run after the last row is cloned: it fits the panel to the rows and gives the result column
// the width left beside the firmware column.
void TModuleListForm::FinishTable(TModuleListTab& Tab, float Bottom)
{
    TvgPanel* panel = Tab.TablePanel;
    panel->SetHeight(Bottom + 2);
    TvgLabel* result = Tab.TableLabel[kResultColumn];
    TvgLabel* firmware = Tab.TableLabel[kFirmwareColumn];
    const float x = result->Position()->X();
    for (int i = 0; i < panel->ChildrenCount(); ++i) {
        auto* label = dynamic_cast<TvgLabel*>(panel->GetChild(i));
        // Cells of the result column are known by their X, which CloneCell copied unchanged from
        // the template, so the exact comparison holds. The template keeps its width. With a panel
        // 700 wide, x 480 and a firmware column of 90, each cell becomes 700 - 480 - 2 - 90 = 128
        // wide.
        if (label && label != result && label->Position()->X() == x)
            label->SetWidth(panel->Width() - x - 2 - firmware->Width());
    }
}

// The all box checked and enabled with something to upgrade, its mark whole; the button enabled only
// when the firmware dialog is there too.
void TModuleListForm::SetFirmwareControls(TModuleListTab& Tab, bool Upgradable)
{
    // Without the dialog or its component, upgradable firmware is treated as none, and the
    // button's hint below says why.
    Upgradable = Upgradable && FirmwareUpgradeOffered();
    TvgCheckBox* all = Tab.AllFirmwareCheckBox;
    all->SetEnabled(Upgradable);
    QuietlyCheck(all, Upgradable);
    SetMarkOpacity(all, 1);
    TvgPathButton* button = Tab.FirmwareButton;
    button->SetEnabled(Upgradable);
    button->SetHint(FirmwareUpgradeOffered() ? FirmwareButtonHint(FirmwareFilesMayBeStale())
                                             : Text("FirmwareNoComponent", kNoComponentText));
}

// The cells of an entry's row; a channel or pair entry after the first has none in the columns the
// first one spans.
std::array<TvgLabel*, 7> TModuleListForm::CloneRow(TModuleListTab& Tab, size_t Index, int Row)
{
    const TCellSpans spans = CellSpansOf(FFieldStructure, Index);
    std::array<TvgLabel*, kColumns> cells{};
    for (int c = 0; c < kColumns; ++c) {
        const int span = c == 0 ? spans.Light : c == 4 ? spans.Address : c == kFirmwareColumn ? spans.Firmware : 1;
        // A span of 0 leaves a null pointer, so callers must test columns 0, 4 and 6 before use;
        // the other columns have a cell in each row.
        if (span > 0) cells[size_t(c)] = CloneCell(Tab, c, Row, span);
    }
    return cells;
}

// Seven single-height cells: the rows of the error table and of project modules the field lacks.
std::array<TvgLabel*, 7> TModuleListForm::CloneFlatRow(TModuleListTab& Tab, int Row)
{
    std::array<TvgLabel*, kColumns> cells{};
    for (int c = 0; c < kColumns; ++c) cells[size_t(c)] = CloneCell(Tab, c, Row, 1);
    return cells;
}

// Lists just the entries with a status other than fsOk, then bars Continue and the upgrade and
// offers the switch to the other way of addressing.
void TModuleListForm::ShowErrorTable(uint32_t Errors)
{
    ShowTab(0);
    TModuleListTab& t = FImport;
    t.ResultLabel1->SetText(FoundErrorsText(Errors));
    t.ResultLabel2->SetText(ErrorAdviceText(FBasicAddressing, FMode));
    t.TableTitleLabel->SetText(FBasicAddressing ? Text("TableTitleBasicErr", "Found errors")
                                                : Text("TableTitleAdvancedErr", "Found errors"));
    t.TablePanel->SetVisible(true);
    RemoveRows(t, false);
    int row = 0;
    // With no row to list, the bottom stays at the template's top, and the panel closes right
    // there.
    float bottom = t.TableLabel[0]->Position()->Y();
    for (const TFieldModule& e : FFieldStructure.Entries) {
        if (e.Status == fsOk) continue;
        // Flat cells, because row counts the listed entries and is not the entry's index: a span
        // reaching over neighbours that are not listed would cover foreign rows.
        const auto cells = CloneFlatRow(t, row);
        cells[1]->SetText(ModelReference(e));
        if (e.Model) {
            SetModelName(cells[2], e.Model->DisplayName());
            if (e.Unconfigured) cells[2]->Font().SetStyle(vgFontItalic);
        }
        cells[3]->SetText(IdText(e));
        // An invalid or zero address keeps the dash, so that no number shows that the module
        // cannot be reached by.
        if (e.Status != InvalidAddress && e.GroupAddress != 0) cells[4]->SetText(std::to_string(e.GroupAddress));
        SetResultCell(cells[kResultColumn], e.Status);
        bottom = cells[0]->Position()->Y() + kRowHeight;
        ++row;
    }
    FinishTable(t, bottom);
    SetFirmwareControls(t, false);
    t.ContinueButton->SetEnabled(false);
    t.AdvancedButton->SetVisible(FBasicAddressing);
    t.BasicButton->SetVisible(!FBasicAddressing);
}

// Validates the table, lets it continue by itself where allowed, and otherwise draws it. WentOn
// means that Continue succeeded and nothing was drawn; Shown means the user has the table before
// him.
TSessionResult TModuleListForm::ShowBasicResults(bool autoContinue)
{
    std::vector<TModule*> missing;
    // The project's missing modules are asked for just in the modes that list them; in the others
    // the vector stays empty and the second loop below adds no rows. The number returned is cast
    // as it stands, so it must match the values of TVerdict.
    TVerdict d = TVerdict(ModuleSets.ValidateBasic(FFieldStructure, ListsProjectModules(FMode) ? &missing : nullptr));
    // A check that did not read everything overrides even a clean validation, which keeps the
    // table from continuing by itself.
    if (FFirmwareCheckError != 0) d = TVerdict::Errors;
    if (ContinuesByItself(autoContinue, FFieldStructure.Count(), d, FMode)) {
        // A Continue that failed has said so; the table then shows what is there.
        if (UsbImportContinueButtonClick(nullptr)) return TSessionResult::WentOn;
    }
    ShowTab(0);
    TModuleListTab& t = FImport;
    const uint32_t count = FFieldStructure.Count();
    t.ResultLabel1->SetText(count > 0 ? FoundModulesText(count, FFieldStructure.GroupCount) : "");
    t.ResultLabel2->SetText(AdviceNow(true, d, count));
    t.TableTitleLabel->SetText(Text("TableTitleBasic", "Found modules"));
    t.TablePanel->SetVisible(count > 0);
    RemoveRows(t, false);

    int row = 0;
    float bottom = t.TableLabel[0]->Position()->Y();
    for (size_t i = 0; i < FFieldStructure.Entries.size(); ++i) {
        const TFieldModule& e = FFieldStructure.Entries[i];
        const auto cells = CloneRow(t, i, row);
        cells[1]->SetText(ModelReference(e));
        // These entries need something done: a universal module its function, the Interface its
        // clock set. They show the model chosen for them instead of their own, with a button
        // beside it.
        const bool action = e.Unconfigured || e.Status == InvalidRtc || e.Status == DesyncRtc;
        const TModuleModel* shown = action ? e.DesiredModel : e.Model;
        SetModelName(cells[2], shown ? shown->DisplayName() : "-", action);
        // The row decides the kind of button, not the status: entry 0, the Interface, gets the
        // clock, each other entry the choice of function.
        if (action) AddActionButton(t, cells[2], int(i), i == 0);
        cells[3]->SetText(IdText(e));
        // Null where the address cell of an earlier entry spans this row.
        if (cells[4]) cells[4]->SetText(std::to_string(e.GroupAddress));
        SetRowResult(cells[kResultColumn], i, e.Status);
        // A RowIndex of -1, an entry not selected, gets neither light box nor firmware. The Tag is
        // the RowIndex rather than i, because a channel entry may stand for a later entry of its
        // module.
        if (cells[0] && e.RowIndex >= 0 && e.Model && (e.Model->TypeFlags() & kTypeFlagDiagnosticLed))
            AddLightCheckBox(t, cells[0], e.RowIndex);
        if (cells[kFirmwareColumn] && e.RowIndex >= 0) SetFirmwareCell(e.RowIndex, cells[kFirmwareColumn]);
        bottom = cells[1]->Position()->Y() + kRowHeight;
        ++row;
    }
    // These modules were not found in the field, so identifier, light and firmware keep the dash
    // and the row carries no boxes.
    for (TModule* m : missing) {
        const auto cells = CloneFlatRow(t, row);
        if (m->Model) {
            cells[1]->SetText(m->Model->Name);
            SetModelName(cells[2], m->Model->DisplayName());
        }
        cells[4]->SetText(std::to_string(m->GroupAddress()));
        SetResultCell(cells[kResultColumn], UnmatchInField);
        bottom = cells[1]->Position()->Y() + kRowHeight;
        ++row;
    }
    FinishTable(t, bottom);
    SetFirmwareControls(t, FUpgradableFirmwareCount != 0);
    // An import goes on with what is valid: with 5 entries of which 3 are valid, Continue is
    // enabled even on an Errors verdict. The other modes need a verdict without errors. A failed
    // firmware check bars them all.
    const bool canContinue = FFirmwareCheckError == 0 &&
                             (FMode == TSessionMode::Import ? FFieldStructure.ValidCount > 1 : d != TVerdict::Errors);
    t.ContinueButton->SetEnabled(canContinue);
    t.AdvancedButton->SetVisible(true);
    t.BasicButton->SetVisible(false);
    // Last, so that the table and its advice already stand behind the message.
    ReportFirmwareCheck();
    return TSessionResult::Shown;
}

// The box belongs to the cell and goes with it when the row is removed.
void TModuleListForm::AddLightCheckBox(TModuleListTab& Tab, TvgLabel* Cell, int Tag)
{
    TvgCheckBox* t = Tab.LightTemplateCheckBox;
    auto* box = new TvgCheckBox(Cell);
    PlaceLike(box, t, Cell);
    box->SetHint(t->Hint());
    box->SetShowHint(t->ShowHint());
    box->SetText(t->Text());
    box->SetAutomatic(false);  // the state follows the job's success
    box->Tag = Tag;
    box->SetVisible(true);
    box->OnClick = [this](TPersistent* s) { UsbImportAddressingLightCheckBoxClick(s); };
    // A box that is not automatic does nothing by itself on Space or Enter: here they switch the LED
    // as a click does.
    box->OnKeyDown = [this](TPersistent* s, uint16_t& Key, char32_t&, TShiftState) {
        if (Key != vk::Space && Key != vk::Return) return;
        // Zeroing the key marks it as handled, so nothing else acts on the same press.
        Key = 0;
        UsbImportAddressingLightCheckBoxClick(s);
    };
    // Takes away the dash the clone came with, which would show beside the box.
    Cell->SetText("");
}

// Adds the button to the model cell of an entry; its handler finds the entry again by the Tag.
void TModuleListForm::AddActionButton(TModuleListTab& Tab, TvgLabel* Cell, int Index, bool Clock)
{
    TvgCircleButton* t = Tab.ActionTemplateButton;
    auto* button = new TvgCircleButton(Cell);
    button->SetName(FTabPrefix + "ActionButton" + std::to_string(Index));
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
        // Italic marks a model that is a choice still to be written, not one the module reported.
        Cell->Font().SetStyle(vgFontItalic);
    }
}

// ---- cells --------------------------------------------------------------------------------------

void TModuleListForm::SetModelName(TvgLabel* Cell, const std::string& Name, bool ButtonBeside)
{
    // The full size is taken once, from the first cell that comes here, and each later name starts
    // from it; taking it anew from a cell already made smaller would shrink the names step by
    // step.
    if (!FModelFontSize) FModelFontSize = Cell->Font().Size();
    Cell->Font().SetSize(FModelFontSize);
    Cell->SetWordWrap(false);
    // A name cut short shows in full as the cell's hint, under the mouse and, focused, on F1.
    Cell->SetHint("");
    // Undoes what a longer name may have left on the same cell.
    Cell->SetShowHint(false);
    Cell->SetHitTest(false);
    Cell->SetCanFocused(false);
    // Beside an action button the name keeps clear of the button, of the focus ring it shows once
    // clicked, and of a gap after that, so that no name runs into either.
    const TvgCircleButton* button = FImport.ActionTemplateButton;
    // The room runs from the button's left edge to the cell's right edge. In a cell 180 wide with
    // the button at 156 it is 24, so right becomes 24 + 3 + 4 = 31; without a button beside the
    // name it is 3.
    const float buttonRoom = button ? Cell->Width() - button->Position()->X() : 26;
    const float right = ButtonBeside ? buttonRoom + kFocusRingOutside + kNameGap : kNameMargin;
    // Centred on the cell as in the other rows while it fits so; a longer name takes the room left
    // of the button too before it is made smaller or cut.
    auto place = [Cell, right](float left) {
        // The fill may run at the first paint, long after this call, so it holds its values by
        // copy. Calling place again replaces the earlier fill, which is how a long name gives up
        // its centring.
        WhenStyled(Cell, [Cell, left, right] {
            if (auto* text = dynamic_cast<TvgVisualObject*>(Cell->FindResource("text")))
                text->Padding()->SetRect(vgRect(left, text->Padding()->Top(), right, text->Padding()->Bottom()));
            // The ring of a name that takes the keyboard goes round the name, not round the button too.
            if (auto* ring = dynamic_cast<TvgVisualObject*>(Cell->FindResource("focusring")))
                ring->Padding()->SetRect(
                    vgRect(left - 1, ring->Padding()->Top(), right - 1, ring->Padding()->Bottom()));
        });
    };
    // The same padding on both sides centres the name on the whole cell.
    place(right);
    TvgCanvas* canvas = vgScene ? vgScene->GetCanvas() : nullptr;
    // Without a canvas nothing can be measured: the name goes in whole and uncut.
    if (!canvas) {
        Cell->SetText(Name);
        return;
    }
    // Measured in italic, the wider.
    const float centred = Cell->Width() - 2 * right - 2, wide = Cell->Width() - kNameMargin - right - 2;
    TvgFont& font = canvas->Font();
    if (font.Family() != Cell->Font().Family()) font.SetFamily(Cell->Font().Family());
    if (font.Style() != vgFontItalic) font.SetStyle(vgFontItalic);
    // Sets the text if it fits at this size and tells whether it did. In the cell 180 wide with
    // right 31, centred is 116 and wide 144: a name of 110 stays centred, one of 130 moves to the
    // left margin of 3, one of 150 is refused.
    auto shown = [&](const std::string& Text, float Size) {
        if (font.Size() != Size) font.SetSize(Size);
        const float width = canvas->TextWidth(Text);
        if (width > wide) return false;
        if (width > centred) place(kNameMargin);
        Cell->SetText(Text);
        return true;
    };
    if (shown(Name, FModelFontSize)) return;
    // Second try, one size smaller. From here on the cell carries the full name as its hint, even
    // if the name fits whole at this size.
    const float smaller = FModelFontSize - 1;
    Cell->Font().SetSize(smaller);
    Cell->SetHint(Name);
    Cell->SetShowHint(true);
    Cell->SetHitTest(true);
    Cell->SetCanFocused(true);
    if (shown(Name, smaller)) return;
    std::string cut = Name;
    // Shortens the name until it fits together with the ellipsis. Bytes are taken off until no
    // broken UTF-8 character is left at the end, so "é" (C3 A9) loses both of its bytes. Spaces
    // and commas at the end go too: "Relay, 4" becomes "Relay…", not "Relay, …".
    while (!cut.empty() && !shown(cut + "\u2026", smaller)) {
        do cut.pop_back();
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80);
        if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0xC0) cut.pop_back();
        while (!cut.empty() && (cut.back() == ' ' || cut.back() == ',')) cut.pop_back();
    }
    // Reached when not even the shortest beginning fits; the hint still gives the name.
    if (cut.empty()) Cell->SetText("\u2026");
}

void TModuleListForm::SetResultCell(TvgLabel* Cell, int Code)
{
    const auto& table = StatusTable();
    // A code outside the table borrows the text of its nearest end, while the icon follows the
    // code itself: 20 shows the text of entry 14 with the error icon.
    const TStatusEntry& entry = table[size_t(std::clamp(Code, 0, kStatusCount - 1))];
    SetResultCell(Cell, StatusIcon(Code), entry.Text, entry.Hint);
}

// A note on the entry, something that failed while reading or writing it, goes before the
// validation's status, which knows nothing of that failure. Each note shows as an error.
void TModuleListForm::SetRowResult(TvgLabel* Cell, size_t Entry, int Code)
{
    const auto note = FRowNotes.find(Entry);
    if (note == FRowNotes.end()) {
        SetResultCell(Cell, Code);
        return;
    }
    switch (note->second) {
    case TRowNote::DipSwitchesUnread:
        SetResultCell(Cell, TStatusIcon::Error, Text("DipSwitchesUnread", "Dip switches not read"),
                      Text("DipSwitchesUnreadHint", "The dip-switch state of the module could not be read."));
        break;
    case TRowNote::ConfigurationRefused:
        SetResultCell(Cell, TStatusIcon::Error, Text("ConfigurationRefused", "Configuration not taken"),
                      Text("ConfigurationRefusedHint",
                           "The module did not take the chosen configuration and keeps the one it has."));
        break;
    case TRowNote::FirmwareUnread:
        SetResultCell(Cell, TStatusIcon::Error, Text("FirmwareUnread", "Firmware not read"),
                      Text("FirmwareUnreadHint", "The firmware of the module could not be read."));
        break;
    case TRowNote::SettingsUnread:
        SetResultCell(Cell, TStatusIcon::Error, Text("SettingsUnread", "Configuration not read"),
                      Text("SettingsUnreadHint",
                           "The configuration of the module could not be read: an import leaves "
                           "it out."));
        break;
    }
}

void TModuleListForm::SetResultCell(TvgLabel* Cell, TStatusIcon Icon, const std::string& Text, const std::string& Hint)
{
    // The words are drawn by the style's text element, so the label's own text must be empty.
    Cell->SetText("");
    Cell->SetHint(Hint);
    Cell->SetShowHint(!Hint.empty());
    Cell->SetHitTest(true);
    // What went wrong with a module is read from its hint: the keyboard reaches it too (F1 on it).
    Cell->SetCanFocused(!Hint.empty() && Icon != TStatusIcon::Ok);
    // Icon and text are copied into the fill, since the cell may get its style long after the
    // caller's strings are gone.
    WhenStyled(Cell, [Cell, Icon, text = Text] {
        float width = 0;
        if (auto* link = Element(Cell, "link")) link->SetVisible(false);
        const TStatusIcon icon = Icon;
        if (auto* e = Element(Cell, "iconwarning")) e->SetVisible(icon == TStatusIcon::Warning);
        if (auto* e = Element(Cell, "iconerror")) e->SetVisible(icon == TStatusIcon::Error);
        if (auto* e = Element(Cell, "iconok")) {
            e->SetVisible(icon == TStatusIcon::Ok);
            // Counted whichever icon shows, so the room for one icon is kept also when the ok icon
            // is hidden.
            width += e->Width();
        }
        if (auto* t = dynamic_cast<TvgText*>(Element(Cell, "text"))) {
            t->SetText(text);
            t->SetVisible(!text.empty());
            if (!text.empty()) width += t->Width();
        }
        if (auto* layout = Element(Cell, "layout")) {
            layout->SetWidth(width);
            // The layout lines up its elements by where each stands, and one shown again stands where
            // it was laid out last: an error icon hidden while a warning showed would follow the text.
            // Put back in the style's order, they are laid out icon, text, link whatever came before.
            for (int i = 0; i < layout->ChildrenCount(); ++i)
                if (auto* v = dynamic_cast<TvgVisualObject*>(layout->GetChild(i))) v->Position()->SetX(float(i));
            // The width and the order set above take effect on the screen with this.
            layout->Realign();
        }
    });
}

// Index is an entry's RowIndex, not the number of its row on the screen. An entry without firmware
// records keeps the dash.
void TModuleListForm::SetFirmwareCell(int Index, TvgLabel* Cell)
{
    if (Index < 0 || size_t(Index) >= FFieldStructure.Entries.size()) return;
    const TFirmwareCell cell = FirmwareCellOf(FFieldStructure.Entries[size_t(Index)]);
    if (cell.Empty) return;
    Cell->SetText("");
    Cell->SetHint(cell.Hint);
    Cell->SetShowHint(true);
    Cell->SetHitTest(true);
    const std::string style = cell.Style();
    // A style means that the cell shows just an icon: its layout is narrowed to that icon, and no
    // check box is added.
    if (!style.empty()) {
        SetStyleLater(Cell, style);
        WhenStyled(Cell, [Cell] {
            auto* icon = Element(Cell, "icon");
            if (auto* layout = Element(Cell, "layout"); layout && icon) layout->SetWidth(icon->Width());
        });
        return;
    }
    // The Interface gets a warning icon with a hint of its own, and then its check box like the
    // others.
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
    // The box comes from the template of the tab being filled, which the way of addressing
    // decides.
    AddFirmwareCheckBox(FBasicAddressing ? FImport : FAddressing, Cell, Index, cell.Hint);
}

void TModuleListForm::AddFirmwareCheckBox(TModuleListTab& Tab, TvgLabel* Cell, int Index, const std::string& Hint)
{
    TvgCheckBox* t = Tab.FirmwareTemplateCheckBox;
    auto* box = new TvgCheckBox(Cell);
    PlaceLike(box, t, Cell);
    box->SetText(t->Text());
    // The cell's firmware list rather than the template's hint: the box covers the cell.
    box->SetHint(Hint);
    box->SetShowHint(true);
    box->Tag = Index;
    box->SetVisible(true);
    const bool offered = FirmwareUpgradeOffered();
    // Set before OnChange is attached, so that building a row does not run the handler, which
    // would count a list still being filled.
    box->SetIsChecked(offered);
    box->SetEnabled(offered);
    box->OnChange = [this](TPersistent* s) { UsbImportAddressingFirmwareCheckBoxChange(s); };
    // Rows are built from the top down, so the list keeps row order, which the upgrade request
    // relies on.
    FFirmwareCheckBoxes.push_back(box);
}

// ---- firmware -----------------------------------------------------------------------------------

bool TModuleListForm::CheckFirmware()
{
    const std::string port = Port();
    const uint32_t a = RunJob([&] { return ModuleSets.ReadFieldVersions(FFieldStructure, port); }, "ProgressVersions",
                              "Reading the firmware of the modules: module %u of %u");
    // Needs the versions just read, and gives the count that the all box, the button and the
    // advice go by.
    FUpgradableFirmwareCount = ComputeFirmwareFlags(FFieldStructure, Preferences.ForceFwUpgrade);
    std::vector<size_t> unread;
    // Runs even when the versions read failed, so one press of Refresh gathers what both reads can
    // give.
    const uint32_t b = RunJob([&] { return ModuleSets.ReadFieldDipSwitches(FFieldStructure, port, &unread); },
                              "ProgressDipSwitchStates", "Reading the dip switches of the modules: module %u of %u");
    // Must come before the table is drawn, as the light boxes and firmware cells are placed by
    // these indexes.
    AssignRowIndexes(FFieldStructure);
    // The rows of the modules whose dip switches could not be read say so, until they are read.
    std::erase_if(FRowNotes, [](const auto& n) { return n.second == TRowNote::DipSwitchesUnread; });
    for (size_t i : unread) FRowNotes[i] = TRowNote::DipSwitchesUnread;
    // A module the read never reached keeps the empty record it was given: its row says its firmware
    // was not read (the first thing that failed), not that it is broken.
    std::erase_if(FRowNotes, [](const auto& n) { return n.second == TRowNote::FirmwareUnread; });
    // Starts past the Interface and takes selected entries only. It comes after the dip-switch
    // notes on purpose: the assignment replaces such a note on the same entry.
    for (size_t i = 1; i < FFieldStructure.Entries.size(); ++i)
        if (const TFieldModule& e = FFieldStructure.Entries[i]; e.Selected && !FirmwareRead(e))
            FRowNotes[i] = TRowNote::FirmwareUnread;
    // A module left unread shows as such in the table (its firmware record is empty, or its row's
    // note), and the page says so once the table is up; nothing continues until a read goes through
    // whole.
    FFirmwareCheckError = a != 0 ? a : b;
    // Stays 0 when the versions read failed as well, so that the message and the advice name the
    // firmware. With a = 0 and b = 0x00050012 both errors are b; with a nonzero, just the general
    // one is set.
    FDipSwitchesError = a != 0 ? 0 : b;
    // A new check may be reported again.
    FFirmwareCheckReported = false;
    return a == 0 && b == 0;
}

// Tells the user of a failed check once; called on another page it leaves the flag alone, so a
// later call can still tell it.
void TModuleListForm::ReportFirmwareCheck()
{
    if (FFirmwareCheckError == 0 || FFirmwareCheckReported) return;
    // Its advice names Refresh: it waits for the page that holds it (the page's OnShow tells it then).
    if (!MainForm || MainForm->CurrentPage != this) return;
    // Set before the message opens, so that a call coming in meanwhile does not show it twice.
    FFirmwareCheckReported = true;
    // The code is shown in two halves: 0x00050012 reads 0005-0012.
    if (FDipSwitchesError != 0) {
        ShowFieldError("ReadDipSwitchesError",
                       "Unable to read the dip switches of the modules.\nPlease check the connection and press "
                       "\u201cRefresh\u201d.\n\nError: %04X-%04X.",
                       FDipSwitchesError);
        return;
    }
    ShowFieldError(
        "ReadFirmwareError",
        "Unable to read the firmware of the modules.\nPlease check the connection and press \u201cRefresh\u201d."
        "\n\nError: %04X-%04X.",
        FFirmwareCheckError);
}

// Picks a single advice, the first that applies: a failed check, a lost connection, settings not
// read, configurations refused, and last the general text for mode and verdict. The order matters,
// as several can hold at once.
std::string TModuleListForm::AdviceNow(bool Basic, TVerdict Verdict, uint32_t Count) const
{
    const auto Modules = [](size_t n) { return n == 1 ? Text("OneModule", "module") : Text("MoreModules", "modules"); };
    if (FDipSwitchesError != 0) {
        const size_t n = NotesOf(TRowNote::DipSwitchesUnread);
        return FormatText(UiFormat(kSection, "DipSwitchesReadAdvice",
                                   "The dip switches of %u %s could not be read.\nPress \u201cRefresh\u201d to retry."),
                          {unsigned(n), Modules(n)});
    }
    // Must follow the dip-switch test, because a dip-switch failure sets this error too.
    if (FFirmwareCheckError != 0) return FirmwareReadAdvice();
    const bool import = FMode == TSessionMode::Import;
    if (FConnectionLost && import)
        return Text("ConnectionLostAdvice",
                    "The connection was lost while reading the modules.\nPress "
                    "\u201cContinue\u201d to try again or \u201cRefresh\u201d to read the field again.");
    // One module and several take other words ("it", "them").
    if (const size_t n = NotesOf(TRowNote::SettingsUnread); n == 1 && import)
        return Text("SettingsUnreadAdviceOne",
                    "The configuration of 1 module could not be read.\nPress \u201cContinue\u201d "
                    "to import structure without it or press \u201cRefresh\u201d to retry.");
    else if (n > 1 && import)
        return FormatText(UiFormat(kSection, "SettingsUnreadAdvice",
                                   "The configuration of %u %s could not be read.\nPress \u201cContinue\u201d to "
                                   "import structure without them or press \u201cRefresh\u201d to retry."),
                          {unsigned(n), Modules(n)});
    // One module and several take other words (a verb's number in some languages).
    if (const size_t n = NotesOf(TRowNote::ConfigurationRefused); n == 1)
        return Text("ConfigurationRefusedAdviceOne",
                    "1 module did not take the chosen configuration.\nChoose another "
                    "one or press \u201cContinue\u201d to take it as it is.");
    else if (n > 1)
        return FormatText(UiFormat(kSection, "ConfigurationRefusedAdvice2",
                                   "%u %s did not take the chosen configuration.\nChoose another one or press "
                                   "\u201cContinue\u201d to take them as they are."),
                          {unsigned(n), Modules(n)});
    return Advice(Basic, FMode, Verdict, Count, FUpgradableFirmwareCount);
}

// Carries the all box's state over to the single boxes.
void TModuleListForm::UsbImportAddressingAllFirmwareCheckBoxChange(TPersistent* Sender)
{
    auto* all = dynamic_cast<TvgCheckBox*>(Sender);
    if (!all) return;
    const bool checked = all->IsChecked();
    for (TvgCheckBox* box : FFirmwareCheckBoxes) QuietlyCheck(box, checked);
    // Without a single box in the table there is nothing to upgrade, however the all box stands.
    ActiveTab().FirmwareButton->SetEnabled(checked && !FFirmwareCheckBoxes.empty() && FirmwareUpgradeOffered());
    // The boxes now agree, so a mark left faint by a partial choice is made whole again.
    SetMarkOpacity(all, 1);
}

// Brings the all box and the button in line with the single boxes. Of 3 boxes, none checked clears
// the all box, 1 or 2 check it with a faint mark, and 3 check it with a whole one.
void TModuleListForm::UsbImportAddressingFirmwareCheckBoxChange(TPersistent*)
{
    const size_t checked = size_t(std::count_if(FFirmwareCheckBoxes.begin(), FFirmwareCheckBoxes.end(),
                                                [](TvgCheckBox* b) { return b->IsChecked(); }));
    TModuleListTab& t = ActiveTab();
    t.FirmwareButton->SetEnabled(checked > 0 && FirmwareUpgradeOffered());
    QuietlyCheck(t.AllFirmwareCheckBox, checked > 0);
    const bool some = checked > 0 && checked < FFirmwareCheckBoxes.size();
    SetMarkOpacity(t.AllFirmwareCheckBox, some ? 0.5f : 1.0f);
}

void TModuleListForm::UsbImportAddressingFirmwareButtonClick(TPersistent*)
{
    std::vector<int> entries;
    // The Tag holds the entry index that FirmwareRequests looks up.
    for (TvgCheckBox* box : FFirmwareCheckBoxes)
        if (box->IsChecked()) entries.push_back(int(box->Tag));
    const std::vector<TFirmwareRecord> list = FirmwareRequests(FFieldStructure, entries, Preferences.ForceFwUpgrade);
    // Returns without reading the field again, since nothing was started.
    if (!FirmwareUpgradeOffered()) return;
    try {
        if (!list.empty()) PageCalls.UpgradeFirmware(list);
    } catch (const std::exception& e) {
        ShowInitError(e);
    }
    // Runs after a dialog that failed too, and when nothing was checked: the modules may hold
    // other firmware by now, so the table is read anew.
    UsbImportAddressingRefreshButtonClick(nullptr);
}
