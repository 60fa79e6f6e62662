/*
 * Checks the catalogue of module models from table text to displayed name. Load turns lines into
 * models and reports the bad ones, look-ups then find a model by type, id or object code, and the
 * model answers questions about firmware, functions and its name. Most tests use small tables or
 * single rows, and the last two read the shipped resources. The translation test changes the
 * program-wide text handler and folder settings, so it clears the texts and the folder override
 * when it ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "Config.h"
#include "Folders.h"
#include "ModelTypes.h"
#include "ModuleModels.h"
#include "UiTextHandler.h"

namespace {

// Binary mode hands the line endings to the parser unchanged. A file that cannot be opened gives
// an empty string, so a missing fixture shows up as a catalogue with no models.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A catalogue whose problems are collected instead of printed.
struct Catalogue {
    TModuleModels models;
    std::vector<std::string> logged;
    Catalogue()
    {
        // The callback keeps the address of this object, so a Catalogue has to stay where it was
        // built; a copy would go on logging into the first one.
        models.Log = [this](const std::string& text) { logged.push_back(text); };
    }
};

}  // namespace

TEST(ModuleModels, LoadsModelsFromTheTableInOrder)
{
    Catalogue c;
    const auto problems = c.models.Load(ReadFile(JEK_FIXTURES "/modeltable-sample.txt"));
    ASSERT_EQ(c.models.Count(), 8);

    const TModuleModel* meter = c.models.GetAt(0);
    EXPECT_EQ(meter->Type, 35);
    EXPECT_EQ(meter->ModelId, 1201);
    EXPECT_EQ(meter->Name, "Meter");
    EXPECT_EQ(meter->ObjectCode, 0x1A2B);
    EXPECT_EQ(meter->PickerOrder, 3);
    ASSERT_EQ(meter->MinimumFirmware.size(), 2u);
    EXPECT_EQ(meter->MinimumFirmware[0].Kind, 0x11);
    // Version parts are packed one byte each, the first in the highest place: 1.2.3 becomes
    // 0x010203, and 2.0.10 becomes 0x02000A.
    EXPECT_EQ(meter->MinimumFirmware[0].Version, 0x010203u);
    EXPECT_EQ(meter->MinimumFirmware[1].Kind, 0x12);
    EXPECT_EQ(meter->MinimumFirmware[1].Version, 0x02000Au);
    // A minimum only states a kind and a version. It shares its structure with firmware files, so
    // the file fields stay empty here.
    EXPECT_TRUE(meter->MinimumFirmware[0].Package.empty());
    EXPECT_EQ(meter->MinimumFirmware[0].Size, 0);
    // Pointers are compared: the model refers to the mask array of its type and holds no copy.
    EXPECT_EQ(meter->FunctionMasks, ModelFunctionMasks(35));
    EXPECT_EQ(meter->TypeFlags(), ModelTypeFlags(35));

    // A negative picker order is a valid value and does not make the line malformed.
    EXPECT_EQ(c.models.GetAt(1)->PickerOrder, -1);
    EXPECT_TRUE(c.models.GetAt(1)->MinimumFirmware.empty());
    EXPECT_TRUE(c.models.GetAt(2)->MinimumFirmware.empty());  // ends with an empty requirement list

    // A requirement of three numbers is skipped and said; the model stays.
    const TModuleModel* contactor = c.models.GetAt(3);
    EXPECT_EQ(contactor->Type, 33);
    EXPECT_TRUE(contactor->MinimumFirmware.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("line 5"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("11:1.0"), std::string::npos) << problems[0];
    // Problems go out by two ways, as the return value and through Log, with the same texts in the
    // same order.
    EXPECT_EQ(c.logged, problems);
}

TEST(ModuleModels, MalformedLinesAreLeftOutAndReported)
{
    // Each of these faults drops the whole line. That differs from a requirement with too few
    // version parts, which is skipped while its model stays. An overflowing version part is not
    // cut down to a byte: 256 and 300 are refused, also in the second requirement of a list.
    struct Case {
        const char* line;
        const char* said;
    } cases[] = {
        {"35;;Meter;1A2B;3;11:1.2.3", "model id is empty"},
        {"35;1201;;1A2B;3", "name is empty"},
        {"35;1201;Meter;1A2B;;11:1.2.3", "picker order is empty"},
        {"35;1201;Meter", "object code is missing"},
        {"35;1201;Meter;1A2B", "picker order is missing"},
        {"35;1201;Meter;1A2B;3;11:1.256.3", "above 255"},
        {"35;1201;Meter;1A2B;3;11:1.2.3,12:300.0.0", "above 255"},
        {"35;1201;Meter;1A2B;3;1FF:1.2.3", "above FF"},
        {"x35;1201;Meter;1A2B;3", "model type"},
        {"35;12.5;Meter;1A2B;3", "model id"},
        {"35;1201;Meter;1G2B;3", "object code"},
        {"35;1201;Meter;12345;3", "object code"},
        {"35;1201;Meter;1A2B;three", "picker order"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        Catalogue c;
        // The bad line stands third, between two good ones, and the lines end in CR LF, which must
        // not end up in the last field.
        const std::string table =
            std::string("header\r\n22;2201;Inputs;2201;1\r\n") + k.line + "\r\n37;3701;C;3701;2\r\n";
        const auto problems = c.models.Load(table);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("line 3"), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(k.said), std::string::npos) << problems[0];
        ASSERT_EQ(c.models.Count(), 2);  // the lines around it still load
        // Index 1 is the row after the bad line, which proves that loading went on and left no gap
        // in the list.
        EXPECT_EQ(c.models.GetAt(1)->Type, 37);
    }
}

TEST(ModuleModels, HeaderOnlyOrEmptyTableGivesNoModels)
{
    // The first line is skipped unread, even without a line end. Blank lines and lines of spaces
    // are no problem either, so nothing is reported.
    for (const char* text : {"", "Type;ModelId;Name;ObjectCode;PickerOrder", "header\n\n  \n"}) {
        Catalogue c;
        EXPECT_TRUE(c.models.Load(text).empty());
        EXPECT_EQ(c.models.Count(), 0);
    }
}

TEST(ModuleModels, LookUpsFindTheFirstMatchOrNone)
{
    Catalogue c;
    // The problems are ignored here; the fixture holds one faulty requirement on purpose.
    c.models.Load(ReadFile(JEK_FIXTURES "/modeltable-sample.txt"));
    EXPECT_EQ(c.models.FindByType(35)->ModelId, 1201);  // the first of two
    EXPECT_EQ(c.models.FindByModelId(1202)->ObjectCode, 0x1A2C);
    EXPECT_EQ(c.models.FindByObjectCode(0x1035)->Type, 55);
    EXPECT_EQ(c.models.FindByType(36), nullptr);
    EXPECT_EQ(c.models.FindByModelId(9999), nullptr);
    EXPECT_EQ(c.models.FindByObjectCode(0x1305), nullptr);
}

TEST(ModuleModels, DisplayNamePicksTheBrandVariant)
{
    // The brand is a zero-based index into the variants split at "|". Without a variant at that
    // index the first one is shown, and the same goes for index 3 even where a fourth variant
    // exists. A chosen variant that is empty does not fall back to the first: "Meter A||Meter C"
    // with brand 1 gives the device text.
    struct Case {
        const char* translation;
        int32_t brand;
        std::string shown;
    } cases[] = {
        {"Meter A|Meter B", 1, "Meter B"},
        {"Meter A|Meter B", 5, "Meter A"},
        {"Meter A|Meter B", 0, "Meter A"},
        {"Meter A|Meter B", -1, "Meter A"},
        {"Meter A|Meter B|Meter C", 2, "Meter C"},
        {"A|B|C|D", 3, "A"},
        {"", 0, "Device 0x1A2B"},
        {"|Meter B", 0, "Device 0x1A2B"},
        {"|Meter B", 1, "Meter B"},
        {"Meter A||Meter C", 1, "Device 0x1A2B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.translation << " @" << c.brand);
        EXPECT_EQ(TModuleModel::PickDisplayName("0x1A2B", c.translation, c.brand), c.shown);
    }
}

TEST(ModuleModels, DisplayNameWithoutTranslationNamesTheObjectCode)
{
    const TModuleModel model("35;1201;Meter;A1B;3");
    // The code is padded to four hex digits, so A1B is shown as 0x0A1B.
    EXPECT_EQ(model.DisplayName(), "Device 0x0A1B");
}

TEST(ModuleModels, LaterOrEqualFirmwareFileWins)
{
    TModuleModel model("35;1201;Meter;1A2B;3");
    model.AddFirmwareFile(0x11, 0x010005, "/fw/a.fwz", "a.bin", 100);
    // Version 1.0.3 is older than the 1.0.5 already listed, so the call changes nothing and the
    // first package stays.
    model.AddFirmwareFile(0x11, 0x010003, "/fw/b.fwz", "b.bin", 200);
    ASSERT_EQ(model.AvailableFirmware.size(), 1u);
    EXPECT_EQ(model.FindFirmware(0x11)->Package, "/fw/a.fwz");
    // An equal version replaces the entry in full, so among files of the same version the one
    // added last counts.
    model.AddFirmwareFile(0x11, 0x010005, "/fw/c.fwz", "c.bin", 300);
    const TModuleModel::TFirmware* f = model.FindFirmware(0x11);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Version, 0x010005u);
    EXPECT_EQ(f->Package, "/fw/c.fwz");
    EXPECT_EQ(f->Entry, "c.bin");
    EXPECT_EQ(f->Size, 300);
    // One package can serve several kinds: the same path is listed again for kind 0x12, as an
    // entry of its own.
    model.AddFirmwareFile(0x12, 0x000001, "/fw/c.fwz", "boot.bin", 10);
    EXPECT_EQ(model.AvailableFirmware.size(), 2u);
    EXPECT_EQ(model.FindFirmware(0x13), nullptr);
}

TEST(ModuleModels, UpToDateAndCompatibleVersions)
{
    TModuleModel model("35;1201;Meter;1A2B;3;11:1.2.3,11:9.0.0");
    // Three answers are possible: -1 when no file of that kind is available, 1 when the module has
    // that version or a later one, and 0 when the available file is newer.
    EXPECT_EQ(model.IsUpToDate(0x11, 0x010203), -1);
    model.AddFirmwareFile(0x11, 0x010203, "p", "e", 1);
    EXPECT_EQ(model.IsUpToDate(0x11, 0x010203), 1);
    // 1.3.0 is later than the available 1.2.3, which also counts as up to date.
    EXPECT_EQ(model.IsUpToDate(0x11, 0x010300), 1);
    model.AddFirmwareFile(0x11, 0x010204, "p", "e", 1);
    // The module's version is the same as above; the answer changes because a 1.2.4 file has been
    // added.
    EXPECT_EQ(model.IsUpToDate(0x11, 0x010203), 0);
    EXPECT_EQ(model.IsUpToDate(0x12, 0x010203), -1);

    EXPECT_FALSE(model.IsCompatible(0x11, 0x010202));
    EXPECT_TRUE(model.IsCompatible(0x11, 0x010203));  // the first minimum of the kind counts
    EXPECT_TRUE(model.IsCompatible(0x12, 0));         // no minimum of that kind
    EXPECT_TRUE(TModuleModel("35;1;M;1;1").IsCompatible(0x11, 0));
}

TEST(ModuleModels, FirmwareVersionText)
{
    EXPECT_EQ(FormatFirmwareVersion(0x010203), "1.2.3");
    EXPECT_EQ(FormatFirmwareVersion(0xFF0A00), "255.10.0");
    // Only the lower three bytes are shown; whatever stands in the top byte is dropped.
    EXPECT_EQ(FormatFirmwareVersion(0xAB000000), "0.0.0");
}

TEST(ModuleModels, ChannelsPairsFlagsAndMasksByType)
{
    const TModuleModel three("49;1;T;4901;1");
    const TModuleModel pairing("55;2;P;1035;-1");
    const TModuleModel paired("1000;3;B;6000;1");
    const TModuleModel later("1010;4;B;6010;1");
    // Type 40 is in no type table. The model is still built, with null masks, and the checks below
    // need it to answer zero instead of following the null pointer.
    const TModuleModel unknown("40;5;U;4001;1");
    EXPECT_EQ(three.ChannelCount(), 3);
    EXPECT_EQ(pairing.ChannelCount(), 1);

    // A code of 0 asks about the model itself. Any other code is judged in its place, so 0x1305
    // gives false even on a model that is a pairing module.
    EXPECT_TRUE(pairing.IsPairingModule(0));
    EXPECT_TRUE(pairing.IsPairingModule(0x1035));
    EXPECT_TRUE(pairing.IsPairingModule(0x120A));
    EXPECT_FALSE(pairing.IsPairingModule(0x1305));
    EXPECT_FALSE(paired.IsPairingModule(0));
    EXPECT_TRUE(paired.IsPairedModule(0));
    EXPECT_TRUE(paired.IsPairedModule(0x4109));
    EXPECT_FALSE(paired.IsPairedModule(0x1035));
    EXPECT_FALSE(later.IsPairedModule(0));
    EXPECT_FALSE(pairing.IsPairedModule(0));

    EXPECT_EQ(three.FunctionMask(kMaskMeasure), 0x1Fu);
    EXPECT_EQ(paired.FunctionMask(kMaskProtection), 0x1u);
    // Word indexes outside the array give 0, above its end as well as below zero.
    EXPECT_EQ(paired.FunctionMask(5), 0u);
    EXPECT_EQ(paired.FunctionMask(-1), 0u);
    EXPECT_EQ(unknown.FunctionMasks, nullptr);
    EXPECT_EQ(unknown.FunctionMask(kMaskState), 0u);
    EXPECT_EQ(unknown.TypeFlags(), 0u);
    EXPECT_EQ(later.TypeFlags(), 0x186u);
}

TEST(ModuleModels, ModelsShareAFunctionWhenAMaskWordOverlaps)
{
    Catalogue c;
    c.models.Load(
        "h\n35;1;M1;3501;1\n36;2;M2;3601;1\n22;3;In;2201;1\n33;4;CC;3301;1\n37;5;C;3701;1\n"
        "32;6;K;3201;1\n21;7;I;2101;-1\n");
    // Two models share a function when the same mask word of both has a bit in common. Equal codes
    // are no shortcut: 0x2101 against itself is false because its masks have no bits, and 0x9999
    // against itself because the catalogue has no such model.
    struct Case {
        int32_t a, b;
        bool share;
    } cases[] = {
        {0x3501, 0x3601, true},                            // both measure
        {0x3501, 0x2201, false},                           // measure and inputs
        {0x3301, 0x3701, true},                            // contacts
        {0x3301, 0x3201, true},                            // contactor command
        {0x3701, 0x3201, false}, {0x2101, 0x2101, false},  // the Interface offers nothing
        {0x3501, 0x9999, false},                           // unknown code
        {0x9999, 0x9999, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ModelsShareFunction(c.models, k.a, k.b), k.share) << std::hex << k.a << " " << k.b;
}

TEST(ModuleModels, ShippedModelTableCoversEveryModelType)
{
    Catalogue c;
    const auto problems = c.models.Load(ReadFile(JEK_SOURCE_DIR "/resources/bundle/modeltable.txt"));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    std::set<int32_t> codes, ids;
    for (int i = 0; i < c.models.Count(); ++i) {
        const TModuleModel* m = c.models.GetAt(i);
        EXPECT_NE(ModelTypeFlags(m->Type), 0u) << m->Name;
        // insert() reports false for a value already in the set. Duplicates matter because a
        // look-up returns the first match and would hide the later row.
        EXPECT_TRUE(codes.insert(m->ObjectCode).second) << "object code " << m->ObjectCode;
        EXPECT_TRUE(ids.insert(m->ModelId).second) << "model id " << m->ModelId;
        EXPECT_FALSE(m->MinimumFirmware.empty()) << m->Name;
    }
    // The loop above shows that each row has a known type; this one goes the other way and shows
    // that each listed type has a row.
    for (int32_t type : {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,   33,   34,   35,   36,   37,  44,
                         45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 1000, 1001, 1002, 1003, 1010, 1011})
        EXPECT_NE(c.models.FindByType(type), nullptr) << type;
    for (int32_t code : {0x1302, 0x1304, 0x1035, 0x1306, 0x1109, 0x110A, 0x1209, 0x120A}) {
        const TModuleModel* m = c.models.FindByObjectCode(code);
        ASSERT_NE(m, nullptr) << std::hex << code;
        EXPECT_TRUE(m->IsPairingModule(code));
    }
    EXPECT_LT(c.models.FindByType(kModelTypeInterface)->PickerOrder, 0);
}

// The shipped translation folder, read as the program reads it at start, names every model of the
// shipped table in both languages; a model without a name would show as "Device 0x....".
TEST(ModuleModels, ShippedTranslationsNameEveryModel)
{
    Catalogue c;
    c.models.Load(ReadFile(JEK_SOURCE_DIR "/resources/bundle/modeltable.txt"));
    ASSERT_GT(c.models.Count(), 0);
    // No "Language" folder beside this program: the configured folder counts.
    SetFolderOverride(FolderKind::ProgramFile, "/nonexistent/bin/jekcfg");
    TextHandler.Init(JEK_SOURCE_DIR "/resources/Language");
    // Index 0 picks the first variant of a name, so the expected texts below are those of the
    // first brand.
    Config.BrandIndex = 0;

    struct Named {
        int32_t code;
        const char* english;
        const char* italian;
    };
    const Named named[] = {
        {0x2101, "Interface", "Interfaccia"},
        {0x110A, "Pairing module 6", "Modulo di accoppiamento 6"},  // hex letters in the key
        {0x4401, "Measure module with CT", "Modulo di misura con TA"},
        {0x6003, "Breaker A with measures and earth leakage", "Interruttore A con misure e differenziale"},
        {0x420F, "Universal module, contacts and contactor", "Modulo universale, contatti e contattore"},
    };
    // Both languages run through the same handler, so the second pass also shows that the new
    // texts replace the earlier ones.
    for (const bool italian : {false, true}) {
        SCOPED_TRACE(italian ? "it-IT" : "en-EN");
        ASSERT_TRUE(TextHandler.SetLanguage(italian ? "it-IT" : "en-EN", false));
        EXPECT_TRUE(TextHandler.Problems().empty()) << TextHandler.Problems().front();
        for (int i = 0; i < c.models.Count(); ++i) {
            const TModuleModel* m = c.models.GetAt(i);
            const std::string shown = m->DisplayName();
            // With a start of 0, rfind can only match at the front, so this asks whether the name
            // begins with "Device ".
            EXPECT_NE(shown.rfind("Device ", 0), 0u) << m->Name << " has no name";
            if (!italian) {
                // The name column of the table is in English, so the English translation has to
                // agree with it word for word.
                EXPECT_EQ(shown, m->Name);
            }
        }
        for (const Named& n : named) {
            const TModuleModel* m = c.models.FindByObjectCode(n.code);
            ASSERT_NE(m, nullptr) << std::hex << n.code;
            EXPECT_EQ(m->DisplayName(), italian ? n.italian : n.english);
        }
        // The row does carry the name "Meter", yet the fallback shows the code: the table's name
        // is not used for display.
        EXPECT_EQ(TModuleModel("35;1201;Meter;9999;3").DisplayName(), "Device 0x9999");
    }

    // The handler outlives the test. Texts left in it would give translated names to tests that
    // expect none.
    TextHandler.Texts.reset();
    TextHandler.Languages.clear();
    TextHandler.LanguageCode.clear();
    TextHandler.Folder.clear();
    ClearFolderOverrides();
}
