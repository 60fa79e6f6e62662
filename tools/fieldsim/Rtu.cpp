/*
 * Computes the CRC, builds frames and cuts a stream of bytes into request frames.
 * FrameAssembler::Feed works from the front of its buffer: it takes the frame length from
 * RequestPduLength where there is a rule, and otherwise searches for a matching CRC from
 * MinimumRequestPduLength upwards. Bytes of an unfinished frame stay buffered for the next call.
 */
#include "Rtu.h"

#include <algorithm>

namespace fieldsim {

uint16_t Crc16(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

void AppendCrc(Bytes& frame)
{
    const uint16_t crc = Crc16(frame);
    // Low byte first: in this order the CRC over a whole frame, its own CRC included, comes to 0,
    // which is what Feed tests.
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

Bytes MakeFrame(uint8_t slave, const Bytes& pdu)
{
    Bytes frame;
    frame.reserve(pdu.size() + 3);
    frame.push_back(slave);
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    AppendCrc(frame);
    return frame;
}

// The length counts the function byte but not the address or CRC, so callers add 3. No value means
// either no rule for this function or too few bytes to apply it.
std::optional<size_t> RequestPduLength(const uint8_t* pdu, size_t size)
{
    if (size < 1)
        return std::nullopt;
    switch (pdu[0]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: return 5;
    case 7: return 1;
    case 15:
    case 16:
        if (size < 6)
            return std::nullopt;
        // A write of two registers has a byte count of 4: a PDU of 10 bytes, a frame of 13.
        return 6 + static_cast<size_t>(pdu[5]);
    case 0x42:  // forwarding: the 16-bit length counts the bytes after it
        if (size < 3)
            return std::nullopt;
        return 3 + ((static_cast<size_t>(pdu[1]) << 8) | pdu[2]);
    case 0x67:
        // group-name write: its count byte counts words after it
        if (size >= 3 && pdu[1] == 0x07)
            return 3 + 2 * static_cast<size_t>(pdu[2]);
        return std::nullopt;
    default: return std::nullopt;
    }
}

// A lower bound for the CRC search, not the real length.
size_t MinimumRequestPduLength(const uint8_t* pdu, size_t size)
{
    if (size < 2)
        return 1;
    const uint8_t fc = pdu[0], sub = pdu[1];
    if (fc == 0x68 && (sub == 0x29 || sub == 0x30))
        return 4;  // 68 sub 00 page
    if (fc == 0x67 && sub == 0x08)
        return 4;  // 67 08 00 group
    if (fc == 0x69 && sub == 0x10)
        return 9;  // 69 10 00 00 00 01 02 00 address
    return 2;
}

std::vector<Bytes> FrameAssembler::Feed(const uint8_t* data, size_t size)
{
    std::vector<Bytes> frames;
    buffer_.insert(buffer_.end(), data, data + size);
    for (;;) {
        // Address, function and two CRC bytes are the least a frame can have.
        if (buffer_.size() < 4)
            break;
        const auto expected = RequestPduLength(buffer_.data() + 1, buffer_.size() - 1);
        bool done = false;
        if (expected) {
            const size_t frameLength = *expected + 3;
            // A forwarding length of 0x0100 gives 3 + 256 + 3 = 262. Dropping a single byte lets
            // the search find a frame that starts further on.
            if (frameLength > 256) {  // cannot be a request: drop the byte that started it
                buffer_.erase(buffer_.begin());
                ++crcErrors_;
                continue;
            }
            if (buffer_.size() < frameLength)
                break;
            Bytes frame(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(frameLength));
            // Removed before the CRC test, so a corrupt frame is used up whole and the next one
            // starts clean.
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(frameLength));
            if (Crc16(frame) == 0)
                frames.push_back(std::move(frame));
            else
                ++crcErrors_;
            done = true;
        } else {
            // No length rule: the shortest prefix whose CRC checks ends the frame, from the shortest
            // length the request can have, so that a chance CRC match inside it does not cut it.
            const size_t shortest = MinimumRequestPduLength(buffer_.data() + 1, buffer_.size() - 1) + 3;
            for (size_t length = std::max<size_t>(4, shortest); length <= buffer_.size() && length <= 256; ++length) {
                if (Crc16(buffer_.data(), length) == 0) {
                    frames.emplace_back(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
                    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
                    done = true;
                    break;
                }
            }
            // No prefix up to the longest frame matched, so more bytes cannot help; the whole
            // buffer counts as one error.
            if (!done && buffer_.size() >= 256) {
                buffer_.clear();
                ++crcErrors_;
            }
        }
        // The rest needs more bytes; PtyServer resets the assembler if the line stays quiet too
        // long.
        if (!done)
            break;
    }
    return frames;
}

}  // namespace fieldsim
