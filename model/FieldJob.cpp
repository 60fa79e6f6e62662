#include "FieldJob.h"

#include "Clock.h"
#include "CommLog.h"
#include "CommThread.h"
#include "ModuleSets.h"
#include "SerialPort.h"

#include <atomic>

bool TJobSteps::Step(uint16_t step, const std::function<uint16_t()>& op, uint16_t alsoOk, int tries)
{
    for (int t = 0; t < tries; ++t) {
        const uint16_t code = op();
        if (code == kMbOk || (alsoOk != 0 && code == alsoOk)) {
            Result = 0;
            return true;
        }
        Result = FieldResult(step, code);
        if (IsPortError(code)) {
            portLost_ = true;
            return false;
        }
    }
    return false;
}

bool TJobSteps::Step(uint16_t step, const char* what, const std::function<uint16_t()>& op, uint16_t alsoOk)
{
    if (Step(step, op, alsoOk))
        return true;
    CommLog("- Step %u failed: %s", step, what);
    return false;
}

bool TJobSteps::Quiet(uint16_t step, const std::function<uint16_t()>& op)
{
    for (int t = 0; t < kStepTries; ++t) {
        const uint16_t code = op();
        if (code == kMbOk)
            return true;
        if (IsPortError(code)) {
            Result = FieldResult(step, code);
            portLost_ = true;
            return false;
        }
    }
    return false;
}

void TJobSteps::Leave(const std::function<uint16_t()>& op)
{
    for (int t = 0; t < kStepTries; ++t) {
        const uint16_t code = op();
        if (code == kMbOk || IsPortError(code))
            return;
    }
}

namespace {

std::atomic<bool> g_fieldStop{false};

// The next job opens a client of its own that knows nothing of this one's last request: the pause
// owed after a broadcast or a failure is kept here, before the port is given up.
void KeepDelay(const TModbusClient& client)
{
    if (client.IsOpen() && client.Delay() != 0)
        SerialLineClock().SleepMs(client.Delay());
}

}  // namespace

void RequestFieldStop()
{
    g_fieldStop = true;
}
void ClearFieldStop()
{
    g_fieldStop = false;
}
bool FieldStopRequested()
{
    return g_fieldStop.load();
}

void LogJobResult(uint32_t result)
{
    CommLog("RESULT: 0x%02X-%04X\n", result >> 16, result & 0xFFFF);
}

uint32_t RunThreadedJob(TModuleSets& project, const char* name, const std::string& port, const TJobBody& body)
{
    // The live loop's thread would be overwritten and its port is held: refuse instead.
    if (project.CommThread)
        return FieldResult(1, kMbPortBusy);
    if (FieldStopRequested())
        return FieldResult(1, kMbStopped);
    uint32_t result = 0;
    auto pass = [&body](TCommThread& thread, void* userData) {
        *static_cast<uint32_t*>(userData) = body(thread.Client());
        KeepDelay(thread.Client());
        return true;  // one pass does the whole job
    };
    project.CommThread = {new TCommThread(pass, &result), [](TCommThread* thread) { delete thread; }};
    CommLog("%s (COM port: %s)", name, port.c_str());
    project.CommThread->SetPort(port);
    project.CommThread->Start();
    project.CommThread->Wait();
    LogJobResult(result);
    project.CommThread.reset();
    return result;
}

uint32_t RunShortJob(const char* name, const std::string& port, const TJobBody& body)
{
    if (FieldStopRequested())
        return FieldResult(1, kMbStopped);
    CommLog("%s (COM port: %s)", name, port.c_str());
    uint32_t result = 0;
    {
        TModbusClient client;
        client.SetPort(port);
        client.Open();  // a failure shows as 0x0101 in the first step
        result = body(client);
        KeepDelay(client);
        client.Close();
    }
    LogJobResult(result);
    CloseCommLog();
    return result;
}
