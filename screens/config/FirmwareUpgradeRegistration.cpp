// Registers the firmware-upgrade dialog (ScreenRegistry.h) and offers its call to the module list.
#include "FirmwareUpgradeForm.h"
#include "Screens.h"

void RegisterFirmwareUpgradeDialog()
{
    RegisterScreenForm<TFirmwareUpgradeForm>(TScreenSlot::FirmwareUpgrade);
    // The set-up's exception goes to the caller, which shows it and opens no dialog.
    PageCalls.UpgradeFirmware = [](const std::vector<TFirmwareToUpgrade>& list) -> int {
        auto* form = dynamic_cast<TFirmwareUpgradeForm*>(ScreenForm(TScreenSlot::FirmwareUpgrade));
        if (!form) return mrCancel;
        form->InitUpgrade(list);
        return form->ShowModal();
    };
}
