#include "ModbusClient.h"
#include "TextCase.h"

#include "Clock.h"
#include "CommLog.h"
#include "PortEnum.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr int kReadTimeoutMs = 600;
constexpr int kWriteTimeoutMs = 50;  // plus 1 ms per byte
constexpr uint32_t kFailureDelayMs = 600;
// Slave address, function code, one data byte, CRC: the shortest answer, and an exception's length.
constexpr uint32_t kFirstRead = 5;

constexpr std::array<uint16_t, 256> MakeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// floor((quantity - 1) / 8) + 1, written so that no bits make no bytes instead of wrapping.
uint32_t BitBytes(uint16_t quantity)
{
    return (static_cast<uint32_t>(quantity) + 7) / 8;
}

}  // namespace

TModbusClient::TModbusClient() : TModbusClient(OpenSerialPort) {}

TModbusClient::TModbusClient(TPortOpener opener) : opener_(std::move(opener)) {}

TModbusClient::~TModbusClient()
{
    handle_.reset();
}

void TModbusClient::SetPort(const std::string& name)
{
    if (EqualsNoCase(name, "auto"))
        FindInterfacePort(nullptr, portName_);
    else
        portName_ = name;
}

bool TModbusClient::Open()
{
    SerialOpenResult opened = opener_(portName_);
    uint16_t code = kMbOk;
    switch (opened.Step) {
    case SerialOpenStep::Done: code = kMbOk; break;
    case SerialOpenStep::Open: code = kMbOpenFailed; break;
    case SerialOpenStep::GetState: code = kMbGetStateFailed; break;
    case SerialOpenStep::SetState: code = kMbSetStateFailed; break;
    }
    if (code == kMbOk && opened.Port) {
        handle_ = std::move(opened.Port);
        // A pause owed when the port went is owed still: the modules on the bus did not see the port
        // go, and one still busy with the failed request would not hear a request sent at once after a
        // quick replug. A stamp ahead of the clock is another clock's: nothing is owed on this one.
        const int64_t nowLineUs = SerialLineClock().MonotonicUs();
        if (delay_ == 0 || lastSendLineUs_ > nowLineUs ||
            nowLineUs - lastSendLineUs_ >= static_cast<int64_t>(delay_) * 1000) {
            delay_ = 0;
            lastSendLineUs_ = nowLineUs;
        }
        lastSendUs_ = DefaultClock().MonotonicUs();
        if (unloggedOpenFailures_ > 0)
            CommLog("- Open COM port %s: %u more tries failed", portName_.c_str(), unloggedOpenFailures_);
        failingPort_.clear();
        unloggedOpenFailures_ = 0;
        CommLog("- Open COM port %s: OK", portName_.c_str());
        return true;
    }
    if (code == kMbOk)
        code = kMbOpenFailed;  // an opener that reports success must hand over a port
    const std::string name = portName_;
    // The device itself was opened and is closed again: forget the name.
    if (code != kMbOpenFailed)
        portName_.clear();
    // A port that stays missing is tried again and again: its first failure is logged, the tries
    // after it as one line with their count, every minute and when the port opens again.
    const int64_t now = DefaultClock().MonotonicMs();
    if (!failingPort_.empty() && failingPort_ == name) {
        ++unloggedOpenFailures_;
        if (now - failureLoggedMs_ >= kOpenFailureSummaryMs) {
            CommLog("- Open COM port %s: %u more tries failed", name.c_str(), unloggedOpenFailures_);
            unloggedOpenFailures_ = 0;
            failureLoggedMs_ = now;
        }
        return false;
    }
    if (unloggedOpenFailures_ > 0)
        CommLog("- Open COM port %s: %u more tries failed", failingPort_.c_str(), unloggedOpenFailures_);
    failingPort_ = name;
    unloggedOpenFailures_ = 0;
    failureLoggedMs_ = now;
    if (code != kMbOpenFailed)
        CommLog("- Close COM port %s", name.c_str());
    CommLog("- Open COM port %s: ERROR 0x%04X: %s", name.c_str(), code, SystemErrorText(opened.Error).c_str());
    return false;
}

void TModbusClient::Close()
{
    if (handle_) {
        CommLog("- Close COM port %s", portName_.c_str());
        handle_.reset();
    }
    portName_.clear();
}

void TModbusClient::DropPort()
{
    // The device went away under the handle: the next request finds the port closed (a port error
    // that ends a job at once), and whoever owns the client may open it again.
    if (handle_) {
        CommLog("- Close COM port %s (port lost)", portName_.c_str());
        handle_.reset();
    }
}

uint16_t TModbusClient::Crc16(const uint8_t* bytes, uint32_t count)
{
    uint16_t crc = 0xFFFF;
    for (uint32_t i = 0; i < count; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

uint16_t TModbusClient::Transact(uint8_t slave, const uint8_t* request, uint32_t requestLength, uint8_t* answer,
                                 uint32_t answerCapacity, uint32_t& expectedLength, uint32_t lengthPosition,
                                 uint32_t lengthMultiplier)
{
    if (!handle_)
        return kMbNotOpen;
    if (requestLength > kMbMaxPdu)
        return kMbRequestTooLong;

    uint8_t frame[kMbMaxFrame];
    frame[0] = slave;
    if (requestLength > 0)
        std::memcpy(frame + 1, request, requestLength);
    const uint32_t frameLength = requestLength + 3;
    const uint16_t crc = Crc16(frame, requestLength + 1);
    frame[requestLength + 1] = static_cast<uint8_t>(crc);
    frame[requestLength + 2] = static_cast<uint8_t>(crc >> 8);

    // The delay separates the sending of two requests, not an answer's end from the next request;
    // waited out to an absolute deadline, so the wake-up's lateness is not added to it. It is the
    // line's time, as the read time-outs are, and counts on their clock.
    Clock& clock = DefaultClock();
    Clock& line = SerialLineClock();
    if (delay_ != 0) {
        const int64_t dueUs = lastSendLineUs_ + static_cast<int64_t>(delay_) * 1000;
        if (line.MonotonicUs() < dueUs)
            line.SleepUntilUs(dueUs);
    }
    lastSendLineUs_ = line.MonotonicUs();
    lastSendUs_ = clock.MonotonicUs();

    handle_->Purge();
    // Written first and logged while the bytes cross the wire: the line waits for nobody's logging.
    const SerialIo written = handle_->Write(frame, frameLength, kWriteTimeoutMs + static_cast<int>(frameLength));
    // Stamped again once the bytes are handed over: a thread held up between the first stamp and the
    // write would otherwise count the hold-up as part of the next pause, and the device would get less.
    lastSendLineUs_ = line.MonotonicUs();
    CommLog("   -> %s", HexDump(frame, frameLength).c_str());
    if (!written.Ok || written.Count != frameLength) {
        answerEndUs_ = clock.MonotonicUs();
        DropPort();
        return kMbWriteFailed;
    }

    const uint32_t frameWanted = expectedLength == 0 ? kMbMaxFrame : std::min(expectedLength + 3, kMbMaxFrame);
    // Nothing can be complete before the request and the shortest answer it may have are on the wire:
    // waiting that out first spares a wake-up per byte. The first read's time-out still ends 600 ms
    // after the request was written.
    const int64_t writtenUs = clock.MonotonicUs();
    const uint32_t answerBytes = expectedLength == 0 ? kFirstRead : frameWanted;
    const int64_t wireUs = static_cast<int64_t>(frameLength + answerBytes) * handle_->ByteTimeUs();
    if (wireUs > 0)
        clock.SleepUntilUs(lastSendUs_ + wireUs);
    const int firstTimeoutMs =
        std::max<int>(0, kReadTimeoutMs - static_cast<int>((clock.MonotonicUs() - writtenUs) / 1000));
    uint8_t rx[kMbMaxFrame];
    bool lost = false;  // a read failed outright: hang-up, device gone
    auto read = [&](uint8_t* into, size_t count, int timeoutMs = kReadTimeoutMs) {
        const SerialIo io = handle_->Read(into, count, timeoutMs);
        lost = lost || !io.Ok;
        return io;
    };
    uint32_t received = static_cast<uint32_t>(read(rx, kFirstRead, firstTimeoutMs).Count);

    // An exception answer is complete after the first read; anything else may have more to come.
    if (received == kFirstRead && (rx[1] & 0x80) == 0) {
        int64_t rest = static_cast<int64_t>(frameWanted) - kFirstRead;
        bool complete = true;
        if (lengthPosition != 0) {
            if (received < lengthPosition) {
                const uint32_t missing = std::min(lengthPosition, kMbMaxFrame) - received;
                const SerialIo io = read(rx + received, missing);
                if (io.Ok)
                    received += static_cast<uint32_t>(io.Count);
            }
            if (received >= lengthPosition) {
                const int64_t count = rx[lengthPosition - 1];
                rest = count * lengthMultiplier + 2 - (static_cast<int64_t>(received) - lengthPosition);
            } else {
                complete = false;  // the count never arrived: the line has gone quiet
            }
        }
        // Never read past the largest frame, whatever the answer announces.
        rest = std::clamp<int64_t>(rest, 0, kMbMaxFrame - received);
        if (complete && rest > 0 && !lost)
            received += static_cast<uint32_t>(read(rx + received, static_cast<size_t>(rest)).Count);
    }
    answerEndUs_ = clock.MonotonicUs();
    CommLog("   <- %s", HexDump(rx, received).c_str());
    if (lost) {
        DropPort();
        // The port went away, not the device's answer: a port error, as the next request's would be,
        // so that a job of one request says the connection was lost.
        if (received < kFirstRead)
            return kMbNotOpen;
    }

    if (received < kFirstRead)
        return kMbNoAnswer;
    if (Crc16(rx, received) != 0)
        return kMbCrcError;
    if (rx[0] != slave)
        return kMbWrongSlave;
    const uint32_t pduLength = received - 3;
    if (pduLength > answerCapacity)
        return kMbAnswerTooLong;
    std::memcpy(answer, rx + 1, pduLength);
    expectedLength = pduLength;

    const uint8_t function = requestLength > 0 ? request[0] : 0;
    if (rx[1] == function)
        return kMbOk;
    if ((rx[1] & 0x7F) == function)
        return static_cast<uint16_t>(kMbException + rx[2]);
    return kMbWrongFunction;
}

uint16_t TModbusClient::Finish(uint16_t result)
{
    CommLog("  Result: 0x%04X", result);
    delay_ = result != kMbOk ? kFailureDelayMs : 0;
    return result;
}

uint16_t TModbusClient::ReadBlock(uint8_t slave, uint8_t function, uint16_t start, uint16_t quantity,
                                  uint32_t byteCount, uint8_t* data)
{
    std::vector<uint8_t> request{function};
    Put16(request, start);
    Put16(request, quantity);
    uint8_t answer[kMbMaxPdu];
    uint32_t length = byteCount + 2;
    uint16_t result =
        Transact(slave, request.data(), static_cast<uint32_t>(request.size()), answer, sizeof answer, length);
    if (result == kMbOk) {
        if (length != byteCount + 2)
            result = kMbBadLength;
        else if (answer[1] != byteCount)
            result = kMbBadContent;
        else
            std::memcpy(data, answer + 2, byteCount);
    }
    return result;
}

uint16_t TModbusClient::ReadBits(uint8_t slave, uint8_t function, uint16_t start, uint16_t quantity, uint8_t* bits)
{
    CommLog("- Read %s (start address: 0x%04X, quantity: %u)", function == 1 ? "coils" : "discrete inputs", start,
            quantity);
    return Finish(ReadBlock(slave, function, start, quantity, BitBytes(quantity), bits));
}

uint16_t TModbusClient::ReadRegisters(uint8_t slave, uint8_t function, uint16_t start, uint16_t quantity,
                                      uint16_t* values)
{
    CommLog("- Read %s (start address: 0x%04X, quantity: %u)", function == 3 ? "holding registers" : "input registers",
            start, quantity);
    uint8_t data[kMbMaxPdu];
    const uint16_t result = ReadBlock(slave, function, start, quantity, 2u * quantity, data);
    if (result == kMbOk)
        for (uint32_t i = 0; i < quantity; ++i)
            values[i] = static_cast<uint16_t>(data[2 * i] << 8 | data[1 + 2 * i]);
    return Finish(result);
}

uint16_t TModbusClient::ReadExceptionStatus(uint8_t slave, uint8_t& status)
{
    CommLog("- Read exception status");
    const uint8_t request[] = {0x07};
    uint8_t answer[kMbMaxPdu];
    uint32_t length = 2;
    uint16_t result = Transact(slave, request, sizeof request, answer, sizeof answer, length);
    if (result == kMbOk) {
        if (length != 2)
            result = kMbBadLength;
        else
            status = answer[1];
    }
    return Finish(result);
}

uint16_t TModbusClient::WriteCoils(uint8_t slave, uint8_t function, uint16_t address, uint16_t quantity,
                                   const uint8_t* bits)
{
    std::vector<uint8_t> request{function};
    if (function == 5) {
        CommLog("- Write coil (address: 0x%04X)", address);
        Put16(request, address);
        Put16(request, bits[0] != 0 ? 0xFF00 : 0x0000);
    } else if (function == 15) {
        CommLog("- Write coils (start address: 0x%04X, quantity: %u)", address, quantity);
        const uint32_t byteCount = BitBytes(quantity);
        Put16(request, address);
        Put16(request, quantity);
        request.push_back(static_cast<uint8_t>(byteCount));
        request.insert(request.end(), bits, bits + byteCount);
    } else {
        // Reporting success having sent nothing would hide a caller's mistake.
        CommLog("- Write coils (function: 0x%02X not a coil write)", function);
        return Finish(kMbBadFunction);
    }
    return FinishWrite(slave, request);
}

uint16_t TModbusClient::WriteRegisters(uint8_t slave, uint8_t function, uint16_t address, uint16_t quantity,
                                       const uint16_t* values)
{
    std::vector<uint8_t> request{function};
    if (function == 6) {
        CommLog("- Write holding register (address: 0x%04X)", address);
        Put16(request, address);
        Put16(request, values[0]);
    } else if (function == 16) {
        CommLog("- Write holding registers (start address: 0x%04X, quantity: %u)", address, quantity);
        Put16(request, address);
        Put16(request, quantity);
        request.push_back(static_cast<uint8_t>(2u * quantity));
        for (uint32_t i = 0; i < quantity; ++i)
            Put16(request, values[i]);
    } else {
        CommLog("- Write holding registers (function: 0x%02X not a register write)", function);
        return Finish(kMbBadFunction);
    }
    return FinishWrite(slave, request);
}

// Both write answers echo request bytes 1 to 4 (address and value, or start and quantity).
uint16_t TModbusClient::FinishWrite(uint8_t slave, const std::vector<uint8_t>& request)
{
    uint8_t answer[kMbMaxPdu];
    uint32_t length = 5;
    uint16_t result =
        Transact(slave, request.data(), static_cast<uint32_t>(request.size()), answer, sizeof answer, length);
    if (result == kMbOk) {
        if (length != 5)
            result = kMbBadLength;
        else if (std::memcmp(answer + 1, request.data() + 1, 4) != 0)
            result = kMbBadContent;
    }
    return Finish(result);
}
