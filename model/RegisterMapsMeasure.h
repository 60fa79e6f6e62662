/*
 * Describes, as compile-time tables, the Modbus registers of the measure modules and how each one
 * is decoded. An array opens a block with a function code, a start address and a mask of poll
 * groups, and the items after it take consecutive addresses from there, so their order is part of
 * the data. Per ties a value to a scale factor by name, which is why both joined lists include
 * kFactorsItems. Concat strings the arrays together and BuildMap turns each joined list into a
 * finished map. The arrays deduce type and length from their initialisers, so blocks, skips, bits
 * and values must share one type.
 */
#pragma once
// Register maps of the measure modules (types 35, 36, 44 and 49 to 54), and the measure blocks
// that the breakers with built-in measures share with them.
#include "RegisterMapBuilder.h"

namespace regmap {

// Instantaneous values, each divided by its scale factor.
inline constexpr std::array kCurrentsItems{
    Block(4, 0x5000, 0x2),
    U16("I1", kR).Dec(3).Per("I factor"),
    U16("I2", kR).Dec(3).Per("I factor"),
    U16("I3", kR).Dec(3).Per("I factor"),
    U16("IN", kR).Dec(3).Per("I factor"),
};

// Position sets the address: V1 is at 0x500E, U12 at 0x5011 and U23 at 0x5013. U31 comes before
// U23, so sorting the names would swap two voltages without any error. With a V factor of 10 and a
// scale of 1, a raw 2305 decodes to 230.5.
inline constexpr std::array kVoltagesItems{
    Block(4, 0x500E, 0x2),
    U16("V1", kR).Dec(1).Per("V factor"),
    U16("V2", kR).Dec(1).Per("V factor"),
    U16("V3", kR).Dec(1).Per("V factor"),
    U16("U12", kR).Dec(1).Per("V factor"),
    U16("U31", kR).Dec(1).Per("V factor"),
    U16("U23", kR).Dec(1).Per("V factor"),
};

// Total harmonic distortion; the breakers with measures read the same block.
inline constexpr std::array kThdItems{
    Block(4, 0x5020, 0x8),     U16("THD I1", kR).Dec(1),  U16("THD I2", kR).Dec(1),  U16("THD I3", kR).Dec(1),
    U16("THD IN", kR).Dec(1),  U16("THD V1", kR).Dec(1),  U16("THD V2", kR).Dec(1),  U16("THD V3", kR).Dec(1),
    U16("THD U12", kR).Dec(1), U16("THD U31", kR).Dec(1), U16("THD U23", kR).Dec(1),
};

// Starts right after the ten THD registers, which end at 0x5029. The skips keep the later items in
// place: P and Q are at 0x502A and 0x502B, S at 0x502E, PF at 0x502F and f at 0x5031. PF and f
// name no factor, so their divisor stays 1.
inline constexpr std::array kPowerTotalsItems{
    Block(4, 0x502A, 0x2),
    Sm16("P", kR).Dec(2).Per("3P factor"),
    Sm16("Q", kR).Dec(2).Per("3P factor"),
    Skip(2),
    Sm16("S", kR).Dec(2).Per("3P factor"),
    Sm16("PF", kR).X(0.01).Dec(2),
    Skip(1),
    Sm16("f", kR).X(0.01).Dec(2),
};

// Energy counters: unsigned 32-bit, divided by their factor as integers.
inline constexpr std::array kEnergyTotalsItems{
    Block(4, 0x5034, 0x4),           U32("Ea+", kU).Per("3E factor"), U32("Ea-", kU).Per("3E factor"), Skip(2),
    U32("Er+", kU).Per("3E factor"), U32("Er-", kU).Per("3E factor"),
};

// The six skipped registers lie between Q3 at 0x5045 and S1 at 0x504C. These use the per-phase
// factor, not the three-phase one of the totals; the two can differ.
inline constexpr std::array kPowerPhasesItems{
    Block(4, 0x5040, 0x2),
    Sm16("P1", kR).Dec(2).Per("P factor"),
    Sm16("P2", kR).Dec(2).Per("P factor"),
    Sm16("P3", kR).Dec(2).Per("P factor"),
    Sm16("Q1", kR).Dec(2).Per("P factor"),
    Sm16("Q2", kR).Dec(2).Per("P factor"),
    Sm16("Q3", kR).Dec(2).Per("P factor"),
    Skip(6),
    Sm16("S1", kR).Dec(2).Per("P factor"),
    Sm16("S2", kR).Dec(2).Per("P factor"),
    Sm16("S3", kR).Dec(2).Per("P factor"),
};

// Each counter takes two registers, high word first, so the twelve run from 0x5055 to Er3- at
// 0x506B. Integer division drops the remainder: a raw 12345 with an E factor of 10 gives 1234.
inline constexpr std::array kEnergyPhasesItems{
    Block(4, 0x5055, 0x4),           U32("Ea1+", kU).Per("E factor"), U32("Ea2+", kU).Per("E factor"),
    U32("Ea3+", kU).Per("E factor"), U32("Ea1-", kU).Per("E factor"), U32("Ea2-", kU).Per("E factor"),
    U32("Ea3-", kU).Per("E factor"), U32("Er1+", kU).Per("E factor"), U32("Er2+", kU).Per("E factor"),
    U32("Er3+", kU).Per("E factor"), U32("Er1-", kU).Per("E factor"), U32("Er2-", kU).Per("E factor"),
    U32("Er3-", kU).Per("E factor"),
};

// The scale factors, read with every poll group so that the values above can be decoded.
inline constexpr std::array kFactorsItems{
    Block(3 | kOpt, 0x5007, 0xFFFF),
    Sm16("V factor", kS),
    Sm16("I factor", kS),
    Sm16("3P factor", kS),
    Sm16("P factor", kS),
    Sm16("3E factor", kS),
    Sm16("E factor", kS),
};

// Harmonics of rank 3 to 15; the last ranks are optional registers.
inline constexpr std::array kHarmonicsItems{
    Block(4, 0x507B, 0x10),        U16("H I1 r3", kR).Dec(1),     U16("H I2 r3", kR).Dec(1),
    U16("H I3 r3", kR).Dec(1),     U16("H IN r3", kR).Dec(1),     U16("H I1 r5", kR).Dec(1),
    U16("H I2 r5", kR).Dec(1),     U16("H I3 r5", kR).Dec(1),     U16("H IN r5", kR).Dec(1),
    U16("H I1 r7", kR).Dec(1),     U16("H I2 r7", kR).Dec(1),     U16("H I3 r7", kR).Dec(1),
    U16("H IN r7", kR).Dec(1),     U16("H I1 r9", kR).Dec(1),     U16("H I2 r9", kR).Dec(1),
    U16("H I3 r9", kR).Dec(1),     U16("H IN r9", kR).Dec(1),     U16("H I1 r11", kR).Dec(1),
    U16("H I2 r11", kR).Dec(1),    U16("H I3 r11", kR).Dec(1),    U16("H IN r11", kR).Dec(1),
    U16("H I1 r13", kR).Dec(1),    U16("H I2 r13", kR).Dec(1),    U16("H I3 r13", kR).Dec(1),
    U16("H IN r13", kR).Dec(1),    U16("H I1 r15", kR).Dec(1),    Block(4 | kOpt, 0x5094, 0x10),
    U16("H I2 r15", kR).Dec(1),    U16("H I3 r15", kR).Dec(1),    Block(4 | kOpt, 0x5096, 0x10),
    U16("H IN r15", kR).Dec(1),    Block(4 | kOpt, 0x50CF, 0x10), U16("H V1 r3", kR).Dec(1),
    U16("H V2 r3", kR).Dec(1),     U16("H V3 r3", kR).Dec(1),     U16("H V1 r5", kR).Dec(1),
    U16("H V2 r5", kR).Dec(1),     U16("H V3 r5", kR).Dec(1),     U16("H V1 r7", kR).Dec(1),
    U16("H V2 r7", kR).Dec(1),     U16("H V3 r7", kR).Dec(1),     U16("H V1 r9", kR).Dec(1),
    U16("H V2 r9", kR).Dec(1),     U16("H V3 r9", kR).Dec(1),     U16("H V1 r11", kR).Dec(1),
    U16("H V2 r11", kR).Dec(1),    U16("H V3 r11", kR).Dec(1),    U16("H V1 r13", kR).Dec(1),
    U16("H V2 r13", kR).Dec(1),    U16("H V3 r13", kR).Dec(1),    U16("H V1 r15", kR).Dec(1),
    Block(4 | kOpt, 0x50E2, 0x10), U16("H V2 r15", kR).Dec(1),    U16("H V3 r15", kR).Dec(1),
};

// Alarm events, and the configuration of event 1 (also load shedding).
inline constexpr std::array kEventBitsItems{
    Block(2 | kOpt, 0x5000, 0x1),
    Bit("Event 1"),
    Bit("Event 2"),
    Bit("Event 3"),
    Bit("Event 4"),
    Bit("Event 5"),
    Bit("Event 6"),
    Bit("Event 7"),
    Bit("Event 8"),
    Bit("Event 9"),
    Bit("Event 10"),
    Bit("Event VPS error"),
};

// The threshold is 32 bits wide and fills 0x500E and 0x500F, which puts the delay at 0x5010. These
// are function 3 registers, so they do not clash with the voltages that function 4 reads at
// 0x500E. SettingLimits finds the ranges of "Delay Ev1" and "Hysteresis Ev1" by exact name; after
// a rename it would return false for them.
inline constexpr std::array kEventConfigItems{
    Block(3, 0x500D, 0x100),
    U16("Measure Ev1", kU).P(),
    Sm32("Threshold Ev1", kR).P(),
    U16("Delay Ev1", kR).P(),
    U16("Hysteresis Ev1", kR).X(0.1).Dec(1).P(),
    U16("Options Ev1", kU).P(),
};

// Address 0x5000 occurs three times in the full list, under functions 2, 3 and 4. The function
// code is what tells the event bits, this setting and I1 apart.
inline constexpr std::array kOptionsItems{
    Block(3, 0x5000, 0x100),
    U16("Options", kU).P(),
};
// Kept in a block of its own, although it follows Options in the address space, so that only the
// type 44 list needs to include it. SettingLimits holds it to 1 to 10000 by its name.
inline constexpr std::array kCtRatioItems{
    Block(3, 0x5001, 0x100),
    U16("CT Ratio", kU).P(),
};

// Types 35, 36 and 49 to 54.
inline constexpr auto kMeasureItems =
    Concat(kCurrentsItems, kVoltagesItems, kThdItems, kPowerTotalsItems, kEnergyTotalsItems, kPowerPhasesItems,
           kEnergyPhasesItems, kFactorsItems, kHarmonicsItems, kEventBitsItems, kEventConfigItems, kOptionsItems);

// Type 44: the same with the current-transformer ratio before the event configuration.
inline constexpr auto kMeasureCtItems =
    Concat(kCurrentsItems, kVoltagesItems, kThdItems, kPowerTotalsItems, kEnergyTotalsItems, kPowerPhasesItems,
           kEnergyPhasesItems, kFactorsItems, kHarmonicsItems, kEventBitsItems, kCtRatioItems, kEventConfigItems,
           kOptionsItems);

// The list is a template argument, so it has to be a constant expression. Being inline, the map is
// one object shared by all the sources that include this header.
inline constexpr auto kMapMeasure = BuildMap<kMeasureItems>();
inline constexpr auto kMapMeasureCt = BuildMap<kMeasureCtItems>();

}  // namespace regmap
