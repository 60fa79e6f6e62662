/*
 * Turns scenario text into checked structures for the simulator: the interface, its modules,
 * links, page size and faults. Text goes through Parse to a JSON tree, and Top hands the parts of
 * that tree to Interface, Module and Fault, which use the small readers such as UInt and TableName
 * for single values. Along with each value travels a path built by Join and Index, so the first
 * fault found leaves as a ScenarioError that names its place. Reader holds no state but the label
 * of its source, and the result is returned whole or not at all. Members runs before an object's
 * members are read, and contains before an optional one is indexed.
 */
#include "Scenario.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace fieldsim {
namespace {

using json = nlohmann::json;

// Reads one scenario and names the place of every fault it finds.
class Reader {
public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    // Because this is [[noreturn]], the readers rely on it as a guard: code after a failed check
    // may assume that the check passed, and TableName can end without a return. With the source
    // "a.json" and the path "links[0]", the text thrown starts with "a.json: links[0]: ".
    [[noreturn]] void Fail(const std::string& path, const std::string& what) const
    {
        throw ScenarioError(source_ + ": " + (path.empty() ? std::string("top level") : path) + ": " + what);
    }

    // Refusing unknown names makes a misspelt optional member an error instead of a silent
    // default. It also proves that the value is an object, which the callers need before they use
    // contains and operator[] on it. A new member has to be added to the caller's list as well as
    // to the code that reads it.
    void Members(const json& object, const std::string& path, std::initializer_list<const char*> allowed) const
    {
        if (!object.is_object())
            Fail(path, "expected an object");
        for (const auto& item : object.items()) {
            const std::string& key = item.key();
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }))
                Fail(Join(path, key), "unknown member \"" + key + "\"");
        }
    }

    // An empty path stands for the top level, where no dot is wanted: "" and "modules" give
    // "modules", while "modules[2]" and "id" give "modules[2].id".
    static std::string Join(const std::string& path, const std::string& key)
    {
        return path.empty() ? key : path + "." + key;
    }
    // The index counts from 0, as in JSON: "modules" and 2 give "modules[2]".
    static std::string Index(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

    // An unsigned number given as a JSON integer or as a text in decimal or with "0x".
    uint64_t UInt(const json& v, const std::string& path, uint64_t max) const
    {
        // Callers cast the result to a narrower type, so max must not exceed what that type holds.
        // There is no lower limit besides 0; a caller for which 0 is wrong has to refuse it
        // itself.
        uint64_t value = 0;
        // The JSON library stores integers without a minus sign as unsigned, and is_number_integer
        // is true for both sorts. The unsigned test must therefore come first, which leaves
        // negative numbers for the second branch. A number such as 5.0, or one above 64 bits, is
        // held as floating point and ends at "expected a number".
        if (v.is_number_unsigned()) {
            value = v.get<uint64_t>();
        } else if (v.is_number_integer()) {
            Fail(path, "must not be negative");
        } else if (v.is_string()) {
            const std::string text = v.get<std::string>();
            // Text of more than two characters is required, so a bare "0x" is read as decimal:
            // from_chars stops after the 0, end differs from last and the text is refused.
            const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
            const char* first = text.data() + (hex ? 2 : 0);
            const char* last = text.data() + text.size();
            // from_chars accepts neither blanks nor a sign for an unsigned value, and a prefix
            // "0x" must be skipped beforehand. It reports overflow through ec, and the comparison
            // with last refuses trailing characters such as the "k" in "12k".
            const auto [end, ec] = std::from_chars(first, last, value, hex ? 16 : 10);
            if (ec != std::errc() || end != last || first == last)
                Fail(path, "\"" + text + "\" is not a number");
        } else {
            Fail(path, "expected a number");
        }
        if (value > max)
            Fail(path, std::to_string(value) + " is above the largest allowed value " + std::to_string(max));
        return value;
    }

    // Accepts integers as well as fractions, with either sign. Unlike UInt, it does not take a
    // number written as a text.
    double Real(const json& v, const std::string& path) const
    {
        if (!v.is_number())
            Fail(path, "expected a number");
        return v.get<double>();
    }

    // The numbers 0 and 1 are refused, as are the texts "true" and "false".
    bool Bool(const json& v, const std::string& path) const
    {
        if (!v.is_boolean())
            Fail(path, "expected true or false");
        return v.get<bool>();
    }

    std::string Text(const json& v, const std::string& path) const
    {
        if (!v.is_string())
            Fail(path, "expected a text");
        return v.get<std::string>();
    }

    // "major.minor.build" or a number holding the 24-bit version.
    uint32_t Version(const json& v, const std::string& path) const
    {
        // Without a dot the value is the packed number itself, as a JSON integer or a text, and
        // 0xFFFFFF keeps it within 24 bits. A JSON number such as 1.2 is not a text, so it goes to
        // UInt too and is refused there.
        if (!v.is_string() || v.get<std::string>().find('.') == std::string::npos)
            return static_cast<uint32_t>(UInt(v, path, 0xFFFFFF));
        const std::string text = v.get<std::string>();
        uint32_t parts[3] = {0, 0, 0};
        const char* p = text.data();
        const char* end = text.data() + text.size();
        for (int i = 0; i < 3; ++i) {
            const auto [next, ec] = std::from_chars(p, end, parts[i]);
            if (ec != std::errc() || parts[i] > 255 || (i < 2 && (next == end || *next != '.')) ||
                (i == 2 && next != end))
                Fail(path, "\"" + text + "\" is not a version of the form 1.2.3 (each part 0..255)");
            p = next + 1;
        }
        // The major part goes into the top byte of the 24 bits: "1.2.3" gives 0x010203, which is
        // 66051, the same as writing that number directly.
        return parts[0] << 16 | parts[1] << 8 | parts[2];
    }

    // Once this has returned, FindModelType is known to find the type. Module and Interface depend
    // on that when they use its result without a null test.
    int ModelType(const json& v, const std::string& path) const
    {
        const int type = static_cast<int>(UInt(v, path, 0xFFFF));
        if (!FindModelType(type))
            Fail(path, "unknown model type " + std::to_string(type));
        return type;
    }

    // The names must match exactly, in lower case. Registers also uses this for the keys of its
    // object.
    Table TableName(const json& v, const std::string& path) const
    {
        const std::string name = Text(v, path);
        if (name == "coils")
            return Table::Coils;
        if (name == "discrete")
            return Table::Discrete;
        if (name == "holding")
            return Table::Holding;
        if (name == "input")
            return Table::Input;
        Fail(path, "unknown table \"" + name + "\" (coils, discrete, holding or input)");
    }

    // A record may leave out members, which then keep the defaults of Firmware; an empty object
    // adds a record made of defaults alone.
    std::vector<Firmware> FirmwareList(const json& v, const std::string& path) const
    {
        if (!v.is_array())
            Fail(path, "expected a list");
        std::vector<Firmware> list;
        for (size_t i = 0; i < v.size(); ++i) {
            const std::string at = Index(path, i);
            Members(v[i], at, {"kind", "version_a", "application", "boot_loader"});
            Firmware f;
            if (v[i].contains("kind"))
                f.kind = static_cast<uint8_t>(UInt(v[i]["kind"], Join(at, "kind"), 0xFF));
            if (v[i].contains("version_a"))
                f.versionA = Version(v[i]["version_a"], Join(at, "version_a"));
            if (v[i].contains("application"))
                f.application = Version(v[i]["application"], Join(at, "application"));
            if (v[i].contains("boot_loader"))
                f.bootLoader = Version(v[i]["boot_loader"], Join(at, "boot_loader"));
            list.push_back(f);
        }
        // The limit keeps the records within 20 * 12 = 240 bytes. An empty list passes.
        if (list.size() > 20)  // 12 bytes each must fit a forwarded answer
            Fail(path, "at most 20 firmware records fit an answer");
        return list;
    }

    // JSON keys are texts, so a group address is given as "5" or "0x05" and goes through UInt like
    // other numbers. Two spellings of the same address fill the same entry, and the one read later
    // replaces the other.
    GroupNames Names(const json& v, const std::string& path) const
    {
        if (!v.is_object())
            Fail(path, "expected an object of group address and name");
        GroupNames names;
        for (const auto& [key, value] : v.items()) {
            const std::string at = Join(path, key);
            const auto group = static_cast<uint8_t>(UInt(json(key), at, 247));
            names[group] = Text(value, at);
            // The size counts bytes, not characters: a letter that takes two bytes in UTF-8 counts
            // twice towards the 120.
            if (names[group].size() > 120)
                Fail(at, "a name longer than 120 bytes does not fit an answer");
        }
        return names;
    }

    // Takes three forms: a list of three raw registers, the text "now", or a fixed date and time.
    ClockSetting Clock(const json& v, const std::string& path) const
    {
        ClockSetting clock;
        if (v.is_array()) {
            if (v.size() != 3)
                Fail(path, "a list of three clock registers is expected");
            // The registers are checked for 16 bits only and not decoded, so this form can hold
            // values that the date checks below would refuse.
            clock.kind = ClockSetting::Kind::Registers;
            for (size_t i = 0; i < 3; ++i)
                clock.registers[i] = static_cast<uint16_t>(UInt(v[i], Index(path, i), 0xFFFF));
            return clock;
        }
        const std::string text = Text(v, path);
        // The setting is returned as constructed, so the default kind of ClockSetting has to be
        // the one that means "now".
        if (text == "now")
            return clock;
        clock.kind = ClockSetting::Kind::Fixed;
        char t = 0;
        int fields = 0;
        std::istringstream in(text);
        // The separators are read into characters that start at 0, so one that was not reached
        // cannot pass for the expected "-", "T" or ":".
        char d1 = 0, d2 = 0, c1 = 0, c2 = 0;
        in >> clock.year >> d1 >> clock.month >> d2 >> clock.day >> t >> clock.hour >> c1 >> clock.minute >> c2 >>
            clock.second;
        fields = in.fail() ? 0 : 1;
        // Indexed by month - 1. February stands at 29 because the year is not looked at here.
        static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The order matters: month is tested for 1 to 12 before it indexes days. The eof test
        // demands that reading the seconds ran into the end of the text, so "2026-01-31T12:45:00Z"
        // is refused for the "Z" left over. The tests below 0 are needed because reading an int
        // accepts a minus sign, as in "12:-5:00".
        if (!fields || d1 != '-' || d2 != '-' || t != 'T' || c1 != ':' || c2 != ':' || !in.eof() || clock.year < 2000 ||
            clock.year > 2255 || clock.month < 1 || clock.month > 12 || clock.day < 1 ||
            clock.day > days[clock.month - 1] || clock.hour > 23 || clock.minute > 59 || clock.second > 59 ||
            clock.hour < 0 || clock.minute < 0 || clock.second < 0)
            Fail(path, "\"" + text +
                           "\" is not \"now\", a date and time like 2026-01-31T12:45:00 (years 2000 to 2255) "
                           "or a list of three registers");
        return clock;
    }

    // Writes into the module passed in: the outer keys name tables, the inner ones start
    // addresses, and the values fill consecutive addresses from there. {"holding": {"0x10": [7,
    // 8]}} sets holding register 16 to 7 and 17 to 8.
    void Registers(const json& v, const std::string& path, ModuleDescription& module) const
    {
        Members(v, path, {"coils", "discrete", "holding", "input"});
        for (const auto& [tableName, values] : v.items()) {
            const std::string tablePath = Join(path, tableName);
            const Table table = TableName(json(tableName), tablePath);
            if (!values.is_object())
                Fail(tablePath, "expected an object of start address and values");
            // The library's default object type hands out its keys in text order, not by number.
            // Where runs overlap, the later key wins: with "99": [1, 2] and "100": [7], "100"
            // comes first and address 100 ends up as 2.
            for (const auto& [startText, list] : values.items()) {
                const std::string at = Join(tablePath, startText);
                const auto start = UInt(json(startText), at, 0xFFFF);
                // A single value is wrapped into a list of one, so both forms share the loop
                // below; a fault in it is reported with the index [0].
                const json items = list.is_array() ? list : json::array({list});
                // The sum is the address after the last value, so 0x10000 is still allowed: one
                // value at 0xFFFF fits, two do not. Without this check the cast to 16 bits would
                // wrap round to address 0.
                if (start + items.size() > 0x10000)
                    Fail(at, "the values run past address 0xFFFF");
                // Coils and discrete inputs are single bits, so their values are limited to 0 and
                // 1.
                const uint64_t max = (table == Table::Coils || table == Table::Discrete) ? 1 : 0xFFFF;
                for (size_t i = 0; i < items.size(); ++i)
                    module.registers[table][static_cast<uint16_t>(start + i)] =
                        static_cast<uint16_t>(UInt(items[i], Index(at, i), max));
            }
        }
    }

    // Members left out keep the defaults of LiveValue. The three that have no sensible default are
    // demanded before they are read, since operator[] on a const object needs the key to exist.
    LiveValue Live(const json& v, const std::string& path) const
    {
        Members(v, path, {"table", "address", "kind", "words", "min", "max", "period_ms", "start", "per_second"});
        LiveValue live;
        if (!v.contains("table") || !v.contains("address") || !v.contains("kind"))
            Fail(path, "a live value needs \"table\", \"address\" and \"kind\"");
        live.table = TableName(v["table"], Join(path, "table"));
        live.address = static_cast<uint16_t>(UInt(v["address"], Join(path, "address"), 0xFFFF));
        const std::string kind = Text(v["kind"], Join(path, "kind"));
        if (kind == "ramp")
            live.kind = LiveValue::Kind::Ramp;
        else if (kind == "counter")
            live.kind = LiveValue::Kind::Counter;
        else if (kind == "toggle")
            live.kind = LiveValue::Kind::Toggle;
        else
            Fail(Join(path, "kind"), "unknown kind \"" + kind + "\" (ramp, counter or toggle)");
        if (v.contains("words")) {
            // UInt sets the upper limit of 2, and the test after it refuses 0.
            live.words = static_cast<int>(UInt(v["words"], Join(path, "words"), 2));
            if (live.words < 1)
                Fail(Join(path, "words"), "1 or 2 words");
        }
        // Bit tables have one bit per address, so this overrides a "words": 2 that was given. It
        // has to follow the reading of "words".
        if (live.table == Table::Coils || live.table == Table::Discrete)
            live.words = 1;
        if (v.contains("min"))
            live.min = Real(v["min"], Join(path, "min"));
        if (v.contains("max"))
            live.max = Real(v["max"], Join(path, "max"));
        if (v.contains("period_ms")) {
            // The longest period is 86,400,000 ms, which is 24 hours.
            live.periodMs = static_cast<int64_t>(UInt(v["period_ms"], Join(path, "period_ms"), 86'400'000));
            if (live.periodMs == 0)
                Fail(Join(path, "period_ms"), "the period must be above 0");
        }
        if (v.contains("start"))
            live.start = Real(v["start"], Join(path, "start"));
        if (v.contains("per_second"))
            live.perSecond = Real(v["per_second"], Join(path, "per_second"));
        return live;
    }

    // The order of reading matters in places: the type comes first because the absent blocks and
    // the dip switches are judged by it, the rotary switch precedes the group address derived from
    // it, and DipSwitchesAgree needs the configuration, the switches and the list of
    // configurations.
    ModuleDescription Module(const json& v, const std::string& path) const
    {
        Members(
            v, path,
            {"type", "object_code", "id", "configuration", "rotary", "group", "model_text", "firmware", "dip_switches",
             "registers", "absent", "live", "configurations", "led", "holds_group_names", "group_names"});
        for (const char* required : {"type", "object_code", "id"})
            if (!v.contains(required))
                Fail(path, std::string("a module needs \"") + required + "\"");
        ModuleDescription m;
        m.type = ModelType(v["type"], Join(path, "type"));
        // This is refused apart from ModelType because 21 may be a known type and would otherwise
        // pass.
        if (m.type == 21)
            Fail(Join(path, "type"), "model type 21 is the Interface's, not a module's");
        m.objectCode = static_cast<uint16_t>(UInt(v["object_code"], Join(path, "object_code"), 0xFFFF));
        m.id = UInt(v["id"], Join(path, "id"), UINT64_MAX);
        if (v.contains("configuration"))
            m.configuration = static_cast<uint8_t>(UInt(v["configuration"], Join(path, "configuration"), 0xFF));
        if (v.contains("rotary"))
            m.rotary = static_cast<uint8_t>(UInt(v["rotary"], Join(path, "rotary"), 247));
        // A module's rotary switch is its address; at 0 the module waits for one given by software
        // and reports 254 ("no address") until then.
        m.group = m.rotary != 0 ? m.rotary : kNoAddress;
        if (v.contains("group")) {
            // With kNoAddress at 254, UInt refuses 255 and the next test refuses 248 to 253. With
            // the rotary switch at 5, only a group of 5 is accepted; with it at 0, the given group
            // replaces the preset one.
            const auto group = UInt(v["group"], Join(path, "group"), kNoAddress);
            if (group > 247 && group != kNoAddress)
                Fail(Join(path, "group"), "a group address is 0 to 247, or 254 (no address)");
            if (m.rotary != 0 && group != m.rotary)
                Fail(Join(path, "group"), "a module whose rotary switch is at " + std::to_string(m.rotary) +
                                              " has the group address " + std::to_string(m.rotary));
            m.group = static_cast<uint8_t>(group);
        }
        if (v.contains("model_text"))
            m.modelText = ModelText(v["model_text"], Join(path, "model_text"));
        if (v.contains("firmware"))
            m.firmware = FirmwareList(v["firmware"], Join(path, "firmware"));
        if (v.contains("dip_switches")) {
            const json& d = v["dip_switches"];
            if (!d.is_array() || d.size() != 2)
                Fail(Join(path, "dip_switches"), "expected two bytes [s1, s2]");
            for (size_t i = 0; i < 2; ++i)
                m.dipSwitches[i] = static_cast<uint8_t>(UInt(d[i], Index(Join(path, "dip_switches"), i), 0xFF));
        }
        if (v.contains("registers"))
            Registers(v["registers"], Join(path, "registers"), m);
        if (v.contains("absent")) {
            const json& a = v["absent"];
            const std::string at = Join(path, "absent");
            if (!a.is_array())
                Fail(at, "expected a list");
            // Cannot be null here, because ModelType has already looked up the same type.
            const ModelTypeInfo* info = FindModelType(m.type);
            for (size_t i = 0; i < a.size(); ++i) {
                const std::string item = Index(at, i);
                Members(a[i], item, {"table", "start"});
                if (!a[i].contains("table") || !a[i].contains("start"))
                    Fail(item, "an absent block needs \"table\" and \"start\"");
                AbsentBlock block{TableName(a[i]["table"], Join(item, "table")),
                                  static_cast<uint16_t>(UInt(a[i]["start"], Join(item, "start"), 0xFFFF))};
                // A block is named by its table and the exact start of a range that the model type
                // marks as optional. An address inside such a range does not match, nor does a
                // range that is not optional.
                const bool known = std::any_of(info->ranges.begin(), info->ranges.end(), [&](const RegisterRange& r) {
                    return r.optional && r.table == block.table && r.start == block.start;
                });
                if (!known)
                    Fail(item, "model type " + std::to_string(m.type) + " has no optional block there");
                m.absent.push_back(block);
            }
        }
        if (v.contains("live")) {
            const json& l = v["live"];
            if (!l.is_array())
                Fail(Join(path, "live"), "expected a list");
            for (size_t i = 0; i < l.size(); ++i)
                m.live.push_back(Live(l[i], Index(Join(path, "live"), i)));
        }
        if (v.contains("configurations")) {
            const json& c = v["configurations"];
            const std::string at = Join(path, "configurations");
            if (!c.is_array())
                Fail(at, "expected a list");
            for (size_t i = 0; i < c.size(); ++i) {
                const std::string item = Index(at, i);
                Members(c[i], item, {"configuration", "type", "object_code"});
                if (!c[i].contains("configuration") || !c[i].contains("type") || !c[i].contains("object_code"))
                    Fail(item, "needs \"configuration\", \"type\" and \"object_code\"");
                // This type may differ from the module's own, but it too must be known to
                // FindModelType.
                DipConfiguration d;
                d.configuration = static_cast<uint8_t>(UInt(c[i]["configuration"], Join(item, "configuration"), 0xFF));
                d.type = ModelType(c[i]["type"], Join(item, "type"));
                d.objectCode = static_cast<uint16_t>(UInt(c[i]["object_code"], Join(item, "object_code"), 0xFFFF));
                m.configurations.push_back(d);
            }
        }
        // Runs whether or not "dip_switches" was given, since a missing state must be filled in
        // from the configuration.
        DipSwitchesAgree(m, v.contains("dip_switches"), path);
        if (v.contains("led"))
            m.led = Bool(v["led"], Join(path, "led"));
        if (v.contains("holds_group_names"))
            m.holdsGroupNames = Bool(v["holds_group_names"], Join(path, "holds_group_names"));
        if (v.contains("group_names"))
            m.groupNames = Names(v["group_names"], Join(path, "group_names"));
        return m;
    }

    // A module with dip switches that is not configured reports 255 in the table and 0 as the state
    // of its switches; a configured one a state other than 0. Left out, the state follows the table.
    void DipSwitchesAgree(ModuleDescription& m, bool given, const std::string& path) const
    {
        const ModelTypeInfo* info = FindModelType(m.type);
        // For a type without dip switches, a list of configurations that is not empty is a fault,
        // and the switch bytes stay as they were read.
        if (!info || !(info->flags & kFlagDipSwitches)) {
            if (!m.configurations.empty())
                Fail(Join(path, "configurations"), "model type " + std::to_string(m.type) + " has no dip switches");
            return;
        }
        const bool unconfigured = m.configuration == kNotConfigured;
        if (!given) {
            // Only the second byte is derived; the first keeps its default.
            m.dipSwitches[1] = DipSwitchState(m.configuration);
        } else if (unconfigured != (m.dipSwitches[1] == 0)) {
            Fail(Join(path, "dip_switches"),
                 unconfigured ? "a module not configured (configuration 255) reads 0 as its dip-switch state"
                              : "a configured module (configuration " + std::to_string(m.configuration) +
                                    ") reads a dip-switch state other than 0");
        }
    }

    // The model text as shown ("SL-ABCD") or, without the dash, the raw field; ASCII, at most 14 bytes.
    std::string ModelText(const json& v, const std::string& path) const
    {
        const std::string text = Text(v, path);
        if (text.size() > 14)
            Fail(path, "a model text has at most 14 characters");
        // The cast makes bytes from 0x80 up compare as 128 to 255 even where char is signed, so
        // parts of UTF-8 letters are refused as lying above 0x7E.
        for (const char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                Fail(path, "a model text is printable ASCII");
        return text;
    }

    // Unlike a module, the interface may leave out "id", but it must give its Modbus address.
    InterfaceDescription Interface(const json& v, const std::string& path) const
    {
        Members(v, path,
                {"type", "object_code", "address", "rotary", "id", "model_text", "clock", "firmware", "alarm_log",
                 "holds_group_names", "group_names", "configuration_table", "link_table"});
        for (const char* required : {"type", "object_code", "address"})
            if (!v.contains(required))
                Fail(path, std::string("the interface needs \"") + required + "\"");
        InterfaceDescription i;
        i.type = ModelType(v["type"], Join(path, "type"));
        // The pointer can be used without a test because ModelType has just accepted the type. The
        // flag then decides whether that known type may stand as the interface.
        if (!(FindModelType(i.type)->flags & kFlagInterfaceAddress))
            Fail(Join(path, "type"), "model type " + std::to_string(i.type) + " is not an Interface model");
        i.objectCode = static_cast<uint16_t>(UInt(v["object_code"], Join(path, "object_code"), 0xFFFF));
        // Address 0 is the broadcast address in Modbus, so it is refused by the test that follows.
        i.address = static_cast<uint8_t>(UInt(v["address"], Join(path, "address"), 247));
        if (i.address == 0)
            Fail(Join(path, "address"), "the Modbus address is 1 to 247");
        if (v.contains("rotary"))
            i.rotary = static_cast<uint8_t>(UInt(v["rotary"], Join(path, "rotary"), 255));
        if (v.contains("id"))
            i.id = UInt(v["id"], Join(path, "id"), UINT64_MAX);
        if (v.contains("model_text"))
            i.modelText = ModelText(v["model_text"], Join(path, "model_text"));
        if (v.contains("clock"))
            i.clock = Clock(v["clock"], Join(path, "clock"));
        if (v.contains("firmware"))
            i.firmware = FirmwareList(v["firmware"], Join(path, "firmware"));
        if (v.contains("alarm_log")) {
            const json& a = v["alarm_log"];
            const std::string at = Join(path, "alarm_log");
            if (!a.is_array() || a.size() > 100)
                Fail(at, "expected a list of at most 100 registers");
            for (size_t k = 0; k < a.size(); ++k)
                i.alarmLog.push_back(static_cast<uint16_t>(UInt(a[k], Index(at, k), 0xFFFF)));
        }
        if (v.contains("holds_group_names"))
            i.holdsGroupNames = Bool(v["holds_group_names"], Join(path, "holds_group_names"));
        if (v.contains("group_names"))
            i.groupNames = Names(v["group_names"], Join(path, "group_names"));
        if (v.contains("configuration_table"))
            i.hasConfigurationTable = Bool(v["configuration_table"], Join(path, "configuration_table"));
        if (v.contains("link_table"))
            i.hasLinkTable = Bool(v["link_table"], Join(path, "link_table"));
        return i;
    }

    // Reads one fault rule, for Top as well as for ParseFault. Parameters that do not belong to
    // the chosen kind are refused, so a rule cannot carry a setting without effect through a
    // mistaken name.
    FaultRule Fault(const json& v, const std::string& path) const
    {
        Members(v, path,
                {"kind", "slave", "function", "sub", "inner_function", "inner_sub", "occurrence", "times", "code",
                 "bytes", "delay_ms", "chunk", "gap_ms", "status", "module"});
        if (!v.contains("kind"))
            Fail(path, "a fault needs \"kind\"");
        static const std::pair<const char*, FaultKind> kinds[] = {
            {"silence", FaultKind::Silence},
            {"bad_crc", FaultKind::BadCrc},
            {"wrong_slave", FaultKind::WrongSlave},
            {"wrong_function", FaultKind::WrongFunction},
            {"exception", FaultKind::Exception},
            {"module_exception", FaultKind::ModuleException},
            {"short", FaultKind::Short},
            {"late", FaultKind::Late},
            {"chunked", FaultKind::Chunked},
            {"page_mismatch", FaultKind::PageMismatch},
            {"status", FaultKind::Status},
            {"oversize", FaultKind::Oversize},
            {"no_terminator", FaultKind::NoTerminator},
            {"ignore_broadcast", FaultKind::IgnoreBroadcast},
            {"disappear", FaultKind::Disappear},
            {"empty", FaultKind::Empty},
        };
        const std::string kind = Text(v["kind"], Join(path, "kind"));
        FaultRule f;
        const auto it =
            std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return kind == k.first; });
        if (it == std::end(kinds))
            Fail(Join(path, "kind"), "unknown fault kind \"" + kind + "\"");
        f.kind = it->second;
        // A key that is missing leaves its optional empty, which stays distinct from a given 0.
        auto byte = [&](const char* key, std::optional<uint8_t>& out) {
            if (v.contains(key))
                out = static_cast<uint8_t>(UInt(v[key], Join(path, key), 0xFF));
        };
        byte("slave", f.slave);
        byte("function", f.function);
        byte("sub", f.sub);
        byte("inner_function", f.innerFunction);
        byte("inner_sub", f.innerSub);
        if (v.contains("occurrence")) {
            f.occurrence = static_cast<int>(UInt(v["occurrence"], Join(path, "occurrence"), 1'000'000));
            if (f.occurrence < 1)
                Fail(Join(path, "occurrence"), "occurrences count from 1");
        }
        if (f.kind == FaultKind::Oversize)
            f.times = 0;  // every page of the table must grow, not only the first
        // Read after the preset for oversize, so that a number given in the scenario replaces it.
        if (v.contains("times"))
            f.times = static_cast<int>(UInt(v["times"], Join(path, "times"), 1'000'000));
        // Each kind takes its one parameter under a name that says what it is.
        const std::pair<FaultKind, const char*> parameters[] = {
            {FaultKind::Exception, "code"}, {FaultKind::ModuleException, "code"}, {FaultKind::Short, "bytes"},
            {FaultKind::Late, "delay_ms"},  {FaultKind::Chunked, "chunk"},        {FaultKind::Status, "status"},
            {FaultKind::Oversize, "bytes"},
        };
        // Defaults go in before the given parameters, which then overwrite them. A kind not listed
        // here keeps the value that FaultRule starts with.
        const std::pair<FaultKind, int> defaults[] = {
            {FaultKind::Exception, 4},
            {FaultKind::ModuleException, 4},
            {FaultKind::Short, 1},
            {FaultKind::Late, 700},
            {FaultKind::Chunked, 3},
            {FaultKind::Status, 0},
            {FaultKind::Oversize, 8192 + 246},
        };
        for (const auto& [k, value] : defaults)
            if (k == f.kind)
                f.value = value;
        for (const auto& parameter : parameters) {
            // Plain variables are used because a lambda cannot capture structured bindings before
            // C++20, and the search below captures key.
            const FaultKind k = parameter.first;
            const char* const key = parameter.second;
            // Two kinds can share a name, so a key is refused only if no entry pairs it with the
            // chosen kind. For "module_exception" with "code", the entry of "exception" does not
            // match the kind, but the search finds the module's own pair and the key passes. For
            // "silence" the search finds nothing and "code" is refused.
            if (v.contains(key) && k != f.kind &&
                std::none_of(std::begin(parameters), std::end(parameters),
                             [&](const auto& p) { return p.first == f.kind && std::string(p.second) == key; }))
                Fail(Join(path, key), "not a parameter of a \"" + kind + "\" fault");
            if (k == f.kind && v.contains(key))
                f.value = static_cast<int>(UInt(v[key], Join(path, key), 1'000'000));
        }
        // Tests the final value, whether given or preset; the preset of 4 passes.
        if ((f.kind == FaultKind::Exception || f.kind == FaultKind::ModuleException) && (f.value < 1 || f.value > 0x7F))
            Fail(Join(path, "code"), "an exception code is 1 to 127");
        if (f.kind == FaultKind::Chunked && f.value < 1)
            Fail(Join(path, "chunk"), "a chunk holds at least one byte");
        // The second parameter of a chunked fault. The table above allows one parameter per kind,
        // so this one is checked on its own.
        if (v.contains("gap_ms")) {
            if (f.kind != FaultKind::Chunked)
                Fail(Join(path, "gap_ms"), "not a parameter of a \"" + kind + "\" fault");
            f.gapMs = static_cast<int>(UInt(v["gap_ms"], Join(path, "gap_ms"), 60'000));
        }
        // The module is tied to "ignore_broadcast" in both directions: other kinds must not name
        // one, and this kind must.
        if (v.contains("module")) {
            if (f.kind != FaultKind::IgnoreBroadcast)
                Fail(Join(path, "module"), "only an \"ignore_broadcast\" fault names a module");
            f.module = UInt(v["module"], Join(path, "module"), UINT64_MAX);
        } else if (f.kind == FaultKind::IgnoreBroadcast) {
            Fail(path, "an \"ignore_broadcast\" fault names the \"module\" by its id");
        }
        return f;
    }

    // The path starts empty here, so members of the root are named without a prefix. "comment" is
    // accepted but not read, which leaves room for a remark in the file.
    Scenario Top(const json& root) const
    {
        Members(root, "", {"interface", "modules", "links", "page_words", "faults", "comment"});
        if (!root.contains("interface"))
            Fail("", "the scenario needs an \"interface\"");
        Scenario s;
        s.interface = Interface(root["interface"], "interface");
        if (root.contains("modules")) {
            const json& m = root["modules"];
            if (!m.is_array())
                Fail("modules", "expected a list");
            for (size_t i = 0; i < m.size(); ++i)
                s.modules.push_back(Module(m[i], Index("modules", i)));
        }
        if (root.contains("links")) {
            const json& l = root["links"];
            if (!l.is_array())
                Fail("links", "expected a list");
            for (size_t i = 0; i < l.size(); ++i) {
                const std::string at = Index("links", i);
                if (!l[i].is_array() || l[i].size() != 2)
                    Fail(at, "a link is a pair of identification codes");
                // Both ends go through UInt, so an identification code can be written as a JSON
                // integer or as a hexadecimal text, as in a module's "id".
                s.links.push_back({UInt(l[i][0], Index(at, 0), UINT64_MAX), UInt(l[i][1], Index(at, 1), UINT64_MAX)});
            }
        }
        if (root.contains("page_words")) {
            s.pageWords = static_cast<int>(UInt(root["page_words"], "page_words", 123));
            if (s.pageWords < 1)
                Fail("page_words", "a page holds 1 to 123 words");
        }
        if (root.contains("faults")) {
            const json& f = root["faults"];
            if (!f.is_array())
                Fail("faults", "expected a list");
            for (size_t i = 0; i < f.size(); ++i)
                s.faults.push_back(Fault(f[i], Index("faults", i)));
        }
        return s;
    }

    // A parse_error is also a json::exception, so its handler must stand first; otherwise syntax
    // errors would lose their line and column.
    json Parse(const std::string& text) const
    {
        try {
            return json::parse(text);
        } catch (const json::parse_error& e) {
            // Turn the byte offset into a line and column a person can find.
            size_t line = 1, column = 1;
            const size_t end = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
            for (size_t k = 0; k < end; ++k) {
                if (text[k] == '\n') {
                    ++line;
                    column = 1;
                } else {
                    ++column;
                }
            }
            std::string what = e.what();
            // The library's message begins with its own error code and position. Cutting at
            // "syntax error" leaves the cause alone, behind the position worked out above.
            const auto detail = what.find("syntax error");
            throw ScenarioError(source_ + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                                (detail != std::string::npos ? what.substr(detail) : "syntax error"));
        } catch (const json::exception& e) {
            // A number too large for any type, for example.
            throw ScenarioError(source_ + ": " + e.what());
        }
    }

private:
    // Begins the error messages: the path of a scenario file, the name given to ParseScenario, or
    // "fault".
    std::string source_;
};

}  // namespace

// The source serves only as a label in error messages; no file is opened here.
Scenario ParseScenario(const std::string& text, const std::string& source)
{
    Reader reader(source);
    return reader.Top(reader.Parse(text));
}

Scenario LoadScenarioFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are in the file, so line ends are not translated before
    // the text is parsed.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ScenarioError(path + ": cannot be opened");
    std::ostringstream text;
    // An empty file leaves the text empty, and Parse then reports it as a syntax error.
    text << in.rdbuf();
    if (in.bad())
        throw ScenarioError(path + ": cannot be read");
    return ParseScenario(text.str(), path);
}

// Reads a single fault given outside a scenario under the same rules as an entry of "faults". Both
// the source and the path are "fault", so a message starts, for example, with "fault: fault.kind:
// ".
FaultRule ParseFault(const std::string& text)
{
    Reader reader("fault");
    return reader.Fault(reader.Parse(text), "fault");
}

}  // namespace fieldsim
