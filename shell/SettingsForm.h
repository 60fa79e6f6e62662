#pragma once
// The settings page: the program's version and the program updater's state, the downloaded update
// with its release notes, the restart asked for by new firmware files, and the language and serial
// port choices stored in the user's settings.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "vg_form.h"

class TvgScene;
class TvgBackground;
class TvgPathButton;
class TvgPathPanel;
class TvgLabel;
class TvgLayout;
class TvgNonVGLayout;
class TvgStringComboBox;
class TvgTabControl;
class TvgTabItem;
class TvgTimer;
class TvgVisualObject;
class TReleaseNotesView;

class TSettingsForm : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TSettingsForm(TComponent* AOwner);
    ~TSettingsForm() override;

    // The page's controls are found through it by name.
    TvgScene* Scene = nullptr;

    TvgTimer* UpdateTimer = nullptr;
    // Watches an install that runs, whichever page is shown.
    TvgTimer* InstallTimer = nullptr;

    // The next display of the information tab asks the program updater for a check.
    bool ForceCheck = false;
    // Design positions of the rows that move up when rows above them are hidden.
    float BottomTop = 0;
    float FwUpdateTop = 0;
    // The program updater's status last shown, program-wide.
    static inline int ShownStatus = -1;

    void ShowTab(int Index, bool Keep);
    void Dispatch(TvgMessage& Message) override;
    void ApplyTexts();

    // While an install runs the page's way out and its settings wait; after a failure they are back
    // as they were.
    void HoldForInstall(bool Hold);
    bool SaveEnabledBeforeInstall = false;

    // The state row's text for a status; nothing for the statuses that keep the text shown.
    static std::optional<std::string> StateText(int Status, bool Failed, const std::string& ErrorText,
                                                const std::string& ReadyVersion);
    // The port choices: "Auto" (with the Interface's port when one was found), then the present
    // ports ("Name=Description" lines) sorted by name without regard to case.
    static std::vector<std::string> PortItems(std::vector<std::string> Ports);
    // The item to select for the stored port: 0 for "auto" in any case, the item of the same name,
    // else -1.
    static int PortItemIndex(const std::vector<std::string>& Items, const std::string& Stored);

    // The style sheet added to every loaded release-notes page.
    static constexpr const char* kNotesStyle = "html {font-family:\"Verdana\"}";

private:
    TvgBackground* Root = nullptr;
    TvgPathButton* BackButton = nullptr;
    TvgPathButton* HomeButton = nullptr;
    TvgLabel* HeaderTitleLabel = nullptr;
    TvgVisualObject* TopIconsLayout = nullptr;
    TvgPathButton* AppUpdateButton = nullptr;
    TvgTabControl* TabControl = nullptr;
    TvgTabItem* SwInfoTabItem = nullptr;
    TvgTabItem* SwUpdateNotesTabItem = nullptr;
    TvgLayout* SwInfoLayout = nullptr;
    TvgLabel* VersionTagLabel = nullptr;
    TvgLabel* VersionLabel = nullptr;
    TvgLayout* SwUpdate1Layout = nullptr;
    TvgPathPanel* SwUpdateIconCheckingPanel = nullptr;
    TvgPathPanel* SwUpdateIconResultOkPanel = nullptr;
    TvgPathPanel* SwUpdateIconResultKoPanel = nullptr;
    TvgLabel* SwUpdateStateLabel = nullptr;
    TvgLayout* SwUpdate2Layout = nullptr;
    TvgPathButton* SwUpdateInstallButton = nullptr;
    TvgLabel* SwUpdateNotesLabel = nullptr;
    TvgLayout* FwUpdateLayout = nullptr;
    TvgPathPanel* FwUpdateStateIconPanel = nullptr;
    TvgLabel* FwUpdateStateLabel = nullptr;
    TvgPathButton* RestartButton = nullptr;
    TvgLayout* SwInfoBottomLayout = nullptr;
    TvgLabel* LanguageLabel = nullptr;
    TvgLabel* ComPortLabel = nullptr;
    TvgStringComboBox* LanguageComboBox = nullptr;
    TvgStringComboBox* ComPortComboBox = nullptr;
    TvgPathButton* SwInfoSaveButton = nullptr;
    TvgLayout* SwUpdateNotesLayout = nullptr;
    TvgNonVGLayout* SwUpdateNotesNonVGLayout = nullptr;
    TReleaseNotesView* SwUpdateNotesWebBrowser = nullptr;

    // Handlers, bound to the layout's form and objects when the form is created.
    void FormCreate(TPersistent* Sender);
    void FormShow(TPersistent* Sender);
    void FormHide(TPersistent* Sender);
    void BackButtonClick(TPersistent* Sender);
    void HomeButtonClick(TPersistent* Sender);
    void TabControlChange(TPersistent* Sender);
    void UpdateTimerTimer(TPersistent* Sender);
    void SwInfoEditControlsChange(TPersistent* Sender);
    void SwUpdateNotesLabelClick(TPersistent* Sender);
    void SwUpdateInstallButtonClick(TPersistent* Sender);
    void SwInfoSaveButtonClick(TPersistent* Sender);
    void SwUpdateNotesWebBrowserDocumentComplete(TPersistent* Sender);
    void RestartButtonClick(TPersistent* Sender);
    // While the program update installs: the state row waits; then the new version starts (after
    // success) or the reason is shown (after a failure).
    void InstallTimerTimer(TPersistent* Sender);

    std::deque<std::string> FLanguageCodes;  // the language items' objects
};

extern TSettingsForm* SettingsForm;
