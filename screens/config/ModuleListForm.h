#pragma once
// The module-list page: reads the field structure, shows it as the result table (rotary-switch
// addressing) or the addressing table (addresses given by software), checks firmware, runs the row
// actions (universal function, diagnostic LED, Interface clock) and continues to the module sets,
// importing, exporting or only reading the values. The decisions live in ModuleListLogic.h.
//
// Sources: ModuleListForm.cpp (creation, the read, the session, Continue, row actions, texts and
// help), ModuleListTables.cpp (the result and error tables, their cells, the firmware check),
// ModuleListAddressing.cpp (the addressing table and its Continue).
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FieldLinks.h"
#include "FieldStructure.h"
#include "ModuleListLogic.h"
#include "PageForm.h"
// The types of the members VG_BOUND declares are complete wherever the page is included.
#include "vg_layouts.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"

class TvgCheckBox;
class TvgCircleButton;
class TvgLabel;
class TvgLayout;
class TvgPanel;
class TvgPathButton;
class TvgSpinBox;
class TvgTabItem;
class TReleaseNotesView;

// The widgets of one tab, bound under its prefix ("UsbImport" + "RefreshButton"), so that a layout
// lacking one fails at load like any other member.
struct TModuleListTab {
    std::string Prefix;
    TvgTabItem* TabItem = nullptr;
    TvgLabel* ResultLabel1 = nullptr;  // the summary
    TvgLabel* ResultLabel2 = nullptr;  // the advice
    TvgPanel* HelpPanel = nullptr;
    TvgPanel* TablePanel = nullptr;
    TvgLabel* TableTitleLabel = nullptr;
    TvgLabel* TitleModelLabel = nullptr;
    TvgLabel* TitleIdLabel = nullptr;
    TvgLabel* TitleAddressLabel = nullptr;
    TvgLabel* TitleResultLabel = nullptr;
    TvgCheckBox* AllFirmwareCheckBox = nullptr;
    std::array<TvgLabel*, 7> TableLabel{};  // the hidden template cell of each column
    TvgCheckBox* LightTemplateCheckBox = nullptr;
    TvgCircleButton* ActionTemplateButton = nullptr;
    TvgCheckBox* FirmwareTemplateCheckBox = nullptr;
    TvgPathButton* BasicButton = nullptr;
    TvgPathButton* AdvancedButton = nullptr;  // tab 0 only
    TvgPathButton* RefreshButton = nullptr;
    TvgPathButton* FirmwareButton = nullptr;
    TvgPathButton* ContinueButton = nullptr;
    TvgSpinBox* TemplateSpinBox = nullptr;  // tab 1 only
    TvgLayout* TableLayout = nullptr;       // tab 1 only: the placeholder rows' template
};

class TModuleListForm : public TPageForm {
    VG_DECLARE_CLASS
public:
    explicit TModuleListForm(TComponent* AOwner);
    ~TModuleListForm() override;

    // ---- what the menu calls
    TReadResult ReadFieldStructure();
    void ShowFirstTab();
    // Sets the mode and addressing (Keep leaves both) and shows the structure.
    TSessionResult BeginSession(TSessionMode mode, bool autoContinue);

    void ProcessNotification(TvgMessage& Message) override;

    // ---- queries
    const TFieldStructure& FieldStructure() const { return FFieldStructure; }
    TSessionMode Mode() const { return FMode; }
    bool BasicAddressing() const { return FBasicAddressing; }
    // "UsbImport" on tab 0, "UsbAddressing" on tab 1.
    const std::string& TabPrefix() const { return FTabPrefix; }
    int32_t UpgradableFirmwareCount() const { return FUpgradableFirmwareCount; }
    // The firmware check boxes of the table on show, in row order.
    const std::vector<TvgCheckBox*>& FirmwareCheckBoxes() const { return FFirmwareCheckBoxes; }
    // The help page last navigated to (empty when none was found), and whether the help shows.
    const std::string& HelpPage() const { return FHelpPage; }
    bool HelpShown() const;
    void CloseHelp();
    // The help's text as it shows.
    std::string HelpText() const;

    // A model's name on one line of its cell (long universal names in Italian would wrap onto the
    // row's line): one size smaller, then cut with an ellipsis, the whole name in the hint.
    void SetModelName(TvgLabel* Cell, const std::string& Name, bool ButtonBeside = false);
    // A result cell (style "LabelTableCellResultStyle") showing a status: its icon, then its text.
    void SetResultCell(TvgLabel* Cell, int Code);

protected:
    void PageCreate() override;
    void ApplyPageTexts() override;

private:
    void BindTab(TModuleListTab& Tab, bool Addressing);
    TModuleListTab& ActiveTab() { return FTabPrefix == FAddressing.Prefix ? FAddressing : FImport; }
    void ShowTab(int Index);
    // A cell the tables named at run time ("UsbAddressingErrorLabel" + entry); nullptr when none.
    template <class T>
    T* Find(const std::string& Name) const
    {
        return dynamic_cast<T*>(FindComponent(Name));
    }

    // ---- the session (ModuleListForm.cpp)
    TSessionResult ShowStructure(bool autoContinue);
    uint32_t ReadFieldLinks();
    // True when the page went on to the module sets.
    bool UsbImportContinueButtonClick(TPersistent* Sender);
    void UsbImportAddressingRefreshButtonClick(TPersistent* Sender);
    void UsbImportAddressingAdvancedBasicButtonClick(TPersistent* Sender);
    void UnivConfigButtonClick(TPersistent* Sender);
    void UsbImportAddressingLightCheckBoxClick(TPersistent* Sender);
    void SyncInterfaceRtcClick(TPersistent* Sender);
    void TabControlChange(TPersistent* Sender);
    void PanelGroupsHelpClick(TPersistent* Sender);
    void Redisplay();
    void PostRedisplay();
    void SetFirmwareHint(bool Warn);
    // Runs a job of the field through the busy wait. A long one says what it does and how far it is:
    // Progress is the text's key and English, with "%u" and "%u" for module n of m; Pause the same
    // for a module at which the job only waits.
    uint32_t RunJob(const std::function<uint32_t()>& Job, const char* ProgressKey = nullptr,
                    const char* ProgressText = nullptr, const char* PauseKey = nullptr,
                    const char* PauseText = nullptr);
    // Writes the chosen dip-switch configurations and reads the structure back; Result gets the
    // write's field result. False when the page stays: the write failed (Result, for the caller to
    // show, with the module it stopped at in FailedAt) or a module did not take its configuration
    // (said here, its row marked).
    bool WriteDipSwitches(uint32_t& Result, std::string* FailedAt = nullptr);
    // The advice below the table, what failed first.
    std::string AdviceNow(bool Basic, TVerdict Verdict, uint32_t Count) const;

    // ---- tables and cells (ModuleListTables.cpp)
    TSessionResult ShowBasicResults(bool autoContinue);
    void ShowErrorTable(uint32_t Errors);
    void RemoveRows(TModuleListTab& Tab, bool Placeholders);
    TvgLabel* CloneCell(TModuleListTab& Tab, int Column, int Row, int Span, TComponent* Owner = nullptr,
                        TvgVisualObject* Parent = nullptr);
    void FinishTable(TModuleListTab& Tab, float Bottom);
    std::array<TvgLabel*, 7> CloneRow(TModuleListTab& Tab, size_t Index, int Row);
    std::array<TvgLabel*, 7> CloneFlatRow(TModuleListTab& Tab, int Row);
    void SetFirmwareControls(TModuleListTab& Tab, bool Upgradable);
    void AddLightCheckBox(TModuleListTab& Tab, TvgLabel* Cell, int Tag);
    void AddActionButton(TModuleListTab& Tab, TvgLabel* Cell, int Index, bool Clock);
    void AddFirmwareCheckBox(TModuleListTab& Tab, TvgLabel* Cell, int Index, const std::string& Hint);
    std::string ModelReference(const TFieldModule& Entry) const;
    void SetResultCell(TvgLabel* Cell, TStatusIcon Icon, const std::string& Text, const std::string& Hint);
    // The result cell of an entry's row: its note when it has one, else its status.
    void SetRowResult(TvgLabel* Cell, size_t Entry, int Code);
    void SetFirmwareCell(int Index, TvgLabel* Cell);
    // True when both reads went through.
    bool CheckFirmware();
    void ReportFirmwareCheck();
    // Shows the message now when the page is on screen, else once it is (empty: the one kept).
    void ShowOnPage(const std::string& Message);
    void UsbImportAddressingFirmwareButtonClick(TPersistent* Sender);
    void UsbImportAddressingAllFirmwareCheckBoxChange(TPersistent* Sender);
    void UsbImportAddressingFirmwareCheckBoxChange(TPersistent* Sender);

    // ---- addressing (ModuleListAddressing.cpp)
    // True when nothing was missing or the addresses were written.
    bool AssignMissingAddresses();
    TSessionResult ShowAddressingTable(bool autoContinue);
    // True when Continue may run; Continued tells whether the page went on by itself.
    bool UpdateAddressingResults(bool autoContinue, bool* Continued = nullptr);
    void AddAddressBox(TvgLabel* Cell, size_t Index);
    void AddPlaceholderRows(TModuleListTab& Tab);
    void UsbAddressingSpinBoxesChangeTracking(TPersistent* Sender);
    void UsbAddressingContinueButtonClick(TPersistent* Sender);
    // The entry a row's control stands for by its Tag; nullptr when there is none.
    TFieldModule* EntryOfTag(TvgObject* Control);

    VG_BOUND(TvgTabControl, TabControl);
    VG_BOUND(TvgCalloutPanel, HelpCalloutPanel);
    VG_BOUND(TvgNonVGLayout, HelpNonVGLayout);
    // The band a long job shows (hidden: each job shows a copy of it on the page on screen).
    VG_BOUND(TvgPanel, JobProgressBand);
    TReleaseNotesView* HelpWebBrowser = nullptr;
    TModuleListTab FImport, FAddressing;

    TFieldStructure FFieldStructure;
    TFieldLinks FFieldLinks;
    int32_t FUpgradableFirmwareCount = 0;
    bool FBasicAddressing = true;
    float FModelFontSize = 0;  // the model cells' own size, before any is made smaller
    std::string FTabPrefix = "UsbImport";
    TSessionMode FMode = TSessionMode::Import;
    std::vector<TvgCheckBox*> FFirmwareCheckBoxes;

    float FRowTop = 0;
    bool FContinued = false;      // the last addressing Continue went on to the module sets
    bool FNoFreeAddress = false;  // the last address gift found none free
    // The address box last typed above the last address, with the number typed.
    std::pair<TvgSpinBox*, int> FTypedAboveLast{nullptr, 0};
    // The last firmware check's failed read (0: read whole), and whether its message was shown.
    uint32_t FFirmwareCheckError = 0;
    bool FFirmwareCheckReported = false;
    std::string FHelpPage;
    // What a row says in place of its status, until the next read of the field.
    enum class TRowNote { DipSwitchesUnread, ConfigurationRefused, SettingsUnread, FirmwareUnread };
    std::map<size_t, TRowNote> FRowNotes;
    uint32_t FDipSwitchesError = 0;  // the last dip-switch read's failure (0: read whole)
    // The connection went during an import's reads: nothing was marked, Continue reads all again.
    bool FConnectionLost = false;
    // Modules whose settings could not be read at an import, the user told: the next import reads them
    // again and leaves out those still silent.
    std::set<uint64_t> FLeftOut;
    std::string FPendingMessage;  // a failure to say once the page is on screen
    size_t NotesOf(TRowNote Note) const;
};
