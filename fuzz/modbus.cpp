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
    FuzzPort(const uint8_t* data, size_t size, uint8_t chunk, bool failReads)
        : data_(data), size_(size), chunk_(chunk ? chunk : 1), failReads_(failReads) {}
    void Purge() override {}
    SerialIo Write(const uint8_t*, size_t count, int) override { return {count, true}; }
    SerialIo Read(uint8_t* buffer, size_t count, int) override
    {
        const size_t n = std::min({count, size_ - pos_, static_cast<size_t>(chunk_)});
        std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        return {n, !(failReads_ && n < count)};
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    uint8_t chunk_;
    bool failReads_;
};

bool IsResultCode(uint16_t code)
{
    return code == kMbOk || (code >= kMbNotOpen && code <= kMbBadFunction) ||
           (code >= kMbNoAnswer && code <= kMbAnswerTooLong) || (code >= kMbException && code <= 0x03FF) ||
           code == kMbBadLength || code == kMbBadContent;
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
    static bool once = [] {
        SetDefaultClock(&clock);
        Config.AppDataDir = "/nonexistent/jek-fuzz";  // the log drops its lines
        return true;
    }();
    (void)once;
    if (size < 4)
        return 0;
    const uint8_t op = data[0], param = data[1], chunk = data[2], flags = data[3];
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
    const uint16_t quantity = static_cast<uint16_t>(param % 125 + 1);
    std::vector<uint8_t> bits(256, 0);
    std::vector<uint16_t> regs(quantity, 0);
    uint8_t status = 0;
    switch (op % 8) {
    case 0: Check(client.ReadBits(slave, 1 + (flags >> 2 & 1), 0, static_cast<uint16_t>(param * 8 + 1), bits.data())); break;
    case 1: Check(client.ReadRegisters(slave, 3 + (flags >> 2 & 1), 0, quantity, regs.data())); break;
    case 2: Check(client.ReadExceptionStatus(slave, status)); break;
    case 3: Check(client.WriteCoils(slave, (flags & 4) ? 15 : 5, 0, static_cast<uint16_t>(param + 1), bits.data())); break;
    case 4: Check(client.WriteRegisters(slave, (flags & 4) ? 16 : 6, 0, quantity, regs.data())); break;
    default: {
        // The raw transaction with a length field anywhere, any multiplier and a small buffer.
        const uint8_t request[] = {static_cast<uint8_t>(op), 0x01, 0x02};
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
