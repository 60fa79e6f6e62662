#pragma once
// What every field job shares: the 32-bit field result, the step rules (three tries, port errors end
// the job, "session already entered" counts as success, sessions always left) and the two ways a
// job runs: on a communication thread of the project while the caller waits, or on the caller's
// thread with a client of its own. Each frames its work with a name line and a result line in the
// communication log.
#include "ModbusClient.h"

#include <cstdint>
#include <functional>
#include <string>

class TModuleSets;

// The Interface's fixed service address: sessions, tables, versions, clock, forwarding.
constexpr uint8_t kServiceAddress = 248;
// Exception 0x10 answered to entering a session that is already entered.
constexpr uint16_t kMbInterfaceSessionOpen = 0x0310;
constexpr uint16_t kMbModuleSessionOpen = 0x0510;
// A threaded job refused because a communication thread (the live loop's) holds the project's field.
constexpr uint16_t kMbPortBusy = 0x0105;
// The slave address is no single device's (0 is the broadcast); nothing was sent.
constexpr uint16_t kMbBadAddress = 0x0106;
// The program is ending: the job stopped before this step, or was not started; nothing was sent.
constexpr uint16_t kMbStopped = 0x0109;
// A table read from the field does not parse (records past its end, impossible counts).
constexpr uint16_t kMbBadTable = kMbLengthField;
constexpr int kStepTries = 3;

// Step number in the high half, the client's code in the low half; pages show "%04X-%04X".
constexpr uint32_t FieldResult(uint16_t step, uint16_t code)
{
    return static_cast<uint32_t>(step) << 16 | code;
}
// The structure read's paged configuration table (step 3) refused by the Interface with exception 1:
// the sign of an Interface whose firmware is broken.
constexpr uint32_t kResultConfigurationRefused = FieldResult(3, kMbException | 0x01);
// Why such an Interface cannot be recovered (step 5, after its information was read): no model, not
// exactly one firmware of kind 0x11, or a running firmware or no newer file for it.
constexpr uint32_t kRecoveryNoModel = FieldResult(5, 1);
constexpr uint32_t kRecoveryNotOneFirmware = FieldResult(5, 3);
constexpr uint32_t kRecoveryNothingNewer = FieldResult(5, 4);
// Port not open, request too long, write failed: the job cannot go on.
constexpr bool IsPortError(uint16_t code)
{
    return (code & 0xFF00) == 0x0100;
}

// The steps of one job on one client.
class TJobSteps {
public:
    explicit TJobSteps(TModbusClient& client) : Client(client) {}

    TModbusClient& Client;
    uint32_t Result = 0;

    // One numbered step: op is tried up to `tries` times; alsoOk (a session's "already entered")
    // counts as success. Success clears the result; a failure stores step << 16 | code; a port
    // error ends the tries at once. True on success.
    bool Step(uint16_t step, const std::function<uint16_t()>& op, uint16_t alsoOk = 0, int tries = kStepTries);
    // The same, naming the step in the log when it fails: for jobs whose steps share a number.
    bool Step(uint16_t step, const char* what, const std::function<uint16_t()>& op, uint16_t alsoOk = 0);
    // A read whose failure the job does not record: up to three tries, false when all failed. A port
    // error is recorded under `step`, since nothing can follow it.
    bool Quiet(uint16_t step, const std::function<uint16_t()>& op);
    // A port error ended the steps.
    bool PortLost() const { return portLost_; }
    // Leaves a session: up to three tries, stopping at the first success or port error. The result
    // stays as it is.
    static void Leave(const std::function<uint16_t()>& op);

private:
    bool portLost_ = false;
};

using TJobBody = std::function<uint32_t(TModbusClient& client)>;

// Logs "<name> (COM port: <port>)", runs the body once on a new communication thread held in the
// project's thread field, waits for it, logs the result and destroys the thread. Refused with
// (1 << 16) | kMbPortBusy, without touching the field or the log, while another thread holds it.
uint32_t RunThreadedJob(TModuleSets& project, const char* name, const std::string& port, const TJobBody& body);

// The same on the caller's thread with a client of its own; closes the log at the end.
uint32_t RunShortJob(const char* name, const std::string& port, const TJobBody& body);

// The program is ending (its window was closed during a job): a running job stops at its next safe
// point, before the next module, and the jobs asked after it are refused with (1 << 16) | kMbStopped
// without touching the field or the log. Cleared when the close was refused after all.
void RequestFieldStop();
void ClearFieldStop();
bool FieldStopRequested();

// Logs "RESULT: 0x%02X-%04X" with the result's halves.
void LogJobResult(uint32_t result);
