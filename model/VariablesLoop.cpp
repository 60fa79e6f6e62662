// The live variables loop: starting and stopping it, one cycle over sets, modules and variables,
// the due check, the block reads, the masked writes with the pending-write slot, the diagnostic LED
// and the read-once pass that ends an import.
#include "VariablesLoop.h"

#include "Clock.h"
#include "CommLog.h"
#include "CommThread.h"
#include "FieldJob.h"
#include "Module.h"
#include "ModuleSets.h"
#include "SerialPort.h"
#include "Variable.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The loop holds it while it writes the variable it took from a slot, so a writer that gives up
// waiting either withdraws its variable before the loop has taken it or sees the write finished.
std::mutex& SlotMutex()
{
    static std::mutex mutex;
    return mutex;
}

constexpr bool IsOptionalMiss(uint16_t code)
{
    // Illegal function, illegal data address: the module lacks the optional registers.
    return code == (kMbException | 1) || code == (kMbException | 2);
}

// The cycle stops where it is: the loop is asked to end, or its port is gone.
bool CycleMustStop(TCommThread& thread)
{
    return thread.Terminated() || !thread.Client().IsOpen();
}

TModuleSets* ProjectOfVariable(const TVariable& variable)
{
    if (!variable.Owner || !variable.Owner->Set)
        return nullptr;
    return &variable.Owner->Set->ProjectOf();
}

// The loop's port is gone: what was read stays, but is no longer current: each variable read before
// shows a failed last read. The modules keep their own statuses (none of their reads failed); the
// pages show the lost port on every one of them while it lasts (TModule::ShownCommStatus). Once per
// loss.
void NotePortLost(TModuleSets& project)
{
    if (project.PortLost.load())
        return;
    for (const auto& set : project.Sets)
        for (const auto& module : set->Modules) {
            std::lock_guard lock(module->ValuesLock);
            for (const auto& variable : module->Variables)
                if (variable->ReadStatus != 0) {
                    variable->ReadStatus = 2;
                    variable->ReadResult = kMbNotOpen;
                }
        }
    // Shown last: a page that sees the port lost sees the modules marked too.
    project.PortLost = true;
    ++project.PortLosses;
}

// An open port whose device went away while the loop sent nothing (a read-once loop with nothing left
// to read, a cable pulled and put back) is found dead only by the next request: a write that meets it
// so opens the port as it is now, and true when it is open again. The client keeps the pause owed
// after the failed request through the reopen: the field may have heard it.
bool ReopenDeadPort(TCommThread& thread)
{
    TModbusClient& client = thread.Client();
    client.SetPort(thread.PortName());
    return client.Open();
}

// The loop's side of the slot: performs the write that waits there, if any.
void ServePendingWrite(TModuleSets& project, TCommThread& thread)
{
    if (!project.PendingWrite.load())
        return;
    {
        std::lock_guard lock(SlotMutex());
        TVariable* variable = project.PendingWrite.load();
        if (!variable)
            return;  // withdrawn by its writer meanwhile
        TModule* owner = variable->Owner;
        auto write = [&] {
            return variable->Descriptor->DataFormat != kFormatBit ? owner->WriteRegisterVariable(thread, variable)
                                                                  : owner->WriteCoilVariable(thread, variable);
        };
        const bool wasOpen = thread.Client().IsOpen();
        // A handle that died unseen fails the write with the port's loss: once more on the port as it
        // is now, so the first save after a replug reaches the field.
        if (IsPortError(write()) && wasOpen && !thread.Client().IsOpen() && ReopenDeadPort(thread))
            write();
        // A write that met the port's loss is told as the loss before its writer learns the failure
        // (the cycle notices the port only after this write's pause).
        if (!thread.Client().IsOpen())
            NotePortLost(project);
        project.PendingWrite.store(nullptr);
    }
    PauseAfterAnswer(thread.Client(), kLoopPauseMs);
}

// A millisecond on the clock, also kept in real time: a fake clock's sleep returns at once, and a
// writer spinning on it would pass the bound long before a real answer (or its time-out) could come.
void Pause(Clock& clock)
{
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    clock.SleepMs(1);
    std::this_thread::sleep_until(due);
}

// The writer's side: hands the value to the loop through the slot and waits until it is written,
// the loop has ended, or the bound has passed.
bool WriteThroughSlot(TVariable& variable, const TVariableValue& value)
{
    TModuleSets* project = ProjectOfVariable(variable);
    if (!project || !project->LoopAlive()) {
        variable.SetWriteResult(kMbNotOpen);  // nobody would write it
        return false;
    }
    Clock& clock = DefaultClock();
    const int64_t start = clock.MonotonicMs();
    auto givenUp = [&] { return clock.MonotonicMs() - start >= kSlotWriteTimeoutMs || !project->LoopAlive(); };

    // One write at a time: the value is set only once the slot is free, never under the loop's feet.
    for (;;) {
        if (!project->PendingWrite.load()) {
            variable.ValueToWrite = value;
            TVariable* empty = nullptr;
            if (project->PendingWrite.compare_exchange_strong(empty, &variable)) {
                WakeCommThreads();  // the loop takes it now, not at its next due variable
                break;
            }
        }
        if (givenUp()) {
            variable.SetWriteResult(kMbLoopTimeout);
            return false;
        }
        Pause(clock);
    }
    while (project->PendingWrite.load() == &variable) {
        if (!givenUp()) {
            Pause(clock);
            continue;
        }
        std::lock_guard lock(SlotMutex());
        TVariable* mine = &variable;
        if (project->PendingWrite.compare_exchange_strong(mine, nullptr)) {
            variable.SetWriteResult(kMbLoopTimeout);
            return false;
        }
        break;  // the loop wrote it meanwhile
    }
    return variable.WriteStatus == 1;
}

}  // namespace

// ---- Start, stop, cycle ----

void PauseAfterAnswer(const TModbusClient& client, int64_t pauseMs)
{
    DefaultClock().SleepUntilUs(client.AnswerEndUs() + pauseMs * 1000);
}

namespace {

// Sleeps until the client may send again after a failure; false when nothing was owed.
bool WaitOwedPause(const TModbusClient& client)
{
    const int64_t owed = client.PauseEndUs();
    if (owed == 0 || SerialLineClock().MonotonicUs() >= owed)
        return false;
    SerialLineClock().SleepUntilUs(owed);
    return true;
}

// The loop's client goes with its thread, and the next job or loop opens one that knows nothing of
// the pause owed after the last request (a refused write, a module that did not answer): kept here,
// or that client's first request would come too soon for the field.
void KeepPauseOf(TCommThread& thread)
{
    if (const int64_t end = thread.Client().PauseEndUs())
        SerialLineClock().SleepUntilUs(end);
}

// A page's write waits while the port is closed: one try to open it now, not at the thread's next
// try, so a save made as the field comes back goes through and one made while it is still gone fails
// at once (the cycle then fails the write on the closed port), never waiting for the loop's turn.
bool ReopenForWrite(TModuleSets& project, TCommThread& thread)
{
    return project.PendingWrite.load() && ReopenDeadPort(thread);
}

}  // namespace

void ReleaseLoopThread(TCommThread* thread)
{
    if (!thread)
        return;
    thread->Terminate();
    thread->Wait();
    KeepPauseOf(*thread);
    CommLog("END VARIABLES LOOP\n");
    delete thread;
}

bool TModuleSets::LoopAlive() const
{
    if (!CommThread)
        return false;
    // Only the loop's own thread is known to be a TCommThread whose end can be asked.
    return CommThread.get_deleter() != &ReleaseLoopThread || !CommThread->Finished();
}

bool TModuleSets::VariablesLoop(const TVariablesLoopOptions& options)
{
    const auto& [start, readOnce, clearReadFlags, port] = options;
    if (!start) {
        // A threaded job's thread is its job's business: only a loop is stopped here.
        if (!CommThread || CommThread.get_deleter() != &ReleaseLoopThread)
            return false;
        // The thread ends before the field is cleared: the cycle reads the field.
        CommThread->Terminate();
        CommThread->Wait();
        CommThread.reset();
        // With no loop nothing watches the port: a loss it saw is no longer shown on every module.
        PortLost = false;
        return true;
    }
    if (CommThread)
        return false;  // one thread at a time holds the port
    FirstCycle = true;
    ClearReadFlags = clearReadFlags;
    ReadOnce = readOnce;
    auto cycle = [](TCommThread&, void* project) { return static_cast<TModuleSets*>(project)->VariablesLoopCycle(); };
    CommThread = {new TCommThread(cycle, this), &ReleaseLoopThread};
    CommLog("BEGIN VARIABLES LOOP (COM port: %s)", port.c_str());
    CommThread->SetPort(port);
    CommThread->Start();
    return true;
}

bool TModuleSets::VariablesLoopCycle()
{
    TCommThread& thread = *CommThread;
    if (thread.Terminated())
        return true;
    if (!thread.Client().IsOpen() && !ReopenForWrite(*this, thread)) {
        OnPortLost(thread);
        return false;  // the thread opens the port again on a later pass
    }
    const bool portBack = PortLost.exchange(false);
    // The next cycle comes when a variable is due, or when a page wakes the loop (a new poll focus, a
    // write, a request, a recheck): a cycle with nothing due would only walk every variable.
    thread.NextPassBy(kNoPassDue);
    // A port back after a loss: a read-once loop hears every module once more, as a live one does
    // within its presence period, so no status stays from before the loss.
    if (ReadOnce && (RecheckWanted.exchange(false) || portBack))
        MarkForRecheck();
    const bool clear = ClearReadFlags && FirstCycle;
    for (const auto& set : Sets) {
        if (thread.Terminated())
            return true;
        if (set->ProcessCommands(thread, ReadOnce, clear)) {
            if (thread.Terminated())
                return true;
            OnPortLost(thread);  // lost mid-cycle: the rest of the modules wait for the port
            return false;
        }
    }
    // After what the pages poll, so a field gone silent delays no set's own reads: a live loop hears
    // from every module each period, also from one its page does not poll.
    // The checks go round the modules and take at most a few seconds a cycle: on a silent bus each
    // costs a time-out, and the sets the pages poll wait for no whole round of a large field.
    if (!ReadOnce && !Sets.empty()) {
        Clock& clock = DefaultClock();
        const int64_t start = clock.MonotonicMs();
        for (size_t n = 0; n < Sets.size(); ++n) {
            if (CycleMustStop(thread)) {
                if (thread.Terminated())
                    return true;
                OnPortLost(thread);
                return false;
            }
            if (clock.MonotonicMs() - start >= kSilentPresencePeriodMs) {
                thread.NextPassBy(clock.MonotonicMs());  // the rest in the next cycle
                break;
            }
            Sets[PresenceNext++ % Sets.size()]->HearFrom(thread);
        }
    }
    // Lost on the cycle's last exchange: noted now, for the thread opens the port again before the
    // next cycle, and a line back at once (a quick replug) would hide the loss and the pause it owes.
    if (!thread.Client().IsOpen()) {
        OnPortLost(thread);
        return false;
    }
    FirstCycle = false;
    return false;
}

void TModuleSet::HearFrom(TCommThread& thread)
{
    // The modules of a set answer at one address: a set heard from within the period (by its own
    // reads or a check of one of its modules) needs no check; else one of its modules is asked, each
    // in turn. A module that did not answer is asked again on its own, less often.
    Clock& clock = DefaultClock();
    TModuleSets& project = ProjectOf();
    int64_t lastHeard = -1;
    for (const auto& module : Modules) {
        if (CycleMustStop(thread))
            return;
        if (module->CommStatus.load() == 2) {
            ServePendingWrite(project, thread);  // a page's write waits for no presence check
            module->HearFrom(thread);
            continue;
        }
        const int64_t now = clock.MonotonicMs();
        const uint32_t elapsed = static_cast<uint32_t>(now) - module->LastHeardTick;
        if (module->Heard && elapsed < static_cast<uint32_t>(kPresencePeriodMs))
            lastHeard = std::max(lastHeard, now - static_cast<int64_t>(elapsed));
    }
    if (lastHeard >= 0) {
        thread.NextPassBy(lastHeard + kPresencePeriodMs);
        return;
    }
    for (size_t n = 0; n < Modules.size(); ++n) {
        TModule& module = *Modules[PresenceNext++ % Modules.size()];
        if (module.CommStatus.load() == 2)
            continue;  // asked above, on its own period
        if (CycleMustStop(thread))
            return;
        ServePendingWrite(project, thread);
        module.HearFrom(thread);
        return;
    }
}

void TModule::HearFrom(TCommThread& thread)
{
    Clock& clock = DefaultClock();
    // The presence block: the head in the group every poll reads (the scale factors, the
    // communication-error bit) when the module has one, else its first block.
    size_t presence = Variables.size();
    for (size_t i = 0; i < Variables.size(); ++i) {
        const TVariable& v = *Variables[i];
        if (v.Descriptor->BlockLength <= 0 || v.ReadFunction == 0)
            continue;
        if (presence == Variables.size())
            presence = i;
        if (v.Descriptor->PollGroups == kPollEvery) {
            presence = i;
            break;
        }
    }
    if (presence == Variables.size())
        return;
    // A module that does not answer is asked less often: on a silent bus each ask costs a time-out,
    // which the modules the pages poll would otherwise wait for.
    const int64_t period = CommStatus.load() == 2 ? kSilentPresencePeriodMs : kPresencePeriodMs;
    const int64_t now = clock.MonotonicMs();
    const uint32_t elapsed = static_cast<uint32_t>(now) - LastHeardTick;
    if (Heard && elapsed < static_cast<uint32_t>(period)) {
        thread.NextPassBy(now + (period - static_cast<int64_t>(elapsed)));
        return;
    }
    const TVariable& head = *Variables[presence];
    const auto count = static_cast<size_t>(head.Descriptor->BlockLength);
    // One try: a check only asks whether the module is there, and on a silent bus each try costs a time-out.
    const uint16_t code = head.Descriptor->DataFormat != kFormatBit ? ReadRegisterBlock(thread, presence, count, 1)
                                                                    : ReadBitBlock(thread, presence, count, 1);
    if (IsPortError(code))
        return;  // the port's loss, not the module's: the cycle shows it
    CommStatus = code != 0 ? 2 : 1;
    LastHeardTick = static_cast<uint32_t>(clock.MonotonicMs());
    Heard = true;
    PauseAfterAnswer(thread.Client(), kLoopPauseMs);
    thread.NextPassBy(clock.MonotonicMs() + (code != 0 ? kSilentPresencePeriodMs : kPresencePeriodMs));
}

void TModuleSets::OnPortLost(TCommThread& thread)
{
    // A write waiting in the slot fails at once (port not open) instead of waiting for a cycle.
    ServePendingWrite(*this, thread);
    // So do the queued requests, as a cycle would find them: a group name's writer gets its failure
    // now, not after its time-out; an LED command meets a closed port and the module shows an error.
    for (const auto& set : Sets) {
        TExtCommRequest request;
        while (set->Requests.Take(request))
            if (request == reqWriteGroupName)
                set->LastRequestResult = 2;
        for (const auto& module : set->Modules)
            while (module->Requests.Take(request))
                module->CommStatus = 2;
    }
    NotePortLost(*this);
}

bool TModuleSets::ReadValuesOnce(const std::string& port, std::vector<TModule*>* failed, bool* portLost)
{
    if (failed)
        failed->clear();
    if (portLost)
        *portLost = false;
    if (LoopRunning())
        return false;
    SetPollFocus(nullptr, kPollConfiguration);
    // Read means read in this pass: the loop clears a module's flags only when it reaches the
    // module, so a module the pass never reaches would still count what an earlier pass read.
    for (const auto& set : Sets)
        for (const auto& module : set->Modules) {
            std::lock_guard lock(module->ValuesLock);
            for (const auto& variable : module->Variables)
                variable->ReadSinceLoopStart = false;
        }
    PortLost = false;
    const uint32_t losses = PortLosses.load();
    if (!VariablesLoop({.Start = true, .ReadOnce = true, .ClearReadFlags = true, .Port = port}))
        return false;
    // Every exchange of the cycle is bounded, so the first cycle ends, unless the port is lost: then
    // the pass ends at once instead of waiting for the port to come back (or starting over when it
    // comes back at once). A large field takes as long as its blocks do; a field that stops answering
    // ends the pass once nothing has been answered for the stall bound. The waiter sleeps in real
    // time: on a fake clock its polling would count as the pass's time.
    Clock& clock = DefaultClock();
    int64_t lastProgress = clock.MonotonicMs();
    uint32_t answered = BlocksAnswered.load();
    while (FirstCycle.load() && LoopAlive() && PortLosses.load() == losses) {
        const int64_t now = clock.MonotonicMs();
        if (const uint32_t a = BlocksAnswered.load(); a != answered) {
            answered = a;
            lastProgress = now;
        } else if (now - lastProgress >= kReadOnceStallMs) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool complete = !FirstCycle.load();
    if (portLost)
        *portLost = PortLosses.load() != losses;
    StopVariablesLoop();
    // Read means every block due in the pass was read: a module with a block left is in error.
    bool all = true;
    for (const auto& set : Sets)
        for (const auto& module : set->Modules) {
            const uint32_t mask = module->FastPollMask.load();
            const bool unread = std::any_of(module->Variables.begin(), module->Variables.end(),
                                            [mask](const auto& v) { return v->IsDue(mask, true) > 0; });
            if (unread) {
                all = false;
                if (failed)
                    failed->push_back(module.get());
            }
        }
    return complete && all;
}

bool TModuleSet::ProcessCommands(TCommThread& thread, bool readOnce, bool clearReadFlags)
{
    TExtCommRequest request;
    if (Requests.Take(request) && request == reqWriteGroupName) {
        const bool wasOpen = thread.Client().IsOpen();
        uint32_t result = ProjectOf().WriteGroupNames(this);
        // As a page's write: a port that died unseen is opened as it is now, and the name sent again.
        if (result != 0 && wasOpen && !thread.Client().IsOpen() && ReopenDeadPort(thread))
            result = ProjectOf().WriteGroupNames(this);
        LastRequestResult = result == 0 ? 1 : 2;
    }
    if (!Requests.Empty())
        thread.NextPassBy(DefaultClock().MonotonicMs());  // one a cycle: the next in the next cycle
    for (const auto& module : Modules) {
        if (CycleMustStop(thread))
            return true;
        if (module->PollRound(thread, readOnce, clearReadFlags))
            return true;
    }
    return false;
}

bool TModule::PollRound(TCommThread& thread, bool readOnce, bool clearReadFlags)
{
    if (clearReadFlags) {
        std::lock_guard lock(ValuesLock);
        for (const auto& variable : Variables)
            variable->ReadSinceLoopStart = false;
    }

    TExtCommRequest request;
    if (Requests.Take(request) && (request == reqLedOn || request == reqLedOff || request == reqLedToggle)) {
        const bool on = request == reqLedOn ? true : request == reqLedOff ? false : !LedState.load();
        const bool wasOpen = thread.Client().IsOpen();
        uint32_t result = SetDiagnosticLed(thread, on);
        if (result != 0 && wasOpen && !thread.Client().IsOpen() && ReopenDeadPort(thread))
            result = SetDiagnosticLed(thread, on);
        // The state first: a page takes the status as the sign that the request was served.
        if (result == 0)
            LedState = on;
        CommStatus = result != 0 ? 2 : 1;
    }

    TModuleSets* project = Set ? &Set->ProjectOf() : nullptr;
    Clock& clock = DefaultClock();
    auto read = [&](size_t i, int tries) {
        const TVariable& variable = *Variables[i];
        const auto count = static_cast<size_t>(variable.Descriptor->BlockLength);
        const uint16_t code = variable.Descriptor->DataFormat != kFormatBit ? ReadRegisterBlock(thread, i, count, tries)
                                                                            : ReadBitBlock(thread, i, count, tries);
        CommStatus = code != 0 ? 2 : 1;
        if (code != 0)
            LastReadFailure = code;
        if (code == kMbOk && project)
            ++project->BlocksAnswered;
        LastHeardTick = static_cast<uint32_t>(clock.MonotonicMs());
        Heard = true;
    };
    for (size_t i = 0; i < Variables.size(); ++i) {
        if (CycleMustStop(thread))
            return true;
        if (project)
            ServePendingWrite(*project, thread);
        const TVariable& variable = *Variables[i];
        uint32_t mask = FastPollMask.load();
        int64_t now = clock.MonotonicMs();
        int64_t due = variable.DueAtMs(mask, readOnce, now);
        // A request after a failure (an optional block the module lacks answers with an exception)
        // waits out the pause the field is owed: a page may move the focus meanwhile, so what is due
        // is decided again after it.
        if (due <= now && WaitOwedPause(thread.Client())) {
            if (CycleMustStop(thread))
                return true;
            mask = FastPollMask.load();
            now = clock.MonotonicMs();
            due = variable.DueAtMs(mask, readOnce, now);
        }
        if (due > now) {
            thread.NextPassBy(due);
            continue;
        }
        // The bus is shared: what costs a time-out or the pause after a refusal each time is asked on the
        // silent period, or it would hold up every other set's reads. A block the module lacks (its
        // optional registers were refused) is asked again only then.
        if (!readOnce && variable.Optional && variable.ReadStatus == 1 && !variable.Valid) {
            const uint32_t elapsed = static_cast<uint32_t>(now) - variable.LastReadTick;
            if (elapsed < static_cast<uint32_t>(kSilentPresencePeriodMs)) {
                thread.NextPassBy(now + (kSilentPresencePeriodMs - static_cast<int64_t>(elapsed)));
                continue;
            }
        }
        // A module that did not answer costs one try at a time until it answers. Its blocks not asked
        // show the failure all the same: what they hold is no longer current.
        const bool silent = !readOnce && CommStatus.load() == 2;
        if (silent) {
            const uint32_t elapsed = static_cast<uint32_t>(now) - LastHeardTick;
            const bool wait = Heard && elapsed < static_cast<uint32_t>(kSilentPresencePeriodMs);
            // The block longest unread, so a block the module lacks does not keep its others unread.
            if (wait || i != LongestUnreadDue(mask, now)) {
                MarkUnanswered(i);
                thread.NextPassBy(wait ? now + (kSilentPresencePeriodMs - static_cast<int64_t>(elapsed))
                                       : now);  // looked at again once the try is made
                continue;
            }
        }
        read(i, silent ? 1 : kStepTries);
        if (!thread.Client().IsOpen())
            return true;  // lost: no pause owed to a bus that is not there
        PauseAfterAnswer(thread.Client(), kLoopPauseMs);
        // A failed read in read-once mode stays due: the next cycle tries it again.
        thread.NextPassBy(variable.DueAtMs(mask, readOnce, clock.MonotonicMs()));
    }
    // At most one request per cycle: one left waits for the next.
    if (!Requests.Empty())
        thread.NextPassBy(clock.MonotonicMs());
    return CycleMustStop(thread);
}

void TModule::MarkUnanswered(size_t first)
{
    const size_t end =
        std::min(Variables.size(), first + static_cast<size_t>(Variables[first]->Descriptor->BlockLength));
    if (Variables[first]->ReadStatus == 2)
        return;
    std::lock_guard lock(ValuesLock);
    for (size_t i = first; i < end; ++i) {
        Variables[i]->ReadStatus = 2;
        Variables[i]->ReadResult = LastReadFailure != 0 ? LastReadFailure : kMbNoAnswer;
    }
}

size_t TModule::LongestUnreadDue(uint32_t fastPollMask, int64_t nowMs) const
{
    size_t longest = Variables.size();
    uint32_t longestElapsed = 0;
    for (size_t i = 0; i < Variables.size(); ++i) {
        const TVariable& variable = *Variables[i];
        if (variable.DueAtMs(fastPollMask, false, nowMs) > nowMs)
            continue;
        const uint32_t elapsed = static_cast<uint32_t>(nowMs) - variable.LastReadTick;
        if (longest == Variables.size() || elapsed > longestElapsed) {
            longest = i;
            longestElapsed = elapsed;
        }
    }
    return longest;
}

// ---- Due check and block reads ----

int32_t TVariable::IsDue(uint32_t fastPollMask, bool readOnce) const
{
    const int64_t now = DefaultClock().MonotonicMs();
    return DueAtMs(fastPollMask, readOnce, now) <= now ? Descriptor->BlockLength : 0;
}

int64_t TVariable::DueAtMs(uint32_t fastPollMask, bool readOnce, int64_t nowMs) const
{
    // The members of a block are read with its head, never by themselves.
    if (Descriptor->BlockLength <= 0 || (readOnce && ReadSinceLoopStart))
        return kNeverDue;
    const uint32_t groups = Descriptor->PollGroups;
    // The scale factors carry every group bit, so any page's mask reads them; the empty mask of a
    // page left behind reads nothing but what has a slow period.
    const bool fast = groups != 0 && (groups & fastPollMask) != 0;
    const int64_t period = fast ? Descriptor->FastPeriod : Descriptor->SlowPeriod;
    if (period <= 0)
        return kNeverDue;
    if (readOnce)
        return nowMs;  // not read yet: due at once
    // Unsigned 32-bit ticks: the counter's wrap does no harm.
    const uint32_t elapsed = static_cast<uint32_t>(nowMs) - LastReadTick;
    const int64_t periodMs = period * 1000;
    return elapsed >= static_cast<uint64_t>(periodMs) ? nowMs : nowMs + (periodMs - static_cast<int64_t>(elapsed));
}

uint16_t TModule::ReadRegisterBlock(TCommThread& thread, size_t first, size_t count, int tries)
{
    if (tries <= 0)
        tries = kStepTries;
    if (first >= Variables.size())
        return kMbOk;
    count = std::min(count, Variables.size() - first);
    int bytes = 0;
    for (size_t i = first; i < first + count; ++i)
        bytes += Variables[i]->ByteSize();
    std::vector<uint16_t> words(static_cast<size_t>(bytes / 2) + 1);  // room for an exception status
    const TVariable& head = *Variables[first];
    const uint8_t function = head.ReadFunction;
    const uint8_t slave = GroupAddress();
    TModbusClient& client = thread.Client();

    uint16_t code = kMbOk;
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (function == 3 || function == 4) {
            code = client.ReadRegisters(slave, function, head.Descriptor->Register, static_cast<uint16_t>(bytes / 2),
                                        words.data());
        } else {
            uint8_t status = 0;
            code = client.ReadExceptionStatus(slave, status);
            words[0] = status;
        }
        if (code == kMbOk || IsPortError(code) || (head.Optional && IsOptionalMiss(code)))
            break;
    }

    uint16_t result = code;
    int offset = 0;  // in bytes
    std::lock_guard lock(ValuesLock);
    for (size_t i = first; i < first + count; ++i) {
        TVariable& variable = *Variables[i];
        if (code == kMbOk) {
            variable.DecodeRegisters(std::span<const uint16_t>(words).subspan(static_cast<size_t>(offset / 2)),
                                     bytes - offset);
        } else if (head.Optional && IsOptionalMiss(code)) {
            // A module without these registers: read, but nothing known.
            variable.Valid = false;
            result = kMbOk;
        }
        variable.SetReadResult(result);
        offset += variable.ByteSize();
    }
    return result;
}

uint16_t TModule::ReadBitBlock(TCommThread& thread, size_t first, size_t count, int tries)
{
    if (tries <= 0)
        tries = kStepTries;
    if (first >= Variables.size() || count == 0)
        return kMbOk;
    count = std::min(count, Variables.size() - first);
    std::vector<uint8_t> bits((count - 1) / 8 + 1);
    const TVariable& head = *Variables[first];
    const uint8_t slave = GroupAddress();
    TModbusClient& client = thread.Client();

    uint16_t code = kMbOk;
    for (int attempt = 0; attempt < tries; ++attempt) {
        code = client.ReadBits(slave, head.ReadFunction, head.Descriptor->Register, static_cast<uint16_t>(count),
                               bits.data());
        if (code == kMbOk || IsPortError(code) || (head.Optional && IsOptionalMiss(code)))
            break;
    }

    uint16_t result = code;
    std::lock_guard lock(ValuesLock);
    for (size_t j = 0; j < count; ++j) {
        TVariable& variable = *Variables[first + j];
        if (code == kMbOk) {
            variable.DecodeBit(((bits[j / 8] >> (j % 8)) & 1) != 0);
        } else if (head.Optional && IsOptionalMiss(code)) {
            variable.Valid = false;
            result = kMbOk;
        }
        variable.SetReadResult(result);
    }
    return result;
}

// ---- Writes ----

namespace {

// Waits out a variable's delay after write, counted from its write result.
void KeepDelayAfterWrite(const TVariable& variable, int64_t since)
{
    Clock& clock = DefaultClock();
    while (clock.MonotonicMs() - since < variable.Descriptor->DelayAfterWrite)
        clock.SleepMs(1);
}

}  // namespace

uint16_t TModule::WriteRegisterVariable(TCommThread& thread, TVariable* variable)
{
    uint16_t words[4] = {};
    const int count = variable->EncodeRegisters(words);
    uint16_t code = kMbBadValue;
    if (count > 0) {
        TModbusClient& client = thread.Client();
        for (int attempt = 0; attempt < kStepTries; ++attempt) {
            code = client.WriteRegisters(GroupAddress(), variable->WriteFunction, variable->Descriptor->Register,
                                         static_cast<uint16_t>(count), words);
            if (code == kMbOk || IsPortError(code))
                break;
        }
    }
    {
        std::lock_guard lock(ValuesLock);
        if (code == kMbOk) {
            variable->Value = variable->ValueToWrite;
            variable->Valid = true;
        }
        variable->SetWriteResult(code);
    }
    KeepDelayAfterWrite(*variable, DefaultClock().MonotonicMs());
    return code;
}

uint16_t TModule::WriteCoilVariable(TCommThread& thread, TVariable* variable)
{
    const uint8_t bit = variable->CoilValue() ? 1 : 0;
    TModbusClient& client = thread.Client();
    uint16_t code = kMbOk;
    for (int attempt = 0; attempt < kStepTries; ++attempt) {
        code = client.WriteCoils(GroupAddress(), variable->WriteFunction, variable->Descriptor->Register, 1, &bit);
        if (code == kMbOk || IsPortError(code))
            break;
    }
    {
        std::lock_guard lock(ValuesLock);
        if (code == kMbOk) {
            variable->Value = variable->ValueToWrite;
            variable->Valid = true;
        }
        variable->SetWriteResult(code);
    }
    KeepDelayAfterWrite(*variable, DefaultClock().MonotonicMs());
    return code;
}

bool TVariable::WriteValue(const TVariableValue& value, TCommThread* thread)
{
    if (!thread)
        return WriteThroughSlot(*this, value);
    ValueToWrite = value;
    if (Descriptor->DataFormat != kFormatBit)
        Owner->WriteRegisterVariable(*thread, this);
    else
        Owner->WriteCoilVariable(*thread, this);
    return WriteStatus == 1;
}

bool TVariable::WriteInt(int32_t value, int32_t mask, TCommThread* thread)
{
    return WriteMasked(static_cast<uint32_t>(value), static_cast<uint32_t>(mask), thread, true);
}

bool TVariable::WriteUInt(uint32_t value, uint32_t mask, TCommThread* thread)
{
    return WriteMasked(value, mask, thread, false);
}

bool TVariable::WriteMasked(uint32_t value, uint32_t mask, TCommThread* thread, bool asSigned)
{
    if (WriteFunction == 0 || !Owner)
        return false;
    uint32_t bits = value;
    if (mask != 0xFFFFFFFFu) {
        // The last value read, taken under the module's lock: the live loop stores it meanwhile.
        const TVariable current = LockedCopy();
        // Merging into bits nobody has read would write zeros into the module's other options.
        if (!current.Valid)
            return false;
        bits = (static_cast<uint32_t>(current.AsInt(-1)) & ~mask) | (value & mask);
    }
    TVariableValue next{};
    Store(next, ValueType(), asSigned ? static_cast<double>(static_cast<int32_t>(bits)) : static_cast<double>(bits));
    return WriteValue(next, thread);
}

bool TVariable::WriteFloat(double value, TCommThread* thread)
{
    if (WriteFunction == 0 || !Owner)
        return false;
    TVariableValue next{};
    Store(next, ValueType(), value);
    return WriteValue(next, thread);
}

bool TVariable::WriteBool(bool value, TCommThread* thread)
{
    return WriteInt(value ? 1 : 0, -1, thread);
}

bool TVariable::Write(TCommThread* thread)
{
    const TVariable current = LockedCopy();
    switch (ValueType()) {
    case kValueUnsigned: return WriteUInt(current.AsUInt(), 0xFFFFFFFFu, thread);
    case kValueSigned: return WriteInt(current.AsInt(), -1, thread);
    case kValueReal: return WriteFloat(current.AsFloat(), thread);
    case kValueBool: return WriteBool(current.AsBool(), thread);
    default: return false;
    }
}

bool TModule::WritePersistent(TCommThread* thread)
{
    bool all = true;
    for (const auto& variable : Variables) {
        if (!(variable->Descriptor->Flags & kFlagPersistent) || !IsVariableUsed(variable.get()))
            continue;
        if (!variable->Write(thread))
            all = false;
        if (thread)
            PauseAfterAnswer(thread->Client(), kPersistentPauseMs);
        else
            DefaultClock().SleepMs(kPersistentPauseMs);
    }
    return all;
}

// ---- Diagnostic LED ----

uint32_t DiagnosticLedSequence(TModbusClient& client, uint8_t slave, uint8_t group, uint16_t objectCode, bool on)
{
    TJobSteps job(client);
    if (job.Step(
            1, [&] { return client.ModuleServiceSession(slave, group, objectCode, true); }, kMbModuleSessionOpen) &&
        job.Step(
            2, [&] { return client.ModuleDiagnosticSession(slave, group, objectCode, true); }, kMbModuleSessionOpen))
        job.Step(3, [&] { return client.SetModuleDiagnosticLed(slave, group, objectCode, on); });
    // Left in every case, also after a failed entry: the module may have entered it all the same.
    TJobSteps::Leave([&] { return client.ModuleServiceSession(slave, group, objectCode, false); });
    return job.Result;
}

uint32_t TModule::SetDiagnosticLed(TCommThread& thread, bool on)
{
    // The Interface forwards at its own address too; before that is known, at its service address.
    const uint8_t interfaceAddress = Set ? Set->InterfaceAddress() : 0;
    const uint8_t slave = interfaceAddress != 0 ? interfaceAddress : kServiceAddress;
    return DiagnosticLedSequence(thread.Client(), slave, GroupAddress(), static_cast<uint16_t>(ObjectCode()), on);
}
