/*
 * Plays scripted firmware updates: each action call takes the next script, and its progress,
 * outcome and messages become timers on the event loop. The bench is shared by the components made
 * from it and outlives each of them, so calls, hooks and a held action are kept there, while the
 * position in the script belongs to the component. SchedulePacks lays out a stretch of packs and,
 * if asked, the outcome; a held action is split into two such stretches, the second started by
 * Bench::Resume. StopUpgrade and the destructor cancel what is still scheduled.
 */
#include "FirmwareSimulator.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Clock.h"
#include "EventLoop.h"

namespace fwsim {

int Bench::CountOf(const std::string& name) const
{
    int n = 0;
    for (const Call& c : Calls)
        n += c.Name == name;
    return n;
}

void Bench::Resume()
{
    if (!Held)
        return;
    // Taken out and cleared before it runs, so Holding() is already false inside it and a second
    // Resume does nothing.
    const std::function<void()> rest = std::move(Held);
    Held = nullptr;
    rest();
}

// The lambda shares ownership of the bench. Each component it makes starts again at the first
// scripted action.
TFirmwareUpdaterFactory FactoryOf(std::shared_ptr<Bench> bench)
{
    return [bench]() -> std::unique_ptr<IFirmwareUpdater> { return std::make_unique<FirmwareSimulator>(bench); };
}

FirmwareSimulator::FirmwareSimulator(std::shared_ptr<Bench> bench) : bench_(std::move(bench))
{
    ++bench_->Made;
}

// Clearing the flag matters beyond the timers: a held action stored in the bench can outlive this
// component, and checks the flag before touching it.
FirmwareSimulator::~FirmwareSimulator()
{
    *alive_ = false;
    CancelPending();
    ++bench_->Released;
}

// `dueMs` is an absolute time on the monotonic clock, not a delay. The timer holds only a weak
// reference to the flag, so it does nothing once the component is gone.
void FirmwareSimulator::Schedule(int64_t dueMs, std::function<void()> fn)
{
    pending_.push_back(TEventLoop::Instance().Add(dueMs, [alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
        if (auto a = alive.lock(); a && *a)
            fn();
    }));
}

void FirmwareSimulator::CancelPending()
{
    for (uint64_t id : pending_)
        TEventLoop::Instance().Remove(id);
    pending_.clear();
}

void FirmwareSimulator::Report(const std::string& text, int kind)
{
    if (OnTraceActivity)
        OnTraceActivity(text, kind);
}

int FirmwareSimulator::Init()
{
    bench_->Calls.push_back({"Init", {}, CommPort});
    bench_->InitPort = CommPort;
    bench_->InitLogFolder = PathLogging;
    bench_->InitCulture = UICulture;
    return bench_->Plan.InitResult;
}

int FirmwareSimulator::RunActionWithBooloaderVersion(uint8_t ID_FRW, const std::string& CurrentAppVersion,
                                                     const std::string& CurrentBootLoaderVersion,
                                                     const std::string& PathHEX, uint16_t ObjectCode,
                                                     uint8_t InterfaceAddress, uint8_t DeviceAddress)
{
    bench_->Calls.push_back(
        {"RunActionWithBooloaderVersion",
         {std::to_string(ID_FRW), CurrentAppVersion, CurrentBootLoaderVersion, PathHEX, std::to_string(ObjectCode),
          std::to_string(InterfaceAddress), std::to_string(DeviceAddress)},
         CommPort});
    ActionArgs args{
        ID_FRW, CurrentAppVersion, CurrentBootLoaderVersion, PathHEX, ObjectCode, InterfaceAddress, DeviceAddress, {}};
    // Read during the call, so the record keeps the content even if the caller deletes the file
    // later. A file that cannot be opened gives empty content, not an error.
    std::ifstream in(PathHEX, std::ios::binary);
    args.FileContent.assign(std::istreambuf_iterator<char>(in), {});
    bench_->Actions.push_back(args);
    if (bench_->OnAction)
        bench_->OnAction(args);

    const ActionScript script =
        nextAction_ < bench_->Plan.Actions.size() ? bench_->Plan.Actions[nextAction_] : ActionScript{};
    // Counts refused actions too: one with a nonzero Result uses up its script entry. The entry is
    // read after OnAction, so that hook can still change the script for this very action.
    ++nextAction_;
    if (script.Result != 0)
        return script.Result;
    current_ = script;
    currentArgs_ = args;
    running_ = true;

    Schedule(DefaultClock().MonotonicMs(), [this] { Report("Writing firmware", msgInfo); });
    if (script.HoldAfter <= 0) {
        SchedulePacks(1, script.Packs, true);
        return 0;
    }
    // Stands still once the held packs are reported; Resume goes on from then.
    const int hold = std::min(script.HoldAfter, script.Packs);
    // A hold beyond the end is cut to Packs. With 5 packs and HoldAfter 8, all 5 are reported, and
    // Resume then schedules packs 6 to 5, which is none, and the outcome one interval later.
    SchedulePacks(1, hold, false);
    Schedule(DefaultClock().MonotonicMs() + int64_t(hold) * script.PackIntervalMs,
             [this, hold, alive = std::weak_ptr<bool>(alive_)] {
                 bench_->Held = [this, hold, alive] {
                     if (auto a = alive.lock(); a && *a && running_)
                         SchedulePacks(hold + 1, current_.Packs, true);
                 };
             });
    return 0;
}

// Packs first..last at the script's pace from now, then (thenOutcome) the outcome after the last.
void FirmwareSimulator::SchedulePacks(int first, int last, bool thenOutcome)
{
    // Times count from this call. Packs 1 to 5 at 10 ms come at 10 to 50 ms and the outcome at 60;
    // after a hold of 2, packs 3 to 5 come 10, 20 and 30 ms after Resume and the outcome at 40.
    const int64_t start = DefaultClock().MonotonicMs();
    const int total = current_.TotalPacks > 0 ? current_.TotalPacks : current_.Packs;
    for (int k = first; k <= last; ++k)
        Schedule(start + int64_t(k - first + 1) * current_.PackIntervalMs, [this, k, total] {
            if (OnProgressPackUpgrade)
                OnProgressPackUpgrade(k, total);
        });
    if (!thenOutcome || current_.End == ActionScript::Outcome::None)
        return;
    Schedule(start + int64_t(last - first + 2) * current_.PackIntervalMs, [this] {
        // Cleared before the report, so a listener that calls StopUpgrade from it does not get a
        // stop message as well.
        running_ = false;
        if (current_.End == ActionScript::Outcome::Success) {
            // Runs before the success report, so whoever reacts to the report already finds the
            // hook's changes in place.
            if (bench_->OnSuccess)
                bench_->OnSuccess(currentArgs_);
            Report("Firmware upgraded", msgSuccess);
        } else {
            Report(current_.ErrorText, msgError);
        }
    });
}

int FirmwareSimulator::StopUpgrade()
{
    bench_->Calls.push_back({"StopUpgrade", {}, CommPort});
    // A running action stops at once and says so; a script without an outcome stays silent.
    if (running_ && current_.End != ActionScript::Outcome::None) {
        CancelPending();
        running_ = false;
        // Scheduled after CancelPending, which would otherwise remove this message too. With
        // running_ cleared, a later Resume of a held action does nothing.
        Schedule(DefaultClock().MonotonicMs(), [this] { Report("Upgrade stopped", msgError); });
    }
    return 0;
}

int FirmwareSimulator::CleanUp()
{
    bench_->Calls.push_back({"CleanUp", {}, CommPort});
    return 0;
}

}  // namespace fwsim
