// Feeds arbitrary answer bytes to the Modbus client through an in-memory port: whatever comes
// back, the client must neither crash nor touch memory outside its buffers, and must end every
// exchange with one of its result codes.
#include "Clock.h"
#include "Config.h"
#include "ModbusClient.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Answers with the fuzzer's bytes, handed out in chunks of the sizes the input asks for; a read
// may also fail outright.
class FuzzPort final : public ISerialPort {
public:
    // A chunk of 0 becomes 1; otherwise Read would hand out nothing however many bytes are left.
    FuzzPort(const uint8_t* data, size_t size, uint8_t chunk, bool failReads)
        : data_(data),
          size_(size),
          chunk_(chunk ? chunk : 1),
          failReads_(failReads)
    {}
    void Purge() override {}
    // Reports the full count as written and drops the bytes, so the answers never depend on the
    // request.
    SerialIo Write(const uint8_t*, size_t count, int) override { return {count, true}; }
    SerialIo Read(uint8_t* buffer, size_t count, int) override
    {
        // The smallest of the three wins: with 10 bytes left, a count of 8 and a chunk of 3, the
        // client gets 3. Once the input is used up, n is 0, and pos_ never passes size_.
        const size_t n = std::min({count, size_ - pos_, static_cast<size_t>(chunk_)});
        std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        // With failReads_ set, a short read reports failure although its n bytes are already in
        // the buffer; a read that fills count still succeeds.
        return {n, !(failReads_ && n < count)};
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    uint8_t chunk_;
    bool failReads_;
};

// Accepts kMbOk and five bands of codes. The two exception bands end at 0x03FF and 0x05FF instead
// of at a named code; a value in a gap between bands makes Check abort.
bool IsResultCode(uint16_t code)
{
    return code == kMbOk || (code >= kMbNotOpen && code <= kMbBadFunction) ||
           (code >= kMbNoAnswer && code <= kMbAnswerTooLong) || (code >= kMbException && code <= 0x03FF) ||
           (code >= kMbBadLength && code <= kMbNameUnterminated) || (code >= kMbForwardException && code <= 0x05FF);
}

void Check(uint16_t code)
{
    if (!IsResultCode(code))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FakeClock clock;
    // Runs for the first input only, before any client exists. The clock is static because its
    // address is handed over here and later inputs run with it still installed.
    static bool once = [] {
        SetDefaultClock(&clock);
        Config.AppDataDir = "/nonexistent/jek-fuzz";  // the log drops its lines
        return true;
    }();
    (void)once;
    if (size < 4)
        return 0;
    const uint8_t op = data[0], param = data[1], chunk = data[2], flags = data[3];
    // The four control bytes are cut off before the port is built, so the client reads only what
    // follows them; with exactly four bytes of input, each read comes back empty.
    data += 4;
    size -= 4;

    TModbusClient client([&](const std::string&) {
        SerialOpenResult r;
        r.Port = std::make_unique<FuzzPort>(data, size, chunk, flags & 0x80);
        r.Step = SerialOpenStep::Done;
        return r;
    });
    client.SetPort("fuzz");
    if (!client.Open())
        std::abort();

    const uint8_t slave = flags & 0x03;
    // Keeps the quantity within 1 to 125: a param of 124 gives 125, and 125 wraps to 1. The
    // register buffer has exactly this size, so a memory checker sees even one register too many.
    const uint16_t quantity = static_cast<uint16_t>(param % 125 + 1);
    // Enough for the largest bit read below: a param of 255 asks for 255 * 8 + 1 = 2041 bits,
    // which take 256 bytes.
    std::vector<uint8_t> bits(256, 0);
    std::vector<uint16_t> regs(quantity, 0);
    uint8_t status = 0;
    switch (op % 14) {
    case 0:
        Check(client.ReadBits(slave, 1 + (flags >> 2 & 1), 0, static_cast<uint16_t>(param * 8 + 1), bits.data()));
        break;
    case 1: Check(client.ReadRegisters(slave, 3 + (flags >> 2 & 1), 0, quantity, regs.data())); break;
    case 2: Check(client.ReadExceptionStatus(slave, status)); break;
    case 3:
        Check(client.WriteCoils(slave, (flags & 4) ? 15 : 5, 0, static_cast<uint16_t>(param + 1), bits.data()));
        break;
    case 4: Check(client.WriteRegisters(slave, (flags & 4) ? 16 : 6, 0, quantity, regs.data())); break;
    case 5: {
        // A table longer than a small buffer must stop at the buffer's end.
        std::vector<uint8_t> table(param * 4u);
        uint32_t length = 0;
        const uint16_t result =
            client.ReadPagedTable(slave, 0x29, table.data(), length, static_cast<uint32_t>(table.size()));
        Check(result);
        if (length > table.size())
            std::abort();
        break;
    }
    case 6: {
        std::vector<char16_t> name(param % 20);
        Check(client.ReadGroupName(slave, flags & 0x04 ? 9 : 0, 0x0ABC, 5, name.data(),
                                   static_cast<uint32_t>(name.size())));
        break;
    }
    case 7: {
        std::vector<uint32_t> values(param % 10);
        // Goes in as the capacity, 0 to 9, and is compared with it again after the call, since the
        // client may change it.
        uint32_t count = static_cast<uint32_t>(values.size());
        Check(flags & 0x04 ? client.ReadModuleVersions(slave, 3, 0x1234, values.data(), count)
                           : client.ReadInterfaceVersions(slave, values.data(), count));
        if (count > values.size())
            std::abort();
        break;
    }
    case 8: {
        const uint8_t inner[] = {0x68, 0x15, 0x01};
        std::vector<uint8_t> answer(param % 16);
        uint32_t length = (flags & 0x04) ? 3 : 0;
        const uint8_t group = (flags & 0x08) ? 0 : 3;
        const uint16_t result = client.ModuleRequest(slave, group, group ? 0x1234 : 0, inner, sizeof inner,
                                                     answer.data(), static_cast<uint32_t>(answer.size()), length);
        Check(result);
        if (length > answer.size())
            std::abort();
        break;
    }
    case 9: {
        uint8_t state = 0, second = 0;
        Check(client.ReadDipSwitchState(slave, 3, 0x1234, 0x0102030405060708, state, second));
        break;
    }
    case 10: {
        uint16_t code = 0;
        Check(client.ReadInterfaceObjectCode(slave, code));
        break;
    }
    // Remainders 11, 12 and 13 all land here, so an op of 25 does too.
    default: {
        // The raw transaction with a length field anywhere, any multiplier and a small buffer.
        const uint8_t request[] = {static_cast<uint8_t>(op), 0x01, 0x02};
        // Bit 0x40 does double duty. Set, it makes the buffer 64 to 124 bytes and takes expected
        // from param, so 200 can exceed the buffer; clear, the buffer is at most 60 bytes,
        // expected is 0 and position is 0 to 9.
        std::vector<uint8_t> answer(flags & 0x7C);
        uint32_t expected = (flags & 0x40) ? param : 0;
        const uint32_t position = (flags & 0x40) ? 0 : param % 10;
        const uint16_t result = client.Transact(slave, request, sizeof request, answer.data(),
                                                static_cast<uint32_t>(answer.size()), expected, position, chunk % 4);
        Check(result);
        // Whenever an answer was stored, it fitted the caller's buffer.
        if ((result == kMbOk || (result & 0xFF00) == kMbException) && expected > answer.size())
            std::abort();
        break;
    }
    }
    client.Close();
    return 0;
}
