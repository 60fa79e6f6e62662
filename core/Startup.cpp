/*
 * Fills the Config, Preferences and CmdLineSwitches records at start-up and hands the bundle's
 * texts and the firmware folder to whichever hooks are set. LoadResourceDll comes first because
 * the settings key and the product data folder are built from the bundle's strings, and LoadConfig
 * must fill the language list before LoadPreferences selects from it. ReadBundleStyle may run
 * ahead of them; it leaves its results in gReadAhead, and the next LoadResourceDll takes them if
 * the bundle file has not changed. ParseCommandLine depends on none of the others.
 */
#include "Startup.h"

#include "Config.h"
#include "Folders.h"
#include "ResourceBundle.h"
#include "SettingsStore.h"
#include "SwVersion.h"
#include "TextCase.h"
#include "TextParse.h"
#include "UiTextHandler.h"

#include <sys/stat.h>

#include <cstdio>
#include <map>

TStartupHooks StartupHooks;
TStartupResources StartupResources;

namespace {

bool IsSwitchChar(char c)
{
    return c == '-' || c == '/';
}

// ParseCommandLine picks the names of both tables by index, so a new name goes at the end and a
// reordering must be made there as well.
constexpr std::string_view kFlags[] = {"nosplash", "noswupdate", "noexupdate", "nobuflog", "noexitquestion"};
constexpr std::string_view kValueSwitches[] = {"start", "xml"};

// An argument after a switch with a value is that value unless it is a switch itself. "/" also
// begins absolute paths here, so a "/" argument is a switch only when it names one of ours.
bool IsSwitchArgument(std::string_view arg)
{
    if (arg.empty() || !IsSwitchChar(arg[0]))
        return false;
    // A value that begins with a dash is therefore accepted only in the attached form: "-start:-x"
    // gives "-x", while "-start -x" gives an empty value.
    if (arg[0] == '-')
        return true;
    // After "-xml", "/home/a.xml" names no switch and is taken as the value, whereas "/nosplash"
    // or "/start:x" is a switch and leaves the value empty.
    const std::string_view rest = arg.substr(1);
    for (auto flag : kFlags)
        if (EqualsNoCase(rest, flag))
            return true;
    for (auto name : kValueSwitches)
        if (EqualsNoCase(rest.substr(0, name.size()), name) && (rest.size() == name.size() || rest[name.size()] == ':'))
            return true;
    return false;
}

bool MatchFlag(const std::vector<std::string>& args, std::string_view name)
{
    for (const auto& arg : args)
        if (arg.size() == name.size() + 1 && IsSwitchChar(arg[0]) &&
            EqualsNoCase(std::string_view(arg).substr(1), name))
            return true;
    return false;
}

// The first argument that begins with the switch decides, and later ones are not looked at.
// "-xml:a", "-xmla" and "-xml a" all give "a"; no match and no value both give an empty text.
std::string MatchValue(const std::vector<std::string>& args, std::string_view name)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < name.size() + 1 || !IsSwitchChar(arg[0]) ||
            !EqualsNoCase(std::string_view(arg).substr(1, name.size()), name))
            continue;
        if (arg.size() > name.size() + 1) {
            std::string_view value = std::string_view(arg).substr(name.size() + 1);
            if (value.front() == ':')
                value.remove_prefix(1);
            return std::string(value);
        }
        if (i + 1 < args.size() && !IsSwitchArgument(args[i + 1]))
            return args[i + 1];
        return {};
    }
    return {};
}

}  // namespace

std::string SettingsKeyPath()
{
    return Config.Vendor + "/" + Config.RegistryKey;
}

namespace {
std::string BundlePath()
{
    return CombinePath(ProgramDir(), ProgramStem() + "R.res");
}
}  // namespace

namespace {
// What ReadBundleStyle read, for LoadResourceDll to take instead of opening and inflating the
// bundle a second time; kept only while the file is the one that was read.
struct TBundleReadAhead {
    std::string Path;
    struct stat File {};
    std::map<int, std::string> Strings;
    std::optional<std::string> ModelTable, Style;
};
std::optional<TBundleReadAhead> gReadAhead;

// Device and inode reveal a file swapped in under the same name; size and the modification time
// down to nanoseconds reveal one rewritten in place.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The read-ahead of the bundle at path, taken once; nothing when there was none or the file changed since.
std::optional<TBundleReadAhead> TakeReadAhead(const std::string& path)
{
    // Moving out of an optional leaves it engaged with a moved-from value, so the reset is what
    // makes the read-ahead usable once. It is dropped even when the checks below reject it.
    std::optional<TBundleReadAhead> taken = std::move(gReadAhead);
    gReadAhead.reset();
    struct stat now {};
    if (!taken || taken->Path != path || stat(path.c_str(), &now) != 0 || !SameFile(now, taken->File))
        return std::nullopt;
    return taken;
}
}  // namespace

std::optional<std::string> ReadBundleStyle()
{
    gReadAhead.reset();
    try {
        TBundleReadAhead ahead;
        ahead.Path = BundlePath();
        // The state is recorded before the bundle is opened: should the file be replaced during
        // the read, the later comparison fails and LoadResourceDll reads it anew.
        if (stat(ahead.Path.c_str(), &ahead.File) != 0)
            return std::nullopt;
        ResourceBundle bundle;
        bundle.Open(ahead.Path);
        ahead.Style = bundle.ReadText(kStyleEntry);
        if (!ahead.Style)
            return std::nullopt;
        // Copied, since ahead is moved into gReadAhead below while the caller still needs the
        // style.
        std::optional<std::string> style = ahead.Style;
        try {
            ahead.Strings = bundle.ReadStrings();
            ahead.ModelTable = bundle.ReadText(kModelTableEntry);
            if (ahead.ModelTable)
                gReadAhead = std::move(ahead);
        } catch (const std::exception&) {
            // LoadResourceDll reads the bundle again and reports this.
        }
        return style;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool LoadResourceDll(std::string& startupError)
{
    Config.ResourceDllPath = BundlePath();
    std::string string100;
    std::string string101;
    try {
        // What the read-ahead found is taken as it is; anything else is read here, errors and all.
        std::optional<TBundleReadAhead> ahead = TakeReadAhead(Config.ResourceDllPath);
        ResourceBundle bundle;
        if (!ahead)
            bundle.Open(Config.ResourceDllPath);
        auto strings = ahead ? std::move(ahead->Strings) : bundle.ReadStrings();
        // An id that the bundle lacks becomes an empty string through operator[], not an error.
        // Unlike the strings, the two text entries below are required.
        string100 = strings[100];
        string101 = strings[101];
        Config.RegistryKey = strings[102];
        Config.ProductDataDir = CombinePath(KnownFolder(FolderKind::Documents), strings[103]);

        auto modelTable = ahead ? std::move(ahead->ModelTable) : bundle.ReadText(kModelTableEntry);
        if (!modelTable)
            throw ResourceBundleError(std::string("no ") + kModelTableEntry + " in the resource bundle");
        StartupResources.ModelTable = std::move(*modelTable);
        // An exception from a hook lands in the handler below, so a table that cannot be used ends
        // the start like an unreadable bundle. Fields set up to then keep their new values.
        if (StartupHooks.LoadModelTable)
            StartupHooks.LoadModelTable(StartupResources.ModelTable);

        auto style = ahead ? std::move(ahead->Style) : bundle.ReadText(kStyleEntry);
        if (!style)
            throw ResourceBundleError(std::string("no ") + kStyleEntry + " in the resource bundle");
        StartupResources.Style = std::move(*style);
        if (StartupHooks.LoadStyle)
            StartupHooks.LoadStyle(StartupResources.Style);
    } catch (const std::exception& e) {
        // An error that ends the program, not debug output: its cause goes to the terminal too.
        std::fprintf(stderr, "JEK configurator: %s\n", e.what());
        startupError = kResourceErrorText;
        return false;
    }

    std::string brandIndex;
    // The null slot ends the list, and further parts are dropped. "v;7;k" gives Vendor "v",
    // BrandIndex 7 and BrandKey "k"; with "v" alone BrandKey keeps its earlier value and
    // BrandIndex becomes 0.
    SplitText(string100, ';', {&Config.Vendor, &brandIndex, &Config.BrandKey, nullptr});
    Config.BrandIndex = DecimalOrZero(brandIndex);
    std::string productId;
    SplitText(string101, ';', {&Config.ProductName, &productId, &Config.ProductKey, nullptr});
    Config.ProductId = DecimalOrZero(productId);
    Config.VersionText = GetVersionInfo(KnownFolder(FolderKind::ProgramFile), "FixedProductVersion", 0);
    const std::string localAppData = KnownFolder(FolderKind::LocalAppData);
    if (!localAppData.empty()) {
        Config.AppDataDir = CombinePath(localAppData, Config.Vendor + " " + Config.ProductName);
        Config.SwUpdateDir = Config.AppDataDir + "/swupdate";
    }
    if (!Config.AppDataDir.empty())
        CreateFolders(Config.SwUpdateDir);
    return true;
}

bool LoadConfig()
{
    // Defaults come first, so a settings key or value that cannot be read leaves them standing.
    Config.LanguageDir = CombinePath(Config.ProductDataDir, "Language");
    Config.FirmwareDir = CombinePath(Config.ProductDataDir, "Firmware Update");
    Config.AllowFlags = 0;

    if (const auto key = SettingsKey::OpenRead(SettingsScope::Machine, SettingsKeyPath())) {
        if (auto dir = key->ReadString("LanguageDir"))
            Config.LanguageDir = *dir;
        if (auto dir = key->ReadString("FirmwareDir"))
            Config.FirmwareDir = *dir;
        // This assigns and the next one adds its bit, so their order matters: the other way round,
        // reading AllowPreRelease would wipe kAllowInternal.
        if (auto allow = key->ReadInteger("AllowPreRelease"))
            Config.AllowFlags = *allow != 0 ? kAllowPreRelease : 0;
        if (auto allow = key->ReadInteger("AllowInternal"); allow && *allow != 0)
            Config.AllowFlags |= kAllowInternal;
    }

    TextHandler.Init(Config.LanguageDir);
    if (StartupHooks.ScanFirmwarePackages)
        StartupHooks.ScanFirmwarePackages(Config.FirmwareDir);
    return true;
}

bool LoadPreferences()
{
    std::string language = TUiTextHandler::DefaultLanguage();
    Preferences.ComPort = "auto";
    Preferences.DataDir = KnownFolder(FolderKind::Documents);
    Preferences.ForceFwUpgrade = false;

    if (const auto key = SettingsKey::OpenRead(SettingsScope::User, SettingsKeyPath())) {
        if (auto value = key->ReadString("LanguageId"))
            language = *value;
        if (auto value = key->ReadString("ComPort"))
            Preferences.ComPort = *value;
        if (auto value = key->ReadString("DataDir"))
            Preferences.DataDir = *value;
        if (auto value = key->ReadBool("ForceFwUpgrade"))
            Preferences.ForceFwUpgrade = *value;
    }
    if (language.size() > 85)
        language.resize(85);

    TextHandler.SetLanguage(language, true);
    return true;
}

bool SavePreferences()
{
    const auto key = SettingsKey::OpenWrite(SettingsKeyPath());
    if (!key)
        return false;
    // Writing stops at the first failure, and values written before it stay. The language saved is
    // the code SetLanguage settled on, so a stored "it" can come back as "it-IT".
    return key->WriteString("LanguageId", TextHandler.LanguageCode) &&
           key->WriteString("ComPort", Preferences.ComPort) && key->WriteString("DataDir", Preferences.DataDir);
}

void ParseCommandLine(const std::vector<std::string>& args)
{
    CmdLineSwitches.Start = MatchValue(args, kValueSwitches[0]);
    CmdLineSwitches.Xml = MatchValue(args, kValueSwitches[1]);
    CmdLineSwitches.NoSplash = MatchFlag(args, kFlags[0]);
    CmdLineSwitches.NoSwUpdate = MatchFlag(args, kFlags[1]);
    CmdLineSwitches.NoExUpdate = MatchFlag(args, kFlags[2]);
    CmdLineSwitches.NoBufLog = MatchFlag(args, kFlags[3]);
    CmdLineSwitches.NoExitQuestion = MatchFlag(args, kFlags[4]);
}
