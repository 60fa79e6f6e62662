#pragma once
// The main window: the one top-level window the user works in. It owns the style every page uses,
// runs the start sequence when first shown, hosts one page form at a time inside itself, imports
// and exports project files, asks about unsaved changes when it closes and restarts the program
// when asked. The pages of the other subsystems plug in through ShellPages.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModuleListSession.h"
#include "ProjectFile.h"
#include "SafeFormat.h"
#include "vg_form.h"

class TvgResources;
class TvgTimer;
class TvgCustomScene;
class TvgMessagePopup;
class TAppUpdaterThread;
class InstanceWindow;
struct TUpdateNotification;

// The updater thread, created and started by the start timer; null before.
extern TAppUpdaterThread* AppUpdaterThread;

// Application messages.
inline constexpr uint32_t UM_TEXTS_CHANGED = 0x8001, UM_UPDATE_NOTIFY = 0x8002;

// Message dialog kinds.
inline constexpr int mdWarning = 0, mdError = 1, mdInformation = 2, mdConfirmation = 3;
// Message dialog buttons: bit i of the set is button i.
inline constexpr uint16_t mbYes = 1 << 0, mbNo = 1 << 1, mbOK = 1 << 2, mbCancel = 1 << 3, mbAbort = 1 << 4,
                          mbRetry = 1 << 5, mbIgnore = 1 << 6, mbAll = 1 << 7, mbNoToAll = 1 << 8, mbYesToAll = 1 << 9,
                          mbHelp = 1 << 10;
// Not a button: Enter answers No. For questions whose Yes throws a user's work away (leaving unsaved
// edits, deleting), so that a hurried Enter keeps it.
inline constexpr uint16_t mbDefaultNo = 1 << 15;
// Modal results of the dialog's buttons (All, No to all and Yes to all as the dialog returns them).
inline constexpr int mrDlgAll = 12, mrDlgNoToAll = 13, mrDlgYesToAll = 14;

struct TMessageButton {
    const char* Key;      // text key in section "Common"
    const char* Default;  // English caption
    int ModalResult;
};
// The eleven buttons, by bit.
extern const TMessageButton kMessageButtons[11];
// The button (bit number) that answers Enter and the one that answers Esc; -1 when none.
int DefaultButtonOf(uint16_t buttons);
int CancelButtonOf(uint16_t buttons);
// The style resource of a kind's icon.
const char* MessageIconStyle(int kind);

// What the pages of the other subsystems give the shell. Each hook prepares its page and shows it
// with ShowPage; a menu entry whose hook is empty is disabled.
struct TShellPages {
    std::function<void()> ShowSettings;  // settings page, tab 0, fresh update check
    std::function<void()> ShowView;      // live view
    std::function<void()> ShowAlarms;    // alarms page
    std::function<TReadResult()> ReadFieldStructure;
    std::function<TSessionResult(TSessionMode mode, bool autoContinue)> StartModuleList;  // ShowFirstTab + BeginSession
    std::function<void()> ShowModuleList;
    std::function<void(bool online)> ShowLinks;
    std::function<void(bool online)> ShowModuleSets;
    // Extra forms created by the entry point after the shell's own, in creation order.
    std::vector<std::function<TvgForm*(TComponent* owner)>> CreateForms;
};
extern TShellPages ShellPages;

// A file dialog request: in, the folder, preset name, filter and default extension; out, the path.
struct TFileDialogRequest {
    bool Save = false;
    std::string Folder;
    std::string FileName;
    std::string Filter;
    std::string DefaultExt = "xml";
    std::string Path;  // the chosen file
};
// The file dialog: true with Path set when the user chose a file, false when cancelled.
using TFileDialogHook = std::function<bool(TFileDialogRequest&)>;
extern TFileDialogHook FileDialogHook;

class TMainForm : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TMainForm(TComponent* AOwner);
    ~TMainForm() override;

    TvgResources* vgResources = nullptr;
    TvgTimer* StartTimer = nullptr;
    TvgTimer* UpdateNotifyTimer = nullptr;
    TFileDialogRequest OpenDialog;
    TFileDialogRequest SaveDialog;

    TvgForm* CurrentPage = nullptr;
    TvgCustomScene* CurrentScene = nullptr;
    std::string StartupError;

    void ShowPage(TvgCustomScene* Scene);
    void ShowMenu();
    void ShowSettings();
    bool ImportXmlDialog();
    void ImportXml(const std::string& Path);
    bool ExportXml();
    // Builds and runs the modal message popup over the current page; the modal result. Selectable,
    // when given, is shown below the text as a line the user can select and copy.
    int MessageDialog(int Kind, uint16_t Buttons, const std::string& Text, const std::string& Selectable = {});
    // The popup while a message dialog runs (for tests), nullptr otherwise.
    TvgMessagePopup* MessagePopup() const { return FMessagePopup; }

    void Dispatch(TvgMessage& Message) override;
    void ApplyTexts();

    // Event handlers.
    void FormShow(TPersistent* Sender);
    void StartTimerTimer(TPersistent* Sender);
    void FormClose(TPersistent* Sender, TCloseAction& Action);
    void UpdateNotifyTimerTimer(TPersistent* Sender);

    // Update notices of the vendor's programs; 0 when the notice was handled.
    int32_t WMCopyData(uint32_t DwData, const std::vector<uint8_t>& Data);
    int32_t ForceSoftwareCheck(const TUpdateNotification& Record);
    int32_t ForceFirmwareState(const TUpdateNotification& Record);

    // The close went on with the restart asked for: the entry point starts the program again once
    // the window has closed.
    bool RestartPending = false;
    // Asks what closing would ask (the project's save question); true when the close may go on.
    bool CloseQuery();
    // Set once the close was agreed to: the next close asks nothing more.
    bool CloseSettled = false;
    // A close asked from outside the window's controls: a quit signal, or the window manager's close
    // while a field job runs. During a job the job is asked to stop before its next module and the
    // close follows once the wait has ended (FieldWorkEnded); otherwise the close runs now. A close
    // refused leaves the next signal asking again.
    void CloseFromOutside();
    // The outermost wait for field work has ended: the close asked meanwhile runs now.
    void FieldWorkEnded();
    // A close waits for the running field job.
    bool EndingAfterJob() const { return FCloseAfterJob; }
    // Told when a close starts to wait for the running field job (the job's band says so).
    std::function<void()> OnEndingAfterJob;
    // A program update installs: the pages wait (no other page is shown) and the window stays open
    // until it has ended.
    static bool InstallRunning();

protected:
    void DoClose(TCloseAction& Action) override;

private:
    void StartSequence();
    // The question about a changed project before something would lose it (closing, importing
    // another): true when it may go on (saved, not wanted, or nothing to ask).
    bool UnsavedChangesSettled();
    bool FShown = false;
    // The bundle's style as read ahead by the constructor (none when it could not be read), and
    // whether the start sequence's read of the bundle got as far as its style.
    std::optional<std::string> FEarlyStyle;
    bool FStyleReached = false;
    bool FLastExportOk = false;
    // The project file as this program last read or wrote it.
    TProjectFileStamp FProjectFileStamp;
    // Saving over the project's own file that another program changed meanwhile: asks whether to
    // write over that change; true when the save may go on.
    bool OverwriteSettled(const std::string& Path);
    bool FCloseAfterJob = false;
    TvgMessagePopup* FMessagePopup = nullptr;
    // Where the other programs' notices arrive; opened with the window.
    std::unique_ptr<InstanceWindow> FInstance;
    // Last values the notification timer sent: the combined update flag and the firmware-file state.
    int FLastCombined = -1;
    int FLastFirmware = -1;
};

extern TMainForm* MainForm;

// An error dialog (kind error, button OK) with the formatted text; the result.
int ShowError(TMainForm* Form, const TFormatText& Format, const std::vector<TFormatArg>& Args = {});
int ShowError(TMainForm* Form, std::string_view Format, const std::vector<TFormatArg>& Args = {});
// A question (kind confirmation) with the caller's buttons; the result.
int AskQuestion(TMainForm* Form, uint16_t Buttons, const TFormatText& Format, const std::vector<TFormatArg>& Args = {});
int AskQuestion(TMainForm* Form, uint16_t Buttons, std::string_view Format, const std::vector<TFormatArg>& Args = {});
// A translated text with its English default, ready for the formatter.
TFormatText UiFormat(std::string_view Section, std::string_view Key, std::string_view Default);
