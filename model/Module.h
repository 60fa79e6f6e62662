#pragma once
// One field module of the project: identity, place, its variables and labels, the links it takes
// part in, and its request queue for the live loop.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ModuleSets.h"
#include "Variable.h"

class TCommThread;

class TModule {
public:
    TModule();
    // Same model, name, variable values (known ones only, unless offline) and labels; no
    // identification code, set, statuses, links or requests.
    TModule(const TModule& other);
    TModule& operator=(const TModule&) = delete;
    ~TModule();

    const uint32_t* FunctionMasks = nullptr;  // the model type's five words, or none
    std::string Name;
    uint32_t IdLow = 0;
    uint32_t IdHigh = 0;
    uint8_t DipSwitches = 255;  // 255: not taken from the field
    uint8_t RotaryAddress = 0;  // 0: none, the set's group address applies
    TModuleModel* Model = nullptr;
    TModuleSet* Set = nullptr;
    std::atomic<int32_t> CommStatus{0};  // 0 never polled, 1 ok, 2 error: the module's own last read
    // The live loop's tick of the module's last read (any block, any result); the loop's thread only.
    uint32_t LastHeardTick = 0;
    bool Heard = false;
    uint16_t LastReadFailure = 0;  // the live loop's last failed read of the module
    std::atomic<uint32_t> FastPollMask{0};
    std::atomic<bool> LedState{false};
    std::vector<std::unique_ptr<TVariable>> Variables;
    // Held by the live loop while it stores what it read or wrote into the variables, and by a
    // reader taking a snapshot of them (TVariable::Snapshot), so a page never sees half a value.
    mutable std::mutex ValuesLock;
    std::map<std::string, TVariable*, std::less<>> VariablesByName;
    std::map<std::string, std::string, std::less<>> Labels;
    std::vector<TModulesLink*> Links;
    TRequestQueue Requests;

    // Builds variables, dependencies and labels for the model; defaults on request. Refused (false,
    // nothing changed) while the module's project has a communication thread walking its variables.
    bool InitFromModel(TModuleModel* model, bool applyDefaults);
    void SetDefaults();

    // The status a page shows: 2 while the live loop's port is lost (nothing can answer), else the
    // module's own.
    int32_t ShownCommStatus() const;
    int32_t ModelType() const;  // 0 without a model
    uint32_t TypeFlags() const;
    std::string DisplayName() const;
    uint8_t GroupAddress() const;  // 0 outside a set
    int32_t ObjectCode() const;
    TVariable* FindVariable(std::string_view name) const;
    std::string GetLabel(std::string_view key) const;
    // Whether a configuration variable applies with the module's current options.
    bool IsVariableUsed(const TVariable* variable) const;
    bool MeasureRange(std::string_view name, double& min, double& max) const;
    bool CanTrigger(const TModule* other, bool skipCheck) const;
    bool CanBeActionOf(const TModule* other, bool skipCheck) const;

    // The live loop's pass over the module: its queued request, the pending write, the due
    // variables. True when the loop must end.
    bool PollRound(TCommThread& thread, bool readOnce, bool clearReadFlags);
    // A live loop's presence check: reads one block when nothing of the module was read within the
    // presence period.
    void HearFrom(TCommThread& thread);
    // The index of the due block head (live loop) read longest ago; the count of variables when none is due.
    size_t LongestUnreadDue(uint32_t fastPollMask, int64_t nowMs) const;
    // The block from index first on shows the module's last failed read, without asking it.
    void MarkUnanswered(size_t first);
    // Read count consecutive variables from index first on; the client's code.
    // Tries: the loop's steps try kStepTries times; a presence check once.
    uint16_t ReadRegisterBlock(TCommThread& thread, size_t first, size_t count, int tries = 0);
    uint16_t ReadBitBlock(TCommThread& thread, size_t first, size_t count, int tries = 0);
    // Write one variable's value to write; the client's code.
    uint16_t WriteRegisterVariable(TCommThread& thread, TVariable* variable);
    uint16_t WriteCoilVariable(TCommThread& thread, TVariable* variable);
    // 0, or the failed step << 16 | the client's code.
    uint32_t SetDiagnosticLed(TCommThread& thread, bool on);
    // Every persistent variable that applies, on that thread (through the loop without one).
    bool WritePersistent(TCommThread* thread);

    void WriteXml(pugi::xml_node item) const;
    // Throws std::runtime_error on an unknown or missing model and on a value that does not read.
    void ReadXml(pugi::xml_node item);

private:
    // The contacts' mapping is known: offline, or either map position read.
    bool ContactsKnown() const;
    uint32_t ValueOf(std::string_view name, uint32_t mask) const;
};

// "%04hX-%04hX-%04hX-%04hX", the most significant 16 bits first.
std::string FormatIdCode(uint32_t low, uint32_t high);
