#pragma once
// RTU framing of the simulator: its own CRC and the rules by which it knows that a request is complete.
// Kept apart from the client's code on purpose: the simulator is test equipment for that client.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace fieldsim {

using Bytes = std::vector<uint8_t>;

// Modbus CRC-16: reflected polynomial 0xA001, start 0xFFFF, no final inversion. Computed bit by bit
// (the client uses a table) so that a shared mistake is unlikely.
uint16_t Crc16(const uint8_t* data, size_t size);
inline uint16_t Crc16(const Bytes& bytes)
{
    return Crc16(bytes.data(), bytes.size());
}

// Appends the CRC, low byte first.
void AppendCrc(Bytes& frame);

// A frame of slave, PDU and CRC.
Bytes MakeFrame(uint8_t slave, const Bytes& pdu);

// Length of the request PDU whose first bytes are given, when the function fixes it; nullopt while
// more bytes are needed to tell or when only the CRC can end the frame.
std::optional<size_t> RequestPduLength(const uint8_t* pdu, size_t size);

// The shortest a request PDU can be, judged from its first bytes, for requests without a length rule.
size_t MinimumRequestPduLength(const uint8_t* pdu, size_t size);

// Collects bytes from the line into request frames. A frame ends when its expected length is reached
// (checked by CRC) or, for functions without a length rule, at the first length whose CRC is right.
// A line that stays quiet with an incomplete frame drops it (Reset) so the next request starts clean.
class FrameAssembler {
public:
    // Adds bytes; returns the frames completed by them. Bytes that cannot start a frame are dropped.
    std::vector<Bytes> Feed(const uint8_t* data, size_t size);
    // Frames whose CRC failed at their expected length; counted, never answered.
    size_t CrcErrors() const { return crcErrors_; }
    bool Pending() const { return !buffer_.empty(); }
    void Reset() { buffer_.clear(); }

private:
    Bytes buffer_;
    size_t crcErrors_ = 0;
};

}  // namespace fieldsim
