/*
 * Checks how request bytes become whole Modbus RTU frames, from the CRC up to a stream that
 * arrives in pieces. MakeFrame puts the slave address before a PDU and the CRC after it; the tests
 * feed such frames to a FrameAssembler and expect the same bytes back. RequestPduLength works on
 * the PDU alone and gives no length while the bytes at hand do not settle it.
 */
#include "Rtu.h"

#include <gtest/gtest.h>

using namespace fieldsim;

TEST(FieldSimRtu, CrcMatchesTheModbusReferenceFrame)
{
    // Read 10 holding registers from slave 1: the reference frame ends in C5 CD.
    const Bytes frame = MakeFrame(1, {0x03, 0x00, 0x00, 0x00, 0x0A});
    EXPECT_EQ(frame, (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}));
    EXPECT_EQ(Crc16(frame), 0);  // a frame with its CRC checks to zero
}

TEST(FieldSimRtu, AssemblesFramesAcrossReadsAndBackToBack)
{
    const Bytes read = MakeFrame(5, {0x03, 0x10, 0x00, 0x00, 0x09});
    const Bytes session = MakeFrame(248, {0x69, 0x00, 'K', 'Q', '7', '1'});  // ended by its CRC alone
    const Bytes forward = MakeFrame(248, {0x42, 0x00, 0x07, 0x00, 0x05, 0x0B, 0x20, 0x00, 0x68, 0x05});
    const Bytes write = MakeFrame(5, {0x10, 0x10, 0x00, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x02});
    const Bytes page = MakeFrame(248, {0x68, 0x29, 0x00, 0x02});
    const Bytes address = MakeFrame(248, {0x69, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x07});
    // The session request, which has no length of its own, stands between frames that have one:
    // its end must be found without taking bytes of the forwarded request after it.
    const std::vector<const Bytes*> all = {&read, &session, &forward, &write, &page, &address};
    Bytes stream;
    for (const Bytes* f : all)
        stream.insert(stream.end(), f->begin(), f->end());

    // The six frames make 62 bytes, so pieces of 3 and 7 cut through frames and leave a last piece
    // of 2 and 6 bytes, hence the std::min.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{7}, stream.size()}) {
        FrameAssembler assembler;
        std::vector<Bytes> frames;
        for (size_t at = 0; at < stream.size(); at += piece) {
            const auto got = assembler.Feed(stream.data() + at, std::min(piece, stream.size() - at));
            frames.insert(frames.end(), got.begin(), got.end());
        }
        ASSERT_EQ(frames.size(), all.size()) << "pieces of " << piece;
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(frames[i], *all[i]) << "frame " << i << ", pieces of " << piece;
        EXPECT_FALSE(assembler.Pending());
        EXPECT_EQ(assembler.CrcErrors(), 0u);
    }
}

TEST(FieldSimRtu, DropsAFrameWhoseCrcFailsAtItsLengthAndKeepsTheNext)
{
    Bytes bad = MakeFrame(5, {0x04, 0x50, 0x00, 0x00, 0x04});
    // Changes the low byte of the start address, not the function code, so the frame keeps its
    // length of 8 bytes and the next one is still found at its first byte.
    bad[3] ^= 0x01;
    const Bytes good = MakeFrame(5, {0x04, 0x50, 0x00, 0x00, 0x04});
    Bytes stream = bad;
    stream.insert(stream.end(), good.begin(), good.end());
    FrameAssembler assembler;
    const auto frames = assembler.Feed(stream.data(), stream.size());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], good);
    EXPECT_EQ(assembler.CrcErrors(), 1u);
}

TEST(FieldSimRtu, KnowsTheLengthOfEachKindOfRequest)
{
    // Lengths leave out slave address and CRC. With a byte count of 6, function 0x10 has 6 + 6 =
    // 12 bytes; 0x42 has 3 + 7 = 10.
    struct Case {
        Bytes pdu;
        std::optional<size_t> length;
    } cases[] = {
        {{0x01, 0, 0, 0, 8}, 5},        {{0x07}, 1},
        {{0x0F, 0, 0, 0, 10, 2}, 8},    {{0x10, 0, 0x90, 0, 3}, std::nullopt},  // needs its byte count first
        {{0x10, 0, 0x90, 0, 3, 6}, 12}, {{0x42, 0x00, 0x07}, 10},
        {{0x67, 0x07, 0x03}, 9},       // group-name write: 3 words after the count
        {{0x64, 0x00}, std::nullopt},  // sessions end by their CRC
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequestPduLength(c.pdu.data(), c.pdu.size()), c.length) << "function " << int(c.pdu[0]);
}
