/*
 * Runs a menu of two sheets whose entries start the shell's pages, field sessions and project file
 * import or export. The constructor binds the controls by name and leaves the wiring to OnCreate,
 * after which presses arrive in a few shared handlers that tell the entries apart by Sender. What
 * an entry may do depends on shared state outside the form: the hooks in ShellPages,
 * FileDialogHook and the project in ModuleSets. UpdateMenuState turns that state into enabled or
 * disabled buttons, so it has to run again whenever one of them may have changed. Text changes and
 * update notices come in as messages through Dispatch.
 */
#include "MenuForm.h"

#include <algorithm>
#include <map>

#include "EventLoop.h"
#include "MainForm.h"
#include "ModuleSets.h"
#include "PageHeader.h"
#include "TextCase.h"
#include "UiTextHandler.h"
#include "vg_buttons.h"
#include "vg_scene.h"
#include "vg_tabs.h"
#include "vg_text_controls.h"

// Set by the constructor and cleared by the destructor, so it is null while no menu form exists.
TMenuForm* MenuForm = nullptr;

namespace {
// The scene's objects carry no integer tag; the menu keeps the one entry that has one.
int TagOf(const TvgPathButton* systemCfg, TPersistent* sender) { return sender == systemCfg ? 1 : 0; }

// A null button is skipped, so UpdateMenuState can run while a member is not bound.
void Enable(TvgPathButton* b, bool on)
{
    if (b) b->SetEnabled(on);
}
}  // namespace

const TClassInfo& TMenuForm::StaticClassInfo()
{
    static const TClassInfo info("TMenuForm", &TvgForm::StaticClassInfo(), TComponent::Factory<TMenuForm>());
    return info;
}

// The members are still null here. BindMember only ties each one to a control name, so a control
// renamed in the layout must be renamed here too, and work that needs the controls belongs in
// OnCreate.
TMenuForm::TMenuForm(TComponent* AOwner) : TvgForm(AOwner)
{
    MenuForm = this;
    BindMember("Scene", Scene);
    BindMember("Root", Root);
    BindMember("BackButton", BackButton);
    BindMember("HomeButton", HomeButton);
    BindMember("HeaderTitleLabel", HeaderTitleLabel);
    BindMember("TopIconsLayout", TopIconsLayout);
    BindMember("AppUpdateButton", AppUpdateButton);
    BindMember("TabControl", TabControl);
    BindMember("MainTabItem", MainTabItem);
    BindMember("SystemCfgTabItem", SystemCfgTabItem);
    BindMember("SoftwareCfgButton", SoftwareCfgButton);
    BindMember("SystemCfgButton", SystemCfgButton);
    BindMember("ViewButton", ViewButton);
    BindMember("AlarmsButton", AlarmsButton);
    BindMember("OnlineTitleLabel", OnlineTitleLabel);
    BindMember("UsbImportButton", UsbImportButton);
    BindMember("EditOnlineButton", EditOnlineButton);
    BindMember("LinksConfigButton", LinksConfigButton);
    BindMember("OfflineTitleLabel", OfflineTitleLabel);
    BindMember("FileImportButton", FileImportButton);
    BindMember("EditOfflineButton", EditOfflineButton);
    BindMember("FileExportButton", FileExportButton);
    BindHandler("FormShow", &TMenuForm::FormShow);
    OnCreate = [this](TPersistent*) {
        // Built before the scene takes its style: a button styled once keeps the paint of its first
        // look for its icon.
        BuildPageHeader({.BackButton = BackButton,
                         .HomeButton = HomeButton,
                         .HeaderTitleLabel = HeaderTitleLabel,
                         .IconsLayout = TopIconsLayout,
                         .AppUpdateButton = AppUpdateButton});
        if (MainForm) Scene->SetStyle(MainForm->vgResources);
        // The scene's objects take their handlers here; the layout names only the form's own.
        BackButton->OnClick = [this](TPersistent* s) { BackButtonClick(s); };
        HomeButton->OnClick = [this](TPersistent* s) { HomeButtonClick(s); };
        AppUpdateButton->OnClick = [this](TPersistent* s) { AppUpdateButtonClick(s); };
        TabControl->OnChange = [this](TPersistent* s) { TabControlChange(s); };
        for (TvgPathButton* b : {SoftwareCfgButton, SystemCfgButton, ViewButton, AlarmsButton})
            b->OnClick = [this](TPersistent* s) { MainMenuButtonClick(s); };
        // These six share one handler that compares Sender with the members, so a new entry needs
        // a place in this list, a branch in the handler and a line in UpdateMenuState.
        for (TvgPathButton* b : {UsbImportButton, EditOnlineButton, LinksConfigButton, FileImportButton,
                                 EditOfflineButton, FileExportButton})
            b->OnClick = [this](TPersistent* s) { SystemCfgMenuButtonClick(s); };
    };
}

TMenuForm::~TMenuForm()
{
    // The check keeps a newer menu form registered when an older one is destroyed after it.
    if (MenuForm == this) MenuForm = nullptr;
}

// Other messages end here; they are not passed on to TvgForm.
void TMenuForm::Dispatch(TvgMessage& Message)
{
    if (Message.Msg == UM_TEXTS_CHANGED)
        ApplyTexts();
    else if (Message.Msg == UM_UPDATE_NOTIFY)
        ProcessNotification(Message);
}

void TMenuForm::ProcessNotification(TvgMessage& Message)
{
    // WParam says which notice this is and LParam carries its state: 1 with 0 hides the update
    // button, 1 with any other value shows it. Notices with another WParam leave the button alone.
    if (Message.WParam == 1) AppUpdateButton->SetVisible(Message.LParam != 0);
}

void TMenuForm::ApplyTexts()
{
    const auto& t = TextHandler;
    BackButton->SetText(t.GetText("Common", "BackButton", "back"));
    HomeButton->SetText(t.GetText("Common", "HomeButton", "home"));
    AppUpdateButton->SetHint(t.GetText("Common", "AppUpdateButtonHint", "A software update is available"));
    MainTabItem->SetText("");
    SoftwareCfgButton->SetText(t.GetText("Main menu", "SoftwareCfgButton", "Software configuration"));
    SystemCfgButton->SetText(t.GetText("Main menu", "SystemCfgButton", "System configuration"));
    ViewButton->SetText(t.GetText("Main menu", "ViewButton", "View"));
    AlarmsButton->SetText(t.GetText("Main menu", "AlarmsButton", "Errors"));
    // Copies the button's caption, so it must follow the line that translates SystemCfgButton, or
    // the sheet would keep the previous language.
    SystemCfgTabItem->SetText(SystemCfgButton->Text());
    OnlineTitleLabel->SetText(t.GetText("Main menu", "OnlineTitle", "Automatic mode via USB"));
    UsbImportButton->SetText(t.GetText("Main menu", "ReadCfgButton", "Read configuration from USB"));
    EditOnlineButton->SetText(t.GetText("Main menu", "EditOnlineCfgButton", "Edit configuration online"));
    LinksConfigButton->SetText(t.GetText("Main menu", "EditLinksCfgButton", "Edit links configuration"));
    OfflineTitleLabel->SetText(t.GetText("Main menu", "OfflineTitle", "Manual mode"));
    EditOfflineButton->SetText(t.GetText("Main menu", "EditOfflineCfgButton", "Edit configuration"));
    FileImportButton->SetText(t.GetText("Main menu", "ImportCfgButton", "Import configuration from file"));
    FileExportButton->SetText(t.GetText("Main menu", "ExportCfgButton", "Export configuration to file"));
    // The title shows the active sheet's text, which may just have changed.
    if (TvgTabItem* active = TabControl->ActiveTabItem())
        HeaderTitleLabel->SetText(active == MainTabItem ? std::string() : active->Text());
}

void TMenuForm::Reset()
{
    SoftwareCfgButton->SetFocus();
    Scene->SetActiveControl(SoftwareCfgButton);
    TabControl->SetActiveTabItem(MainTabItem);
    // Called directly so that title, buttons and enabled states are brought up to date even if the
    // main sheet was already the active one.
    TabControlChange(TabControl);
}

void TMenuForm::TabControlChange(TPersistent*)
{
    TvgTabItem* active = TabControl->ActiveTabItem();
    // With no active sheet both flags are false: Back and Home are shown, the title is empty and
    // the focus stays where it is.
    const bool system = active == SystemCfgTabItem;
    const bool main = active == MainTabItem;
    Root->SetResource(system ? "RootMenuSystemConfigStyle" : "RootMenuStyle");
    BackButton->SetVisible(!main);
    HomeButton->SetVisible(!main);
    HeaderTitleLabel->SetText(active && !main ? active->Text() : std::string());
    // Must come before the focus is moved below, which depends on which entries are enabled.
    UpdateMenuState();
    // The sheet shown takes the keyboard: its first entry that can be used, or on the way back the
    // entry that opened the other sheet.
    if (system) {
        const std::initializer_list<TvgVisualObject*> entries{UsbImportButton,   EditOnlineButton, LinksConfigButton,
                                                              EditOfflineButton, FileImportButton, FileExportButton};
        // The list only limits the search to this sheet's entries, so the focus cannot land on
        // Back or Home; its order does not decide which entry is taken.
        Scene->FocusFirst(
            [&](TvgVisualObject* o) { return std::find(entries.begin(), entries.end(), o) != entries.end(); });
    } else if (main) {
        TvgVisualObject* f = Scene->GetFocused();
        // Focus moves only when its holder went out of sight with the other sheet, so the entry
        // Reset has just focused keeps it.
        if (f && !f->CheckParentVisible() && SystemCfgButton->Enabled()) SystemCfgButton->SetFocus();
    }
}

// With every hook set but no module sets (n = 0), the live view, alarms, online editing, links and
// export are disabled, while settings, system configuration, USB read, file import and offline
// editing stay usable.
void TMenuForm::UpdateMenuState()
{
    const size_t n = ModuleSets.Sets.size();
    const TShellPages& p = ShellPages;
    // Entries whose page is not there (not built, not registered) stay disabled.
    const bool files = static_cast<bool>(FileDialogHook);
    // One press reads the structure, starts a session and shows the list, so all three hooks are
    // needed before either USB entry is offered.
    const bool field = p.ReadFieldStructure && p.StartModuleList && p.ShowModuleList;
    Enable(SoftwareCfgButton, static_cast<bool>(p.ShowSettings));
    Enable(SystemCfgButton, true);
    Enable(ViewButton, n > 0 && p.ShowView);
    Enable(AlarmsButton, n > 0 && p.ShowAlarms);
    Enable(UsbImportButton, field);
    Enable(EditOnlineButton, n > 0 && field);
    Enable(LinksConfigButton, n > 0 && ModuleSets.LinksRead && p.ShowLinks);
    Enable(FileImportButton, files);
    Enable(EditOfflineButton, static_cast<bool>(p.ShowModuleSets));
    Enable(FileExportButton, n > 0 && files);
}

// The project may have changed while another page was shown.
void TMenuForm::FormShow(TPersistent*) { UpdateMenuState(); }

// Title, buttons and focus follow through the tab control's OnChange, which runs TabControlChange.
void TMenuForm::BackButtonClick(TPersistent*) { TabControl->SetActiveTabItem(MainTabItem); }

void TMenuForm::HomeButtonClick(TPersistent*)
{
    if (MainForm) MainForm->ShowMenu();
}

void TMenuForm::AppUpdateButtonClick(TPersistent*)
{
    if (MainForm) MainForm->ShowSettings();
}

void TMenuForm::MainMenuButtonClick(TPersistent* Sender)
{
    // The tag doubles as the tab index, so it must stay equal to the position of the system
    // configuration sheet.
    if (const int tag = TagOf(SystemCfgButton, Sender); tag != 0) {
        TabControl->SetItemIndex(tag);
        return;
    }
    // The hooks are tested again before each call because calling an empty std::function throws.
    const TShellPages& p = ShellPages;
    if (Sender == SoftwareCfgButton) {
        if (MainForm) MainForm->ShowSettings();
    } else if (Sender == ViewButton) {
        if (p.ShowView) p.ShowView();
    } else if (Sender == AlarmsButton) {
        if (p.ShowAlarms) p.ShowAlarms();
    }
}

namespace {
// Reads the field structure, again after a recovery, a bounded number of times; true when it was read.
bool ReadField()
{
    const TShellPages& p = ShellPages;
    if (!p.ReadFieldStructure) return false;
    TReadResult result = p.ReadFieldStructure();
    // The count starts at 1 for the read above, so kMaxFieldReads = 5 allows four more. A page
    // that answers ReadAgain all five times ends as not read.
    for (int reads = 1; result == TReadResult::ReadAgain && reads < TMenuForm::kMaxFieldReads; ++reads)
        result = p.ReadFieldStructure();
    return result == TReadResult::Read;
}
}  // namespace

void TMenuForm::SystemCfgMenuButtonClick(TPersistent* Sender)
{
    if (const int tag = TagOf(SystemCfgButton, Sender); tag != 0) {
        TabControl->SetItemIndex(tag);
        return;
    }
    const TShellPages& p = ShellPages;
    if (Sender == UsbImportButton) {
        if (!ReadField()) return;
        if (p.StartModuleList) p.StartModuleList(TSessionMode::Import, false);
        if (p.ShowModuleList) p.ShowModuleList();
    } else if (Sender == EditOnlineButton) {
        // Sampled at the press: held left Shift means online editing without export.
        TWindowSystem* ws = TEventLoop::Instance().Windows();
        // Taken before the field read, since the key may be released while that runs. Without a
        // window system it counts as not held, which gives an Export session.
        const bool leftShift = ws && ws->LeftShiftDown();
        if (!ReadField()) return;
        const TSessionMode mode = leftShift ? TSessionMode::Online : TSessionMode::Export;
        // The list is shown only when the session start answers Shown; on another result the menu
        // stays as it is.
        if (p.StartModuleList && p.StartModuleList(mode, true) == TSessionResult::Shown && p.ShowModuleList)
            p.ShowModuleList();
    } else if (Sender == LinksConfigButton) {
        if (p.ShowLinks) p.ShowLinks(true);
    } else if (Sender == EditOfflineButton) {
        if (p.ShowModuleSets) p.ShowModuleSets(false);
    } else if (Sender == FileImportButton) {
        // An import can bring in the first module sets, which enables entries such as export; a
        // false result leaves the menu untouched.
        if (MainForm && MainForm->ImportXmlDialog()) UpdateMenuState();
    } else if (Sender == FileExportButton) {
        if (MainForm) MainForm->ExportXml();
    }
}

// Presses the menu entry called Name plus "button", ignoring case: "view" finds ViewButton. The
// style must match too, so other buttons of the form are not taken for entries. The button is
// passed as its own Sender because the handlers choose by it. Enabled states are used as
// UpdateMenuState last left them.
void TMenuForm::OpenStartPage(const std::string& Name)
{
    if (Name.empty()) return;
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* b = dynamic_cast<TvgPathButton*>(Component(i));
        if (!b || !EqualsNoCase(b->Name(), Name + "button") || !EqualsNoCase(b->Resource(), "buttonmenustyle"))
            continue;
        // A disabled entry is never pressed: its page cannot work with the project as it is.
        if (b->Enabled() && b->OnClick) b->OnClick(b);
        // The first match ends the search even when it was disabled; a name that matches nothing
        // has no effect.
        return;
    }
}
