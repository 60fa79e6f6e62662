// The module-list page's decisions without a screen: status table, firmware flags and requests,
// spans, missing addresses, the universal table, the summary and advice texts, the help page and
// the firmware button's hint.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppUpdaterThread.h"
#include "FieldJob.h"
#include "MainForm.h"
#include "ModuleListLogic.h"
#include "ModuleModels.h"
#include "TestFolder.h"
#include "UiTextHandler.h"

namespace fs = std::filesystem;

namespace {

// Current and desired values start out equal, so a fresh entry has nothing to change until a test
// sets a desired field itself. The model pointer is stored as it is and not owned. A null model is
// allowed and gives object code 0.
TFieldModule Entry(TModuleModel* model, uint8_t address,
                   std::initializer_list<std::pair<uint8_t, uint32_t>> firmware = {})
{
    TFieldModule e;
    e.Model = e.DesiredModel = model;
    e.GroupAddress = e.DesiredGroupAddress = address;
    e.ObjectCode = e.DesiredObjectCode = model ? uint32_t(model->ObjectCode) : 0;
    for (auto [kind, version] : firmware) {
        // FirmwareCount is both the next free slot and the number filled, so kind and version must
        // go in before it is raised.
        e.Firmware[e.FirmwareCount].Kind = kind;
        e.Firmware[e.FirmwareCount].ApplicationVersion = version;
        ++e.FirmwareCount;
    }
    return e;
}

// Packs a version so that comparing the numbers compares the versions: V(1, 3, 0) is 0x010300,
// which is above V(1, 2, 0) at 0x010200. The two lower parts must stay under 256, or they spill
// into the part above.
constexpr uint32_t V(int a, int b, int c)
{
    return uint32_t(a) << 16 | uint32_t(b) << 8 | uint32_t(c);
}

// Field entries made from this fixture point at its model members, so a structure built in a test
// is good only while that test runs. The version in a model's text is a lower limit, not the
// version on offer: the Interface says 1.2.0 and its file brings 1.3.0.
class ModuleListLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file versions here are what "obsolete" and "current" are measured against. The
        // three-channel, contactor and command models get no file on purpose; the cases for a kind
        // without a file use the three-channel one.
        interface_.AddFirmwareFile(0x11, V(1, 3, 0), "/p/intf.fwz", "intf.bin", 1000);
        inputs_.AddFirmwareFile(0x11, V(1, 1, 0), "/p/mod.fwz", "inputs.bin", 2000);
        display_.AddFirmwareFile(0x11, V(1, 1, 0), "/p/mod.fwz", "display.bin", 3000);
        breaker_.AddFirmwareFile(0x11, V(1, 1, 0), "/p/brk.fwz", "brk.bin", 4000);
        ResetStatusTable();
    }
    void TearDown() override
    {
        // The texts go before the table is reset, so that no test's language is left in the table
        // the next test reads.
        TextHandler.Texts.reset();
        ResetStatusTable();
    }
    TModuleModel interface_{"21;2101;Interface;2101;-1;11:1.2.0"};
    TModuleModel inputs_{"22;2201;Inputs module;2201;10;11:1.0.0"};
    TModuleModel display_{"47;4701;Display;4701;-1;11:1.0.0"};
    // The object code in the text is hexadecimal: 6000 here is the 0x6000 a firmware request must
    // carry. The model names two firmware kinds, but SetUp gives it a file for kind 0x11 alone,
    // which is what makes a request for 0x12 drop out.
    TModuleModel breaker_{"1000;10001;Breaker A;6000;200;11:1.0.0,12:1.0.0"};
    TModuleModel threeChannel_{"49;4901;Three-channel measure module;4901;103;11:2.0.0"};
    TModuleModel contactor_{"33;3301;Contacts and contactor module;3301;80;11:1.1.0"};
    TModuleModel command_{"30;3001;Generic command module;3001;50;11:1.0.0"};

    // Input modules behind the Interface, each given a command module's configuration i to write.
    TFieldStructure ChosenConfigurations(size_t count)
    {
        TFieldStructure s;
        // Entry 0 stands for the Interface and is left as constructed, so the modules count from
        // 1.
        s.Entries.resize(count + 1);
        for (size_t i = 1; i <= count; ++i) {
            // Address and IdCode differ for each entry, so a module can be recognised in a
            // read-back where the positions have shifted. With i = 1 the entry has address 2,
            // IdCode 0x101, configuration 255 and a wish for 1 with object code 0x4201.
            s.Entries[i] = Entry(&inputs_, uint8_t(i + 1));
            s.Entries[i].IdCode = 0x100 + i;
            s.Entries[i].Configuration = 255;
            s.Entries[i].DesiredConfiguration = uint8_t(i);
            s.Entries[i].DesiredObjectCode = 0x4200 + i;
            s.Entries[i].DesiredModel = &command_;
        }
        return s;
    }
};

TEST_F(ModuleListLogic, StatusTableGivesIconsTextsAndHintsInTheChosenLanguage)
{
    const auto& table = StatusTable();
    EXPECT_TRUE(table[0].Text.empty());
    EXPECT_TRUE(table[0].Hint.empty());
    // Two statuses may share one text and differ in the hint alone, so the text does not identify
    // a status.
    EXPECT_EQ(table[11].Text, table[12].Text);
    EXPECT_NE(table[11].Hint, table[12].Hint);
    EXPECT_EQ(table[14].Text, "Same address as interface");
    const struct {
        int32_t status;
        TStatusIcon icon;
    } icons[] = {{0, TStatusIcon::Ok},
                 {1, TStatusIcon::Warning},
                 {4, TStatusIcon::Warning},
                 {5, TStatusIcon::Error},
                 {14, TStatusIcon::Error}};
    for (auto c : icons)
        EXPECT_EQ(StatusIcon(c.status), c.icon) << c.status;

    // A language chosen after the first use is the one a later read shows, for every entry.
    TextHandler.Texts = std::make_unique<TUiTextHandler::TTextStore>();
    (*TextHandler.Texts)["usbimport"]["invalidrtc"] = "Horloge invalide";
    (*TextHandler.Texts)["usbimport"]["notconfigured"] = "Fonction configurable";
    // The table is fetched again through StatusTable() rather than through the reference taken
    // above, because the change of language has to show on a new call. Entry 14 has no text in the
    // new store and falls back to the English one.
    EXPECT_EQ(StatusTable()[1].Text, "Horloge invalide");
    EXPECT_EQ(StatusTable()[3].Text, "Fonction configurable");
    EXPECT_EQ(StatusTable()[14].Text, "Same address as interface");
}

TEST_F(ModuleListLogic, FirmwareFlagsFollowModelFileVersionAndForce)
{
    // Read from the cases, the bits are: 0x01 a firmware is present, 0x02 it is current, 0x04 it
    // is older than the file, 0x08 it is below the model's lower limit, 0x10 a file exists, 0x20
    // it can be upgraded from here, 0x40 it needs USB, 0x80 it needs assistance. An Interface at
    // 1.2.0 with a 1.3.0 file gives 0x01, 0x04, 0x10 and 0x20. Force adds the way to upgrade and
    // leaves 0x02 standing; without a file or a model it adds nothing.
    const struct {
        const char* what;
        TModuleModel* model;
        bool asInterface;
        uint32_t version;
        bool force;
        uint32_t flags;
    } cases[] = {
        {"obsolete Interface", &interface_, true, V(1, 2, 0), false, 0x01 | 0x04 | 0x10 | 0x20},
        {"current Interface", &interface_, true, V(1, 3, 0), false, 0x01 | 0x02 | 0x10},
        {"current Interface forced", &interface_, true, V(1, 3, 0), true, 0x01 | 0x02 | 0x10 | 0x20},
        {"incompatible Interface", &interface_, true, V(1, 1, 0), false, 0x01 | 0x04 | 0x08 | 0x10 | 0x20},
        {"obsolete module", &inputs_, false, V(1, 0, 0), false, 0x01 | 0x04 | 0x10 | 0x20},
        {"absent firmware", &inputs_, false, 0, false, 0x04 | 0x08 | 0x10 | 0x20},
        {"display behind the Interface", &display_, false, V(1, 0, 0), false, 0x01 | 0x04 | 0x10 | 0x40},
        {"display up to date", &display_, false, V(1, 1, 0), false, 0x01 | 0x02 | 0x10},
        {"display forced", &display_, false, V(1, 1, 0), true, 0x01 | 0x02 | 0x10 | 0x40},
        {"assisted model", &breaker_, false, V(1, 0, 0), false, 0x01 | 0x04 | 0x10 | 0x80},
        {"no file of the kind", &threeChannel_, false, V(2, 0, 0), true, 0x01},
        {"no model", nullptr, false, V(1, 0, 0), true, 0x01},
    };
    for (const auto& c : cases) {
        TFieldStructure s;
        s.Entries.push_back(Entry(nullptr, 1, {{0x11, V(1, 3, 0)}}));
        if (c.asInterface)
            s.Entries[0] = Entry(c.model, 1, {{0x11, c.version}});
        else
            s.Entries.push_back(Entry(c.model, 2, {{0x11, c.version}}));
        const int32_t count = ComputeFirmwareFlags(s, c.force);
        const TFieldModule& e = s.Entries.back();
        EXPECT_EQ(e.Firmware[0].Flags, c.flags) << c.what;
        // The returned count takes in entries with 0x20 and no others: a display needing USB or a
        // breaker needing assistance is obsolete and still counts 0.
        EXPECT_EQ(count, (c.flags & 0x20) ? 1 : 0) << c.what;
    }
    // The Interface cannot reach a module without address, so it offers no upgrade for it.
    TFieldStructure s;
    // The Interface already runs its file's version, so it adds nothing to the count. Address 254
    // marks the display as having none.
    s.Entries.push_back(Entry(&interface_, 1, {{0x11, V(1, 3, 0)}}));
    s.Entries.push_back(Entry(&display_, 254, {{0x11, V(1, 0, 0)}}));
    EXPECT_EQ(ComputeFirmwareFlags(s, false), 0);
    EXPECT_EQ(s.Entries[1].Firmware[0].Flags & 0x20, 0u);
}

TEST_F(ModuleListLogic, FirmwareCellHintStyleAndMarks)
{
    TFieldStructure s;
    s.Entries.push_back(Entry(&interface_, 1, {{0x11, V(1, 2, 0)}}));
    s.Entries.push_back(Entry(&display_, 2, {{0x11, V(1, 0, 0)}}));
    s.Entries.push_back(Entry(&breaker_, 3, {{0x11, V(1, 0, 0)}}));
    s.Entries.push_back(Entry(&inputs_, 4, {{0x11, V(1, 1, 0)}}));
    s.Entries.push_back(Entry(&inputs_, 5));
    // FirmwareCellOf is given one entry without its structure or position, so the flags have to be
    // worked out before any cell is asked for.
    ComputeFirmwareFlags(s, false);

    const TFirmwareCell intf = FirmwareCellOf(s.Entries[0]);
    EXPECT_TRUE(intf.Upgradable);
    // An entry that can be upgraded from here has no style of its own; the Ko style is for one
    // that is obsolete but has to be upgraded another way.
    EXPECT_EQ(intf.Style(), "");
    EXPECT_EQ(
        intf.Hint,
        "Module firmware\n\u2022 [<b>FW1</b>] current version: <b>1.2.0</b> <c=red>upgradable to: <b>1.3.0</b></c>");

    const TFirmwareCell display = FirmwareCellOf(s.Entries[1]);
    EXPECT_EQ(display.Mark, TFirmwareMark::UseUsb);
    EXPECT_EQ(display.Style(), "LabelTableCellKoStyle");
    EXPECT_NE(display.Hint.find("please connect it using USB cable"), std::string::npos);

    const TFirmwareCell breaker = FirmwareCellOf(s.Entries[2]);
    EXPECT_EQ(breaker.Mark, TFirmwareMark::Assistance);
    EXPECT_NE(breaker.Hint.find("call technical assistance"), std::string::npos);

    const TFirmwareCell current = FirmwareCellOf(s.Entries[3]);
    EXPECT_EQ(current.Style(), "LabelTableCellOkStyle");
    EXPECT_NE(current.Hint.find("<c=green>updated</c>"), std::string::npos);

    // This entry was built with no firmware at all, which is a different case from a firmware of
    // version 0: the cell is empty instead of upgradable.
    EXPECT_TRUE(FirmwareCellOf(s.Entries[4]).Empty);
}

TEST_F(ModuleListLogic, FirmwareRequestsSkipKindsWithoutFileAndNumberPerEntry)
{
    TFieldStructure s;
    s.Entries.push_back(Entry(&interface_, 247, {{0x11, V(1, 2, 0)}}));
    // Two kinds on one entry, of which only the first has a file. The boot loader version is set
    // on the first slot before the entry is copied into the structure; a change to b after that
    // would not reach it.
    TFieldModule b = Entry(&breaker_, 3, {{0x11, V(1, 0, 0)}, {0x12, V(1, 0, 0)}});
    b.Firmware[0].BootLoaderVersion = V(0, 9, 0);
    s.Entries.push_back(b);
    s.Entries.push_back(Entry(&inputs_, 4, {{0x11, V(1, 1, 0)}}));
    ComputeFirmwareFlags(s, false);

    // The requests follow the order of the given indexes, not that of the entries: the breaker at
    // index 1 comes first, then the Interface at 0. The breaker is included although its flag asks
    // for assistance, so 0x20 is not a condition for a request.
    auto list = FirmwareRequests(s, {1, 0, 2}, false);
    ASSERT_EQ(list.size(), 2u);  // kind 0x12 has no file; entry 2 is up to date
    EXPECT_EQ(list[0].objectCode, 0x6000);
    EXPECT_EQ(list[0].kind, 0x11);
    EXPECT_EQ(list[0].bootLoaderVersion, V(0, 9, 0));
    EXPECT_EQ(list[0].targetVersion, V(1, 1, 0));
    EXPECT_EQ(list[0].package, "/p/brk.fwz");
    EXPECT_EQ(list[0].entry, "brk.bin");
    EXPECT_EQ(list[0].size, 4000);
    // Index and count run within one entry and over the requests kept. The breaker's kind 0x12 is
    // dropped before counting, so its one request is 0 of 1 and not 0 of 2.
    EXPECT_EQ(list[0].index, 0);
    EXPECT_EQ(list[0].count, 1);
    EXPECT_EQ(list[1].address, 247);
    EXPECT_EQ(list[1].modelName, interface_.DisplayName());

    // Forced, the up-to-date one goes too.
    EXPECT_EQ(FirmwareRequests(s, {2}, true).size(), 1u);
}

TEST_F(ModuleListLogic, RecoveryNeedsOneEmptyFirmwareOfKind11AndANewerFile)
{
    // Version 0 in a single firmware of kind 0x11 is what marks a broken module, and result 0
    // means it can be recovered. A running 1.0.0 is refused with the same code as a missing file,
    // even though the 1.3.0 file is newer: recovery is not a way to upgrade.
    const struct {
        const char* what;
        TFieldModule entry;
        uint32_t result;
    } cases[] = {
        {"broken", Entry(&interface_, 1, {{0x11, 0}}), 0},
        {"no model", Entry(nullptr, 1, {{0x11, 0}}), kRecoveryNoModel},
        {"two firmware", Entry(&interface_, 1, {{0x11, 0}, {0x12, 0}}), kRecoveryNotOneFirmware},
        {"other kind", Entry(&interface_, 1, {{0x12, 0}}), kRecoveryNotOneFirmware},
        {"running firmware", Entry(&interface_, 1, {{0x11, V(1, 0, 0)}}), kRecoveryNothingNewer},
        {"no file", Entry(&threeChannel_, 1, {{0x11, 0}}), kRecoveryNothingNewer},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecoveryCheck(c.entry), c.result) << c.what;
    // The first case is the one that passes the check, so its entry is used for the request. The
    // request aims at the file's version, 1.3.0, and is the only one for the entry.
    const auto list = RecoveryRequest(cases[0].entry);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, 0x11);
    EXPECT_EQ(list[0].targetVersion, V(1, 3, 0));
    EXPECT_EQ(list[0].count, 1);
}

TEST_F(ModuleListLogic, SpansOfChannelsAndPairs)
{
    TFieldStructure s;
    s.Entries.push_back(Entry(&interface_, 1));
    for (int c = 1; c <= 3; ++c) {
        s.Entries.push_back(Entry(&threeChannel_, 2));
        // The three rows share address 2 and the model, and differ in Channel, which counts from
        // 1. They land at indexes 1 to 3.
        s.Entries.back().Channel = c;
    }
    s.Entries.push_back(Entry(&inputs_, 3));
    // Pair links are positions in Entries: the two modules sit at 4 and 5 and point at each other.
    // Putting an entry in front of them would mean changing both links.
    s.Entries.back().PairedNext = 5;
    s.Entries.push_back(Entry(&inputs_, 3));
    s.Entries.back().PairedPrevious = 4;
    // A span of 0 means the cell is covered by the one above, so it goes with a larger span on the
    // first row of the group. Channels merge the first and third span, {3, 1, 3} and then {0, 1,
    // 0}; a pair merges the first two and keeps the third for each row, {2, 2, 1} and then {0, 0,
    // 1}.
    const struct {
        size_t index;
        TCellSpans spans;
    } cases[] = {
        {0, {1, 1, 1}}, {1, {3, 1, 3}}, {2, {0, 1, 0}}, {3, {0, 1, 0}}, {4, {2, 2, 1}}, {5, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        const TCellSpans got = CellSpansOf(s, c.index);
        EXPECT_EQ(got.Light, c.spans.Light) << c.index;
        EXPECT_EQ(got.Address, c.spans.Address) << c.index;
        EXPECT_EQ(got.Firmware, c.spans.Firmware) << c.index;
    }
}

TEST_F(ModuleListLogic, RowIndexesLeaveOutUnselectedEntries)
{
    TFieldStructure s;
    s.Entries.push_back(Entry(&interface_, 1));
    for (int c = 1; c <= 3; ++c) {
        s.Entries.push_back(Entry(&threeChannel_, 2));
        s.Entries.back().Channel = c;
    }
    // A channel beyond what its model has is no channel of it.
    s.Entries.push_back(Entry(&inputs_, 3));
    s.Entries.back().Channel = 2;
    // Values no rule gives, so that each expected index is the rule's, not one left standing.
    for (auto& e : s.Entries)
        e.RowIndex = 99;
    // Dropping the first of three channels gives it -1 and leaves the others at 2 and 3: later
    // rows are not moved up to close the gap. The entries that are no channel keep their 99, as
    // they are not written at all.
    s.Entries[1].Selected = false;
    AssignRowIndexes(s);
    const int32_t expected[] = {99, -1, 2, 3, 99};
    for (size_t i = 0; i < s.Entries.size(); ++i)
        EXPECT_EQ(s.Entries[i].RowIndex, expected[i]) << i;
}

TEST_F(ModuleListLogic, MissingAddressesTakeTheLowestFreeOnesUpTo247)
{
    // Every entry gets the same inputs model, the first one too: position 0 alone makes it the
    // Interface.
    auto structure = [&](std::initializer_list<uint8_t> addresses) {
        TFieldStructure s;
        for (uint8_t a : addresses)
            s.Entries.push_back(Entry(&inputs_, a));
        return s;
    };
    // The Interface, when it has no address, gets 247; modules get the lowest address no other
    // module holds. In the first case the modules hold 1 and 2, so the three waiting ones take 3,
    // 4 and 5. With a module at 0 and one at 254 beside 1, both count as waiting and take 2 and 3
    // in the order of the entries.
    const struct {
        const char* what;
        std::initializer_list<uint8_t> addresses;
        TAddressGift gift;
        std::vector<uint8_t> desired;
    } cases[] = {
        {"three beside 1 and 2", {1, 1, 2, 254, 254, 254}, TAddressGift::Given, {1, 1, 2, 3, 4, 5}},
        {"2 before 1", {1, 2, 1, 254}, TAddressGift::Given, {1, 2, 1, 3}},
        {"Interface without address", {254, 1}, TAddressGift::Given, {247, 1}},
        {"nothing missing", {1, 1, 2}, TAddressGift::None, {1, 1, 2}},
        // The Interface's own address is not scanned.
        {"Interface address free for a module", {1, 254}, TAddressGift::Given, {1, 1}},
        // 0 is no address either, as a module waiting for one may report it.
        {"a module at 0", {1, 1, 0, 254}, TAddressGift::Given, {1, 1, 2, 3}},
        {"Interface at 0", {0, 1}, TAddressGift::Given, {247, 1}},
    };
    for (const auto& c : cases) {
        TFieldStructure s = structure(c.addresses);
        EXPECT_EQ(GiveMissingAddresses(s), c.gift) << c.what;
        std::vector<uint8_t> got;
        // The gift goes into the desired address, which is why that field is compared and not
        // GroupAddress.
        for (const auto& e : s.Entries)
            got.push_back(e.DesiredGroupAddress);
        EXPECT_EQ(got, c.desired) << c.what;
    }

    // The modules at indexes 1 to 247 hold the addresses of the same number, so the one at index
    // 248 finds none free. It must keep its 254, which is how HasUnaddressedModule still finds it.
    TFieldStructure full;
    full.Entries.push_back(Entry(&interface_, 1));
    for (int a = 1; a <= 247; ++a)
        full.Entries.push_back(Entry(&inputs_, uint8_t(a)));
    full.Entries.push_back(Entry(&inputs_, 254));
    EXPECT_EQ(GiveMissingAddresses(full), TAddressGift::NoneFree);
    EXPECT_EQ(full.Entries.back().DesiredGroupAddress, 254);
    EXPECT_TRUE(HasUnaddressedModule(full));
    // Its row says so with an error, whatever the validation made of it; other rows keep theirs.
    const struct {
        size_t index;
        TFieldStatus status;
        int32_t shown;
    } rows[] = {{248, fsOk, InvalidAddress},
                {248, DesyncRtc, InvalidAddress},
                {248, DuplicatedAddress, DuplicatedAddress},
                {1, fsOk, fsOk},
                {1, UnmatchInMemory, UnmatchInMemory}};
    // The status is set before each read because the shown one is worked out from it together with
    // the address. At 248 an ok or a DesyncRtc becomes InvalidAddress, while DuplicatedAddress is
    // kept.
    for (const auto& r : rows) {
        full.Entries[r.index].Status = r.status;
        EXPECT_EQ(AddressingRowStatus(full, r.index), r.shown) << r.index << " " << r.status;
        EXPECT_EQ(StatusIcon(AddressingRowStatus(full, r.index)),
                  r.shown == fsOk ? TStatusIcon::Ok : TStatusIcon::Error);
    }
    full.Entries[0].DesiredGroupAddress = 254;
    EXPECT_EQ(AddressingRowStatus(full, 0), fsOk) << "the Interface's row is not a module's";
    // The Interface gets its address back and the waiting module is then taken away, so that in
    // the next check the Interface is the only entry without an address.
    full.Entries[0].DesiredGroupAddress = 1;
    full.Entries.pop_back();
    full.Entries[0].DesiredGroupAddress = 254;
    EXPECT_FALSE(HasUnaddressedModule(full)) << "the Interface without address is given one apart";
    // After the gift the third entry holds 1, since module address 2 is taken and the Interface's
    // 1 is not looked at. No module is then left waiting.
    TFieldStructure one = structure({1, 2, 254});
    EXPECT_EQ(GiveMissingAddresses(one), TAddressGift::Given);
    EXPECT_FALSE(HasUnaddressedModule(one));
}

// 0 stands for any text that is no address from 1 to 247. The whole text has to be a number: "12x"
// gives 0 and not 12, while blanks around the digits are accepted.
TEST_F(ModuleListLogic, TypedAddresses)
{
    const struct {
        const char* text;
        int address;
    } cases[] = {{"5", 5}, {"247", 247}, {"248", 0}, {"0", 0}, {"-3", 0}, {"a", 0}, {"", 0}, {"12x", 0}, {" 7 ", 7}};
    for (const auto& c : cases)
        EXPECT_EQ(AddressOfText(c.text), c.address) << c.text;
}

TEST_F(ModuleListLogic, UniversalTableByKindAndValue)
{
    EXPECT_EQ(UniversalKindOf(inputs_), TUnivKind::State);
    EXPECT_EQ(UniversalKindOf(command_), TUnivKind::Command);
    EXPECT_EQ(UniversalKindOf(contactor_), TUnivKind::Contactor);
    // Code 0 means no module type for that value, either because the kind has none there, as State
    // 8 or Contactor 1, or because the value is outside the table, as 16 or -1. 255, the
    // configuration of a module not yet set, is not out of range: State gives 0x4201 for it and
    // Command 0x420A.
    const struct {
        TUnivKind kind;
        int value;
        int32_t code;
    } cases[] = {
        {TUnivKind::State, 255, 0x4201},   {TUnivKind::State, 3, 0x4203},     {TUnivKind::State, 4, 0x4202},
        {TUnivKind::State, 8, 0},          {TUnivKind::State, 11, 0x4206},    {TUnivKind::State, 15, 0x420D},
        {TUnivKind::Command, 3, 0x420E},   {TUnivKind::Command, 12, 0x420B},  {TUnivKind::Command, 255, 0x420A},
        {TUnivKind::Contactor, 1, 0},      {TUnivKind::Contactor, 3, 0},      {TUnivKind::Contactor, 4, 0},
        {TUnivKind::Contactor, 0, 0x420F}, {TUnivKind::Contactor, 2, 0x420F}, {TUnivKind::Contactor, 9, 0x420F},
        {TUnivKind::Contactor, 14, 0},     {TUnivKind::State, 16, 0},         {TUnivKind::Command, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UniversalObjectCode(c.kind, c.value), c.code) << int(c.kind) << " " << c.value;
}

// A configuration write that ended part-way, read back: each entry takes what the field holds; one
// sent and not taken is named with its choice, one never reached keeps its choice for the next write.
TEST_F(ModuleListLogic, ConfigurationsReadBackAfterAWriteThatEndedPartWay)
{
    TFieldStructure s = ChosenConfigurations(4);
    // The snapshot has to be taken before the write changes any entry. It is what later tells
    // whether something was sent, what was chosen for a refused entry and what to put back, so the
    // same one is passed to all three calls.
    const auto before = ConfigurationsToWrite(s);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_FALSE(AnyConfigurationSent(s, before));
    // The job went through entries 1 to 3 and failed at 4.
    for (size_t i = 1; i < 4; ++i) {
        // Stands in for the write job, which moves the desired values into the current ones for
        // each entry it gets through.
        TFieldModule& e = s.Entries[i];
        e.Configuration = e.DesiredConfiguration;
        e.ObjectCode = e.DesiredObjectCode;
        e.Model = e.DesiredModel;
    }
    EXPECT_TRUE(AnyConfigurationSent(s, before));
    TFieldStructure back;
    back.Entries.resize(4);
    // The read-back is one module short: its indexes 1, 2 and 3 hold entries 1, 2 and 4. Matching
    // by position would mistake entry 4 for entry 3.
    for (size_t i = 1; i < 4; ++i)
        back.Entries[i] = s.Entries[i + (i == 3 ? 1 : 0)];
    back.Entries[1].Model = &command_;    // 1 took its configuration
    back.Entries[2].Configuration = 255;  // 2 did not
    back.Entries[2].ObjectCode = uint32_t(inputs_.ObjectCode);
    back.Entries[2].Model = &inputs_;
    back.Entries[3].Configuration = 255;  // 4 as it was; 3 is missing from the read
    back.Entries[3].ObjectCode = uint32_t(inputs_.ObjectCode);
    back.Entries[3].Model = &inputs_;
    // Changes the structure in place and returns the refusals. Their Index counts in s, not in the
    // read-back, so the lost module is reported as 3.
    const auto refused = TakeConfigurationsOfField(s, before, back);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].Index, 2u);
    EXPECT_EQ(refused[0].Chosen, &command_);
    EXPECT_EQ(refused[1].Index, 3u) << "not seen taken is not taken";
    // A refused entry loses its wish: entry 2 goes back to 255 for both values and is not written
    // again. Entry 4 was never sent, so it keeps 4 as desired beside a current 255, and that
    // difference is what puts it on the next list.
    const struct {
        size_t index;
        uint8_t configuration, desired;
        TModuleModel* model;
    } rows[] = {{1, 1, 1, &command_}, {2, 255, 255, &inputs_}, {3, 255, 255, &inputs_}, {4, 255, 4, &inputs_}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        const TFieldModule& e = s.Entries[r.index];
        EXPECT_EQ(e.Configuration, r.configuration);
        EXPECT_EQ(e.DesiredConfiguration, r.desired);
        EXPECT_EQ(e.Model, r.model);
    }
    EXPECT_EQ(ConfigurationsToWrite(s).size(), 1u) << "entry 4 is written again";
    // Not read back at all: every entry is as before, to be written again.
    RestoreConfigurations(s, before);
    // The snapshot also holds the old configuration and model, so even entry 1, which had taken
    // its choice, is put back to 255 and the inputs model.
    EXPECT_EQ(s.Entries[1].Configuration, 255);
    EXPECT_EQ(s.Entries[1].Model, &inputs_);
}

// The write at Continue and its read-back: a write that reached no module reads nothing back; a read
// that fails leaves every entry to be written again; one that goes through names the refusals.
TEST_F(ModuleListLogic, ConfigurationWriteIsReadBackOnlyWhenSomethingWasSent)
{
    // Two entries are waiting in each case. If nothing was sent, or the read-back fails, both are
    // still to be written. If both were sent and entry 2 is refused, none is: entry 1 has its
    // choice and the wish of entry 2 is withdrawn.
    const struct {
        const char* what;
        size_t reached;  // entries the write gave their choice
        uint32_t readBack;
        bool read;
        size_t refused, toWrite;
    } cases[] = {
        {"nothing sent", 0, 0, false, 0, 2},
        {"read back fails", 1, 0x30201, true, 0, 2},
        {"one taken, one refused", 2, 0, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFieldStructure s = ChosenConfigurations(2);
        bool read = false;
        // The first callback writes and the second reads the field back; each returns 0 for
        // success or an error code, which comes out unchanged in Write or ReadBack.
        const TConfigurationWrite w = WriteConfigurations(
            s,
            [&] {
                for (size_t i = 1; i <= c.reached; ++i) {
                    TFieldModule& e = s.Entries[i];
                    e.Configuration = e.DesiredConfiguration;
                    e.ObjectCode = e.DesiredObjectCode;
                    e.Model = e.DesiredModel;
                }
                return c.reached < 2 ? 0x20201u : 0u;
            },
            [&](TFieldStructure& back) {
                read = true;
                // The answer is filled in even in the case where the read returns an error, so the
                // two entries still to be written there show that a failed read's contents are not
                // used.
                back.Entries = s.Entries;
                back.Entries[2].Configuration = 255;  // entry 2 keeps what it had
                back.Entries[2].ObjectCode = uint32_t(inputs_.ObjectCode);
                back.Entries[2].Model = &inputs_;
                return c.readBack;
            });
        EXPECT_EQ(read, c.read);
        // A read-back takes place exactly when something was sent, so one expected value serves
        // for both.
        EXPECT_EQ(w.Sent, c.read);
        EXPECT_EQ(w.Write, c.reached < 2 ? 0x20201u : 0u);
        EXPECT_EQ(w.ReadBack, c.readBack);
        EXPECT_EQ(w.Refused.size(), c.refused);
        EXPECT_EQ(ConfigurationsToWrite(s).size(), c.toWrite);
    }
}

TEST_F(ModuleListLogic, SettingsReadOutcomes)
{
    const std::set<uint64_t> told{7, 8};
    // The order of the questions matters. A lost port wins even when the unread module, 7, has
    // been told of. An incomplete pass with an empty list is Unread and must be asked about
    // separately, as an empty list would otherwise pass for "all of them told of".
    const struct {
        const char* what;
        bool complete, lost;
        std::vector<uint64_t> unread;
        TSettingsOutcome outcome;
    } cases[] = {
        {"all read", true, false, {}, TSettingsOutcome::Read},
        {"the port went", false, true, {7}, TSettingsOutcome::PortLost},
        {"only modules told of", false, false, {8}, TSettingsOutcome::LeaveOut},
        {"one not told of", false, false, {7, 9}, TSettingsOutcome::Unread},
        {"a pass that named nobody", false, false, {}, TSettingsOutcome::Unread},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsOutcome(c.complete, c.lost, c.unread, told), c.outcome) << c.what;
}

TEST_F(ModuleListLogic, SummaryPluralsAndAdvice)
{
    // The first number counts the Interface too, so 1 means no modules and 4 means three.
    // FoundErrorsText takes its number as it is.
    EXPECT_EQ(FoundModulesText(1, 0), "Found:\n0 modules - 0 groups");
    EXPECT_EQ(FoundModulesText(2, 1), "Found:\n1 module - 1 group");
    EXPECT_EQ(FoundModulesText(4, 2), "Found:\n3 modules - 2 groups");
    EXPECT_EQ(FoundErrorsText(1), "Found:\n1 module with error");
    EXPECT_EQ(FoundErrorsText(2), "Found:\n2 modules with error");

    using M = TSessionMode;
    using D = TVerdict;
    EXPECT_EQ(AdviceText(true, M::Import, D::Clean, 1, 0), "No modules found. Press \u201cRefresh\u201d to retry.");
    EXPECT_EQ(AdviceText(true, M::Export, D::Errors, 3, 0), "Press \u201cRefresh\u201d to retry.");
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins.
    EXPECT_EQ(AdviceText(true, M::Import, D::Errors, 3, 0)
                  .rfind("Press \u201cContinue\u201d to import structure ignoring", 0),
              0u);
    const std::string online = AdviceText(false, M::Online, D::WarningsOnly, 3, 0);
    // The phrase has 19 characters, so a match 20 before the end leaves one character after it:
    // the advice ends with this phrase.
    EXPECT_EQ(online.find("export project data"), online.size() - 20);
    // The last argument is the number of modules with obsolete firmware. Anything above 0 adds its
    // paragraph after the advice, even for a clean table.
    const std::string fw = AdviceText(true, M::Import, D::Clean, 3, 2);
    EXPECT_NE(fw.find("\n\nOne or more modules run obsolete firmware"), std::string::npos);
    EXPECT_NE(ErrorAdviceText(false, M::Export).find("different from"), std::string::npos);
}

// A table goes on by itself only when asked to (the menu's "Edit configuration online", never its
// read nor Refresh), with modules beside the Interface, and clean, or with warnings only when
// editing online without export; errors never.
TEST_F(ModuleListLogic, TablesContinueByThemselvesOnlyWhenCleanOrWarnedWithoutExport)
{
    using M = TSessionMode;
    using D = TVerdict;
    // The entry count includes the Interface, so 2 is the lowest that goes on. A count of 0 has
    // its own case because the type is unsigned: taking one off for the Interface would wrap to a
    // huge number.
    const struct {
        bool autoContinue;
        uint32_t entries;
        TVerdict verdict;
        TSessionMode mode;
        bool goesOn;
    } cases[] = {
        {true, 3, D::Clean, M::Export, true},          {true, 3, D::Clean, M::Online, true},
        {true, 3, D::WarningsOnly, M::Online, true},   {true, 3, D::WarningsOnly, M::Export, false},
        {true, 3, D::Errors, M::Online, false},        {true, 3, D::Errors, M::Export, false},
        {true, 1, D::Clean, M::Export, false},         {true, 2, D::Clean, M::Export, true},
        {false, 3, D::Clean, M::Import, false},        {false, 3, D::Clean, M::Export, false},
        {false, 3, D::WarningsOnly, M::Online, false}, {true, 0, D::Clean, M::Online, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContinuesByItself(c.autoContinue, c.entries, c.verdict, c.mode), c.goesOn)
            << "auto " << c.autoContinue << ", " << c.entries << " entries, verdict " << int(c.verdict) << ", mode "
            << int(c.mode);
}

TEST_F(ModuleListLogic, HelpPageOfTheLanguageElseEnglishElseNone)
{
    const fs::path dir = TestFolder("ml-help");
    // Clears what an interrupted earlier run may have left, since a page from it would spoil the
    // first check. That check has the English folder without a page in it: the folder alone is not
    // enough and the path comes back empty.
    fs::remove_all(dir);
    fs::create_directories(dir / "jekcfg.eng.help");
    const std::string program = (dir / "jekcfg").string();
    EXPECT_EQ(HelpPagePath(program, "deu"), "");
    // The stream is a temporary, closed at the end of the statement, so the page is on disk before
    // the next lookup.
    std::ofstream(dir / "jekcfg.eng.help/addressingprocedure.htm") << "<p>en</p>";
    EXPECT_EQ(HelpPagePath(program, "deu"), (dir / "jekcfg.eng.help/addressingprocedure.htm").string());
    fs::create_directories(dir / "jekcfg.deu.help");
    std::ofstream(dir / "jekcfg.deu.help/addressingprocedure.htm") << "<p>de</p>";
    EXPECT_EQ(HelpPagePath(program, "deu"), (dir / "jekcfg.deu.help/addressingprocedure.htm").string());
    // A program with an extension loses it.
    EXPECT_EQ(HelpPagePath((dir / "jekcfg.bin").string(), "deu"),
              (dir / "jekcfg.deu.help/addressingprocedure.htm").string());
    fs::remove_all(dir);
}

TEST_F(ModuleListLogic, FirmwareButtonHintWarnsWithoutAWorkingUpdater)
{
    // The rest relies on the global being null at the start, so the test stops here if another one
    // left it set.
    ASSERT_EQ(AppUpdaterThread, nullptr);
    EXPECT_TRUE(FirmwareFilesMayBeStale());
    EXPECT_EQ(FirmwareButtonHint(false), "Update firmware of the selected modules");
    EXPECT_EQ(FirmwareButtonHint(true),
              "Update firmware of the selected modules\n<c=red>Firmware files may be not updated</c>");

    // Present: the firmware-file updater's own state decides, and a switched-off one warns.
    const struct {
        // Only an enabled updater in state 1 gives no warning; states 0 and 2 warn, and so does
        // state 1 when it is switched off.
        bool enabled;
        int32_t state;
        bool warn;
    } cases[] = {{false, 1, true}, {true, 0, true}, {true, 1, false}, {true, 2, true}};
    for (const auto& c : cases) {
        TAppUpdaterThread updater(false, c.enabled);
        updater.ExtraCompUpdater().State = c.state;
        AppUpdaterThread = &updater;
        EXPECT_EQ(FirmwareFilesMayBeStale(), c.warn) << c.enabled << " " << c.state;
        // The global points at an object that ends with this pass of the loop, so it has to be
        // cleared first. The check above is an EXPECT and not an ASSERT for the same reason:
        // leaving early would skip this line.
        AppUpdaterThread = nullptr;
    }
}

}  // namespace
