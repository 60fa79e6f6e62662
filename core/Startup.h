#pragma once
// The start-up steps that fill the program-wide records, in the order the main window runs them:
// LoadResourceDll, LoadConfig, LoadPreferences, ParseCommandLine. SavePreferences is the settings
// page's. The holders of the model table, the style and the firmware packages live above this
// library and plug in through StartupHooks.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one message for every failure to read the resource bundle.
inline constexpr const char* kResourceErrorText =
    "An error occured reading resource DLL.\nPlease retry or reinstall the software";

// Entry names in the resource bundle.
inline constexpr const char* kModelTableEntry = "modeltable.txt";
inline constexpr const char* kStyleEntry = "style.txt";

struct TStartupHooks {
    // Takes the model table text; throws when it cannot be read.
    std::function<void(const std::string&)> LoadModelTable;
    // Takes the GUI style text; throws when it cannot be read.
    std::function<void(const std::string&)> LoadStyle;
    // Reads the firmware packages of the folder.
    std::function<void(const std::string&)> ScanFirmwarePackages;
};

// What the bundle held for holders that are built later than the start-up read.
struct TStartupResources {
    std::string ModelTable;
    std::string Style;
};

extern TStartupHooks StartupHooks;
extern TStartupResources StartupResources;

// Reads the resource bundle <stem>R.res beside the program into Config (strings 100-103, version,
// folders) and hands on the model table and the style. False, with startupError set to
// kResourceErrorText, when the bundle or one of those two entries cannot be read.
bool LoadResourceDll(std::string& startupError);
// The bundle's GUI style, read ahead of LoadResourceDll so that forms built before the start
// sequence take it at once; nullopt when it cannot be read (LoadResourceDll then reports why).
// The entries LoadResourceDll takes are read in the same pass and kept for its next call, which
// uses them while the file is unchanged instead of reading the bundle again.
std::optional<std::string> ReadBundleStyle();
// Machine-wide settings, translation folder and language list, firmware packages. Always true.
bool LoadConfig();
// The user's settings and the first language selection. Always true.
bool LoadPreferences();
// Writes LanguageId, ComPort and DataDir to the user's settings; true when all three were written.
bool SavePreferences();
// Fills CmdLineSwitches from the arguments after the program path.
void ParseCommandLine(const std::vector<std::string>& args);

// The settings key "<vendor>/<registry sub-key>": the file <root>/<vendor>/<sub-key>.conf.
std::string SettingsKeyPath();
