#pragma once
// Where the firmware dialog gets its component: the program's own factory, which finds none on
// this computer, unless a test or a plug-in gave another.
#include "FirmwareUpdater.h"

// Raises "No firmware-update component is installed on this computer." (translated).
std::unique_ptr<IFirmwareUpdater> CreateFirmwareUpdater();
// Whether a component can be made at all: asked before anything offers an upgrade.
bool FirmwareUpdaterInstalled();
// An empty factory restores the program's own.
void SetFirmwareUpdaterFactory(TFirmwareUpdaterFactory Factory);
