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
