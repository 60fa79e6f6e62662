/*
 * Runs a page with two tabs, one for versions and settings and one for release notes. The
 * constructor binds the controls, FormCreate wires their events and notes the design positions,
 * and FormShow fills the choices each time the page appears. From then on a timer polls the
 * program updater, and UpdateTimerTimer turns its status into texts, icons and row positions. An
 * install is started by its button, which locks the page through HoldForInstall, and is finished
 * by InstallTimerTimer, which unlocks it. Choices reach the stored preferences only through the
 * Save button's handler.
 */
#include "SettingsForm.h"

#include <algorithm>
#include <optional>

#include "AppUpdaterThread.h"
#include "Config.h"
#include "MainForm.h"
#include "MenuForm.h"
#include "PageHeader.h"
#include "PortEnum.h"
#include "ReleaseNotesView.h"
#include "SerialPort.h"
#include "Startup.h"
#include "TextCase.h"
#include "UiTextHandler.h"
#include "vg_buttons.h"
#include "vg_combos.h"
#include "vg_layouts.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"
#include "vg_timer.h"

TSettingsForm* SettingsForm = nullptr;

namespace {
// Null while there is no updater thread, so callers have to check it.
TSoftwareUpdater* ProgramUpdater() { return AppUpdaterThread ? &AppUpdaterThread->SoftwareUpdater() : nullptr; }

// "COM3=USB Serial" gives "COM3"; a line without '=' is taken whole, as find then returns npos.
std::string PortName(const std::string& line) { return line.substr(0, line.find('=')); }

// Compares character by character, not by number, so "COM10" comes before "COM2".
bool LessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
}

void SetY(TvgVisualObject* o, float y)
{
    if (o) o->Position()->SetY(y);
}
}  // namespace

const TClassInfo& TSettingsForm::StaticClassInfo()
{
    static const TClassInfo info("TSettingsForm", &TvgForm::StaticClassInfo(), TComponent::Factory<TSettingsForm>());
    return info;
}

TSettingsForm::TSettingsForm(TComponent* AOwner) : TvgForm(AOwner)
{
    SettingsForm = this;
    // The members start as null and FormCreate uses them without checks, so these bindings must be
    // resolved before OnCreate runs.
    BindMember("Scene", Scene);
    BindMember("Root", Root);
    BindMember("BackButton", BackButton);
    BindMember("HomeButton", HomeButton);
    BindMember("HeaderTitleLabel", HeaderTitleLabel);
    BindMember("TopIconsLayout", TopIconsLayout);
    BindMember("AppUpdateButton", AppUpdateButton);
    BindMember("TabControl", TabControl);
    BindMember("SwInfoTabItem", SwInfoTabItem);
    BindMember("SwUpdateNotesTabItem", SwUpdateNotesTabItem);
    BindMember("SwInfoLayout", SwInfoLayout);
    BindMember("VersionTagLabel", VersionTagLabel);
    BindMember("VersionLabel", VersionLabel);
    BindMember("SwUpdate1Layout", SwUpdate1Layout);
    BindMember("SwUpdateIconCheckingPanel", SwUpdateIconCheckingPanel);
    BindMember("SwUpdateIconResultOkPanel", SwUpdateIconResultOkPanel);
    BindMember("SwUpdateIconResultKoPanel", SwUpdateIconResultKoPanel);
    BindMember("SwUpdateStateLabel", SwUpdateStateLabel);
    BindMember("SwUpdate2Layout", SwUpdate2Layout);
    BindMember("SwUpdateInstallButton", SwUpdateInstallButton);
    BindMember("SwUpdateNotesLabel", SwUpdateNotesLabel);
    BindMember("FwUpdateLayout", FwUpdateLayout);
    BindMember("FwUpdateStateIconPanel", FwUpdateStateIconPanel);
    BindMember("FwUpdateStateLabel", FwUpdateStateLabel);
    BindMember("RestartButton", RestartButton);
    BindMember("SwInfoBottomLayout", SwInfoBottomLayout);
    BindMember("LanguageLabel", LanguageLabel);
    BindMember("ComPortLabel", ComPortLabel);
    BindMember("LanguageComboBox", LanguageComboBox);
    BindMember("ComPortComboBox", ComPortComboBox);
    BindMember("SwInfoSaveButton", SwInfoSaveButton);
    BindMember("SwUpdateNotesLayout", SwUpdateNotesLayout);
    BindMember("SwUpdateNotesNonVGLayout", SwUpdateNotesNonVGLayout);
    BindHandler("FormShow", &TSettingsForm::FormShow);
    BindHandler("FormHide", &TSettingsForm::FormHide);
    UpdateTimer = new TvgTimer(this);
    UpdateTimer->SetName("UpdateTimer");
    // Both timers start switched off. FormShow and TabControlChange switch this one, while the
    // other runs only from a started install to its end.
    UpdateTimer->SetEnabled(false);
    UpdateTimer->SetInterval(250);
    // The sender is passed on because UpdateTimerTimer acts differently for the timer, for null
    // and for another sender.
    UpdateTimer->SetOnTimer([this](TPersistent* s) { UpdateTimerTimer(s); });
    InstallTimer = new TvgTimer(this);
    InstallTimer->SetName("InstallTimer");
    InstallTimer->SetEnabled(false);
    InstallTimer->SetInterval(250);
    InstallTimer->SetOnTimer([this](TPersistent* s) { InstallTimerTimer(s); });
    OnCreate = [this](TPersistent* s) { FormCreate(s); };
}

TSettingsForm::~TSettingsForm()
{
    // The layout must let go of the view before the view is deleted, or it would keep a pointer to
    // a destroyed object.
    if (SwUpdateNotesNonVGLayout) SwUpdateNotesNonVGLayout->SetNonVGControl(nullptr);
    delete SwUpdateNotesWebBrowser;
    // Another form may have taken the global since; then it is left alone.
    if (SettingsForm == this) SettingsForm = nullptr;
}

void TSettingsForm::FormCreate(TPersistent*)
{
    {
        // Built at the start like every page: its controls take their looks when first drawn.
        std::optional<TvgControl::TLooksLater> later;
        // The inner block sets how long this object lives: the header is built and the style set
        // while it exists, and the event wiring below comes after its end.
        if (MainForm) later.emplace(true);
        BuildPageHeader({.BackButton = BackButton,
                         .HomeButton = HomeButton,
                         .HeaderTitleLabel = HeaderTitleLabel,
                         .IconsLayout = TopIconsLayout,
                         .AppUpdateButton = AppUpdateButton});
        if (MainForm) Scene->SetStyle(MainForm->vgResources);
    }
    BackButton->OnClick = [this](TPersistent* s) { BackButtonClick(s); };
    HomeButton->OnClick = [this](TPersistent* s) { HomeButtonClick(s); };
    // The update button leads here: on this page it does nothing.
    TabControl->OnChange = [this](TPersistent* s) { TabControlChange(s); };
    SwUpdateNotesLabel->OnClick = [this](TPersistent* s) { SwUpdateNotesLabelClick(s); };
    SwUpdateInstallButton->OnClick = [this](TPersistent* s) { SwUpdateInstallButtonClick(s); };
    SwInfoSaveButton->OnClick = [this](TPersistent* s) { SwInfoSaveButtonClick(s); };
    RestartButton->OnClick = [this](TPersistent* s) { RestartButtonClick(s); };
    LanguageComboBox->OnChange = [this](TPersistent* s) { SwInfoEditControlsChange(s); };
    ComPortComboBox->OnChange = [this](TPersistent* s) { SwInfoEditControlsChange(s); };
    SwUpdateNotesWebBrowser = new TReleaseNotesView();
    SwUpdateNotesWebBrowser->OnDocumentComplete = [this] { SwUpdateNotesWebBrowserDocumentComplete(this); };
    // The layout only shows the view; this form owns it and deletes it in its destructor.
    SwUpdateNotesNonVGLayout->SetNonVGControl(SwUpdateNotesWebBrowser);
    // Notes longer than the page scroll with the wheel, three lines a notch.
    SwUpdateNotesNonVGLayout->SetHitTest(true);
    SwUpdateNotesNonVGLayout->OnMouseWheel = [this](TPersistent*, TShiftState, int WheelDelta, TvgPoint,
                                                    bool& Handled) {
        // A notch is a delta of 120, so one notch forward scrolls by -54. Multiplying first keeps
        // small deltas alive: 40 gives -18, whereas 54 / 120 alone would be 0.
        SwUpdateNotesWebBrowser->ScrollBy(-WheelDelta * 54 / 120);
        SwUpdateNotesNonVGLayout->Repaint();
        Handled = true;
    };
    // Read before UpdateTimerTimer first moves the rows, since it computes their places from these
    // values.
    BottomTop = SwInfoBottomLayout->Position()->Y();
    FwUpdateTop = FwUpdateLayout->Position()->Y();
    TabControl->SetActiveTabItem(SwInfoTabItem);
}

void TSettingsForm::Dispatch(TvgMessage& Message)
{
    // UM_UPDATE_NOTIFY counts here only with WParam 1; its LParam then says whether the update
    // button shows.
    if (Message.Msg == UM_TEXTS_CHANGED)
        ApplyTexts();
    else if (Message.Msg == UM_UPDATE_NOTIFY && Message.WParam == 1)
        AppUpdateButton->SetVisible(Message.LParam != 0);
}

// Leaves out the texts made from changing data: UpdateTimerTimer writes the state row, and
// SwUpdateNotesLabelClick the notes tab's title. After a language change these need their own
// refresh.
void TSettingsForm::ApplyTexts()
{
    const auto& t = TextHandler;
    BackButton->SetText(t.GetText("Common", "BackButton", "back"));
    HomeButton->SetText(t.GetText("Common", "HomeButton", "home"));
    AppUpdateButton->SetHint(t.GetText("Common", "AppUpdateButtonHint", "A software update is available"));
    SwInfoTabItem->SetText(t.GetText("SW Info", "HeaderTitle", "Software configuration"));
    VersionTagLabel->SetText(t.GetText("SW Info", "Version", "Version :"));
    SwUpdateNotesLabel->SetText(t.GetText("SW Info", "SwUpdateNotes", "What's new"));
    SwUpdateInstallButton->SetText(t.GetText("SW Info", "SwUpdateInstall", "Install"));
    FwUpdateStateLabel->SetText(t.GetText("SW Info", "FwUpdateAvailable", "New firmware available, please restart"));
    RestartButton->SetText(t.GetText("SW Info", "RestartButton", "Restart"));
    LanguageLabel->SetText(t.GetText("SW Info", "Language", "Language :"));
    ComPortLabel->SetText(t.GetText("SW Info", "ComPort", "COM port :"));
    SwInfoSaveButton->SetText(t.GetText("SW Info", "SaveButton", "Save"));
    // Comes after the tab texts, as the page title is a copy of the active tab's text.
    if (TvgTabItem* active = TabControl->ActiveTabItem()) HeaderTitleLabel->SetText(active->Text());
}

// Keep true shows the tab without asking for a new update check.
void TSettingsForm::ShowTab(int Index, bool Keep)
{
    // Set before the tab changes, because TabControlChange reads it.
    ForceCheck = !Keep;
    TabControl->SetItemIndex(Index);
    // Called directly so that title and timer are set even when the index was already the same. A
    // second run does no harm: UpdateTimerTimer clears ForceCheck, so a check is asked for once.
    TabControlChange(TabControl);
}

std::vector<std::string> TSettingsForm::PortItems(std::vector<std::string> Ports)
{
    // Stable, so lines whose names differ only in case keep the order they came in.
    std::stable_sort(Ports.begin(), Ports.end(),
                     [](const std::string& a, const std::string& b) { return LessNoCase(PortName(a), PortName(b)); });
    std::string interfacePort;
    FindInterfacePort(&Ports, interfacePort);
    std::vector<std::string> items;
    // The automatic choice must stay first: PortItemIndex returns 0 for it and saving takes index
    // 0 as "auto". With COM3 found, the list reads "Auto (COM3)", then the port names.
    items.push_back(interfacePort.empty() ? "Auto" : "Auto (" + interfacePort + ")");
    for (const auto& line : Ports) items.push_back(PortName(line));
    return items;
}

// The comparison ignores case, so a stored "com3" selects "COM3".
int TSettingsForm::PortItemIndex(const std::vector<std::string>& Items, const std::string& Stored)
{
    if (EqualsNoCase(Stored, "auto")) return 0;
    for (size_t i = 0; i < Items.size(); ++i)
        if (EqualsNoCase(Items[i], Stored)) return static_cast<int>(i);
    return -1;
}

void TSettingsForm::FormShow(TPersistent*)
{
    VersionLabel->SetText(Config.ProductName + ": " + Config.VersionText);
    // Filled on the first show only; later shows just select the current language again.
    if (LanguageComboBox->Items().Count() == 0) {
        for (const std::string& entry : TextHandler.Languages) {
            const size_t eq = entry.find('=');
            // The item keeps a pointer to this string. A deque does not move its elements on
            // push_back, so earlier pointers stay valid, which a vector would not ensure.
            // "de=Deutsch" gives the code "de" and the label "Deutsch"; an entry without '='
            // serves as both.
            FLanguageCodes.push_back(entry.substr(0, eq));
            LanguageComboBox->Items().AddObject(eq == std::string::npos ? entry : entry.substr(eq + 1),
                                                &FLanguageCodes.back());
        }
    }
    // Stays -1 when the current code is not listed; nothing is selected then, and saving leaves
    // the language as it is.
    int language = -1;
    for (int i = 0; i < LanguageComboBox->Items().Count(); ++i)
        if (*static_cast<std::string*>(LanguageComboBox->Items().GetObject(i)) == TextHandler.LanguageCode) {
            language = i;
            break;
        }
    LanguageComboBox->SetItemIndex(language);

    std::vector<std::string> ports;
    // Listed anew on each show, so ports plugged in or removed since the last time are noticed.
    EnumerateComPorts(ports);
    std::vector<std::string> items = PortItems(ports);
    // The port in use may be one the list cannot show (a link to a pseudo-terminal): it is listed last
    // so that the box names it; a stored port that is gone stays unselected.
    if (PortItemIndex(items, Preferences.ComPort) < 0 && SerialPortPresent(Preferences.ComPort))
        items.push_back(Preferences.ComPort);
    ComPortComboBox->Items().Clear();
    for (const auto& item : items) ComPortComboBox->Items().Add(item);
    // Looked up again, as the stored port may just have been added at the end.
    ComPortComboBox->SetItemIndex(PortItemIndex(items, Preferences.ComPort));
    // Comes after the boxes are filled: if that runs their OnChange, SwInfoEditControlsChange has
    // enabled the button although the user changed nothing.
    SwInfoSaveButton->SetEnabled(false);
    UpdateTimer->SetEnabled(TabControl->ActiveTabItem() == SwInfoTabItem);
}

// Only the status polling stops; InstallTimer goes on, so an install's end is still handled.
void TSettingsForm::FormHide(TPersistent*) { UpdateTimer->SetEnabled(false); }

void TSettingsForm::BackButtonClick(TPersistent*)
{
    // From the release notes, back leads to the information tab and asks for no new check; from
    // there it leads to the menu.
    if (TabControl->ItemIndex() == 1)
        ShowTab(0, true);
    else if (MainForm && MenuForm)
        MainForm->ShowPage(MenuForm->Scene);
}

void TSettingsForm::HomeButtonClick(TPersistent*)
{
    if (MainForm) MainForm->ShowMenu();
}

void TSettingsForm::TabControlChange(TPersistent*)
{
    TvgTabItem* active = TabControl->ActiveTabItem();
    HeaderTitleLabel->SetText(active ? active->Text() : std::string());
    const bool info = active == SwInfoTabItem;
    // A page never shown (the tab is chosen while the form loads) polls nothing.
    UpdateTimer->SetEnabled(info && Visible());
    // The null sender is what makes UpdateTimerTimer ask for a check.
    if (info && ForceCheck) UpdateTimerTimer(nullptr);
}

std::optional<std::string> TSettingsForm::StateText(int Status, bool Failed, const std::string& ErrorText,
                                                    const std::string& ReadyVersion)
{
    const std::string remoteError = TextHandler.GetText("SW Info", "SwUpdateRemoteError",
                                                        "An error occurred while connecting to the update server");
    // Statuses from 100 up carry the download's percentage: 142 shows "Downloading... 42%". Failed
    // changes the text only for 2 and 4, and with 4 the version already downloaded is still
    // offered below the error. Negative values and 5 to 99 give no text, so the label keeps its
    // old one.
    switch (Status) {
    case 0: return std::string();
    case 1: return ErrorText;
    case 2:
        return Failed ? remoteError
                      : TextHandler.GetText("SW Info", "SwUpdateUpdated", "The current version is up to date");
    case 3: return TextHandler.GetText("SW Info", "SwUpdateChecking", "Checking...");
    case 4:
        if (Failed)
            return remoteError + "\n" +
                   FormatText(UiFormat("SW Info", "SwUpdateReadyInstallKo",
                                       "A pre-downloaded version %s is ready to be installed"),
                              {ReadyVersion});
        return FormatText(UiFormat("SW Info", "SwUpdateReadyInstallOk", "Version %s is ready to be installed"),
                          {ReadyVersion});
    default:
        if (Status >= 100)
            return FormatText(UiFormat("SW Info", "SwUpdateDownloading", "Downloading... %u%%"),
                              {int64_t(Status - 100)});
        return std::nullopt;
    }
}

// The sender decides what happens. Null asks the updater for a check and then draws; UpdateTimer
// draws only when the status has changed; another sender, such as the form itself, draws without
// asking, which is how a new language or an install's end reaches the row.
void TSettingsForm::UpdateTimerTimer(TPersistent* Sender)
{
    ForceCheck = false;
    TSoftwareUpdater* updater = ProgramUpdater();
    if (!Sender) {
        // Request 2 with the others told (notify flags 2); SetRequest leaves a disabled updater alone.
        if (updater) updater->SetRequest(2, 2);
        ShownStatus = 0;
    }
    // Read once, so that text, icons and buttons below agree even if the updater changes its
    // status meanwhile. Without an updater it is 0, which hides the row.
    const int s = updater ? updater->Status.load() : 0;
    const bool installing = updater && updater->InstallState == TSoftwareUpdater::Installing;
    // While installing the row keeps its waiting look: the install timer ends it.
    if (installing && Sender != nullptr) return;
    if (Sender == UpdateTimer && s == ShownStatus) return;
    ShownStatus = s;
    const bool failed = updater && updater->RemoteResult == 2;

    SwUpdate1Layout->SetVisible(s != 0);
    const std::string ready = updater ? updater->GetAvailableVersion(1) : std::string();
    if (auto text = StateText(s, failed, updater ? updater->ErrorText() : std::string(), ready))
        SwUpdateStateLabel->SetText(*text);
    // Checking and downloading share the waiting icon. Otherwise the good or the bad result icon
    // shows, except for status 1, which has its text alone.
    const bool checking = s == 3 || s >= 100;
    SwUpdateIconCheckingPanel->SetVisible(checking);
    SwUpdateIconResultOkPanel->SetVisible(!checking && s != 1 && !failed);
    SwUpdateIconResultKoPanel->SetVisible(!checking && s != 1 && failed);
    SwUpdateStateLabel->SetVisible(true);
    SwUpdateStateLabel->SetVertTextAlign(vgTextAlignCenter);

    SwUpdateInstallButton->SetVisible(s == 4);
    SwUpdate2Layout->SetVisible(SwUpdateInstallButton->Visible());
    // The link needs both a version ready to install and a notes file to open.
    SwUpdateNotesLabel->SetVisible(s == 4 && updater && !updater->GetReleaseNotesFile().empty());

    const int32_t firmware = AppUpdaterThread ? AppUpdaterThread->ExtraCompUpdater().State.load() : 0;
    FwUpdateLayout->SetVisible(firmware == 2);
    FwUpdateStateLabel->SetVertTextAlign(vgTextAlignCenter);

    // A hidden row gives its height to the rows below. With the install row (say 40 high) hidden
    // and the firmware row shown, both the firmware row and the bottom part move up 40; with a
    // firmware row of 30 hidden too, the bottom part moves up 70. Starting from the design
    // positions keeps repeated calls from adding up.
    const float install = SwUpdate2Layout->Visible() ? 0 : SwUpdate2Layout->Height();
    const float fw = FwUpdateLayout->Visible() ? 0 : FwUpdateLayout->Height();
    SetY(FwUpdateLayout, FwUpdateTop - install);
    SetY(SwInfoBottomLayout, BottomTop - install - fw);
}

void TSettingsForm::SwInfoEditControlsChange(TPersistent*) { SwInfoSaveButton->SetEnabled(true); }

void TSettingsForm::SwUpdateNotesLabelClick(TPersistent*)
{
    TSoftwareUpdater* updater = ProgramUpdater();
    const std::string version = updater ? updater->GetAvailableVersion(0) : std::string();
    // Set before ShowTab, which copies the tab's text into the page title.
    SwUpdateNotesTabItem->SetText(Config.ProductName + " " + version + " - " +
                                  TextHandler.GetText("SW Info", "SwUpdateNotes", "What's new"));
    SwUpdateNotesNonVGLayout->SetAlign(vaClient);
    SwUpdateNotesWebBrowser->Navigate(updater ? updater->GetReleaseNotesFile() : std::string());
    ShowTab(1, false);
}

void TSettingsForm::SwUpdateNotesWebBrowserDocumentComplete(TPersistent*)
{
    SwUpdateNotesWebBrowser->AddStyleSheet(kNotesStyle);
}

void TSettingsForm::SwUpdateInstallButtonClick(TPersistent*)
{
    TSoftwareUpdater* updater = ProgramUpdater();
    // The state check keeps a second install from starting while one runs.
    if (!updater || !MainForm || updater->InstallState == TSoftwareUpdater::Installing) return;
    // Without the elevating helper the program cannot install: the user can, by hand.
    if (const std::string manual = updater->ManualInstallCommand(); !manual.empty()) {
        // The command stands on a line of its own that can be selected and copied.
        MainForm->MessageDialog(mdError, mbOK,
                                FormatText(UiFormat("SW Info", "SwUpdateInstallManual",
                                                    "%s %s cannot be installed from here: the program pkexec is "
                                                    "missing.\nInstall it in a terminal with this command:"),
                                           {Config.ProductName, updater->GetAvailableVersion(0)}),
                                manual);
        return;
    }
    const int answer = AskQuestion(
        MainForm, mbYes | mbNo,
        UiFormat("SW Info", "SwUpdateInstallHint",
                 "%s %s will be installed. When the installation has succeeded, the program closes and the new "
                 "version starts. Would you like to continue?"),
        {Config.ProductName, updater->GetAvailableVersion(0)});
    if (answer == mrNo) return;
    // The save question comes first: the new version replaces this one once installed.
    if (!MainForm->CloseQuery()) return;
    // Nothing has been locked yet, so a failed start needs only the message.
    if (!updater->StartInstall()) {
        ShowError(MainForm, UiFormat("SW Info", "SwUpdateInstallFailed", "The update could not be installed: %s"),
                  {updater->InstallError()});
        return;
    }
    // The install runs beside the program; the state row shows that it does until it ends.
    SwUpdateStateLabel->SetText(FormatText(UiFormat("SW Info", "SwUpdateInstalling", "Installing %s %s..."),
                                           {Config.ProductName, updater->GetAvailableVersion(0)}));
    SwUpdateIconCheckingPanel->SetVisible(true);
    SwUpdateIconResultOkPanel->SetVisible(false);
    SwUpdateIconResultKoPanel->SetVisible(false);
    SwUpdateInstallButton->SetEnabled(false);
    HoldForInstall(true);
    // From here InstallTimerTimer is responsible for undoing the lock and reporting the result.
    InstallTimer->SetEnabled(true);
}

// Calls must come in pairs. A second call with true would remember the Save button as disabled,
// since the first has already disabled it, and the later release would not bring it back.
void TSettingsForm::HoldForInstall(bool Hold)
{
    if (Hold) SaveEnabledBeforeInstall = SwInfoSaveButton->Enabled();
    // The release notes would lead to a page that cannot be left while the install runs.
    for (TvgControl* control : std::initializer_list<TvgControl*>{BackButton, HomeButton, LanguageComboBox,
                                                                  ComPortComboBox, SwUpdateNotesLabel})
        control->SetEnabled(!Hold);
    // Saving comes back only if there were unsaved changes before the install.
    SwInfoSaveButton->SetEnabled(!Hold && SaveEnabledBeforeInstall);
}

void TSettingsForm::InstallTimerTimer(TPersistent*)
{
    TSoftwareUpdater* updater = ProgramUpdater();
    // A missing updater counts as a failed install, so the success branch can use the pointer
    // without a check.
    const int32_t state = updater ? updater->InstallState.load() : TSoftwareUpdater::InstallFailed;
    if (state == TSoftwareUpdater::Installing) return;
    // Stopped before the dialogs below, so that one result is not handled again by a tick that
    // arrives while a dialog is open.
    InstallTimer->SetEnabled(false);
    SwUpdateInstallButton->SetEnabled(true);
    HoldForInstall(false);
    std::string why = updater ? updater->InstallError() : std::string();
    if (state == TSoftwareUpdater::InstallSucceeded) {
        if (updater->StartNewVersion()) {
            if (MainForm) {
                // CloseQuery was already answered before the install began. The flag records that
                // and has to be set before Close.
                MainForm->CloseSettled = true;
                MainForm->Close();
            }
            return;
        }
        // Installed: only the start failed, and this (old) version keeps running until it is closed.
        UpdateTimerTimer(this);
        if (MainForm)
            ShowError(MainForm,
                      UiFormat("SW Info", "SwUpdateStartFailed",
                               "The update has been installed, but the new version did not start. Close the program "
                               "and start it again to use the new version."));
        return;
    }
    // Failed: this version keeps running and says why; the row shows the updater's state again.
    UpdateTimerTimer(this);
    if (MainForm)
        ShowError(MainForm, UiFormat("SW Info", "SwUpdateInstallFailed", "The update could not be installed: %s"),
                  {why});
}

void TSettingsForm::SwInfoSaveButtonClick(TPersistent*)
{
    const int language = LanguageComboBox->ItemIndex();
    // Nothing is selected when the current language is not in the list; the language then stays.
    if (language >= 0) {
        const std::string& code = *static_cast<std::string*>(LanguageComboBox->Items().GetObject(language));
        if (code != TextHandler.LanguageCode) TextHandler.SetLanguage(code, true);
    }
    // No choice (the stored port is not present): the stored one stays.
    const int port = ComPortComboBox->ItemIndex();
    // The word is stored, not the item's text: "Auto (COM3)" names the port found this time, and
    // PortItemIndex recognizes only "auto" as the automatic choice.
    if (port == 0)
        Preferences.ComPort = "auto";
    else if (port > 0)
        Preferences.ComPort = ComPortComboBox->Items().Get(port);
    // Brings the page title and the state row into the language just chosen. The form as sender
    // redraws the row even though the status is the same, and asks for no check.
    TabControlChange(TabControl);
    UpdateTimerTimer(this);
    // If saving fails the button stays enabled, so the user can try again.
    if (SavePreferences()) SwInfoSaveButton->SetEnabled(false);
    // The save disabled the button that had the focus: the keyboard goes on to the editor's first
    // control rather than nowhere, where the next Tab would start at "back".
    if (TvgVisualObject* f = Scene->GetFocused(); !f || !f->CheckParentVisible() || !f->GetAbsoluteEnabled())
        if (LanguageComboBox->CheckParentVisible() && LanguageComboBox->GetAbsoluteEnabled())
            LanguageComboBox->SetFocus();
}

void TSettingsForm::RestartButtonClick(TPersistent*)
{
    // Set before Close, so that it already holds when the closing is handled.
    ProjectData.Restart = true;
    if (MainForm) MainForm->Close();
}
