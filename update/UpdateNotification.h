#pragma once
// The 540-byte notice the updaters send to the main windows of the vendor's programs: the product
// name as zero-terminated UTF-16 in 520 bytes, then five signed 32-bit fields, little-endian.
#include "InstanceMessages.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr uint32_t CD_SOFTWARE_NOTIFICATION = 1;
constexpr uint32_t CD_EXTRA_NOTIFICATION = 2;
// The window class and caption prefix through which the programs of the family find each other.
inline constexpr const char* kMainWindowClass = "TMainForm";

struct TUpdateNotification {
    static constexpr size_t kSize = 540;
    static constexpr size_t kNameBytes = 520;

    std::string ProductName;  // at most 259 UTF-16 units go into the record
    int32_t TargetProductId = 0;
    int32_t SenderProductId = 0;
    int32_t SoftwareState = 0;
    int32_t FirmwareState = 0;
    int32_t FirmwareRequest = 0;

    std::vector<uint8_t> Encode() const;
    // The four fields a receiver reads (the text is not decoded); std::nullopt unless exactly 540 bytes.
    static std::optional<TUpdateNotification> Decode(const std::vector<uint8_t>& bytes);
};

// Sends the notice with the tag to every main window of the vendor (TConfig::Vendor as the caption
// prefix), this program's own when own is set, the others' when others is set; at most 3000 ms each.
std::vector<InstanceTarget> SendUpdateNotification(uint32_t tag, const TUpdateNotification& notice, bool own,
                                                   bool others);
