#pragma once
// The module-list page: reads the field structure, shows it as the result table (rotary-switch
// addressing) or the addressing table (addresses given by software), checks firmware, runs the row
// actions (universal function, diagnostic LED, Interface clock) and continues to the module sets,
// importing, exporting or only reading the values. The decisions live in ModuleListLogic.h.
//
// Index: data and widgets; entry points (read, session, structure); tables; result and firmware
// cells; Continue; addressing; firmware; row actions; texts and help.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "FieldLinks.h"
#include "FieldStructure.h"
#include "PageForm.h"

class TvgCalloutPanel;
class TvgCheckBox;
class TvgCircleButton;
class TvgLabel;
class TvgLayout;
class TvgNonVGLayout;
class TvgPanel;
class TvgPathButton;
class TvgSpinBox;
class TvgTabControl;
class TvgTabItem;
class TReleaseNotesView;

class TModuleListForm : public TPageForm {
    VG_DECLARE_CLASS
public:
    explicit TModuleListForm(TComponent* AOwner);
    ~TModuleListForm() override;

    TFieldStructure FieldStructure;
    TFieldLinks FieldLinks;
    int32_t UpgradableFirmwareCount = 0;
    bool BasicAddressing = true;
    std::string TabPrefix = "UsbImport";
    int32_t Mode = 0;
    std::vector<TvgCheckBox*> FirmwareCheckBoxes;

    TvgTabControl* TabControl = nullptr;
    TvgCalloutPanel* HelpCalloutPanel = nullptr;
    TvgNonVGLayout* HelpNonVGLayout = nullptr;
    TReleaseNotesView* HelpWebBrowser = nullptr;

    // ---- entry points
    // 0 read, 1 failed (reported) or recovery declined, 2 recovered: read again.
    int ReadFieldStructure();
    void ShowFirstTab();
    // 0 when the page went on to the module sets by itself, else 1.
    int BeginSession(int mode, bool autoContinue);
    int ShowStructure(bool autoContinue);
    int ShowBasicResults(bool autoContinue);
    int ShowAddressingTable(bool autoContinue);
    // 0 when Continue may run, 1 when not; Continued tells whether the page went on by itself.
    int UpdateAddressingResults(bool autoContinue, bool* Continued = nullptr);
    int AssignMissingAddresses();
    int CheckFirmware();
    uint32_t ReadFieldLinks();

    // ---- cells
    std::string SetResultCell(TvgLabel* Cell, int Code);
    std::string SetFirmwareCell(int Index, TvgLabel* Cell);

    // ---- handlers
    // True when the page went on to the module sets.
    bool UsbImportContinueButtonClick(TPersistent* Sender);
    void UsbAddressingContinueButtonClick(TPersistent* Sender);
    void UsbImportAddressingRefreshButtonClick(TPersistent* Sender);
    void UsbImportAddressingAdvancedBasicButtonClick(TPersistent* Sender);
    void UsbImportAddressingFirmwareButtonClick(TPersistent* Sender);
    void UsbImportAddressingAllFirmwareCheckBoxChange(TPersistent* Sender);
    void UsbImportAddressingFirmwareCheckBoxChange(TPersistent* Sender);
    void UsbImportAddressingLightCheckBoxClick(TPersistent* Sender);
    void UsbAddressingSpinBoxesChangeTracking(TPersistent* Sender);
    void UnivConfigButtonClick(TPersistent* Sender);
    void SyncInterfaceRtcClick(TPersistent* Sender);
    void TabControlChange(TPersistent* Sender);
    void PanelGroupsHelpClick(TPersistent* Sender);

    void ProcessNotification(TvgMessage& Message) override;

    // A widget of the page by name; nullptr when none.
    template <class T>
    T* Find(const std::string& Name) const
    {
        return dynamic_cast<T*>(FindComponent(Name));
    }
    // The widget of the tab on show: TabPrefix + Name.
    template <class T>
    T* OfTab(const std::string& Name) const
    {
        return Find<T>(TabPrefix + Name);
    }
    // The help page last navigated to (empty when none was found).
    const std::string& HelpPage() const { return FHelpPage; }

protected:
    void PageCreate() override;
    void ApplyPageTexts() override;

private:
    // Table building.
    void RemoveRows(const std::string& Prefix, bool Placeholders);
    TvgLabel* CloneCell(const std::string& Prefix, int Column, int Row, int Span, TComponent* Owner = nullptr,
                        TvgVisualObject* Parent = nullptr);
    void FinishTable(const std::string& Prefix, float Bottom);
    std::array<TvgLabel*, 7> CloneRow(const std::string& Prefix, size_t Index, int Row);
    void SetFirmwareControls(const std::string& Prefix, bool Upgradable);
    void ShowTab(int Index);
    // The entry a row's control stands for by its Tag; nullptr when there is none.
    TFieldModule* EntryOfTag(TvgObject* Control);
    void ShowErrorTable(uint32_t Errors);
    void AddLightCheckBox(const std::string& Prefix, TvgLabel* Cell, int Tag);
    void AddActionButton(const std::string& Prefix, TvgLabel* Cell, int Index, bool Clock);
    void AddFirmwareCheckBox(const std::string& Prefix, TvgLabel* Cell, int Index, const std::string& Hint);
    void Redisplay();
    void PostRedisplay();
    std::string ModelReference(const TFieldModule& Entry) const;
    void SetFirmwareHint(bool Warn);
    // Runs a job of the field through the busy wait.
    uint32_t RunJob(const std::function<uint32_t()>& Job);

    float FRowTop = 0;
    bool FContinued = false;  // the last addressing Continue went on to the module sets
    bool FNoFreeAddress = false;  // the last address gift found none free
    // The last firmware check's failed read (0: read whole), and whether its message was shown.
    // The address box last typed above the last address, with the number typed.
    std::pair<TvgSpinBox*, int> FTypedAboveLast{nullptr, 0};
    uint32_t FFirmwareCheckError = 0;
    bool FFirmwareCheckReported = false;
    void ReportFirmwareCheck();
    std::string FHelpPage;
    std::vector<TvgObject*> FRows;  // cells and placeholder rows of the table on show
};
