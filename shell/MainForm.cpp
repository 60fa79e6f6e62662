#include "MainForm.h"

#include <filesystem>
#include <stdexcept>

#include "AppUpdaterThread.h"
#include "Clock.h"
#include "Config.h"
#include "EventLoop.h"
#include "FieldJob.h"
#include "FormattedHintWindow.h"
#include "HeldPageTimers.h"
#include "InstanceMessages.h"
#include "MenuForm.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "ProjectFile.h"
#include "QuitSignals.h"
#include "ShellApp.h"
#include "SplashForm.h"
#include "Startup.h"
#include "UiTextHandler.h"
#include "Window.h"
#include "vg_filedialog.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_timer.h"

TMainForm* MainForm = nullptr;
TAppUpdaterThread* AppUpdaterThread = nullptr;
TShellPages ShellPages;
TFileDialogHook FileDialogHook;

namespace {
// The one hint window of the program.
TFormattedHintWindow& HintWindow()
{
    static TFormattedHintWindow window;
    return window;
}
}  // namespace

const TClassInfo& TMainForm::StaticClassInfo()
{
    static const TClassInfo info("TMainForm", &TvgForm::StaticClassInfo(), TComponent::Factory<TMainForm>());
    return info;
}

TMainForm::TMainForm(TComponent* AOwner) : TvgForm(AOwner)
{
    MainForm = this;
    ClearFieldStop();  // a window closed before (in the same process) leaves the field free again
    BindHandler("FormShow", &TMainForm::FormShow);
    BindHandler("FormClose", &TMainForm::FormClose);
    vgResources = new TvgResources(this);
    vgResources->SetName("vgResources");
    StartTimer = new TvgTimer(this);
    StartTimer->SetName("StartTimer");
    StartTimer->SetEnabled(false);
    StartTimer->SetInterval(100);
    StartTimer->SetOnTimer([this](TPersistent* s) { StartTimerTimer(s); });
    UpdateNotifyTimer = new TvgTimer(this);
    UpdateNotifyTimer->SetName("UpdateNotifyTimer");
    UpdateNotifyTimer->SetEnabled(false);
    UpdateNotifyTimer->SetInterval(1000);
    UpdateNotifyTimer->SetOnTimer([this](TPersistent* s) { UpdateNotifyTimerTimer(s); });
    OpenDialog.Save = false;
    SaveDialog.Save = true;
    OpenDialog.Filter = SaveDialog.Filter = "XML files (*.xml)|*.XML|Any file (*.*)|*.*";

    // The start-up steps hand the bundle's model table and style to their holders here.
    StartupHooks.LoadModelTable = [](const std::string& text) { ModuleModels.Load(text); };
    StartupHooks.ScanFirmwarePackages = [](const std::string& folder) { ModuleModels.ScanFirmwarePackages(folder); };
    StartupHooks.LoadStyle = [this](const std::string& text) {
        FStyleReached = true;
        // The same text read ahead is in place already: setting it again would restyle every page.
        if (!FEarlyStyle || text != *FEarlyStyle) vgResources->Resource().SetTextStr(text);
        FEarlyStyle.reset();
        if (!vgResources->Root()) throw std::runtime_error("the GUI style does not read: " + vgResources->ReadError());
    };
    // The bundle's style goes in before any page is built: each page takes its looks from it as it
    // is built, not the default ones first and the bundle's over them when the start sequence reads
    // the bundle. What fails here fails again in the start sequence, which reports it.
    try {
        if (auto style = ReadBundleStyle()) {
            vgResources->Resource().SetTextStr(*style);
            FEarlyStyle = std::move(style);
        }
    } catch (const std::exception&) {
        FEarlyStyle.reset();
    }
    TextHandler.OnTextsChanged = [] {
        TvgMessage m;
        m.Msg = UM_TEXTS_CHANGED;
        BroadcastToForms(m);
    };
    // Notices of the other programs reach the window through the GUI loop, from the moment it exists.
    TEventLoop* loop = &TEventLoop::Instance();
    SetInstancePoster([loop](std::function<void()> task) { loop->Post(std::move(task)); });
    FInstance = std::make_unique<InstanceWindow>(
        kMainWindowClass, "JEK Configurator", [this](const InstanceMessage& m) { return WMCopyData(m.Tag, m.Data); });
    FInstance->Open();
    // The process locale stays as it is: numbers on screen are formatted for the user explicitly.
    if (TWindowSystem* ws = TEventLoop::Instance().Windows()) {
        ws->SetHintPresenter(HintWindow().Presenter());
        ws->HintPause = 150;
        ws->HintHidePause = 60000;
    }
}

TMainForm::~TMainForm()
{
    FInstance.reset();
    SetInstancePoster(nullptr);
    if (AppUpdaterThread) {
        AppUpdaterThread->Terminate();
        AppUpdaterThread->WaitFor();
        AppUpdaterThread = nullptr;
    }
    HintWindow().HideHint();
    if (TWindowSystem* ws = TEventLoop::Instance().Windows()) ws->SetHintPresenter({});
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::Dispatch(TvgMessage& Message)
{
    if (Message.Msg == UM_TEXTS_CHANGED) ApplyTexts();
}

void TMainForm::ApplyTexts()
{
    SetCaption(Config.Vendor + " - " + Config.ProductName);
    // The other programs find this window by its caption's vendor prefix.
    if (FInstance) FInstance->SetCaption(Caption());
    OpenDialog.Filter = SaveDialog.Filter =
        TextHandler.GetText("Procedures", "DialogsFileFilter", "XML files (*.xml)|*.XML|Any file (*.*)|*.*");
}

void TMainForm::FormShow(TPersistent*)
{
    if (FShown) return;
    FShown = true;
    StartSequence();
}

void TMainForm::StartSequence()
{
    std::string error;
    FStyleReached = false;
    if (LoadResourceDll(error)) {
        if (LoadConfig()) LoadPreferences();
    } else {
        StartupError = error;
        // A bundle that failed before its style leaves the default looks, as if nothing had been
        // read ahead.
        if (!FStyleReached && FEarlyStyle) vgResources->Resource().SetTextStr("");
    }
    FEarlyStyle.reset();
    ParseCommandLine(ShellArguments());
    if (!CmdLineSwitches.NoSplash && SplashForm) {
        TEventLoop& loop = TEventLoop::Instance();
        Clock& clock = DefaultClock();
        // The main window stays unmapped behind the splash: it has nothing to show before its
        // first page is in, and would only stand black beneath it.
        if (Window()) Window()->Hide();
        SplashForm->Show();
        const int64_t until = clock.MonotonicMs() + TSplashForm::kShowMs;
        const auto wake = loop.Add(until, [] {});
        loop.RunUntil([&] { return clock.MonotonicMs() >= until; });
        loop.Remove(wake);
        SplashForm->Hide();
        if (Window() && Visible()) Window()->Show();
    }
    StartTimer->SetEnabled(true);
    if (!CmdLineSwitches.Xml.empty()) {
        try {
            ImportXml(CmdLineSwitches.Xml);
        } catch (const std::exception& e) {
            StartupError = e.what();
        }
    }
    if (MenuForm) {
        MenuForm->Reset();
        ShowPage(MenuForm->Scene);
    }
}

void TMainForm::StartTimerTimer(TPersistent*)
{
    StartTimer->SetEnabled(false);
    if (!StartupError.empty()) {
        ShowError(this, "%s", {StartupError});
        TEventLoop::Instance().Quit(1);
        return;
    }
    AppUpdaterThread = GetAppUpdaterThread(!CmdLineSwitches.NoSwUpdate, !CmdLineSwitches.NoExUpdate);
    AppUpdaterThread->Start();
    UpdateNotifyTimer->SetEnabled(true);
    if (MenuForm) MenuForm->OpenStartPage(CmdLineSwitches.Start);
}

void TMainForm::UpdateNotifyTimerTimer(TPersistent*)
{
    if (!AppUpdaterThread) return;
    const int32_t status = AppUpdaterThread->SoftwareUpdater().Status;
    const int32_t state = AppUpdaterThread->ExtraCompUpdater().State;
    // Checking (3) and downloading (100 and above) say nothing yet.
    int program = -1;
    if (status == 4)
        program = 1;
    else if (status <= 2)
        program = 0;
    const int firmware = state == 2 ? 1 : -1;
    int combined = -1;
    for (int v : {program, firmware})
        if (v > 0) combined = 1;
    // Only ever "show": an update once announced stays announced, even when the installer goes.
    if (combined == 1 && combined != FLastCombined) {
        FLastCombined = combined;
        TvgMessage m;
        m.Msg = UM_UPDATE_NOTIFY;
        m.WParam = 1;
        m.LParam = 1;
        BroadcastToForms(m);
    }
    if (state != FLastFirmware) {
        FLastFirmware = state;
        TvgMessage m;
        m.Msg = UM_UPDATE_NOTIFY;
        m.WParam = 2;
        m.LParam = state;
        BroadcastToForms(m);
    }
}

int32_t TMainForm::WMCopyData(uint32_t DwData, const std::vector<uint8_t>& Data)
{
    DebugPrint("WM_COPYDATA: %u", DwData);
    const auto record = TUpdateNotification::Decode(Data);  // exactly 540 bytes or nothing
    if (!record) return 1;
    if (DwData == CD_SOFTWARE_NOTIFICATION) return ForceSoftwareCheck(*record);
    if (DwData == CD_EXTRA_NOTIFICATION && record->SoftwareState == 0) return ForceFirmwareState(*record);
    return 1;
}

int32_t TMainForm::ForceSoftwareCheck(const TUpdateNotification& Record)
{
    DebugPrint("WM_COPYDATA (SW) from %u to %u: %d", static_cast<uint32_t>(Record.SenderProductId),
               static_cast<uint32_t>(Record.TargetProductId), Record.SoftwareState);
    if (Record.SenderProductId == Config.ProductId || Record.TargetProductId != Config.ProductId ||
        (Record.SoftwareState != 2 && Record.SoftwareState != 4))
        return 0;
    DebugPrint("  `------> forceCheck");
    // A notice before the start timer has made the updater finds nothing to ask: the first cycle
    // checks anyway.
    if (AppUpdaterThread) AppUpdaterThread->SoftwareUpdater().SetRequest(3, 0);
    return 0;
}

int32_t TMainForm::ForceFirmwareState(const TUpdateNotification& Record)
{
    DebugPrint("WM_COPYDATA (FW) from %u to %u: %d", static_cast<uint32_t>(Record.SenderProductId),
               static_cast<uint32_t>(Record.TargetProductId), Record.FirmwareState);
    if (!AppUpdaterThread || Record.TargetProductId != Config.ProductId) return 0;
    TExtraCompUpdater& updater = AppUpdaterThread->ExtraCompUpdater();
    const int32_t state = Record.FirmwareState;
    if (state != 2 && !(state == 1 && updater.State != 2)) return 0;
    DebugPrint("  `------> forceState");
    updater.AdoptState(state);
    return 0;
}

bool TMainForm::InstallRunning()
{
    return AppUpdaterThread && AppUpdaterThread->SoftwareUpdater().InstallState == TSoftwareUpdater::Installing;
}

void TMainForm::ShowPage(TvgCustomScene* Scene)
{
    // Edits made on another page while the update installs would be lost when the new version
    // takes over: the settings page stays until the install has ended.
    if (!Scene || InstallRunning()) return;
    auto* page = dynamic_cast<TvgForm*>(Scene->Owner());
    if (!page || page == CurrentPage) return;
    page->SetBorderStyle(bsNone);
    page->SetParentForm(this);
    page->SetBounds(0, 0, ClientWidth(), ClientHeight());
    page->Show();
    if (TWindow* w = page->Window()) w->SetFocus();
    // The page left keeps no focus: the control that left it (a header button, a menu entry) would
    // show its ring and take the first key when the page comes back.
    if (CurrentScene && CurrentScene != Scene) CurrentScene->SetFocused(nullptr);
    if (CurrentPage) CurrentPage->Hide();
    CurrentScene = Scene;
    CurrentPage = page;
    // A page opens with the keyboard on its first control; the header's buttons (and the icons
    // beside them) only when it has none.
    if (!Scene->GetFocused()) {
        auto inHeader = [](TvgVisualObject* o) {
            for (TvgObject* p = o; p; p = p->Parent())
                for (const char* name :
                     {"BackButton", "HomeButton", "AppUpdateButton", "TopIconsLayout", "HeaderIconsLayout"})
                    if (p->Name() == name) return true;
            return false;
        };
        if (!Scene->FocusFirst([&](TvgVisualObject* o) { return !inHeader(o); })) Scene->FocusFirst();
    }
}

void TMainForm::ShowMenu()
{
    if (!MenuForm) return;
    MenuForm->Reset();
    ShowPage(MenuForm->Scene);
}

void TMainForm::ShowSettings()
{
    if (ShellPages.ShowSettings) ShellPages.ShowSettings();
}

namespace {
void PresetDialog(TFileDialogRequest& d)
{
    if (!ProjectData.ProjectFile.empty()) {
        const std::filesystem::path p(ProjectData.ProjectFile);
        d.Folder = p.parent_path().string();
        d.FileName = p.filename().string();
    } else {
        d.Folder = Preferences.DataDir;
        d.FileName.clear();
    }
    d.Path.clear();
}

// The file dialog's words in the chosen language.
TvgFileDialogTexts FileDialogTexts()
{
    const TUiTextHandler& t = TextHandler;
    TvgFileDialogTexts w;
    w.Home = t.GetText("Common", "FileDialogHome", w.Home);
    w.Documents = t.GetText("Common", "FileDialogDocuments", w.Documents);
    w.ProgramData = t.GetText("Common", "FileDialogProgramData", w.ProgramData);
    w.ProgramFolder = t.GetText("Common", "FileDialogProgramFolder", w.ProgramFolder);
    w.NameLabel = t.GetText("Common", "FileDialogName", w.NameLabel);
    w.Open = t.GetText("Common", "FileDialogOpen", w.Open);
    w.Save = t.GetText("Common", "FileDialogSave", w.Save);
    w.Cancel = t.GetText("Common", "FileDialogCancel", w.Cancel);
    w.Yes = t.GetText("Common", "FileDialogYes", w.Yes);
    w.No = t.GetText("Common", "FileDialogNo", w.No);
    w.UpFolder = t.GetText("Common", "FileDialogUpFolder", w.UpFolder);
    w.AllFiles = t.GetText("Common", "FileDialogAllFiles", w.AllFiles);
    w.FolderUnreadable = t.GetText("Common", "FileDialogFolderUnreadable", w.FolderUnreadable);
    w.NoName = t.GetText("Common", "FileDialogNoName", w.NoName);
    w.FileMissing = t.GetText("Common", "FileDialogFileMissing", w.FileMissing);
    w.FileUnreadable = t.GetText("Common", "FileDialogFileUnreadable", w.FileUnreadable);
    w.FolderNotWritable = t.GetText("Common", "FileDialogFolderNotWritable", w.FolderNotWritable);
    w.AskReplace = t.GetText("Common", "FileDialogAskReplace", w.AskReplace);
    return w;
}

// The page under the file dialog is dimmed and takes no input, as under a message box; its state
// comes back however the dialog ends.
bool RunFileDialog(TvgCustomScene* Page, TFileDialogRequest& Request)
{
    const TDisabledPage disabled(Page);
    vgFileDialogTexts() = FileDialogTexts();
    return FileDialogHook(Request);
}
}  // namespace

bool TMainForm::ImportXmlDialog()
{
    // Another project replaces this one: unsaved changes are asked about first, as on closing.
    if (!FileDialogHook || !UnsavedChangesSettled()) return false;
    PresetDialog(OpenDialog);
    if (const THeldPageTimers held(CurrentPage); !RunFileDialog(CurrentScene, OpenDialog)) return false;
    try {
        ImportXml(OpenDialog.Path);
    } catch (const std::exception& e) {
        ShowError(this, UiFormat("Procedures", "ImportError", "An error occurred importing XML file.\n%s"), {e.what()});
    }
    return true;
}

void TMainForm::ImportXml(const std::string& Path)
{
    // The project changes only when the whole file reads; the file name follows the project.
    LoadProjectFile(ModuleSets, Path, &FProjectFileStamp);
    ProjectData.ProjectFile = Path;
}

bool TMainForm::OverwriteSettled(const std::string& Path)
{
    if (ProjectData.ProjectFile.empty()) return true;
    std::error_code ignored;
    if (std::filesystem::weakly_canonical(Path, ignored) !=
        std::filesystem::weakly_canonical(ProjectData.ProjectFile, ignored))
        return true;  // another file: the file dialog asked before replacing it
    const TProjectFileStamp now = ProjectFileStampOf(Path);
    if (!now.Exists || now == FProjectFileStamp) return true;
    // Enter keeps the other program's change: writing over it is the choice that loses work.
    const int answer =
        AskQuestion(this, mbYes | mbNo | mbDefaultNo,
                    UiFormat("Procedures", "AskOverwriteChangedProject",
                             "The project file\n%s\nwas changed by another program since it was opened or saved "
                             "here.\nYes writes this project over it; No keeps the file's change and saves nothing."),
                    {Path});
    return answer == mrYes;
}

bool TMainForm::ExportXml()
{
    FLastExportOk = false;
    PresetDialog(SaveDialog);
    if (!FileDialogHook) return false;
    if (const THeldPageTimers held(CurrentPage); !RunFileDialog(CurrentScene, SaveDialog)) return false;
    std::string path = SaveDialog.Path;
    if (!std::filesystem::path(path).has_extension()) path += ".xml";
    if (!OverwriteSettled(path)) return true;
    try {
        SaveProjectFile(ModuleSets, path, &FProjectFileStamp);
        ProjectData.ProjectFile = path;
        FLastExportOk = true;
    } catch (const std::exception& e) {
        ShowError(this, UiFormat("Procedures", "ExportError", "An error occurred exporting XML file.\n%s"), {e.what()});
    }
    return true;
}

bool TMainForm::UnsavedChangesSettled()
{
    if (!ModuleSets.Modified || CmdLineSwitches.NoExitQuestion) return true;
    const TFormatText question =
        ModuleSets.LoadedFromFile
            ? UiFormat("Procedures", "AskSaveProject", "Do you want to save project to\n%s?")
            : UiFormat("Procedures", "AskExportProject", "Do you want to export project to a file?");
    const int answer = AskQuestion(this, mbYes | mbNo | mbCancel, question, {ProjectData.ProjectFile});
    if (answer == mrCancel) return false;
    // A save that was cancelled or failed goes no further: what comes next would lose the project.
    return answer != mrYes || (ExportXml() && FLastExportOk);
}

void TMainForm::FormClose(TPersistent*, TCloseAction& Action)
{
    // An install is never cut short (a half-installed package is worse): the window stays and the
    // user is told what comes next.
    if (InstallRunning()) {
        MessageDialog(mdInformation, mbOK,
                      FormatText(UiFormat("SW Info", "SwUpdateInstallingClose",
                                          "%s %s is being installed and the program stays open until the "
                                          "installation has ended.\nThen the new version starts; if the "
                                          "installation fails, this version keeps running and says why."),
                                 {Config.ProductName, AppUpdaterThread->SoftwareUpdater().GetAvailableVersion(0)}));
        Action = caNone;
        return;
    }
    if (!CloseSettled && ModuleSets.Modified && !CmdLineSwitches.NoExitQuestion) {
        if (!UnsavedChangesSettled()) {
            Action = caNone;
            return;
        }
        Action = caFree;
    }
    if (Action == caNone) return;
    // Leaving the program leaves the online page too: the field is polled no more once the window
    // goes (stopping a loop that does not run does nothing).
    ModuleSets.StopVariablesLoop();
    if (ProjectData.Restart) RestartPending = true;
}

bool TMainForm::CloseQuery()
{
    TCloseAction action = caFree;
    FormClose(this, action);
    return action != caNone;
}

void TMainForm::CloseFromOutside()
{
    TEventLoop& loop = TEventLoop::Instance();
    if (TWindowSystem* ws = loop.Windows(); ws && ws->Busy()) {
        // Cut off now, a module could be left half written and the port held by a process without a
        // window: the job stops before its next module instead, and the close follows.
        if (!FCloseAfterJob) {
            FCloseAfterJob = true;
            RequestFieldStop();
            if (OnEndingAfterJob) OnEndingAfterJob();
        }
        return;
    }
    Close();
    if (!loop.Quitting()) TQuitSignals::Rearm();
}

void TMainForm::FieldWorkEnded()
{
    if (!FCloseAfterJob) return;
    FCloseAfterJob = false;
    Close();
    if (TEventLoop::Instance().Quitting()) return;
    // Kept open after all (the project's question was cancelled): the field may be used again.
    ClearFieldStop();
    TQuitSignals::Rearm();
}

void TMainForm::DoClose(TCloseAction& Action)
{
    TvgForm::DoClose(Action);
    // The program ends: a job a page would still start on its way out (a read-back, a read of the
    // values) must not keep the port, unseen, after the window has gone.
    if (Action != caNone) RequestFieldStop();
    // The entry point frees every form once the loop has ended, in the reverse order of creation.
    if (Action == caFree) Action = caHide;
}

// ---- message dialogs

const TMessageButton kMessageButtons[11] = {
    {"buttonYes", "Yes", 6},
    {"buttonNo", "No", 7},
    {"buttonOk", "OK", 1},
    {"buttonCancel", "Cancel", 2},
    {"buttonAbort", "Abort", 3},
    {"buttonRetry", "Retry", 4},
    {"buttonIgnore", "Ignore", 5},
    {"buttonAll", "All", 12},
    {"buttonNoToAll", "No to all", 13},
    {"buttonYesToAll", "Yes to all", 14},
    {"buttonHelp", "Help", 0},
};

int DefaultButtonOf(uint16_t b)
{
    if ((b & mbDefaultNo) && (b & mbNo)) return 1;
    if (b & mbOK) return 2;
    if (b & mbYes) return 0;
    if (b & mbRetry) return 5;
    return -1;
}

int CancelButtonOf(uint16_t b)
{
    if (b & mbCancel) return 3;
    if (b & mbNo) return 1;
    if (b & mbOK) return 2;
    return -1;
}

const char* MessageIconStyle(int kind)
{
    switch (kind) {
    case mdWarning: return "iconwarning";
    case mdError: return "iconerror";
    case mdInformation: return "iconinformation";
    default: return "iconconfirmation";
    }
}

TFormatText UiFormat(std::string_view Section, std::string_view Key, std::string_view Default)
{
    return {TextHandler.GetText(Section, Key, Default), std::string(Default)};
}

int ShowError(TMainForm* Form, const TFormatText& Format, const std::vector<TFormatArg>& Args)
{
    return Form ? Form->MessageDialog(mdError, mbOK, FormatText(Format, Args)) : 0;
}

int ShowError(TMainForm* Form, std::string_view Format, const std::vector<TFormatArg>& Args)
{
    return Form ? Form->MessageDialog(mdError, mbOK, FormatText(Format, Args)) : 0;
}

int AskQuestion(TMainForm* Form, uint16_t Buttons, const TFormatText& Format, const std::vector<TFormatArg>& Args)
{
    return Form ? Form->MessageDialog(mdConfirmation, Buttons, FormatText(Format, Args)) : 0;
}

int AskQuestion(TMainForm* Form, uint16_t Buttons, std::string_view Format, const std::vector<TFormatArg>& Args)
{
    return Form ? Form->MessageDialog(mdConfirmation, Buttons, FormatText(Format, Args)) : 0;
}
