// The Interface at the service address 248 and at its Modbus address.
#include "FieldSimTestSupport.h"

using namespace fieldsim;
using namespace fieldsim::testing;

using FieldSimInterface = FieldTest;

// The steps run in order on one simulator, and each expects the session state the earlier ones
// left. Sub-function 0x00 enters a session and 0x01 leaves it. A session that needs a code is
// confirmed without repeating the code.
TEST_F(FieldSimInterface, SessionsAnswerTheirEchoAndRefuseASecondEntry)
{
    struct Step {
        Bytes request, answer;
    } steps[] = {
        {{0x64, 0x00}, {0x64, 0x00}},
        {{0x64, 0x00}, {0xE4, 0x10}},                      // already entered
        {{0x69, 0x00}, {0xE9, 0x03}},                      // private session without its code
        {{0x69, 0x00, 'K', 'Q', '7', '2'}, {0xE9, 0x03}},  // with a wrong one
        {{0x69, 0x00, 'K', 'Q', '7', '1'}, {0x69, 0x00}},
        {{0x68, 0x00}, {0x68, 0x00}},
        {{0x67, 0x00}, {0x67, 0x00}},
        {{0x69, 0x01}, {0x69, 0x01}},
        {{0x69, 0x01, 'K', 'Q', '7', '1'}, {0xE9, 0x03}},  // leaving sends no code
    };
    for (const Step& s : steps)
        EXPECT_EQ(Ask(248, s.request), s.answer) << ::testing::PrintToString(s.request);
    // Session 0x69 was entered and left again, so what remains comes from 0x64, 0x68 and 0x67. The
    // refused last step changed nothing.
    EXPECT_EQ(sim->InterfaceSessions(), kService | kDiagnostic | kConfiguration);
    EXPECT_EQ(Ask(248, {0x64, 0x01}), (Bytes{0x64, 0x01}));
    EXPECT_EQ(sim->InterfaceSessions(), 0u) << "leaving the service session leaves them all";
}

// Reads the table page by page, joins the pages and compares records at fixed offsets. Records
// take no notice of page borders: with 40 bytes to a page, the record at bytes 24 to 47 starts on
// page 1 and ends on page 2.
TEST_F(FieldSimInterface, ConfigurationTableComesInPagesOfTheConfiguredSize)
{
    auto scenario = BaseScenario();
    scenario["page_words"] = 20;
    Load(scenario);
    EnterSessions();
    Bytes table;
    // Sizes count 16-bit words: the table's 96 bytes are 48 words, split into 20, 20 and 8.
    const uint8_t sizes[] = {20, 20, 8};
    // Pages are numbered from 1, hence the page - 1 when indexing sizes.
    for (uint8_t page = 1; page <= 3; ++page) {
        const Bytes answer = Ask(248, {0x68, 0x29, 0x00, page});
        // The six header bytes must be there before the iterators below may step over them.
        ASSERT_GE(answer.size(), 6u);
        // The last two header bytes are the number of pages and the words in this page.
        EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 6), (Bytes{0x68, 0x29, 0x01, page, 0x03, sizes[page - 1]}));
        EXPECT_EQ(answer.size(), 6u + 2 * answer[5]);
        table.insert(table.end(), answer.begin() + 6, answer.end());
    }
    EXPECT_EQ(Ask(248, {0x68, 0x29, 0x00, 4}), (Bytes{0xE8, 0x02})) << "no fourth page";

    // Records: configuration, rotary, group, n, object code, m, model text, k, id.
    const Bytes interfaceRecord = {0x00, 0x00, 0x01, 0x01, 0x0A, 0x01, 0x04, 'A',  'B',  'C',  'D',  0x00,
                                   0x00, 'S',  'L',  0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAA};
    // The lengths m and k count words: 4 stands for eight bytes of text or of id. That makes 24
    // bytes with a model text; the next record has m = 0, drops the text and takes 16.
    const Bytes firstModule = {0xFF, 0x00, 0x05, 0x01, 0x0B, 0x16, 0x04, '3',  'I',  0x00, 0x00, 0x00,
                               0x00, 'I',  'N',  0x04, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01};
    const Bytes secondModule = {0x00, 0x00, 0x05, 0x01, 0x0B, 0x23, 0x00, 0x04,
                                0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02};
    ASSERT_EQ(table.size(), 96u);
    EXPECT_EQ(Bytes(table.begin(), table.begin() + 24), interfaceRecord);
    EXPECT_EQ(Bytes(table.begin() + 24, table.begin() + 48), firstModule);
    EXPECT_EQ(Bytes(table.begin() + 48, table.begin() + 64), secondModule);
    // The records after byte 64 are checked only through this comparison with the simulator's own
    // table.
    EXPECT_EQ(table, sim->ConfigurationTable());
}

TEST_F(FieldSimInterface, LinkTableHoldsSixteenBytesPerLinkAndAnEmptyPageWhenNone)
{
    EnterSessions();
    // With no links there is still one page, and its word count is 0. That differs from the
    // refusal at the end of the test, where the table itself is missing.
    EXPECT_EQ(Ask(248, {0x68, 0x30, 0x00, 0x01}), (Bytes{0x68, 0x30, 0x01, 0x01, 0x01, 0x00}));
    auto scenario = BaseScenario();
    scenario["links"] = nlohmann::json::parse(R"([["0x1000000000000101", "0xFFFFFFFFFFFFFFFF"]])");
    Load(scenario);
    EnterSessions();
    // One link is two ids of eight bytes, 16 bytes in all, so the word count is 8.
    const Bytes expected = Cat(Cat({0x68, 0x30, 0x01, 0x01, 0x01, 0x08}, Id(0x1000000000000101)), Id(~0ull));
    EXPECT_EQ(Ask(248, {0x68, 0x30, 0x00, 0x01}), expected);

    scenario["interface"]["link_table"] = false;
    Load(scenario);
    EnterSessions();
    EXPECT_EQ(Ask(248, {0x68, 0x30, 0x00, 0x01}), (Bytes{0xE8, 0x01})) << "an Interface without a link table";
}

TEST_F(FieldSimInterface, ObjectCodeVersionsAndAddressAssignment)
{
    EnterSessions();
    // One word follows the count: object code 0x0A01, the same as in the Interface's record of the
    // configuration table.
    EXPECT_EQ(Ask(248, {0x68, 0x03}), (Bytes{0x68, 0x03, 0x01, 0x0A, 0x01}));
    // One firmware: kind << 24 | version A, application, boot loader, each 32 bits.
    EXPECT_EQ(Ask(248, {0x68, 0x05}),
              (Bytes{0x68, 0x05, 0x06, 0x11, 0x01, 0x02, 0x03, 0x00, 0x02, 0x04, 0x01, 0x00, 0x01, 0x00, 0x07}));

    // The layout after the sub-function is that of a Modbus write of several registers: start 0,
    // count 1, two bytes, value 7. The answer repeats start and count.
    EXPECT_EQ(Ask(248, {0x69, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x07}),
              (Bytes{0x69, 0x10, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(sim->InterfaceAddress(), 7);
    EXPECT_EQ(Ask(248, {0x69, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0xF8}), (Bytes{0xE9, 0x03}));
    EXPECT_EQ(sim->InterfaceAddress(), 7) << "248 is no Modbus address";

    // The alarm log follows the Interface to its new address.
    EXPECT_TRUE(Ask(1, {0x04, 0x25, 0x00, 0x00, 0x01}).empty());
    // The 7 in the data is the log's first register, not the new address; the log gives the same 7
    // when read at address 1.
    EXPECT_EQ(Ask(7, {0x04, 0x25, 0x00, 0x00, 0x03}), (Bytes{0x04, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00, 0x09}));
}

// The log is 20 entries of five registers, so entry n starts at register 5 * n.
TEST_F(FieldSimInterface, AlarmLogIsOneHundredInputRegisters)
{
    const Bytes all = Ask(1, {0x04, 0x25, 0x00, 0x00, 0x64});
    // Function and byte count come before the 200 data bytes. The indexing below relies on this
    // size, so a shorter answer ends the test here.
    ASSERT_EQ(all.size(), 202u);
    EXPECT_EQ(all[1], 200);
    EXPECT_EQ(all[3], 7);
    // The scenario gives three registers: the rest of entry 0 reads 0, and every entry after it is
    // empty, year byte 0x80 in its first register (a zero there would read as a year-2000 alarm).
    auto reg = [&](size_t r) { return static_cast<uint16_t>(all[2 + 2 * r] << 8 | all[3 + 2 * r]); };
    EXPECT_EQ(reg(2), 9);
    EXPECT_EQ(reg(3), 0);
    EXPECT_EQ(reg(4), 0);
    for (size_t entry = 1; entry < 20; ++entry) {
        EXPECT_EQ(reg(5 * entry), 0x8000) << "entry " << entry;
        for (size_t r = 1; r < 5; ++r)
            EXPECT_EQ(reg(5 * entry + r), 0) << "entry " << entry << " register " << r;
    }
    // A read that starts inside the log's padding answers the same.
    EXPECT_EQ(Ask(1, {0x04, 0x25, 0x09, 0x00, 0x02}), (Bytes{0x04, 0x04, 0x00, 0x00, 0x80, 0x00}));
    // 0x2563 is register 99, the last one, so a second register would lie outside the log.
    EXPECT_EQ(Ask(1, {0x04, 0x25, 0x63, 0x00, 0x02}), (Bytes{0x84, 0x02}));
    EXPECT_EQ(Ask(1, {0x03, 0x25, 0x00, 0x00, 0x01}), (Bytes{0x83, 0x01}));
}

TEST_F(FieldSimInterface, GroupNamesTravelAsUtf16WithTheirTerminator)
{
    // The count in the third byte covers the group word, one word per character and the
    // terminating zero word: "Main" gives 1 + 4 + 1 = 6, an empty name 2.
    struct Case {
        uint8_t group;
        Bytes answer;
    } cases[] = {
        {5, {0x67, 0x08, 0x06, 0x00, 0x05, 0x00, 'M', 0x00, 'a', 0x00, 'i', 0x00, 'n', 0x00, 0x00}},
        {9, {0x67, 0x08, 0x02, 0x00, 0x09, 0x00, 0x00}},  // no name: empty
    };
    EnterSessions();
    for (const Case& c : cases)
        EXPECT_EQ(Ask(248, {0x67, 0x08, 0x00, c.group}), c.answer);

    const Bytes longName = Ask(248, {0x67, 0x08, 0x00, 0x06});
    ASSERT_EQ(longName.size(), 3u + 2 * 19);
    EXPECT_EQ(longName[2], 19) << "17 characters, the group word and the terminator";

    // "Zähler" with a non-ASCII character, written then read back.
    const Bytes write = {0x67, 0x07, 0x08, 0x00, 0x0C, 0x00, 'Z', 0x00, 0xE4, 0x00,
                         'h',  0x00, 'l',  0x00, 'e',  0x00, 'r', 0x00, 0x00};
    EXPECT_EQ(Ask(248, write), (Bytes{0x67, 0x07}));
    // The name crosses the line as UTF-16 but is kept as UTF-8, so the word 0x00E4 becomes the
    // bytes C3 A4.
    EXPECT_EQ(sim->GroupName(12), "Z\xC3\xA4hler");
    // Reading returns the written words unchanged, from the group word at index 3 on, behind the
    // same count of 8.
    EXPECT_EQ(Ask(248, {0x67, 0x08, 0x00, 0x0C}), Cat({0x67, 0x08, 0x08}, Bytes(write.begin() + 3, write.end())));

    // The count of 3 fits the data, so the refusal comes from the last word being 'Z' instead of
    // zero.
    const Bytes noTerminator = {0x67, 0x07, 0x03, 0x00, 0x0C, 0x00, 'Z', 0x00, 'Z'};
    EXPECT_EQ(Ask(248, noTerminator), (Bytes{0xE7, 0x03}));

    // Without names, and as type 21 (whose type stores none, whatever the scenario says): exception 1.
    auto scenario = BaseScenario();
    scenario["interface"]["holds_group_names"] = false;
    Load(scenario);
    EnterSessions();
    EXPECT_EQ(Ask(248, {0x67, 0x08, 0x00, 0x05}), (Bytes{0xE7, 0x01}));
    scenario["interface"]["type"] = 21;
    scenario["interface"]["holds_group_names"] = true;
    Load(scenario);
    EnterSessions();
    EXPECT_EQ(Ask(248, {0x67, 0x08, 0x00, 0x05}), (Bytes{0xE7, 0x01}));
    EXPECT_EQ(Ask(248, write), (Bytes{0xE7, 0x01}));
}

TEST_F(FieldSimInterface, ClockRunsFromTheScenarioAndIsSetByAWrite)
{
    // The six bytes are year since 2000, month, day, hour, minute and second: 0x1F is day 31, and
    // 0x0C, 0x2D, 0x00 are 12:45:00.
    EXPECT_EQ(Ask(248, {0x03, 0x00, 0x90, 0x00, 0x03}), (Bytes{0x03, 0x06, 0x1A, 0x01, 0x1F, 0x0C, 0x2D, 0x00}));
    // 11 h 15 min takes 12:45 to midnight. Of the 1.5 s on top, the registers show the whole
    // second.
    clock.Advance(11 * 3600 * 1000 + 15 * 60 * 1000 + 1500);  // past midnight into February
    EXPECT_EQ(Ask(248, {0x03, 0x00, 0x90, 0x00, 0x03}), (Bytes{0x03, 0x06, 0x1A, 0x02, 0x01, 0x00, 0x00, 0x01}));

    const Bytes set = {0x10, 0x00, 0x90, 0x00, 0x03, 0x06, 0x1C, 0x02, 0x1D, 0x17, 0x3B, 0x3B};  // 2028-02-29 23:59:59
    EXPECT_EQ(Ask(248, set), (Bytes{0x10, 0x00, 0x90, 0x00, 0x03}));
    clock.Advance(1000);
    // One second after 23:59:59 on a leap day comes month 3, day 1, so the rollover must know leap
    // years.
    EXPECT_EQ(sim->ClockRegisters(), (std::vector<uint16_t>{0x1C03, 0x0100, 0x0000}));

    // A month 13 is kept as written, so a reader sees an invalid clock.
    EXPECT_EQ(Ask(248, {0x06, 0x00, 0x90, 0x1A, 0x0D}), (Bytes{0x06, 0x00, 0x90, 0x1A, 0x0D}));
    clock.Advance(5000);
    // A valid clock would have moved on by five seconds. Here the year and month word stays as
    // written.
    EXPECT_EQ(sim->ClockRegisters()[0], 0x1A0D);

    EXPECT_EQ(Ask(248, {0x03, 0x00, 0x90, 0x00, 0x04}), (Bytes{0x83, 0x02})) << "only three clock registers";
    EXPECT_EQ(Ask(248, {0x04, 0x00, 0x90, 0x00, 0x03}), (Bytes{0x84, 0x01}));
}

// A clock given as raw registers does not run: two minutes later the minute byte is still 0x2D.
// This lets a scenario hold an impossible date such as month 13.
TEST_F(FieldSimInterface, ClockRegistersFromTheScenarioStayAsGiven)
{
    auto scenario = BaseScenario();
    scenario["interface"]["clock"] = {"0x1A0D", "0x1F0C", "0x2D00"};
    Load(scenario);
    clock.Advance(120'000);
    EXPECT_EQ(Ask(248, {0x03, 0x00, 0x90, 0x00, 0x03}), (Bytes{0x03, 0x06, 0x1A, 0x0D, 0x1F, 0x0C, 0x2D, 0x00}));
}

TEST_F(FieldSimInterface, OtherAddressesStaySilent)
{
    // Silence shows as an empty answer, unlike an exception, which has two bytes. 247 and 249 are
    // the neighbours of the service address.
    for (uint8_t slave : {0, 2, 77, 247, 249, 255})
        EXPECT_TRUE(Ask(slave, {0x03, 0x10, 0x00, 0x00, 0x01}).empty()) << int(slave);
    EXPECT_EQ(Ask(248, {0x2B, 0x0E}), (Bytes{0xAB, 0x01})) << "an unknown function at 248";
}

TEST_F(FieldSimInterface, MalformedRequestsAreRefusedWithoutReadingPastThem)
{
    // The sessions are open so that the 0x67 and 0x68 requests below are judged by their length.
    EnterSessions();
    // Each request stops before the fields its function needs and gets exception 3. The second one
    // announces six data bytes and brings two.
    struct Case {
        uint8_t slave;
        Bytes request, answer;
    } cases[] = {
        {248, {0x03, 0x00}, {0x83, 0x03}},
        {248, {0x10, 0x00, 0x90, 0x00, 0x03, 0x06, 0x1A, 0x01}, {0x90, 0x03}},  // values missing
        {1, {0x04, 0x25}, {0x84, 0x03}},
        {5, {0x04, 0x50}, {0x84, 0x03}},
        {5, {0x10, 0x10, 0x00}, {0x90, 0x03}},
        {248, {0x68, 0x29, 0x00}, {0xE8, 0x03}},
        {248, {0x67, 0x08, 0x00}, {0xE7, 0x03}},
        {248, {0x42, 0x00, 0x02, 0x00, 0x05}, {0xC2, 0x03}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(c.slave, c.request), c.answer) << ::testing::PrintToString(c.request);
    EXPECT_TRUE(Ask(77, {0x03, 0x00}).empty()) << "nobody there to refuse it";
}

// The Interface starts with application version 0 and without its table. Writing firmware of its
// own kind, 0x11, with a version other than 0 makes the table readable, with no new Load or
// session entry.
TEST_F(FieldSimInterface, ABrokenInterfaceHandsOutItsTableOnceItsApplicationIsWritten)
{
    auto scenario = BaseScenario();
    scenario["interface"]["configuration_table"] = false;
    scenario["interface"]["firmware"] = nlohmann::json::array({{{"kind", "0x11"}, {"application", 0}}});
    Load(scenario);
    EnterSessions();
    const Bytes first = {0x68, 0x29, 0x00, 0x01};
    EXPECT_EQ(Ask(248, first), (Bytes{0xE8, 0x01}));
    // Another kind, or an application of 0, does not start it.
    EXPECT_TRUE(sim->SetFirmware(0, 0, 0x1A, 0x010000));
    // SetFirmware returns true here too, so its result does not tell whether the Interface has
    // started. Only the table request shows that.
    EXPECT_TRUE(sim->SetFirmware(0, 0, 0x11, 0));
    EXPECT_EQ(Ask(248, first), (Bytes{0xE8, 0x01}));
    EXPECT_TRUE(sim->SetFirmware(0, 0, 0x11, 0x010300));
    const Bytes answer = Ask(248, first);
    ASSERT_GE(answer.size(), 6u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 3), (Bytes{0x68, 0x29, 0x01}));
    EXPECT_EQ(sim->FirmwareOf(0, 0).at(0).application, 0x010300u);
}
