/*
 * Drives TModbusClient through its public calls and checks the result codes, the bytes sent, the
 * sizes of the reads, the time slept and the log lines. The usual path is to queue an answer frame
 * in a FakeLine, make the call, then compare what the line and the log recorded; the client
 * reaches that line through the opener given to its constructor. A FakeClock set as default clock
 * makes delays measurable without waiting. An answer must be queued before the call that reads it,
 * and a fake clock must be taken out of place before it is destroyed.
 */
#include "ModbusClient.h"

#include "Clock.h"
#include "PortEnum.h"
#include "SerialPort.h"
#include "peers/FakePort.h"
#include "peers/LogSandbox.h"
#include "peers/PtyPeer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using peer::Bytes;
using peer::WithCrc;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Members are built before the constructor body runs, so the client already holds its opener when
// the port is named and opened. They are destroyed in reverse order: the client goes first and the
// log last, so whatever the client still logs lands in the sandbox.
struct ModbusClientOnFakeLine : ::testing::Test {
    ModbusClientOnFakeLine()
    {
        SetDefaultClock(&clock);
        client.SetPort("ttyFAKE0");
        EXPECT_TRUE(client.Open());
    }
    ~ModbusClientOnFakeLine() override
    {
        // Close runs while the default clock still points at the member. The pointer is then
        // dropped, because the clock dies with the fixture and the next test would otherwise
        // inherit a dangling one.
        client.Close();
        SetDefaultClock(nullptr);
    }
    peer::LogSandbox log;
    FakeClock clock{10'000};
    std::shared_ptr<peer::FakeLine> line = std::make_shared<peer::FakeLine>();
    TModbusClient client{peer::FakeOpener(line)};
};

// Turns hex text into bytes, two digits at a time, skipping blanks wherever they stand. Digits
// must be upper case, and an odd last digit is dropped because a byte is stored at the second
// digit only.
Bytes Hex(const char* text)
{
    Bytes out;
    unsigned value = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ')
            continue;
        // Shifts the earlier digit up by four bits and adds the new one: "4D" gives 4, then 4 * 16
        // + 13 = 77, which is 0x4D. A lower-case letter would come out 32 too large.
        value = value * 16 + static_cast<unsigned>(*p <= '9' ? *p - '0' : *p - 'A' + 10);
        if (++digits == 2) {
            out.push_back(static_cast<uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    return out;
}

// An answer whose count byte announces 512 bytes and whose line keeps talking past any frame.
Bytes Oversize()
{
    // The count 0xFF is the fourth byte, where the case using this answer says its count stands.
    // The 300 bytes outlast the 256 which that case reads, so the read ends at the client's limit
    // and not because the line fell silent.
    Bytes answer{1, 0x42, 0, 0xFF};
    answer.resize(300, 0x55);
    return answer;
}

}  // namespace

TEST(ModbusClient, Crc16IsTheModbusCrc)
{
    const uint8_t frame[] = {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03};
    // The value is compared as a number. On the wire its low byte goes first, so the same frame
    // ends in 76 87 in the "holding" request further down.
    EXPECT_EQ(TModbusClient::Crc16(frame, sizeof frame), 0x8776);
    // With no bytes to work on, the start value comes back unchanged.
    EXPECT_EQ(TModbusClient::Crc16(frame, 0), 0xFFFF);
    // A frame with its CRC appended checks to zero, whatever its bytes.
    Bytes all(256);
    // Gives 0 to 255, so each possible byte value passes through the CRC once.
    std::iota(all.begin(), all.end(), 0);
    const Bytes framed = WithCrc(all);
    EXPECT_EQ(TModbusClient::Crc16(framed.data(), static_cast<uint32_t>(framed.size())), 0);
}

// Each standard operation sends exactly these bytes and takes the answer apart as the function says.
TEST_F(ModbusClientOnFakeLine, StandardOperationsSendTheirFramesAndReadTheirAnswers)
{
    uint8_t bits[4] = {};
    uint16_t regs[4] = {};
    uint8_t status = 0;
    const uint8_t coilsOn[] = {0x01};
    const uint8_t coilsOff[] = {0x00};
    const uint8_t coilBits[] = {0xCD, 0x01};
    const uint16_t one[] = {0x0003};
    const uint16_t two[] = {0x000A, 0x0102};
    // One row is one operation with its full request and answer frames, CRC included. The frames
    // are written out instead of built with WithCrc, so that a mistake shared by the client and
    // the helper would still show. For 10 coils the answer carries (10 + 7) / 8 = 2 data bytes.
    struct Case {
        const char* name;
        // The lambdas hold the buffers by reference, so the values an answer delivers can be
        // checked after the loop.
        std::function<uint16_t()> call;
        const char* request;
        const char* answer;
    } cases[] = {
        {"coils", [&] { return client.ReadBits(1, 1, 0x0013, 10, bits); }, "01 01 00 13 00 0A 4D C8",
         "01 01 02 CD 01 2C AC"},
        {"discrete inputs", [&] { return client.ReadBits(1, 2, 0x00C4, 1, bits + 2); }, "01 02 00 C4 00 01 F8 37",
         "01 02 01 01 60 48"},
        {"holding", [&] { return client.ReadRegisters(0x11, 3, 0x006B, 3, regs); }, "11 03 00 6B 00 03 76 87",
         "11 03 06 02 2B 00 00 00 64 C8 BA"},
        {"input", [&] { return client.ReadRegisters(1, 4, 0x0008, 1, regs + 3); }, "01 04 00 08 00 01 B0 08",
         "01 04 02 00 0A 39 37"},
        {"exception status", [&] { return client.ReadExceptionStatus(1, status); }, "01 07 41 E2", "01 07 6D E3 DD"},
        {"coil on", [&] { return client.WriteCoils(1, 5, 0x00AC, 1, coilsOn); }, "01 05 00 AC FF 00 4C 1B",
         "01 05 00 AC FF 00 4C 1B"},
        {"coil off", [&] { return client.WriteCoils(1, 5, 0x00AC, 1, coilsOff); }, "01 05 00 AC 00 00 0D EB",
         "01 05 00 AC 00 00 0D EB"},
        {"coils", [&] { return client.WriteCoils(1, 15, 0x0013, 10, coilBits); }, "01 0F 00 13 00 0A 02 CD 01 72 CB",
         "01 0F 00 13 00 0A 24 09"},
        {"register", [&] { return client.WriteRegisters(1, 6, 0x0001, 1, one); }, "01 06 00 01 00 03 98 0B",
         "01 06 00 01 00 03 98 0B"},
        {"registers", [&] { return client.WriteRegisters(1, 16, 0x0001, 2, two); },
         "01 10 00 01 00 02 04 00 0A 01 02 92 30", "01 10 00 01 00 02 10 08"},
    };
    for (const Case& c : cases) {
        // Queued before the call, because the call itself sends the request and reads the answer
        // back.
        line->Answers.push_back(Hex(c.answer));
        EXPECT_EQ(c.call(), kMbOk) << c.name;
        // Written keeps the frames of earlier rows too, so the one just sent is the last.
        EXPECT_EQ(line->Written.back(), Hex(c.request)) << c.name;
    }
    // The first read fills bits[0] and bits[1], the second goes to bits + 2, and bits[3] keeps its
    // 0, which shows that nothing is stored beyond the bytes received. The registers join in the
    // same way: three from the holding read, then one at regs + 3, high byte first, so 02 2B is
    // 0x022B.
    EXPECT_THAT(bits, ElementsAre(0xCD, 0x01, 0x01, 0x00));
    EXPECT_THAT(regs, ElementsAre(0x022B, 0x0000, 0x0064, 0x000A));
    EXPECT_EQ(status, 0x6D);
    // Ten successes in a row leave no wait owed to the next request.
    EXPECT_EQ(client.Delay(), 0u);
}

// The checks each operation makes of a well-formed answer, and that a failure delays the next request.
TEST_F(ModbusClientOnFakeLine, OperationsRejectAnswersThatDoNotFitTheRequest)
{
    uint8_t bits[2] = {};
    uint16_t regs[2] = {};
    uint8_t status = 0;
    const uint16_t value[] = {0x0003};
    const uint8_t coil[] = {0x01};
    struct Case {
        const char* name;
        std::function<uint16_t()> call;
        // WithCrc makes these answers pass the CRC check, so the later checks are the ones tested.
        // The status row has plain zeros in the CRC's place instead. The "longer" row fails on its
        // CRC although the frame is sound: two registers need 9 bytes, the client asks for no
        // more, and the extra byte has moved the CRC out of that range.
        Bytes answer;
        // An exception answer has the function code with its top bit set, followed by a code, and
        // gives 0x0300 plus that code: 0x83 with 2 gives 0x0302. Ten bits need a count byte of 2
        // and two registers one of 4, so counts of 3 and 5 are bad content, while missing data
        // bytes are a bad length.
        uint16_t result;
    } cases[] = {
        {"bits: count byte", [&] { return client.ReadBits(1, 1, 0, 10, bits); }, WithCrc({1, 1, 3, 0xCD, 0x01}),
         kMbBadContent},
        {"bits: length", [&] { return client.ReadBits(1, 1, 0, 10, bits); }, WithCrc({1, 1, 1, 0xCD}), kMbBadLength},
        {"registers: count byte", [&] { return client.ReadRegisters(1, 3, 0, 2, regs); },
         WithCrc({1, 3, 5, 0, 1, 0, 2}), kMbBadContent},
        {"registers: length", [&] { return client.ReadRegisters(1, 3, 0, 2, regs); }, WithCrc({1, 3, 4, 0, 1}),
         kMbBadLength},
        {"registers: longer", [&] { return client.ReadRegisters(1, 3, 0, 2, regs); }, WithCrc({1, 3, 4, 0, 1, 0, 2, 9}),
         kMbCrcError},
        {"status: CRC", [&] { return client.ReadExceptionStatus(1, status); }, {1, 7, 0, 0, 0}, kMbCrcError},
        {"coil: echo", [&] { return client.WriteCoils(1, 5, 0x00AC, 1, coil); }, WithCrc({1, 5, 0, 0xAC, 0, 0}),
         kMbBadContent},
        {"register: echo", [&] { return client.WriteRegisters(1, 6, 1, 1, value); }, WithCrc({1, 6, 0, 2, 0, 3}),
         kMbBadContent},
        {"register: length", [&] { return client.WriteRegisters(1, 6, 1, 1, value); }, WithCrc({1, 6, 0, 1, 0}),
         kMbBadLength},
        // No coils: the request carries no bit bytes and the slave refuses the quantity.
        {"coils: none", [&] { return client.WriteCoils(1, 15, 0, 0, coil); }, WithCrc({1, 0x8F, 3}), 0x0303},
        {"exception", [&] { return client.ReadRegisters(1, 3, 0, 2, regs); }, WithCrc({1, 0x83, 2}), 0x0302},
        {"other function", [&] { return client.ReadRegisters(1, 3, 0, 2, regs); }, WithCrc({1, 4, 4, 0, 1, 0, 2}),
         kMbWrongFunction},
        {"other slave", [&] { return client.ReadRegisters(1, 3, 0, 2, regs); }, WithCrc({2, 3, 4, 0, 1, 0, 2}),
         kMbWrongSlave},
        {"silence", [&] { return client.ReadRegisters(1, 3, 0, 2, regs); }, {}, kMbNoAnswer},
    };
    for (const Case& c : cases) {
        line->Answers.push_back(c.answer);
        // Taken before the call since Written grows over the rows; exactly one more frame
        // afterwards means one send per call, even after silence.
        const size_t writes = line->Written.size();
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_EQ(line->Written.size(), writes + 1) << c.name << ": the client never retries by itself";
        EXPECT_EQ(client.Delay(), 600u) << c.name;
    }
    // Several rejected answers carried the register values 1 and 2, so a client that stored before
    // checking would leave them here.
    EXPECT_THAT(regs, ElementsAre(0, 0)) << "a rejected answer stores nothing";
}

TEST_F(ModbusClientOnFakeLine, RefusedRequestsSendNothingAndFail)
{
    // A register write has 6 bytes before its values: function, address, quantity and byte count.
    // So 124 registers make 6 + 248 = 254 bytes, one more than a Modbus PDU may have, and 123 make
    // 252.
    std::vector<uint16_t> values(124, 0x1234);
    const uint8_t bits[] = {1};
    EXPECT_EQ(client.WriteRegisters(1, 16, 0, 124, values.data()), kMbRequestTooLong);  // a 254-byte PDU
    // The delay is owed although no byte went out: a refused request counts as a failed one.
    EXPECT_EQ(client.Delay(), 600u);
    EXPECT_EQ(client.WriteRegisters(1, 3, 0, 1, values.data()), kMbBadFunction);
    EXPECT_EQ(client.WriteCoils(1, 6, 0, 1, bits), kMbBadFunction);
    EXPECT_TRUE(line->Written.empty());
    // The refused calls log their title and result but no "->" line, which matches the empty
    // Written. The two kinds of refusal have their own codes, 0x0102 for the size and 0x0104 for
    // the function.
    EXPECT_THAT(
        log.Lines(),
        ElementsAre("- Open COM port ttyFAKE0: OK", "- Write holding registers (start address: 0x0000, quantity: 124)",
                    "  Result: 0x0102", "- Write holding registers (function: 0x03 not a register write)",
                    "  Result: 0x0104", "- Write coils (function: 0x06 not a coil write)", "  Result: 0x0104"));
    // 123 values make the longest register write that fits (a 252-byte PDU), and go.
    line->Answers.push_back(WithCrc({1, 16, 0, 0, 0, 123}));
    EXPECT_EQ(client.WriteRegisters(1, 16, 0, 123, values.data()), kMbOk);
    // ASSERT stops the test here if nothing was sent, since the next line indexes the first frame.
    // Its 255 bytes are the 252-byte PDU, one address byte and two CRC bytes.
    ASSERT_EQ(line->Written.size(), 1u);
    EXPECT_EQ(line->Written[0].size(), 255u);
}

TEST_F(ModbusClientOnFakeLine, LogsEveryStepOfAnOperation)
{
    uint16_t regs[2];
    // An empty answer stands for a silent slave. The log still gets its "<-" line, with no bytes
    // after it.
    line->Answers.push_back({});
    EXPECT_EQ(client.ReadRegisters(1, 3, 0, 2, regs), kMbNoAnswer);
    line->Answers.push_back(WithCrc({1, 4, 2, 0, 0x0A}));
    EXPECT_EQ(client.ReadRegisters(1, 4, 8, 1, regs), kMbOk);
    uint8_t bits[1];
    line->Answers.push_back(WithCrc({1, 2, 1, 1}));
    EXPECT_EQ(client.ReadBits(1, 2, 0xC4, 1, bits), kMbOk);
    client.Close();
    EXPECT_FALSE(client.IsOpen());
    // A deliberate Close forgets the port's name, unlike a lost port, which keeps it.
    EXPECT_EQ(client.PortName(), "");
    client.Close();  // closing a closed client logs nothing
    EXPECT_THAT(
        log.Lines(),
        ElementsAre("- Open COM port ttyFAKE0: OK", "- Read holding registers (start address: 0x0000, quantity: 2)",
                    "   -> 01 03 00 00 00 02 C4 0B", "   <- ", "  Result: 0x0201",
                    "- Read input registers (start address: 0x0008, quantity: 1)", "   -> 01 04 00 08 00 01 B0 08",
                    "   <- 01 04 02 00 0A 39 37", "  Result: 0x0000",
                    "- Read discrete inputs (start address: 0x00C4, quantity: 1)", "   -> 01 02 00 C4 00 01 F8 37",
                    "   <- 01 02 01 01 60 48", "  Result: 0x0000", "- Close COM port ttyFAKE0"));
}

// The delay runs from the start of the failed request: time already passed is not waited again. It
// is line time: with a clock put in place for the port's time-outs, it counts on that one alone. A
// port lost in the failed request and opened again at once still owes it: the modules did not see
// the port go.
TEST(ModbusClient, DelaysTheRequestAfterAFailureFromTheFailedOnesStart)
{
    // The wait should be 600 ms less the time passed since the failed request started, and not
    // below zero: after 200 ms 400 remain, after 5000 ms none. The row starting at 0xFFFFFF00
    // crosses 2^32 after 256 ms, so its 300 ms end 44 ms past the 32-bit range.
    struct Case {
        int64_t startMs;
        int64_t passedMs;
        int64_t sleptMs;
        bool lineClock = false;
        bool portLost = false;
    } cases[] = {
        {10'000, 0, 600},
        {10'000, 200, 400},
        {10'000, 600, 0},
        {10'000, 5'000, 0},
        {0xFFFFFF00, 300, 300},  // past what a 32-bit millisecond counter holds
        {10'000, 0, 600, true},
        {10'000, 200, 400, true},
        {10'000, 0, 600, false, true},
        {10'000, 250, 350, true, true},
        {10'000, 600, 0, false, true},
    };
    peer::LogSandbox log;
    for (const Case& c : cases) {
        FakeClock program(c.startMs);
        // The offset of 77 ms keeps the two clocks apart, so a time taken from one and compared
        // with the other gives a wrong wait.
        FakeClock lineClock(c.startMs + 77);
        FakeClock& clock = c.lineClock ? lineClock : program;
        // Declared after the clocks and before the client, so on leaving the loop body the client
        // goes first, then this guard, and the clocks last.
        const peer::ClocksInPlace clocks(program, c.lineClock ? &lineClock : nullptr);
        auto line = std::make_shared<peer::FakeLine>();
        TModbusClient client(peer::FakeOpener(line));
        client.SetPort("ttyFAKE0");
        ASSERT_TRUE(client.Open());
        uint16_t regs[1];
        if (c.portLost) {
            // The hang-up makes the request fail and closes the port. It must be switched off
            // again before the port is reopened, or the next read would end the same way.
            line->ReadsHangUp = true;
            EXPECT_EQ(client.ReadRegisters(1, 3, 0, 1, regs), kMbNotOpen);
            ASSERT_FALSE(client.IsOpen());
            line->ReadsHangUp = false;
        } else {
            line->Answers.push_back(WithCrc({1, 0x83, 4}));
            EXPECT_EQ(client.ReadRegisters(1, 3, 0, 1, regs), 0x0304);
        }
        clock.Advance(c.passedMs);
        // Reopened only after the time has been advanced, so the row shows that opening neither
        // clears the owed delay nor starts it anew.
        if (c.portLost) {
            ASSERT_TRUE(client.Open());
        }
        // The delay is slept inside the next request, not in the failed one, so the measurement
        // spans just that call.
        const int64_t before = clock.Elapsed();
        line->Answers.push_back(WithCrc({1, 3, 2, 0, 7}));
        EXPECT_EQ(client.ReadRegisters(1, 3, 0, 1, regs), kMbOk);
        EXPECT_EQ(clock.Elapsed() - before, c.sleptMs) << c.startMs << "+" << c.passedMs;
        // After a success the next request goes at once.
        const int64_t afterSuccess = clock.Elapsed();
        line->Answers.push_back(WithCrc({1, 3, 2, 0, 7}));
        EXPECT_EQ(client.ReadRegisters(1, 3, 0, 1, regs), kMbOk);
        EXPECT_EQ(clock.Elapsed(), afterSuccess);
        if (c.lineClock) {
            EXPECT_EQ(program.Elapsed(), 0) << "the program's clock slept the line's delay";
        }
        client.Close();
    }
}

// How many bytes each read call asks for, for the ways an answer's length becomes known.
TEST_F(ModbusClientOnFakeLine, ReadsAnAnswerInTheCallsItsLengthAllows)
{
    const uint8_t request[] = {0x42, 0x00};
    struct Case {
        const char* name;
        // The position counts the frame's bytes from 1, slave address included. The frame then has
        // position + count * multiplier + 2 CRC bytes: 4 + 3 * 1 + 2 = 9, read as 5 and 4. With
        // the count at 7 it lies beyond the first five bytes, so 2 more are read to reach it, then
        // 2 * 2 + 2 = 6.
        uint32_t expected, position, multiplier;
        Bytes answer;
        uint16_t result;
        // The first read asks for 5 bytes, which is the whole of an exception answer. With no
        // length to go by, or a count too large to fit, the second asks for 251, filling up to
        // 256.
        std::vector<size_t> reads;
        uint32_t length;  // received PDU length
    } cases[] = {
        {"known length", 4, 0, 0, WithCrc({1, 0x42, 0, 1, 2}), kMbOk, {5, 2}, 4},
        {"unknown length", 0, 0, 0, WithCrc({1, 0x42, 0, 1, 2}), kMbOk, {5, 251}, 4},
        {"exception", 4, 0, 0, WithCrc({1, 0xC2, 1}), 0x0301, {5}, 2},
        {"count inside the first five", 0, 4, 1, WithCrc({1, 0x42, 0, 3, 7, 8, 9}), kMbOk, {5, 4}, 6},
        {"count after the first five", 0, 7, 2, WithCrc({1, 0x42, 1, 1, 0, 0, 2, 5, 6, 7, 8}), kMbOk, {5, 2, 6}, 10},
        {"count announces too much", 0, 4, 2, Oversize(), kMbCrcError, {5, 251}, 0},
        {"count cut short", 0, 7, 2, {1, 0x42, 1, 1, 0, 0}, kMbCrcError, {5, 2}, 0},
        {"count of nothing", 0, 1, 1, WithCrc({1, 0x42, 0}), kMbOk, {5}, 2},
    };
    for (const Case& c : cases) {
        line->Answers.push_back(c.answer);
        line->ReadSizes.clear();
        uint8_t answer[kMbMaxPdu] = {};
        // Passed by reference: the expected PDU length goes in, with 0 for unknown, and the
        // received length comes out.
        uint32_t length = c.expected;
        EXPECT_EQ(client.Transact(1, request, sizeof request, answer, sizeof answer, length, c.position, c.multiplier),
                  c.result)
            << c.name;
        EXPECT_EQ(line->ReadSizes, c.reads) << c.name;
        // Exceptions are answers too and hand back their two PDU bytes. The lengths of 0 in the
        // CRC rows are not compared.
        if (c.result == kMbOk || c.result > kMbException) {
            EXPECT_EQ(length, c.length) << c.name;
            // The caller gets the PDU alone, so the comparison skips the slave address in front.
            EXPECT_TRUE(std::equal(answer, answer + length, c.answer.begin() + 1)) << c.name;
        }
        const size_t asked = std::accumulate(c.reads.begin(), c.reads.end(), size_t{0});
        EXPECT_LE(asked, kMbMaxFrame) << c.name;
    }
}

TEST_F(ModbusClientOnFakeLine, TransactChecksThePortAndTheSizes)
{
    // Two bytes are too few for the four-byte PDU 03 02 00 07 queued below, so a good answer fails
    // on the caller's buffer.
    uint8_t answer[2];
    uint32_t length = 0;
    const Bytes big(254, 0x03);
    EXPECT_EQ(client.Transact(1, big.data(), 254, answer, sizeof answer, length), kMbRequestTooLong);
    line->Answers.push_back(WithCrc({1, 3, 2, 0, 7}));
    EXPECT_EQ(client.Transact(1, big.data(), 1, answer, sizeof answer, length), kMbAnswerTooLong);
    // The answer that did not fit still cost one request, while the 254-byte one was turned away
    // before sending.
    EXPECT_EQ(line->Written.size(), 1u);
    client.Close();
    EXPECT_EQ(client.Transact(1, big.data(), 1, answer, sizeof answer, length), kMbNotOpen);
}

TEST(ModbusClient, OpenLogsWhyAPortCannotBeUsed)
{
    peer::LogSandbox log;
    struct Case {
        SerialOpenStep step;
        int error;
        // A port that could not be opened at all keeps its name, so Open can be tried again. When
        // the device opened but its settings could not be read or set, the client closes it, logs
        // that first and drops the name.
        bool nameKept;
        std::vector<std::string> lines;
    } cases[] = {
        {SerialOpenStep::Open, ENOENT, true, {"- Open COM port ttyX9: ERROR 0x0100: No such file or directory"}},
        {SerialOpenStep::GetState,
         ENOTTY,
         false,
         {"- Close COM port ttyX9", "- Open COM port ttyX9: ERROR 0x0200: Inappropriate ioctl for device"}},
        {SerialOpenStep::SetState,
         EINVAL,
         false,
         {"- Close COM port ttyX9", "- Open COM port ttyX9: ERROR 0x0201: Invalid argument"}},
    };
    std::vector<std::string> all;
    for (const Case& c : cases) {
        TModbusClient client([&](const std::string&) {
            SerialOpenResult r;
            r.Step = c.step;
            r.Error = c.error;
            return r;
        });
        client.SetPort("ttyX9");
        EXPECT_FALSE(client.Open());
        EXPECT_FALSE(client.IsOpen());
        EXPECT_EQ(client.PortName(), c.nameKept ? "ttyX9" : "");
        uint8_t status;
        EXPECT_EQ(client.ReadExceptionStatus(1, status), kMbNotOpen);
        all.insert(all.end(), c.lines.begin(), c.lines.end());
        // A request on the closed client logs its title and 0x0101, with no lines for bytes sent
        // or received.
        all.insert(all.end(), {"- Read exception status", "  Result: 0x0101"});
    }
    EXPECT_EQ(log.Lines(), all);
}

// A port that comes back: the tries it missed while gone are counted in one line before its "OK".
TEST(ModbusClient, APortThatReturnsLogsTheMissedTriesThenItsRecovery)
{
    peer::LogSandbox log;
    FakeClock clock{10'000};
    SetDefaultClock(&clock);
    auto line = std::make_shared<peer::FakeLine>();
    int missing = 3;
    auto present = peer::FakeOpener(line);
    TModbusClient flaky([&](const std::string& name) {
        // The first three tries find no port and later ones reach the fake line. The first failure
        // is logged in full, the next two are only counted, hence "2 more tries failed".
        if (missing-- > 0) {
            SerialOpenResult r;
            r.Step = SerialOpenStep::Open;
            r.Error = ENOENT;
            return r;
        }
        return present(name);
    });
    flaky.SetPort("ttyFAKE0");
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(flaky.Open());
        clock.Advance(1000);
    }
    EXPECT_TRUE(flaky.Open());
    flaky.Close();
    EXPECT_THAT(log.Lines(), ElementsAre("- Open COM port ttyFAKE0: ERROR 0x0100: No such file or directory",
                                         "- Open COM port ttyFAKE0: 2 more tries failed",
                                         "- Open COM port ttyFAKE0: OK", "- Close COM port ttyFAKE0"));
    // The clock is a local of this test, so it may not stay the default after the return.
    SetDefaultClock(nullptr);
}

TEST(ModbusClient, AutoPortIsTheInterfacesPortInAnyCase)
{
    peer::LogSandbox log;
    const std::string fixtures = JEK_FIXTURES;
    struct Case {
        const char* root;
        const char* name;
        const char* port;
    } cases[] = {
        {"/sysfs-ports", "auto", "ttyACM1"}, {"/sysfs-ports", "AUTO", "ttyACM1"},
        {"/sysfs-ports", "Auto", "ttyACM1"}, {"/sysfs-ports", "ttyUSB0", "ttyUSB0"},
        {"/sysfs-nointerface", "AUTO", ""},  {"/sysfs-nointerface", "autox", "autox"},
    };
    for (const Case& c : cases) {
        // The root is set by a free function and not per client, so each row sets its own before
        // SetPort looks up the port. The name must match "auto" as a whole: "autox" is taken as a
        // plain port name.
        SetSysfsRoot(fixtures + c.root);
        TModbusClient client;
        client.SetPort(c.name);
        EXPECT_EQ(client.PortName(), c.port) << c.root << " " << c.name;
    }
    SetSysfsRoot("");
    // No Interface: the empty name does not open.
    SetSysfsRoot(fixtures + "/sysfs-nointerface");
    TModbusClient client;
    client.SetPort("AUTO");
    EXPECT_FALSE(client.Open());
    SetSysfsRoot("");
    // The loop above adds no lines: naming a port logs nothing, opening it does.
    EXPECT_THAT(log.Lines(), ElementsAre("- Open COM port : ERROR 0x0100: No such file or directory"));
}

// A device gone from under the port: the client closes the port at once, keeps its name so that its
// owner can open it again, and the next request fails as a port error without touching the line.
TEST_F(ModbusClientOnFakeLine, ClosesAPortWhoseDeviceWentAway)
{
    const struct {
        const char* name;
        bool writesFail, readsHangUp;
        Bytes answer;
        uint16_t code;
    } cases[] = {
        {"write fails", true, false, {}, kMbWriteFailed},
        {"hang-up before an answer", false, true, {}, kMbNotOpen},
        {"hang-up in the answer", false, true, {1, 3, 4, 0}, kMbNotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row finds the port open from the fixture; the later ones must reopen it, which
        // works because the lost port kept its name.
        if (!client.IsOpen()) {
            ASSERT_TRUE(client.Open());
        }
        line->WritesFail = c.writesFail;
        line->ReadsHangUp = c.readsHangUp;
        // Replaces the queue instead of adding to it, so an answer left unread by the row before
        // cannot be taken for this one's.
        line->Answers = {c.answer};
        uint16_t regs[2];
        EXPECT_EQ(client.ReadRegisters(1, 3, 0, 2, regs), c.code);
        EXPECT_FALSE(client.IsOpen());
        EXPECT_EQ(client.PortName(), "ttyFAKE0");
        const size_t written = line->Written.size();
        EXPECT_EQ(client.ReadRegisters(1, 3, 0, 2, regs), kMbNotOpen);
        // No new frame was written: the client knows that the port is closed and does not reopen
        // it by itself.
        EXPECT_EQ(line->Written.size(), written);
        line->WritesFail = line->ReadsHangUp = false;
    }
    const auto lines = log.Lines();
    // One line for each row: the second request of a row finds the port already closed and reports
    // no further loss.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "- Close COM port ttyFAKE0 (port lost)"), 3);

    // A slow answer on a sound line is no loss.
    ASSERT_TRUE(client.Open());
    line->Answers = {WithCrc({1, 3, 4, 0, 1, 0, 2})};
    uint16_t regs[2];
    EXPECT_EQ(client.ReadRegisters(1, 3, 0, 2, regs), kMbOk);
    EXPECT_TRUE(client.IsOpen());
}

// On a line with a wire time the client sleeps until the request and the expected answer can have
// crossed it, then reads: one wake-up instead of one a byte.
TEST_F(ModbusClientOnFakeLine, FirstReadWaitsOutTheWireTime)
{
    line->ByteTimeUs = 260;
    line->Answers = {WithCrc({1, 3, 20, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10})};
    const int64_t sent = clock.MonotonicUs();
    uint16_t regs[10];
    ASSERT_EQ(client.ReadRegisters(1, 3, 0, 10, regs), kMbOk);
    ASSERT_FALSE(line->ReadTimesUs.empty());
    // The request has 8 bytes and the answer 3 + 20 + 2 = 25, so the first read may not start
    // before 33 * 260 = 8580 microseconds have passed.
    EXPECT_GE(line->ReadTimesUs.front() - sent, (8 + 25) * 260);
    EXPECT_EQ(regs[9], 10);
}
