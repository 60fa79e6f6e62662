/*
 * Lists of block heads and entries are joined by Concat into one item list per breaker type, and
 * BuildMap turns each list into a constant array of variable descriptors during compilation. A
 * block names only its start address; the registers of its entries follow from their order and
 * width, so adding, dropping or moving an entry shifts whatever comes after it in that block. A
 * head stays in force until the next one, so every part here opens with its own head and can
 * follow any other. The order of the parts also fixes each variable's index in the finished map.
 */
#pragma once
// Register maps of the breakers with built-in measures and protection (types 1000 to 1003, 1010
// and 1011).
#include "RegisterMapsMeasure.h"
#include "RegisterMapsModules.h"

namespace regmap {

// Phase currents of the breakers without scale factors.
inline constexpr std::array kBreakerCurrentsItems{
    Block(4, 0x5000, 0x2),        U16("I1", kR).Dec(3), U16("I2", kR).Dec(3),         U16("I3", kR).Dec(3),
    Block(4 | kOpt, 0x5003, 0x2), U16("IN", kR).Dec(3), Block(4 | kOpt, 0x5004, 0x2), U16("Ig", kR).Dec(3),
};

// Voltages, total and phase powers and energies of the breakers without scale factors.
inline constexpr std::array kBreakerVoltagesItems{
    Block(4 | kOpt, 0x500E, 0x2), U16("V1", kR).Dec(1),  U16("V2", kR).Dec(1),  U16("V3", kR).Dec(1),
    Block(4, 0x5011, 0x2),        U16("U12", kR).Dec(1), U16("U31", kR).Dec(1), U16("U23", kR).Dec(1),
};

// The skips keep the later addresses right: P is at 0x502A and Q at 0x502B, Skip(2) passes 0x502C
// and 0x502D, S lands on 0x502E, PF on 0x502F, and Skip(1) puts f on 0x5031. Skips are entries
// too: they take a place in the map under the name "-" and count towards the block length, here 7
// entries over 8 registers.
inline constexpr std::array kBreakerPowerTotalsItems{
    Block(4, 0x502A, 0x2),
    Sm16("P", kR).Dec(2),
    Sm16("Q", kR).Dec(2),
    Skip(2),
    Sm16("S", kR).Dec(2),
    Sm16("PF", kR).X(0.01).Dec(2),
    Skip(1),
    Sm16("f", kR).X(0.01).Dec(2),
};

// The energies are polled in group 0x4, while the powers are in 0x2. Each U32 takes two registers:
// Ea+ starts at 0x5034, Ea- at 0x5036, the skip covers 0x5038 and 0x5039, Er+ starts at 0x503A and
// Er- at 0x503C.
inline constexpr std::array kBreakerEnergyTotalsItems{
    Block(4, 0x5034, 0x4), U32("Ea+", kU), U32("Ea-", kU), Skip(2), U32("Er+", kU), U32("Er-", kU),
};

// All P values come before the Q values, so Q1 is at 0x5043. Pairing them per phase would still
// compile but would give the names the wrong registers.
inline constexpr std::array kBreakerPowerPhasesItems{
    Block(4, 0x5040, 0x2), Sm16("P1", kR).Dec(2), Sm16("P2", kR).Dec(2), Sm16("P3", kR).Dec(2),
    Sm16("Q1", kR).Dec(2), Sm16("Q2", kR).Dec(2), Sm16("Q3", kR).Dec(2),
};

// Residual current of the breakers with earth-leakage protection.
inline constexpr std::array kResidualCurrentItems{
    Block(4, 0x5005, 0x2),
    U16("Id", kR),
};

// Protection alarms, trip flags, trip counters and settings of every breaker.
inline constexpr std::array kProtectionItems{
    Block(2, 0x7200, 0x20),
    Bit("pAlarm OvLoad"),
    Bit("Alarm OvLoad"),
    FillerBit(),
    FillerBit(),
    Bit("Alarm OvTemp"),
    NeverRead(),
    Lone("Tripped OvLoad", 2, 0x7209, 0x20),
    Lone("Tripped ShCi", 2, 0x720A, 0x20),
    Lone("Tripped DevPr", 2, 0x720B, 0x20),
    Lone("Tripped EaFlt", 2, 0x720C, 0x20),
    Lone("Tripped OvTemp", 2, 0x720D, 0x20),
    Block(4, 0x4003, 0x20),
    U16("Inom", kR),
    Skip(2),
    Block(4, 0x720A, 0x20),
    U16("Trips OvLoad", kU),
    U16("Trips DShCi", kU),
    U16("Trips IShCi", kU),
    U16("Trips DevPr", kU),
    U16("Trips EaFlt", kU),
    U16("Trips OvTemp", kU),
    Skip(3),
    U32("*Trip D2", kR),
    Skip(3),
    U32("*Trip D1", kU),
    Block(4, 0x72E2, 0x20),
    Sm16("*OvLoad Th", kR),
    U16("*OvLoad T", kR),
    U16("OvLoad Opt", kU),
    Sm32("*DShCi Th", kR),
    U16("*DShCi T", kR),
    U16("DShCi Opt", kU),
    Sm32("*IShCi Th", kR),
    U16("*IShCi T", kR),
    U16("IShCi Opt", kU),
    Sm32("*DevPr Th", kR),
    U16("*DevPr T", kR),
    U16("DevPr Opt", kU),
    Sm16("*EaFlt Th", kR),
    U16("*EaFlt T", kR),
    U16("EaFlt Opt", kU),
    Sm16("*NePr Th", kR),
    Skip(1),
    U16("NePr Opt", kU),
    Sm16("OvTemp Th", kR),
};

// Protection thresholds and trip data that the pages compute.
inline constexpr std::array kTripComputedItems{
    Computed(),
    Calc("Trip Type", kU),
    Calc("OvLoad Th", kR).Dec(2),
    Calc("OvLoad T", kR),
    Calc("DShCi Th", kR).Dec(2),
    Calc("DShCi T", kR),
    Calc("IShCi Th", kR).Dec(2),
    Calc("IShCi T", kR),
    Calc("DevPr Th", kR).Dec(2),
    Calc("DevPr T", kR),
    Calc("EaFlt Th", kR).Dec(2),
    Calc("EaFlt T", kR),
    Calc("NePrOvLoad Th", kR).Dec(2),
    Calc("NePrDShCi Th", kR).Dec(2),
};

// The same list as kTripComputedItems with "Trip Value" added second, so the thresholds sit one
// index later. The Computed head is required: after the last block of kProtectionItems, a Calc
// entry without it would fail BuildMap's check and stop the compilation.
inline constexpr std::array kTripComputedWithValueItems{
    Computed(),
    Calc("Trip Type", kU),
    Calc("Trip Value", kR),
    Calc("OvLoad Th", kR).Dec(2),
    Calc("OvLoad T", kR),
    Calc("DShCi Th", kR).Dec(2),
    Calc("DShCi T", kR),
    Calc("IShCi Th", kR).Dec(2),
    Calc("IShCi T", kR),
    Calc("DevPr Th", kR).Dec(2),
    Calc("DevPr T", kR),
    Calc("EaFlt Th", kR).Dec(2),
    Calc("EaFlt T", kR),
    Calc("NePrOvLoad Th", kR).Dec(2),
    Calc("NePrDShCi Th", kR).Dec(2),
};

// This part follows computed values, so the block head also ends that mode; a register entry left
// in it would not compile.
inline constexpr std::array kTemperatureItems{
    Block(4, 0x8000, 0x20),
    Sm16("Temp", kR),
};

// Earth-leakage protection.
inline constexpr std::array kEarthLeakageItems{
    Block(2, 0x7000, 0x20),
    Bit("pAlarm EaLk"),
    Bit("Alarm EaLk"),
    NeverRead(),
    Lone("Tripped EaLk", 2, 0x7004, 0x20),
    Block(4, 0x7000, 0x20),
    U16("Trips EaLk", kU),
    Block(4, 0x7005, 0x20),
    Sm16("EaLk Th", kR),
    U16("EaLk T", kR),
};

// Currents scaled by their own factor (types 1010 and 1011).
inline constexpr std::array kFactorCurrentsItems{
    Block(4, 0x5000, 0x2),
    U16("I1", kR).Dec(3).Per("I factor"),
    U16("I2", kR).Dec(3).Per("I factor"),
    U16("I3", kR).Dec(3).Per("I factor"),
    U16("IN", kR).Dec(3).Per("I factor"),
    U16("Ig", kR).Dec(3).Per("I factor"),
    Block(3 | kOpt, 0x5008, 0xFFFF),
    Sm16("I factor", kS),
};

// Type 1011: voltages by their factor.
inline constexpr std::array kFactorVoltagesItems{
    Block(4 | kOpt, 0x500E, 0x2),
    U16("V1", kR).Dec(1).Per("V factor"),
    U16("V2", kR).Dec(1).Per("V factor"),
    U16("V3", kR).Dec(1).Per("V factor"),
    Block(4, 0x5011, 0x2),
    U16("U12", kR).Dec(1).Per("V factor"),
    U16("U31", kR).Dec(1).Per("V factor"),
    U16("U23", kR).Dec(1).Per("V factor"),
};

// Type 1011's scale factors: the block also covers I factor's register, as a signed value named "-".
inline constexpr std::array kBreakerFactorsItems{
    Block(3, 0x5007, 0xFFFF), Sm16("V factor", kS),  Sm16("-", kS),        Sm16("3P factor", kS),
    Sm16("P factor", kS),     Sm16("3E factor", kS), Sm16("E factor", kS),
};

// Currents run in groups of four (I1, I2, I3, IN) per order from r3 to r15, so "H I1 r7" is 8
// registers after the start, at 0x5083. "H IN r15" at 0x5096 directly follows "H I3 r15" but has
// its own head, which keeps the optional mark off the other 27 currents. Voltages have no IN and
// go in threes, from 0x50CF to 0x50E3, in one optional block.
inline constexpr std::array kBreakerHarmonicsItems{
    Block(4, 0x507B, 0x10),        U16("H I1 r3", kR).Dec(1),     U16("H I2 r3", kR).Dec(1),
    U16("H I3 r3", kR).Dec(1),     U16("H IN r3", kR).Dec(1),     U16("H I1 r5", kR).Dec(1),
    U16("H I2 r5", kR).Dec(1),     U16("H I3 r5", kR).Dec(1),     U16("H IN r5", kR).Dec(1),
    U16("H I1 r7", kR).Dec(1),     U16("H I2 r7", kR).Dec(1),     U16("H I3 r7", kR).Dec(1),
    U16("H IN r7", kR).Dec(1),     U16("H I1 r9", kR).Dec(1),     U16("H I2 r9", kR).Dec(1),
    U16("H I3 r9", kR).Dec(1),     U16("H IN r9", kR).Dec(1),     U16("H I1 r11", kR).Dec(1),
    U16("H I2 r11", kR).Dec(1),    U16("H I3 r11", kR).Dec(1),    U16("H IN r11", kR).Dec(1),
    U16("H I1 r13", kR).Dec(1),    U16("H I2 r13", kR).Dec(1),    U16("H I3 r13", kR).Dec(1),
    U16("H IN r13", kR).Dec(1),    U16("H I1 r15", kR).Dec(1),    U16("H I2 r15", kR).Dec(1),
    U16("H I3 r15", kR).Dec(1),    Block(4 | kOpt, 0x5096, 0x10), U16("H IN r15", kR).Dec(1),
    Block(4 | kOpt, 0x50CF, 0x10), U16("H V1 r3", kR).Dec(1),     U16("H V2 r3", kR).Dec(1),
    U16("H V3 r3", kR).Dec(1),     U16("H V1 r5", kR).Dec(1),     U16("H V2 r5", kR).Dec(1),
    U16("H V3 r5", kR).Dec(1),     U16("H V1 r7", kR).Dec(1),     U16("H V2 r7", kR).Dec(1),
    U16("H V3 r7", kR).Dec(1),     U16("H V1 r9", kR).Dec(1),     U16("H V2 r9", kR).Dec(1),
    U16("H V3 r9", kR).Dec(1),     U16("H V1 r11", kR).Dec(1),    U16("H V2 r11", kR).Dec(1),
    U16("H V3 r11", kR).Dec(1),    U16("H V1 r13", kR).Dec(1),    U16("H V2 r13", kR).Dec(1),
    U16("H V3 r13", kR).Dec(1),    U16("H V1 r15", kR).Dec(1),    U16("H V2 r15", kR).Dec(1),
    U16("H V3 r15", kR).Dec(1),
};

// The smallest set of measures: currents and temperature, without voltages, powers or energies.
inline constexpr auto kBreaker1000Items =
    Concat(kBreakerStateItems, kBreakerCurrentsItems, kProtectionItems, kTripComputedItems, kTemperatureItems);

// Type 1000's parts with voltages, powers and energies put in before the protection, so protection
// variables have other indexes than in type 1000.
inline constexpr auto kBreaker1001Items = Concat(
    kBreakerStateItems, kBreakerCurrentsItems, kBreakerVoltagesItems, kThdItems, kBreakerPowerTotalsItems,
    kBreakerEnergyTotalsItems, kBreakerPowerPhasesItems, kProtectionItems, kTripComputedItems, kTemperatureItems);

// Type 1000's parts plus residual current and earth leakage. "Id" comes before the protection and
// moves everything from "pAlarm OvLoad" on by one index; the earth-leakage part is last and moves
// nothing.
inline constexpr auto kBreaker1002Items =
    Concat(kBreakerStateItems, kBreakerCurrentsItems, kResidualCurrentItems, kProtectionItems, kTripComputedItems,
           kTemperatureItems, kEarthLeakageItems);

// The parts of types 1001 and 1002 combined.
inline constexpr auto kBreaker1003Items =
    Concat(kBreakerStateItems, kBreakerCurrentsItems, kBreakerVoltagesItems, kThdItems, kBreakerPowerTotalsItems,
           kBreakerEnergyTotalsItems, kBreakerPowerPhasesItems, kResidualCurrentItems, kProtectionItems,
           kTripComputedItems, kTemperatureItems, kEarthLeakageItems);

inline constexpr auto kBreaker1010Items =
    Concat(kBreakerStateItems, kFactorCurrentsItems, kProtectionItems, kTripComputedWithValueItems, kTemperatureItems);

// The voltages refer to "V factor", which comes from kBreakerFactorsItems. BuildMap stores such a
// name without looking it up, so dropping that part would still compile and leave the voltages
// without their factor in the map.
inline constexpr auto kBreaker1011Items =
    Concat(kBreakerStateItems, kFactorCurrentsItems, kFactorVoltagesItems, kThdItems, kPowerTotalsItems,
           kEnergyTotalsItems, kPowerPhasesItems, kEnergyPhasesItems, kBreakerFactorsItems, kBreakerHarmonicsItems,
           kEventBitsItems, kEventConfigItems, kProtectionItems, kTripComputedWithValueItems, kTemperatureItems);

// BuildMap takes its list by reference as a template argument, so the list must be a named
// constant with static storage, not a temporary. Heads leave no descriptor of their own:
// kTemperatureItems, two items, adds one descriptor with function 4 and register 0x8000.
inline constexpr auto kMapBreaker1000 = BuildMap<kBreaker1000Items>();
inline constexpr auto kMapBreaker1001 = BuildMap<kBreaker1001Items>();
inline constexpr auto kMapBreaker1002 = BuildMap<kBreaker1002Items>();
inline constexpr auto kMapBreaker1003 = BuildMap<kBreaker1003Items>();
inline constexpr auto kMapBreaker1010 = BuildMap<kBreaker1010Items>();
// The harmonics part shows how heads become lengths: its 52 items give 49 descriptors, and the
// first descriptor of each block carries the count, 27, 1 and 21.
inline constexpr auto kMapBreaker1011 = BuildMap<kBreaker1011Items>();

}  // namespace regmap
