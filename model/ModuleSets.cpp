/*
 * Keeps a project's module sets, their modules and the links between modules, and finds them by
 * name, address, id, model or function. The project owns sets and links and a set owns its
 * modules, while links and modules point at each other with plain pointers, so a link is unlisted
 * from its modules before it is destroyed. Where both locks are needed, the project's is taken
 * before the set's. Requests reach the communication loop through queues, and the result of a name
 * write comes back in LastRequestResult, which the waiting caller polls.
 */
#include "ModuleSets.h"

#include <algorithm>
#include <initializer_list>
#include <locale>
#include <utility>

#include "Clock.h"
#include "CommThread.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleModels.h"
#include "UiTextHandler.h"
#include "Variable.h"

TModuleSets ModuleSets;

namespace {

// SetAddressFault tests the same upper bound with its own literal, so the two must change
// together: NextFreeAddress loops up to this one but asks SetAddressFault about each address.
constexpr uint8_t kMaxGroupAddress = 247;

// The format with each "%u" replaced by the next number and "%%" by "%". The format is a translated
// text, so it is never handed to printf: any other directive stays as it is.
std::string FormatNumbers(std::string_view format, std::initializer_list<unsigned> numbers)
{
    std::string out;
    // Numbers are used up from left to right: "Group %u (%u)" with 5 and 2 gives "Group 5 (2)". A
    // "%u" beyond the last number and a lone "%" at the end are copied as they stand.
    auto next = numbers.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 'u' && next != numbers.end()) {
                out += std::to_string(*next++);
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// UTF-8 to code points; a byte that starts no valid sequence stands for itself.
std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length of the sequence; 0 marks a byte that
        // cannot start one, such as a stray continuation byte.
        const int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The lead byte keeps only its payload bits, and each continuation byte adds six more:
        // 0xC3 0xA9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        char32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool ok = length > 0 && i + static_cast<size_t>(length) <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            // Only one byte is consumed, so decoding starts again at the very next byte and a
            // valid character after a broken one is still recognised.
            out += c;
            ++i;
            continue;
        }
        out += cp;
        i += static_cast<size_t>(length);
    }
    return out;
}

// The user's locale for comparing names; the process locale stays as it is.
const std::locale& UserLocale()
{
    // The initialiser runs once, on the first call, and the locale then lives to the end of the
    // program; the facet reference in EqualIgnoringCase relies on that.
    static const std::locale locale = [] {
        for (const char* name : {"", "C.UTF-8"}) {
            // The std::locale constructor throws for a name the system does not have; the empty
            // handler lets the loop go on to the next candidate.
            try {
                std::locale candidate(name);
                // These two locales fold no letters beyond ASCII, so they are passed over in
                // favour of the next candidate.
                if (candidate.name() != "C" && candidate.name() != "POSIX")
                    return candidate;
            } catch (const std::exception&) {
            }
        }
        return std::locale::classic();
    }();
    return locale;
}

// Folds and compares one code point at a time, so a case pair of different lengths does not match:
// "ß" is one code point and "SS" two, and the size check already tells them apart.
bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    const std::u32string ca = DecodeUtf8(a);
    const std::u32string cb = DecodeUtf8(b);
    if (ca.size() != cb.size())
        return false;
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(UserLocale());
    // ASCII folds by itself, also where the user's locale cannot be had.
    auto fold = [&ctype](char32_t c) -> char32_t {
        if (c < 0x80)
            return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
        return static_cast<char32_t>(ctype.tolower(static_cast<wchar_t>(c)));
    };
    for (size_t i = 0; i < ca.size(); ++i)
        if (fold(ca[i]) != fold(cb[i]))
            return false;
    return true;
}

}  // namespace

// ---- TRequestQueue ----

void TRequestQueue::Push(TExtCommRequest request)
{
    {
        // The lock ends with this block, before the wake-up, so a woken loop does not find the
        // mutex still held by this thread.
        std::lock_guard lock(mutex_);
        items_.push_back(request);
    }
    WakeCommThreads();  // a loop waiting for its next due variable serves it now
}

// Gives a copy, not a claim on the request: Remove or Clear may run before a following Take, so
// only the result of Take tells what was really obtained.
bool TRequestQueue::Front(TExtCommRequest& request) const
{
    std::lock_guard lock(mutex_);
    if (items_.empty())
        return false;
    request = items_.front();
    return true;
}

bool TRequestQueue::Take(TExtCommRequest& request)
{
    std::lock_guard lock(mutex_);
    if (items_.empty())
        return false;
    request = items_.front();
    items_.pop_front();
    return true;
}

bool TRequestQueue::Remove(TExtCommRequest request)
{
    std::lock_guard lock(mutex_);
    // Searching backwards finds the newest equal request. A reverse iterator's base() lies one
    // element further on, hence the std::next: in a queue of 3, 0, 3 the match is index 2, the
    // next reverse position is index 1, and its base is index 2 again.
    const auto it = std::find(items_.rbegin(), items_.rend(), request);
    if (it == items_.rend())
        return false;
    items_.erase(std::next(it).base());
    return true;
}

bool TRequestQueue::Empty() const
{
    std::lock_guard lock(mutex_);
    return items_.empty();
}

// The count holds only for the moment of the call, since another thread may push or take as soon
// as the lock is released.
size_t TRequestQueue::Size() const
{
    std::lock_guard lock(mutex_);
    return items_.size();
}

void TRequestQueue::Clear()
{
    std::lock_guard lock(mutex_);
    items_.clear();
}

// ---- TModuleSet ----

TModuleSet::TModuleSet() = default;

// Goes through AddModule so that each copy gets this set as its owner. Project is still null at
// that point, so the modified mark goes to the global project.
TModuleSet::TModuleSet(const TModuleSet& other)
{
    // The source is walked without its lock: sets are copied only while no loop runs.
    for (const auto& module : other.Modules)
        AddModule(std::make_unique<TModule>(*module));
}

// Defined here, where TModule is a complete type; the header only declares it, and unique_ptr
// needs the full type to destroy a module.
TModuleSet::~TModuleSet() = default;

TModuleSets& TModuleSet::ProjectOf() const
{
    return Project ? *Project : ModuleSets;
}

TModule* TModuleSet::AddModule(std::unique_ptr<TModule> module)
{
    if (!module)
        return nullptr;
    // Fetched before the move empties the unique_ptr. It stays valid when Modules grows, because
    // the vector moves the owning pointers and not the modules.
    TModule* added = module.get();
    {
        std::unique_lock lock(Lock);
        module->Set = this;
        Modules.push_back(std::move(module));
    }
    ProjectOf().Modified = true;
    return added;
}

void TModuleSet::RemoveModule(TModule* module)
{
    // Holds the module beyond the locked block: it leaves the list under the set's lock, its links
    // go under the project's lock, and it is destroyed with neither lock held.
    std::unique_ptr<TModule> removed;
    {
        std::unique_lock lock(Lock);
        const auto it =
            std::find_if(Modules.begin(), Modules.end(), [module](const auto& m) { return m.get() == module; });
        if (it != Modules.end()) {
            removed = std::move(*it);
            Modules.erase(it);
        }
    }
    TModuleSets& project = ProjectOf();
    if (removed && !removed->Links.empty()) {
        // The project's lock after the set's has been let go: project before set, never the reverse.
        std::unique_lock lock(project.Lock);
        project.DropLinksOfLocked(removed.get());
    }
    // Only now may the module go: a link record still naming it would be left with a dangling
    // Trigger or Action.
    removed.reset();
    project.Modified = true;
}

// The lock ends with the call, so the returned pointer is good only as long as nobody removes the
// module. The other finders work the same way.
TModule* TModuleSet::FindByModel(const TModuleModel* model) const
{
    std::shared_lock lock(Lock);
    for (const auto& module : Modules)
        if (module->Model == model)
            return module.get();
    return nullptr;
}

TModule* TModuleSet::FindByType(int32_t type) const
{
    const TModuleModel* model = ModuleModels.FindByType(type);
    // An unknown type ends here; a search for a null model would match a module that has no model.
    return model ? FindByModel(model) : nullptr;
}

TModule* TModuleSet::FindById(uint32_t low, uint32_t high) const
{
    std::shared_lock lock(Lock);
    for (const auto& module : Modules)
        if (module->IdLow == low && module->IdHigh == high)
            return module.get();
    return nullptr;
}

bool TModuleSet::HasFunction(int index, uint32_t mask) const
{
    // Guards the array access below. One shared bit on one module is enough for true, and a mask
    // of 0 matches nothing.
    if (index < 0 || index >= kFunctionMaskCount)
        return false;
    std::shared_lock lock(Lock);
    for (const auto& module : Modules)
        if (module->FunctionMasks && (module->FunctionMasks[index] & mask) != 0)
            return true;
    return false;
}

bool TModuleSet::HasLinks() const
{
    std::shared_lock lock(Lock);
    return std::any_of(Modules.begin(), Modules.end(), [](const auto& m) { return !m->Links.empty(); });
}

TSetIcons TModuleSet::Icons() const
{
    // Each call locks the set by itself, so the icons come from several passes and a change
    // between two of them can show in one icon and not in another.
    return {.Measure = HasFunction(kMaskMeasure, kFunctionAny) || HasFunction(kMaskPulseEnergy, kFunctionAny),
            .State = HasFunction(kMaskState, kFunctionAny),
            .Command = HasFunction(kMaskCommand, kFunctionAny),
            .Linked = HasLinks()};
}

TVariable* TModuleSet::FindVariable(std::string_view name) const
{
    std::shared_lock lock(Lock);
    for (const auto& module : Modules)
        if (TVariable* variable = module->FindVariable(name))
            return variable;
    return nullptr;
}

uint8_t TModuleSet::InterfaceAddress() const
{
    return ProjectOf().InterfaceAddress;
}

int32_t TModuleSet::CommStatus() const
{
    std::shared_lock lock(Lock);
    // The worst module decides: statuses 0, 2 and 1 give 2.
    int32_t status = 0;
    for (const auto& module : Modules)
        status = std::max(status, module->ShownCommStatus());
    return status;
}

void TModuleSet::PushCommand(TExtCommRequest request, bool toModules)
{
    // For modules, each one gets the request in its own queue and LastRequestResult is left alone;
    // only a request to the set's own queue has a result to wait for.
    if (toModules) {
        std::shared_lock lock(Lock);
        for (const auto& module : Modules)
            module->Requests.Push(request);
        return;
    }
    // Reset before the push: the loop may serve the request at once, and a later reset would wipe
    // out its answer and leave WriteNameNow waiting.
    LastRequestResult = 0;
    Requests.Push(request);
}

// Blocks the calling thread, looking at the result every millisecond until the loop has stored
// one, the loop has ended or kWriteNameTimeoutMs is over.
bool TModuleSet::WriteNameNow()
{
    if (!ProjectOf().LoopAlive())
        return false;  // nobody would serve the request
    PushCommand(reqWriteGroupName, false);
    Clock& clock = DefaultClock();
    const int64_t start = clock.MonotonicMs();
    int32_t result = 0;
    while ((result = LastRequestResult.load()) == 0) {
        if (clock.MonotonicMs() - start >= kWriteNameTimeoutMs || !ProjectOf().LoopAlive()) {
            // Withdrawn unless the loop has taken it meanwhile; a late answer is then ignored.
            Requests.Remove(reqWriteGroupName);
            // Read once more, because the loop may have answered after the test in the while
            // condition. Still pending (0) and failed (2) both give false.
            return LastRequestResult.load() == 1;
        }
        clock.SleepMs(1);
    }
    return result == 1;
}

// ---- TModuleSets ----

TModuleSets::TModuleSets() = default;

TModuleSets::~TModuleSets()
{
    // The loop walks the sets without locks: it ends before anything goes, and before its thread
    // field is cleared, which the cycle reads.
    StopVariablesLoop();
    CommThread.reset();
    // Must come before the sets are destroyed, as it reaches into their modules to empty their
    // link lists.
    ClearLinks();
    Sets.clear();
}

TProjectContent::~TProjectContent() = default;

TProjectContent TModuleSets::TakeContent()
{
    TProjectContent content;
    {
        std::unique_lock lock(Lock);
        // Swapping with empty vectors moves only the owning pointers, so sets, modules and links
        // keep their addresses and the pointers between them stay valid.
        content.Sets.swap(Sets);
        content.Links.swap(Links);
    }
    content.InterfaceAddress = std::exchange(InterfaceAddress, 0);
    content.InterfaceModel = std::exchange(InterfaceModel, nullptr);
    content.HolderAddress = std::exchange(HolderAddress, 255);
    content.HolderObjectCode = std::exchange(HolderObjectCode, 0);
    // This flag and the next two are copied, not reset: the emptied project keeps their values,
    // while the other fields return to their defaults.
    content.Modified = Modified;
    content.LoadedFromFile = LoadedFromFile;
    content.SoftwareAddressing = SoftwareAddressing;
    content.LinksRead = std::exchange(LinksRead, false);
    return content;
}

void TModuleSets::PutBackContent(TProjectContent content)
{
    // Unlinks what the project holds now, before the swap. Afterwards content owns those sets with
    // no links left, and the links coming back match the lists in the modules that return with
    // them.
    ClearLinks();
    {
        std::unique_lock lock(Lock);
        Sets.swap(content.Sets);
        Links.swap(content.Links);
    }
    InterfaceAddress = content.InterfaceAddress;
    InterfaceModel = content.InterfaceModel;
    HolderAddress = content.HolderAddress;
    HolderObjectCode = content.HolderObjectCode;
    Modified = content.Modified;
    LoadedFromFile = content.LoadedFromFile;
    SoftwareAddressing = content.SoftwareAddressing;
    LinksRead = content.LinksRead;
    // content now holds what the failed read built; it goes with it.
}

void TModuleSets::SetInterfaceModel(int32_t objectCode)
{
    InterfaceModel = ModuleModels.FindByObjectCode(objectCode);
}

TModuleSet* TModuleSets::AddSet(std::unique_ptr<TModuleSet> set)
{
    if (!set)
        return nullptr;
    TModuleSet* added = set.get();
    {
        std::unique_lock lock(Lock);
        // Set before the set appears in the list, so whoever finds it there gets the right project
        // from ProjectOf.
        set->Project = this;
        Sets.push_back(std::move(set));
    }
    Modified = true;
    return added;
}

void TModuleSets::RemoveSet(TModuleSet* set)
{
    std::unique_ptr<TModuleSet> removed;
    {
        std::unique_lock lock(Lock);
        const auto it = std::find_if(Sets.begin(), Sets.end(), [set](const auto& s) { return s.get() == set; });
        if (it != Sets.end()) {
            removed = std::move(*it);
            Sets.erase(it);
            // Released at the end of this block, before the reset below: the mutex belongs to the
            // set, and destroying it while locked is undefined behaviour.
            std::shared_lock setLock(removed->Lock);
            for (const auto& module : removed->Modules)
                DropLinksOfLocked(module.get());
        }
    }
    removed.reset();
    Modified = true;
}

TModulesLink* TModuleSets::AddLink(std::unique_ptr<TModulesLink> link)
{
    if (!link)
        return nullptr;
    TModulesLink* added = link.get();
    {
        std::unique_lock lock(Lock);
        Links.push_back(std::move(link));
        if (added->Trigger)
            added->Trigger->Links.push_back(added);
        // A link from a module to itself is listed once, not twice.
        if (added->Action && added->Action != added->Trigger)
            added->Action->Links.push_back(added);
    }
    Modified = true;
    return added;
}

namespace {

// Removing a pointer that is not listed changes nothing, so callers may unlist both ends even when
// Trigger and Action are the same module.
void Unlist(TModule* module, const TModulesLink* link)
{
    if (module)
        std::erase(module->Links, link);
}

}  // namespace

void TModuleSets::RemoveLink(TModulesLink* link)
{
    {
        std::unique_lock lock(Lock);
        const auto it = std::find_if(Links.begin(), Links.end(), [link](const auto& l) { return l.get() == link; });
        if (it != Links.end()) {
            // link is dereferenced only after it was found among the owned ones, so a pointer to a
            // link already removed does no harm. Unlisting comes first because the erase destroys
            // the record.
            Unlist(link->Trigger, link);
            Unlist(link->Action, link);
            Links.erase(it);
        }
    }
    Modified = true;
}

bool TModuleSets::HoldsLink(const TModulesLink* link) const
{
    std::shared_lock lock(Lock);
    return std::any_of(Links.begin(), Links.end(), [link](const auto& l) { return l.get() == link; });
}

void TModuleSets::DropLinksOfLocked(const TModule* module)
{
    // Walks the project's links and not the module's own list, which Unlist shortens along the
    // way. The module at the other end is unlisted too and so keeps no pointer to a destroyed
    // link.
    std::erase_if(Links, [module](const std::unique_ptr<TModulesLink>& link) {
        if (link->Trigger != module && link->Action != module)
            return false;
        Unlist(link->Trigger, link.get());
        Unlist(link->Action, link.get());
        return true;
    });
}

void TModuleSets::ClearLinks()
{
    std::unique_lock lock(Lock);
    ClearLinksLocked();
}

void TModuleSets::ClearLinksLocked()
{
    for (const auto& set : Sets)
        for (const auto& module : set->Modules)
            module->Links.clear();
    // Links whose modules are in no set of this project are unlisted from them too.
    for (const auto& link : Links) {
        Unlist(link->Trigger, link.get());
        Unlist(link->Action, link.get());
    }
    Links.clear();
}

// Compares the bytes exactly, so "Group 1" and "group 1" are different names here; FindSetByNameIC
// treats them as equal. With duplicates the first in list order wins.
TModuleSet* TModuleSets::FindSetByName(std::string_view name) const
{
    std::shared_lock lock(Lock);
    for (const auto& set : Sets)
        if (set->Name == name)
            return set.get();
    return nullptr;
}

TModuleSet* TModuleSets::FindSetByNameIC(std::string_view name) const
{
    std::shared_lock lock(Lock);
    for (const auto& set : Sets)
        if (EqualIgnoringCase(set->Name, name))
            return set.get();
    return nullptr;
}

TModuleSet* TModuleSets::FindSetByAddress(uint8_t address) const
{
    std::shared_lock lock(Lock);
    for (const auto& set : Sets)
        if (set->Address == address)
            return set.get();
    return nullptr;
}

// GroupAddress() returns Address, so this finds the same set as FindSetByAddress.
TModuleSet* TModuleSets::LookupSetByAddress(uint8_t address) const
{
    std::shared_lock lock(Lock);
    for (const auto& set : Sets)
        if (set->GroupAddress() == address)
            return set.get();
    return nullptr;
}

// FindById takes each set's lock while the project's is held, which is why no code may ask for the
// project's lock while holding a set's: the two threads could wait for each other for ever.
TModule* TModuleSets::FindModuleById(uint32_t low, uint32_t high) const
{
    std::shared_lock lock(Lock);
    for (const auto& set : Sets)
        if (TModule* module = set->FindById(low, high))
            return module;
    return nullptr;
}

std::string TModuleSets::NewSetName(uint8_t address) const
{
    std::string name = FormatNumbers(TextHandler.GetText("Module sets", "DefaultBaseName", "Group %u"), {address});
    if (!FindSetByName(name))
        return name;
    const std::string numbered = TextHandler.GetText("Module sets", "DefaultBaseNameN", "Group %u (%u)");
    // For address 5 with "Group 5" taken, the default texts give "Group 5 (1)", then "Group 5 (2)"
    // and so on. With 3 sets, one of the first 3 numbered names must be free if they differ, so n
    // = 4 is reached only when the text ignores the counter.
    for (unsigned n = 1;; ++n) {
        name = FormatNumbers(numbered, {address, n});
        // A translation without the counter would never give a free name: stop at the base name.
        if (!FindSetByName(name) || n > Sets.size())
            return name;
    }
}

uint8_t TModuleSets::NextFreeAddress() const
{
    // Taken as a save would find it: another set's or the Interface's, which would make a duplicated
    // set one the project file refuses.
    auto taken = [this](unsigned address) {
        // The null set makes every set of the project count. SetAddressFault locks the project
        // itself, so Lock must not be held around this call: a shared_mutex may not be locked
        // twice by one thread.
        return SetAddressFault(*this, nullptr, static_cast<int>(address)) != TSetAddressFault::None;
    };
    auto lowestFree = [&taken]() -> uint8_t {
        for (unsigned a = 1; a <= kMaxGroupAddress; ++a)
            if (!taken(a))
                return static_cast<uint8_t>(a);
        return 0;
    };

    // Starting at 10 makes 11 the first proposal of a project without sets; with software
    // addressing it is 1.
    unsigned highest = SoftwareAddressing ? 0 : 10;
    for (const auto& set : Sets)
        highest = std::max<unsigned>(highest, set->Address);

    unsigned proposal = 0;
    if (SoftwareAddressing) {
        proposal = highest + 1;
    } else {
        // The two digits of a rotary address are the two switches of a group.
        const unsigned tens = highest / 10 * 10;
        if (highest % 10 != 9) {
            proposal = highest + 1;
        } else {
            // After a highest address of 19 the gaps in 11 to 19 are tried first: if 14 is free it
            // is proposed, and if the decade is full the proposal stays 20.
            proposal = tens + 10;
            for (unsigned a = tens + 1; a <= tens + 9; ++a)
                if (!taken(a)) {
                    proposal = a;
                    break;
                }
        }
    }
    // Only the Interface's address can be taken here: the next one up.
    while (proposal >= 1 && proposal <= kMaxGroupAddress && taken(proposal))
        ++proposal;
    // Past the top of the range the lowest free address is the only sound proposal.
    if (proposal < 1 || proposal > kMaxGroupAddress)
        return lowestFree();
    return static_cast<uint8_t>(proposal);
}

void TModuleSets::SetPollFocus(const TModuleSet* set, uint32_t mask)
{
    std::shared_lock lock(Lock);
    for (const auto& s : Sets) {
        std::shared_lock setLock(s->Lock);
        // Without a set, the mask goes to all modules; with one, the modules of the other sets get
        // 0.
        const uint32_t value = !set || s.get() == set ? mask : 0;
        for (const auto& module : s->Modules)
            module->FastPollMask = value;
    }
    WakeCommThreads();  // what the new mask reads is due now, not when the loop looks again
}

void TModuleSets::RecheckModules()
{
    // Set before the wake-up, so that the woken loop already finds it.
    RecheckWanted = true;
    WakeCommThreads();
}

void TModuleSets::MarkForRecheck()
{
    for (const auto& s : Sets) {
        std::shared_lock setLock(s->Lock);
        for (const auto& module : s->Modules) {
            const uint32_t mask = module->FastPollMask.load();
            // Held over both the test and the changes below, so that nobody using this lock sees a
            // read flag that is cleared only for trial.
            std::lock_guard values(module->ValuesLock);
            const auto& variables = module->Variables;
            if (std::any_of(variables.begin(), variables.end(),
                            [mask](const auto& v) { return v->IsDue(mask, true) > 0; }))
                continue;
            for (const auto& variable : variables) {
                // Only the flag of the block asked again changes: a block never read (its set out of
                // the focus so far) stays unread, so the focus that reaches it later reads it.
                const bool read = variable->ReadSinceLoopStart;
                // Cleared on trial, since IsDue has to answer as if the variable were unread. If
                // it is the head of a due block, the loop breaks and the flag stays cleared;
                // otherwise the old value goes back and the next variable is tried.
                variable->ReadSinceLoopStart = false;
                if (variable->IsDue(mask, true) > 0)
                    break;  // the head of a block the mask reads: one block a module
                variable->ReadSinceLoopStart = read;
            }
        }
    }
}

int CompareModules(const TModule* a, const TModule* b)
{
    return a->ModelType() - b->ModelType();
}

// Both addresses are widened to int first, so the difference can be negative and cannot overflow:
// 12 against 200 gives -188.
int CompareModuleSets(const TModuleSet* a, const TModuleSet* b)
{
    return static_cast<int>(a->GroupAddress()) - static_cast<int>(b->GroupAddress());
}

// Reports the first fault in the order range, other set, Interface. The address comes as an int so
// that 300 is refused as out of range and not cut down to 44, as a uint8_t would be.
TSetAddressFault SetAddressFault(const TModuleSets& project, const TModuleSet* set, int address)
{
    if (address < 1 || address > 247)
        return TSetAddressFault::OutOfRange;
    {
        std::shared_lock lock(project.Lock);
        for (const auto& other : project.Sets)
            if (other.get() != set && other->Address == address)
                return TSetAddressFault::TakenBySet;
    }
    // An InterfaceAddress of 0 means not known yet and so blocks nothing.
    if (project.InterfaceAddress != 0 && project.InterfaceAddress == address)
        return TSetAddressFault::InterfaceAddress;
    return TSetAddressFault::None;
}
