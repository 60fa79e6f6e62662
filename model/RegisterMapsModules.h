/*
 * Describes the digital inputs, coils and settings of the smaller modules as compile-time tables,
 * one finished map per kind of module. Most lists open with the state or command bits and continue
 * with function 3 settings, while the pulse counter has registers only. The function code also
 * decides what can be written: TVariable writes function 1 items with function 5 and function 3
 * items with function 16, and gives function 2 items no write function. Settings are matched by
 * name in SettingLimits, so names such as "Time 1" are keys as well as labels.
 */
#pragma once
// Register maps of the state, command, contact, pulse-counter and pairing modules.
#include "RegisterMapBuilder.h"

namespace regmap {

// Type 22: three inputs.
inline constexpr std::array kInputsItems{
    Block(2, 0x1000, 0x1),
    Bit("Input 1"),
    Bit("Input 2"),
    Bit("Input 3"),
    Block(3, 0x1000, 0x100),
    U16("Map position 1", kU).P(),
    U16("Options 1", kU).P(),
    U16("Alarm time 1", kR).X(0.1).Dec(1).P(),
    U16("Map position 2", kU).P(),
    U16("Options 2", kU).P(),
    U16("Alarm time 2", kR).X(0.1).Dec(1).P(),
    U16("Map position 3", kU).P(),
    U16("Options 3", kU).P(),
    U16("Alarm time 3", kR).X(0.1).Dec(1).P(),
};

// Types 23 and 29, and the head of every breaker: opened, closed, tripped.
inline constexpr std::array kBreakerStateItems{
    Block(2, 0x4000, 0x1, 1),
    Bit("Opened"),
    Bit("Closed"),
    Bit("Tripped"),
};

// Type 24.
inline constexpr std::array kDrawOutItems{
    Block(2, 0x4400, 0x1),
    Bit("Draw-out"),
    Bit("Inserted"),
    Bit("Test"),
};

// Type 25.
inline constexpr std::array kSpringChargeItems{
    Block(2, 0x4500, 0x1),
    Bit("Discharged"),
    Bit("Charged"),
    Bit("Ready to close"),
};

// Type 30: two outputs.
inline constexpr std::array kGenericCommandItems{
    Block(1, 0x1100, 0x1),
    Bit("Output 1"),
    Bit("Output 2"),
    Block(3, 0x1100, 0x100),
    U16("Map position 1", kU).P(),
    U16("Options 1", kU).P(),
    U16("Time 1", kR).X(0.1).Dec(1).P(),
    U16("Delay 1", kR).X(0.1).Dec(1).P(),
    U16("Interlock 1", kU),
    U16("Map position 2", kU).P(),
    U16("Options 2", kU).P(),
    U16("Time 2", kR).X(0.1).Dec(1).P(),
    U16("Delay 2", kR).X(0.1).Dec(1).P(),
    U16("Interlock 2", kU),
};

// Type 31.
inline constexpr std::array kBreakerCommandItems{
    Block(1, 0x4800, 0x1),
    Bit("Open"),
    Bit("Close"),
    Block(3, 0x4800, 0x100),
    U16("Options Open", kU).P(),
    U16("Time Open", kR).X(0.1).Dec(1).P(),
    U16("Delay Open", kR).X(0.1).Dec(1).P(),
    U16("Options Close", kU).P(),
    U16("Time Close", kR).X(0.1).Dec(1).P(),
    U16("Delay Close", kR).X(0.1).Dec(1).P(),
    Block(3 | kOpt, 0x4806, 0x100),
    U16("Map position Open", kU).P(),
    U16("Map position Close", kU).P(),
    U16("Automation Open", kU).P(),
    U16("Automation Close", kU).P(),
};

// Type 32, and the contactor half of type 33.
inline constexpr std::array kContactorItems{
    Block(1, 0x4900, 0x1),
    Bit("Energize"),
    Block(3, 0x4900, 0x100),
    U16("Options", kU).P(),
    U16("Time", kR).X(0.1).Dec(1).P(),
    U16("Delay", kR).X(0.1).Dec(1).P(),
    Block(3 | kOpt, 0x4903, 0x100),
    U16("Map position Open", kU).P(),
    U16("Map position Close", kU).P(),
    U16("Automation Open", kU).P(),
    U16("Automation Close", kU).P(),
};

// Type 37, and the contacts half of type 33.
inline constexpr std::array kContactsItems{
    Block(2, 0x4100, 0x1),
    Bit("Contact 1"),
    Bit("Contact 2"),
    Bit("Contact 3"),
    Bit("Contact 4"),
    Block(3, 0x4100, 0x101),
    U16("Contacts", kU).P(),
    U16("Options 1", kU).P().Groups(0x100),
    U16("Options 2", kU).P().Groups(0x100),
    U16("Options 3", kU).P().Groups(0x100),
    U16("Options 4", kU).P().Groups(0x100),
};

// The two halves can share one map because none of their names is the same: the contacts have
// "Options 1" to "Options 4", the contactor plain "Options". A new item in either half has to keep
// it so.
inline constexpr auto kContactsContactorItems = Concat(kContactsItems, kContactorItems);

// Type 34: three pulse counters.
inline constexpr std::array kPulseCounterItems{
    Block(3, 0x7400, 0x101),          U16("Unit 1", kU).P(), U16("Weight 1", kR).X(0.01).Dec(2).P(),
    U32("Counter 1", kU).Groups(0x1), U16("Unit 2", kU).P(), U16("Weight 2", kR).X(0.01).Dec(2).P(),
    U32("Counter 2", kU).Groups(0x1), U16("Unit 3", kU).P(), U16("Weight 3", kR).X(0.01).Dec(2).P(),
    U32("Counter 3", kU).Groups(0x1),
};

// Type 46.
inline constexpr std::array kTripStateItems{
    Block(2, 0x4002, 0x1, 1),
    Bit("Tripped"),
};

// Type 55: the name serves the pages only.
inline constexpr std::array kPairingItems{
    NeverRead(),
    Lone("Comm error", 2, 0x0490, 0xFFFF),
};

// Each input has three settings in a row, so input 2 starts at 0x1003 and input 3 at 0x1006. The
// bits also start at 0x1000, but under function 2.
inline constexpr auto kMapInputs = BuildMap<kInputsItems>();
inline constexpr auto kMapBreakerState = BuildMap<kBreakerStateItems>();
inline constexpr auto kMapDrawOut = BuildMap<kDrawOutItems>();
inline constexpr auto kMapSpringCharge = BuildMap<kSpringChargeItems>();
// Five registers per output: "Interlock 1" is at 0x1104 and "Map position 2" at 0x1105. Removing
// an item would move every later setting onto its neighbour's register.
inline constexpr auto kMapGenericCommand = BuildMap<kGenericCommandItems>();
// The first six settings end at 0x4805 and the optional block carries on at 0x4806. The split
// keeps the optional flag off the options, times and delays.
inline constexpr auto kMapBreakerCommand = BuildMap<kBreakerCommandItems>();
// Split like the breaker command: three plain settings from 0x4900, then four optional ones from
// 0x4903.
inline constexpr auto kMapContactor = BuildMap<kContactorItems>();
inline constexpr auto kMapContactsContactor = BuildMap<kContactsContactorItems>();
// Unit, weight and 32-bit counter repeat every four registers, so the counters sit at 0x7402,
// 0x7406 and 0x740A. Counters are given group mask 0x1, while units and weights keep the block's
// 0x101.
inline constexpr auto kMapPulseCounter = BuildMap<kPulseCounterItems>();
// "Contacts" keeps the block's mask 0x101 and the four options get 0x100. SettingLimits allows 0
// to 4 for "Contacts".
inline constexpr auto kMapContacts = BuildMap<kContactsItems>();
// Reads only the input at 0x4002, the same address as the third bit of the breaker state map.
inline constexpr auto kMapTripState = BuildMap<kTripStateItems>();
inline constexpr auto kMapPairing = BuildMap<kPairingItems>();

}  // namespace regmap
