#pragma once
// One Modbus datum of a module (TVariable) and its constant description (TVariableDescriptor):
// register data formats, decoding of register blocks and bits, encoding of writes, text forms.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TCommThread;
class TModule;

// Value types of a descriptor.
constexpr int32_t kValueFiller = 0;
constexpr int32_t kValueUnsigned = 1;
constexpr int32_t kValueSigned = 2;
constexpr int32_t kValueReal = 3;
constexpr int32_t kValueBool = 4;

// Register data formats; 8 to 17 are fillers of (format - 7) registers.
constexpr int32_t kFormatBit = 0;
constexpr int32_t kFormatU16 = 1;
constexpr int32_t kFormatS16 = 2;
constexpr int32_t kFormatSm16 = 3;  // sign and magnitude
constexpr int32_t kFormatU32 = 4;   // high word first
constexpr int32_t kFormatS32 = 5;
constexpr int32_t kFormatSm32 = 6;
constexpr int32_t kFormatComputed = 7;  // no register: set by the pages
constexpr int32_t kFormatFillerBase = 7;
constexpr int32_t kFormatFillerMax = 17;

// Poll groups of a descriptor; a module's fast-poll mask selects them with the same bits.
constexpr uint32_t kPollStates = 0x1;   // states, commands and pulse counters
constexpr uint32_t kPollInstant = 0x2;  // voltage, current, frequency, power
constexpr uint32_t kPollEnergy = 0x4;
constexpr uint32_t kPollThd = 0x8;
constexpr uint32_t kPollHarmonics = 0x10;
constexpr uint32_t kPollProtection = 0x20;
constexpr uint32_t kPollConfiguration = 0x100;
constexpr uint32_t kPollEvery = 0xFFFF;  // scale factors and the communication-error word
// What the grid view reads fast of its selected set: the states and commands, the measures and
// energies its callout shows.
constexpr uint32_t kPollGridCallout = kPollStates | kPollInstant | kPollEnergy;

// What a live page shows of a set, by the kind of data; FastPollGroups gives the poll groups its
// modules are read fast in while it is on screen.
enum class TLiveData {
    BreakerState,
    Position,
    Contactor,
    GenericStates,
    Energy,
    Power,
    VoltageCurrentFrequency,
    Thd,
    Harmonics,
    PulseEnergy,
    ProtectionState,
    ProtectionSettings,
    ProtectionAlarms,
    ProtectionTrips,
};
uint32_t FastPollGroups(TLiveData Data);

constexpr uint8_t kReadOptional = 0x80;  // bit 7 of the read function: a register a module may lack
constexpr uint32_t kFlagPersistent = 0x01;

// The "not available" marker of formats 1 to 3, and the high word of formats 4 to 6 (low word 0).
constexpr uint16_t kNotAvailable = 0x8000;

struct TVariableDescriptor {
    const char* Name = "-";
    int32_t ValueType = kValueFiller;
    int32_t Decimals = 0;
    double Scale = 1.0;
    uint8_t ReadFunction = 0;
    uint16_t Register = 0;
    int32_t DataFormat = kFormatComputed;
    int32_t BlockLength = 0;
    int32_t SlowPeriod = 0;
    uint32_t PollGroups = 0;
    int32_t FastPeriod = 0;
    int32_t DelayAfterWrite = 0;
    uint32_t Flags = 0;
    const char* Dependency = nullptr;
};

// Registers an entry of this format takes in a register block (bits and computed values take none).
constexpr int RegisterCount(int32_t format)
{
    if (format >= kFormatU16 && format <= kFormatSm16)
        return 1;
    if (format >= kFormatU32 && format <= kFormatSm32)
        return 2;
    if (format > kFormatFillerBase && format <= kFormatFillerMax)
        return format - kFormatFillerBase;
    return 0;
}

// The values a descriptor's register carries, scaled, short of the "not available" marker; false for
// bits and computed entries.
bool RegisterLimits(const TVariableDescriptor& descriptor, double& lo, double& hi);

// The whole span of a descriptor's register format, scaled: what a field can hand out (0 to 655.35
// for an unsigned 16-bit register in hundredths, whose "not available" marker 327.68 lies inside;
// a signed format's marker lies just below it); false for bits and computed entries.
bool RegisterSpan(const TVariableDescriptor& descriptor, double& lo, double& hi);

// The range of a setting the editors take as a number (a time, a delay, a pulse weight and unit, a
// current-transformer ratio, a contact count, a hysteresis): what the editor lets a user give, within
// the register's span (RegisterSpan; its "not available" word, which may lie inside, is no value: see
// IsNotAvailableValue). False for any other variable. A field or a file may hold more: the editors
// keep such a value as it is unless the user edits it.
bool SettingLimits(const TVariableDescriptor& descriptor, double& lo, double& hi);

class TVariable;
// The value would go out as the register's "not available" word (a time of 3276.8 s is the word
// 0x8000): the module would read it back as no value at all.
bool IsNotAvailableValue(const TVariable& variable, double value);

// While set (offline editing) values count as known without a field read.
extern bool OfflineEditing;

// The value of a variable; which member holds it follows the descriptor's value type. An empty
// initializer sets the widest member, so a real read before any store is 0 on every compiler (from the
// first member only the low four bytes were set).
union TVariableValue {
    uint32_t UInt;
    int32_t Int;
    double Real = 0.0;
    uint8_t Bool;
};

// What a page shows of a variable, taken at one moment.
struct TVariableSnapshot {
    bool Valid = false;
    TVariableValue Value{};
    int32_t ReadStatus = 0;
    int32_t ReadResult = 0;
    int32_t WriteStatus = 0;
    int32_t WriteResult = 0;
};

class TVariable {
public:
    TVariable(const TVariableDescriptor* descriptor, TModule* owner);

    const TVariableDescriptor* Descriptor;
    uint8_t ReadFunction;   // without the optional bit
    uint8_t WriteFunction;  // 5, 16 or 0 (cannot be written)
    bool Optional;
    TVariable* Dependency = nullptr;  // the scale-factor variable, set by the module
    TModule* Owner;
    bool Valid = false;
    TVariableValue Value{};
    bool ReadSinceLoopStart = false;
    int32_t ReadStatus = 0;  // 0 never read, 1 succeeded, 2 failed
    int32_t ReadResult = 0;
    uint32_t LastReadTick = 0;
    TVariableValue ValueToWrite{};
    int32_t WriteStatus = 0;  // 0 never written, 1 succeeded, 2 failed
    int32_t WriteResult = 0;

    // The value, validity and statuses as one consistent copy, safe while the live loop runs.
    TVariableSnapshot Snapshot() const;

    std::string_view Name() const { return Descriptor->Name; }
    int32_t ValueType() const { return Descriptor->ValueType; }

    int32_t AsInt(int32_t mask = -1) const;
    uint32_t AsUInt(uint32_t mask = 0xFFFFFFFFu) const;
    double AsFloat() const;
    bool AsBool() const;

    // Store a value by this variable's own value type (and make it valid).
    void SetInt(int32_t value);
    void SetUInt(uint32_t value);
    void SetFloat(double value);
    void SetBool(bool value);
    // The same into the value to write.
    void SetWriteInt(int32_t value);
    void SetWriteUInt(uint32_t value);
    void SetWriteFloat(double value);
    void SetWriteBool(bool value);

    // The value as text with its unit, or defaultText while it is not valid.
    std::string Format(std::string_view unit, std::string_view defaultText) const;
    // Reads the whole text (decimal point ".") as a value of the variable's type; returns the
    // number of fields converted (1, or 0 when the text is not such a number; the value then stays).
    int Parse(std::string_view text);
    void CopyFrom(const TVariable& other);

    int ByteSize() const;
    // words: the block's registers from this variable on; available: bytes left in the block.
    bool DecodeRegisters(std::span<const uint16_t> words, int available);
    void DecodeBit(bool bit);
    // The value to write laid out in registers; returns the number of words (0 when the value
    // does not fit the format or the variable has no registers).
    int EncodeRegisters(std::span<uint16_t> words) const;
    bool CoilValue() const;

    void SetReadResult(int32_t code);
    void SetWriteResult(int32_t code);

    // The live loop's due check: how many table entries to read from this one on, 0 when not due.
    int32_t IsDue(uint32_t fastPollMask, bool readOnce) const;
    // When the due check will next find it due, in the clock's milliseconds: nowMs when it is due,
    // kNeverDue when only a change (of the mask, of the read flag) can make it due.
    int64_t DueAtMs(uint32_t fastPollMask, bool readOnce, int64_t nowMs) const;
    static constexpr int64_t kNeverDue = INT64_MAX;
    // Masked writes: the mask's bits take the new value's, the others keep the last value read.
    // Without a thread the write goes through the project's pending-write slot and the running
    // live loop; with one it is made at once on that thread's client. True when it succeeded.
    bool WriteInt(int32_t value, int32_t mask = -1, TCommThread* thread = nullptr);
    bool WriteUInt(uint32_t value, uint32_t mask = 0xFFFFFFFFu, TCommThread* thread = nullptr);
    bool WriteFloat(double value, TCommThread* thread = nullptr);
    bool WriteBool(bool value, TCommThread* thread = nullptr);
    // Writes the current value by the value type.
    bool Write(TCommThread* thread = nullptr);

private:
    // A copy taken under the owner's values lock, safe while the live loop runs.
    TVariable LockedCopy() const;
    bool WriteMasked(uint32_t value, uint32_t mask, TCommThread* thread, bool asSigned);
    // Makes value the value to write and writes it.
    bool WriteValue(const TVariableValue& value, TCommThread* thread);
    // The scale-factor divisor: the dependency's value when it is known and not 0, else 1.
    int64_t FactorDivisor() const;
    static void Store(TVariableValue& target, int32_t valueType, double number);
};
