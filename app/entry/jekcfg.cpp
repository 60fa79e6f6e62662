// Entry point of the configurator. Until the main window exists it runs the start-up steps that
// are built and reports what they found.
#include "Config.h"
#include "ModuleModels.h"
#include "Startup.h"
#include "UiTextHandler.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The start-up steps explain their failures on stderr; line by line, this report stays in step
    // with them also when both go to one pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("JEK configurator: the main window is not built yet; this run reads the start-up "
                "configuration only. Try tools/fieldsim meanwhile.\n");
    StartupHooks.LoadModelTable = [](const std::string& text) { ModuleModels.Load(text); };
    StartupHooks.ScanFirmwarePackages = [](const std::string& folder) { ModuleModels.ScanFirmwarePackages(folder); };
    std::string startupError;
    if (!LoadResourceDll(startupError)) {
        std::printf("Resource bundle: %s\nStart-up error: %s\n", Config.ResourceDllPath.c_str(), startupError.c_str());
        return 0;
    }
    LoadConfig();
    LoadPreferences();
    ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    std::printf("%s - %s %s\n", Config.Vendor.c_str(), Config.ProductName.c_str(), Config.VersionText.c_str());
    std::printf("Application data: %s\nFirmware folder: %s\nTranslations: %s (%zu languages, current %s)\n",
                Config.AppDataDir.c_str(), Config.FirmwareDir.c_str(), TextHandler.Folder.c_str(),
                TextHandler.Languages.size(), TextHandler.LanguageCode.c_str());
    std::printf("COM port: %s\nModels in the catalogue: %d\n", Preferences.ComPort.c_str(), ModuleModels.Count());
    const TCmdLineSwitches& s = CmdLineSwitches;
    std::printf("Command line: start \"%s\", xml \"%s\"%s%s%s%s%s\n", s.Start.c_str(), s.Xml.c_str(),
                s.NoSplash ? ", nosplash" : "", s.NoSwUpdate ? ", noswupdate" : "", s.NoExUpdate ? ", noexupdate" : "",
                s.NoBufLog ? ", nobuflog" : "", s.NoExitQuestion ? ", noexitquestion" : "");
    return 0;
}
