// The start script's choice between the Interface and the simulator, and the demo profile's
// settings beside the user's own.
#include "PortChoice.h"
#include "SettingsStore.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct DemoSettings : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("jek portcheck " + std::to_string(::getpid()));
    void SetUp() override
    {
        fs::remove_all(dir);
        fs::create_directories(dir / "user" / "JEK");
        SetSettingsRoot(SettingsScope::User, (dir / "user").string());
    }
    void TearDown() override
    {
        SetSettingsRoot(SettingsScope::User, "");
        fs::remove_all(dir);
    }
};

}  // namespace

TEST(PortChoice, TheInterfaceFirstThenTheStoredPortIfPresentElseTheSimulator)
{
    const fs::path existing = fs::temp_directory_path();
    const std::vector<std::string> withInterface{"ttyS0=Modem", "ttyACM1=JEK Interface"};
    const std::vector<std::string> without{"ttyS0=Modem", "ttyUSB0=FT232R USB UART"};
    struct Case {
        const char* stored;
        const std::vector<std::string>* ports;
        const char* line;
    } cases[] = {
        {"auto", &withInterface, "interface ttyACM1"},
        {"ttyUSB3", &withInterface, "interface ttyACM1"},  // the program finds it under "auto" too
        {"auto", &without, "none auto"},
        {"AUTO", &without, "none auto"},
        {"", &without, "none auto"},
        {"ttyUSB0", &without, "port ttyUSB0"},
        {"ttyUSB3", &without, "none gone ttyUSB3"},
        {"ttyUSB", &without, "none gone ttyUSB"},  // a name matches whole, not as a prefix
        {existing.c_str(), &without, nullptr},
        {"/dev/no-such-port-here", &without, "none gone /dev/no-such-port-here"},
    };
    for (const Case& c : cases) {
        const std::string expected = c.line ? c.line : "port " + existing.string();
        EXPECT_EQ(VerdictLine(ChoosePort(c.stored, *c.ports)), expected) << c.stored;
    }
}

TEST_F(DemoSettings, TheDemoProfileGetsACopyWithTheSimulatorsPortAndTheUsersFileStaysAsItWas)
{
    const fs::path user = dir / "user" / "JEK" / "Configurator.conf";
    const std::string original = "[Values]\nLanguageId=de\nComPort=ttyUSB3\nDataDir=/home/u/Projects\n";
    std::ofstream(user) << original;
    EXPECT_EQ(StoredPort("JEK/Configurator"), "ttyUSB3");

    std::string error;
    const fs::path demo = dir / "demo" / "config";
    ASSERT_TRUE(WriteDemoSettings("JEK/Configurator", demo.string(), "/tmp/x/fieldsim-tty", error)) << error;
    EXPECT_EQ(Read(user), original);
    // Read back through the store under the demo root: the rest of the user's values came along.
    SetSettingsRoot(SettingsScope::User, demo.string());
    EXPECT_EQ(StoredPort("JEK/Configurator"), "/tmp/x/fieldsim-tty");
    auto key = SettingsKey::OpenRead(SettingsScope::User, "JEK/Configurator");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString("LanguageId").value_or(""), "de");
    EXPECT_EQ(key->ReadString("DataDir").value_or(""), "/home/u/Projects");

    // A user without settings: the demo's earlier file does not linger, only the port is set.
    SetSettingsRoot(SettingsScope::User, (dir / "user").string());
    fs::remove(user);
    EXPECT_EQ(StoredPort("JEK/Configurator"), "auto");
    ASSERT_TRUE(WriteDemoSettings("JEK/Configurator", demo.string(), "/tmp/y/fieldsim-tty", error)) << error;
    EXPECT_FALSE(fs::exists(user));
    SetSettingsRoot(SettingsScope::User, demo.string());
    key = SettingsKey::OpenRead(SettingsScope::User, "JEK/Configurator");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString("ComPort").value_or(""), "/tmp/y/fieldsim-tty");
    EXPECT_FALSE(key->ReadString("LanguageId").has_value());

    // A demo root that cannot be made: a clear error, nothing thrown.
    std::ofstream(dir / "file") << "x";
    EXPECT_FALSE(WriteDemoSettings("JEK/Configurator", (dir / "file").string(), "p", error));
    EXPECT_FALSE(error.empty());
}

TEST(PortChoice, TheSettingsKeyComesFromTheProgramsBundle)
{
    std::string error;
    EXPECT_EQ(KeyPathFromBundle(JEK_BINARY_DIR "/app/jekcfgR.res", error), "JEK/Configurator") << error;
    EXPECT_EQ(KeyPathFromBundle(JEK_BINARY_DIR "/no-such-bundle.res", error), "");
    EXPECT_FALSE(error.empty());
}
