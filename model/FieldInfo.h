#pragma once
// Helpers of the clock and group-name jobs: the Interface's clock registers and the group names'
// wire form.
#include "Clock.h"

#include <cstdint>
#include <string>

// Registers 0x0090..0x0092: (year - 2000) << 8 | month, day << 8 | hour, minute << 8 | second.
// False when they form no valid date and time.
bool DecodeClockRegisters(const uint16_t registers[3], TLocalTime& time);
void EncodeClockRegisters(const TLocalTime& time, uint16_t registers[3]);
// Whole minutes between the two local times, as an absolute value (truncated).
int32_t ClockOffsetMinutes(const TLocalTime& interfaceTime, const TLocalTime& now);

// A set name as it travels: its first 16 characters in UTF-16.
std::u16string GroupNameToWire(const std::string& name);
// A zero-terminated name read from the holder, as UTF-8, at most 16 characters, without the
// characters no name holds (NameText.h).
std::string GroupNameFromWire(const char16_t* units);
