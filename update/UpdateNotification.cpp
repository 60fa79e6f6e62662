/*
 * Converts the update notice between its fields and a fixed-size byte record, and sends it to the
 * main windows. Sending goes through Encode, and a receiver passes the bytes to Decode; both must
 * use the same offsets, since the record carries no field names or version.
 */
#include "UpdateNotification.h"

#include "Config.h"
#include "TextParse.h"

namespace {

void Put32(std::vector<uint8_t>& out, size_t offset, int32_t value)
{
    // Shifting unsigned values gives the same byte order on every machine: -2 is stored as FE FF
    // FF FF.
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t Get32(const std::vector<uint8_t>& in, size_t offset)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(in[offset + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

}  // namespace

std::vector<uint8_t> TUpdateNotification::Encode() const
{
    std::vector<uint8_t> out(kSize, 0);
    std::u16string name = Utf8ToUtf16(ProductName);
    // 259 units fill at most 518 bytes, so the last two stay zero and terminate the text.
    if (name.size() > kNameBytes / 2 - 1) {
        name.resize(kNameBytes / 2 - 1);
        if (name.back() >= 0xD800 && name.back() <= 0xDBFF)
            name.pop_back();  // no half of a pair at the cut
    }
    for (size_t i = 0; i < name.size(); ++i) {
        out[2 * i] = static_cast<uint8_t>(name[i]);
        out[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
    Put32(out, 520, TargetProductId);
    Put32(out, 524, SenderProductId);
    Put32(out, 528, SoftwareState);
    Put32(out, 532, FirmwareState);
    Put32(out, 536, FirmwareRequest);
    return out;
}

std::optional<TUpdateNotification> TUpdateNotification::Decode(const std::vector<uint8_t>& bytes)
{
    // The size check comes first because Get32 does not check its offsets.
    if (bytes.size() != kSize)
        return std::nullopt;
    TUpdateNotification n;
    n.TargetProductId = Get32(bytes, 520);
    n.SenderProductId = Get32(bytes, 524);
    n.SoftwareState = Get32(bytes, 528);
    n.FirmwareState = Get32(bytes, 532);
    n.FirmwareRequest = Get32(bytes, 536);
    return n;
}

std::vector<InstanceTarget> SendUpdateNotification(uint32_t tag, const TUpdateNotification& notice, bool own,
                                                   bool others)
{
    return SendToWindows(kMainWindowClass, Config.Vendor, tag, notice.Encode(), own, others, 3000);
}
