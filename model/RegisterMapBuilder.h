#pragma once
// Builds a model type's variable table at compile time from its block notation: a block head
// gives the read function, the head's register or bit address and its poll groups; the entries
// that follow it up to the next head form the block, and each entry's address is where the one
// before it ended. Addresses and block lengths are therefore never written by hand.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "Variable.h"

namespace regmap {

enum class TItemKind : uint8_t { Entry, Block, NeverRead, Computed };

// Shorthands of the notation.
constexpr int32_t kU = kValueUnsigned;
constexpr int32_t kS = kValueSigned;
constexpr int32_t kR = kValueReal;
constexpr int32_t kB = kValueBool;
constexpr uint8_t kOpt = kReadOptional;

struct TItem {
    TItemKind Kind = TItemKind::Entry;
    const char* Name = "-";
    int32_t Format = kFormatComputed;
    int32_t ValueType = kValueFiller;
    double Scale = 1.0;
    int32_t Decimals = 0;
    const char* Dependency = nullptr;
    uint32_t Flags = 0;
    uint32_t PollGroups = 0;   // 0: the head's
    uint8_t ReadFunction = 0;  // heads and stand-alone entries
    uint16_t Address = 0;      // heads and stand-alone entries
    int32_t SlowPeriod = 0;    // heads

    constexpr TItem X(double scale) const
    {
        TItem t = *this;
        t.Scale = scale;
        return t;
    }
    constexpr TItem Dec(int32_t decimals) const
    {
        TItem t = *this;
        t.Decimals = decimals;
        return t;
    }
    constexpr TItem Per(const char* factor) const
    {
        TItem t = *this;
        t.Dependency = factor;
        return t;
    }
    constexpr TItem P() const
    {
        TItem t = *this;
        t.Flags |= kFlagPersistent;
        return t;
    }
    constexpr TItem Groups(uint32_t groups) const
    {
        TItem t = *this;
        t.PollGroups = groups;
        return t;
    }
};

// A block of entries read together.
constexpr TItem Block(uint8_t fc, uint16_t address, uint32_t groups, int32_t slowPeriod = 0)
{
    TItem t;
    t.Kind = TItemKind::Block;
    t.ReadFunction = fc;
    t.Address = address;
    t.PollGroups = groups;
    t.SlowPeriod = slowPeriod;
    return t;
}
// Entries that follow stand alone: no block reads them, their names serve the pages.
constexpr TItem NeverRead()
{
    TItem t;
    t.Kind = TItemKind::NeverRead;
    return t;
}
// Entries that follow are computed by the pages: no register, no period.
constexpr TItem Computed()
{
    TItem t;
    t.Kind = TItemKind::Computed;
    return t;
}

constexpr TItem Bit(const char* name)
{
    TItem t;
    t.Name = name;
    t.Format = kFormatBit;
    t.ValueType = kB;
    return t;
}
constexpr TItem FillerBit()
{
    TItem t;
    t.Format = kFormatBit;
    return t;
}
constexpr TItem Skip(int registers)
{
    TItem t;
    t.Format = kFormatFillerBase + registers;
    return t;
}

constexpr TItem Reg(int32_t format, const char* name, int32_t valueType)
{
    TItem t;
    t.Name = name;
    t.Format = format;
    t.ValueType = valueType;
    return t;
}
constexpr TItem U16(const char* name, int32_t vt)
{
    return Reg(kFormatU16, name, vt);
}
constexpr TItem S16(const char* name, int32_t vt)
{
    return Reg(kFormatS16, name, vt);
}
constexpr TItem Sm16(const char* name, int32_t vt)
{
    return Reg(kFormatSm16, name, vt);
}
constexpr TItem U32(const char* name, int32_t vt)
{
    return Reg(kFormatU32, name, vt);
}
constexpr TItem S32(const char* name, int32_t vt)
{
    return Reg(kFormatS32, name, vt);
}
constexpr TItem Sm32(const char* name, int32_t vt)
{
    return Reg(kFormatSm32, name, vt);
}

// A stand-alone bit (under NeverRead) with its own read function, address and groups.
constexpr TItem Lone(const char* name, uint8_t fc, uint16_t address, uint32_t groups)
{
    TItem t = Bit(name);
    t.ReadFunction = fc;
    t.Address = address;
    t.PollGroups = groups;
    return t;
}
// A computed value (under Computed).
constexpr TItem Calc(const char* name, int32_t valueType)
{
    return Reg(kFormatComputed, name, valueType);
}

template <size_t... N>
constexpr auto Concat(const std::array<TItem, N>&... parts)
{
    std::array<TItem, (N + ...)> out{};
    size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + at), at += N), ...);
    return out;
}

template <size_t K>
constexpr size_t CountEntries(const std::array<TItem, K>& items)
{
    return static_cast<size_t>(
        std::count_if(items.begin(), items.end(), [](const TItem& t) { return t.Kind == TItemKind::Entry; }));
}

// A malformed table stops the compilation here (a throw is not a constant expression).
constexpr void Require(bool condition, const char* /*what*/)
{
    if (!condition)
        throw "register map notation";
}

template <const auto& Items>
constexpr auto BuildMap()
{
    constexpr size_t n = CountEntries(Items);
    std::array<TVariableDescriptor, n> out{};
    TItemKind mode = TItemKind::NeverRead;
    const TItem* head = nullptr;
    uint32_t cursor = 0;
    size_t headIndex = 0;
    size_t e = 0;
    for (const TItem& item : Items) {
        if (item.Kind != TItemKind::Entry) {
            mode = item.Kind;
            head = item.Kind == TItemKind::Block ? &item : nullptr;
            cursor = item.Address;
            headIndex = e;
            continue;
        }
        TVariableDescriptor& d = out[e];
        d.Name = item.Name;
        d.ValueType = item.ValueType;
        d.Decimals = item.Decimals;
        d.Scale = item.Scale;
        d.DataFormat = item.Format;
        d.Flags = item.Flags;
        d.Dependency = item.Dependency;
        switch (mode) {
        case TItemKind::Block: {
            const bool bitBlock = (head->ReadFunction & 0x7F) == 1 || (head->ReadFunction & 0x7F) == 2;
            Require(bitBlock == (item.Format == kFormatBit), "bits only in bit blocks");
            Require(item.Format != kFormatComputed, "no computed value inside a block");
            d.ReadFunction = head->ReadFunction;
            d.Register = static_cast<uint16_t>(cursor);
            cursor += bitBlock ? 1 : static_cast<uint32_t>(RegisterCount(item.Format));
            Require(cursor <= 0x10000, "block runs past the address space");
            d.PollGroups = item.PollGroups ? item.PollGroups : head->PollGroups;
            d.SlowPeriod = head->SlowPeriod;
            d.FastPeriod = 1;
            ++out[headIndex].BlockLength;
            break;
        }
        case TItemKind::NeverRead:
            Require(item.ReadFunction != 0, "a stand-alone entry names its read function");
            d.ReadFunction = item.ReadFunction;
            d.Register = item.Address;
            d.PollGroups = item.PollGroups;
            d.FastPeriod = 1;
            break;
        case TItemKind::Computed:
            Require(item.Format == kFormatComputed, "computed values have no register");
            d.ReadFunction = 0;
            break;
        default: break;
        }
        ++e;
    }
    return out;
}

}  // namespace regmap
