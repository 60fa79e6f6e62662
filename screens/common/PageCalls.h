#pragma once
// Calls from one page into another that the shell's hooks (ShellPages, MainForm.h) do not carry.
// The page that offers a call fills its entry in its registration function (ScreenRegistry.h);
// the caller tests the entry, so a page that is not built yet leaves its callers' buttons disabled.
// A page that needs a further call adds an entry here, with the comment of who fills it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ModelTypes.h"

class TModuleSet;
struct TModulesLink;

// One firmware to write: built by the module-list page, read by the firmware-upgrade dialog
// (TFirmwareUpgradeForm::TFirmwareToUpgrade names this record). The records of one module follow
// each other with index 0, 1, ... and the same count.
struct TFirmwareToUpgrade {
    uint16_t objectCode = 0;
    std::string modelName;
    uint8_t address = 0;
    uint8_t kind = 0;
    uint32_t bootLoaderVersion = 0;   // major << 16 | minor << 8 | build
    uint32_t applicationVersion = 0;  // same packing
    uint32_t targetVersion = 0;       // the caller's, not used by the dialog
    int32_t index = 0;
    uint32_t count = 1;
    std::string package;
    std::string entry;
    uint32_t size = 0;  // for the time estimate only
};

struct TPageCalls {
    // The modules page: loads the set's modules, online or offline, and shows the page
    // (TModulesForm::Load, then ShowPage). Filled by the modules page.
    std::function<void(TModuleSet* set, bool online)> ShowModules;
    // The firmware-upgrade dialog: InitUpgrade with the list, then the dialog shown modally; its
    // modal result (1 OK). Throws what InitUpgrade throws. Filled by the firmware-upgrade dialog.
    std::function<int(const std::vector<TFirmwareToUpgrade>& list)> UpgradeFirmware;
    // The universal-module dialog of the kind, its Execute with the current mode; the chosen mode,
    // -1 when cancelled. Filled by the universal-module dialogs.
    std::function<int(TUnivKind kind, int mode)> ConfigureUniversal;
    // The link editor opened on a link, or on a new one when none (SetLink, then ShowPage). Filled by
    // the link editor.
    std::function<void(TModulesLink* link, bool online)> EditLink;
    // The link editor's DeleteLink: resets, unlink when online, the link removed from the project
    // and freed whatever the result; the error to show, empty when all went well. Filled by the
    // link editor.
    std::function<std::string(TModulesLink* link, bool online)> DeleteLink;
};
extern TPageCalls PageCalls;
