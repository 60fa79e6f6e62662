/*
 * Checks typed settings kept as text files under two roots, a machine-wide one that is only read
 * and a user one that is also written. A key path such as JEK/Configurator becomes a .conf file
 * below the root, with its values in the [Values] group. The fixture points both roots into a
 * fresh folder before each test. Tests plant such files or write through a key, then open the key
 * and compare what it reads.
 */
#include "SettingsStore.h"

#include "../fixtures/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr const char* kKey = "JEK/Configurator";

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testfiles::FreshDir();
        SetSettingsRoot(SettingsScope::Machine, dir + "/etc");
        SetSettingsRoot(SettingsScope::User, dir + "/home");
    }
    void TearDown() override
    {
        // The roots outlive the fixture, so a later test in the same process would otherwise still
        // look into this folder.
        SetSettingsRoot(SettingsScope::Machine, "");
        SetSettingsRoot(SettingsScope::User, "");
    }
    std::string dir;
};

}  // namespace

TEST_F(SettingsStoreTest, TypedReadsTreatAnotherTypeAsAbsent)
{
    testfiles::WriteFile(dir + "/etc/JEK/Configurator.conf",
                         "[Values]\nnum=5\nneg=-7\nspaced= 12 \ntext=abc\nbig=99999999999\nyes=true\nzero=0\n"
                         "empty=\nbadutf=\xff\xfe\n");
    const auto key = SettingsKey::OpenRead(SettingsScope::Machine, kKey);
    ASSERT_NE(key, nullptr);
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::optional<int32_t> number;
        std::optional<bool> flag;
    };
    // Values are stored as text and their type is decided on reading. The blank after "=" is
    // dropped but the trailing one stays in the text, so "spaced" reads as "12 " and still as the
    // number 12. 99999999999 does not fit 32 bits and is therefore neither a number nor a flag. A
    // non-zero number is a true flag. An empty value is present as text, unlike a missing one, and
    // bytes that are not UTF-8 make only their own value absent.
    const Case cases[] = {
        {"num", "5", 5, true},
        {"neg", "-7", -7, true},
        {"spaced", "12 ", 12, true},
        {"text", "abc", std::nullopt, std::nullopt},
        {"big", "99999999999", std::nullopt, std::nullopt},
        {"yes", "true", std::nullopt, true},
        {"zero", "0", 0, false},
        {"empty", "", std::nullopt, std::nullopt},
        {"badutf", std::nullopt, std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key->ReadString(c.name), c.text);
        EXPECT_EQ(key->ReadInteger(c.name), c.number);
        EXPECT_EQ(key->ReadBool(c.name), c.flag);
    }
}

TEST_F(SettingsStoreTest, MachineScopeIsNeverWritten)
{
    const std::string file = dir + "/etc/JEK/Configurator.conf";
    testfiles::WriteFile(file, "[Values]\nLanguageDir=/opt/lang\n");
    const auto key = SettingsKey::OpenRead(SettingsScope::Machine, kKey);
    ASSERT_NE(key, nullptr);
    // The refusal must also leave the file as it was, byte for byte.
    EXPECT_FALSE(key->WriteString("LanguageDir", "/tmp"));
    EXPECT_EQ(testfiles::ReadFile(file), "[Values]\nLanguageDir=/opt/lang\n");
    // Writing always goes to the user scope, whatever the machine scope holds.
    const auto user = SettingsKey::OpenWrite(kKey);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->FilePath(), dir + "/home/JEK/Configurator.conf");
}

TEST_F(SettingsStoreTest, MachineKeyIsReadFromTheFirstConfigurationFolderHoldingIt)
{
    // With the override gone, the machine root is looked up through XDG_CONFIG_DIRS.
    SetSettingsRoot(SettingsScope::Machine, "");
    const char* old = std::getenv("XDG_CONFIG_DIRS");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    // The relative entry in the middle must not keep the search from reaching the second folder.
    setenv("XDG_CONFIG_DIRS", (dir + "/first:relative:" + dir + "/second").c_str(), 1);
    testfiles::WriteFile(dir + "/second/JEK/Configurator.conf", "[Values]\nFirmwareDir=/second\n");
    auto key = SettingsKey::OpenRead(SettingsScope::Machine, kKey);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->ReadString("FirmwareDir"), "/second");
    testfiles::WriteFile(dir + "/first/JEK/Configurator.conf", "[Values]\nFirmwareDir=/first\n");
    // Opened anew so that the search runs again: the earlier folder now holds the file too and
    // wins.
    key = SettingsKey::OpenRead(SettingsScope::Machine, kKey);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->ReadString("FirmwareDir"), "/first");
    EXPECT_EQ(SettingsRoot(SettingsScope::Machine), dir + "/first");
    unsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(SettingsRoot(SettingsScope::Machine), "/etc/xdg");
    if (old)
        setenv("XDG_CONFIG_DIRS", saved.c_str(), 1);
}

TEST_F(SettingsStoreTest, MissingOrCorruptKeyOpensNothing)
{
    EXPECT_EQ(SettingsKey::OpenRead(SettingsScope::User, kKey), nullptr);
    // In turn: a line outside any group, a line without "=", and a group header that is not
    // closed. One bad line makes the whole key unreadable; the x=1 of the last case is not
    // salvaged.
    const std::string corrupt[] = {"no group here\n", "[Values]\nline without a value\n", "[Values\nx=1\n"};
    for (const auto& bytes : corrupt) {
        SCOPED_TRACE(bytes.substr(0, 8));
        testfiles::WriteFile(dir + "/home/JEK/Configurator.conf", bytes);
        EXPECT_EQ(SettingsKey::OpenRead(SettingsScope::User, kKey), nullptr);
    }
}

TEST_F(SettingsStoreTest, WritesRoundTripAndKeepOtherValues)
{
    const std::string file = dir + "/home/JEK/Configurator.conf";
    // The comment and the value Other are there to show that writing amends the file instead of
    // replacing it.
    testfiles::WriteFile(file, "# mine\n[Values]\nOther=kept\n");
    {
        // A backslash divides the path like a slash, so this key lands in the same file as kKey.
        const auto key = SettingsKey::OpenWrite("JEK\\Configurator");
        ASSERT_NE(key, nullptr);
        EXPECT_TRUE(key->WriteString("ComPort", "/dev/ttyACM0"));
        // These characters can have a meaning in such a file, so the text must come back exactly
        // as given.
        EXPECT_TRUE(key->WriteString("DataDir", "a=b;c\\d [e]"));
        EXPECT_TRUE(key->WriteInteger("Count", -3));
        // Text that is not UTF-8 is refused and leaves no entry behind, as the read of "Bad" below
        // confirms.
        EXPECT_FALSE(key->WriteString("Bad", "\xff"));
        // Names the file cannot hold are refused rather than reported as written.
        for (const char* name : {"", "a=b", "Port[de]", " Lead", "Trail ", "#Note", "two\nlines"})
            EXPECT_FALSE(key->WriteString(name, "x")) << name;
    }
    // A second key, opened after the writer is gone, shows that the values reached the file.
    const auto key = SettingsKey::OpenRead(SettingsScope::User, kKey);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->ReadString("ComPort"), "/dev/ttyACM0");
    EXPECT_EQ(key->ReadString("DataDir"), "a=b;c\\d [e]");
    EXPECT_EQ(key->ReadInteger("Count"), -3);
    EXPECT_EQ(key->ReadString("Other"), "kept");
    EXPECT_EQ(key->ReadString("Bad"), std::nullopt);
    EXPECT_NE(testfiles::ReadFile(file).find("# mine"), std::string::npos);
}

TEST_F(SettingsStoreTest, UnreadableUserFileIsKeptAsideWhenWriting)
{
    const std::string file = dir + "/home/JEK/Configurator.conf";
    testfiles::WriteFile(file, "garbage without group\n");
    // Opening for reading would give nothing here, but opening for writing succeeds: the old bytes
    // end up in a .bad file beside it and a usable file takes their place.
    const auto key = SettingsKey::OpenWrite(kKey);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->WriteString("ComPort", "auto"));
    EXPECT_EQ(testfiles::ReadFile(file + ".bad"), "garbage without group\n");
    EXPECT_EQ(SettingsKey::OpenRead(SettingsScope::User, kKey)->ReadString("ComPort"), "auto");
}

TEST_F(SettingsStoreTest, KeyPathsStayInsideTheRoot)
{
    // "Software/../../etc" would climb out of the root. Any "." or ".." part is refused, even
    // where the path would stay inside, as in "a\..\b", and so is a path that names no key at all.
    for (const char* path : {"", "/", "Software/../../etc", "Software/./x", "a\\..\\b"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(SettingsKey::OpenWrite(path), nullptr);
        EXPECT_EQ(SettingsKey::OpenRead(SettingsScope::User, path), nullptr);
    }
}
