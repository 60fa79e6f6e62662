/*
 * Simulates a Modbus device, the Interface, and the modules behind it, so that a client can be
 * tested without hardware. A frame enters through the public Handle, which checks its CRC under
 * the mutex. The inner Handle then applies the pause rule and the fault rules, and Dispatch routes
 * the request by address: to the Interface, through it to a module, or to the registers of a
 * group. Sessions, links, names and register images live in Impl and carry over from one request
 * to the next. Requests that reach either Handle end in Finish, which writes the log and remembers
 * the request for the next pause check.
 */
#include "FieldSimulator.h"

#include "Clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

// Index
//   Text and calendar helpers
//   Interface clock
//   Simulator state (Impl)
//   Request handling: faults, dispatch
//   The Interface at 248 and at its Modbus address
//   Forwarding and the modules' own functions
//   Standard functions at the group addresses

namespace fieldsim {

// ---- Text and calendar helpers ----

std::vector<uint16_t> Utf8ToUtf16(const std::string& text)
{
    // A byte that starts no sequence, or whose sequence runs past the end of the text, becomes
    // U+FFFD and moves the index by one byte. So a text ending in E2 82, two thirds of a
    // three-byte character, gives two replacement units, and the loop still ends.
    std::vector<uint16_t> units;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < text.size()) {
            cp = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            length = 2;
        } else if ((c >> 4) == 0xE && i + 2 < text.size()) {
            // For example E2 82 AC gives 2 << 12, 2 << 6 and 0x2C, together 0x20AC, the euro sign.
            cp = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            length = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < text.size()) {
            cp = (c & 0x07u) << 18 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12 |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6 |
                 (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            length = 4;
        }
        i += length;
        // Code points above the 16-bit range need a surrogate pair. 0x1F600 less 0x10000 is
        // 0xF600; its upper part 0x3D gives D83D and its lower ten bits 0x200 give DE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            // A four-byte sequence can encode more than 0x10FFFF, which no surrogate pair can
            // hold, so such a value is replaced here as well.
            units.push_back(static_cast<uint16_t>(cp > 0xFFFF ? 0xFFFD : cp));
        }
    }
    return units;
}

// Reverses Utf8ToUtf16 for names that a client writes. A high surrogate is joined with the low one
// behind it, so D83D DE00 becomes 0x1F600 again; a surrogate without its partner becomes U+FFFD,
// because UTF-8 has no encoding for half a pair.
std::string Utf16ToUtf8(const std::vector<uint16_t>& units)
{
    std::string text;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            // The low surrogate was used up with the high one; without this step it would be read
            // again and add a U+FFFD.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            text += static_cast<char>(0xC0 | (cp >> 6));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            text += static_cast<char>(0xE0 | (cp >> 12));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (cp >> 18));
            text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return text;
}

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so that the leap day comes last and does not shift the months
    // before it. January and February therefore belong to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Division truncates towards zero, so negative years are
    // shifted first to round down; yoe then stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The month counts from March as 0, and the fraction 153/5 reproduces the pattern of 30 and 31
    // day months. The -3 is converted to unsigned and wraps, which still leaves m - 3. For
    // 2000-03-01, doy and doe are 0 and the result is 5 * 146097 - 719468 = 11017.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Undoes DaysFromCivil with the same March-based years and 400-year eras. Day 11017 becomes 730485
// after the shift, which is era 5 with day 0, and comes out as 2000-03-01.
void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing by 365. On the last day of an era,
    // 146096, they give 146096 - 100 + 4 - 1 = 145999 and thus year 399; without the last term the
    // result would be 400, a year outside the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February were counted in the March-based year before, so the calendar year is
    // one higher for them.
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// Checks the month before it is used as an index into the day table. The hour, minute and second
// are tested for their upper limits, which is enough for the bytes that InterfaceClock::Write
// takes from registers.
bool ValidDate(int y, int mo, int d, int h, int mi, int s)
{
    if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[mo - 1] + (mo == 2 && leap ? 1 : 0);
}

// Appends the low 16 bits, high byte first, as Modbus sends a word. Higher bits are dropped, so a
// caller can send a 32-bit value as two calls, the upper half first.
void Put16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// Reads two bytes without a range check; the caller must have made sure that at + 1 lies inside
// the buffer. This is why the handlers test the size of a request before they read its fields.
uint16_t Get16(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

// Reads eight bytes, high byte first, also without a range check. The module ids travel in this
// form, and Put64 writes the same order.
uint64_t Get64(const Bytes& b, size_t at)
{
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i)
        v = v << 8 | b[at + i];
    return v;
}

void Put64(Bytes& out, uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Builds a Modbus exception answer: the function code with its top bit set, then the code.
// Function 3 with code 2 becomes 83 02. Handle recognises a failed request by that top bit.
Bytes Exception(uint8_t function, uint8_t code)
{
    return {static_cast<uint8_t>(function | 0x80), code};
}

// Puts the table above the 16-bit address, so the same address in two tables gives two different
// keys in one map.
uint32_t Key(Table table, uint16_t address)
{
    return static_cast<uint32_t>(table) << 16 | address;
}

// The model-text field of a configuration record: "SL-ABCD" travels as A B C D 0 0 S L.
Bytes ModelTextField(const std::string& text)
{
    Bytes field;
    if (text.size() >= 3 && text[2] == '-') {
        const std::string rest = text.substr(3);
        field.assign(rest.begin(), rest.end());
        // The field has at least 8 bytes and an even length, because its size is sent in words.
        // "SL-ABCD" has four characters left, so max(8, 6) gives 8: four characters, two zeros,
        // then S and L. Seven characters left give 9, rounded up to 10, with one zero between.
        size_t size = std::max<size_t>(8, rest.size() + 2);
        size += size % 2;
        field.resize(size - 2, 0);
        field.push_back(static_cast<uint8_t>(text[0]));
        field.push_back(static_cast<uint8_t>(text[1]));
    } else {
        // A text without a dash in third place travels in its own order, with one zero byte added
        // when its length is odd. An empty text gives a field of no words.
        field.assign(text.begin(), text.end());
        if (field.size() % 2)
            field.push_back(0);
    }
    return field;
}

// Appends one record of the configuration table. The model text and the id each follow a byte with
// their length in words, so a record has no fixed size: with an 8-byte text it takes 24 bytes, and
// a longer text makes it longer. A reader must use the length bytes to find the next record.
void AppendRecord(Bytes& table, uint8_t configuration, uint8_t rotary, uint8_t group, uint16_t objectCode,
                  const std::string& modelText, uint64_t id)
{
    table.push_back(configuration);
    table.push_back(rotary);
    table.push_back(group);
    table.push_back(1);
    Put16(table, objectCode);
    const Bytes text = ModelTextField(modelText);
    table.push_back(static_cast<uint8_t>(text.size() / 2));
    table.insert(table.end(), text.begin(), text.end());
    // The id is 64 bits wide, hence four words.
    table.push_back(4);
    Put64(table, id);
}

Bytes VersionsAnswer(uint8_t function, const std::vector<Firmware>& scenarioFirmware)
{
    // A device without usable firmware still answers one record, with application version 0: an
    // answer without records is too short to be a versions answer.
    const std::vector<Firmware> none(1);
    // Both choices are const vectors that already exist, so the reference binds without a copy.
    // The stand-by vector has to live as long as this reference.
    const std::vector<Firmware>& firmware = scenarioFirmware.empty() ? none : scenarioFirmware;
    // A record is three 32-bit values, or six words, and the count is one byte. Two records give a
    // count of 12, and 42 records, with 252 words, are the most that fit.
    Bytes answer{function, 0x05, static_cast<uint8_t>(firmware.size() * 6)};
    for (const Firmware& f : firmware) {
        // The top byte carries the kind and the lower 24 bits the version. The masks keep a wider
        // version number from spilling into the kind or the byte above the other two values.
        const uint32_t values[3] = {static_cast<uint32_t>(f.kind) << 24 | (f.versionA & 0xFFFFFF),
                                    f.application & 0xFFFFFF, f.bootLoader & 0xFFFFFF};
        for (const uint32_t v : values) {
            Put16(answer, v >> 16);
            Put16(answer, v & 0xFFFF);
        }
    }
    return answer;
}

// ---- Interface clock ----

class InterfaceClock {
public:
    InterfaceClock(const ClockSetting& setup, const Clock& clock) : clock_(clock)
    {
        if (setup.kind == ClockSetting::Kind::Registers) {
            frozen_ = true;
            std::copy(std::begin(setup.registers), std::end(setup.registers), raw_);
            return;
        }
        if (setup.kind == ClockSetting::Kind::Now) {
            const TLocalTime now = clock.LocalNow();
            Set(now.Year, now.Month, now.Day, now.Hour, now.Minute, now.Second);
        } else {
            Set(setup.year, setup.month, setup.day, setup.hour, setup.minute, setup.second);
        }
    }

    // Returns three registers with two bytes each: year since 2000 and month, day and hour, minute
    // and second. 2024-03-05 14:07:09 reads as 1803, 050E, 0709 in hexadecimal.
    std::vector<uint16_t> Registers() const
    {
        if (frozen_)
            return {raw_[0], raw_[1], raw_[2]};
        // The elapsed time comes from the monotonic clock, so a change of the computer's own time
        // does not move the simulated clock. Parts of a second are cut off.
        const int64_t seconds = baseSeconds_ + (clock_.MonotonicMs() - baseMs_) / 1000;
        int64_t days = seconds / 86400;
        int64_t rest = seconds % 86400;
        // Division truncates towards zero, so a time before 1970 leaves a negative rest. One
        // second before the epoch becomes day -1 and 86399 seconds, which is 23:59:59 of the day
        // before.
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        int y = 0;
        unsigned m = 0, d = 0;
        CivilFromDays(days, y, m, d);
        const auto h = static_cast<unsigned>(rest / 3600), mi = static_cast<unsigned>(rest / 60 % 60),
                   s = static_cast<unsigned>(rest % 60);
        // The year has one byte, so it repeats after 256 years: 2255 is FF and 2256 would read as
        // 00.
        return {static_cast<uint16_t>(((y - 2000) & 0xFF) << 8 | m), static_cast<uint16_t>(d << 8 | h),
                static_cast<uint16_t>(mi << 8 | s)};
    }

    // A valid date sets the clock running from it; anything else is kept as written, frozen.
    void Write(const uint16_t regs[3])
    {
        // The year byte is an offset from 2000, so what can be written runs from 2000 to 2255, and
        // Registers gives the same byte back.
        const int y = 2000 + (regs[0] >> 8), mo = regs[0] & 0xFF, d = regs[1] >> 8, h = regs[1] & 0xFF,
                  mi = regs[2] >> 8, s = regs[2] & 0xFF;
        if (ValidDate(y, mo, d, h, mi, s)) {
            Set(y, mo, d, h, mi, s);
        } else {
            frozen_ = true;
            std::copy(regs, regs + 3, raw_);
        }
    }

private:
    // Both base values are taken together, so the clock shows the given second now and counts on
    // from it. Clearing the frozen flag lets a valid write restart a clock that an invalid one had
    // stopped. The date must be valid already; nothing is checked here.
    void Set(int y, int mo, int d, int h, int mi, int s)
    {
        frozen_ = false;
        baseSeconds_ =
            DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
        baseMs_ = clock_.MonotonicMs();
    }

    const Clock& clock_;
    bool frozen_ = false;
    uint16_t raw_[3] = {0, 0, 0};
    int64_t baseSeconds_ = 0;
    int64_t baseMs_ = 0;
};

constexpr uint16_t kClockRegister = 0x0090;
constexpr uint16_t kAlarmRegister = 0x2500;
// The log takes the addresses 0x2500 to 0x2563. With five registers for an entry that is room for
// 20 entries.
constexpr uint16_t kAlarmCount = 100;
constexpr size_t kAlarmEntryRegisters = 5;
constexpr uint8_t kAlreadyInSession = 0x10;

}  // namespace

// ---- Simulator state ----

struct FieldSimulator::Impl {
    // Keeps the scenario's description beside the state that requests change. Group names and
    // firmware records are the exception: they are changed inside setup itself.
    struct Module {
        ModuleDescription setup;
        ModuleState state;
        // An address missing here does not exist for the client, and reading it ends in exception
        // 2. A stored 0 is a different thing: the register exists and holds zero.
        std::map<uint32_t, uint16_t> image;  // table << 16 | address -> value; present addresses only
    };
    // Joins a rule with the number of requests it has matched so far, from which FindFault decides
    // when the rule takes effect.
    struct FaultState {
        FaultRule setup;
        int matches = 0;
    };
    // What one request does beyond its answer.
    struct Context {
        RequestRecord* record = nullptr;
        const FaultRule* fault = nullptr;
        // Set where a fault changes the content of an otherwise regular answer. Handle then counts
        // the request as failed, although its function code looks like success.
        bool failedByFault = false;
        // A link request accepted by one of the modules it names: mode, id 1, id 2.
        std::optional<std::tuple<uint8_t, uint64_t, uint64_t>> link;
    };

    // The members that requests can change, such as address, names and links, are copied out of
    // the scenario here. The start time is taken once, and the live values of the modules are
    // counted from it.
    Impl(Scenario s, Clock& c) : clock(c), scenario(std::move(s)), interfaceClock(scenario.interface.clock, c)
    {
        interfaceAddress = scenario.interface.address;
        interfaceNames = scenario.interface.groupNames;
        links = scenario.links;
        startMs = clock.MonotonicMs();
        for (const FaultRule& f : scenario.faults)
            faults.push_back({f, 0});
        for (const ModuleDescription& setup : scenario.modules) {
            Module m;
            m.setup = setup;
            m.state.type = setup.type;
            m.state.objectCode = setup.objectCode;
            m.state.id = setup.id;
            m.state.group = setup.group;
            m.state.configuration = setup.configuration;
            m.state.dipSwitches[0] = setup.dipSwitches[0];
            m.state.dipSwitches[1] = setup.dipSwitches[1];
            m.state.led = setup.led;
            BuildImage(m);
            modules.push_back(std::move(m));
        }
    }

    // Builds the register image from the ranges of the module's current model. It runs at the
    // start and again when a dip-switch configuration changes the model; then addresses that both
    // models have keep their value, and new ones begin at the scenario's value or at 0.
    static void BuildImage(Module& m)
    {
        std::map<uint32_t, uint16_t> old = std::move(m.image);
        // A map that was moved from is valid, but its content is not specified, so it is emptied
        // before it is filled again.
        m.image.clear();
        const ModelTypeInfo* info = FindModelType(m.state.type);
        for (const RegisterRange& r : info ? info->ranges : std::vector<RegisterRange>{}) {
            // A block can be left out if the model marks it optional and the scenario names it by
            // table and start address. Naming a block that is not optional has no effect.
            const bool absent =
                r.optional && std::any_of(m.setup.absent.begin(), m.setup.absent.end(), [&](const AbsentBlock& a) {
                    return a.table == r.table && a.start == r.start;
                });
            if (absent)
                continue;
            // The counter is 32 bits wide, because a range that reaches address 0xFFFF would make
            // a 16-bit counter wrap to 0 and run on without end.
            for (uint32_t a = r.start; a < static_cast<uint32_t>(r.start) + r.count && a <= 0xFFFF; ++a) {
                const uint32_t key = Key(r.table, static_cast<uint16_t>(a));
                const auto it = old.find(key);
                m.image[key] = it != old.end() ? it->second : 0;
            }
        }
        // Scenario values are applied last. On the first build the old image is empty, so they all
        // go in, even at addresses outside the model's ranges. On a rebuild a value is skipped
        // where the address was there before and still is, so what a client has written survives
        // the change of model.
        for (const auto& [table, values] : m.setup.registers)
            for (const auto& [address, value] : values)
                if (!old.count(Key(table, address)) || !m.image.count(Key(table, address)))
                    m.image[Key(table, address)] = value;
    }

    // ---- Request handling ----

    static bool Matches(const FaultRule& f, const RequestRecord& r)
    {
        if (f.slave && *f.slave != r.slave)
            return false;
        if (f.function && *f.function != r.function)
            return false;
        if (f.sub && static_cast<int>(*f.sub) != r.sub)
            return false;
        if (f.innerFunction && static_cast<int>(*f.innerFunction) != r.innerFunction)
            return false;
        if (f.innerSub && static_cast<int>(*f.innerSub) != r.innerSub)
            return false;
        return true;
    }

    // Counts the request for each rule it matches, even when an earlier rule has already been
    // chosen, so the counts do not depend on which rule wins. The first rule in the list that is
    // due is returned. The pointer leads into the faults vector and holds until that vector
    // changes, which the mutex prevents during a request.
    const FaultRule* FindFault(const RequestRecord& r)
    {
        const FaultRule* hit = nullptr;
        for (FaultState& f : faults) {
            if (f.setup.kind == FaultKind::IgnoreBroadcast || !Matches(f.setup, r))
                continue;
            ++f.matches;
            // With occurrence 2 and times 3 the rule takes effect on the second, third and fourth
            // match, since 2 + 3 = 5 is the first count past the end. With times 0 it has no end.
            const bool fires = f.matches >= f.setup.occurrence &&
                               (f.setup.times == 0 || f.matches < f.setup.occurrence + f.setup.times);
            if (fires && !hit)
                hit = &f.setup;
        }
        return hit;
    }

    // This kind of rule is left out of FindFault, because it concerns one module and not the whole
    // request. It has no count: while it is in the list, the module with that id skips broadcasts.
    bool IgnoresBroadcast(const Module& m) const
    {
        return std::any_of(faults.begin(), faults.end(), [&](const FaultState& f) {
            return f.setup.kind == FaultKind::IgnoreBroadcast && f.setup.module == m.state.id;
        });
    }

    // Takes one request from frame to reply. It needs a frame of at least four bytes with a
    // correct CRC, which the public Handle has checked. An empty reply means silence. Each way out
    // goes through Finish, so that silent and failed requests are logged too and count for the
    // next pause.
    Reply Handle(const Bytes& frame, int64_t arrival, int64_t earliest)
    {
        RequestRecord record;
        record.timeMs = arrival;
        record.earliestMs = earliest;
        record.request = frame;
        record.slave = frame[0];
        // Drops the address in front and the two CRC bytes at the end. What remains begins with
        // the function code, and the offsets in the handlers count from there.
        const Bytes pdu(frame.begin() + 1, frame.end() - 2);
        record.function = pdu.empty() ? 0 : pdu[0];
        const bool vendor = record.function == 0x42 || (record.function >= 0x64 && record.function <= 0x6B);
        if (vendor && pdu.size() > 1)
            record.sub = pdu[1];
        // A forwarded request carries the group at byte 4, the object code at 5 and 6, and the
        // module's own request from byte 8. Group 0 with object code 0 addresses every module at
        // once.
        if (record.function == 0x42 && pdu.size() >= 8) {
            record.broadcast = pdu[4] == 0 && Get16(pdu, 5) == 0;
            if (pdu.size() > 8)
                record.innerFunction = pdu[8];
            if (pdu.size() > 9)
                record.innerSub = pdu[9];
        }

        // A device still busy after a broadcast or a failed request does not take the next request
        // that comes before the client's pause is over: it stays silent, as a real one would.
        GapViolation early;
        record.tooSoon = previous && ViolatesGap(*previous, record, pauseSlackMs, early);
        // A request refused as busy ends before FindFault, so it does not use up an occurrence of
        // a fault rule, and it changes nothing in the device. In lenient mode it is answered but
        // stays marked as too soon.
        if (record.tooSoon && !lenient) {
            record.outcome = "busy";
            record.failed = true;
            Finish(record);
            return {};
        }

        Context ctx;
        ctx.record = &record;
        ctx.fault = FindFault(record);
        record.faulted = ctx.fault != nullptr;
        // Without a fault the kind has no meaning; the value is a filler, and each use of it below
        // first asks whether there is a fault.
        const FaultKind kind = ctx.fault ? ctx.fault->kind : FaultKind::Silence;
        Reply reply;

        if (ctx.fault && (kind == FaultKind::Silence || kind == FaultKind::Disappear)) {
            record.outcome = kind == FaultKind::Silence ? "fault silence" : "fault disappear";
            record.failed = true;
            reply.disappear = kind == FaultKind::Disappear;
            Finish(record);
            return reply;
        }

        std::optional<Bytes> answer;
        if (pdu.empty()) {
            answer = std::nullopt;
        } else if (ctx.fault &&
                   (kind == FaultKind::Exception || (kind == FaultKind::ModuleException && record.function != 0x42))) {
            if (Addressed(record.slave))
                answer = Exception(record.function, static_cast<uint8_t>(ctx.fault->value));
        } else {
            answer = Dispatch(record.slave, pdu, ctx);
        }

        if (!answer) {
            record.outcome = "silent";
            record.failed = true;
            Finish(record);
            return reply;
        }

        Bytes& a = *answer;
        if (a[0] & 0x80) {
            record.failed = true;
            char text[40];
            std::snprintf(text, sizeof text, "exception 0x%02X", a.size() > 1 ? a[1] : 0);
            // For a forwarded answer the outer function code shows success, and the module's own
            // answer starts at byte 8. A top bit set there means that the module refused, with its
            // code in byte 9.
            record.outcome = text;
        } else if (a[0] == 0x42 && a.size() > 9 && (a[8] & 0x80)) {
            record.failed = true;
            char text[40];
            std::snprintf(text, sizeof text, "module exception 0x%02X", a[9]);
            record.outcome = text;
        } else {
            record.outcome = "answer";
        }
        if (ctx.failedByFault)
            record.failed = true;

        uint8_t slave = record.slave;
        bool badCrc = false;
        if (ctx.fault) {
            // These kinds spoil the answer and not the request: Dispatch has run by now, so a
            // write has taken effect although the client gets no usable confirmation. This is the
            // case a client meets when an answer is damaged on the line.
            switch (kind) {
            case FaultKind::WrongSlave: slave = static_cast<uint8_t>(slave + 1); break;
            // Clears the exception bit and flips one other bit, so the code differs from the one
            // asked for and still looks like a normal answer: 03 becomes 23.
            case FaultKind::WrongFunction: a[0] = static_cast<uint8_t>((a[0] & 0x7F) ^ 0x20); break;
            case FaultKind::Short:
                // Cuts the given number of bytes from the end and keeps at least one. The CRC is
                // computed afterwards, so the client receives a frame with a correct CRC and too
                // little content.
                a.resize(a.size() > static_cast<size_t>(ctx.fault->value) ? a.size() - ctx.fault->value : 1);
                break;
            case FaultKind::BadCrc: badCrc = true; break;
            default: break;
            }
            if (kind == FaultKind::WrongSlave || kind == FaultKind::WrongFunction || kind == FaultKind::Short ||
                kind == FaultKind::BadCrc) {
                record.failed = true;
                record.outcome = "fault " + FaultName(kind);
            }
        }
        Bytes out = MakeFrame(slave, a);
        // Flipping every bit of the last byte makes sure the CRC differs from the right one,
        // whatever it was.
        if (badCrc)
            out.back() ^= 0xFF;
        record.answer = out;

        // A late or slow answer is a right answer: whether it came in time the client's clock says (a
        // test's clock may wait for it). Counted failed, it would ask a pause of a client that took it.
        if (ctx.fault && kind == FaultKind::Late) {
            reply.chunks.push_back({ctx.fault->value, out});
            record.outcome += " late " + std::to_string(ctx.fault->value) + " ms";
        } else if (ctx.fault && kind == FaultKind::Chunked) {
            // The value is the size of a piece, and the gap is the wait before every piece but the
            // first. An 8-byte answer with size 3 goes out as 3, 3 and 2 bytes.
            const auto size = static_cast<size_t>(ctx.fault->value);
            for (size_t at = 0; at < out.size(); at += size)
                reply.chunks.push_back(
                    {at ? ctx.fault->gapMs : 0,
                     Bytes(out.begin() + static_cast<std::ptrdiff_t>(at),
                           out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), at + size)))});
            record.outcome += " chunked";
        } else {
            reply.chunks.push_back({0, out});
        }
        Finish(record);
        return reply;
    }

    static std::string FaultName(FaultKind kind)
    {
        switch (kind) {
        case FaultKind::BadCrc: return "bad_crc";
        case FaultKind::WrongSlave: return "wrong_slave";
        case FaultKind::WrongFunction: return "wrong_function";
        case FaultKind::Short: return "short";
        default: return "other";
        }
    }

    // Closes a request: marks it when it came too soon, remembers it as the previous one, and logs
    // it. The record is moved into the log, so the caller must not use it afterwards. Frames that
    // were corrupt come here directly, and this is where their pause is checked.
    void Finish(RequestRecord& record)
    {
        // A simulator left running for hours under a polling client keeps the newest records only.
        if (log.size() >= kLogLimit) {
            // At 200000 records the older half is erased in one go, which avoids moving the whole
            // log for each new request. The number dropped is kept, so the index in a violation
            // message goes on counting past the erased records.
            log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(kLogLimit / 2));
            droppedRecords += kLogLimit / 2;
        }
        GapViolation v;
        record.tooSoon = previous && ViolatesGap(*previous, record, pauseSlackMs, v);
        // Copied before the record is moved away below. The frames are cleared to keep the copy
        // small.
        previous = record;
        previous->request.clear();
        previous->answer.clear();
        if ((record.sessionViolation || record.tooSoon) && violations.size() < kViolationLimit)
            violations.push_back(record);
        log.push_back(std::move(record));
        // The sink runs while the simulator's mutex is held. It must not call a method of the
        // simulator, since the mutex is not recursive.
        if (sink) {
            sink(FormatRecord(log.back()));
            if (log.back().tooSoon) {
                v.index = log.size() - 1 + droppedRecords;
                sink(FormatViolation(v));
            }
        }
    }

    bool HasGroup(uint8_t group) const
    {
        return std::any_of(modules.begin(), modules.end(), [&](const Module& m) { return m.state.group == group; });
    }

    // Whether a device answers at this address at all.
    bool Addressed(uint8_t slave) const
    {
        return slave == kServiceAddress || slave == interfaceAddress || (slave >= 1 && slave <= 247 && HasGroup(slave));
    }

    // Routes a request by address, and the order of the tests decides. The service address comes
    // first, then the Interface's own address, then the groups. The Interface may share its
    // address with a group: function 0x42 and the alarm registers then belong to the Interface,
    // and other functions go on to the modules of the group.
    std::optional<Bytes> Dispatch(uint8_t slave, const Bytes& pdu, Context& ctx)
    {
        const uint8_t fc = pdu[0];
        // Standard requests of the wrong size are refused before any field of them is read.
        const bool badSize = (fc >= 1 && fc <= 6 && pdu.size() != 5) || ((fc == 15 || fc == 16) && pdu.size() < 6);
        if (badSize)
            return Addressed(slave) ? std::optional<Bytes>(Exception(fc, 3)) : std::nullopt;
        if (slave == kServiceAddress)
            return ServiceAddress(pdu, ctx);
        if (slave == interfaceAddress) {
            if (fc == 0x42)
                return Forward(pdu, ctx);
            // The start address alone decides that a read belongs to the alarm log. Whether its
            // end also fits is checked in AlarmLog, so a read that runs past the log is refused
            // there and not passed to a module.
            if (fc == 4 && Get16(pdu, 1) >= kAlarmRegister && Get16(pdu, 1) < kAlarmRegister + kAlarmCount)
                return AlarmLog(pdu);
            if (!HasGroup(slave))
                return Exception(fc, fc == 4 ? 2 : 1);
        }
        if (slave >= 1 && slave <= 247 && HasGroup(slave))
            return Group(slave, pdu);
        return std::nullopt;  // nobody there; broadcasts (0) stay silent too
    }

    // ---- The Interface ----

    // Sessions are entered in order: the service session first, then the others; leaving the service
    // session leaves them all. Leaving is always acknowledged: a job leaves also when entering failed.
    std::optional<Bytes> SessionRequest(uint32_t& sessions, uint32_t bit, const Bytes& pdu, const char* code,
                                        Context& ctx, bool* programming = nullptr)
    {
        const uint8_t fc = pdu[0];
        if (pdu[1] == 1) {
            if (pdu.size() != 2)
                return Exception(fc, 3);
            if (bit == kService) {
                sessions = 0;
                if (programming)
                    *programming = false;
            } else {
                sessions &= ~bit;
            }
            return Bytes{fc, 1};
        }
        const size_t expected = code ? 6 : 2;
        // The length is tested first, so the comparison reads four bytes only when they are there.
        if (pdu.size() != expected || (code && std::memcmp(pdu.data() + 2, code, 4) != 0))
            return Exception(fc, 3);
        // Entering twice is refused with a code of its own. This is tested before the order of
        // sessions, so the client can tell an open session from a request that gets no answer.
        if (sessions & bit)
            return Exception(fc, kAlreadyInSession);
        if (bit != kService && !(sessions & kService) && !Tolerates(ctx))
            return std::nullopt;
        sessions |= bit;
        return Bytes{fc, 0};
    }

    // A request needs the service session and its own; outside them the device does not answer (it
    // does not understand the request then). The lenient mode answers anyway; the log marks it still.
    bool Allowed(uint32_t sessions, uint32_t needed, Context& ctx)
    {
        return (sessions & (needed | kService)) == (needed | kService) || Tolerates(ctx);
    }

    // A request outside its session: marked, and let through only in the lenient mode.
    bool Tolerates(Context& ctx)
    {
        ctx.record->sessionViolation = true;
        return lenient;
    }

    // Builds the table anew from the present state, so an address or configuration changed by a
    // request shows up in the next read. The Interface's record comes first, and the modules
    // follow in the order of the scenario.
    Bytes ConfigurationTable() const
    {
        Bytes table;
        const InterfaceDescription& i = scenario.interface;
        AppendRecord(table, 0, i.rotary, interfaceAddress, i.objectCode, i.modelText, i.id);
        for (const Module& m : modules)
            AppendRecord(table, m.state.configuration, m.setup.rotary, m.state.group, m.state.objectCode,
                         m.setup.modelText, m.state.id);
        return table;
    }

    // Writes 16 bytes for each link, the two ids in the order in which they were linked.
    Bytes LinkTable() const
    {
        Bytes table;
        for (const LinkPair& l : links) {
            Put64(table, l.id1);
            Put64(table, l.id2);
        }
        return table;
    }

    // Answers one page of a table. The table is passed by value, so the faults can empty or
    // lengthen it without touching the device's state. Pages count from 1, and each answer names
    // the total number of pages, from which the client knows when to stop.
    Bytes PagedTable(const Bytes& pdu, Bytes table, Context& ctx)
    {
        const uint8_t sub = pdu[1];
        if (pdu.size() != 4 || pdu[2] != 0)
            return Exception(0x68, 3);
        const size_t pageBytes = static_cast<size_t>(scenario.pageWords) * 2;
        bool oversize = false;
        if (ctx.fault && ctx.fault->kind == FaultKind::Empty)
            table.clear();
        if (ctx.fault && ctx.fault->kind == FaultKind::Oversize) {
            oversize = true;
            table.resize(std::max(table.size(), static_cast<size_t>(ctx.fault->value) & ~size_t{1}), 0);
        }
        // Rounded up, with at least one page so that an empty table can be answered with zero
        // words, and at most 255, as the count is one byte. With 200 bytes a page, 450 bytes make
        // 3 pages, and the last holds 50 bytes, or 25 words.
        const size_t count = std::min<size_t>(255, std::max<size_t>(1, (table.size() + pageBytes - 1) / pageBytes));
        const size_t page = pdu[3];
        if (page == 0 || page > count)
            return Exception(0x68, 2);
        const size_t from = (page - 1) * pageBytes;
        const size_t to = std::min(table.size(), from + pageBytes);
        uint8_t status = 1;
        uint8_t number = static_cast<uint8_t>(page);
        if (ctx.fault && ctx.fault->kind == FaultKind::Status) {
            status = static_cast<uint8_t>(ctx.fault->value);
            ctx.failedByFault = true;
        }
        if (ctx.fault && ctx.fault->kind == FaultKind::PageMismatch) {
            number = static_cast<uint8_t>(page + 1);
            ctx.failedByFault = true;
        }
        // A client with an 8192-byte buffer must give up on the page that would overflow it.
        if (oversize && page * pageBytes > 8192)
            ctx.failedByFault = true;
        Bytes answer{0x68, sub, status, number, static_cast<uint8_t>(count), static_cast<uint8_t>((to - from) / 2)};
        answer.insert(answer.end(), table.begin() + static_cast<std::ptrdiff_t>(from),
                      table.begin() + static_cast<std::ptrdiff_t>(to));
        return answer;
    }

    // Reads or writes the name of one group in the given map, which belongs to the Interface or to
    // a module; the caller has checked the session. Names are stored as UTF-8 and travel as UTF-16
    // words.
    Bytes GroupNameRequest(GroupNames& names, const Bytes& pdu, Context& ctx)
    {
        const uint8_t fc = pdu[0];
        if (pdu[1] == 0x08) {
            if (pdu.size() != 4 || pdu[2] != 0)
                return Exception(fc, 3);
            const auto it = names.find(pdu[3]);
            const std::vector<uint16_t> units = Utf8ToUtf16(it != names.end() ? it->second : std::string());
            // The word count includes the group word in front and the zero word at the end. A name
            // of four characters gives 6, and a group without a name gives 2. Longer names are cut
            // at 120 characters' worth of units, so the answer stays at 247 bytes.
            const size_t n = std::min<size_t>(units.size(), 120) + 2;
            Bytes answer{fc, 0x08, static_cast<uint8_t>(n), 0, pdu[3]};
            for (size_t k = 0; k + 2 < n; ++k)
                Put16(answer, units[k]);
            const bool noTerminator = ctx.fault && ctx.fault->kind == FaultKind::NoTerminator;
            Put16(answer, noTerminator ? 0x0041 : 0);
            if (noTerminator)
                ctx.failedByFault = true;
            return answer;
        }
        // Write: 07, word count, 00 group, the characters, a zero word.
        const size_t n = pdu.size() >= 3 ? pdu[2] : 0;
        // The order of the tests matters: with a count of at least 2 and the matching size, the
        // request has seven bytes or more, so the reads that follow stay inside it.
        if (n < 2 || pdu.size() != 3 + 2 * n || pdu[3] != 0 || Get16(pdu, pdu.size() - 2) != 0)
            return Exception(fc, 3);
        std::vector<uint16_t> units;
        // Byte 5 is the first character, and the bound leaves out the closing zero word. A count
        // of 6 means 15 bytes, and the loop takes the words at 5, 7, 9 and 11. An empty name is
        // stored as an empty text and not removed.
        for (size_t k = 5; k + 2 < pdu.size(); k += 2)
            units.push_back(Get16(pdu, k));
        names[pdu[4]] = Utf16ToUtf8(units);
        return {fc, 0x07};
    }

    // Answers requests to the Interface's service address. In each case a break leads to exception
    // 1 at the end, for a function or sub-function the Interface does not have. What the device
    // lacks is refused before the session is looked at; a request outside its session gets silence
    // instead.
    std::optional<Bytes> ServiceAddress(const Bytes& pdu, Context& ctx)
    {
        const uint8_t fc = pdu[0];
        const InterfaceDescription& setup = scenario.interface;
        const bool session = pdu.size() >= 2 && (pdu[1] == 0 || pdu[1] == 1);
        switch (fc) {
        case 0x64:
            if (session)
                return SessionRequest(interfaceSessions, kService, pdu, nullptr, ctx);
            break;
        case 0x67:
            if (session)
                return SessionRequest(interfaceSessions, kConfiguration, pdu, nullptr, ctx);
            if (pdu.size() >= 2 && (pdu[1] == 0x07 || pdu[1] == 0x08)) {
                // As for the modules: only a type that stores names (the model table's flag) has them.
                const ModelTypeInfo* type = FindModelType(setup.type);
                if (!setup.holdsGroupNames || !type || !(type->flags & kFlagGroupNames))
                    return Exception(fc, 1);
                if (!Allowed(interfaceSessions, kConfiguration, ctx))
                    return std::nullopt;
                return GroupNameRequest(interfaceNames, pdu, ctx);
            }
            break;
        case 0x68:
            if (session)
                return SessionRequest(interfaceSessions, kDiagnostic, pdu, nullptr, ctx);
            if (pdu.size() < 2)
                break;
            // The session is checked once for these four sub-functions, before their size or the
            // presence of a table. Without the session the client gets no hint that a table is
            // missing.
            if (pdu[1] == 0x29 || pdu[1] == 0x30 || pdu[1] == 0x03 || pdu[1] == 0x05) {
                if (!Allowed(interfaceSessions, kDiagnostic, ctx))
                    return std::nullopt;
            }
            if (pdu[1] == 0x29) {
                if (!setup.hasConfigurationTable)
                    return Exception(fc, 1);
                return PagedTable(pdu, ConfigurationTable(), ctx);
            }
            if (pdu[1] == 0x30) {
                if (!setup.hasLinkTable)
                    return Exception(fc, 1);
                return PagedTable(pdu, LinkTable(), ctx);
            }
            if (pdu[1] == 0x03) {
                if (pdu.size() != 2)
                    return Exception(fc, 3);
                uint8_t status = 1;
                if (ctx.fault && ctx.fault->kind == FaultKind::Status) {
                    status = static_cast<uint8_t>(ctx.fault->value);
                    ctx.failedByFault = true;
                }
                Bytes answer{fc, 0x03, status};
                Put16(answer, setup.objectCode);
                return answer;
            }
            if (pdu[1] == 0x05) {
                if (pdu.size() != 2)
                    return Exception(fc, 3);
                return VersionsAnswer(fc, setup.firmware);
            }
            break;
        case 0x69:
            if (session)
                return SessionRequest(interfaceSessions, kPrivate, pdu, "KQ71", ctx);
            if (pdu.size() >= 2 && pdu[1] == 0x10) {
                // 69 10, start 0000, quantity 0001, byte count 02, the address as a word
                static const uint8_t head[] = {0x69, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00};
                // The fixed part is the first eight bytes, the last of them the upper half of the
                // address word. An address above 255 fails here, and the range test below handles
                // the rest.
                if (pdu.size() != 9 || std::memcmp(pdu.data(), head, sizeof head) != 0)
                    return Exception(fc, 3);
                if (!Allowed(interfaceSessions, kPrivate, ctx))
                    return std::nullopt;
                if (pdu[8] < 1 || pdu[8] > 247)
                    return Exception(fc, 3);
                // The new address counts from the next request on. The answer to this one is
                // framed with the address the client used, so the client still recognises it.
                interfaceAddress = pdu[8];
                return Bytes(pdu.begin(), pdu.begin() + 6);
            }
            break;
        case 0x42: return Forward(pdu, ctx);
        case 3:
        case 6:
        case 16: return ClockRegisters(pdu);
        default: break;
        }
        return Exception(fc, 1);
    }

    // Reads and writes the three clock registers 0x0090 to 0x0092. Dispatch has already checked
    // the sizes: five bytes for functions 3 and 6, at least six for 16.
    Bytes ClockRegisters(const Bytes& pdu)
    {
        const uint8_t fc = pdu[0];
        const uint16_t start = Get16(pdu, 1);
        std::vector<uint16_t> regs = interfaceClock.Registers();
        if (fc == 6) {
            if (start < kClockRegister || start > kClockRegister + 2)
                return Exception(fc, 2);
            // One register is changed and all three are written back, so the date is judged as a
            // whole. With the clock at 31 January 2024, writing 1802 for February gives a 31
            // February: the clock freezes on it until a later write makes the date valid again.
            regs[start - kClockRegister] = Get16(pdu, 3);
            interfaceClock.Write(regs.data());
            return pdu;
        }
        const uint16_t quantity = Get16(pdu, 3);
        if (quantity < 1 || quantity > 125)
            return Exception(fc, 3);
        // Start and quantity are added as int, so a high address cannot wrap round into the range.
        // After this test at most three registers are left.
        if (start < kClockRegister || start + quantity > kClockRegister + 3)
            return Exception(fc, 2);
        if (fc == 3) {
            Bytes answer{fc, static_cast<uint8_t>(quantity * 2)};
            for (uint16_t k = 0; k < quantity; ++k)
                Put16(answer, regs[start - kClockRegister + k]);
            return answer;
        }
        if (pdu[5] != quantity * 2 || pdu.size() != 6u + quantity * 2u)
            return Exception(fc, 3);
        for (uint16_t k = 0; k < quantity; ++k)
            regs[start - kClockRegister + k] = Get16(pdu, 6 + 2 * k);
        interfaceClock.Write(regs.data());
        // The answer to a multiple write repeats function, start and quantity, without the data.
        return Bytes(pdu.begin(), pdu.begin() + 5);
    }

    Bytes AlarmLog(const Bytes& pdu)
    {
        const uint16_t start = Get16(pdu, 1), quantity = Get16(pdu, 3);
        if (quantity < 1 || quantity > 125)
            return Exception(4, 3);
        if (start + quantity > kAlarmRegister + kAlarmCount)
            return Exception(4, 2);
        Bytes answer{4, static_cast<uint8_t>(quantity * 2)};
        const auto& log = scenario.interface.alarmLog;
        for (uint16_t k = 0; k < quantity; ++k) {
            // Dispatch has made sure that start is not below the first alarm register, so the
            // index cannot be negative.
            const size_t index = static_cast<size_t>(start - kAlarmRegister + k);
            // An entry the scenario leaves out is empty: year byte 0x80 in its first register.
            const uint16_t unfilled = index % kAlarmEntryRegisters == 0 ? 0x8000 : 0;
            Put16(answer, index < log.size() ? log[index] : unfilled);
        }
        return answer;
    }

    // ---- Forwarding and the modules' own functions ----

    std::optional<Bytes> Forward(const Bytes& pdu, Context& ctx)
    {
        if (pdu.size() < 9 || Get16(pdu, 1) != pdu.size() - 3)
            return Exception(0x42, 3);
        const uint8_t group = pdu[4];
        const uint16_t objectCode = Get16(pdu, 5);
        const Bytes inner(pdu.begin() + 8, pdu.end());
        if (group == 0 && objectCode == 0) {
            for (Module& m : modules)
                if (!IgnoresBroadcast(m))
                    (void)ModuleRequest(m, inner, ctx);
            // An unlink of two modules neither of which is on the bus: no module can take it, and the
            // Interface, which forwards it, drops the record of its table.
            if (!ctx.link && inner.size() == 25 && inner[0] == 0x67 && inner[1] == 0x34 && inner[2] == 0x11) {
                const uint64_t id1 = Get64(inner, 6), id2 = Get64(inner, 17);
                const bool onBus = std::any_of(modules.begin(), modules.end(),
                                               [&](const Module& m) { return m.state.id == id1 || m.state.id == id2; });
                if (!onBus)
                    ctx.link = std::make_tuple(inner[2], id1, id2);
            }
            // The links are changed once, after all modules have seen the broadcast. Both modules
            // of a pair may accept it, and that must give one link.
            ApplyLink(ctx);
            return Bytes{0x42, 0x00, 0x01, 0x00};
        }
        Module* target = nullptr;
        // Takes the module that has this group and object code at present, after any change by an
        // earlier request, and not the ones from the scenario.
        for (Module& m : modules) {
            if (m.state.group != group || m.state.objectCode != objectCode)
                continue;
            // Channels of one device share address and code; an id in the request picks the channel.
            if (inner.size() == 11 && inner[0] == 0x6B && inner[1] == 0x22 && Get64(inner, 3) != m.state.id) {
                // The first module with this address and code is kept in reserve. If no channel
                // has the id, that module receives the request and can refuse it with exception 2.
                if (!target)
                    target = &m;
                continue;
            }
            target = &m;
            break;
        }
        // No such module, or one that does not answer: the Interface has nothing to bring back and
        // stays silent too (it has no answer of its own for a module that does not answer).
        if (!target)
            return std::nullopt;
        Bytes innerAnswer;
        if (ctx.fault && ctx.fault->kind == FaultKind::ModuleException) {
            // The module is not asked, so its state stays as it was; the exception still travels
            // inside a regular outer answer.
            innerAnswer = Exception(inner[0], static_cast<uint8_t>(ctx.fault->value));
        } else {
            auto a = ModuleRequest(*target, inner, ctx);
            if (!a)
                return std::nullopt;
            innerAnswer = std::move(*a);
            ApplyLink(ctx);
        }
        Bytes answer{0x42};
        // The length counts what follows it: five bytes of header, which are a zero, the group,
        // the two bytes of the object code and another zero, and then the inner answer. An inner
        // exception of two bytes gives 7.
        Put16(answer, static_cast<uint32_t>(innerAnswer.size() + 5));
        answer.push_back(0);
        answer.push_back(group);
        Put16(answer, objectCode);
        answer.push_back(0);
        answer.insert(answer.end(), innerAnswer.begin(), innerAnswer.end());
        return answer;
    }

    void ApplyLink(Context& ctx)
    {
        if (!ctx.link)
            return;
        const uint8_t mode = std::get<0>(*ctx.link);
        const uint64_t id1 = std::get<1>(*ctx.link), id2 = std::get<2>(*ctx.link);
        ctx.link.reset();
        // A link has no direction: a pair counts as the same with its ids swapped. Linking it
        // again adds nothing, and unlinking works in either order.
        const auto same = [&](const LinkPair& l) {
            return (l.id1 == id1 && l.id2 == id2) || (l.id1 == id2 && l.id2 == id1);
        };
        if (mode == 0x10) {
            if (std::none_of(links.begin(), links.end(), same))
                links.push_back({id1, id2});
        } else {
            links.erase(std::remove_if(links.begin(), links.end(), same), links.end());
        }
    }

    // The answer of one module to an inner request; broadcasts are processed the same way and their
    // answers dropped.
    std::optional<Bytes> ModuleRequest(Module& m, const Bytes& inner, Context& ctx)
    {
        const uint8_t fc = inner[0];
        ModuleState& s = m.state;
        // Looked up by the present type, so the abilities of a module follow its model when a
        // configuration changes it. An unknown type has none of them.
        const uint32_t flags = FindModelType(s.type) ? FindModelType(s.type)->flags : 0;
        const bool session = inner.size() >= 2 && (inner[1] == 0 || inner[1] == 1);
        switch (fc) {
        case 0x64:
            if (session)
                return SessionRequest(s.sessions, kService, inner, nullptr, ctx, &s.programming);
            break;
        case 0x66:
            if (session)
                return SessionRequest(s.sessions, kFactory, inner, "ZW38", ctx);
            // Sub-function 0x13 prepares the module for a test and 0x12 runs one, whose trigger
            // word is kept in the state. Both are confirmed by repeating the request.
            if (inner.size() == 7 && inner[1] == 0x12 && (inner[2] == 0x12 || inner[2] == 0x13) && inner[3] == 0 &&
                inner[4] == 2) {
                if (!Allowed(s.sessions, kFactory, ctx))
                    return std::nullopt;
                if (inner[2] == 0x13) {
                    s.preparedForTest = true;
                } else {
                    // A test goes to a trigger prepared for it.
                    if (!s.preparedForTest && !Tolerates(ctx))
                        return std::nullopt;
                    s.lastTestTrigger = Get16(inner, 5);
                }
                return inner;
            }
            break;
        case 0x67:
            if (session)
                return SessionRequest(s.sessions, kConfiguration, inner, nullptr, ctx);
            if (inner.size() < 2)
                break;
            if (inner[1] == 0x24 || inner[1] == 0x28) {
                if (inner.size() != 13 || inner[2] != 0x05 || inner[3] != 0)
                    return Exception(fc, 3);
                if (!Allowed(s.sessions, kConfiguration, ctx))
                    return std::nullopt;
                // A module whose id is not the one named repeats the request and changes nothing,
                // which lets a broadcast single out one module. The same echo comes when the
                // setting is not taken, so a client must read back the state to know.
                if (Get64(inner, 5) == s.id) {
                    // A rotary switch off 0 is the address: a software one is not taken.
                    if (inner[1] == 0x24 && (flags & kFlagModuleAddress) && m.setup.rotary == 0)
                        s.group = inner[4];
                    if (inner[1] == 0x28 && (flags & kFlagDipSwitches) && Takes(m, inner[4]))
                        Configure(m, inner[4]);
                }
                return inner;
            }
            if (inner[1] == 0x30) {
                if (inner.size() != 2)
                    return Exception(fc, 3);
                if (!Allowed(s.sessions, kConfiguration, ctx))
                    return std::nullopt;
                s.programming = true;
                return inner;
            }
            if (inner[1] == 0x34) {
                if (inner.size() != 25 || (inner[2] != 0x10 && inner[2] != 0x11))
                    return Exception(fc, 3);
                const uint64_t id1 = Get64(inner, 6), id2 = Get64(inner, 17);
                // A module that is not part of the pair confirms before its session is looked at.
                // In a broadcast it would otherwise mark the request as a violation, though the
                // request does not concern it.
                if (s.id != id1 && s.id != id2)
                    return inner;
                // Linking needs push & link programming started.
                if (!Allowed(s.sessions, kConfiguration, ctx) || (!s.programming && !Tolerates(ctx)))
                    return std::nullopt;
                // The link is noted here and not carried out. Forward applies it when the modules
                // are done.
                ctx.link = std::make_tuple(inner[2], id1, id2);
                return inner;
            }
            if (inner[1] == 0x07 || inner[1] == 0x08) {
                if (!(flags & kFlagGroupNames) || !m.setup.holdsGroupNames)
                    return Exception(fc, 1);
                if (!Allowed(s.sessions, kConfiguration, ctx))
                    return std::nullopt;
                return GroupNameRequest(m.setup.groupNames, inner, ctx);
            }
            break;
        case 0x68:
            if (session)
                return SessionRequest(s.sessions, kDiagnostic, inner, nullptr, ctx);
            if (inner.size() == 2 && inner[1] == 0x05) {
                if (!Allowed(s.sessions, kDiagnostic, ctx))
                    return std::nullopt;
                return VersionsAnswer(fc, m.setup.firmware);
            }
            if (inner.size() == 3 && inner[1] == 0x15) {
                if (!(flags & kFlagDiagnosticLed))
                    return Exception(fc, 1);
                if (!Allowed(s.sessions, kDiagnostic, ctx))
                    return std::nullopt;
                if (inner[2] > 1)
                    return Exception(fc, 3);
                s.led = inner[2] == 1;
                return inner;
            }
            break;
        case 0x6B:
            if (session)
                return SessionRequest(s.sessions, kPowerbus, inner, nullptr, ctx);
            if (inner.size() >= 2 && inner[1] == 0x22) {
                if (inner.size() != 11 || inner[2] != 0x04)
                    return Exception(fc, 3);
                if (!(flags & kFlagDipSwitches))
                    return Exception(fc, 1);
                if (!Allowed(s.sessions, kPowerbus, ctx))
                    return std::nullopt;
                // Tested last, so a wrong id is reported only to a client that is in the session.
                // Code 2 tells it apart from a malformed request, which gets 3.
                if (Get64(inner, 3) != s.id)
                    return Exception(fc, 2);
                return Bytes{0x6B, 0x22, 0x01, s.dipSwitches[0], s.dipSwitches[1]};
            }
            break;
        default: break;
        }
        return Exception(fc, 1);
    }

    // Whether the module's model lists this dip-switch configuration; it ignores any other.
    static bool Takes(const Module& m, uint8_t configuration)
    {
        return std::any_of(m.setup.configurations.begin(), m.setup.configurations.end(),
                           [&](const DipConfiguration& d) { return d.configuration == configuration; });
    }

    // A new dip-switch configuration may turn a universal module into another model.
    void Configure(Module& m, uint8_t configuration)
    {
        m.state.configuration = configuration;
        m.state.dipSwitches[1] = DipSwitchState(configuration);
        for (const DipConfiguration& d : m.setup.configurations) {
            if (d.configuration != configuration)
                continue;
            m.state.objectCode = d.objectCode;
            if (d.type != m.state.type) {
                m.state.type = d.type;
                BuildImage(m);
            }
        }
    }

    // ---- Standard functions at the group addresses ----

    int64_t LiveValueNow(const LiveValue& live) const
    {
        const int64_t t = clock.MonotonicMs() - startMs;
        double value = 0;
        switch (live.kind) {
        case LiveValue::Kind::Ramp: {
            // Goes up in the first half of the period and down in the second. From 10 to 20 over
            // 1000 ms, the value is 15 at 250 ms, 20 at 500 ms and 15 again at 750 ms.
            const double phase = static_cast<double>(t % live.periodMs) / static_cast<double>(live.periodMs);
            value = phase < 0.5 ? live.min + (live.max - live.min) * 2 * phase
                                : live.max - (live.max - live.min) * (2 * phase - 1);
            break;
        }
        case LiveValue::Kind::Counter: value = live.start + live.perSecond * static_cast<double>(t) / 1000.0; break;
        case LiveValue::Kind::Toggle: {
            // The first period is off and the second on: with 5000 ms the change comes at 5000 and
            // back at 10000. For a register whose maximum is 0, on is shown as 1.
            const bool on = (t / live.periodMs) % 2 == 1;
            const bool bit = live.table == Table::Coils || live.table == Table::Discrete;
            value = on ? (bit || live.max == 0 ? 1 : live.max) : (bit ? 0 : live.min);
            break;
        }
        }
        const double limit = live.words == 2 ? 4294967295.0 : 65535.0;
        if (live.table == Table::Coils || live.table == Table::Discrete)
            return value >= 0.5 ? 1 : 0;
        // A counter starts over at the end of its range, as a register would, where the other
        // kinds stop at the limit. In one register 65540 reads as 4.
        if (live.kind == LiveValue::Kind::Counter)
            return static_cast<int64_t>(std::fmod(std::max(0.0, std::floor(value)), limit + 1));
        return static_cast<int64_t>(std::clamp(std::round(value), 0.0, limit));
    }

    // Gives the live value if one is set for the address, otherwise the stored one. The address
    // must be in the image in either case; for a value of two words that holds for both addresses.
    // A write to a live address is stored, but reads go on showing the live value.
    std::optional<uint16_t> Read(const Module& m, Table table, uint16_t address) const
    {
        const auto it = m.image.find(Key(table, address));
        if (it == m.image.end())
            return std::nullopt;
        for (const LiveValue& live : m.setup.live) {
            if (live.table != table)
                continue;
            // The -1 stands for an entry at another address. A live value is at least 0, so the
            // two cannot be confused.
            const int64_t v = address == live.address ? LiveValueNow(live) : -1;
            if (live.words == 1 && v >= 0)
                return static_cast<uint16_t>(v);
            // A value of two words has its upper half at the lower address: 70000 is 0x11170 and
            // reads as 0001, then 1170.
            if (live.words == 2 && address == live.address)
                return static_cast<uint16_t>(v >> 16);
            if (live.words == 2 && address == live.address + 1)
                return static_cast<uint16_t>(LiveValueNow(live) & 0xFFFF);
        }
        return it->second;
    }

    // Asks the modules of the group in scenario order, and the first that has the address answers.
    // One read of several registers can therefore be put together from more than one module.
    std::optional<uint16_t> GroupRead(uint8_t group, Table table, uint16_t address) const
    {
        for (const Module& m : modules)
            if (m.state.group == group)
                if (auto v = Read(m, table, address))
                    return v;
        return std::nullopt;
    }

    // Writes to the first module of the group that has the address, the same one that GroupRead
    // reads, and returns false if there is none. As a dry run it only tells whether the address
    // exists, which the callers use to check a whole block in advance.
    bool GroupWrite(uint8_t group, Table table, uint16_t address, uint16_t value, bool dryRun)
    {
        for (Module& m : modules) {
            if (m.state.group != group)
                continue;
            const auto it = m.image.find(Key(table, address));
            if (it == m.image.end())
                continue;
            if (!dryRun) {
                it->second = value;
                // Runs after the coil has been stored, since BreakerCommand sets it back to 0
                // through the reference.
                if (m.setup.type == 31 && table == Table::Coils)
                    BreakerCommand(group, address, value, it->second);
            }
            return true;
        }
        return false;
    }

    // A breaker command module (type 31) moves the breaker of its group: Open (coil 0x4800) opens
    // it, Close (0x4801) closes it and clears a trip (discrete inputs 0x4000 Opened, 0x4001 Closed,
    // 0x4002 Tripped); the command coil falls back to 0, as the module's output pulse does.
    void BreakerCommand(uint8_t group, uint16_t address, uint16_t value, uint16_t& coil)
    {
        if (value != 1 || (address != 0x4800 && address != 0x4801))
            return;
        const bool close = address == 0x4801;
        // The three inputs in address order: Open gives 1, 0, 0 and Close gives 0, 1, 0. If one
        // request sets both coils, Open comes first because of its lower address, and the breaker
        // ends up closed.
        const uint16_t states[3] = {static_cast<uint16_t>(close ? 0 : 1), static_cast<uint16_t>(close ? 1 : 0), 0};
        for (uint16_t k = 0; k < 3; ++k)
            for (Module& m : modules)
                if (m.state.group == group)
                    if (auto it = m.image.find(Key(Table::Discrete, static_cast<uint16_t>(0x4000 + k)));
                        it != m.image.end()) {
                        it->second = states[k];
                        // Stops at the first module that has this input, as GroupRead would read
                        // that one. The inputs may belong to a different module than the command
                        // coil.
                        break;
                    }
        coil = 0;
    }

    // Answers the standard functions for a group. An unknown function gets exception 1, a wrong
    // quantity or size 3, and an address that is not there 2. One missing address refuses the
    // whole request.
    Bytes Group(uint8_t group, const Bytes& pdu)
    {
        const uint8_t fc = pdu[0];
        const bool known = fc <= 6 || fc == 15 || fc == 16;
        if (!known || fc == 0)
            return Exception(fc, 1);
        if (pdu.size() < 5)
            return Exception(fc, 3);
        const uint16_t start = Get16(pdu, 1);
        const uint16_t quantity = Get16(pdu, 3);
        switch (fc) {
        case 1:
        case 2: {
            if (quantity < 1 || quantity > 2000)
                return Exception(fc, 3);
            if (start + quantity > 0x10000)
                return Exception(fc, 2);
            // Eight bits to a byte, rounded up: 10 coils take 2 bytes, and the coil with index 9
            // is bit 1 of the second one. Unused bits stay 0.
            Bytes answer{fc, static_cast<uint8_t>((quantity + 7) / 8)};
            answer.resize(2 + answer[1], 0);
            for (uint16_t k = 0; k < quantity; ++k) {
                // The function code serves as the table number here and for functions 3 and 4, so
                // the values of Table must keep matching the read functions.
                const auto v = GroupRead(group, static_cast<Table>(fc), static_cast<uint16_t>(start + k));
                if (!v)
                    return Exception(fc, 2);
                if (*v)
                    answer[2 + k / 8] |= static_cast<uint8_t>(1 << (k % 8));
            }
            return answer;
        }
        case 3:
        case 4: {
            if (quantity < 1 || quantity > 125)
                return Exception(fc, 3);
            if (start + quantity > 0x10000)
                return Exception(fc, 2);
            Bytes answer{fc, static_cast<uint8_t>(quantity * 2)};
            for (uint16_t k = 0; k < quantity; ++k) {
                const auto v = GroupRead(group, static_cast<Table>(fc), static_cast<uint16_t>(start + k));
                if (!v)
                    return Exception(fc, 2);
                Put16(answer, *v);
            }
            return answer;
        }
        case 5: {
            // Modbus writes a single coil with FF00 for on and 0000 for off; the quantity field
            // holds that value here.
            if (quantity != 0xFF00 && quantity != 0)
                return Exception(fc, 3);
            if (!GroupWrite(group, Table::Coils, start, quantity ? 1 : 0, false))
                return Exception(fc, 2);
            return pdu;
        }
        case 6:
            if (!GroupWrite(group, Table::Holding, start, quantity, false))
                return Exception(fc, 2);
            return pdu;
        case 15:
        case 16: {
            const bool coils = fc == 15;
            // The byte count that the request must state and also contain: 10 coils need 2 bytes,
            // 10 registers need 20. Checking both keeps the reads of the data below within the
            // request.
            const size_t bytes = coils ? (quantity + 7u) / 8u : quantity * 2u;
            if (quantity < 1 || quantity > (coils ? 1968 : 123) || pdu.size() < 6 || pdu[5] != bytes ||
                pdu.size() != 6 + bytes)
                return Exception(fc, 3);
            if (start + quantity > 0x10000)
                return Exception(fc, 2);
            const Table table = coils ? Table::Coils : Table::Holding;
            // All or nothing: check every address before writing any.
            for (int pass = 0; pass < 2; ++pass) {
                for (uint16_t k = 0; k < quantity; ++k) {
                    const uint16_t value =
                        coils ? static_cast<uint16_t>((pdu[6 + k / 8] >> (k % 8)) & 1) : Get16(pdu, 6 + 2u * k);
                    if (!GroupWrite(group, table, static_cast<uint16_t>(start + k), value, pass == 0))
                        return Exception(fc, 2);
                }
            }
            return Bytes(pdu.begin(), pdu.begin() + 5);
        }
        default: return Exception(fc, 1);
        }
    }

    Clock& clock;
    Scenario scenario;
    // Must stay declared after clock and scenario: members are built in the order of declaration,
    // and this one is built from both.
    InterfaceClock interfaceClock;
    bool lenient = false;
    // Passed to ViolatesGap together with the two requests; SetPauseSlack replaces it.
    int64_t pauseSlackMs = kGapToleranceMs;
    uint8_t interfaceAddress = 1;
    uint32_t interfaceSessions = 0;
    GroupNames interfaceNames;
    std::vector<LinkPair> links;
    std::vector<Module> modules;
    // FindFault hands out pointers into this vector, so it may change only between requests.
    std::vector<FaultState> faults;
    std::vector<RequestRecord> log;
    std::optional<RequestRecord> previous;
    std::vector<RequestRecord> violations;
    // Past this number further violations are still marked in the log but no longer collected
    // here.
    static constexpr size_t kViolationLimit =
        1000;  // the last request, kept when the log is cleared: the pause counts from it
    size_t droppedRecords = 0;
    static constexpr size_t kLogLimit = 200'000;
    std::function<void(const std::string&)> sink;
    int64_t startMs = 0;
    // Locked once by each public method. The methods of Impl do not lock, so they can call one
    // another but must be entered with the lock held. It is mutable because const methods lock it
    // too.
    mutable std::mutex mutex;
};

// ---- Public side ----

FieldSimulator::FieldSimulator(Scenario scenario) : FieldSimulator(std::move(scenario), DefaultClock()) {}

// The clock is kept by reference and must live longer than the simulator.
FieldSimulator::FieldSimulator(Scenario scenario, Clock& clock)
    : impl_(std::make_unique<Impl>(std::move(scenario), clock))
{}

// Defined here and not in the header, because destroying the pointer to Impl needs the complete
// type.
FieldSimulator::~FieldSimulator() = default;

// The entry for one received frame. A caller that knows the times can pass them; otherwise the
// arrival is read from the clock and the earliest time is -1. The lock is held for the whole
// request, so requests from several threads are handled one after another.
Reply FieldSimulator::Handle(const Bytes& frame, std::optional<int64_t> arrivalMs, std::optional<int64_t> earliestMs)
{
    std::lock_guard lock(impl_->mutex);
    const int64_t arrival = arrivalMs ? *arrivalMs : impl_->clock.MonotonicMs();
    const int64_t earliest = earliestMs ? *earliestMs : -1;
    // A CRC taken over a frame together with its own CRC is 0 when the frame is intact. Shorter
    // than four bytes, a frame cannot hold an address, a function and a CRC. Such a request gets
    // no answer and is logged as failed.
    if (frame.size() < 4 || Crc16(frame) != 0) {
        RequestRecord r;
        r.timeMs = arrival;
        r.earliestMs = earliest;
        r.request = frame;
        r.failed = true;
        r.outcome = "corrupt request";
        impl_->Finish(r);
        return {};
    }
    return impl_->Handle(frame, arrival, earliest);
}

// Records a damaged frame of which the caller has no bytes to hand over. It counts as the previous
// request for the next pause check, just like a corrupt frame given to Handle.
void FieldSimulator::NoteCorruptFrame(std::optional<int64_t> arrivalMs, std::optional<int64_t> earliestMs)
{
    std::lock_guard lock(impl_->mutex);
    RequestRecord r;
    r.timeMs = arrivalMs ? *arrivalMs : impl_->clock.MonotonicMs();
    r.earliestMs = earliestMs ? *earliestMs : -1;
    r.failed = true;
    r.outcome = "corrupt request";
    impl_->Finish(r);
}

// The new rule starts with a count of 0, so its occurrence refers to requests from now on. Rules
// added earlier win when several are due.
void FieldSimulator::AddFault(const FaultRule& fault)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back({fault, 0});
}

// Drops the counts along with the rules, including those that make a module ignore broadcasts.
void FieldSimulator::ClearFaults()
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

void FieldSimulator::SetLenient(bool lenient)
{
    std::lock_guard lock(impl_->mutex);
    impl_->lenient = lenient;
}

// Returns a copy made under the lock, so the caller can go through it while further requests come
// in. The copy holds the newest records, as Finish drops old ones.
std::vector<RequestRecord> FieldSimulator::Log() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

void FieldSimulator::SetPauseSlack(int64_t ms)
{
    std::lock_guard lock(impl_->mutex);
    impl_->pauseSlackMs = ms;
}

std::vector<RequestRecord> FieldSimulator::Violations() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->violations;
}

// Empties the log alone. The collected violations stay, and so does the previous request, so a
// request right after this call is still checked for its pause.
void FieldSimulator::ClearLog()
{
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

// The sink gets one line for each request and another when the request came too soon. An empty
// function turns it off.
void FieldSimulator::SetLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(impl_->mutex);
    impl_->sink = std::move(sink);
}

size_t FieldSimulator::ModuleCount() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->modules.size();
}

// Returns a copy of the state at this moment. An index past the end throws std::out_of_range.
ModuleState FieldSimulator::Module(size_t index) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->modules.at(index).state;
}

// Sets the application version in the firmware record of the given kind, or adds a record if there
// is none. Group 0 means the Interface, and the object code is then not used. Returns false if no
// module fits, with nothing changed.
bool FieldSimulator::SetFirmware(uint8_t group, uint16_t objectCode, uint8_t kind, uint32_t application)
{
    std::lock_guard lock(impl_->mutex);
    std::vector<Firmware>* records = nullptr;
    if (group == 0)
        records = &impl_->scenario.interface.firmware;
    for (auto& m : impl_->modules)
        if (!records && m.setup.group == group && m.setup.objectCode == objectCode)
            records = &m.setup.firmware;
    if (!records)
        return false;
    // An Interface that ran no application could not hand out its configuration table; written one,
    // it starts and does.
    if (group == 0 && kind == 0x11 && (application & 0xFFFFFF) != 0)
        impl_->scenario.interface.hasConfigurationTable = true;
    for (Firmware& f : *records)
        if (f.kind == kind) {
            // The version is cut to 24 bits, the width it has in a versions answer. The other
            // versions of the record stay as they are.
            f.application = application & 0xFFFFFF;
            return true;
        }
    Firmware added;
    added.kind = kind;
    added.application = application & 0xFFFFFF;
    records->push_back(added);
    return true;
}

std::vector<Firmware> FieldSimulator::FirmwareOf(uint8_t group, uint16_t objectCode) const
{
    std::lock_guard lock(impl_->mutex);
    if (group == 0)
        return impl_->scenario.interface.firmware;
    for (const auto& m : impl_->modules)
        if (m.setup.group == group && m.setup.objectCode == objectCode)
            return m.setup.firmware;
    return {};
}

uint8_t FieldSimulator::InterfaceAddress() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->interfaceAddress;
}

uint32_t FieldSimulator::InterfaceSessions() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->interfaceSessions;
}

std::vector<LinkPair> FieldSimulator::Links() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->links;
}

// Gives no value when the group has no entry, which differs from an entry with an empty text. A
// module index past the end throws.
std::optional<std::string> FieldSimulator::ModuleGroupName(size_t module, uint8_t group) const
{
    std::lock_guard lock(impl_->mutex);
    const auto& names = impl_->modules.at(module).setup.groupNames;
    const auto it = names.find(group);
    if (it == names.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> FieldSimulator::GroupName(uint8_t group) const
{
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->interfaceNames.find(group);
    if (it == impl_->interfaceNames.end())
        return std::nullopt;
    return it->second;
}

std::vector<uint16_t> FieldSimulator::ClockRegisters() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->interfaceClock.Registers();
}

// Reads directly, without a request: no log entry, no fault, no pause check. If one address is
// missing the result is empty and not shortened; a count of 0 also gives an empty result.
std::vector<uint16_t> FieldSimulator::HoldingRegisters(uint8_t group, uint16_t start, uint16_t count) const
{
    std::lock_guard lock(impl_->mutex);
    std::vector<uint16_t> values;
    for (uint32_t k = 0; k < count; ++k) {
        const auto v = start + k < 0x10000 ? impl_->GroupRead(group, Table::Holding, static_cast<uint16_t>(start + k))
                                           : std::nullopt;
        if (!v)
            return {};
        values.push_back(*v);
    }
    return values;
}

// Writes a block as function 16 would, with a dry run first, so that false means nothing was
// changed. An end past 0xFFFF is caught in that first pass.
bool FieldSimulator::SetHoldingRegisters(uint8_t group, uint16_t start, const std::vector<uint16_t>& values)
{
    std::lock_guard lock(impl_->mutex);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < values.size(); ++k)
            if (start + k >= 0x10000 ||
                !impl_->GroupWrite(group, Table::Holding, static_cast<uint16_t>(start + k), values[k], pass == 0))
                return false;
    return true;
}

// Returns the whole table as it stands now, without pages, sessions or faults, for comparison with
// what a client has read page by page.
Bytes FieldSimulator::ConfigurationTable() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->ConfigurationTable();
}

}  // namespace fieldsim
