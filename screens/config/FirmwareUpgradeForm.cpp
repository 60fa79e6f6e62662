/*
 * Runs a list of firmware upgrades one after another in a modal dialog. InitUpgrade prepares the
 * component and a temporary folder, and FormShow then starts a timer whose tick extracts one
 * firmware and starts it. The component's reports come back through Deliver to UpgradeProgress and
 * UpgradeActivity; an outcome moves FCurrentItem on and sets the timer again, or ends the run in
 * EndRun. FRun numbers the runs so that late events are dropped, and while a question is open
 * FHeld keeps events for after the answer. InitUpgrade must come before showing: without a
 * prepared run the dialog opens already finished.
 */
#include "FirmwareUpgradeForm.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FirmwarePackages.h"
#include "FirmwareUpdaterFactory.h"
#include "Folders.h"
#include "MainForm.h"
#include "PageHelpers.h"
#include "PortEnum.h"
#include "SafeFormat.h"
#include "UiTextHandler.h"
#include "Window.h"
#include "vg_buttons.h"
#include "vg_indicators.h"
#include "vg_layouts.h"
#include "vg_scene.h"
#include "vg_text_controls.h"
#include "vg_timer.h"

TFirmwareUpgradeForm* FirmwareUpgradeForm = nullptr;

namespace {

constexpr char kSection[] = "FW upgrade";

constexpr TSectionText Text{kSection};

std::string Format(const char* key, const char* english, const std::vector<TFormatArg>& args)
{
    return Text.Format(key, english, args);
}

// One byte a part, from bit 16 down: 0x00010203 gives "1.2.3". Bits 24 to 31 are left out.
std::string VersionText(uint32_t v)
{
    return FormatText("%d.%d.%d", {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// The file name of an entry: its last path component; empty when that names no file.
std::string EntryFileName(const std::string& entry)
{
    // Both slashes separate, whatever the platform: "fw/a\b.hex" gives "b.hex", and "fw/" gives an
    // empty name, which the caller reports as a failed firmware.
    const size_t slash = entry.find_last_of("/\\");
    std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
    if (name == "." || name == "..") name.clear();
    return name;
}

class ESetupError : public std::runtime_error {
public:
    explicit ESetupError(int index) : std::runtime_error(TFirmwareUpgradeForm::SetupErrorText(index)) {}
};

// The last estimate and the last whole second shown, one pair for the program.
double gLastEstimate = NAN;
int64_t gLastSecond = 0;

}  // namespace

const TClassInfo& TFirmwareUpgradeForm::StaticClassInfo()
{
    static const TClassInfo info("TFirmwareUpgradeForm", &TvgForm::StaticClassInfo(),
                                 TComponent::Factory<TFirmwareUpgradeForm>());
    return info;
}

// The index is the component's set-up error less one; InitUpgrade also passes 0 and 6 for its own
// checks, so the order of the texts is fixed.
std::string TFirmwareUpgradeForm::SetupErrorText(int index)
{
    static const char* const texts[] = {"Invalid COM port",
                                        "Log directory does not exist",
                                        "Working directory does not exist",
                                        "XML file does not exist",
                                        "Error reading XML file",
                                        "Invalid IP address",
                                        "Unable to create temporary directory",
                                        "Unknow error"};
    return texts[index >= 0 && index < 8 ? index : 7];
}

// UpgradeTimerTimer picks texts by position: a start result n gives n - 1, and a failed copy gives
// the value of its TEntryCopy. Reordering either side would show the wrong cause.
std::string TFirmwareUpgradeForm::FirmwareErrorText(int index)
{
    static const char* const texts[] = {
        "Device Part Id not found",    "Unable to open COM port",     "Mismatched firmware version",
        "Wrong device Part Id",        "Unable to open archive file", "Unable to locate firmware file",
        "Error opening firmware file", "Error reading firmware file", "Unknown error"};
    return texts[index >= 0 && index < 9 ? index : 8];
}

TFirmwareUpgradeForm::TFirmwareUpgradeForm(TComponent* AOwner) : TvgForm(AOwner)
{
    FirmwareUpgradeForm = this;
    BindMember("vgScene", vgScene);
    BindMember("Root", Root);
    BindMember("Background", Background);
    BindMember("DeviceLabel1", DeviceLabel1);
    BindMember("DeviceLabel2", DeviceLabel2);
    BindMember("DeviceProgressBar", DeviceProgressBar);
    BindMember("OverallLabel1", OverallLabel1);
    BindMember("OverallLabel2", OverallLabel2);
    BindMember("OverallProgressBar", OverallProgressBar);
    BindMember("EtcLabel", EtcLabel);
    BindMember("OkButton", OkButton);
    BindMember("AbortButton", AbortButton);
    BindHandler("FormShow", &TFirmwareUpgradeForm::FormShow);
    BindHandler("FormHide", &TFirmwareUpgradeForm::FormHide);

    UpgradeTimer = NewPageTimer(this, "UpgradeTimer", 1, [this](TPersistent* s) { UpgradeTimerTimer(s); });

    // Drawn with per-pixel alpha over the main window: the window's rounded corners show through.
    SetLayered(true);
    OnCreate = [this](TPersistent*) {
        if (MainForm) vgScene->SetStyle(MainForm->vgResources);
        OkButton->OnClick = [this](TPersistent* s) { OkButtonClick(s); };
        AbortButton->OnClick = [this](TPersistent* s) { AbortButtonClick(s); };
        // The close element and the caption live in the background's style: bound again whenever
        // the style is applied.
        Background->OnApplyResource = [this](TPersistent*) { BindStyleParts(); };
        BindStyleParts();
        ApplyTexts();
    };
    // A replaceable hook for the questions. With no main window the answer is No, which stops the
    // run after a failed firmware and leaves it going when an abort was asked for.
    Ask = [](int kind, uint16_t buttons, const std::string& text) {
        return MainForm ? MainForm->MessageDialog(kind, buttons, text) : int(mrNo);
    };
}

TFirmwareUpgradeForm::~TFirmwareUpgradeForm()
{
    StopAbortBound();
    RemoveTempFolder();
    if (FirmwareUpgradeForm == this) FirmwareUpgradeForm = nullptr;
}

void TFirmwareUpgradeForm::BindStyleParts()
{
    Background->SetBinding("closebutton", MethodToVariant([this](TPersistent* s) { CloseButtonClick(s); }, this));
    Background->SetBinding("caption", TVariant(Text("Title", "Firmware upgrade")));
}

void TFirmwareUpgradeForm::Dispatch(TvgMessage& Message)
{
    if (Message.Msg == UM_TEXTS_CHANGED) ApplyTexts();
}

void TFirmwareUpgradeForm::ApplyTexts()
{
    Background->SetBinding("caption", TVariant(Text("Title", "Firmware upgrade")));
    OverallLabel1->SetText(Text("OverallProgress1", "Overall progress"));
    OkButton->SetText(Text("OkButton", "OK"));
    AbortButton->SetText(Text("AbortButton", "Abort"));
}

// Prepares a run but starts nothing. The list is kept by pointer, so the caller must keep it alive
// and unchanged until the dialog is closed. A failure throws and leaves no component and no folder
// behind in the members, so a later FormShow starts no run.
void TFirmwareUpgradeForm::InitUpgrade(const std::vector<TFirmwareToUpgrade>& list)
{
    // A run that is still prepared (never shown) is dropped with its folder.
    RemoveTempFolder();
    FUpgrader.reset();
    FRunActive = false;

    std::unique_ptr<IFirmwareUpdater> upgrader = CreateFirmwareUpdater();
    upgrader->MediaType = 0;
    // With "auto" the port is searched for; otherwise the preference is a path, or a name under
    // /dev: "ttyUSB0" becomes "/dev/ttyUSB0". A port whose existence cannot be checked counts as
    // missing.
    std::string port;
    if (EqualsNoCase(Preferences.ComPort, "auto"))
        FindInterfacePort(nullptr, port);
    else
        port = Preferences.ComPort;
    // A port that is not there is refused here, rather than flashing some other port.
    if (!port.empty() && port.front() != '/') port = "/dev/" + port;
    std::error_code ec;
    if (port.empty() || !std::filesystem::exists(port, ec)) throw ESetupError(0);
    upgrader->CommPort = port;
    upgrader->BaudRate = 38400;
    upgrader->Parity = 0;
    upgrader->ProtocolMode = 1;
    upgrader->FileXMLConf = CombinePath(ProgramDir(), "VELKO/DeviceDescription.xml");
    upgrader->PathLogging = Config.AppDataDir;
    upgrader->Logging = true;
    upgrader->PathCommonApplicationData = Config.ProductDataDir;
    upgrader->UICulture = TextHandler.LanguageCode;

    const uint64_t run = ++FRun;
    upgrader->OnProgressPackUpgrade = [this, run](int current, int total) {
        Deliver(run, [this, current, total] { UpgradeProgress(nullptr, current, total); });
    };
    upgrader->OnTraceActivity = [this, run](const std::string& description, int result) {
        Deliver(run, [this, description, result] { UpgradeActivity(nullptr, description, result); });
    };

    const int init = upgrader->Init();
    if (init != 0) throw ESetupError(init - 1);
    const std::string folder = CreateUniqueFolder(KnownFolder(FolderKind::Temp), "jek-firmware-");
    if (folder.empty() || !FolderExists(folder)) throw ESetupError(6);
    FFirmwareList = &list;
    FTempFolder = folder;
    FUpgrader = std::move(upgrader);
    FCurrentItem = 0;
}

// The gate for the component's events. Before FormShow and after FormHide nothing gets through;
// during a question events are queued in order, since handling one might open a second question or
// end the run behind the first.
void TFirmwareUpgradeForm::Deliver(uint64_t run, std::function<void()> event)
{
    if (run != FRun || !FRunActive) return;  // an event of a run that has ended
    if (FAsking > 0) {
        FHeld.push_back(std::move(event));
        return;
    }
    event();
}

void TFirmwareUpgradeForm::FormShow(TPersistent*)
{
    DeviceLabel1->SetText("");
    DeviceLabel2->SetText("");
    FActivityText.clear();
    OverallLabel2->SetText("");
    DeviceProgressBar->SetValue(0);
    OverallProgressBar->SetValue(0);
    AbortButton->SetVisible(true);
    OkButton->SetVisible(false);
    FCurrentItem = 0;
    FAborted = false;
    FFinished = false;
    FOkResult = mrOk;
    FHeld.clear();
    // Only here does a prepared run become active. Without one EndRun shows the OK button at once,
    // so that the dialog can be closed.
    FRunActive = FUpgrader != nullptr && FFirmwareList != nullptr;
    if (FRunActive)
        UpgradeTimer->SetEnabled(true);
    else
        EndRun();
}

void TFirmwareUpgradeForm::FormHide(TPersistent*)
{
    UpgradeTimer->SetEnabled(false);
    StopAbortBound();
    // Made inactive before the component is cleaned up, so that a report still on its way is
    // dropped. An exception from CleanUp is swallowed because the component must still be
    // released.
    FRunActive = false;
    FHeld.clear();
    RemoveTempFolder();
    if (FUpgrader) {
        try {
            FUpgrader->CleanUp();
        } catch (...) {
        }
    }
    FUpgrader.reset();
    FCurrentItem = 0;
}

void TFirmwareUpgradeForm::RemoveTempFolder()
{
    // Only the folder this run made, never anything the path might name otherwise.
    if (FTempFolder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(FTempFolder, ec);
    FTempFolder.clear();
}

void TFirmwareUpgradeForm::UpgradeTimerTimer(TPersistent*)
{
    UpgradeTimer->SetEnabled(false);
    if (!FRunActive || FFinished) return;
    const int records = RecordCount();
    // FCurrentItem counts from 1; 0 means that the first tick is still to come. The totals are set
    // up here, once a run, and the overall bar gets one unit for each firmware.
    if (FCurrentItem == 0) {
        FUpgradedCount = 0;
        FFailedCount = 0;
        OverallLabel2->SetText(
            Format("OverallProgress2", "Upgraded firmware: %d, failed: %d, remaining: %d", {0, 0, records}));
        OverallProgressBar->SetMax(float(records));
        OverallProgressBar->SetValue(0);
        FCurrentItem = 1;
        FDoneBytes = 0;
        FJobBytes = 0;
        for (const TFirmwareToUpgrade& f : *FFirmwareList) FJobBytes += f.size;
        FDoneTime = 0;
        ShowEstimatedTime(true);
    }
    // An abort confirmed between two firmware starts nothing more.
    if (FAborted) {
        EndRun();
        return;
    }
    if (FCurrentItem > records) return;

    const TFirmwareToUpgrade& f = (*FFirmwareList)[size_t(FCurrentItem - 1)];
    if (f.count <= 1)
        DeviceLabel1->SetText(Format("DeviceProgress1Fw", "Upgrading %s at address %d", {f.modelName, int(f.address)}));
    else
        DeviceLabel1->SetText(Format("DeviceProgress", "Upgrading %s at address %d (firmware %d/%d)",
                                     {f.modelName, int(f.address), int(f.index + 1), f.count}));
    DeviceLabel2->SetText(Text("Preparing", "Preparing..."));
    DeviceProgressBar->SetValue(0);
    FCurrentBytes = 0;
    // The new texts are drawn before the blocking work below.
    if (TWindowSystem* ws = TEventLoop::Instance().Windows()) ws->RepaintAll();

    try {
        const std::string name = EntryFileName(f.entry);
        if (name.empty()) {
            FailFirmware(6);
            return;
        }
        const std::string file = CombinePath(FTempFolder, name);
        const TEntryCopy copied = ExtractPackageEntry(f.package, f.entry, file);
        if (copied != TEntryCopy::Done) {
            FailFirmware(int(copied));
            return;
        }
        // A result of 0 only means that the firmware has started; its outcome arrives later
        // through UpgradeActivity. A failure to start goes there too, by FailFirmware, so it is
        // counted and asked about in the same way.
        const int result = FUpgrader->RunActionWithBooloaderVersion(f.kind, VersionText(f.applicationVersion),
                                                                    VersionText(f.bootLoaderVersion), file,
                                                                    f.objectCode, 248, f.address);
        if (result != 0) FailFirmware(result - 1);
    } catch (...) {
        FailFirmware(8);
    }
}

void TFirmwareUpgradeForm::FailFirmware(int index) { UpgradeActivity(nullptr, FirmwareErrorText(index), msgError); }

void TFirmwareUpgradeForm::UpgradeProgress(TPersistent*, int CurrentPack, int TotalPack)
{
    // Rejects reports outside the list. The pack test also rules out a total of 0, which would
    // divide by zero below.
    if (CurrentPack < 1 || CurrentPack > TotalPack || FCurrentItem < 1 || FCurrentItem > RecordCount()) return;
    const float part = float(CurrentPack) / float(TotalPack);
    DeviceProgressBar->SetValue(part);
    DeviceLabel2->SetText(FActivityText + FormatText(" (%.0f %%)", {double(part) * 100}));
    // The whole part of the bar counts the firmware already done, the fraction the running one:
    // with one done, pack 30 of 120 gives 1 + 0.25.
    OverallProgressBar->SetValue(std::floor(OverallProgressBar->Value()) + part);
    const TFirmwareToUpgrade& f = (*FFirmwareList)[size_t(FCurrentItem - 1)];
    // Multiplied in 64 bits before dividing, so that neither the product overflows nor the
    // fraction is lost: 60000 bytes at pack 30 of 120 give 15000.
    FCurrentBytes = uint64_t(f.size) * uint64_t(CurrentPack) / uint64_t(TotalPack);
    const int64_t now = DefaultClock().MonotonicMs();
    if (CurrentPack == 1) {
        FCurrentStartTick = now;
        FCurrentTime = 0;
    } else {
        FCurrentTime = now - FCurrentStartTick;
    }
    ShowEstimatedTime(false);
}

// Takes texts and outcomes, from the component and from FailFirmware. An info report only changes
// the text. An outcome is counted, its bytes and time go to the totals, and FCurrentItem moves on;
// after an abort it ends the run uncounted.
void TFirmwareUpgradeForm::UpgradeActivity(TPersistent*, const std::string& Description, int Result)
{
    FActivityText = Description;
    DeviceLabel2->SetText(Description);
    if (Result == msgInfo || FCurrentItem == 0 || FFinished) return;
    if (FAborted) {
        EndRun();
        return;
    }
    const int records = RecordCount();
    if (FCurrentItem > records) return;
    const TFirmwareToUpgrade& f = (*FFirmwareList)[size_t(FCurrentItem - 1)];
    if (Result == msgSuccess)
        ++FUpgradedCount;
    else
        ++FFailedCount;
    OverallLabel2->SetText(Format("OverallProgress2", "Upgraded firmware: %d, failed: %d, remaining: %d",
                                  {FUpgradedCount, FFailedCount, records - FCurrentItem}));
    OverallProgressBar->SetValue(float(FCurrentItem));
    if (Result == msgError) {
        const std::string question =
            f.count <= 1
                ? Format("UpgradeError1Fw",
                         "An error occurred upgrading firmware of %s at address %d.\nError: %s\n\nWould you like to "
                         "continue to upgrade other firmware?",
                         {f.modelName, int(f.address), Description})
                : Format("UpgradeError",
                         "An error occurred upgrading firmware %d/%d of %s at address %d.\nError: %s\n\nWould you "
                         "like to continue to upgrade other firmware?",
                         {int(f.index + 1), f.count, f.modelName, int(f.address), Description});
        const uint64_t run = FRun;
        const int answer = AskUser(1, mbYes | mbNo, question);
        if (run != FRun || !FRunActive) return;  // the dialog was closed meanwhile
        // The bytes not reached leave the job's total, and those reached count as done. With three
        // firmware of 1000 bytes, a failure of the first at 400 makes the total 2400 and done 400,
        // so 2000 remain for the other two.
        const uint64_t undone = f.size > FCurrentBytes ? f.size - FCurrentBytes : 0;
        FJobBytes = FJobBytes > undone ? FJobBytes - undone : 0;
        FDoneBytes += FCurrentBytes;
        // Without a Yes this jumps to the last firmware, so that the increment below passes the
        // end and the run ends.
        if (answer != mrYes) FCurrentItem = records;
    } else {
        FDoneBytes += f.size;
    }
    FCurrentBytes = 0;
    FDoneTime += FCurrentTime;
    FCurrentTime = 0;
    ++FCurrentItem;
    if (!FAborted && FCurrentItem <= records) {
        UpgradeTimer->SetEnabled(true);
        ShowEstimatedTime(false);
        return;
    }
    EndRun();
}

void TFirmwareUpgradeForm::EndRun()
{
    StopAbortBound();
    UpgradeTimer->SetEnabled(false);
    FFinished = true;
    AbortButton->SetVisible(false);
    OkButton->SetVisible(true);
    // An abort outweighs the counts. mrOk needs every firmware upgraded and at least one in the
    // list; a single failure, or a list cut short, gives mrCancel.
    FOkResult = FAborted ? mrAbort : (FUpgradedCount == RecordCount() && RecordCount() > 0 ? mrOk : mrCancel);
    ShowEstimatedTime(true);
}

// Scales the time spent by the bytes left: 400 bytes done in 10 s with 2000 left give 50 s. With
// reset it forgets the last estimate and clears the label, as a run starts and ends.
void TFirmwareUpgradeForm::ShowEstimatedTime(bool reset)
{
    if (reset) {
        gLastEstimate = NAN;
        gLastSecond = 0;
        EtcLabel->SetText("");
        return;
    }
    const uint64_t done = FDoneBytes + FCurrentBytes;
    const uint64_t remaining = FJobBytes > done ? FJobBytes - done : 0;
    if (remaining == 0 || done == 0) return;
    const int64_t elapsed = (FDoneTime + FCurrentTime) / 1000;
    // At most one new estimate for each second of transfer time. As gLastSecond starts at 0,
    // nothing is shown within the first second.
    if (elapsed == gLastSecond) return;
    gLastSecond = elapsed;
    const double estimate = double(remaining) * double(elapsed) / double(done);
    std::string part;
    // A time is shown only when it moved by less than 5 whole seconds: 50 after 54 is shown, 50
    // after 60 reads as still calculating. The first estimate finds NAN and is not shown either.
    // 125 s reads "2 min, 5 s".
    if (!std::isnan(gLastEstimate) && std::abs(std::trunc(estimate - gLastEstimate)) < 5) {
        const uint64_t s = uint64_t(estimate);
        if (s / 60 > 0)
            part = FormatText(" %u min, %u s", {unsigned(s / 60), unsigned(s % 60)});
        else if (s % 60 < 10)
            part = " < 10 s";
        else
            part = FormatText(" %u s", {unsigned(s % 60)});
    } else {
        // Appended, not " " + text: GCC 12 warns falsely of an overlapping copy in that insert.
        part = " ";
        part += Text("EtcCalculating", "calculating...");
    }
    gLastEstimate = estimate;
    EtcLabel->SetText(Text("Etc", "Estimated time of completion:") + " " + part);
}

int TFirmwareUpgradeForm::AskUser(int kind, uint16_t buttons, const std::string& text)
{
    // While the question is open the dialog takes no input, the step timer waits and the
    // component's events are kept for after the answer.
    TvgVisualObject* root = Root;
    const bool wasEnabled = root->Enabled();
    const bool timerWasOn = UpgradeTimer->Enabled();
    root->SetEnabled(false);
    UpgradeTimer->SetEnabled(false);
    // A count, not a flag: should a question open while another waits, the events stay held until
    // the last one is answered.
    ++FAsking;
    int result = mrNo;
    try {
        result = Ask(kind, buttons, text);
    } catch (...) {
        --FAsking;
        root->SetEnabled(wasEnabled);
        throw;
    }
    --FAsking;
    root->SetEnabled(wasEnabled);
    if (timerWasOn && FRunActive && !FFinished) UpgradeTimer->SetEnabled(true);
    // What came meanwhile is handled now, in order, unless another question holds it again.
    if (FAsking == 0 && !FHeld.empty())
        TEventLoop::Instance().Post([this, run = FRun] {
            // Runs from the event loop, after the caller has dealt with the answer:
            // UpgradeActivity has by then moved FCurrentItem on, so a held report is not charged
            // to the firmware that failed.
            if (run != FRun) return;
            while (!FHeld.empty() && FAsking == 0) {
                // Taken off the queue before it is called, because handling it may clear FHeld or
                // add to it.
                auto event = std::move(FHeld.front());
                FHeld.erase(FHeld.begin());
                if (FRunActive) event();
            }
        });
    return result;
}

// Only asks the component to stop; the run ends with the firmware's outcome, with the next tick
// when no firmware is running, or with the abort bound, whichever comes first.
void TFirmwareUpgradeForm::AbortButtonClick(TPersistent*)
{
    if (FAborted || FFinished) return;
    const int answer = AskUser(0, mbYes | mbNo,
                               Text("ConfirmAbort",
                                    "Aborting firmware upgrading procedure may cause module failure.\nAre "
                                    "you sure you want to abort upgrading procedure?"));
    if (answer != mrYes || FFinished || !FRunActive) return;
    // Set before StopUpgrade so that the outcome which follows ends the run instead of being
    // counted and asked about.
    FAborted = true;
    if (FUpgrader) FUpgrader->StopUpgrade();
    StartAbortBound();
}

// Ends the run kAbortBoundMs after a confirmed abort if no outcome has come by then, as the OK
// button stays hidden until EndRun. The weak reference and the run number make the callback do
// nothing once the form is freed or prepared again.
void TFirmwareUpgradeForm::StartAbortBound()
{
    StopAbortBound();
    TWeakRef<TFirmwareUpgradeForm> self(this);
    FAbortBound = TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + kAbortBoundMs, [self, run = FRun] {
        TFirmwareUpgradeForm* form = self.Get();
        if (!form || run != form->FRun) return;
        form->FAbortBound = 0;
        if (form->FRunActive && !form->FFinished) {
            if (form->FAsking > 0)
                form->FHeld.push_back([form] {
                    // Checked again when the queue is worked off: an outcome held before it may
                    // have ended the run already.
                    if (!form->FFinished) form->EndRun();
                });
            else
                form->EndRun();
        }
    });
}

void TFirmwareUpgradeForm::StopAbortBound()
{
    if (FAbortBound) TEventLoop::Instance().Remove(FAbortBound);
    FAbortBound = 0;
}

void TFirmwareUpgradeForm::OkButtonClick(TPersistent*)
{
    if (!FFinished) return;
    // Lets the close that follows pass through DoClose, which turns back a close without this
    // flag.
    FClosing = true;
    SetModalResult(FOkResult);
}

void TFirmwareUpgradeForm::CloseButtonClick(TPersistent*)
{
    // The visible button tells whether the run goes on, as EndRun hides it: closing asks for an
    // abort until then and acts as OK afterwards.
    if (AbortButton->Visible())
        AbortButtonClick(nullptr);
    else
        OkButtonClick(nullptr);
}

void TFirmwareUpgradeForm::DoClose(TCloseAction& Action)
{
    // Escape and the window's close request come here as a cancel; they act as the close element.
    if (FClosing) {
        FClosing = false;
        TvgForm::DoClose(Action);
        return;
    }
    // The close is refused and the close element's action posted, so that its question opens
    // outside the close handling. By then the form may be freed or no longer modal, hence both
    // checks.
    Action = caNone;
    TWeakRef<TFirmwareUpgradeForm> self(this);
    TEventLoop::Instance().Post([self] {
        if (TFirmwareUpgradeForm* form = self.Get(); form && form->Modal()) form->CloseButtonClick(nullptr);
    });
}
