/*
 * Holds one module variable and moves its value between registers or coils, a typed number and
 * text. A read arrives through DecodeRegisters or DecodeBit in Value and Valid, and SetReadResult
 * records the outcome. A write starts with a SetWrite method, which fills ValueToWrite, and
 * EncodeRegisters or CoilValue turns that into what is sent. Register values are scaled both ways
 * by the factor variable behind Dependency, so a factor must have been read before its dependents
 * decode to a known value. LockedCopy and Snapshot take the owner's ValuesLock; the other methods
 * here take no lock themselves. The free functions supply poll groups and value ranges.
 */
#include "Variable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Clock.h"
#include "Module.h"

// While set, values count even when they are not Valid: CopyFrom copies them, and factors are
// applied without having been read.
bool OfflineEditing = false;

// The result is a bit mask, so one kind of data can ask for several groups at once. A kind without
// a case gives 0, meaning no group.
uint32_t FastPollGroups(TLiveData Data)
{
    switch (Data) {
    case TLiveData::BreakerState:
    case TLiveData::Position:
    case TLiveData::Contactor:
    case TLiveData::GenericStates:
    case TLiveData::PulseEnergy: return kPollStates;
    case TLiveData::Energy: return kPollEnergy;
    case TLiveData::Power:
    case TLiveData::VoltageCurrentFrequency: return kPollInstant;
    case TLiveData::Thd: return kPollThd;
    case TLiveData::Harmonics: return kPollHarmonics;
    // Its gauges show the phase and neutral currents beside the protection data.
    case TLiveData::ProtectionState: return kPollProtection | kPollInstant;
    case TLiveData::ProtectionSettings:
    case TLiveData::ProtectionAlarms:
    case TLiveData::ProtectionTrips: return kPollProtection;
    }
    return 0;
}

namespace {

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4), whatever the
// floating-point environment is set to.
double RoundHalfEven(double x)
{
    // The difference to the floor also works below zero: -2.5 has floor -3 and difference 0.5, and
    // as -3 is odd the result is -2. NaN and infinity fall through to the last line and stay
    // non-finite, which the callers test for.
    const double lower = std::floor(x);
    const double diff = x - lower;
    if (diff < 0.5)
        return lower;
    if (diff > 0.5)
        return lower + 1.0;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

// round(1 / scale) for integer variables; 0 when the scale gives no usable divisor (a scale above 2
// rounds to 0, a scale of 0 or a non-finite one to no number at all).
int64_t ScaleDivisor(double scale)
{
    // A scale of 0.1 gives 10 and 0.01 gives 100. A scale of exactly 2 gives 0.5, which rounds to
    // the even 0 and so is refused too.
    const double r = RoundHalfEven(1.0 / scale);
    if (!std::isfinite(r) || r == 0.0 || std::fabs(r) > 2147483647.0)
        return 0;
    return static_cast<int64_t>(r);
}

// A double to a 32-bit integer as C's conversion would, without its undefined cases: truncated
// toward zero, wrapped into 32 bits, and 0 when it is not a finite number.
uint32_t WrapToUInt32(double d)
{
    if (!std::isfinite(d))
        return 0;
    const double t = std::trunc(d);
    // The bound lies just under 2^63, so the cast to int64_t is defined. The second cast then
    // keeps the low 32 bits: -1.0 becomes 0xFFFFFFFF and 4294967297.0 becomes 1.
    if (std::fabs(t) >= 9.2e18)
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(t));
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The whole text as one number of type T; a leading '+' is accepted, anything left over is not.
template <typename T>
bool ParseWhole(std::string_view text, T& out)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    T value{};
    // from_chars ignores the locale and skips neither blanks nor a plus sign, hence the trimming
    // above. "1,5" fails for a double because the comma is left over, and "-1" fails for an
    // unsigned type. On failure out keeps its old value.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    out = value;
    return true;
}

}  // namespace

// The descriptor must not be null. WriteFunction is computed from the ReadFunction member, with
// the optional flag already masked off, so ReadFunction has to be declared before it in the class.
// Only coils and holding registers get a write function; the others get 0.
TVariable::TVariable(const TVariableDescriptor* descriptor, TModule* owner)
    : Descriptor(descriptor),
      ReadFunction(descriptor->ReadFunction & 0x7F),
      WriteFunction(ReadFunction == 1   ? 5
                    : ReadFunction == 3 ? 16
                                        : 0),
      Optional((descriptor->ReadFunction & kReadOptional) != 0),
      Owner(owner)
{
    // Due at once: the last read lies one whole period back.
    const int64_t period = std::max(descriptor->SlowPeriod, descriptor->FastPeriod);
    // Periods are in seconds, ticks in milliseconds cut to 32 bits. At 5000 ms with a 60 s period
    // the tick wraps to 4294912296, and an unsigned 32-bit subtraction still gives 60000 elapsed.
    // Comparing ticks with less-than would break this.
    LastReadTick = static_cast<uint32_t>(DefaultClock().MonotonicMs() - period * 1000);
}

// Does not look at Valid, so callers check that first. An unsigned value above INT32_MAX comes
// back negative with the same bits, and a real is truncated: 3.9 gives 3. The mask is applied
// last.
int32_t TVariable::AsInt(int32_t mask) const
{
    int32_t v = 0;
    switch (ValueType()) {
    case kValueUnsigned: v = static_cast<int32_t>(Value.UInt); break;
    case kValueSigned: v = Value.Int; break;
    case kValueReal: v = static_cast<int32_t>(WrapToUInt32(Value.Real)); break;
    case kValueBool: v = Value.Bool; break;
    default: break;
    }
    return v & mask;
}

// Goes through AsInt with all bits set, so the 32-bit pattern survives: 4000000000 passes through
// as a negative int and comes back unchanged.
uint32_t TVariable::AsUInt(uint32_t mask) const
{
    return static_cast<uint32_t>(AsInt(-1)) & mask;
}

double TVariable::AsFloat() const
{
    switch (ValueType()) {
    case kValueUnsigned: return Value.UInt;
    case kValueSigned: return Value.Int;
    case kValueReal: return Value.Real;
    case kValueBool: return Value.Bool;
    default: return 0.0;
    }
}

bool TVariable::AsBool() const
{
    switch (ValueType()) {
    case kValueUnsigned: return Value.UInt != 0;
    case kValueSigned: return Value.Int != 0;
    case kValueReal: return Value.Real != 0.0;
    case kValueBool: return Value.Bool != 0;
    default: return false;
    }
}

// Writes only the member that belongs to the type and leaves the flags to the caller. A double
// holds every 32-bit integer exactly, so integers lose nothing on the way. Storing -1 in an
// unsigned variable wraps to 4294967295.
void TVariable::Store(TVariableValue& target, int32_t valueType, double number)
{
    switch (valueType) {
    case kValueUnsigned: target.UInt = WrapToUInt32(number); break;
    case kValueSigned: target.Int = static_cast<int32_t>(WrapToUInt32(number)); break;
    case kValueReal: target.Real = number; break;
    case kValueBool: target.Bool = number != 0.0 ? 1 : 0; break;
    default: break;
    }
}

// The Set methods replace the current value and mark it known, without touching ReadStatus or the
// read tick.
void TVariable::SetInt(int32_t value)
{
    Store(Value, ValueType(), value);
    Valid = true;
}
void TVariable::SetUInt(uint32_t value)
{
    Store(Value, ValueType(), value);
    Valid = true;
}
void TVariable::SetFloat(double value)
{
    Store(Value, ValueType(), value);
    Valid = true;
}
void TVariable::SetBool(bool value)
{
    Store(Value, ValueType(), value ? 1.0 : 0.0);
    Valid = true;
}
// The SetWrite methods fill ValueToWrite only. Value goes on showing what was last read or set.
void TVariable::SetWriteInt(int32_t value)
{
    Store(ValueToWrite, ValueType(), value);
}
void TVariable::SetWriteUInt(uint32_t value)
{
    Store(ValueToWrite, ValueType(), value);
}
void TVariable::SetWriteFloat(double value)
{
    Store(ValueToWrite, ValueType(), value);
}
void TVariable::SetWriteBool(bool value)
{
    Store(ValueToWrite, ValueType(), value ? 1.0 : 0.0);
}

std::string TVariable::Format(std::string_view unit, std::string_view defaultText) const
{
    if (!Valid)
        return std::string(defaultText);
    // Large enough for the widest case: the biggest double has 309 digits before the point, and
    // sign, point and at most 17 decimals bring it to 328. The clamp on Decimals keeps that bound.
    char buf[400];
    std::to_chars_result r{buf, std::errc()};
    switch (ValueType()) {
    case kValueUnsigned: r = std::to_chars(buf, buf + sizeof buf, Value.UInt); break;
    case kValueSigned: r = std::to_chars(buf, buf + sizeof buf, Value.Int); break;
    case kValueReal:
        r = std::to_chars(buf, buf + sizeof buf, Value.Real, std::chars_format::fixed,
                          std::clamp(Descriptor->Decimals, 0, 17));
        break;
    case kValueBool: r = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(Value.Bool)); break;
    default: break;
    }
    std::string text(buf, r.ec == std::errc() ? r.ptr : buf);
    if (!text.empty() && !unit.empty()) {
        text += ' ';
        text += unit;
    }
    return text;
}

// Returns 1 when the whole text was accepted, otherwise 0 with Value unchanged. It fills Value,
// not ValueToWrite, and leaves Valid alone, so a variable that was unknown still formats as its
// default text afterwards.
int TVariable::Parse(std::string_view text)
{
    switch (ValueType()) {
    case kValueUnsigned: {
        uint32_t v;
        if (!ParseWhole(text, v))
            return 0;
        Value.UInt = v;
        return 1;
    }
    case kValueSigned: {
        int32_t v;
        if (!ParseWhole(text, v))
            return 0;
        Value.Int = v;
        return 1;
    }
    case kValueReal: {
        double v;
        // from_chars also accepts "inf" and "nan", which have to be refused separately.
        if (!ParseWhole(text, v) || !std::isfinite(v))
            return 0;
        Value.Real = v;
        return 1;
    }
    case kValueBool: {
        // Read as a number from 0 to 255 and stored as given, so "2" stays 2; words such as "true"
        // are refused.
        uint8_t v;
        if (!ParseWhole(text, v))
            return 0;
        Value.Bool = v;
        return 1;
    }
    default: return 0;
    }
}

void TVariable::CopyFrom(const TVariable& other)
{
    // An unknown source makes this variable unknown too, but its old Value stays in place.
    if (!OfflineEditing && !other.Valid) {
        Valid = false;
        return;
    }
    // Taken by the other's type and stored by this one's, so two variables of different types
    // cannot leave bytes of one representation to be read as the other.
    switch (other.ValueType()) {
    case kValueUnsigned: Store(Value, ValueType(), other.AsUInt()); break;
    case kValueSigned: Store(Value, ValueType(), other.AsInt()); break;
    case kValueReal: Store(Value, ValueType(), other.AsFloat()); break;
    case kValueBool: Store(Value, ValueType(), other.AsBool() ? 1.0 : 0.0); break;
    default: break;
    }
    Valid = true;
}

int TVariable::ByteSize() const
{
    return 2 * RegisterCount(Descriptor->DataFormat);
}

// Gives 1 when there is no factor, when it is not known, or when it is zero, so dividing by the
// result is always possible. It can be negative if the factor is.
int64_t TVariable::FactorDivisor() const
{
    if (Dependency && (OfflineEditing || Dependency->Valid)) {
        const int32_t g = Dependency->AsInt(-1);
        if (g != 0)
            return g;
    }
    return 1;
}

// Returns false only when the data is too short, and then changes nothing. True means the
// registers were dealt with, even if the value turned out unknown, so callers must still look at
// Valid. The available count is in bytes, not words.
bool TVariable::DecodeRegisters(std::span<const uint16_t> words, int available)
{
    const int size = ByteSize();
    if (available < size || words.size() * 2 < static_cast<size_t>(size))
        return false;
    // A factor that has not been read successfully makes the value unknown, since a wrong power of
    // ten would look plausible. A factor that was read but came back as "not available" passes
    // this test, and FactorDivisor then gives 1.
    if (Dependency && !OfflineEditing && !Dependency->Valid && Dependency->ReadStatus != 1) {
        Valid = false;
        return true;
    }
    const uint16_t w0 = size >= 2 ? words[0] : 0;
    const uint16_t w1 = size >= 4 ? words[1] : 0;
    int64_t raw = 0;
    bool valid = true;
    switch (Descriptor->DataFormat) {
    case kFormatU16:
        raw = w0;
        valid = w0 != kNotAvailable;
        break;
    case kFormatS16:
        raw = static_cast<int16_t>(w0);
        valid = w0 != kNotAvailable;
        break;
    // Sign and magnitude, not two's complement: 0x8005 is -5. Negative zero, 0x8000, is free to
    // serve as the marker.
    case kFormatSm16:
        raw = w0 & 0x7FFF;
        if (w0 & 0x8000)
            raw = -raw;
        valid = w0 != kNotAvailable;
        break;
    case kFormatU32:
        // High word first: 0x0001 and 0x86A0 make 100000. The marker of the 32-bit formats is
        // 0x8000 followed by a zero word, so 0x8000 with any other low word is a value.
        raw = (static_cast<uint32_t>(w0) << 16) | w1;
        valid = !(w0 == kNotAvailable && w1 == 0);
        break;
    case kFormatS32:
        raw = static_cast<int32_t>((static_cast<uint32_t>(w0) << 16) | w1);
        valid = !(w0 == kNotAvailable && w1 == 0);
        break;
    case kFormatSm32:
        raw = (static_cast<int64_t>(w0 & 0x7FFF) << 16) | w1;
        if (w0 & 0x8000)
            raw = -raw;
        valid = !(w0 == kNotAvailable && w1 == 0);
        break;
    default: valid = false; break;
    }
    if (!valid) {
        Valid = false;
        return true;
    }

    int64_t g = FactorDivisor();
    const double scale = Descriptor->Scale;
    switch (ValueType()) {
    case kValueUnsigned: {
        if (g <= 0)
            g = 1;
        // Integer types fold the scale into the divisor and divide once. With factor 10, scale 0.1
        // and raw 12345 the divisor is 100 and the value 123.
        if (scale != 1.0)
            g *= ScaleDivisor(scale);
        if (g <= 0 || g > 0xFFFFFFFFll) {
            Valid = false;  // no usable divisor: better unknown than a division by zero
            return true;
        }
        Value.UInt = static_cast<uint32_t>(raw) / static_cast<uint32_t>(g);
        break;
    }
    case kValueSigned: {
        if (scale != 1.0)
            g *= ScaleDivisor(scale);
        const int64_t raw32 = static_cast<int32_t>(static_cast<uint32_t>(raw));
        // Dividing INT32_MIN by -1 gives 2147483648, which does not fit the result. The 64-bit
        // quotient is therefore checked before it is narrowed.
        if (g == 0 || raw32 / g > INT32_MAX || raw32 / g < INT32_MIN) {
            Valid = false;
            return true;
        }
        Value.Int = static_cast<int32_t>(raw32 / g);
        break;
    }
    case kValueReal: {
        const bool signedRaw = Descriptor->DataFormat != kFormatU16 && Descriptor->DataFormat != kFormatU32;
        const double r = signedRaw ? static_cast<double>(raw) : static_cast<double>(static_cast<uint32_t>(raw));
        // No test for zero is needed here, as FactorDivisor does not return it. Raw 0x80FA in the
        // sign-and-magnitude format is -250; with factor 10 and scale 1 that gives -25.
        Value.Real = scale * r / static_cast<double>(g);
        break;
    }
    default: break;  // booleans keep their value
    }
    Valid = true;
    return true;
}

void TVariable::DecodeBit(bool bit)
{
    Valid = Descriptor->DataFormat == kFormatBit;
    if (Valid && ValueType() == kValueBool)
        Value.Bool = bit ? 1 : 0;
}

// The reverse of DecodeRegisters, taking ValueToWrite. Returns the number of registers filled, or
// 0 when the value cannot be sent; words is untouched in that case because all checks come before
// the first store.
int TVariable::EncodeRegisters(std::span<uint16_t> words) const
{
    const int count = RegisterCount(Descriptor->DataFormat);
    const int32_t format = Descriptor->DataFormat;
    // The range test relies on the register formats being numbered without gaps from kFormatU16 to
    // kFormatSm32.
    if (format < kFormatU16 || format > kFormatSm32 || words.size() < static_cast<size_t>(count))
        return 0;

    int64_t g = FactorDivisor();
    const double scale = Descriptor->Scale;
    int64_t raw = 0;
    switch (ValueType()) {
    case kValueUnsigned:
        if (g <= 0)
            g = 1;
        if (scale != 1.0)
            g *= ScaleDivisor(scale);
        if (g <= 0 || __builtin_mul_overflow(g, static_cast<int64_t>(ValueToWrite.UInt), &raw))
            return 0;
        break;
    case kValueSigned:
        if (scale != 1.0)
            g *= ScaleDivisor(scale);
        if (g == 0 || __builtin_mul_overflow(g, static_cast<int64_t>(ValueToWrite.Int), &raw))
            return 0;
        break;
    case kValueReal: {
        if (scale == 0.0)
            return 0;
        // Rounding matters because 0.3 / 0.1 comes out just below 3 and truncation would send 2.
        // The limit after it keeps the cast to int64_t defined.
        const double r = RoundHalfEven(static_cast<double>(g) * ValueToWrite.Real / scale);
        if (!std::isfinite(r) || std::fabs(r) > 4.0e18)
            return 0;
        raw = static_cast<int64_t>(r);
        break;
    }
    default: return 0;
    }

    // Refuse what the format cannot carry instead of cutting it to the register's width. The
    // marker 0x8000 itself stays writable: pages store it on purpose ("no mapping", "off").
    int64_t lo = 0, hi = 0;
    switch (format) {
    case kFormatU16:
        lo = 0;
        hi = 0xFFFF;
        break;
    case kFormatS16:
        lo = -0x8000;
        hi = 0x7FFF;
        break;
    case kFormatSm16:
        // One bit is the sign, so both ends have magnitude 0x7FFF. The two's complement format
        // above also reaches -0x8000, whose word is the marker.
        lo = -0x7FFF;
        hi = 0x7FFF;
        break;
    case kFormatU32:
        lo = 0;
        hi = 0xFFFFFFFFll;
        break;
    case kFormatS32:
        lo = INT32_MIN;
        hi = INT32_MAX;
        break;
    case kFormatSm32:
        lo = -0x7FFFFFFFll;
        hi = 0x7FFFFFFF;
        break;
    }
    if (raw < lo || raw > hi)
        return 0;

    const uint32_t bits = static_cast<uint32_t>(raw);
    switch (format) {
    case kFormatU16:
    case kFormatS16: words[0] = static_cast<uint16_t>(bits); break;
    case kFormatSm16:
        // Zero goes out as plain 0: 0x8000 would be the "not available" marker.
        words[0] = raw >= 0 ? static_cast<uint16_t>(raw) : static_cast<uint16_t>(-raw | 0x8000);
        break;
    case kFormatU32:
    case kFormatS32:
        words[0] = static_cast<uint16_t>(bits >> 16);
        words[1] = static_cast<uint16_t>(bits);
        break;
    case kFormatSm32: {
        // The magnitude is split into words first and the sign then set in the high one, so -1
        // goes out as 0x8000 and 0x0001.
        const uint32_t magnitude = static_cast<uint32_t>(raw >= 0 ? raw : -raw);
        words[0] = static_cast<uint16_t>((magnitude >> 16) | (raw < 0 ? 0x8000 : 0));
        words[1] = static_cast<uint16_t>(magnitude);
        break;
    }
    }
    return count;
}

// Meaningful for boolean variables only, because Store fills the Bool member for no other type.
bool TVariable::CoilValue() const
{
    return ValueToWrite.Bool != 0;
}

// Code 0 gives status 1, anything else status 2; DecodeRegisters relies on status 1 when it judges
// a factor. The tick moves on after a failure too, so the waiting time starts again. Valid and
// Value are left as they were.
void TVariable::SetReadResult(int32_t code)
{
    ReadResult = code;
    ReadStatus = code == 0 ? 1 : 2;
    LastReadTick = static_cast<uint32_t>(DefaultClock().MonotonicMs());
    if (ReadStatus == 1)
        ReadSinceLoopStart = true;
}

void TVariable::SetWriteResult(int32_t code)
{
    WriteResult = code;
    WriteStatus = code == 0 ? 1 : 2;
}

// The returned copy is made before the lock is released, so it cannot mix old and new fields as
// long as writers hold the same lock. Without an owner there is no lock to take.
TVariable TVariable::LockedCopy() const
{
    if (!Owner)
        return *this;
    std::lock_guard lock(Owner->ValuesLock);
    return *this;
}

namespace {

// The register format's raw range, scaled: an unsigned format up to its top bit's marker, or whole.
bool ScaledRegisterRange(const TVariableDescriptor& descriptor, bool wholeUnsigned, double& lo, double& hi)
{
    double rawLo = 0, rawHi = 0;
    switch (descriptor.DataFormat) {
    case kFormatU16: rawHi = wholeUnsigned ? 0xFFFF : 0x7FFF; break;
    case kFormatS16:
    case kFormatSm16:
        rawLo = -0x7FFF;
        rawHi = 0x7FFF;
        break;
    case kFormatU32: rawHi = wholeUnsigned ? 0xFFFFFFFFu : 0x7FFFFFFF; break;
    case kFormatS32:
    case kFormatSm32:
        rawLo = -0x7FFFFFFF;
        rawHi = 0x7FFFFFFF;
        break;
    default: return false;
    }
    // A scale that is zero or negative counts as 1, which keeps lo below hi. The factor is not
    // applied, so the range holds for a divisor of 1. When the format has no registers, lo and hi
    // stay unset.
    const double scale = descriptor.Scale > 0 ? descriptor.Scale : 1.0;
    lo = rawLo * scale;
    hi = rawHi * scale;
    return true;
}

}  // namespace

// The cautious range, which stops an unsigned register below its marker: 16 bits at scale 0.1 end
// at 3276.7.
bool RegisterLimits(const TVariableDescriptor& descriptor, double& lo, double& hi)
{
    return ScaledRegisterRange(descriptor, false, lo, hi);
}

// The full range: the same 16-bit register ends at 6553.5, with the marker's value 3276.8 inside
// it.
bool RegisterSpan(const TVariableDescriptor& descriptor, double& lo, double& hi)
{
    return ScaledRegisterRange(descriptor, true, lo, hi);
}

namespace {

// Min and Max are in the units shown to the user, after scaling, not in raw register counts.
struct TSettingRange {
    std::string_view Name;
    double Min, Max;
};

// The editors' own ranges, by variable name (each name belongs to one kind of setting in every model).
constexpr TSettingRange kSettingRanges[] = {
    // Outputs, breaker command and contactor: activation time and delay in seconds.
    {"Time 1", 0, 6000},
    {"Time 2", 0, 6000},
    {"Delay 1", 0, 6000},
    {"Delay 2", 0, 6000},
    {"Time Open", 0, 6000},
    {"Time Close", 0, 6000},
    {"Delay Open", 0, 6000},
    {"Delay Close", 0, 6000},
    {"Time", 0, 6000},
    {"Delay", 0, 6000},
    // Inputs: the alarm time of a link's trigger.
    {"Alarm time 1", 0, 6000},
    {"Alarm time 2", 0, 6000},
    {"Alarm time 3", 0, 6000},
    // Pulse counter: weights, and units as indexes of the unit list.
    {"Weight 1", 0, 10000000},
    {"Weight 2", 0, 10000000},
    {"Weight 3", 0, 10000000},
    {"Unit 1", 0, 24},
    {"Unit 2", 0, 24},
    {"Unit 3", 0, 24},
    // Measure: the current-transformer ratio; the measure event's hysteresis (%) and delay (s).
    {"CT Ratio", 1, 10000},
    {"Hysteresis Ev1", 0, 100},
    {"Delay Ev1", 0, 30000},
    // Contactor: the number of contacts.
    {"Contacts", 0, 4},
};

}  // namespace

bool SettingLimits(const TVariableDescriptor& descriptor, double& lo, double& hi)
{
    // A string_view must not be built from a null pointer, so a missing name is replaced by an
    // empty view.
    const std::string_view name = descriptor.Name ? std::string_view(descriptor.Name) : std::string_view();
    for (const TSettingRange& range : kSettingRanges) {
        if (range.Name != name)
            continue;
        lo = range.Min;
        hi = range.Max;
        // The register's whole span: an unsigned register carries its upper half too (a time of
        // 6000.0 s is the word 60000); only the "not available" word inside it is not a value.
        double registerLo = 0, registerHi = 0;
        if (RegisterSpan(descriptor, registerLo, registerHi)) {
            // The narrower bound wins on each side. "Weight 1" at scale 0.01 is cut from 10000000
            // to 655.35, while "Time 1" at scale 0.1 keeps its 6000 because the register reaches
            // 6553.5.
            lo = std::max(lo, registerLo);
            hi = std::min(hi, registerHi);
        }
        return true;
    }
    return false;
}

// Encodes the value and compares the words with the marker, so scale, factor and rounding are
// those of a real write. An unsigned 16-bit variable with scale 0.1 and no factor gives true for
// 3276.8, which becomes 0x8000. A value that cannot be encoded gives false, so range checks belong
// elsewhere.
bool IsNotAvailableValue(const TVariable& variable, double value)
{
    if (!variable.Descriptor)
        return false;
    const int count = RegisterCount(variable.Descriptor->DataFormat);
    if (count == 0 || variable.Descriptor->DataFormat == kFormatComputed)
        return false;
    // Works on a copy so that a write waiting in the original's ValueToWrite is not overwritten.
    TVariable probe = variable;
    probe.SetWriteFloat(value);
    uint16_t words[2] = {};
    if (probe.EncodeRegisters(words) == 0)
        return false;
    return words[0] == kNotAvailable && (count == 1 || words[1] == 0);
}

// Copies the value together with its read and write status, so a reader does not pair a new value
// with an old status. The lambda serves both paths, with the lock held around it when there is an
// owner.
TVariableSnapshot TVariable::Snapshot() const
{
    auto take = [this] {
        TVariableSnapshot snapshot;
        snapshot.Valid = Valid;
        snapshot.Value = Value;
        snapshot.ReadStatus = ReadStatus;
        snapshot.ReadResult = ReadResult;
        snapshot.WriteStatus = WriteStatus;
        snapshot.WriteResult = WriteResult;
        return snapshot;
    };
    if (!Owner)
        return take();
    std::lock_guard lock(Owner->ValuesLock);
    return take();
}
