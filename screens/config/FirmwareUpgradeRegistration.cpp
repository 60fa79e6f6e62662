// Registers the firmware-upgrade dialog (ScreenRegistry.h).
#include "FirmwareUpgradeForm.h"
#include "Screens.h"

void RegisterFirmwareUpgradeDialog()
{
    RegisterScreenForm<TFirmwareUpgradeForm>(TScreenSlot::FirmwareUpgrade);
}
