#pragma once
// The firmware upgrade dialog: writes the firmware of a list, one after another, through the
// firmware-update component. A 1 ms timer does one step per tick (copy the next file out of its
// package, start one action); the component's progress and trace events drive the labels, the
// bars, the counters, the error question and the end of the run. Everything runs on the GUI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FirmwareUpdater.h"
#include "PageCalls.h"
#include "TimerQueue.h"
#include "vg_form.h"

class TvgScene;
class TvgBackground;
class TvgLabel;
class TvgProgressBar;
class TvgPathButton;
class TvgTimer;

class TFirmwareUpgradeForm : public TvgForm {
    VG_DECLARE_CLASS
public:
    // The record the module-list page builds (PageCalls.h).
    using TFirmwareToUpgrade = ::TFirmwareToUpgrade;

    explicit TFirmwareUpgradeForm(TComponent* AOwner);
    ~TFirmwareUpgradeForm() override;

    // Tests find the dialog's controls by name through the scene.
    TvgScene* vgScene = nullptr;
    TvgTimer* UpgradeTimer = nullptr;

    // Prepares the component and the working folder for the caller's list, which must stay alive
    // and unchanged until the modal run has returned. Throws with a set-up error text, or lets the
    // component's own exception through; nothing is then kept.
    void InitUpgrade(const std::vector<TFirmwareToUpgrade>& list);

    void Dispatch(TvgMessage& Message) override;
    void ApplyTexts();

    // Handlers also driven without the dialog on screen (the tests on a fake clock, the benchmark).
    void FormShow(TPersistent* Sender);
    void FormHide(TPersistent* Sender);
    void CloseButtonClick(TPersistent* Sender);
    void AbortButtonClick(TPersistent* Sender);
    void UpgradeProgress(TPersistent* Sender, int CurrentPack, int TotalPack);

    // For probes: the working folder of the run, the modal result OK gives.
    const std::string& TempFolder() const { return FTempFolder; }
    int OkResult() const { return FOkResult; }
    bool Finished() const { return FFinished; }
    // How the question is asked; tests may answer it without a popup.
    std::function<int(int kind, uint16_t buttons, const std::string& text)> Ask;

    // After a confirmed abort, an outcome that has not come after this long ends the run.
    static constexpr int64_t kAbortBoundMs = 30000;

    static std::string SetupErrorText(int index);
    static std::string FirmwareErrorText(int index);

protected:
    void DoClose(TCloseAction& Action) override;

private:
    TvgBackground* Root = nullptr;
    TvgBackground* Background = nullptr;
    TvgLabel* DeviceLabel1 = nullptr;
    TvgLabel* DeviceLabel2 = nullptr;
    TvgProgressBar* DeviceProgressBar = nullptr;
    TvgLabel* OverallLabel1 = nullptr;
    TvgLabel* OverallLabel2 = nullptr;
    TvgProgressBar* OverallProgressBar = nullptr;
    TvgLabel* EtcLabel = nullptr;
    TvgPathButton* OkButton = nullptr;
    TvgPathButton* AbortButton = nullptr;

    // Handlers, bound to the layout's objects and the component's events.
    void OkButtonClick(TPersistent* Sender);
    void UpgradeTimerTimer(TPersistent* Sender);
    void UpgradeActivity(TPersistent* Sender, const std::string& Description, int Result);
    void ShowEstimatedTime(bool reset);
    // The question over the dialog; its scene, the step timer and the component's events wait.
    int AskUser(int kind, uint16_t buttons, const std::string& text);

    void BindStyleParts();
    void Deliver(uint64_t run, std::function<void()> event);
    void EndRun();
    void StartAbortBound();
    void StopAbortBound();
    void FailFirmware(int index);
    void RemoveTempFolder();
    int RecordCount() const { return FFirmwareList ? int(FFirmwareList->size()) : 0; }

    std::unique_ptr<IFirmwareUpdater> FUpgrader;
    const std::vector<TFirmwareToUpgrade>* FFirmwareList = nullptr;
    std::string FTempFolder;
    int FCurrentItem = 0;
    int32_t FUpgradedCount = 0, FFailedCount = 0;
    bool FAborted = false;
    std::string FActivityText;
    uint64_t FJobBytes = 0, FDoneBytes = 0, FCurrentBytes = 0;
    int64_t FCurrentStartTick = 0, FDoneTime = 0, FCurrentTime = 0;
    int FOkResult = mrOk;
    bool FFinished = false;
    bool FClosing = false;
    // Each run has a number; events of an ended run are dropped.
    uint64_t FRun = 0;
    bool FRunActive = false;
    int FAsking = 0;
    std::vector<std::function<void()>> FHeld;
    ITimerQueue::TimerId FAbortBound = 0;
};

extern TFirmwareUpgradeForm* FirmwareUpgradeForm;
