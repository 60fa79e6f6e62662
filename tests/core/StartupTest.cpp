/*
 * Walks through the program's start in the order the code needs: LoadResourceDll reads the bundle
 * and fills the identity and folders in Config, LoadConfig then applies the machine settings, and
 * LoadPreferences the user's. These steps pass their results on through globals such as Config,
 * Preferences and TextHandler, so the fixture resets them around each test and points folders and
 * settings roots into a fresh directory. SavePreferences, the read-ahead of the style and the
 * command line parser are tested on the same globals. The last test opens the bundle made by the
 * build instead of a generated one.
 */
#include "Startup.h"

#include "../fixtures/TestFiles.h"
#include "Config.h"
#include "Folders.h"
#include "ResourceBundle.h"
#include "SettingsStore.h"
#include "TextParse.h"
#include "UiTextHandler.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Each failing bundle below must give exactly this text, whatever the cause; the cause itself does
// not reach the caller's error string.
constexpr const char* kError = "An error occured reading resource DLL.\nPlease retry or reinstall the software";

// Gives each test its own program, documents, data and settings folders, so that nothing is read
// from or written to the real ones.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testfiles::FreshDir();
        SetFolderOverride(FolderKind::ProgramFile, dir + "/bin/jekcfg");
        SetFolderOverride(FolderKind::Documents, dir + "/Documents");
        SetFolderOverride(FolderKind::LocalAppData, dir + "/data");
        SetSettingsRoot(SettingsScope::Machine, dir + "/etc");
        SetSettingsRoot(SettingsScope::User, dir + "/config");
        // LC_ALL and LC_MESSAGES take precedence over LANG, and an empty value counts as not set.
        // With both empty, LANG alone decides the language, which the preference tests expect to
        // be it-IT.
        setenv("LC_ALL", "", 1);
        setenv("LC_MESSAGES", "", 1);
        setenv("LANG", "it_IT.UTF-8", 1);
        Reset();
    }
    void TearDown() override
    {
        Reset();
        ClearFolderOverrides();
        SetSettingsRoot(SettingsScope::Machine, "");
        SetSettingsRoot(SettingsScope::User, "");
    }
    // Replaces each global that the start fills with a default one. The hooks matter too: tests
    // set lambdas that hold references to their own local variables, and these must not be called
    // once the test is over.
    static void Reset()
    {
        Config = TConfig{};
        Preferences = TPreferences{};
        CmdLineSwitches = TCmdLineSwitches{};
        ProjectData = TData{};
        TextHandler = TUiTextHandler{};
        StartupHooks = TStartupHooks{};
        StartupResources = TStartupResources{};
    }

    std::string BundlePath() const { return dir + "/bin/jekcfgR.res"; }

    // Builds a small bundle at the place where the loader looks, beside the program file set in
    // SetUp. The strings are always included; the two flags leave out the model table or the style
    // to get a bundle that opens but must be refused.
    void WriteBundle(const std::string& strings, bool withModels = true, bool withStyle = true)
    {
        std::vector<std::pair<std::string, std::string>> entries{{"strings.txt", strings}};
        if (withModels)
            entries.emplace_back("modeltable.txt", "header\nmodel line\n");
        if (withStyle)
            entries.emplace_back("style.txt", "object TvgStyle\nend\n");
        std::filesystem::create_directories(dir + "/bin");
        testfiles::WriteZip(BundlePath(), entries);
    }

    // Writes the texts to the folder that LoadConfig uses when the machine settings name no
    // LanguageDir. English and Italian differ for IDS_YES, so a lookup shows which language is
    // active.
    void WriteLanguages()
    {
        testfiles::WriteFile(
            dir + "/Documents/JEK Configurator/Language/common.xml",
            "<LST_TRANSLATIONS lst_translations_name=\"Common\"><TRANSLATION translation_ids=\"IDS_LANGUAGE_NAME\">"
            "<LST_VALUES><VALUE value_language=\"en-EN\" value_string=\"English\"/>"
            "<VALUE value_language=\"it-IT\" value_string=\"Italiano\"/></LST_VALUES></TRANSLATION>"
            "<TRANSLATION translation_ids=\"IDS_YES\"><LST_VALUES><VALUE value_language=\"en-EN\" "
            "value_string=\"Yes\"/>"
            "<VALUE value_language=\"it-IT\" value_string=\"Sì\"/></LST_VALUES></TRANSLATION></LST_TRANSLATIONS>");
    }

    // Keeps the error of the latest call in lastError, also after a success, where it is expected
    // to be empty.
    bool Load()
    {
        std::string error;
        const bool ok = LoadResourceDll(error);
        lastError = error;
        return ok;
    }

    // Entries 100 and 101 hold three fields each: a name, a number and a key. Entries 102 and 103
    // are plain texts. Tests that look for settings under JEK/Configurator depend on these names.
    const std::string kStrings = "100=JEK;0;jek\n101=Configurator;1;jekcfg\n102=Configurator\n103=JEK Configurator\n";
    std::string dir;
    std::string lastError;
};

}  // namespace

TEST_F(StartupTest, BundleFillsTheIdentityAndFolders)
{
    WriteBundle(kStrings);
    std::string models, style;
    // The hooks are optional: most tests load without them. When set, they get the same text that
    // is stored in StartupResources.
    StartupHooks.LoadModelTable = [&](const std::string& text) { models = text; };
    StartupHooks.LoadStyle = [&](const std::string& text) { style = text; };
    ASSERT_TRUE(Load());
    EXPECT_EQ(lastError, "");
    EXPECT_EQ(Config.ResourceDllPath, BundlePath());
    EXPECT_EQ(Config.Vendor, "JEK");
    EXPECT_EQ(Config.BrandIndex, 0);
    EXPECT_EQ(Config.BrandKey, "jek");
    EXPECT_EQ(Config.ProductName, "Configurator");
    EXPECT_EQ(Config.ProductId, 1);
    EXPECT_EQ(Config.ProductKey, "jekcfg");
    EXPECT_EQ(Config.RegistryKey, "Configurator");
    EXPECT_EQ(Config.ProductDataDir, dir + "/Documents/JEK Configurator");
    EXPECT_EQ(Config.AppDataDir, dir + "/data/JEK Configurator");
    EXPECT_EQ(Config.SwUpdateDir, dir + "/data/JEK Configurator/swupdate");
    EXPECT_TRUE(FolderExists(Config.SwUpdateDir));
    EXPECT_EQ(models, "header\nmodel line\n");
    EXPECT_EQ(style, "object TvgStyle\nend\n");
    EXPECT_EQ(StartupResources.ModelTable, models);
    EXPECT_EQ(StartupResources.Style, style);
    const auto v = *ProgramVersionBlock().ProductVersion;
    char expected[32];
    // Only the first three version numbers are compared, the second and third padded to two
    // digits: 2, 3 and 14 give "2.03.14". VersionText may go on after that.
    std::snprintf(expected, sizeof expected, "%u.%02u.%02u", unsigned(v[0]), unsigned(v[1]), unsigned(v[2]));
    EXPECT_EQ(Config.VersionText.substr(0, std::strlen(expected)), expected);
}

TEST_F(StartupTest, IdentityStringsSplitAtSemicolons)
{
    struct Case {
        const char* s100;
        const char* s101;
        const char* vendor;
        int32_t brandIndex;
        const char* brandKey;
        const char* product;
        int32_t productId;
        const char* productKey;
    };
    // Missing fields become empty or 0, and a fourth field is ignored. The number must fill its
    // whole field and fit in 32 bits: "-2" is taken, but "12abc" gives 0 and not 12, and
    // 99999999999 also gives 0.
    const Case cases[] = {
        {"JEK", "Name;12;key", "JEK", 0, "", "Name", 12, "key"},
        {"JEK;3;key;extra", "Name;x;key", "JEK", 3, "key", "Name", 0, "key"},
        {"JEK;-2", "Name;", "JEK", -2, "", "Name", 0, ""},
        {";7;k", ";;k", "", 7, "k", "", 0, "k"},
        {"", "", "", 0, "", "", 0, ""},
        {"JEK;12abc;k", "N;99999999999;k", "JEK", 0, "k", "N", 0, "k"},
    };
    for (const auto& c : cases) {
        // Without this, a value left by the previous row could hide a field that the load failed
        // to set.
        Reset();
        WriteBundle(std::string("100=") + c.s100 + "\n101=" + c.s101 + "\n");
        ASSERT_TRUE(Load()) << c.s100;
        EXPECT_EQ(Config.Vendor, c.vendor) << c.s100;
        EXPECT_EQ(Config.BrandIndex, c.brandIndex) << c.s100;
        EXPECT_EQ(Config.BrandKey, c.brandKey) << c.s100;
        EXPECT_EQ(Config.ProductName, c.product) << c.s101;
        EXPECT_EQ(Config.ProductId, c.productId) << c.s101;
        EXPECT_EQ(Config.ProductKey, c.productKey) << c.s101;
    }
}

TEST_F(StartupTest, UnreadableBundleGivesTheStartupError)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"missing", [] {}},
        {"not a zip", [&] { testfiles::WriteFile(BundlePath(), "MZ\x90\x00 not an archive"); }},
        {"empty file", [&] { testfiles::WriteFile(BundlePath(), ""); }},
        {"truncated",
         [&] {
             WriteBundle(kStrings);
             // A zip keeps its directory at the end, so the first half of the file has entries but
             // no list of them.
             const std::string bytes = testfiles::ReadFile(BundlePath());
             testfiles::WriteFile(BundlePath(), bytes.substr(0, bytes.size() / 2));
         }},
        {"no model table", [&] { WriteBundle(kStrings, false, true); }},
        {"no style", [&] { WriteBundle(kStrings, true, false); }},
        {"model table refused",
         [&] {
             WriteBundle(kStrings);
             StartupHooks.LoadModelTable = [](const std::string&) { throw std::runtime_error("bad model line 2"); };
         }},
        {"style refused",
         [&] {
             WriteBundle(kStrings);
             StartupHooks.LoadStyle = [](const std::string&) { throw std::runtime_error("bad style"); };
         }},
    };
    // Each also after the read-ahead of the style, as the program starts: it hides no error.
    for (const bool readAhead : {false, true})
        for (const auto& c : cases) {
            Reset();
            std::filesystem::remove(BundlePath());
            // This has to come after Reset, because some rows install a hook that throws, and
            // Reset would remove it again.
            c.prepare();
            if (readAhead)
                ReadBundleStyle();
            // Whatever the failing load prints is caught and dropped; only the returned error text
            // is checked.
            testing::internal::CaptureStderr();
            EXPECT_FALSE(Load()) << c.what << (readAhead ? ", read ahead" : "");
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(lastError, kError) << c.what;
            // Vendor and the data folder stay empty even when the strings were readable and only
            // the style was refused, so a failed start leaves no folder behind.
            EXPECT_EQ(Config.Vendor, "") << c.what;
            EXPECT_EQ(Config.AppDataDir, "") << c.what;
            EXPECT_FALSE(FolderExists(dir + "/data/JEK Configurator")) << c.what;
        }
    // What was read before the failure stays.
    Reset();
    WriteBundle(kStrings, false, true);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Load());
    testing::internal::GetCapturedStderr();
    // These two are set before the model table is found missing, unlike Vendor and AppDataDir,
    // which the rows above expect to stay empty.
    EXPECT_EQ(Config.RegistryKey, "Configurator");
    EXPECT_EQ(Config.ResourceDllPath, BundlePath());
}

// The read-ahead spares the start a second read of the bundle, but only for the file it read and
// only once: a bundle replaced in between, or a second start sequence, reads the file again.
TEST_F(StartupTest, ReadAheadServesOneLoadOfTheSameFile)
{
    WriteBundle(kStrings);
    std::string style;
    StartupHooks.LoadStyle = [&](const std::string& text) { style = text; };
    // The style is returned here and handed out again by the load below, so reading ahead takes
    // nothing away from it.
    EXPECT_EQ(ReadBundleStyle(), "object TvgStyle\nend\n");
    ASSERT_TRUE(Load());
    EXPECT_EQ(Config.Vendor, "JEK");
    EXPECT_EQ(Config.RegistryKey, "Configurator");
    EXPECT_EQ(StartupResources.ModelTable, "header\nmodel line\n");
    EXPECT_EQ(style, "object TvgStyle\nend\n");

    std::filesystem::remove(BundlePath());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Load());  // taken already: the missing file is seen
    testing::internal::GetCapturedStderr();

    // Replaced after the read-ahead by one without a model table: the new file is read, and refused.
    Reset();
    WriteBundle(kStrings);
    ASSERT_TRUE(ReadBundleStyle());
    std::filesystem::remove(BundlePath());
    WriteBundle("100=Other;0;o\n", false, true);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Load());
    testing::internal::GetCapturedStderr();
    // The first bundle would have left "Configurator" here. The empty key shows that the strings
    // came from the replacement and not from what was read ahead.
    EXPECT_EQ(Config.RegistryKey, "");
}

TEST_F(StartupTest, NoApplicationDataFolderCreatesNothing)
{
    // An empty override stands for a system without such a folder. The load must still succeed,
    // with both paths empty rather than relative to the current directory.
    SetFolderOverride(FolderKind::LocalAppData, "");
    WriteBundle(kStrings);
    ASSERT_TRUE(Load());
    EXPECT_EQ(Config.AppDataDir, "");
    EXPECT_EQ(Config.SwUpdateDir, "");
    EXPECT_FALSE(std::filesystem::exists(dir + "/data"));
}

TEST_F(StartupTest, MachineSettingsReplaceTheDefaults)
{
    WriteBundle(kStrings);
    ASSERT_TRUE(Load());
    std::string scanned;
    StartupHooks.ScanFirmwarePackages = [&](const std::string& folder) { scanned = folder; };
    const std::string machineFile = dir + "/etc/JEK/Configurator.conf";

    // No machine file exists yet, so this call shows the defaults, both below the product's
    // documents folder. The scan hook gets the firmware folder that was finally chosen.
    ASSERT_TRUE(LoadConfig());
    EXPECT_EQ(Config.LanguageDir, dir + "/Documents/JEK Configurator/Language");
    EXPECT_EQ(Config.FirmwareDir, dir + "/Documents/JEK Configurator/Firmware Update");
    EXPECT_EQ(Config.AllowFlags, 0u);
    EXPECT_EQ(scanned, Config.FirmwareDir);

    struct Case {
        const char* values;
        uint32_t flags;
    };
    // AllowPreRelease sets bit 1 and AllowInternal bit 2, for any integer except 0: 0 and 5 give
    // 2, while -1 and 1 give 1 + 2 = 3. Config is not reset between rows, so each LoadConfig must
    // also clear the bits of the one before.
    const Case cases[] = {
        {"AllowPreRelease=0\nAllowInternal=5\n", 2},    {"AllowPreRelease=1\n", 1},
        {"AllowPreRelease=-1\nAllowInternal=1\n", 3},   {"AllowInternal=0\n", 0},
        {"AllowPreRelease=yes\nAllowInternal=on\n", 0},  // not integers: absent
    };
    for (const auto& c : cases) {
        testfiles::WriteFile(machineFile, std::string("[Values]\n") + c.values);
        ASSERT_TRUE(LoadConfig());
        EXPECT_EQ(Config.AllowFlags, c.flags) << c.values;
    }

    testfiles::WriteFile(machineFile, "[Values]\nLanguageDir=/opt/jek/lang\nFirmwareDir=/opt/jek/fw\n");
    ASSERT_TRUE(LoadConfig());
    EXPECT_EQ(Config.LanguageDir, "/opt/jek/lang");
    EXPECT_EQ(Config.FirmwareDir, "/opt/jek/fw");
    EXPECT_EQ(scanned, "/opt/jek/fw");
    EXPECT_EQ(TextHandler.Folder, "/opt/jek/lang");

    // A file that cannot be parsed counts as one without values: the call succeeds, and the folder
    // set by the previous file gives way to the default again.
    testfiles::WriteFile(machineFile, "\xff\xfe corrupt, no group\n");
    ASSERT_TRUE(LoadConfig());
    EXPECT_EQ(Config.FirmwareDir, dir + "/Documents/JEK Configurator/Firmware Update");
}

TEST_F(StartupTest, NoUserSettingsGiveTheDefaults)
{
    WriteBundle(kStrings);
    WriteLanguages();
    ASSERT_TRUE(Load());
    ASSERT_TRUE(LoadConfig());
    int broadcasts = 0;
    // Connected only after LoadConfig, so the count covers LoadPreferences alone, which must
    // announce its language change once and not once per step.
    TextHandler.OnTextsChanged = [&] { ++broadcasts; };
    ASSERT_TRUE(LoadPreferences());
    EXPECT_EQ(Preferences.ComPort, "auto");
    EXPECT_EQ(Preferences.DataDir, dir + "/Documents");
    EXPECT_FALSE(Preferences.ForceFwUpgrade);
    EXPECT_EQ(TextHandler.LanguageCode, "it-IT") << "the user's locale from LANG";
    EXPECT_EQ(TextHandler.GetText("Common", "Yes", ""), "Sì");
    EXPECT_EQ(broadcasts, 1);
}

TEST_F(StartupTest, UserSettingsAreReadWithTheirTypes)
{
    WriteBundle(kStrings);
    WriteLanguages();
    ASSERT_TRUE(Load());
    ASSERT_TRUE(LoadConfig());
    const std::string userFile = dir + "/config/JEK/Configurator.conf";
    struct Case {
        const char* values;
        const char* language;
        const char* comPort;
        bool force;
    };
    // LanguageId may be a number or a code: 1033 and en-EN give the same language. A missing
    // ComPort falls back to "auto", but one that is present and empty stays empty. Nothing is
    // reset between rows, so "auto" in the second also shows that the port of the first is not
    // carried over.
    const Case cases[] = {
        {"LanguageId=1033\nComPort=/dev/ttyUSB1\nForceFwUpgrade=1\n", "en-EN", "/dev/ttyUSB1", true},
        {"LanguageId=1040\nForceFwUpgrade=0\n", "it-IT", "auto", false},
        {"LanguageId=en-EN\nForceFwUpgrade=maybe\n", "en-EN", "auto", false},
        {"ComPort=\n", "it-IT", "", false},
    };
    for (const auto& c : cases) {
        testfiles::WriteFile(userFile, std::string("[Values]\n") + c.values);
        ASSERT_TRUE(LoadPreferences());
        EXPECT_EQ(TextHandler.LanguageCode, c.language) << c.values;
        EXPECT_EQ(Preferences.ComPort, c.comPort) << c.values;
        EXPECT_EQ(Preferences.ForceFwUpgrade, c.force) << c.values;
    }
}

TEST_F(StartupTest, SavedPreferencesRoundTrip)
{
    WriteBundle(kStrings);
    WriteLanguages();
    ASSERT_TRUE(Load());
    ASSERT_TRUE(LoadConfig());
    ASSERT_TRUE(LoadPreferences());
    TextHandler.SetLanguage("en-EN", false);
    Preferences.ComPort = "/dev/ttyACM3";
    // Semicolon, equals sign and brackets have a meaning in the settings file, so this path comes
    // back whole only if the store keeps them as part of the value.
    Preferences.DataDir = dir + "/Projects; with = odd [chars]";
    Preferences.ForceFwUpgrade = true;
    ASSERT_TRUE(SavePreferences());

    const auto key = SettingsKey::OpenRead(SettingsScope::User, "JEK/Configurator");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->ReadString("ForceFwUpgrade"), std::nullopt) << "never written";

    // Memory is changed to other values first, so that what is checked below can only come from
    // the store. ForceFwUpgrade was true when saved and comes back false, since it is not stored.
    Preferences = TPreferences{};
    TextHandler.SetLanguage("it-IT", false);
    ASSERT_TRUE(LoadPreferences());
    EXPECT_EQ(TextHandler.LanguageCode, "en-EN");
    EXPECT_EQ(Preferences.ComPort, "/dev/ttyACM3");
    EXPECT_EQ(Preferences.DataDir, dir + "/Projects; with = odd [chars]");
    EXPECT_FALSE(Preferences.ForceFwUpgrade);
}

TEST_F(StartupTest, SavePreferencesReportsAStoreThatCannotBeWritten)
{
    WriteBundle(kStrings);
    ASSERT_TRUE(Load());
    testfiles::WriteFile(dir + "/config-file", "x");
    // The root is a regular file, so no settings folder can be created below it and the save has
    // to report failure.
    SetSettingsRoot(SettingsScope::User, dir + "/config-file");
    Preferences.ComPort = "auto";
    EXPECT_FALSE(SavePreferences());
}

TEST_F(StartupTest, CommandLineSwitchesInEveryForm)
{
    struct Case {
        std::vector<std::string> args;
        const char* start;
        const char* xml;
        bool noSplash;
    };
    // Names match in any case after a single "-" or "/". A value is glued to the name, less one
    // leading colon, so "-xml::x" gives ":x"; or it is the next argument, unless that is itself a
    // switch. An argument with a slash counts as a switch only if its name is known, which is why
    // "/home/u/project.xml" is a value and "/nosplash" is not. In "-xml /xml:b.xml" the first
    // switch wins with an empty value.
    const Case cases[] = {
        {{"-start", "View", "/XML:a.xml", "-NOSPLASH"}, "View", "a.xml", true},
        {{"-xml", "-nosplash"}, "", "", true},
        {{"-xml:C:\\p.xml"}, "", "C:\\p.xml", false},
        {{"-xmlC:\\p.xml"}, "", "C:\\p.xml", false},
        {{"/XML:C:\\p.xml"}, "", "C:\\p.xml", false},
        {{"-xml:"}, "", "", false},
        {{"-xml::x"}, "", ":x", false},
        {{"-start"}, "", "", false},
        {{"-start", "-nosplash"}, "", "", true},
        {{"-xml", "/home/u/project.xml"}, "", "/home/u/project.xml", false},  // an absolute path is a value
        {{"-xml", "/nosplash"}, "", "", true},
        {{"-xml", "/xml:b.xml"}, "", "", false},
        {{"-start", "Alarms", "-start", "View"}, "Alarms", "", false},  // the first one wins
        {{"-nosplashx", "nosplash", "--nosplash", "-start=View"}, "=View", "", false},
        {{"/NoSplash"}, "", "", true},
        {{"-startUsbImport", "-xml", ""}, "UsbImport", "", false},
        {{}, "", "", false},
    };
    for (const auto& c : cases) {
        CmdLineSwitches = TCmdLineSwitches{};
        ParseCommandLine(c.args);
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        EXPECT_EQ(CmdLineSwitches.Start, c.start) << shown;
        EXPECT_EQ(CmdLineSwitches.Xml, c.xml) << shown;
        EXPECT_EQ(CmdLineSwitches.NoSplash, c.noSplash) << shown;
    }

    ParseCommandLine({"/noswupdate", "-NoExUpdate", "-nobuflog", "/noexitquestion"});
    EXPECT_TRUE(CmdLineSwitches.NoSwUpdate);
    EXPECT_TRUE(CmdLineSwitches.NoExUpdate);
    EXPECT_TRUE(CmdLineSwitches.NoBufLog);
    EXPECT_TRUE(CmdLineSwitches.NoExitQuestion);
    EXPECT_FALSE(CmdLineSwitches.NoSplash);
    // The switches are not reset here, so the flags set by the previous call must be cleared by
    // the parser itself. A flag takes no colon, and a name without a dash or slash is no switch.
    ParseCommandLine({"-nobuflog:", "noswupdate"});
    EXPECT_FALSE(CmdLineSwitches.NoBufLog);
    EXPECT_FALSE(CmdLineSwitches.NoSwUpdate);
}

TEST(StartupBundle, OurBundleCarriesTheIdentityStrings)
{
    ResourceBundle bundle;
    // The generated bundles above cannot show a mistake in the real strings, so this opens the one
    // from the build directory, without the fixture's folders.
    bundle.Open(JEK_BINARY_DIR "/app/jekcfgR.res");
    auto strings = bundle.ReadStrings();
    std::string vendor, brandIndex, brandKey, product, productId, productKey;
    // The count covers the three strings filled and not the closing nullptr.
    EXPECT_EQ(SplitText(strings[100], ';', {&vendor, &brandIndex, &brandKey, nullptr}), 3);
    EXPECT_EQ(SplitText(strings[101], ';', {&product, &productId, &productKey, nullptr}), 3);
    EXPECT_EQ(vendor, "JEK");
    EXPECT_EQ(brandIndex, "0");
    EXPECT_FALSE(product.empty());
    // A missing or unreadable product id is loaded as 0, so the real one has to be something else.
    EXPECT_NE(std::atoi(productId.c_str()), 0);
    EXPECT_FALSE(strings[102].empty());
    EXPECT_FALSE(strings[103].empty());
}
