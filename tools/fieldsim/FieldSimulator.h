#pragma once
// The field behind the Interface: answers request frames as the Interface (at the service address 248
// and at its Modbus address) and its modules (through forwarding and at their group addresses) would.
// Transport-free: the pseudo-terminal server (PtyServer) feeds it frames and sends its replies.
#include "RequestLog.h"
#include "Rtu.h"
#include "Scenario.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class Clock;

namespace fieldsim {

constexpr uint8_t kServiceAddress = 248;

// Session bits.
enum Session : uint32_t {
    kService = 0x01,
    kFactory = 0x02,
    kConfiguration = 0x04,
    kDiagnostic = 0x08,
    kPrivate = 0x10,
    kPowerbus = 0x20,
};

// What goes back on the line: pieces of the answer, each after a pause.
struct Reply {
    struct Chunk {
        int64_t delayMs = 0;
        Bytes bytes;
    };
    std::vector<Chunk> chunks;  // empty: silence
    bool disappear = false;     // the port must vanish
};

struct ModuleState {
    int type = 0;
    uint16_t objectCode = 0;
    uint64_t id = 0;
    uint8_t group = 0;
    uint8_t configuration = 0;
    uint8_t dipSwitches[2] = {0, 0};
    bool led = false;
    uint32_t sessions = 0;
    bool programming = false;  // push & link programming started
    bool preparedForTest = false;
    int lastTestTrigger = -1;  // trigger address of the last link test, -1 when none
};

class FieldSimulator {
public:
    explicit FieldSimulator(Scenario scenario);
    FieldSimulator(Scenario scenario, Clock& clock);
    ~FieldSimulator();

    // Answers one request frame whose CRC is right. `arrivalMs` is when its first byte came (the
    // clock's now when not given); `earliestMs`, when given, the earliest it can have come, for a
    // stamp taken late (see RequestRecord).
    Reply Handle(const Bytes& frame, std::optional<int64_t> arrivalMs = std::nullopt,
                 std::optional<int64_t> earliestMs = std::nullopt);
    // A frame whose CRC failed: never answered, logged as a failed request.
    void NoteCorruptFrame(std::optional<int64_t> arrivalMs = std::nullopt,
                          std::optional<int64_t> earliestMs = std::nullopt);

    void AddFault(const FaultRule& fault);
    void ClearFaults();
    // Lenient: requests outside their session and requests that come before the client's pause is
    // over are answered as if they were in order (they are still marked in the log). For trying a
    // client by hand; strict, the default, is what the field does.
    void SetLenient(bool lenient);
    // The slack allowed to a pause for late or coarse time stamps (kGapToleranceMs unless set).
    void SetPauseSlack(int64_t ms);

    // The newest requests (at most 200000; older ones are dropped in halves).
    std::vector<RequestRecord> Log() const;
    void ClearLog();
    // The requests that came outside their session or too soon, since the start (the first 1000),
    // kept when the log is cleared.
    std::vector<RequestRecord> Violations() const;
    // Called with each log line (requests, pause violations) as it happens.
    void SetLogSink(std::function<void(const std::string&)> sink);

    // State, for tests and scripts.
    size_t ModuleCount() const;
    ModuleState Module(size_t index) const;
    uint8_t InterfaceAddress() const;
    uint32_t InterfaceSessions() const;
    std::vector<LinkPair> Links() const;
    std::optional<std::string> GroupName(uint8_t group) const;                       // of the Interface
    std::optional<std::string> ModuleGroupName(size_t module, uint8_t group) const;  // of a display that holds names
    std::vector<uint16_t> ClockRegisters() const;
    // What a group's holding registers hold, read past the line (no log, no session, no pause): for
    // a test's look at the field. Empty when a register is not there.
    std::vector<uint16_t> HoldingRegisters(uint8_t group, uint16_t start, uint16_t count) const;
    // Puts values into a group's holding registers past the line, as a field set up by hand would
    // hold them; false (nothing changed) when a register is not there.
    bool SetHoldingRegisters(uint8_t group, uint16_t start, const std::vector<uint16_t>& values);
    // The configuration table as the Interface hands it out (without any fault).
    Bytes ConfigurationTable() const;

    // The firmware side: after an upgrade the first module of the group address and object code
    // (group 0: the Interface) reports the new application version for the firmware kind; a kind
    // it lacks is added. False when there is no such device. An Interface given an application
    // (kind 0x11, not 0) hands out its configuration table again: a recovered one.
    bool SetFirmware(uint8_t group, uint16_t objectCode, uint8_t kind, uint32_t application);
    // The firmware records that device reports now.
    std::vector<Firmware> FirmwareOf(uint8_t group, uint16_t objectCode) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// UTF-8 <-> UTF-16 code units, for the group names on the wire.
std::vector<uint16_t> Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::vector<uint16_t>& units);

}  // namespace fieldsim
