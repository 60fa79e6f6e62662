#include <gtest/gtest.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define JEK_LEAK_CHECKS 1
#endif
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/LocaleFolder.h"
#include "Module.h"
#include "ModuleSets.h"
#include "ProjectFile.h"
#include "ProjectModels.h"
#include "TestFolder.h"
#include "UiTextHandler.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A folder of this test's own under the build tree.
fs::path TempDir()
{
    std::random_device random;
    return TestFolder("project-" + std::to_string(random()) + std::to_string(random()));
}

void SetValue(TModule& module, const std::string& name, double value)
{
    TVariable* variable = module.FindVariable(name);
    ASSERT_NE(variable, nullptr) << name;
    if (variable->ValueType() == kValueReal)
        variable->SetFloat(value);
    else
        variable->SetUInt(static_cast<uint32_t>(value));
}

// A small installation: lights with inputs and outputs, an energy set, contacts and a spare set.
void BuildInstallation(TModuleSets& project)
{
    project.InterfaceAddress = 5;
    TModuleSet* lights = AddSetOf(project, 3, "Lights", {22, 30}, true);
    TModule& inputs = *lights->Modules[0];
    inputs.Name = "Hall inputs";
    inputs.Labels["Input 1 Tag"] = "Door & <gate>";
    SetValue(inputs, "Options 1", 2);
    SetValue(inputs, "Alarm time 1", 12.5);
    lights->Modules[1]->Labels["Output 2 Tag"] = "Stairs";

    TModuleSet* energy = AddSetOf(project, 11, "Énergie", {35, 34}, true);
    SetValue(*energy->Modules[0], "Threshold Ev1", 230);
    SetValue(*energy->Modules[0], "Hysteresis Ev1", 2.5);
    SetValue(*energy->Modules[1], "Weight 1", 0.25);

    TModuleSet* contacts = AddSetOf(project, 12, "Contacts", {33}, true);
    SetValue(*contacts->Modules[0], "Contacts", 3);

    AddSetOf(project, 20, "Spare", {});
}

std::string SaveToText(TModuleSets& project, const fs::path& path)
{
    SaveProjectFile(project, path.string());
    return ReadFile(path);
}

pugi::xml_document Parse(const std::string& xml)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single)) << xml;
    return document;
}

std::string LoadFailure(TModuleSets& project, const std::string& xml)
{
    try {
        project.LoadXml(Parse(xml));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(loaded)";
}

// The same for the file's bytes, through the checks made before the XML is read.
std::string LoadBytesFailure(TModuleSets& project, const std::string& bytes)
{
    try {
        LoadProjectBytes(project, bytes, "p.xml");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(loaded)";
}

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The set of one module "<item>...</item>" inside a whole file.
std::string FileWithModule(const std::string& moduleContent)
{
    return "<devices><item><model>21</model><modbus_addr>4</modbus_addr><jek_modules><item>" + moduleContent +
           "</item></jek_modules></item></devices>";
}

// Switches the C library to a generated German locale, whose decimal separator is a comma, and
// back to "C" at the end.
class CommaLocale {
public:
    CommaLocale()
    {
        why_ = testlocale::Make("de_DE.UTF-8");
        if (!why_.empty())
            return;
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8") || std::string(std::localeconv()->decimal_point) != ",") {
            why_ = "the generated de_DE.UTF-8 locale could not be selected";
            Restore();
            return;
        }
        active_ = true;
    }
    ~CommaLocale() { Restore(); }
    bool Active() const { return active_; }
    const std::string& Why() const { return why_; }

private:
    void Restore()
    {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
    bool active_ = false;
    std::string why_;
};

class ProjectFileTest : public ProjectTest {
protected:
    fs::path dir = TempDir();
    void TearDown() override
    {
        ProjectTest::TearDown();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

}  // namespace

TEST_F(ProjectFileTest, SmallInstallationMatchesTheGoldenFile)
{
    TModuleSets project;
    BuildInstallation(project);
    const std::string saved = SaveToText(project, dir / "first.xml");
    EXPECT_FALSE(project.Modified);

    const fs::path golden = JEK_FIXTURES "/project-small.xml";
    if (std::getenv("JEK_UPDATE_GOLDEN"))
        WriteFile(golden, saved);
    EXPECT_EQ(saved, ReadFile(golden));
}

TEST_F(ProjectFileTest, SaveLoadSaveGivesTheSameBytes)
{
    TModuleSets project;
    BuildInstallation(project);
    const std::string first = SaveToText(project, dir / "first.xml");

    TModuleSets loaded;
    loaded.Modified = true;
    LoadProjectFile(loaded, (dir / "first.xml").string());
    EXPECT_FALSE(loaded.Modified);
    EXPECT_TRUE(loaded.LoadedFromFile);
    EXPECT_EQ(loaded.InterfaceAddress, 5);
    EXPECT_FALSE(loaded.SoftwareAddressing);
    ASSERT_EQ(loaded.Sets.size(), 4u);
    const TModuleSet& lights = *loaded.Sets[0];
    EXPECT_EQ(lights.Name, "Lights");
    EXPECT_EQ(lights.GroupAddress(), 3);
    EXPECT_EQ(lights.Project, &loaded);
    ASSERT_EQ(lights.Modules.size(), 2u);
    const TModule& inputs = *lights.Modules[0];
    EXPECT_EQ(inputs.ModelType(), 22);
    EXPECT_EQ(inputs.Name, "");  // the user's name is not stored
    EXPECT_EQ(inputs.GetLabel("Input 1 Tag"), "Door & <gate>");
    EXPECT_DOUBLE_EQ(inputs.FindVariable("Alarm time 1")->AsFloat(), 12.5);
    EXPECT_FALSE(inputs.FindVariable("Alarm time 1")->Valid);  // until read from the field
    EXPECT_EQ(loaded.Sets[1]->Name, "Énergie");
    EXPECT_DOUBLE_EQ(loaded.Sets[1]->Modules[1]->FindVariable("Weight 1")->AsFloat(), 0.25);
    EXPECT_EQ(loaded.Sets[2]->Modules[0]->FindVariable("Contacts")->AsUInt(), 3u);
    EXPECT_TRUE(loaded.Sets[3]->Modules.empty());

    // Loaded values are not valid, yet saving again keeps them.
    EXPECT_EQ(SaveToText(loaded, dir / "second.xml"), first);
}

TEST_F(ProjectFileTest, SaveLoadSaveUnderACommaDecimalLocale)
{
    TModuleSets project;
    BuildInstallation(project);
    const std::string inC = SaveToText(project, dir / "c.xml");

    CommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << locale.Why();
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.1f", 12.5);
    ASSERT_STREQ(shown, "12,5");  // the C library really formats with a comma now

    const std::string first = SaveToText(project, dir / "first.xml");
    TModuleSets loaded;
    LoadProjectFile(loaded, (dir / "first.xml").string());
    EXPECT_DOUBLE_EQ(loaded.Sets[0]->Modules[0]->FindVariable("Alarm time 1")->AsFloat(), 12.5);
    EXPECT_EQ(SaveToText(loaded, dir / "second.xml"), first);
    EXPECT_EQ(first, inC);
}

// Every model of the shipped catalogue with its defaults: what the writer writes, the reader's
// check that a value fits its registers takes back, value for value.
TEST_F(ProjectFileTest, EveryModelsDefaultsLoadBack)
{
    std::ifstream in(JEK_SOURCE_DIR "/resources/bundle/modeltable.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ModuleModels.Clear();
    ASSERT_TRUE(ModuleModels.Load(text.str()).empty());
    TModuleSets project;
    // Six modules to a set, as the modules page keeps them.
    constexpr int kMaxProjectSetModules = 6;
    for (int i = 0; i < ModuleModels.Count(); ++i) {
        if (i % kMaxProjectSetModules == 0) {
            auto set = std::make_unique<TModuleSet>();
            set->Address = static_cast<uint8_t>(4 + i / kMaxProjectSetModules);
            project.AddSet(std::move(set));
        }
        auto module = std::make_unique<TModule>();
        module->InitFromModel(ModuleModels.GetAt(i), true);
        for (const auto& variable : module->Variables)
            if (variable->Descriptor->Flags & kFlagPersistent)
                variable->Valid = true;
        project.Sets.back()->AddModule(std::move(module));
    }
    SaveProjectFile(project, (dir / "all.xml").string());
    TModuleSets loaded;
    ASSERT_NO_THROW(LoadProjectFile(loaded, (dir / "all.xml").string()));
    ASSERT_EQ(loaded.Sets.size(), project.Sets.size());
    for (int i = 0; i < ModuleModels.Count(); ++i) {
        const size_t s = i / kMaxProjectSetModules, m = i % kMaxProjectSetModules;
        ASSERT_EQ(loaded.Sets[s]->Modules.size(), project.Sets[s]->Modules.size());
        const TModule& saved = *project.Sets[s]->Modules[m];
        const TModule& read = *loaded.Sets[s]->Modules[m];
        for (size_t v = 0; v < saved.Variables.size(); ++v) {
            if (saved.Variables[v]->Descriptor->Flags & kFlagPersistent) {
                EXPECT_DOUBLE_EQ(read.Variables[v]->AsFloat(), saved.Variables[v]->AsFloat())
                    << saved.ModelType() << " " << saved.Variables[v]->Name();
            }
        }
    }
    LoadProjectModels();
}

TEST_F(ProjectFileTest, ElementNamesAreReadWithoutRegardToCase)
{
    TModuleSets project;
    project.LoadXml(Parse(
        "<devices><ITEM><D_ID/><Model>21</Model><NAME>Upper</NAME><Advanced_Addr>1</Advanced_Addr>"
        "<MODBUS_ADDR>42</MODBUS_ADDR><INTERFACE_ADDR>17</INTERFACE_ADDR><JEK_MODULES><Item><ID/><MODEL>4400</MODEL>"
        "<CT_RATIO>150</CT_RATIO><Threshold_EV1>12</Threshold_EV1><EVENT_1_TAG>Hot</EVENT_1_TAG></Item>"
        "</JEK_MODULES></ITEM></devices>"));
    ASSERT_EQ(project.Sets.size(), 1u);
    const TModuleSet& set = *project.Sets[0];
    EXPECT_EQ(set.Name, "Upper");
    EXPECT_EQ(set.GroupAddress(), 42);
    EXPECT_TRUE(project.SoftwareAddressing);
    EXPECT_EQ(project.InterfaceAddress, 17);
    ASSERT_EQ(set.Modules.size(), 1u);
    EXPECT_EQ(set.Modules[0]->FindVariable("CT Ratio")->AsUInt(), 150u);
    EXPECT_DOUBLE_EQ(set.Modules[0]->FindVariable("Threshold Ev1")->AsFloat(), 12);
    EXPECT_EQ(set.Modules[0]->GetLabel("Event 1 Tag"), "Hot");
    EXPECT_EQ(set.Modules[0]->Set, &set);
}

TEST_F(ProjectFileTest, EveryLoadFailureNamesItsCauseAndKeepsTheProject)
{
    struct Case {
        std::string xml;
        const char* message;
    };
    const std::string goodSet = "<item><model>21</model><name>Fine</name><modbus_addr>9</modbus_addr></item>";
    const Case cases[] = {
        {"<project><item/></project>", "<devices> node not found"},
        {"<devices><item><model>21</model><modbus_addr>0</modbus_addr></item></devices>",
         "Invalid set Modbus address (0)"},
        {"<devices><item><modbus_addr>248</modbus_addr></item></devices>", "Invalid set Modbus address (248)"},
        {"<devices><item><modbus_addr>three</modbus_addr></item></devices>", "Invalid set Modbus address (three)"},
        {"<devices><item><modbus_addr/></item></devices>", "Invalid set Modbus address ()"},
        {"<devices><item><interface_addr>0</interface_addr></item></devices>", "Invalid interface Modbus address (0)"},
        {"<devices><item><interface_addr>300</interface_addr></item></devices>",
         "Invalid interface Modbus address (300)"},
        {"<devices>" + goodSet + "<item><interface_addr>x1</interface_addr></item></devices>",
         "Invalid interface Modbus address (x1)"},
        {FileWithModule("<model>999</model>"), "Undefined module model (999)"},
        {FileWithModule("<model>Meter</model>"), "Undefined module model (Meter)"},
        {FileWithModule("<id/><options>4352</options>"), "Undefined module model ()"},
        {FileWithModule("<model>2200</model><options_1>two</options_1>"),
         "Invalid value of <options_1> (two) of the module Device 0x2200 in module set at address 4"},
        {FileWithModule("<model>2200</model><OPTIONS_2>-1</OPTIONS_2>"),
         "Invalid value of <OPTIONS_2> (-1) of the module Device 0x2200 in module set at address 4"},
        {FileWithModule("<model>2200</model><alarm_time_1>1.2.3</alarm_time_1>"),
         "Invalid value of <alarm_time_1> (1.2.3) of the module Device 0x2200 in module set at address 4"},
        {FileWithModule("<model>3400</model><unit_1>99999999999</unit_1>"),
         "Invalid value of <unit_1> (99999999999) of the module Device 0x3400 in module set at address 4"},
        // Parses as a number, but the 16-bit register cannot carry it.
        {FileWithModule("<model>2200</model><options_1>70000</options_1>"),
         "Invalid value of <options_1> (70000) of the module Device 0x2200 in module set at address 4"},
        {FileWithModule("<model>2200</model><alarm_time_1>7000</alarm_time_1>"),
         "Invalid value of <alarm_time_1> (7000) of the module Device 0x2200 in module set at address 4: the module "
         "holds 0.0 to 6553.5 but 3276.8, its "
         "\"not available\""},
        // The register's "not available" as a weight: the module, the set and the range named.
        {"<devices><item><model>21</model><name>Pulses</name><modbus_addr>6</modbus_addr><jek_modules><item>"
         "<model>3400</model><weight_2>327.68</weight_2></item></jek_modules></item></devices>",
         "Invalid value of <weight_2> (327.68) of the module Device 0x3400 in module set \"Pulses\" at address 6: the "
         "module holds 0.00 to 655.35 but 327.68, its \"not available\""},
        // Beyond what an installation holds: refused at the first set or module too many, counted over
        // the whole project.
        {"<devices>" + Repeat(goodSet, 248) + "</devices>",
         "The project holds more than 247 module sets, more than an installation can"},
        {"<devices><item><model>21</model><modbus_addr>3</modbus_addr><jek_modules>" +
             Repeat("<item><model>2200</model></item>", 1000) +
             "</jek_modules></item><item><model>21</model><modbus_addr>4</modbus_addr><jek_modules>" +
             Repeat("<item><model>2200</model></item>", 24) + "</jek_modules></item></devices>",
         "The project holds more than 1023 modules, more than an installation can (set at address 4)"},
        // Names and labels with characters that break them: a direction override ("Lights" drawn as
        // "sthgiL"), an isolate, control characters typed raw or as references, an embedded NUL.
        {"<devices>" + goodSet + "<item><model>21</model><name>Li\u202Eghts</name></item></devices>",
         "The name \"Lights\" of module set 2 in the file holds control characters or marks that turn the text's "
         "direction"},
        {"<devices><item><name>\u2067Lights\u2069</name></item></devices>",
         "The name \"Lights\" of module set 1 in the file holds control characters or marks that turn the text's "
         "direction"},
        {"<devices><item><name>Li\tghts</name></item></devices>",
         "The name \"Lights\" of module set 1 in the file holds control characters or marks that turn the text's "
         "direction"},
        {"<devices><item><name>Li&#1;ghts&#x9F;</name></item></devices>",
         "The name \"Lights\" of module set 1 in the file holds control characters or marks that turn the text's "
         "direction"},
        {"<devices><item><name>Two\u2028lines</name></item></devices>",
         "The name \"Twolines\" of module set 1 in the file holds control characters or marks that turn the text's "
         "direction"},
        // Three million characters and one bell: the message quotes a short head of them.
        {"<devices><item><name>" + std::string(1500000, 'A') + "\a" + std::string(1500000, 'B') +
             "</name></item></devices>",
         "The name \"AAAAAAAAAAAAAAAAAAAAAAAA\u2026\" of module set 1 in the file holds control characters or marks "
         "that turn the text's direction"},
        {"<devices><item><modbus_addr>\u202E" + std::string(100000, '7') + "</modbus_addr></item></devices>",
         "Invalid set Modbus address (777777777777777777777777\u2026)"},
        {"<devices><item><model>21</model><name>Fine</name><modbus_addr>4</modbus_addr><jek_modules><item>"
         "<model>2200</model><input_1_tag>Door\u202D</input_1_tag></item></jek_modules></item></devices>",
         "The label <input_1_tag> of a module holds control characters or marks that turn the text's direction "
         "(module set \"Fine\" at address 4)"},
        // Bytes that are not UTF-8, with no encoding declared that says what they are.
        {"<devices><item><model>21</model><name>Caf\xE9</name></item></devices>",
         "A set name is not text in the file's encoding: the file declares no encoding, or one that cannot be read "
         "(UTF-8 and ISO-8859-1 can)"},
        {FileWithModule("<model>2200</model><input_1_tag>T\xFCr</input_1_tag>"),
         "A module label is not text in the file's encoding: the file declares no encoding, or one that cannot be "
         "read (UTF-8 and ISO-8859-1 can)"},
        // References the parser would count in 32 bits: 2^32 read as NUL cut "247" to "2" and a name
        // at the reference, 2^32 + 0x41 read as "A". Any spelling of NUL, surrogates and numbers past
        // the last character are refused where they stand.
        {"<devices><item><model>21</model><modbus_addr>2&#x100000000;47</modbus_addr></item></devices>",
         "The project file p.xml is not well-formed XML (offset 46): the reference &#x100000000; is to a number "
         "past U+10FFFF, the last character"},
        {"<devices><item><model>21</model><name>Main&#4294967296; board</name></item></devices>",
         "The project file p.xml is not well-formed XML (offset 42): the reference &#4294967296; is to a number past "
         "U+10FFFF, the last character"},
        {"<devices><item><name>B&#x100000041;</name></item></devices>",
         "The project file p.xml is not well-formed XML (offset 22): the reference &#x100000041; is to a number past "
         "U+10FFFF, the last character"},
        {"<devices><item><name>&#x110000;" + std::string(40, '0') + "</name></item></devices>",
         "The project file p.xml is not well-formed XML (offset 21): the reference &#x110000; is to a number past "
         "U+10FFFF, the last character"},
        {"<devices><item><name>&#x" + std::string(40, '0') + "110000;</name></item></devices>",
         "The project file p.xml is not well-formed XML (offset 21): the reference &#x000000000000000000000\u2026 is "
         "to a number past U+10FFFF, the last character"},
        {"<devices><item><name>A&#xD800;</name></item></devices>",
         "The project file p.xml is not well-formed XML (offset 22): the reference &#xD800; is to a surrogate, one "
         "half of a UTF-16 pair and no character by itself"},
        {"<devices><item note=\"&#57343;\"><model>21</model></item></devices>",
         "The project file p.xml is not well-formed XML (offset 10): the reference &#57343; is to a surrogate, one "
         "half of a UTF-16 pair and no character by itself"},
        {"<devices><item><name>L&#0000;</name></item></devices>",
         "The project file p.xml is not well-formed XML (offset 22): a reference to the NUL character, which no text "
         "can hold"},
        {"<devices><item><name>L&#X0;</name></item></devices>",
         "The project file p.xml is not well-formed XML (offset 22): a reference to the NUL character, which no text "
         "can hold"},
        // Outside the root element: dropped or kept beside it by the parser, refused here.
        {"<devices>" + goodSet + "</devices>\n<!-- end -->\nleft over",
         "The project file p.xml is not well-formed XML (offset 107): text after the end of the root element "
         "<devices>"},
        {"<devices/><devices>" + goodSet + "</devices>",
         "The project file p.xml is not well-formed XML (offset 11): an element <devices> after the end of the root "
         "element <devices>"},
        {"<?xml version=\"1.0\"?>stray<devices>" + goodSet + "</devices>",
         "The project file p.xml is not well-formed XML (offset 21): text before the root element"},
        // Where the sets stand, whichever set names the Interface's address: one rule with the page.
        {"<devices>" + goodSet +
             "<item><model>21</model><name>Again</name><modbus_addr>9</modbus_addr></item></devices>",
         "The module sets \"Fine\" and \"Again\" in the file are both at group address 9"},
        {"<devices>" + goodSet +
             "<item><model>21</model><name>Top</name><modbus_addr>247</modbus_addr>"
             "<interface_addr>9</interface_addr></item></devices>",
         "The module set \"Fine\" in the file is at group address 9, the interface's own address"},
        {"<devices><interface_addr>247</interface_addr><item><model>21</model><name>Top</name>"
         "<modbus_addr>247</modbus_addr></item></devices>",
         "The module set \"Top\" in the file is at group address 247, the interface's own address"},
        // A value between the steps its register counts in would be rounded on its way to the module.
        {FileWithModule("<model>3500</model><threshold_ev1>1.5</threshold_ev1>"),
         "Invalid value of <threshold_ev1> (1.5) of the module Device 0x3500 in module set at address 4: the module "
         "holds it in steps of 1"},
        {FileWithModule("<model>3500</model><delay_ev1>0.5</delay_ev1>"),
         "Invalid value of <delay_ev1> (0.5) of the module Device 0x3500 in module set at address 4: the module "
         "holds it in steps of 1"},
        {FileWithModule("<model>2200</model><alarm_time_1>12.55</alarm_time_1>"),
         "Invalid value of <alarm_time_1> (12.55) of the module Device 0x2200 in module set at address 4: the "
         "module holds it in steps of 0.1"},
    };
    for (const Case& c : cases) {
        TModuleSets project;
        BuildInstallation(project);
        project.SoftwareAddressing = true;
        Link(project, project.Sets[0]->Modules[0].get(), project.Sets[0]->Modules[1].get());
        const TModuleSet* firstSet = project.Sets[0].get();
        const std::string before = SaveToText(project, dir / "before.xml");
        project.Modified = true;
        project.LoadedFromFile = false;

        EXPECT_EQ(LoadBytesFailure(project, c.xml), c.message);
        EXPECT_TRUE(project.Modified) << c.message;
        EXPECT_FALSE(project.LoadedFromFile) << c.message;
        EXPECT_EQ(project.Sets[0].get(), firstSet) << c.message;
        EXPECT_EQ(project.Links.size(), 1u) << c.message;
        EXPECT_EQ(SaveToText(project, dir / "after.xml"), before) << c.message;
    }
}

TEST_F(ProjectFileTest, MalformedOrMissingFilesAreReportedBeforeTheProjectIsTouched)
{
    TModuleSets project;
    BuildInstallation(project);
    project.Modified = true;
    WriteFile(dir / "cut.xml", "<?xml version=\"1.0\"?>\n<devices><item><model>21</model>");
    // A NUL inside a name: the parser would take the reference and cut the name there.
    WriteFile(dir / "nul.xml", "<devices><item><model>21</model><name>Li&#x00;ghts</name></item></devices>");

    struct Case {
        fs::path path;
        const char* fragment;
    };
    const Case cases[] = {{dir / "cut.xml", "is not well-formed XML"},
                          {dir / "nul.xml", "is not well-formed XML (offset 40): a reference to the NUL character"},
                          {dir / "absent.xml", "Cannot read"},
                          {"/dev/null", "is not a regular file"},
                          {dir, "is not a regular file"}};
    for (const Case& c : cases) {
        try {
            LoadProjectFile(project, c.path.string());
            ADD_FAILURE() << "loaded " << c.path;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.path.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(project.Sets.size(), 4u);
        EXPECT_TRUE(project.Modified);
    }
}

// A reference is one only in text the parser reads as such: inside a comment or a CDATA section it is
// none, and the file opens; in a value it is refused wherever it stands.
TEST_F(ProjectFileTest, AReferenceToNulCountsOnlyWhereItIsOne)
{
    struct Case {
        const char* what;
        std::string xml;
        const char* refused;  // empty: loads
    };
    const Case cases[] = {
        {"in a comment",
         "<?xml version=\"1.0\"?>\n<!-- was Li&#0;ghts -->\n<devices><item><model>21</model>"
         "<name>Lights</name><modbus_addr>3</modbus_addr></item></devices>",
         ""},
        {"in a CDATA section",
         "<devices><item><model>21</model><name><![CDATA[A&#x0;]]></name>"
         "<modbus_addr>3</modbus_addr></item></devices>",
         ""},
        {"in an attribute", "<devices><item note=\"&#00;\"><model>21</model></item></devices>",
         "a reference to the NUL character"},
        {"in a text after a comment that has one",
         "<devices><!-- &#0; --><item><model>21</model><name>L&#0;</name>"
         "</item></devices>",
         "(offset 52): a reference to the NUL character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TModuleSets project;
        WriteFile(dir / "nul.xml", c.xml);
        try {
            LoadProjectFile(project, (dir / "nul.xml").string());
            EXPECT_STREQ(c.refused, "");
            ASSERT_EQ(project.Sets.size(), 1u);
            EXPECT_EQ(project.Sets[0]->Address, 3);
        } catch (const std::runtime_error& e) {
            EXPECT_NE(*c.refused, 0) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
        }
    }
}

// The Interface's address and the software addressing are the project's, kept also when it has no
// sets; a file of an older writer holds them only in its sets, and the last one read wins.
TEST_F(ProjectFileTest, TheInterfaceAddressIsKeptWithoutSets)
{
    TModuleSets project;
    project.InterfaceAddress = 7;
    project.SoftwareAddressing = true;
    const std::string saved = SaveToText(project, dir / "empty.xml");
    TModuleSets opened;
    LoadProjectFile(opened, (dir / "empty.xml").string());
    EXPECT_EQ(opened.InterfaceAddress, 7) << saved;
    EXPECT_TRUE(opened.Sets.empty());
    // Software addressing numbers new sets from 1, the rotary switches from 11.
    EXPECT_TRUE(opened.SoftwareAddressing) << saved;
    EXPECT_EQ(opened.NextFreeAddress(), 1);

    opened.LoadXml(
        Parse("<devices><interface_addr>5</interface_addr><item><interface_addr>6</interface_addr>"
              "</item></devices>"));
    EXPECT_EQ(opened.InterfaceAddress, 6);
    EXPECT_EQ(LoadFailure(opened, "<devices><interface_addr>0</interface_addr></devices>"),
              "Invalid interface Modbus address (0)");
}

// Allocations made while it lives are not reported as leaks (a no-op without LeakSanitizer).
struct LeakChecksOff {
#ifdef JEK_LEAK_CHECKS
    LeakChecksOff()
    {
        __lsan_disable();
    }
    ~LeakChecksOff()
    {
        __lsan_enable();
    }
#endif
};

// The reasons of a refused file come from the language tables, as the words around them do.
TEST_F(ProjectFileTest, LoadMessagesAreInTheChosenLanguage)
{
    TextHandler.Init(std::string(JEK_SOURCE_DIR) + "/resources/Language");
    ASSERT_TRUE(TextHandler.SetLanguage("it", false));
    struct English {
        ~English()
        {
            TextHandler.Texts.reset();
            TextHandler.LanguageCode.clear();
        }
    } english;
    struct Case {
        std::string xml;
        const char* message;
    };
    const Case cases[] = {
        {"<project/>", "Nodo <devices> non trovato"},
        {"<devices><item><modbus_addr>0</modbus_addr></item></devices>", "Indirizzo Modbus del gruppo non valido (0)"},
        {"<devices><item><name>Li\aghts</name></item></devices>",
         "Il nome \"Lights\" del gruppo 1 nel file contiene caratteri di controllo o segni che invertono la direzione "
         "del testo"},
        {FileWithModule("<model>999</model>"), "Modello di modulo non definito (999)"},
        {"<devices><item><name>&#xDFFF;</name></item></devices>",
         "Il file di progetto p.xml non è XML ben formato (posizione 21): il riferimento &#xDFFF; indica un "
         "surrogato, metà di una coppia UTF-16 e nessun carattere da solo"},
        {"<devices><interface_addr>4</interface_addr>" + FileWithModule("<model>2200</model>").substr(9),
         "Il gruppo \"\" nel file ha l'indirizzo di gruppo 4, l'indirizzo dell'interfaccia stessa"},
        {"<devices><item>",
         "Il file di progetto p.xml non è XML ben formato (posizione 14): tag di apertura e di chiusura non "
         "corrispondenti"},
        {FileWithModule("<model>2200</model><alarm_time_1>7000</alarm_time_1>"),
         "Valore non valido di <alarm_time_1> (7000) per il modello di modulo “Device 0x2200” nel gruppo "
         "all'indirizzo 4: il modulo accetta da 0,0 a 6553,5, tranne 3276,8, il valore che per il modulo significa "
         "“non disponibile”"},
    };
    for (const Case& c : cases) {
        // The range for a user whose numbers have a decimal comma, written as the editors write them.
        const bool comma = std::string(c.message).find("0,0") != std::string::npos;
        testlocale::UserLocale user(comma ? "de_DE.UTF-8" : "C");
        ASSERT_TRUE(user.Active()) << user.Why();
        // The C library's locale loader keeps its search path (LOCPATH) unreachable: not ours to find.
        const LeakChecksOff off;
        TModuleSets project;
        try {
            LoadProjectBytes(project, c.xml, "p.xml");
            ADD_FAILURE() << "loaded " << c.xml;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(ProjectFileTest, ASetOfAnotherModelKeepsOnlyWhatCameBefore)
{
    TModuleSets project;
    project.LoadXml(
        Parse("<devices><item><name>Early</name><model>5</model><modbus_addr>0</modbus_addr>"
              "<jek_modules><item><model>2200</model></item></jek_modules></item>"
              "<item><modbus_addr>8</modbus_addr><model>21</model><name>Next</name></item></devices>"));
    ASSERT_EQ(project.Sets.size(), 2u);
    EXPECT_EQ(project.Sets[0]->Name, "Early");
    EXPECT_EQ(project.Sets[0]->GroupAddress(), 1);  // the bad address after the model was never read
    EXPECT_TRUE(project.Sets[0]->Modules.empty());
    EXPECT_EQ(project.Sets[1]->Name, "Next");
    EXPECT_EQ(project.Sets[1]->GroupAddress(), 8);
}

TEST_F(ProjectFileTest, ModuleElementsOutsideItsVariablesAndLabelsAreIgnored)
{
    TModuleSets project;
    project.LoadXml(
        Parse(FileWithModule("<options_1>5</options_1><model>2200</model><colour>red</colour>"
                             "<options_2></options_2><options_3>\n  </options_3><alarm_time_2>12,5</alarm_time_2>"
                             "<input_3_tag></input_3_tag><input_2_tag>Gate</input_2_tag>")));
    const TModule& module = *project.Sets[0]->Modules[0];
    EXPECT_EQ(module.FindVariable("Options 1")->AsUInt(), 0u);  // before the model
    EXPECT_EQ(module.FindVariable("Options 2")->AsUInt(), 0u);  // empty: left as it was
    EXPECT_FALSE(module.FindVariable("Options 2")->Valid);
    EXPECT_FALSE(module.FindVariable("Options 3")->Valid);  // blanks alone: no value either
    EXPECT_DOUBLE_EQ(module.FindVariable("Alarm time 2")->AsFloat(), 12.5);
    EXPECT_EQ(module.GetLabel("Input 3 Tag"), "");
    EXPECT_EQ(module.GetLabel("Input 2 Tag"), "Gate");
    EXPECT_EQ(module.GetLabel("Input 1 Tag"), "Input 1");
    EXPECT_EQ(module.Labels.count("colour"), 0u);
}

TEST_F(ProjectFileTest, NamesAreCutToSixteenCharacters)
{
    TModuleSets project;
    project.LoadXml(Parse("<devices><item><name>Ünterverteilung Süd-Ost</name></item></devices>"));
    EXPECT_EQ(project.Sets[0]->Name, "Ünterverteilung ");
}

TEST_F(ProjectFileTest, TheLastSetDecidesTheProjectWideValues)
{
    TModuleSets project;
    project.LoadXml(
        Parse("<devices><item><advanced_addr>1</advanced_addr><interface_addr>4</interface_addr></item>"
              "<item><modbus_addr>2</modbus_addr><advanced_addr>0</advanced_addr><interface_addr>6</interface_addr>"
              "</item><item><modbus_addr>3</modbus_addr><advanced_addr>x</advanced_addr></item></devices>"));
    EXPECT_FALSE(project.SoftwareAddressing);  // "x" reads as 0
    EXPECT_EQ(project.InterfaceAddress, 6);
}

TEST_F(ProjectFileTest, AProjectWithoutAnInterfaceAddressLoadsAgain)
{
    TModuleSets project;
    AddSetOf(project, 2, "Only", {22});
    const std::string saved = SaveToText(project, dir / "p.xml");
    EXPECT_NE(saved.find("<interface_addr />"), std::string::npos) << saved;
    project.InterfaceAddress = 9;
    project.LoadXml(Parse("<devices><item><interface_addr>\n  </interface_addr></item></devices>"));
    EXPECT_EQ(project.InterfaceAddress, 0);  // an indented empty element reads as empty

    TModuleSets loaded;
    loaded.InterfaceAddress = 9;
    LoadProjectFile(loaded, (dir / "p.xml").string());
    EXPECT_EQ(loaded.InterfaceAddress, 0);
    EXPECT_EQ(SaveToText(loaded, dir / "q.xml"), saved);
}

TEST_F(ProjectFileTest, LoadingReplacesSetsAndDropsTheirLinks)
{
    TModuleSets project;
    BuildInstallation(project);
    Link(project, project.Sets[0]->Modules[0].get(), project.Sets[0]->Modules[1].get());
    project.LoadXml(Parse("<devices><item><name>New</name></item></devices>"));
    ASSERT_EQ(project.Sets.size(), 1u);
    EXPECT_EQ(project.Sets[0]->Name, "New");
    EXPECT_TRUE(project.Links.empty());
    EXPECT_EQ(project.InterfaceAddress, 5);  // the file gave none
    project.Sets[0]->AddModule(NewModule(22));
    EXPECT_TRUE(project.Modified);  // the loaded set reports to this project

    project.LoadXml(Parse("<devices/>"));
    EXPECT_TRUE(project.Sets.empty());
    EXPECT_FALSE(project.Modified);
}

TEST_F(ProjectFileTest, LoadingForgetsThatLinksWereRead)
{
    TModuleSets project;
    BuildInstallation(project);
    Link(project, project.Sets[0]->Modules[0].get(), project.Sets[0]->Modules[1].get());
    project.LinksRead = true;
    project.LoadXml(Parse("<devices><item><name>New</name></item></devices>"));
    EXPECT_TRUE(project.Links.empty());
    EXPECT_FALSE(project.LinksRead);
}

// Saving through a symbolic link replaces the file it points to and keeps that file's mode.
TEST_F(ProjectFileTest, SavingThroughALinkWritesItsTargetAndKeepsTheMode)
{
    TModuleSets project;
    BuildInstallation(project);
    const fs::path target = dir / "kept.xml";
    const fs::path link = dir / "link.xml";
    WriteFile(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target.filename(), link);

    SaveProjectFile(project, link.string());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(ReadFile(target).substr(0, 5), "<?xml");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // no temporary left
}

TEST_F(ProjectFileTest, SavingReplacesTheFileWholeOrNotAtAll)
{
    TModuleSets project;
    BuildInstallation(project);
    const fs::path path = dir / "project.xml";
    WriteFile(path, "old content that is longer than nothing");
    SaveProjectFile(project, path.string());
    EXPECT_EQ(ReadFile(path).substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left

    project.Modified = true;
    EXPECT_THROW(SaveProjectFile(project, (dir / "no such folder" / "p.xml").string()), std::runtime_error);
    EXPECT_TRUE(project.Modified);  // nothing was saved
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A link whose file does not exist yet: the file it names is written and the link stays; a link
// into a folder that is not there fails and names that folder.
TEST_F(ProjectFileTest, SavingThroughADanglingLinkWritesTheFileItNames)
{
    TModuleSets project;
    BuildInstallation(project);
    const fs::path link = dir / "link.xml";
    fs::create_symlink("named.xml", link);
    SaveProjectFile(project, link.string());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(ReadFile(dir / "named.xml").substr(0, 5), "<?xml");

    const fs::path broken = dir / "broken.xml";
    fs::create_symlink(dir / "gone" / "p.xml", broken);
    project.Modified = true;
    try {
        SaveProjectFile(project, broken.string());
        ADD_FAILURE() << "saved through a link into a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "gone").string()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(project.Modified);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(broken)));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

namespace {

// Records the save's system calls by kind and by what they touch.
class RecordedCalls : public TSaveFileCalls {
public:
    std::vector<std::string> seen;
    std::map<int, std::string> names;

    int Open(const char* path, int flags, mode_t mode) override
    {
        const int fd = TSaveFileCalls::Open(path, flags, mode);
        names[fd] = (flags & O_DIRECTORY) ? "folder" : "file";
        seen.push_back("open " + names[fd]);
        return fd;
    }
    ssize_t Write(int fd, const void* data, size_t size) override
    {
        if (seen.empty() || seen.back() != "write " + names[fd])
            seen.push_back("write " + names[fd]);
        return TSaveFileCalls::Write(fd, data, size);
    }
    int Chmod(int fd, mode_t mode) override { return TSaveFileCalls::Chmod(fd, mode); }
    int Sync(int fd) override
    {
        seen.push_back("sync " + names[fd]);
        return TSaveFileCalls::Sync(fd);
    }
    int Close(int fd) override
    {
        seen.push_back("close " + names[fd]);
        return TSaveFileCalls::Close(fd);
    }
    int Rename(const char* from, const char* to) override
    {
        seen.push_back("rename");
        return TSaveFileCalls::Rename(from, to);
    }
    int Unlink(const char* path) override
    {
        seen.push_back("unlink");
        return TSaveFileCalls::Unlink(path);
    }
};

}  // namespace

namespace {

// Fails the save's file with one error: at its creation or at a write.
class FailingCalls : public TSaveFileCalls {
public:
    bool atWrite = false;
    int error = 0;
    int Open(const char* path, int flags, mode_t mode) override
    {
        if (!atWrite && !(flags & O_DIRECTORY)) {
            errno = error;
            return -1;
        }
        return TSaveFileCalls::Open(path, flags, mode);
    }
    ssize_t Write(int fd, const void* data, size_t size) override
    {
        if (atWrite) {
            errno = error;
            return -1;
        }
        return TSaveFileCalls::Write(fd, data, size);
    }
};

}  // namespace

// The system's reason for a failed save is said in the chosen language, for the common reasons;
// a rare one keeps the system's words.
TEST_F(ProjectFileTest, TheReasonOfAFailedSaveIsInTheChosenLanguage)
{
    TextHandler.Init(std::string(JEK_SOURCE_DIR) + "/resources/Language");
    ASSERT_TRUE(TextHandler.SetLanguage("it", false));
    struct English {
        ~English()
        {
            TextHandler.Texts.reset();
            TextHandler.LanguageCode.clear();
            SetSaveFileCalls(nullptr);
        }
    } english;
    struct Case {
        int error;
        bool atWrite;
        std::string reason;
    };
    const Case cases[] = {
        {ENOSPC, true, "Spazio esaurito sul disco"},
        {EDQUOT, false, "Spazio esaurito sul disco"},
        {EACCES, false, "Permesso negato"},
        {EPERM, false, "Permesso negato"},
        {EROFS, false, "Il disco è di sola lettura"},
        {ENOENT, false, "Il file o la cartella non esiste"},
        {EIO, true, "Errore di lettura o scrittura sul disco"},
        {ENAMETOOLONG, false, std::strerror(ENAMETOOLONG)},
    };
    TModuleSets project;
    BuildInstallation(project);
    const fs::path path = dir / "project.xml";
    FailingCalls calls;
    SetSaveFileCalls(&calls);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        calls.error = c.error;
        calls.atWrite = c.atWrite;
        std::string message = "(saved)";
        try {
            SaveProjectFile(project, path.string());
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        EXPECT_TRUE(message.ends_with(": " + c.reason)) << message;
        EXPECT_FALSE(fs::exists(path));
    }
}

// What a crash can leave depends on the order: the data is on disk before the rename makes it the
// project file, and the rename is on disk before the save reports success.
TEST_F(ProjectFileTest, TheSaveSyncsTheDataBeforeTheRenameAndTheFolderAfterIt)
{
    TModuleSets project;
    BuildInstallation(project);
    const fs::path path = dir / "project.xml";
    WriteFile(path, "old");
    RecordedCalls calls;
    SetSaveFileCalls(&calls);
    SaveProjectFile(project, path.string());
    SetSaveFileCalls(nullptr);
    const std::vector<std::string> expected = {"open file", "write file",  "sync file",   "close file",
                                               "rename",    "open folder", "sync folder", "close folder"};
    EXPECT_EQ(calls.seen, expected);
    EXPECT_EQ(ReadFile(path).substr(0, 5), "<?xml");
}

TEST_F(ProjectFileTest, SetTypeFollowsTheModulesFunctions)
{
    struct Case {
        std::initializer_list<int32_t> types;
        const char* dType;
    };
    const Case cases[] = {{{}, "-1"}, {{35}, "0"}, {{34}, "0"}, {{22}, "1"}, {{30}, "1"}, {{33, 35}, "2"}};
    for (const Case& c : cases) {
        TModuleSets project;
        AddSetOf(project, 2, "S", c.types);
        pugi::xml_document document;
        project.SaveXml(document);
        EXPECT_STREQ(document.child("devices").child("item").child("d_type").text().get(), c.dType);
    }
}

namespace {

std::string LoadFileFailure(TModuleSets& project, const fs::path& path)
{
    try {
        LoadProjectFile(project, path.string());
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(loaded)";
}

}  // namespace

// A FIFO named as the project would wait for a writer, and then for its end, before the window shows:
// it is refused at once, whether a writer holds it or not.
TEST_F(ProjectFileTest, AFifoIsRefusedWithoutWaitingOnIt)
{
    const fs::path fifo = dir / "project.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "a writer holds it" : "no writer");
        // Held open read and write here, so that neither an open nor a read of it ever returns on its own.
        const int holder = held ? ::open(fifo.c_str(), O_RDWR | O_NONBLOCK) : -1;
        TModuleSets project;
        BuildInstallation(project);
        auto load = std::async(std::launch::async, [&] { return LoadFileFailure(project, fifo); });
        // A bound against a hang only.
        const bool answered = load.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!answered) {  // let a waiting reader go: a writer comes and goes
            const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0)
                ::close(w);
        }
        if (holder >= 0)
            ::close(holder);
        const std::string message = load.get();
        EXPECT_TRUE(answered) << "the load waited on the FIFO";
        EXPECT_EQ(message, "The project file " + fifo.string() + " is not a regular file");
        EXPECT_EQ(project.Sets.size(), 4u);
    }
}

// The largest project an installation can have (a set at every group address, as many modules as
// the Interface's table can list, all of the model with the most settings, every label used with
// long texts) saves and loads again, well within the file-size cap.
TEST_F(ProjectFileTest, TheLargestProjectLoads)
{
    std::vector<std::pair<size_t, int>> bySize;  // persistent variables and labels, model index
    for (int i = 0; i < ModuleModels.Count(); ++i) {
        TModule module;
        module.InitFromModel(ModuleModels.GetAt(i), true);
        size_t n = module.Labels.size();
        for (const auto& variable : module.Variables)
            n += (variable->Descriptor->Flags & kFlagPersistent) != 0;
        bySize.emplace_back(n, i);
    }
    std::sort(bySize.rbegin(), bySize.rend());
    TModuleSets largest;
    largest.InterfaceAddress = 0;  // not known yet: a known one would take a group address from the sets
    std::string longLabel;
    for (int i = 0; i < 32; ++i)
        longLabel += "Ä";
    for (int s = 0; s < kMaxProjectSets; ++s) {
        auto set = std::make_unique<TModuleSet>();
        set->Address = static_cast<uint8_t>(1 + s);
        set->Name = "Ä long set name" + std::to_string(s % 10);
        largest.AddSet(std::move(set));
    }
    for (int m = 0; m < kMaxProjectModules; ++m) {
        auto module = std::make_unique<TModule>();
        module->InitFromModel(ModuleModels.GetAt(bySize.front().second), true);
        for (auto& [key, text] : module->Labels)
            text = longLabel;
        largest.Sets[static_cast<size_t>(m % kMaxProjectSets)]->AddModule(std::move(module));
    }
    const fs::path path = dir / "largest.xml";
    SaveProjectFile(largest, path.string());
    const auto size = fs::file_size(path);
    RecordProperty("bytes", std::to_string(size));
    std::printf("largest project: %ju bytes\n", static_cast<uintmax_t>(size));
    EXPECT_LT(size, kMaxProjectFileBytes / 2) << "the cap leaves room beyond the largest project";
    TModuleSets loaded;
    ASSERT_EQ(LoadFileFailure(loaded, path), "(loaded)");
    ASSERT_EQ(loaded.Sets.size(), static_cast<size_t>(kMaxProjectSets));
    size_t modules = 0;
    for (const auto& set : loaded.Sets)
        modules += set->Modules.size();
    EXPECT_EQ(modules, static_cast<size_t>(kMaxProjectModules));
}

// The pages' limits (32 sets, six modules to a set) are not the file's: a project of 40 sets and one
// with a set of nine modules, as a field read gives them, save and open again as they were.
TEST_F(ProjectFileTest, ProjectsBeyondThePagesLimitsOpen)
{
    struct Case {
        const char* what;
        int sets;
        int modulesInFirst;
    };
    const Case cases[] = {{"40 sets", 40, 1}, {"a set of nine modules", 2, 9}};
    const int types[] = {22, 30, 34, 35, 33, 23, 22, 30, 34};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TModuleSets project;
        project.InterfaceAddress = 247;
        for (int s = 0; s < c.sets; ++s) {
            TModuleSet* set =
                AddSetOf(project, static_cast<uint8_t>(1 + s), "Set " + std::to_string(1 + s), {22}, true);
            for (int m = 1; s == 0 && m < c.modulesInFirst; ++m) {
                auto module = std::make_unique<TModule>();
                module->InitFromModel(ModuleModels.FindByType(types[m]), true);
                if (!module->Labels.empty())
                    module->Labels.begin()->second = "Module " + std::to_string(m);
                set->AddModule(std::move(module));
            }
        }
        const std::string saved = SaveToText(project, dir / "beyond.xml");
        TModuleSets loaded;
        ASSERT_EQ(LoadFileFailure(loaded, dir / "beyond.xml"), "(loaded)");
        ASSERT_EQ(loaded.Sets.size(), static_cast<size_t>(c.sets));
        EXPECT_EQ(loaded.Sets[0]->Modules.size(), static_cast<size_t>(c.modulesInFirst));
        for (size_t s = 0; s < loaded.Sets.size(); ++s) {
            EXPECT_EQ(loaded.Sets[s]->Name, project.Sets[s]->Name);
            EXPECT_EQ(loaded.Sets[s]->GroupAddress(), project.Sets[s]->GroupAddress());
        }
        EXPECT_EQ(SaveToText(loaded, dir / "again.xml"), saved);
    }
}

// Every setting an editor takes as a number reads from a file as far as its register holds it, the
// editor's range or not (a field may hold 20000 as a transformer ratio, 409.60 as a weight): the
// program saves what a field holds. Refused are the register's "not available" marker (a weight of
// 327.68 reads from a field as no value) and what lies past the register, with the range, the module
// and the set in the message.
TEST_F(ProjectFileTest, SettingsReadAsFarAsTheirRegisterHoldsThem)
{
    struct Case {
        int model;
        const char* tag;
        const char* highest;  // read as it is, as 0 is
        const char* marker;   // refused
        const char* past;     // refused
        const char* range;
    };
    const Case cases[] = {
        {3400, "weight_1", "655.35", "327.68", "655.36", "0.00 to 655.35 but 327.68"},
        {3400, "unit_2", "65535", "32768", "65536", "0 to 65535 but 32768"},
        {4400, "ct_ratio", "65535", "32768", "65536", "0 to 65535 but 32768"},
        {3000, "time_1", "6553.5", "3276.8", "6553.6", "0.0 to 6553.5 but 3276.8"},
        {3000, "delay_2", "6553.5", "3276.8", "6553.6", "0.0 to 6553.5 but 3276.8"},
        {3100, "delay_close", "6553.5", "3276.8", "6553.6", "0.0 to 6553.5 but 3276.8"},
        {3200, "time", "6553.5", "3276.8", "6553.6", "0.0 to 6553.5 but 3276.8"},
        {3300, "contacts", "65535", "32768", "65536", "0 to 65535 but 32768"},
        {2200, "alarm_time_2", "6553.5", "3276.8", "6553.6", "0.0 to 6553.5 but 3276.8"},
        {3500, "hysteresis_ev1", "6553.5", "3276.8", "6553.6", "0.0 to 6553.5 but 3276.8"},
        {3500, "delay_ev1", "65535", "32768", "65536", "0 to 65535 but 32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " of " + std::to_string(c.model));
        const std::string model = "<model>" + std::to_string(c.model) + "</model>";
        auto element = [&](const char* value) { return "<" + std::string(c.tag) + ">" + value + "</" + c.tag + ">"; };
        for (const char* kept : {"0", c.highest}) {
            TModuleSets project;
            ASSERT_EQ(LoadFailure(project, FileWithModule(model + element(kept))), "(loaded)");
            auto valueIn = [&](const TModuleSets& p) {
                for (const auto& v : p.Sets.at(0)->Modules.at(0)->Variables)
                    if (ProjectTag(std::string(v->Name())) == c.tag)
                        return v->AsFloat();
                ADD_FAILURE() << "no variable " << c.tag;
                return -1.0;
            };
            EXPECT_NEAR(valueIn(project), std::stod(kept), 1e-9);
            // And saved back as read.
            SaveToText(project, dir / "kept.xml");
            TModuleSets again;
            ASSERT_EQ(LoadFileFailure(again, dir / "kept.xml"), "(loaded)");
            EXPECT_DOUBLE_EQ(valueIn(again), valueIn(project));
        }

        const std::string name = ModuleModels.FindByModelId(c.model)->DisplayName();
        for (const char* refused : {c.marker, c.past}) {
            TModuleSets refusing;
            BuildInstallation(refusing);
            EXPECT_EQ(LoadFailure(refusing, FileWithModule(model + element(refused))),
                      "Invalid value of <" + std::string(c.tag) + "> (" + refused + ") of the module " + name +
                          " in module set at address 4: the module holds " + c.range + ", its \"not available\"");
            EXPECT_EQ(refusing.Sets.size(), 4u) << "the project was kept";
        }
    }
}

// A pulse weight a field holds above what the editor gives (409.60, past the register's "not
// available" 327.68) is saved as it is and opens as it was.
TEST_F(ProjectFileTest, AFieldWeightPastTheEditorsRangeIsSavedAsItIs)
{
    TModuleSets project;
    TModule& pulses = *AddSetOf(project, 3, "Pulses", {34}, true)->Modules[0];
    TVariable& weight = *pulses.FindVariable("Weight 2");
    const uint16_t beyond[] = {0xA000};
    weight.DecodeRegisters(beyond, 2);
    ASSERT_TRUE(weight.Valid);
    ASSERT_NEAR(weight.AsFloat(), 409.60, 1e-9);
    const std::string saved = SaveToText(project, dir / "beyond.xml");
    EXPECT_NE(saved.find("<weight_2>409.60</weight_2>"), std::string::npos) << saved;
    TModuleSets opened;
    ASSERT_EQ(LoadFileFailure(opened, dir / "beyond.xml"), "(loaded)");
    EXPECT_DOUBLE_EQ(opened.Sets[0]->Modules[0]->FindVariable("Weight 2")->AsFloat(), 409.60);
    EXPECT_DOUBLE_EQ(opened.Sets[0]->Modules[0]->FindVariable("Weight 1")->AsFloat(), 1.0);
}

// A file larger than any project is refused at its size, before it is read; the project stays.
TEST_F(ProjectFileTest, AFileLargerThanAnyProjectIsRefusedAtItsSize)
{
    // Past the cap: one byte over, and a file of 50 MB (sparse, so the test writes nothing).
    TModuleSets project;
    BuildInstallation(project);
    const std::string before = SaveToText(project, dir / "before.xml");
    project.Modified = true;
    for (const uintmax_t bytes : {uintmax_t(kMaxProjectFileBytes) + 1, uintmax_t(50) * 1000 * 1000}) {
        SCOPED_TRACE(bytes);
        const fs::path big = dir / "big.xml";
        WriteFile(big, "<devices>");
        fs::resize_file(big, bytes);
        EXPECT_EQ(LoadFileFailure(project, big), "The project file " + big.string() + " is larger than " +
                                                     std::to_string(kMaxProjectFileBytes / (1024 * 1024)) +
                                                     " MiB: no project of an installation is that large");
        EXPECT_TRUE(project.Modified);
        EXPECT_EQ(SaveToText(project, dir / "after.xml"), before);
        project.Modified = true;
    }
}

// Names and labels are read in the encoding the file declares; bytes of another encoding are
// refused (see the load failures), never kept to be drawn as boxes and saved back.
TEST_F(ProjectFileTest, NamesAreReadInTheFilesEncoding)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* name;  // nullptr: refused
    };
    const std::string set =
        "<devices><item><model>21</model><name>Caf\xE9</name><modbus_addr>3</modbus_addr></item></devices>";
    const Case cases[] = {
        {"declared ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + set, "Café"},
        {"declared latin1", "<?xml version=\"1.0\" encoding=\"latin1\"?>" + set, "Café"},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><devices><item><name>Café</name></item></devices>",
         "Café"},
        {"declared windows-1252, which is not read", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + set,
         nullptr},
        {"undeclared", set, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "enc.xml", c.bytes);
        TModuleSets project;
        BuildInstallation(project);
        const std::string result = LoadFileFailure(project, dir / "enc.xml");
        if (c.name) {
            ASSERT_EQ(result, "(loaded)");
            EXPECT_EQ(project.Sets[0]->Name, c.name);
            // Saved back as UTF-8.
            EXPECT_NE(SaveToText(project, dir / "back.xml").find("<name>Café</name>"), std::string::npos);
        } else {
            EXPECT_NE(result.find("A set name is not text in the file's encoding"), std::string::npos) << result;
            EXPECT_EQ(project.Sets.size(), 4u);
        }
    }
}

// A project file its user made read-only is not replaced: the save is refused with a message, the
// file keeps its content and the project stays unsaved.
TEST_F(ProjectFileTest, SavingOverAReadOnlyFileIsRefused)
{
    TModuleSets project;
    BuildInstallation(project);
    const fs::path path = dir / "kept.xml";
    WriteFile(path, "<devices/>\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    project.Modified = true;
    try {
        SaveProjectFile(project, path.string());
        ADD_FAILURE() << "saved over a read-only file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write the project file " + path.string() + ": the file is read-only; it was left as it is");
    }
    EXPECT_EQ(ReadFile(path), "<devices/>\n");
    EXPECT_TRUE(project.Modified);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    SaveProjectFile(project, path.string());
    EXPECT_FALSE(project.Modified);
}
