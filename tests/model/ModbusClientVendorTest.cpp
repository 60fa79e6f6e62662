/*
 * Checks the client's vendor operations: sessions, paged tables, versions, group names and
 * requests forwarded to modules. One test runs them over a pseudo-terminal against a peer that
 * records the frames; the others queue answers in a FakeLine and look at result codes, stored
 * values, sent PDUs and slept time. PDUs are written as hex text, and Frame adds the service
 * address and the CRC. Answers must be queued in the order of the requests that read them, since
 * one operation may send several.
 */
#include "ModbusClient.h"

#include "Clock.h"
#include "peers/FakePort.h"
#include "peers/LogSandbox.h"
#include "peers/PtyPeer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using peer::Bytes;
using peer::WithCrc;
using ::testing::ElementsAre;

namespace {

// Slave address used for the calls and frames of these tests, so Frame can put it in front of any
// PDU.
constexpr uint8_t kService = 248;
// The eight bytes differ from one another, so a swapped byte order shows in the request.
constexpr uint64_t kId1 = 0x0102030405060708;
// Here each byte has its top bit set, so a byte widened with its sign on the way into the frame
// would show.
constexpr uint64_t kId2 = 0xF1E2D3C4B5A69788;

// Reads two digits at a time in either case. The two digits of a byte must stand together, blanks
// are skipped between bytes, and a lone last digit is ignored because the loop needs a full pair.
Bytes Hex(const std::string& text)
{
    Bytes out;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // stoi throws on text that is no number, so a mistyped frame ends the test instead of
        // sending something else.
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// A frame to or from the service address around a PDU.
Bytes Frame(const std::string& pdu)
{
    // "64 00" becomes F8 64 00 and two CRC bytes, five in all.
    Bytes frame{kService};
    const Bytes body = Hex(pdu);
    frame.insert(frame.end(), body.begin(), body.end());
    return WithCrc(frame);
}

// The client is declared last and so destroyed first, while the line, the clock and the log it
// uses still exist.
struct ModbusVendorOnFakeLine : ::testing::Test {
    ModbusVendorOnFakeLine()
    {
        SetDefaultClock(&clock);
        client.SetPort("ttyFAKE0");
        EXPECT_TRUE(client.Open());
    }
    ~ModbusVendorOnFakeLine() override
    {
        // The port is closed while the fixture's clock is still the default; the pointer is then
        // cleared because the clock is about to be destroyed.
        client.Close();
        SetDefaultClock(nullptr);
    }
    void Answer(const std::string& pdu) { line->Answers.push_back(Frame(pdu)); }
    // The PDUs the client sent, without address and CRC.
    std::vector<Bytes> SentPdus() const
    {
        // Cuts one byte in front and two behind, so each recorded frame must have at least three
        // bytes.
        std::vector<Bytes> pdus;
        for (const Bytes& f : line->Written)
            pdus.emplace_back(f.begin() + 1, f.end() - 2);
        return pdus;
    }

    peer::LogSandbox log;
    FakeClock clock{100'000};
    std::shared_ptr<peer::FakeLine> line = std::make_shared<peer::FakeLine>();
    TModbusClient client{peer::FakeOpener(line)};
};

}  // namespace

// Every vendor operation, byte for byte as the Interface and the modules expect it, with the
// line it logs, against a peer on a pseudo-terminal.
TEST(ModbusVendor, SendsEveryOperationByteForByte)
{
    peer::LogSandbox log;
    FakeClock clock(5'000);  // takes the pauses after broadcasts
    // Puts the fake clock in place, so the 150 ms pauses that follow the broadcasts cost no real
    // time.
    const peer::ClocksInPlace clocks(clock);
    TModbusClient client;
    uint16_t objectCode = 0;
    uint32_t versions[9] = {}, moduleVersions[3] = {};
    // These go in as the capacity of the arrays and come back as the number of values received.
    uint32_t count = 9, moduleCount = 3;
    uint8_t table[kMbTableCapacity];
    uint32_t tableLength = 0;
    char16_t name[17] = {};
    uint8_t state = 0, second = 0;
    // The two modules differ in group address, object code and id code, so a link request that
    // mixed them up would not match.
    const TLinkModule m1{3, 0x1234, kId1}, m2{5, 0x5678, kId2};
    struct Case {
        std::function<uint16_t()> call;
        // After 42 come two bytes with the number of bytes that follow: 00 03 12 34 00 64 00 is 7.
        // These are 00, the group address, the object code, another 00 and then the forwarded PDU,
        // here 64 00. Inner word counts work in the same way: the 05 after 67 24 covers 10 bytes,
        // the address word and the eight-byte id code.
        const char* request;
        // A request to one module is answered with the module's own PDU behind the same header. A
        // broadcast, with group address and object code 0, gets the short 42 00 01 and one more
        // byte; the powerbus row returns 07 there and still expects success.
        const char* answer;
        // The title alone. The loop adds the result line, as each row is expected to succeed.
        const char* line;
    } cases[] = {
        {[&] { return client.ServiceSession(kService, true); }, "64 00", "64 00", "- Enter service session"},
        {[&] { return client.ServiceSession(kService, false); }, "64 01", "64 01", "- Exit service session"},
        {[&] { return client.ConfigurationSession(kService, true); }, "67 00", "67 00",
         "- Enter configuration session"},
        {[&] { return client.DiagnosticSession(kService, false); }, "68 01", "68 01", "- Exit diagnostic session"},
        {[&] { return client.PrivateSession(kService, true); }, "69 00 4B 51 37 31", "69 00",
         "- Enter private session"},
        {[&] { return client.PrivateSession(kService, false); }, "69 01", "69 01", "- Exit private session"},
        {[&] { return client.ReadConfiguration(kService, table, tableLength); }, "68 29 00 01",
         "68 29 01 01 01 02 AA BB CC DD", "- Read configuration"},
        {[&] { return client.ReadLinks(kService, table, tableLength); }, "68 30 00 01", "68 30 01 01 01 00",
         "- Read links"},
        {[&] { return client.ReadInterfaceObjectCode(kService, objectCode); }, "68 03", "68 03 01 12 34",
         "- Read interface object code"},
        {[&] { return client.ReadInterfaceVersions(kService, versions, count); }, "68 05",
         "68 05 06 00 01 00 02 00 03 00 04 00 05 00 06", "- Read interface versions"},
        {[&] { return client.AssignInterfaceAddress(kService, 0x21); }, "69 10 00 00 00 01 02 00 21",
         "69 10 00 00 00 01", "- Assign address to interface"},
        {[&] { return client.ReadInterfaceGroupName(kService, 5, name, 17); }, "67 08 00 05",
         "67 08 04 00 05 00 41 00 42 00 00", "- Read group name from interface (group address: 5)"},
        {[&] { return client.WriteInterfaceGroupName(kService, 5, u"A\u00C9"); }, "67 07 04 00 05 00 41 00 C9 00 00",
         "67 07", "- Write group name to interface (group address: 5)"},
        {[&] { return client.ModuleServiceSession(kService, 3, 0x1234, true); }, "42 00 07 00 03 12 34 00 64 00",
         "42 00 07 00 03 12 34 00 64 00", "- Enter service module session"},
        {[&] { return client.ModuleFactorySession(kService, 3, 0x1234, true); },
         "42 00 0B 00 03 12 34 00 66 00 5A 57 33 38", "42 00 07 00 03 12 34 00 66 00",
         "- Enter factory module session"},
        {[&] { return client.ModuleFactorySession(kService, 3, 0x1234, false); }, "42 00 07 00 03 12 34 00 66 01",
         "42 00 07 00 03 12 34 00 66 01", "- Exit factory module session"},
        {[&] { return client.ModuleConfigurationSession(kService, 0, 0, true); }, "42 00 07 00 00 00 00 00 67 00",
         "42 00 01 00", "- Enter configuration module session"},
        {[&] { return client.ModuleDiagnosticSession(kService, 3, 0x1234, true); }, "42 00 07 00 03 12 34 00 68 00",
         "42 00 07 00 03 12 34 00 68 00", "- Enter diagnostic module session"},
        {[&] { return client.ModulePowerbusSession(kService, 0, 0, false); }, "42 00 07 00 00 00 00 00 6B 01",
         "42 00 01 07", "- Exit powerbus module session"},
        {[&] { return client.ReadModuleVersions(kService, 3, 0x1234, moduleVersions, moduleCount); },
         "42 00 07 00 03 12 34 00 68 05", "42 00 14 00 03 12 34 00 68 05 06 00 00 00 07 00 00 00 08 00 00 00 09",
         "- Read module versions (group address: 3, object code: 0x1234)"},
        {[&] { return client.SetModuleDiagnosticLed(kService, 3, 0x1234, true); }, "42 00 08 00 03 12 34 00 68 15 01",
         "42 00 08 00 03 12 34 00 68 15 01", "- Turn on module diagnostic led (group address: 3, object code: 0x1234)"},
        {[&] { return client.SetModuleDiagnosticLed(kService, 3, 0x1234, false); }, "42 00 08 00 03 12 34 00 68 15 00",
         "42 00 08 00 03 12 34 00 68 15 00",
         "- Turn off module diagnostic led (group address: 3, object code: 0x1234)"},
        {[&] { return client.AssignModuleAddress(kService, kId1, 0x11); },
         "42 00 12 00 00 00 00 00 67 24 05 00 11 01 02 03 04 05 06 07 08", "42 00 01 00",
         "- Assign address to module (id code: 0102030405060708)"},
        {[&] { return client.AssignModuleDipSwitchConfig(kService, kId2, 0x03); },
         "42 00 12 00 00 00 00 00 67 28 05 00 03 F1 E2 D3 C4 B5 A6 97 88", "42 00 01 00",
         "- Assign dip-switch configuration to module (id code: f1e2d3c4b5a69788)"},
        {[&] { return client.ReadDipSwitchState(kService, 3, 0x1234, kId1, state, second); },
         "42 00 10 00 03 12 34 00 6B 22 04 01 02 03 04 05 06 07 08", "42 00 0A 00 03 12 34 00 6B 22 01 AA 55",
         "- Read dip-switches state (group address: 3, object code: 0x1234, id code: 0102030405060708)"},
        {[&] { return client.TestLink(kService, 3, 0x1234, 0); }, "42 00 0C 00 03 12 34 00 66 12 13 00 02 00 00",
         "42 00 0C 00 03 12 34 00 66 12 13 00 02 00 00",
         "- Prepare module to link test (group address: 3, object code: 0x1234)"},
        {[&] { return client.TestLink(kService, 3, 0x1234, 0x0A0B); }, "42 00 0C 00 03 12 34 00 66 12 12 00 02 0A 0B",
         "42 00 0C 00 03 12 34 00 66 12 12 00 02 0A 0B",
         "- Test link (group address: 3, object code: 0x1234, trigger address: 0x0A0B)"},
        {[&] { return client.StartLinkProgramming(kService); }, "42 00 07 00 00 00 00 00 67 30", "42 00 01 00",
         "- Start P&L programming"},
        {[&] { return client.LinkModules(kService, m1, m2, true); },
         "42 00 1E 00 00 00 00 00 67 34 10 03 12 34 01 02 03 04 05 06 07 08 05 56 78 F1 E2 D3 C4 B5 A6 97 88",
         "42 00 01 00",
         "- Link modules (group address 1: 3, object code 1: 0x1234, id code 1: 0102030405060708, group address 2: 5, "
         "object code 2: 0x5678, id code 2: f1e2d3c4b5a69788"},
        {[&] { return client.LinkModules(kService, m1, m2, false); },
         "42 00 1E 00 00 00 00 00 67 34 11 03 12 34 01 02 03 04 05 06 07 08 05 56 78 F1 E2 D3 C4 B5 A6 97 88",
         "42 00 01 00",
         "- Unlink modules (group address 1: 3, object code 1: 0x1234, id code 1: 0102030405060708, group address 2: "
         "5, object code 2: 0x5678, id code 2: f1e2d3c4b5a69788"},
        {[&] { return client.ReadDisplayGroupName(kService, 9, 0x0ABC, 5, name, 17); },
         "42 00 09 00 09 0A BC 00 67 08 00 05", "42 00 0E 00 09 0A BC 00 67 08 03 00 05 00 43 00 00",
         "- Read group name from display (display address: 9, display object code: 0x0ABC group address: 5)"},
        {[&] { return client.WriteDisplayGroupName(kService, 9, 0x0ABC, 5, u"C"); },
         "42 00 0E 00 09 0A BC 00 67 07 03 00 05 00 43 00 00", "42 00 07 00 09 0A BC 00 67 07",
         "- Write group name to display (display address: 9, display object code: 0x0ABC group address: 5)"},
    };
    std::vector<peer::Step> steps;
    for (const Case& c : cases)
        steps.push_back({{Frame(c.answer)}});
    peer::PtyPeer line;
    line.Run(steps);
    client.SetPort(line.Path());
    ASSERT_TRUE(client.Open());
    std::vector<std::string> expectedLines{"- Open COM port " + line.Path() + ": OK"};
    size_t n = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), kMbOk) << c.line;
        // Waits until the peer has recorded request n. Without the wait and the stop on failure,
        // indexing n - 1 could reach past the end of the list.
        ASSERT_TRUE(line.WaitRequests(++n)) << c.line;
        EXPECT_EQ(line.Requests()[n - 1].Frame, Frame(c.request)) << c.line;
        expectedLines.insert(expectedLines.end(), {c.line, "  Result: 0x0000"});
    }
    client.Close();
    SetDefaultClock(nullptr);

    EXPECT_EQ(objectCode, 0x1234);
    // The answer's count is in 16-bit words: 06 is 12 bytes, or three 32-bit values. The other six
    // entries keep their zeros.
    EXPECT_EQ(count, 3u);
    EXPECT_THAT(versions, ElementsAre(0x00010002, 0x00030004, 0x00050006, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(moduleCount, 3u);
    EXPECT_THAT(moduleVersions, ElementsAre(7, 8, 9));
    // Both name reads share this buffer. The display read comes last and has replaced the "AB"
    // read from the interface, terminator included.
    EXPECT_EQ(std::u16string(name), u"C");
    // The answer ends in AA 55: the last byte is the state and the one before it goes to the
    // second output.
    EXPECT_EQ(state, 0x55);
    EXPECT_EQ(second, 0xAA);
    std::vector<std::string> lines;
    for (const std::string& l : log.Lines())
        if (l.rfind("   ", 0) != 0)
            lines.push_back(l);
    expectedLines.push_back("- Close COM port " + line.Path());
    EXPECT_EQ(lines, expectedLines);
}

TEST_F(ModbusVendorOnFakeLine, ChecksGroupNameAnswers)
{
    // Names of 16 and 17 characters: 18 and 19 words with the group word and the terminator.
    std::string sixteen = "67 08 12 00 05", seventeen = "67 08 13 00 05";
    // Both names get 16 equal characters here; the longer one gets its seventeenth, 00 62, with
    // the terminator below. Group word, 16 characters and terminator make 18 words, the 12 in the
    // header, and 19 is 13 in hex.
    for (int i = 0; i < 16; ++i) {
        sixteen += " 00 61";
        seventeen += " 00 61";
    }
    sixteen += " 00 00";
    seventeen += " 00 62 00 00";
    // The name buffer holds 16 characters and a terminator. A longer name is an error and is not
    // cut to fit. A single word cannot hold both group and terminator, so it fails as a length,
    // while three words without a closing 00 00 fail as an unterminated name.
    struct Case {
        const char* name;
        std::string answer;
        uint16_t result;
        std::u16string stored;
    } cases[] = {
        {"empty name", "67 08 02 00 05 00 00", kMbOk, u""},
        {"16 characters", sixteen, kMbOk, u"aaaaaaaaaaaaaaaa"},
        {"17 characters", seventeen, kMbNameTooLong, u""},
        {"no terminator", "67 08 03 00 05 00 41 00 42", kMbNameUnterminated, u""},
        {"other group", "67 08 02 00 06 00 00", kMbBadContent, u""},
        {"other sub-function", "67 09 02 00 05 00 00", kMbBadContent, u""},
        {"cut short", "67 08 01 00 05", kMbLengthField, u""},
        {"count disagrees", "67 08 04 00 05 00 41 00 00", kMbLengthField, u""},
        {"exception", "E7 02", 0x0302, u""},
    };
    for (const Case& c : cases) {
        char16_t name[17];
        // Filling the buffer with question marks makes a missing terminator visible: "empty name"
        // matches only if the client wrote the zero itself.
        std::fill(std::begin(name), std::end(name), u'?');
        Answer(c.answer);
        EXPECT_EQ(client.ReadInterfaceGroupName(kService, 5, name, 17), c.result) << c.name;
        // For the failing rows only the result is compared; their empty stored name is not used.
        if (c.result == kMbOk) {
            EXPECT_EQ(std::u16string(name), c.stored) << c.name;
        }
    }
}

TEST_F(ModbusVendorOnFakeLine, ReadsPagedTablesPageByPage)
{
    uint8_t table[kMbTableCapacity];
    // Starts at a wrong value to show that the read sets the length itself and does not add to
    // what it finds.
    uint32_t length = 99;
    // After 68 29 come the status 01, the page number, the number of pages and the count of 16-bit
    // words. The three pages bring 1, 2 and 0 words, so an empty page is valid and the table has 6
    // bytes.
    Answer("68 29 01 01 03 01 00 01");
    Answer("68 29 01 02 03 02 00 02 00 03");
    Answer("68 29 01 03 03 00");
    EXPECT_EQ(client.ReadConfiguration(kService, table, length), kMbOk);
    // The client asks for pages 1, 2 and 3 by itself, ending at the page count the answers give.
    EXPECT_THAT(SentPdus(), ElementsAre(Hex("68 29 00 01"), Hex("68 29 00 02"), Hex("68 29 00 03")));
    EXPECT_EQ(length, 6u);
    EXPECT_THAT(std::vector<uint8_t>(table, table + 6), ElementsAre(0, 1, 0, 2, 0, 3));

    struct Case {
        const char* name;
        // The "page number" row answers the request for page 2 with page 3. The "sub-function" row
        // answers a links read, 30, with a configuration page, 29. The other rows fail on their
        // first page.
        std::vector<std::string> pages;
        uint16_t result;
    } cases[] = {
        {"page number", {"68 30 01 01 03 01 00 01", "68 30 01 03 03 01 00 02"}, kMbPageNumber},
        {"status", {"68 30 02 01 01 00"}, kMbPageStatus},
        {"sub-function", {"68 29 01 01 01 00"}, kMbBadContent},
        {"word count", {"68 30 01 01 01 02 00 01"}, kMbLengthField},
        {"too short", {"68 30 01 01"}, kMbLengthField},
        {"exception", {"E8 01"}, 0x0301},
    };
    for (const Case& c : cases) {
        // Forgets the frames of the row before, so the count below is this read's own.
        line->Written.clear();
        for (const std::string& page : c.pages)
            Answer(page);
        EXPECT_EQ(client.ReadLinks(kService, table, length), c.result) << c.name;
        EXPECT_EQ(line->Written.size(), c.pages.size()) << c.name << ": the read ends at the first fault";
    }
}

// 34 full pages of 123 words exceed the 8192-byte table: an error, not a shortened table.
TEST_F(ModbusVendorOnFakeLine, RefusesATableLongerThanTheBuffer)
{
    for (int page = 1; page <= 34; ++page) {
        char head[32];
        // The page number changes while 22 is the 34 pages in hex and 7B the 123 words of each
        // page.
        std::snprintf(head, sizeof head, "68 29 01 %02X 22 7B", page);
        std::string pdu = head;
        for (int i = 0; i < 123; ++i)
            pdu += " 12 34";
        Answer(pdu);
    }
    // The 64 extra bytes lie beyond the capacity the client knows of. Their fill value shows
    // whether the copy ran over the end.
    std::vector<uint8_t> table(kMbTableCapacity + 64, 0xEE);
    uint32_t length = 0;
    EXPECT_EQ(client.ReadConfiguration(kService, table.data(), length), kMbAnswerTooLong);
    // A page brings 246 bytes. After 33 pages 8118 of the 8192 bytes are used and the next page no
    // longer fits, so the error comes at the last request and not earlier.
    EXPECT_EQ(line->Written.size(), 34u);
    EXPECT_LE(length, kMbTableCapacity);
    EXPECT_EQ(table[kMbTableCapacity], 0xEE) << "nothing written past the buffer";
}

TEST_F(ModbusVendorOnFakeLine, ChecksInterfaceAnswers)
{
    uint16_t objectCode = 0;
    uint32_t values[9];
    struct Case {
        const char* name;
        std::function<uint16_t()> call;
        // Versions come in sets of six words. Five words are too short for one set and give a bad
        // length before the count is looked at; seven are complete but not a multiple of six; and
        // 0C announces twelve where six arrived, which is a length field error.
        std::string answer;
        uint16_t result;
    } cases[] = {
        {"object code cut short", [&] { return client.ReadInterfaceObjectCode(kService, objectCode); }, "68 03 01",
         kMbBadLength},
        {"object code status", [&] { return client.ReadInterfaceObjectCode(kService, objectCode); }, "68 03 00 12 34",
         kMbBadContent},
        {"versions too short",
         [&] {
             // Set anew for each call, because the client writes the number of values it got into
             // the same variable.
             uint32_t n = 9;
             return client.ReadInterfaceVersions(kService, values, n);
         },
         "68 05 06 00 01 00 02 00 03 00 04 00 05", kMbBadLength},
        {"versions not by six",
         [&] {
             uint32_t n = 9;
             return client.ReadInterfaceVersions(kService, values, n);
         },
         "68 05 07 00 01 00 02 00 03 00 04 00 05 00 06 00 07", kMbBadContent},
        {"versions count over length",
         [&] {
             uint32_t n = 9;
             return client.ReadInterfaceVersions(kService, values, n);
         },
         "68 05 0C 00 01 00 02 00 03 00 04 00 05 00 06", kMbLengthField},
        {"session not echoed", [&] { return client.PrivateSession(kService, true); }, "69 01", kMbBadContent},
        {"session already entered", [&] { return client.DiagnosticSession(kService, true); }, "E8 10", 0x0310},
        {"address not echoed", [&] { return client.AssignInterfaceAddress(kService, 7); }, "69 10 00 00 00 02",
         kMbBadContent},
        {"name write answer", [&] { return client.WriteInterfaceGroupName(kService, 1, u"x"); }, "67 08",
         kMbBadContent},
    };
    for (const Case& c : cases) {
        Answer(c.answer);
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_EQ(client.Delay(), 600u) << c.name;
    }
    // One rejected answer did carry 12 34, but with status 00 instead of 01, so it must not reach
    // the caller.
    EXPECT_EQ(objectCode, 0) << "a rejected answer stores nothing";

    // The answer holds 18 words, or nine versions, for a caller with room for two. That is a
    // success, and the count stays at what was stored.
    uint32_t many = 2;
    Answer("68 05 12" + std::string(" 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 "
                                    "07 00 00 00 08 00 00 00 09"));
    EXPECT_EQ(client.ReadInterfaceVersions(kService, values, many), kMbOk);
    EXPECT_EQ(many, 2u) << "no more than the caller's capacity";
    EXPECT_THAT(std::vector<uint32_t>(values, values + 2), ElementsAre(1, 2));
}

TEST_F(ModbusVendorOnFakeLine, ChecksForwardedAnswers)
{
    uint32_t values[3];
    uint8_t state, second;
    struct Case {
        const char* name;
        std::function<uint16_t()> call;
        std::string answer;
        // The high byte tells who refused. C2 01 is the Interface's own exception to function 42
        // and gives 0x0301; E8 02 inside a forwarded answer is the module's and gives 0x0502. The
        // LED request expects an echo of fixed length, so the shorter exception is reported as a
        // bad length instead.
        uint16_t result;
    } cases[] = {
        // A module's exception to a fixed-length request arrives a byte short.
        {"LED exception", [&] { return client.SetModuleDiagnosticLed(kService, 3, 0x1234, true); },
         "42 00 07 00 03 12 34 00 E8 02", kMbBadLength},
        {"LED not echoed", [&] { return client.SetModuleDiagnosticLed(kService, 3, 0x1234, true); },
         "42 00 08 00 03 12 34 00 68 15 00", kMbBadContent},
        {"versions exception",
         [&] {
             // In and out value again, so each call starts with the full capacity of three.
             uint32_t n = 3;
             return client.ReadModuleVersions(kService, 3, 0x1234, values, n);
         },
         "42 00 07 00 03 12 34 00 E8 02", 0x0502},
        {"versions other function",
         [&] {
             uint32_t n = 3;
             return client.ReadModuleVersions(kService, 3, 0x1234, values, n);
         },
         "42 00 07 00 03 12 34 00 69 05", kMbForwardWrongFunction},
        {"session already entered", [&] { return client.ModuleServiceSession(kService, 3, 0x1234, true); },
         "42 00 07 00 03 12 34 00 E4 10", 0x0510},
        {"Interface refuses", [&] { return client.ModuleServiceSession(kService, 3, 0x1234, true); }, "C2 01", 0x0301},
        {"other module", [&] { return client.ModuleServiceSession(kService, 3, 0x1234, true); },
         "42 00 07 00 04 12 34 00 64 00", kMbBadContent},
        {"other object code", [&] { return client.ModuleServiceSession(kService, 3, 0x1234, true); },
         "42 00 07 00 03 12 35 00 64 00", kMbBadContent},
        {"length field", [&] { return client.ModuleServiceSession(kService, 3, 0x1234, true); },
         "42 00 08 00 03 12 34 00 64 00", kMbLengthField},
        {"dip-switch status", [&] { return client.ReadDipSwitchState(kService, 3, 0x1234, kId1, state, second); },
         "42 00 0A 00 03 12 34 00 6B 22 02 AA 55", kMbBadContent},
        {"test link not echoed", [&] { return client.TestLink(kService, 3, 0x1234, 5); },
         "42 00 0C 00 03 12 34 00 66 12 12 00 02 00 06", kMbBadContent},
        {"broadcast length field", [&] { return client.StartLinkProgramming(kService); }, "42 00 02 00",
         kMbLengthField},
    };
    for (const Case& c : cases) {
        Answer(c.answer);
        EXPECT_EQ(c.call(), c.result) << c.name;
        // A failure reported by the module, or found in the forwarded part, delays the next
        // request as much as one on the line itself.
        EXPECT_EQ(client.Delay(), 600u) << c.name;
    }
}

// After a broadcast the modules get 150 ms before the next request starts; after a failed one, 600.
TEST_F(ModbusVendorOnFakeLine, PausesAfterABroadcast)
{
    struct Case {
        const char* name;
        std::function<uint16_t()> call;
        std::string answer;
        // Milliseconds the following request has to wait. The refused broadcast owes the 600 of a
        // failure and not 750, so the two pauses do not add up. A request to one module owes
        // nothing.
        int64_t pause;
    } cases[] = {
        {"address", [&] { return client.AssignModuleAddress(kService, kId1, 9); }, "42 00 01 00", 150},
        {"dip-switches", [&] { return client.AssignModuleDipSwitchConfig(kService, kId1, 1); }, "42 00 01 00", 150},
        {"session", [&] { return client.ModuleServiceSession(kService, 0, 0, true); }, "42 00 01 00", 150},
        {"refused", [&] { return client.StartLinkProgramming(kService); }, "C2 04", 600},
        {"one module", [&] { return client.ModuleServiceSession(kService, 3, 0x1234, false); },
         "42 00 07 00 03 12 34 00 64 01", 0},
    };
    for (const Case& c : cases) {
        Answer(c.answer);
        // The result is left alone, since the refused row is meant to fail.
        c.call();
        // Read after the call has returned: the pause is not slept inside the broadcast but at the
        // start of the next request.
        const int64_t before = clock.Elapsed();
        Answer("64 01");
        // Serves as the request that has to wait. It succeeds and is no broadcast, so it leaves no
        // pause behind for the next row.
        EXPECT_EQ(client.ServiceSession(kService, false), kMbOk) << c.name;
        EXPECT_EQ(clock.Elapsed() - before, c.pause) << c.name;
    }
}
