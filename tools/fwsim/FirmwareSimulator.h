#pragma once
// A simulated firmware-update component for tests: it plays a script per call (Init's result; per
// action its result, packs reported at an interval on the clock, possibly standing still part-way
// until the test resumes it, and a success, an error text or no outcome at all), records every call
// with its arguments, and runs a hook on each success (a test gives the field simulator the new
// version there). Events come through the event loop's timers, never from inside a call, and stop
// when the component is released.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../screens/config/FirmwareUpdater.h"

namespace fwsim {

struct ActionScript {
    enum class Outcome { Success, Error, None };
    int Result = 0;           // of RunActionWithBooloaderVersion; not 0: no events at all
    int Packs = 5;            // progress reports
    int PackIntervalMs = 10;  // between reports, on the event loop's clock
    Outcome End = Outcome::Success;
    std::string ErrorText = "Device not responding";
    int TotalPacks = 0;  // the packs the firmware has (0: Packs); more than Packs: the write stops short
    int HoldAfter = 0;   // packs reported before the write stands still until Bench::Resume (0: no hold)
};

struct Script {
    int InitResult = 0;
    // One per action, in order; actions past the end succeed with the default script.
    std::vector<ActionScript> Actions;
};

struct Call {
    std::string Name;  // "Init", "RunActionWithBooloaderVersion", "StopUpgrade", "CleanUp"
    std::vector<std::string> Args;
    std::string Port;  // CommPort at the time of the call
};

struct ActionArgs {
    uint8_t Kind = 0;
    std::string AppVersion, BootVersion, PathHEX;
    uint16_t ObjectCode = 0;
    uint8_t InterfaceAddress = 0, DeviceAddress = 0;
    std::string FileContent;  // what PathHEX held when the action started
};

// What every component made from one bench shares: the script, the record and the hook.
struct Bench {
    Script Plan;
    std::vector<Call> Calls;
    std::vector<ActionArgs> Actions;
    int Made = 0;      // components made
    int Released = 0;  // components released
    std::function<void(const ActionArgs&)> OnSuccess;
    // Runs inside each RunActionWithBooloaderVersion call, after it was recorded.
    std::function<void(const ActionArgs&)> OnAction;
    // The properties as Init saw them.
    std::string InitPort, InitLogFolder, InitCulture;
    // The rest of a held action, while one stands still.
    std::function<void()> Held;

    int CountOf(const std::string& name) const;
    bool Holding() const { return bool(Held); }
    void Resume();
};

// The factory of components that play the bench's script.
TFirmwareUpdaterFactory FactoryOf(std::shared_ptr<Bench> bench);

class FirmwareSimulator final : public IFirmwareUpdater {
public:
    explicit FirmwareSimulator(std::shared_ptr<Bench> bench);
    ~FirmwareSimulator() override;

    int Init() override;
    int RunActionWithBooloaderVersion(uint8_t ID_FRW, const std::string& CurrentAppVersion,
                                      const std::string& CurrentBootLoaderVersion, const std::string& PathHEX,
                                      uint16_t ObjectCode, uint8_t InterfaceAddress, uint8_t DeviceAddress) override;
    int StopUpgrade() override;
    int CleanUp() override;

private:
    void Schedule(int64_t dueMs, std::function<void()> fn);
    void CancelPending();
    void Report(const std::string& text, int kind);
    void SchedulePacks(int first, int last, bool thenOutcome);

    std::shared_ptr<Bench> bench_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<uint64_t> pending_;
    size_t nextAction_ = 0;
    bool running_ = false;
    ActionScript current_;
    ActionArgs currentArgs_;
};

}  // namespace fwsim
