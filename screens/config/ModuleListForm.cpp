#include "ModuleListForm.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <memory>
#include <optional>

#include "BusyWait.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldExport.h"
#include "FieldJob.h"
#include "FirmwareUpdaterFactory.h"
#include "Folders.h"
#include "JobProgressBand.h"
#include "MainForm.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleListLogic.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "PageTables.h"
#include "ReleaseNotesView.h"
#include "SafeFormat.h"
#include "ScreenRegistry.h"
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

// Who keeps the group names, as a failure names it: the Interface, or the module at the holder's
// address.
std::string GroupNameHolder()
{
    if (ModuleSets.HolderAddress == 0) return Text("InterfaceNamed", "The Interface");
    const TModule* holder = nullptr;
    ModuleSets.BeginRead();
    for (const auto& set : ModuleSets.Sets)
        for (const auto& m : set->Modules)
            if (!holder && m->GroupAddress() == ModuleSets.HolderAddress &&
                m->ObjectCode() == ModuleSets.HolderObjectCode)
                holder = m.get();
    ModuleSets.EndRead();
    return ModuleNamed(holder);
}

// The import went on without the links: why, and where they are read again.
std::string LinksNotReadText(uint32_t r)
{
    std::string text = WithFailureCause(
        FormatText(UiFormat(kSection, "LinksNotRead",
                            "The modules were imported, but their links could not be read.\nError: %04X-%04X"),
                   {r >> 16, r & 0xFFFF}),
        r, Text("InterfaceNamed", "The Interface"));
    // A table that does not parse, or pages out of order: the answer came, it made no sense.
    if ((r & 0xFF00) == 0x0400)
        text += "\n\n" + Text("LinksTableDamaged", "The links table the Interface sent is damaged.");
    return text + "\n\n" +
           Text("LinksReadAgain", "The links are read again when the links page is opened from the module sets.");
}

}  // namespace

const TClassInfo& TModuleListForm::StaticClassInfo()
{
    static const TClassInfo info("TModuleListForm", &TPageForm::StaticClassInfo());
    return info;
}

TModuleListForm::TModuleListForm(TComponent* AOwner) : TPageForm(AOwner, kModuleListPageTable)
{
    FImport.Prefix = "UsbImport";
    FAddressing.Prefix = "UsbAddressing";
    BindTab(FImport, false);
    BindTab(FAddressing, true);
}

// The two tabs repeat one another under their prefixes; the import tab alone has Advanced, the
// addressing tab alone the address box and the placeholder row.
void TModuleListForm::BindTab(TModuleListTab& Tab, bool Addressing)
{
    const std::string& p = Tab.Prefix;
    BindMember(p + "TabItem", Tab.TabItem);
    BindMember(p + "ResultLabel1", Tab.ResultLabel1);
    BindMember(p + "ResultLabel2", Tab.ResultLabel2);
    BindMember(p + "HelpPanel", Tab.HelpPanel);
    BindMember(p + "TablePanel", Tab.TablePanel);
    BindMember(p + "TableTitleLabel", Tab.TableTitleLabel);
    BindMember(p + "TitleModelLabel", Tab.TitleModelLabel);
    BindMember(p + "TitleIdLabel", Tab.TitleIdLabel);
    BindMember(p + "TitleAddressLabel", Tab.TitleAddressLabel);
    BindMember(p + "TitleResultLabel", Tab.TitleResultLabel);
    BindMember(p + "AllFirmwareCheckBox", Tab.AllFirmwareCheckBox);
    for (size_t c = 0; c < Tab.TableLabel.size(); ++c)
        BindMember(p + "TableLabel" + std::to_string(c + 1), Tab.TableLabel[c]);
    BindMember(p + "LightTemplateCheckBox", Tab.LightTemplateCheckBox);
    BindMember(p + "ActionTemplateButton", Tab.ActionTemplateButton);
    BindMember(p + "FirmwareTemplateCheckBox", Tab.FirmwareTemplateCheckBox);
    BindMember(p + "BasicButton", Tab.BasicButton);
    BindMember(p + "RefreshButton", Tab.RefreshButton);
    BindMember(p + "FirmwareButton", Tab.FirmwareButton);
    BindMember(p + "ContinueButton", Tab.ContinueButton);
    if (Addressing) {
        BindMember(p + "TemplateSpinBox", Tab.TemplateSpinBox);
        BindMember(p + "TableLayout", Tab.TableLayout);
    } else {
        BindMember(p + "AdvancedButton", Tab.AdvancedButton);
    }
}

TModuleListForm::~TModuleListForm()
{
    if (HelpNonVGLayout) HelpNonVGLayout->SetNonVGControl(nullptr);
    delete HelpWebBrowser;
}

void TModuleListForm::PageCreate()
{
    TabControl->OnChange = [this](TPersistent* s) { TabControlChange(s); };
    for (TModuleListTab* tab : {&FImport, &FAddressing}) {
        auto basic = [this](TPersistent* s) { UsbImportAddressingAdvancedBasicButtonClick(s); };
        tab->BasicButton->OnClick = basic;
        if (tab->AdvancedButton) tab->AdvancedButton->OnClick = basic;
        tab->RefreshButton->OnClick = [this](TPersistent* s) { UsbImportAddressingRefreshButtonClick(s); };
        tab->FirmwareButton->OnClick = [this](TPersistent* s) { UsbImportAddressingFirmwareButtonClick(s); };
        TvgPanel* help = tab->HelpPanel;
        help->OnClick = [this](TPersistent* s) { PanelGroupsHelpClick(s); };
        // The help icon is a tab stop: Space or Enter opens the help, Escape closes it.
        help->SetCanFocused(true);
        help->OnKeyDown = [this, help](TPersistent*, uint16_t& Key, char32_t&, TShiftState) {
            if (Key == vk::Return || Key == vk::Space || (Key == vk::Escape && HelpCalloutPanel->Visible())) {
                Key = 0;
                PanelGroupsHelpClick(help);
            }
        };
        tab->AllFirmwareCheckBox->OnChange = [this](TPersistent* s) {
            UsbImportAddressingAllFirmwareCheckBoxChange(s);
        };
    }
    FImport.ContinueButton->OnClick = [this](TPersistent* s) { UsbImportContinueButtonClick(s); };
    FAddressing.ContinueButton->OnClick = [this](TPersistent* s) { UsbAddressingContinueButtonClick(s); };
    HelpWebBrowser = new TReleaseNotesView();
    HelpNonVGLayout->SetNonVGControl(HelpWebBrowser);
    HelpNonVGLayout->SetHitTest(true);
    HelpNonVGLayout->OnMouseWheel = [this](TPersistent*, TShiftState, int WheelDelta, TvgPoint, bool& Handled) {
        HelpWebBrowser->ScrollBy(-WheelDelta * 54 / 120);
        HelpNonVGLayout->Repaint();
        Handled = true;
    };
    // The open help holds the keyboard: the boxes it covers must not change unseen. Escape closes
    // it wherever the focus is; the arrows and the page keys scroll it; nothing else gets through.
    OnKeyDown = [this](TPersistent*, uint16_t& Key, char32_t& KeyChar, TShiftState) {
        if (!HelpCalloutPanel->Visible()) return;
        const int page = std::max(40, int(HelpNonVGLayout->Height()) - 40);
        switch (Key) {
        case vk::Escape: CloseHelp(); break;
        case vk::Up: HelpWebBrowser->ScrollBy(-40); break;
        case vk::Down: HelpWebBrowser->ScrollBy(40); break;
        case vk::Prior: HelpWebBrowser->ScrollBy(-page); break;
        case vk::Next: HelpWebBrowser->ScrollBy(page); break;
        case vk::Home: HelpWebBrowser->ScrollBy(-HelpWebBrowser->ContentHeight()); break;
        case vk::End: HelpWebBrowser->ScrollBy(HelpWebBrowser->ContentHeight()); break;
        default: break;
        }
        if (Key != 0) HelpNonVGLayout->Repaint();
        Key = 0;
        KeyChar = 0;
    };
    // A read that failed on the way here is told once the page, with the Refresh its message names,
    // is on screen: OnShow runs inside ShowPage, before the page is the current one.
    OnShow = [this](TPersistent*) {
        TEventLoop::Instance().Post([self = TWeakRef<TModuleListForm>(this)] {
            if (TModuleListForm* page = self.Get(); page && page->Visible()) {
                page->ReportFirmwareCheck();
                page->ShowOnPage({});
            }
        });
    };
    HelpCalloutPanel->SetVisible(false);
    FImport.TablePanel->SetVisible(false);
    FAddressing.TablePanel->SetVisible(false);
    ShowFirstTab();
}

uint32_t TModuleListForm::RunJob(const std::function<uint32_t()>& Job, const char* ProgressKey,
                                 const char* ProgressText, const char* PauseKey, const char* PauseText)
{
    if (!ProgressKey) return BusyWait(this, Job);
    TJobProgressTexts texts{UiFormat(kSection, ProgressKey, ProgressText), std::nullopt};
    if (PauseKey) texts.Pause = UiFormat(kSection, PauseKey, PauseText);
    return RunWithProgressBand(this, JobProgressBand, std::move(texts), Job);
}

// ---- the dip switches ---------------------------------------------------------------------------

bool TModuleListForm::WriteDipSwitches(uint32_t& Result, std::string* FailedAt)
{
    const std::string port = Port();
    auto stillToWrite = [this] {
        std::vector<size_t> rows;
        for (size_t i = 1; i < FFieldStructure.Entries.size(); ++i)
            if (FFieldStructure.Entries[i].DesiredConfiguration != FFieldStructure.Entries[i].Configuration)
                rows.push_back(i);
        return rows;
    };
    const TConfigurationWrite w = WriteConfigurations(
        FFieldStructure,
        [&] {
            const uint32_t r =
                RunJob([&] { return ModuleSets.AssignDipSwitches(FFieldStructure, port); }, "ProgressDipSwitches",
                       "Writing the configuration of the modules: module %u of %u", "ProgressDipSwitchesPause",
                       "Pausing: module %u of %u keeps its configuration");
            // The job writes in table order and stops at the module whose write failed (step 3): the
            // first one still to write.
            if (const auto rows = stillToWrite(); FailedAt && r >> 16 == 3 && !rows.empty()) {
                const TFieldModule& e = FFieldStructure.Entries[rows.front()];
                *FailedAt = FormatText(UiFormat(kSection, "UnreadModule", "%s (Module ID %s, address %d)"),
                                       {ModelReference(e), IdText(e), int(e.GroupAddress)});
            }
            return r;
        },
        [&](TFieldStructure& back) { return RunJob([&] { return ModuleSets.ReadFieldStructure(back, port); }); });
    Result = w.Write;
    if (!w.Sent) return Result == 0;
    if (w.ReadBack != 0) {
        // Not known to be taken: the next Continue writes them again.
        if (Result == 0)
            ShowFieldError("ReadBackError",
                           "The configuration was written to the modules but could not be read back.\nPress "
                           "\u201cContinue\u201d to try again.\n\nError: %04X-%04X.",
                           w.ReadBack);
        return false;
    }
    std::vector<std::string> names;
    for (const TRefusedConfiguration& n : w.Refused) {
        // The module keeps what the field has: that, not the choice, is what an import takes.
        FRowNotes[n.Index] = TRowNote::ConfigurationRefused;
        const TFieldModule& e = FFieldStructure.Entries[n.Index];
        names.push_back(FormatText(
            UiFormat(kSection, "RefusedModule", "%s (Module ID %s, address %d): %s"),
            {ModelReference(e), IdText(e), int(e.GroupAddress), n.Chosen ? n.Chosen->DisplayName() : std::string()}));
    }
    // A failed write is said by the caller; the rows say what the field holds.
    if (Result != 0 || !w.Refused.empty()) PostRedisplay();
    if (Result != 0 || w.Refused.empty()) return Result == 0;
    ShowError(MainForm, "%s",
              {RefusedConfigurationsText(w.Refused.size()) + ListedModules(names) + "\n\n" +
               Text("ConfigurationRefusedAdvice",
                    "Nothing was imported. Choose another configuration, or press \u201cContinue\u201d to "
                    "import the modules as they are.")});
    return false;
}

size_t TModuleListForm::NotesOf(TRowNote Note) const
{
    return size_t(
        std::count_if(FRowNotes.begin(), FRowNotes.end(), [Note](const auto& n) { return n.second == Note; }));
}

// ---- entry points -------------------------------------------------------------------------------

TReadResult TModuleListForm::ReadFieldStructure()
{
    FFieldStructure.Reset();
    FRowNotes.clear();
    FLeftOut.clear();
    FConnectionLost = false;
    const std::string port = Port();
    uint32_t r = RunJob([&] { return ModuleSets.ReadFieldStructure(FFieldStructure, port); });
    if (r == kResultConfigurationRefused) {
        r = RunJob([&] { return ModuleSets.ReadInterfaceInfo(FFieldStructure, port); });
        if (r == 0 && FFieldStructure.Count() > 0)
            r = RecoveryCheck(FFieldStructure.Entries[0]);
        else if (r == 0)
            r = kRecoveryNoModel;
        // Without the firmware dialog no recovery can be offered: the refused read is reported.
        if (r == 0 && !PageCalls.UpgradeFirmware) r = kResultConfigurationRefused;
        if (r == 0 && !FirmwareUpgradeOffered()) {
            // Asking would only lead to a failure after the answer.
            ShowError(MainForm, Text("InterfaceRecoveryNoComponent",
                                     "Communication interface seems to run a broken firmware.\n\nRecovering it needs "
                                     "the firmware-update component, which is not installed on this computer."));
            FFieldStructure.Reset();
            FUpgradableFirmwareCount = 0;
            return TReadResult::Failed;
        }
        if (r == 0) {
            const std::string question = Text(
                "InterfaceRecovery",
                "Communication interface seems to run a broken firmware.\n\nWould you like to upload a valid firmware "
                "and try to recover it?");
            TReadResult result = TReadResult::Failed;
            if (MainForm && MainForm->MessageDialog(mdWarning, mbYes | mbNo, question) == mrYes) {
                const std::vector<TFirmwareRecord> list = RecoveryRequest(FFieldStructure.Entries[0]);
                try {
                    result = PageCalls.UpgradeFirmware(list) == mrOk ? TReadResult::ReadAgain : TReadResult::Failed;
                } catch (const std::exception& e) {
                    ShowInitError(e);
                    result = TReadResult::Failed;
                }
            }
            FFieldStructure.Reset();
            FUpgradableFirmwareCount = 0;
            return result;
        }
    } else if (r == 0 && FFieldStructure.Count() > 0) {
        r = RunJob([&] { return ModuleSets.ReadInterfaceRtc(FFieldStructure, port); });
    }
    if (r == 0 && FFieldStructure.Count() > 0) return TReadResult::Read;
    ShowFieldError(
        "GetConfigurationError",
        "Unable to read module structure from USB.\nPlease check the connection or the power supply.\n\nError: "
        "%04X-%04X.",
        r, Text("Interface", "The interface"));
    return TReadResult::Failed;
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
    FTabPrefix = name.substr(0, name.find("TabItem"));
}

TSessionResult TModuleListForm::BeginSession(TSessionMode mode, bool autoContinue)
{
    if (mode != TSessionMode::Keep) {
        FMode = mode;
        if (mode == TSessionMode::Import)
            FBasicAddressing = !(FFieldStructure.Count() > 0 && FFieldStructure.Entries[0].Rotary == 0);
        else
            FBasicAddressing = !ModuleSets.SoftwareAddressing;
    }
    return ShowStructure(autoContinue);
}

TSessionResult TModuleListForm::ShowStructure(bool autoContinue)
{
    const uint32_t n =
        FBasicAddressing ? ModuleSets.PreCheckBasic(FFieldStructure) : ModuleSets.PreCheckAdvanced(FFieldStructure);
    if (n > 0) {
        ShowErrorTable(n);
        return TSessionResult::Shown;
    }
    if (FBasicAddressing) {
        CheckFirmware();
        return ShowBasicResults(autoContinue);
    }
    FNoFreeAddress = false;
    if (!AssignMissingAddresses()) {
        // With no address left the read itself is sound: show it, with Continue barred while a module
        // has no address.
        if (FNoFreeAddress) ShowAddressingTable(false);
        return TSessionResult::Shown;
    }
    // A read that failed has said so already (and left nothing to address): it is not tried again.
    if (FFieldStructure.Count() > 0) ReadFieldStructure();
    return ShowAddressingTable(autoContinue);
}

// ---- Continue -----------------------------------------------------------------------------------

void TModuleListForm::ShowOnPage(const std::string& Message)
{
    if (!Message.empty()) FPendingMessage = Message;
    if (FPendingMessage.empty() || !MainForm || MainForm->CurrentPage != this) return;
    ShowError(MainForm, "%s", {std::exchange(FPendingMessage, {})});
}

uint32_t TModuleListForm::ReadFieldLinks()
{
    FFieldLinks.Items.clear();
    const std::string port = Port();
    return RunJob([&] { return ModuleSets.ReadFieldLinks(FFieldLinks, port); });
}

bool TModuleListForm::UsbImportContinueButtonClick(TPersistent* Sender)
{
    // A field the page could not read whole is not taken over.
    if (FFirmwareCheckError != 0) return false;
    const bool advanced = Sender && Sender == FAddressing.ContinueButton;
    const std::string port = Port();
    // The values of every module read once: nothing when all were read, else how many were not.
    auto readValues = [&](std::vector<TModule*>* unread = nullptr, bool* lost = nullptr) -> std::optional<size_t> {
        std::vector<TModule*> failed;
        if (BusyWait(this, [&] { return ModuleSets.ReadValuesOnce(port, &failed, lost); })) return std::nullopt;
        if (unread) *unread = failed;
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
            notRead == 1
                ? FormatText(UiFormat(kSection, "ReadValuesErrorOne", "Unable to read the configuration of 1 module."),
                             {})
                : FormatText(UiFormat(kSection, "ReadValuesError", "Unable to read the configuration of %u modules."),
                             {unsigned(notRead)});
        ShowError(MainForm, "%s", {text + note});
    };
    const char* writeKey = "WriteModulesError";
    const char* writeText = "Unable to write the configuration to the modules.\nError: %04X-%04X";
    FConnectionLost = false;
    if (FMode == TSessionMode::Import) {
        uint32_t a = 0;
        std::string failedAt;
        if (!WriteDipSwitches(a, &failedAt)) {
            if (a != 0) ShowFieldError(writeKey, writeText, a, failedAt);
            return false;
        }
        if (ModuleSets.LoopRunning()) {
            ShowFieldError(writeKey, writeText, FieldResult(1, kMbPortBusy));
            return false;
        }
        // The project stays as it was until the new one is read whole: names, values and links.
        TProjectContent previous = ModuleSets.TakeContent();
        // Every module is read again, those an earlier Continue could not read too: only those still
        // silent are left out.
        ModuleSets.ImportFieldStructure(FFieldStructure, !advanced);
        const std::string kept = "\n\n" + Text("ImportNotDone", "Nothing was imported: the project is as it was.");
        auto connectionLost = [&] {
            FConnectionLost = true;
            ShowError(
                MainForm, "%s",
                {Text("ImportConnectionLost", "The connection to the Interface was lost while reading the modules.") +
                 kept + "\n" +
                 Text("ImportConnectionLostAdvice",
                      "Check the connection, then press \u201cContinue\u201d to try "
                      "again or \u201cRefresh\u201d to read the field again.")});
            PostRedisplay();
        };
        const char* readKey = "ReadModulesError";
        const char* readText = "Unable to read the configuration from the modules.\nError: %04X-%04X";
        auto fail = [&](uint32_t r) {
            ModuleSets.PutBackContent(std::move(previous));
            if (IsPortError(uint16_t(r & 0xFFFF)))
                connectionLost();
            else if (r != 0)
                ShowError(MainForm, "%s",
                          {FormatText(UiFormat(kSection, readKey, readText), {r >> 16, r & 0xFFFF}) + kept});
            return false;
        };
        if (ModuleSets.FindGroupNameHolder())
            if (const uint32_t r = RunJob([&] { return ModuleSets.ReadHolderGroupNames(); }); r != 0) {
                const std::string holder = GroupNameHolder();
                fail(0);  // the message comes once the old project is back
                if (IsPortError(uint16_t(r & 0xFFFF)))
                    connectionLost();
                else
                    ShowError(MainForm, "%s",
                              {WithFailureCause(FormatText(UiFormat(kSection, "ReadGroupNamesError",
                                                                    "Unable to read the names of the module sets.\n"
                                                                    "Error: %04X-%04X"),
                                                           {r >> 16, r & 0xFFFF}),
                                                r, holder) +
                               kept});
                return false;
            }
        std::vector<TModule*> unread;
        bool lost = false;
        std::string leftOut;  // the modules still unread, named
        if (const auto notRead = readValues(&unread, &lost)) {
            std::vector<uint64_t> ids;
            for (const TModule* m : unread) ids.push_back(uint64_t(m->IdHigh) << 32 | m->IdLow);
            const TSettingsOutcome outcome = SettingsOutcome(false, lost, ids, FLeftOut);
            if (outcome == TSettingsOutcome::PortLost) {
                // Not the modules' doing: nothing is marked, the next Continue reads them all.
                fail(0);
                connectionLost();
                return false;
            }
            // The rows of the modules not read say so; those that answered this time are cleared.
            const std::vector<size_t> rows = EntriesOfIds(FFieldStructure, ids);
            std::erase_if(FRowNotes, [](const auto& n) { return n.second == TRowNote::SettingsUnread; });
            for (size_t i : rows) FRowNotes[i] = TRowNote::SettingsUnread;
            FLeftOut = std::set<uint64_t>(ids.begin(), ids.end());
            std::vector<std::string> names;
            for (size_t i : rows) {
                const TFieldModule& e = FFieldStructure.Entries[i];
                names.push_back(FormatText(UiFormat(kSection, "UnreadModule", "%s (Module ID %s, address %d)"),
                                           {ModelReference(e), IdText(e), int(e.GroupAddress)}));
            }
            if (outcome == TSettingsOutcome::Unread) {
                fail(0);  // the message comes once the old project is back
                const bool one = rows.size() == 1;
                valuesError(*notRead, ListedModules(names) + kept +
                                          (rows.empty() ? ""
                                                        : "\n" + (one ? Text("ImportWithoutUnreadOne",
                                                                             "Press \u201cContinue\u201d to import the "
                                                                             "structure without this module.")
                                                                      : Text("ImportWithoutUnread",
                                                                             "Press \u201cContinue\u201d to import the "
                                                                             "structure without these modules."))));
                if (!rows.empty()) PostRedisplay();
                return false;
            }
            // Only modules the user chose to leave out are still silent: the others go in.
            for (TModule* m : unread) {
                TModuleSet* set = m->Set;
                set->RemoveModule(m);
                if (set->Modules.empty()) ModuleSets.RemoveSet(set);
            }
            leftOut =
                FormatText(UiFormat(kSection, rows.size() == 1 ? "LeftOutOne" : "LeftOut",
                                    rows.size() == 1 ? "1 module was left out of the import: its configuration "
                                                       "could not be read."
                                                     : "%u modules were left out of the import: their configuration "
                                                       "could not be read."),
                           {unsigned(rows.size())}) +
                ListedModules(names);
        }
        const uint32_t links = ReadFieldLinks();
        // A line gone takes the session with it: the import waits for the next Continue.
        if (IsPortError(uint16_t(links & 0xFFFF))) return fail(links);
        // Without a links table the field holds no links: the import has none.
        if (links == 0) ModuleSets.RebuildLinks(FFieldLinks);
        if (!leftOut.empty() && MainForm) MainForm->MessageDialog(mdInformation, mbOK, leftOut);
        // The rest goes in all the same; the links page reads the links again when it is opened.
        if (links != 0 && links != kResultNoLinksTable) ShowError(MainForm, "%s", {LinksNotReadText(links)});
    } else if (FMode == TSessionMode::Export) {
        // A project opened from a file takes the place of what the modules hold: asked first.
        if (ModuleSets.LoadedFromFile) {
            const TExportSize size = ExportSize(ModuleSets, FFieldStructure);
            if (AskQuestion(MainForm, mbYes | mbNo | mbDefaultNo,
                            UiFormat(kSection, "ConfirmExport",
                                     "%u settings of %u modules will be written to the field, in place of what the "
                                     "modules hold.\n\nDo you want to write them?"),
                            {size.Settings, size.Modules}) != mrYes)
                return false;
        }
        if (const uint32_t r = RunJob([&] { return ModuleSets.ExportToField(FFieldStructure, port); }, "ProgressExport",
                                      "Writing the project to the modules: module %u of %u");
            r != 0) {
            std::vector<std::string> names;
            for (const TModule* m : ModulesNotWrittenWhole(ModuleSets, FFieldStructure))
                names.push_back(
                    FormatText(UiFormat(kSection, "UnreadModule", "%s (Module ID %s, address %d)"),
                               {m->DisplayName(), FormatIdCode(m->IdLow, m->IdHigh), int(m->GroupAddress())}));
            std::string text =
                WithFailureCause(FormatText(UiFormat(kSection, writeKey, writeText), {r >> 16, r & 0xFFFF}), r);
            if (!names.empty()) {
                // The table marks none of them: the first ones named, then how many more.
                const size_t named = names.size() > 6 ? 5 : names.size();
                text += "\n\n" + Text("NotWrittenWhole", "Not every setting of these modules was written:");
                for (size_t k = 0; k < named; ++k) text += "\n\u2022 " + names[k];
                if (named < names.size())
                    text += "\n" + FormatText(UiFormat(kSection, "MoreNotWritten", "\u2026 and %u more."),
                                              {unsigned(names.size() - named)});
            }
            // Said over the page, whose Continue writes them again: an automatic Continue runs before it shows.
            ShowOnPage(text + "\n\n" + Text("ExportAgain", "Press \u201cContinue\u201d to write the project again."));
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

// ---- Refresh, addressing choice, row actions ----------------------------------------------------

void TModuleListForm::UsbImportAddressingRefreshButtonClick(TPersistent*)
{
    TReadResult r = ReadFieldStructure();
    for (int reads = 1; r == TReadResult::ReadAgain && reads < 5; ++reads) r = ReadFieldStructure();
    BeginSession(TSessionMode::Keep, false);
}

void TModuleListForm::UsbImportAddressingAdvancedBasicButtonClick(TPersistent* Sender)
{
    FBasicAddressing = Sender == FImport.BasicButton || Sender == FAddressing.BasicButton;
    BeginSession(TSessionMode::Keep, false);
    // The button pressed went with its sheet: the keyboard stays at its place, on the one that
    // switches back.
    if (TvgVisualObject* f = vgScene->GetFocused(); !f || !f->CheckParentVisible())
        for (TvgPathButton* b : {FImport.AdvancedButton, FImport.BasicButton, FAddressing.BasicButton})
            if (b && b->CheckParentVisible() && b->GetAbsoluteEnabled()) {
                b->SetFocus();
                break;
            }
}

void TModuleListForm::Redisplay()
{
    if (FBasicAddressing)
        ShowBasicResults(false);
    else
        FAddressing.ContinueButton->SetEnabled(UpdateAddressingResults(false));
    // The rebuilt table took the focused control with it.
    EnsureFocus();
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
    const int result = PageCalls.ConfigureUniversal(kind, e.DesiredConfiguration);
    if (result < 0) return;
    if (result != kUnivNoMode && (result < 0 || result > 15)) return;
    if (result == e.DesiredConfiguration) return;
    const int32_t code = UniversalObjectCode(kind, result);
    if (code == 0) {
        // The dialog lets it be chosen, but no module of the kind has it: say so rather than drop it.
        if (MainForm)
            MainForm->MessageDialog(mdInformation, mbOK,
                                    Text("ConfigurationNotOffered",
                                         "The module has no function for this configuration: nothing was changed."));
        return;
    }
    // A new choice answers a refused one; what the field read said of the row stays.
    if (const auto n = FRowNotes.find(size_t(entry - FFieldStructure.Entries.data()));
        n != FRowNotes.end() && n->second == TRowNote::ConfigurationRefused)
        FRowNotes.erase(n);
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
    FFieldStructure.ClockOffset = 0;
    PostRedisplay();
}

// ---- texts, notifications, help -----------------------------------------------------------------

void TModuleListForm::ApplyPageTexts()
{
    const auto& t = TextHandler;
    const std::string tab = t.GetText("Main menu", "ReadCfgButton", "Read configuration from USB");
    for (TModuleListTab* w : {&FImport, &FAddressing}) {
        w->TabItem->SetText(tab);
        w->TitleModelLabel->SetText(Text("TableTitleModel", "Model"));
        w->TitleIdLabel->SetText(Text("TableTitleId", "Module ID"));
        w->TitleAddressLabel->SetText(Text("TableTitleAddress", "Address"));
        w->TitleResultLabel->SetText(Text("TableTitleResult", "Result"));
        w->LightTemplateCheckBox->SetHint(Text("LightButtonHint", "Light diagnostic led on module"));
        if (w->AdvancedButton) {
            w->AdvancedButton->SetText(Text("AdvancedButton", "Advanced"));
            w->AdvancedButton->SetHint(
                Text("AdvancedButtonHint", "Assign modules address by software instead of rotary switches"));
        }
        w->BasicButton->SetText(Text("BasicButton", "Basic"));
        w->BasicButton->SetHint(Text("BasicButtonHint", "Assign modules address by rotary switches"));
        w->RefreshButton->SetText(Text("RefreshButton", "Refresh"));
        w->RefreshButton->SetHint(Text("RefreshButtonHint", "Try again to read module structure"));
        w->FirmwareButton->SetText(Text("FirmwareButton", "Update FW"));
        w->FirmwareButton->SetHint(FirmwareUpgradeOffered()
                                       ? Text("FirmwareButtonHint", "Update firmware of the selected modules")
                                       : Text("FirmwareNoComponent", kNoComponentText));
        w->ContinueButton->SetText(Text("ContinueButton", "Continue"));
        w->ContinueButton->SetHint(Text("ContinueButtonHint", "Import structure"));
    }
    TabControlChange(TabControl);
}

void TModuleListForm::SetFirmwareHint(bool Warn)
{
    // The disabled button says why it is off.
    const std::string hint =
        FirmwareUpgradeOffered() ? FirmwareButtonHint(Warn) : Text("FirmwareNoComponent", kNoComponentText);
    FImport.FirmwareButton->SetHint(hint);
    FAddressing.FirmwareButton->SetHint(hint);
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
    const bool fromIcon = icon && (icon == FImport.HelpPanel || icon == FAddressing.HelpPanel);
    if (!HelpCalloutPanel->Visible() && fromIcon) {
        HelpCalloutPanel->SetResource("CalloutPanelGridViewTopStyle");
        HelpCalloutPanel->SetWidth(700);
        HelpCalloutPanel->SetHeight(450);
        const TvgRect r = icon->AbsoluteRect();
        const TvgRect root = Root->AbsoluteRect();
        const float left =
            r.Left - root.Left + icon->Width() / 2 -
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
            HelpWebBrowser->LoadHtml("<p>" + TextHandler.GetText(kSection, "HelpMissing", "No help is installed.") +
                                     "</p>");
        else
            HelpWebBrowser->Navigate(FHelpPage);
    }
    HelpCalloutPanel->SetVisible(!HelpCalloutPanel->Visible());
    if (HelpCalloutPanel->Visible()) HelpCalloutPanel->BringToFront();
}

// Closed by keys, the focus goes back to the icon of the tab shown.
void TModuleListForm::CloseHelp()
{
    if (!HelpCalloutPanel->Visible()) return;
    HelpCalloutPanel->SetVisible(false);
    for (TModuleListTab* tab : {&FImport, &FAddressing})
        if (tab->HelpPanel->CheckParentVisible()) tab->HelpPanel->SetFocus();
}

bool TModuleListForm::HelpShown() const { return HelpCalloutPanel->Visible(); }

std::string TModuleListForm::HelpText() const { return HelpWebBrowser ? HelpWebBrowser->VisibleText() : std::string(); }
