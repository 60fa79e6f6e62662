#pragma once
// The project: the module sets with their modules, the push & link records between modules, the
// Interface's address and model, and what the live loop and the field jobs share with the pages.
// One instance for the whole program, the global ModuleSets.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

class TCommThread;
struct TFieldLinks;
struct TFieldStructure;
struct TLocalTime;
class TModule;
class TModuleModel;
class TModuleSets;
class TVariable;

// Requests that travel through the queues of sets and modules to the live loop.
enum TExtCommRequest : int32_t {
    reqLedOn = 0,           // module queue: diagnostic LED on
    reqLedOff = 1,          // module queue: off
    reqLedToggle = 2,       // module queue: the opposite of its last state
    reqWriteGroupName = 3,  // set queue: write the set's name to the group-name holder
};

// First-in first-out queue filled by the GUI thread and emptied by the loop thread. The loop takes a
// request out before it serves it, so a waiter that withdraws its request can never remove another.
class TRequestQueue {
public:
    void Push(TExtCommRequest request);
    // Removes the front request into request; false when the queue is empty.
    bool Take(TExtCommRequest& request);
    // The front request without removing it; false when the queue is empty.
    bool Front(TExtCommRequest& request) const;
    // Removes the last queued request of that value; false when there is none.
    bool Remove(TExtCommRequest request);
    bool Empty() const;
    size_t Size() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<TExtCommRequest> items_;
};

// One push & link record. The project owns it; its trigger and action modules list it.
struct TModulesLink {
    TModule* Trigger = nullptr;
    TModule* Action = nullptr;  // none: the link only raises an alarm
    int32_t TriggerEntity = 0;
    int32_t ActionEntity = 0;
    uint16_t TriggerAddress = 0;
    uint8_t HasAction = 0;
    uint8_t Alarm = 0;
    // The identification codes the field's link table names for the trigger and the action (0 for a
    // link made here): a side the project lacks is still named by them when the link is undone.
    uint64_t TriggerIdCode = 0;
    uint64_t ActionIdCode = 0;
};

// The function icons a set's row or tile shows.
struct TSetIcons {
    bool Measure = false;  // a measure or a pulse-energy function
    bool State = false;
    bool Command = false;
    bool Linked = false;  // a module takes part in a link
};

// A module set ("group"): one Modbus group address with its modules.
class TModuleSet {
public:
    TModuleSet();
    // A set with an empty name and group address 1 owning copies of the other set's modules.
    TModuleSet(const TModuleSet& other);
    TModuleSet& operator=(const TModuleSet&) = delete;
    ~TModuleSet();

    std::string Name;  // the pages keep it to 16 characters
    uint8_t Address = 1;
    TRequestQueue Requests;
    std::atomic<int32_t> LastRequestResult{0};  // 0 pending, 1 served, 2 failed
    std::vector<std::unique_ptr<TModule>> Modules;
    mutable std::shared_mutex Lock;  // guards Modules
    TModuleSets* Project = nullptr;  // given by TModuleSets::AddSet; none means the global project

    void BeginRead() const { Lock.lock_shared(); }
    void EndRead() const { Lock.unlock_shared(); }

    // Takes the module, makes this set its owner and marks the project modified.
    TModule* AddModule(std::unique_ptr<TModule> module);
    // Destroys the module with the links it takes part in; marks the project modified in any case.
    void RemoveModule(TModule* module);
    TModule* FindByModel(const TModuleModel* model) const;
    TModule* FindByType(int32_t type) const;
    TModule* FindById(uint32_t low, uint32_t high) const;
    bool HasFunction(int index, uint32_t mask) const;
    bool HasLinks() const;
    TSetIcons Icons() const;
    TVariable* FindVariable(std::string_view name) const;
    uint8_t GroupAddress() const { return Address; }
    uint8_t InterfaceAddress() const;
    // The highest communication status of the modules; 0 for an empty set, 2 for any other while the
    // live loop's port is lost.
    int32_t CommStatus() const;
    void PushCommand(TExtCommRequest request, bool toModules);
    // The live loop's pass over the set: its queued request, then its modules. True when the
    // loop must end.
    bool ProcessCommands(TCommThread& thread, bool readOnce, bool clearReadFlags);
    // The live loop's presence check of the set (loop thread only).
    void HearFrom(TCommThread& thread);
    size_t PresenceNext = 0;  // the module whose turn it is to be asked
    // Has the live loop write the set's name to the group-name holder and waits for it. False at
    // once when no loop runs, and false when the loop has not served it within the bound.
    bool WriteNameNow();

    void WriteXml(pugi::xml_node item) const;
    // Throws std::runtime_error on a bad address or module.
    void ReadXml(pugi::xml_node item);

    TModuleSets& ProjectOf() const;
};

// Longest wait of TModuleSet::WriteNameNow: a name write through the holder's sessions takes at most
// a dozen exchanges of under two seconds each, after the current cycle of the loop.
constexpr int64_t kWriteNameTimeoutMs = 60000;

// Longest time the read-once pass goes on without any block answered. The pass itself grows with
// the field (276 modules, half of them measure modules, take 11 s on a 38400-baud line), so only a
// field that has stopped answering is cut short: a silent one would otherwise keep the user waiting
// for every block's three tries of 600 ms in turn, minutes in all.
constexpr int64_t kReadOnceStallMs = 7000;

// What an import replaces: the sets with their modules, the links between them, and what the
// project knows of the Interface and the group-name holder. Kept aside while a new project is read
// from the field, so that a read that fails can leave the project as it was.
struct TProjectContent {
    TProjectContent() = default;
    TProjectContent(TProjectContent&&) = default;
    TProjectContent& operator=(TProjectContent&&) = default;
    ~TProjectContent();
    // Declared first, destroyed last: the modules unlist themselves from links still there.
    std::vector<std::unique_ptr<TModulesLink>> Links;
    std::vector<std::unique_ptr<TModuleSet>> Sets;
    uint8_t InterfaceAddress = 0;
    TModuleModel* InterfaceModel = nullptr;
    uint8_t HolderAddress = 255;
    int32_t HolderObjectCode = 0;
    bool Modified = false;
    bool LoadedFromFile = false;
    bool SoftwareAddressing = false;
    bool LinksRead = false;
};

// The communication thread is destroyed through the function given with it, so the loop's or a job's
// own code decides how it is stopped.
using TCommThreadDeleter = void (*)(TCommThread*);

// How TModuleSets::VariablesLoop runs the live loop, named at the call:
// VariablesLoop({.Start = true, .ClearReadFlags = true, .Port = port}); StopVariablesLoop() stops it.
struct TVariablesLoopOptions {
    bool Start = false;           // false stops the running loop; the rest then counts for nothing
    bool ReadOnce = false;        // a variable is read only while its read flag is clear
    bool ClearReadFlags = false;  // every read flag is cleared in the first cycle
    std::string Port{};           // the preferences' port text ("auto" allowed)
};

class TModuleSets {
public:
    TModuleSets();
    ~TModuleSets();
    TModuleSets(const TModuleSets&) = delete;
    TModuleSets& operator=(const TModuleSets&) = delete;

    bool Modified = false;
    bool LoadedFromFile = false;
    uint8_t InterfaceAddress = 0;  // 0 until known
    TModuleModel* InterfaceModel = nullptr;
    bool SoftwareAddressing = false;
    bool LinksRead = false;
    // The live loop's or the running threaded job's thread, or none.
    std::unique_ptr<TCommThread, TCommThreadDeleter> CommThread{nullptr, nullptr};
    bool ReadOnce = false;
    bool ClearReadFlags = false;
    std::atomic<bool> FirstCycle{false};
    // The live loop's port is gone (pulled cable, device away, or never there): the loop waits for it
    // and the values read before are no longer current. Pages show it; cleared when a cycle runs again.
    std::atomic<bool> PortLost{false};
    // Counts the losses of the loop's port: a loss that the port's quick return hides from a reader
    // of PortLost still shows here.
    std::atomic<uint32_t> PortLosses{0};
    // Counts the blocks the loop read with an answer: the read-once pass's sign of progress.
    std::atomic<uint32_t> BlocksAnswered{0};
    // The set the live loop's presence checks go on from (loop thread only).
    size_t PresenceNext = 0;
    std::atomic<TVariable*> PendingWrite{nullptr};
    std::atomic<bool> RecheckWanted{false};
    // How far the running threaded job is through the modules (the versions, the dip-switch states
    // and writes): module done of total, told from the job's thread as it reaches each; pausing: the
    // job only waits its pause at that module (nothing to write to it). Set by the caller before the
    // job; none: nobody listens.
    std::function<void(uint32_t done, uint32_t total, bool pausing)> JobProgress;
    uint8_t HolderAddress = 255;  // 255 none, 0 the Interface, else the holder's group address
    int32_t HolderObjectCode = 0;
    std::vector<std::unique_ptr<TModuleSet>> Sets;
    std::vector<std::unique_ptr<TModulesLink>> Links;
    mutable std::shared_mutex Lock;  // guards Sets and Links

    void BeginRead() const { Lock.lock_shared(); }
    void EndRead() const { Lock.unlock_shared(); }
    bool LoopRunning() const { return CommThread != nullptr; }

    void SetInterfaceModel(int32_t objectCode);
    TModuleSet* AddSet(std::unique_ptr<TModuleSet> set);
    // Destroys the set, its modules and the links they take part in; marks modified in any case.
    void RemoveSet(TModuleSet* set);
    TModulesLink* AddLink(std::unique_ptr<TModulesLink> link);
    void RemoveLink(TModulesLink* link);
    // The link is one of the project's (compares the address only: a removed link may be read).
    bool HoldsLink(const TModulesLink* link) const;
    // Destroys every link; leaves the modified flag alone.
    void ClearLinks();

    TModuleSet* FindSetByName(std::string_view name) const;
    // Without regard to case, by the user's locale.
    TModuleSet* FindSetByNameIC(std::string_view name) const;
    TModuleSet* FindSetByAddress(uint8_t address) const;
    TModuleSet* LookupSetByAddress(uint8_t address) const;
    TModule* FindModuleById(uint32_t low, uint32_t high) const;

    std::string NewSetName(uint8_t address) const;
    // The group address to propose for a new set, always in 1..247 and never the Interface's; 0 when
    // every address is taken.
    uint8_t NextFreeAddress() const;
    void SetPollFocus(const TModuleSet* set, uint32_t mask);
    // Has a read-once loop read each module's first due block again in its next cycle, so that a
    // module gone silent (or back) shows in its status without a request: such a loop otherwise
    // sends nothing once everything was read. A block that fails stays due and is retried every
    // cycle; a module with a block still due is left as it is.
    void RecheckModules();

    // Starts (on the port) or stops the live variables loop. False when there was nothing to do:
    // a start while a communication thread exists, a stop while no loop runs.
    bool VariablesLoop(const TVariablesLoopOptions& options);
    // Stops the running live loop (a threaded job's thread is left alone); false when no loop ran.
    bool StopVariablesLoop() { return VariablesLoop(TVariablesLoopOptions{}); }
    // One cycle over every set, on the loop's thread; true when the loop must end.
    bool VariablesLoopCycle();
    // A communication thread exists and, when it is the live loop's, has not ended: a loop whose
    // thread has ended serves nothing any more.
    bool LoopAlive() const;
    // Every module's configuration read once: the pass that ends an import. True only when every
    // module was read; false when the loop could not start, the port was lost (the pass then ends at
    // once), no block was answered for kReadOnceStallMs, or some module was not read completely, with
    // those modules in failed; portLost tells the port's loss from modules that did not answer.
    bool ReadValuesOnce(const std::string& port, std::vector<TModule*>* failed = nullptr, bool* portLost = nullptr);

    // Field jobs. Each returns its field result: 0, or the failed step << 16 | the client's code.
    // The threaded ones block the caller until their communication thread has ended.
    uint32_t ReadFieldStructure(TFieldStructure& structure, const std::string& port);
    uint32_t PreCheckBasic(TFieldStructure& structure) const;
    uint32_t PreCheckAdvanced(TFieldStructure& structure) const;
    // Verdicts: 0 clean, 1 an error (or a project module missing from the field), 2 warnings only.
    int ValidateBasic(TFieldStructure& structure, std::vector<TModule*>* missing) const;
    int ValidateAdvanced(TFieldStructure& structure, std::vector<TModule*>* missing) const;
    // Moves the sets, links and the rest of TProjectContent out, leaving an empty project; and puts
    // such content back in place of what the project then holds. Neither while a loop runs.
    TProjectContent TakeContent();
    void PutBackContent(TProjectContent content);
    // Replaces the sets with the structure's modules. Refused (false, nothing changed) while a
    // communication thread walks the sets.
    bool ImportFieldStructure(const TFieldStructure& structure, bool basic);
    uint32_t AssignAddresses(TFieldStructure& structure, const std::string& port);
    uint32_t AssignDipSwitches(TFieldStructure& structure, const std::string& port);
    // Unread, when given, gets the entries whose state could not be read (every one asked for when
    // the sessions failed).
    uint32_t ReadFieldDipSwitches(TFieldStructure& structure, const std::string& port,
                                  std::vector<size_t>* unread = nullptr);
    uint32_t ReadInterfaceInfo(TFieldStructure& structure, const std::string& port);
    uint32_t ReadInterfaceRtc(TFieldStructure& structure, const std::string& port);
    // Returns the client's code alone.
    uint32_t SetInterfaceRtc(const TLocalTime& time, const std::string& port);
    uint32_t ReadFieldVersions(TFieldStructure& structure, const std::string& port);
    uint32_t ExportToField(TFieldStructure& structure, const std::string& port);
    // On the caller's thread.
    uint32_t LightDiagnosticLed(uint8_t groupAddress, int32_t objectCode, bool on, const std::string& port);
    bool FindGroupNameHolder();
    uint32_t ReadHolderGroupNames();
    uint32_t ReadGroupNames(const std::string& port);
    // With the client of the communication thread that runs; every set when set is none.
    uint32_t WriteGroupNames(TModuleSet* set);
    uint32_t ReadFieldLinks(TFieldLinks& links, const std::string& port);
    uint32_t RebuildLinks(const TFieldLinks& links);
    void DecodeLink(TModulesLink* link) const;
    // Modes: 0 link, 1 unlink, 2 only start programming, 3 only leave the sessions.
    // A missing module is named by its id when one is given (not 0), else by all ones.
    uint32_t LinkModules(TModule* module1, TModule* module2, int mode, const std::string& port, uint64_t id1 = 0,
                         uint64_t id2 = 0);
    uint32_t TestLink(TModule* trigger, TModule* action, uint16_t triggerAddress, const std::string& port);
    // After a link or unlink job that failed, which may have done its work before the line broke:
    // whether the field's link table pairs the two (by their ids, or id1 / id2 for a side the project
    // lacks). 0, or the read's field result with holds left alone.
    uint32_t FieldHoldsLink(const TModule* module1, const TModule* module2, const std::string& port, bool& holds,
                            uint64_t id1 = 0, uint64_t id2 = 0);
    // buffer receives 100 registers.
    uint32_t ReadAlarms(uint16_t* buffer, const std::string& port);

    // Writes the project into an empty document; clears the modified flag.
    void SaveXml(pugi::xml_document& document);
    // Replaces the sets with the document's. Throws std::runtime_error and leaves the project as it
    // was when the document does not read.
    void LoadXml(const pugi::xml_document& document);

private:
    friend class TModuleSet;
    // The loop's port is gone: marks what was read as not current, once, and fails a waiting write.
    void OnPortLost(TCommThread& thread);
    // On the loop's thread: what RecheckModules asked for.
    void MarkForRecheck();
    // The two with the write lock held by the caller.
    void DropLinksOfLocked(const TModule* module);
    void ClearLinksLocked();
};

extern TModuleSets ModuleSets;

// Sort orders of the pages: by model type, by group address.
int CompareModules(const TModule* a, const TModule* b);
int CompareModuleSets(const TModuleSet* a, const TModuleSet* b);

// Where a set may stand: the one rule of the module-sets page's Save and of the project file.
enum class TSetAddressFault { None, OutOfRange, TakenBySet, InterfaceAddress };
// Why the set cannot have the group address in the project: outside 1..247, another set's (the set
// itself never counts; none for a set still to be made), or the Interface's own address (while it is
// known), where the Interface answers for itself.
TSetAddressFault SetAddressFault(const TModuleSets& project, const TModuleSet* set, int address);
