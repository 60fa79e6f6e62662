#pragma once
// The scenario: the Interface, the modules behind it, the link table and the faults to inject, read
// from JSON. The format is described in scenarios/README.md.
#include "ModelTypes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fieldsim {

// A scenario that cannot be used; the message names the file and the place in it.
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Firmware {
    uint8_t kind = 0;
    uint32_t versionA = 0;  // 24 bits: major << 16 | minor << 8 | build
    uint32_t application = 0;
    uint32_t bootLoader = 0;
};

// A value that moves while the simulator runs, so that a watcher sees change.
struct LiveValue {
    enum class Kind { Ramp, Counter, Toggle };
    Kind kind = Kind::Ramp;
    Table table = Table::Input;
    uint16_t address = 0;
    int words = 1;             // 1 or 2 (high word first); bits always 1
    double min = 0, max = 0;   // ramp: from min to max and back over the period
    int64_t periodMs = 10000;  // ramp and toggle
    double start = 0;          // counter: value at start
    double perSecond = 1;      // counter: increase per second
};

// An optional block that this module lacks: reads of it get exception 2.
struct AbsentBlock {
    Table table = Table::Holding;
    uint16_t start = 0;
};

// What a universal module becomes when given a dip-switch configuration.
struct DipConfiguration {
    uint8_t configuration = 0;
    int type = 0;
    uint16_t objectCode = 0;
};

using GroupNames = std::map<uint8_t, std::string>;  // group address -> UTF-8 name

// The group address of a module that has none yet, as the field reports it.
constexpr uint8_t kNoAddress = 254;
// The configuration a module with dip switches reports while they are not configured.
constexpr uint8_t kNotConfigured = 255;
// The dip-switch state a module reads for a configuration: 0 only while it is not configured.
constexpr uint8_t DipSwitchState(uint8_t configuration)
{
    return configuration == kNotConfigured ? 0 : configuration != 0 ? configuration : 1;
}

struct ModuleDescription {
    int type = 0;
    uint16_t objectCode = 0;
    uint64_t id = 0;
    uint8_t configuration = 0;
    uint8_t rotary = 0;
    uint8_t group = kNoAddress;
    std::string modelText;  // as the product shows it: "SL-ABCD"
    std::vector<Firmware> firmware;
    uint8_t dipSwitches[2] = {0, 0};                          // s1, s2; s2 = 0 means not configured (configuration 255)
    std::map<Table, std::map<uint16_t, uint16_t>> registers;  // values given by the scenario
    std::vector<AbsentBlock> absent;
    std::vector<LiveValue> live;
    std::vector<DipConfiguration> configurations;  // the configurations its model takes
    bool led = false;
    bool holdsGroupNames = false;
    GroupNames groupNames;
};

struct ClockSetting {
    enum class Kind { Now, Fixed, Registers };
    Kind kind = Kind::Now;
    int year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;  // Fixed: where it starts
    uint16_t registers[3] = {0, 0, 0};  // Registers: what the clock registers hold, frozen
};

struct InterfaceDescription {
    int type = 21;
    uint16_t objectCode = 0;
    uint8_t address = 1;  // its Modbus address, 1..247
    uint8_t rotary = 0;   // its rotary switch as its configuration record reports it
    uint64_t id = 0;
    std::string modelText;
    ClockSetting clock;
    std::vector<Firmware> firmware;
    std::vector<uint16_t> alarmLog;  // up to 100 registers from 0x2500
    bool holdsGroupNames = false;
    GroupNames groupNames;
    bool hasConfigurationTable = true;
    bool hasLinkTable = true;
};

struct LinkPair {
    uint64_t id1 = 0, id2 = 0;
};

enum class FaultKind {
    Silence,          // no answer at all
    BadCrc,           // the answer's CRC is wrong
    WrongSlave,       // the answer comes from another slave address
    WrongFunction,    // the answer carries another function code
    Exception,        // the addressed device (the Interface for forwarding) answers exception `value`
    ModuleException,  // a forwarded request: the module answers exception `value`
    Short,            // the answer PDU lacks its last `value` bytes (CRC still right)
    Late,             // the answer comes `value` ms late
    Chunked,          // the answer comes in pieces of `value` bytes, `gapMs` apart
    PageMismatch,     // a paged table answer carries the next page's number
    Status,           // a paged table or object-code answer carries status `value`
    Oversize,         // the paged table grows to `value` bytes (default: more than 8192)
    NoTerminator,     // a group-name answer lacks its terminating zero
    IgnoreBroadcast,  // the module `module` ignores broadcasts
    Disappear,        // the port disappears instead of answering
    Empty,            // a paged table answers as an empty one: one page without words
};

struct FaultRule {
    FaultKind kind = FaultKind::Silence;
    std::optional<uint8_t> slave, function, sub;     // request: address, function, byte 1
    std::optional<uint8_t> innerFunction, innerSub;  // forwarded requests: the inner ones
    int occurrence = 1;                              // the first matching request it hits, from 1
    int times = 1;                                   // matching requests hit from there on; 0: every one
    int value = 0;
    int gapMs = 0;
    std::optional<uint64_t> module;
};

struct Scenario {
    InterfaceDescription interface;
    std::vector<ModuleDescription> modules;
    std::vector<LinkPair> links;
    int pageWords = 123;  // words per page of the paged tables, 1..123
    std::vector<FaultRule> faults;
};

// Parses a scenario; `source` names it in messages. Throws ScenarioError.
Scenario ParseScenario(const std::string& text, const std::string& source);
Scenario LoadScenarioFile(const std::string& path);

// One fault in the scenario's JSON form (also used by tests and the fault list of a running simulator).
FaultRule ParseFault(const std::string& json);

}  // namespace fieldsim
