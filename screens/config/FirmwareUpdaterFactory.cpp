#include "FirmwareUpdaterFactory.h"

#include <stdexcept>

#include "UiTextHandler.h"

namespace {

TFirmwareUpdaterFactory& Factory()
{
    static TFirmwareUpdaterFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<IFirmwareUpdater> CreateFirmwareUpdater()
{
    if (Factory()) return Factory()();
    // No flashing component exists for this platform yet; the dialog tells the user so instead
    // of starting anything.
    throw std::runtime_error(TextHandler.GetText("FW upgrade", "NoComponent",
                                                 "No firmware-update component is installed on this computer."));
}

bool FirmwareUpdaterInstalled() { return static_cast<bool>(Factory()); }

void SetFirmwareUpdaterFactory(TFirmwareUpdaterFactory Factory_) { Factory() = std::move(Factory_); }
