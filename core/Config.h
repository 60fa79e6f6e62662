#pragma once
// The program-wide records: identity and folders, the user's preferences, the command line and the
// project-file state. Each has exactly one instance, alive before main() and after it.
#include <cstdint>
#include <string>

constexpr uint32_t kAllowPreRelease = 1;
constexpr uint32_t kAllowInternal = 2;

struct TConfig {
    std::string ResourceDllPath;
    std::string Vendor;
    int32_t BrandIndex = 0;
    std::string BrandKey;
    std::string ProductName;
    int32_t ProductId = 0;
    std::string ProductKey;
    std::string VersionText;
    std::string RegistryKey;
    std::string AppDataDir;  // no trailing separator
    std::string SwUpdateDir;
    uint32_t AllowFlags = 0;  // kAllowPreRelease | kAllowInternal
    std::string ProductDataDir;
    std::string FirmwareDir;
    std::string LanguageDir;
};

struct TPreferences {
    std::string DataDir;
    std::string ComPort;
    bool ForceFwUpgrade = false;
};

struct TCmdLineSwitches {
    std::string Start;
    std::string Xml;
    bool NoSplash = false;
    bool NoSwUpdate = false;
    bool NoExUpdate = false;
    bool NoBufLog = false;
    bool NoExitQuestion = false;
};

struct TData {
    std::string ProjectFile;
    bool Restart = false;
};

extern TConfig Config;
extern TPreferences Preferences;
extern TCmdLineSwitches CmdLineSwitches;
extern TData ProjectData;
