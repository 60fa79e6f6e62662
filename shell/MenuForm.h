#pragma once
// The menu page: the main sheet (program settings, system configuration, live view, alarms) and the
// system-configuration sheet (read from USB, edit online, links, import, edit offline, export).
#include <string>

#include "vg_form.h"

class TvgScene;
class TvgBackground;
class TvgPathButton;
class TvgLabel;
class TvgTabControl;
class TvgTabItem;
class TvgVisualObject;

class TMenuForm : public TvgForm {
    VG_DECLARE_CLASS
public:
    explicit TMenuForm(TComponent* AOwner);
    ~TMenuForm() override;

    // The page's controls are found through it by name.
    TvgScene* Scene = nullptr;

    void Reset();
    void OpenStartPage(const std::string& Name);
    void UpdateMenuState();
    void Dispatch(TvgMessage& Message) override;
    void ApplyTexts();
    void ProcessNotification(TvgMessage& Message);

    // How often the field structure is read at most for one press: a recovery asks for another read,
    // but a page that keeps asking must not hold the program in the loop.
    static constexpr int kMaxFieldReads = 5;

private:
    TvgBackground* Root = nullptr;
    TvgPathButton* BackButton = nullptr;
    TvgPathButton* HomeButton = nullptr;
    TvgLabel* HeaderTitleLabel = nullptr;
    TvgVisualObject* TopIconsLayout = nullptr;
    TvgPathButton* AppUpdateButton = nullptr;
    TvgTabControl* TabControl = nullptr;
    TvgTabItem* MainTabItem = nullptr;
    TvgTabItem* SystemCfgTabItem = nullptr;
    TvgPathButton* SoftwareCfgButton = nullptr;
    TvgPathButton* SystemCfgButton = nullptr;
    TvgPathButton* ViewButton = nullptr;
    TvgPathButton* AlarmsButton = nullptr;
    TvgLabel* OnlineTitleLabel = nullptr;
    TvgPathButton* UsbImportButton = nullptr;
    TvgPathButton* EditOnlineButton = nullptr;
    TvgPathButton* LinksConfigButton = nullptr;
    TvgLabel* OfflineTitleLabel = nullptr;
    TvgPathButton* FileImportButton = nullptr;
    TvgPathButton* EditOfflineButton = nullptr;
    TvgPathButton* FileExportButton = nullptr;

    // Handlers, bound to the layout's form and objects in the constructor.
    void FormShow(TPersistent* Sender);
    void BackButtonClick(TPersistent* Sender);
    void HomeButtonClick(TPersistent* Sender);
    void AppUpdateButtonClick(TPersistent* Sender);
    void TabControlChange(TPersistent* Sender);
    void MainMenuButtonClick(TPersistent* Sender);
    void SystemCfgMenuButtonClick(TPersistent* Sender);
};

extern TMenuForm* MenuForm;
