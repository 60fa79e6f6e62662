// Push & link: the links table read from the field, the project's links rebuilt from it and
// decoded from the modules' variables, programming and testing a link, and the alarm log.
#include "FieldLinks.h"

#include "Clock.h"
#include "CommLog.h"
#include "FieldJob.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "Variable.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace {

// A record is two 8-byte identification codes, one after the other, so the second is read at
// offset 8.
constexpr uint32_t kLinkRecordBytes = 16;
// The modules need a second to take the programming before the sessions are left.
constexpr int64_t kLinkSettleMs = 1000;
constexpr uint16_t kAlarmRegister = 0x2500;
// The count asked for in one request; the buffer given to ReadAlarms must have room for this many
// 16-bit registers.
constexpr uint16_t kAlarmRegisters = 100;

// Builds the value big-endian: the first byte ends up in the top 8 bits and the eighth in the
// lowest. The caller must make sure that 8 bytes are there, as ParseLinkTable does with its length
// check.
uint64_t Id64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// A variable's value counts when it was read or while editing offline.
const TVariable* Counting(const TModule* module, const char* name)
{
    // A null result covers both a name the module lacks and a value not read yet, so callers need
    // one test before they use the value.
    const TVariable* variable = module->FindVariable(name);
    return variable && (variable->Valid || OfflineEditing) ? variable : nullptr;
}

// The register of the module's variable of that name; none when the module's type lacks it.
std::optional<int32_t> Register(const TModule* module, const char* name)
{
    const TVariable* variable = module->FindVariable(name);
    if (!variable)
        return std::nullopt;
    // Signed on purpose: Entity subtracts it from an address that may lie below the register, and
    // the difference must be able to go negative.
    return static_cast<int32_t>(variable->Descriptor->Register);
}

// address - register(name) + base; 0 when the module has no such variable.
int32_t Entity(const TModule* module, int32_t address, const char* name, int32_t base)
{
    // Turns a register address into an entity number by its distance from the first variable of a
    // run. With "Opened" at register 1200 and base 20, address 1202 gives 22, while 1190 gives 10,
    // which callers recognise as outside their range.
    const auto reg = Register(module, name);
    return reg ? address - *reg + base : 0;
}

bool Within(int32_t e, int32_t low, int32_t high)
{
    return e >= low && e <= high;
}

// Tries the runs of breaker events one after the other and keeps the first number that falls in
// the range accepted so far. A missing variable gives 0, which is below 20, so the next run is
// tried. The result of the last run is returned without a range check.
int32_t BreakerEvents(const TModule* m, int32_t address)
{
    int32_t e = Entity(m, address, "Opened", 20);
    // "Opened" covers three consecutive registers, entities 20 to 22. An address two registers
    // after it gives 22 and is kept; one five after it gives 25 and is measured again from "pAlarm
    // OvLoad".
    if (!Within(e, 20, 22))
        e = Entity(m, address, "pAlarm OvLoad", 23);
    if (!Within(e, 20, 24))
        e = Entity(m, address, "Alarm OvTemp", 25);
    if (!Within(e, 20, 25))
        e = Entity(m, address, "Tripped OvLoad", 26);
    return e;
}

// Finds which event of the trigger module a register address stands for, by measuring from the
// first event variable of that module type. Types not listed give 0, the same value as a missing
// variable, so 0 means that no entity was found.
int32_t TriggerEntity(const TModule* m, int32_t address)
{
    const int32_t type = m->ModelType();
    // Measure types are tested before the switch because they share one layout, with their events
    // counted from "Event 1".
    if (IsMeasureType(type))
        return Entity(m, address, "Event 1", 1);
    switch (type) {
    case kModelTypeInputs: return Entity(m, address, "Input 1", 1);
    case kModelTypeBreakerState:
    case kModelTypeBreakerStateFast: return Entity(m, address, "Opened", 1);
    case kModelTypeDrawOutPosition: return Entity(m, address, "Draw-out", 1);
    case kModelTypeSpringCharge: return Entity(m, address, "Discharged", 1);
    case kModelTypeContactsContactor:
    case kModelTypeContacts: return Entity(m, address, "Contact 1", 1);
    case kModelTypeBreakerA:
    case kModelTypeBreakerAM:
    case kModelTypeBreakerB: return BreakerEvents(m, address);
    case kModelTypeBreakerAE:
    case kModelTypeBreakerAME: {
        int32_t e = BreakerEvents(m, address);
        // A number from 1 to 30 is taken as a breaker event. Only outside that range are the two
        // EaLk runs tried: 31 and 32 from "pAlarm EaLk", then 33 upwards from "Tripped EaLk".
        if (!Within(e, 1, 30)) {
            e = Entity(m, address, "pAlarm EaLk", 31);
            if (!Within(e, 31, 32))
                e = Entity(m, address, "Tripped EaLk", 33);
        }
        return e;
    }
    case kModelTypeBreakerBM: {
        // The measure events 1 to 11 are tried first; an address beyond them is looked up among
        // the breaker events, which are numbered from 20, so the two ranges don't overlap.
        const int32_t e = Entity(m, address, "Event 1", 1);
        return Within(e, 1, 11) ? e : BreakerEvents(m, address);
    }
    default: return 0;
    }
}

// The trigger entity's alarm bit: bit 1 of an input's options, bit 0 of a measure event's.
bool DecodedAlarm(const TModulesLink& link)
{
    const TModule* m = link.Trigger;
    const int32_t e = link.TriggerEntity;
    if (!m || e <= 0)
        return false;
    const int32_t t = m->ModelType();
    if (t == kModelTypeInputs && e <= 3) {
        // The entity number picks the variable: entity 2 of an inputs module reads "Options 2".
        // The e <= 3 test keeps the name within the three inputs.
        const TVariable* v = Counting(m, ("Options " + std::to_string(e)).c_str());
        return v && (v->AsUInt() & kInputOptionAlarm) != 0;
    }
    if (HasMeasureEvent(t) && e <= 11) {
        const TVariable* v = Counting(m, ("Options Ev" + std::to_string(e)).c_str());
        return v && (v->AsUInt() & kEventOptionAlarm) != 0;
    }
    return false;
}

// One end of a link as the link request names it; a module the project lacks by the id the field
// named it with, so that the Interface finds the record to undo.
TLinkModule LinkEnd(const TModule* module, uint64_t id)
{
    TLinkModule end;
    if (!module) {
        // An id of 0 means the caller has none to give, so the end is sent as all ones, the same
        // code that marks an unused record.
        end.Id = id != 0 ? id : kNoIdCode;
        return end;
    }
    // The rotary switch wins over the group address; a switch at 0 means the address was given by
    // software and is taken from the module.
    end.Group = module->RotaryAddress != 0 ? module->RotaryAddress : module->GroupAddress();
    end.ObjectCode = static_cast<uint16_t>(module->ObjectCode());
    // High half first, the same composition as the 64-bit codes of the links table, so
    // FieldHoldsLink can compare the two directly.
    end.Id = static_cast<uint64_t>(module->IdHigh) << 32 | module->IdLow;
    return end;
}

}  // namespace

bool ParseLinkTable(const uint8_t* data, uint32_t length, TFieldLinks& links, std::string* error)
{
    // Checked before links is touched, so a refused table leaves the caller's items as they were.
    // With 40 bytes the remainder is 8 and the error names record 2, the one cut short.
    if (length % kLinkRecordBytes != 0) {
        if (error)
            *error = "the table ends inside record " + std::to_string(length / kLinkRecordBytes) + " (" +
                     std::to_string(length) + " bytes)";
        return false;
    }
    // An empty table passes the length check and gives an empty list with a true result: the field
    // holds no links.
    links.Items.clear();
    for (uint32_t pos = 0; pos < length; pos += kLinkRecordBytes) {
        TFieldLink link;
        link.IdCode1 = Id64(data + pos);
        link.IdCode2 = Id64(data + pos + 8);
        // One code of all ones is enough to make the record unused. It stays in the list, so
        // Count() includes it and users of the list test Empty.
        link.Empty = link.IdCode1 == kNoIdCode || link.IdCode2 == kNoIdCode;
        links.Items.push_back(link);
    }
    return true;
}

// Opens the service and diagnostic sessions, reads the table, leaves the sessions and only then
// parses. The result is 0 or a step number combined with an error code; links is replaced only
// when the whole read succeeded.
uint32_t TModuleSets::ReadFieldLinks(TFieldLinks& links, const std::string& port)
{
    const uint32_t result = RunThreadedJob(*this, "GET FIELD LINKS", port, [&links](TModbusClient& client) {
        TJobSteps job(client);
        std::vector<uint8_t> table(kMbTableCapacity);
        uint32_t length = 0;
        if (job.Step(
                1, [&] { return client.ServiceSession(kServiceAddress, true); }, kMbInterfaceSessionOpen) &&
            job.Step(
                2, [&] { return client.DiagnosticSession(kServiceAddress, true); }, kMbInterfaceSessionOpen)) {
            // Exception 1: the Interface keeps no links table; asking again changes nothing.
            for (int t = 0; t < kStepTries; ++t) {
                // The retries are made here, not by job.Step, so that exception 1 and port errors
                // can end them early. Each try overwrites job.Result, so a success after a failed
                // try leaves 0.
                const uint16_t code = client.ReadLinks(kServiceAddress, table.data(), length);
                job.Result = code == kMbOk ? 0 : FieldResult(3, code);
                if (code == kMbOk || code == kMbException + 1 || IsPortError(code))
                    break;
            }
        }
        // Reached on failure as well, even when a session was not opened, so that the Interface is
        // not left in its service session by an aborted read.
        TJobSteps::Leave([&] { return client.ServiceSession(kServiceAddress, false); });
        if (job.Result != 0)
            return job.Result;
        std::string error;
        if (!ParseLinkTable(table.data(), length, links, &error)) {
            CommLog("- Links table refused: %s", error.c_str());
            return FieldResult(3, kMbBadTable);
        }
        return uint32_t{0};
    });
    // A failed read also clears the flag, so it tells the outcome of the latest read;
    // FieldHoldsLink saves and restores it for that reason.
    LinksRead = result == 0;
    return result;
}

// Replaces the project's links by those of the table and returns how many were built. A module the
// project lacks still gives a link, with a null end and its id code kept, so the link can be
// undone in the field later.
uint32_t TModuleSets::RebuildLinks(const TFieldLinks& links)
{
    ClearLinks();
    uint32_t built = 0;
    for (const TFieldLink& field : links.Items) {
        if (field.Empty)
            continue;  // an unused record names no modules
        // FindModuleById takes the low half first, then the high half.
        TModule* module1 =
            FindModuleById(static_cast<uint32_t>(field.IdCode1), static_cast<uint32_t>(field.IdCode1 >> 32));
        TModule* module2 =
            FindModuleById(static_cast<uint32_t>(field.IdCode2), static_cast<uint32_t>(field.IdCode2 >> 32));
        auto link = std::make_unique<TModulesLink>();
        // The record doesn't say which end triggers, so the modules decide: module 1 is the
        // trigger if it can trigger module 2. Otherwise the ends are swapped, also when module 1
        // is unknown. The id codes move with their modules.
        if (module1 && module1->CanTrigger(module2, false)) {
            link->Trigger = module1;
            link->Action = module2;
            link->TriggerIdCode = field.IdCode1;
            link->ActionIdCode = field.IdCode2;
        } else {
            link->Trigger = module2;
            link->Action = module1;
            link->TriggerIdCode = field.IdCode2;
            link->ActionIdCode = field.IdCode1;
        }
        // The link's ownership passes to AddLink here; from now on it is reached through the
        // returned pointer.
        TModulesLink* added = AddLink(std::move(link));
        // Must come before DecodedAlarm below, which reads the TriggerEntity set here.
        DecodeLink(added);
        added->HasAction = 1;
        // The alarm as the trigger holds it: the editor clears the old entity's alarm bit and counts
        // the module's alarms by it.
        added->Alarm = DecodedAlarm(*added) ? 1 : 0;
        ++built;
    }
    Modified = true;
    return built;
}

// Works backwards from the action module: its map position variable holds the register address
// that triggers it, and that address is then looked up in the trigger module. The three results
// are cleared first, so a link that can't be decoded keeps no values from an earlier decoding.
void TModuleSets::DecodeLink(TModulesLink* link) const
{
    if (!link)
        return;
    link->TriggerEntity = 0;
    link->ActionEntity = 0;
    link->TriggerAddress = 0;
    if (const TModule* action = link->Action) {
        auto mapPositions = [&](std::initializer_list<std::pair<const char*, int32_t>> names) {
            for (const auto& [name, entity] : names) {
                // The first position with a nonzero address wins. If "Map position 1" reads 0 and
                // "Map position 2" reads 1200, the loop goes on to the second and gives entity 2
                // with address 1200.
                if (link->TriggerAddress != 0)
                    break;
                if (const TVariable* v = Counting(action, name)) {
                    link->TriggerAddress = static_cast<uint16_t>(v->AsUInt());
                    link->ActionEntity = entity;
                }
            }
        };
        switch (action->ModelType()) {
        case kModelTypeInputs:
            mapPositions({{"Map position 1", 1}, {"Map position 2", 2}, {"Map position 3", 3}});
            break;
        case kModelTypeGenericCommand: mapPositions({{"Map position 1", 1}, {"Map position 2", 2}}); break;
        case kModelTypeBreakerCommand:
        case kModelTypeContactorCommand:
        case kModelTypeContactsContactor:
            mapPositions({{"Map position Open", 1}, {"Map position Close", 2}});
            // An automation variable that reads 0 replaces the entity found from the map position:
            // 4 for Open, 3 for Close. Close is tested last, so it wins when both read 0. A
            // variable that doesn't count changes nothing.
            if (link->TriggerAddress != 0) {
                if (const TVariable* v = Counting(action, "Automation Open"); v && v->AsUInt() == 0)
                    link->ActionEntity = 4;
                if (const TVariable* v = Counting(action, "Automation Close"); v && v->AsUInt() == 0)
                    link->ActionEntity = 3;
            }
            break;
        default: break;
        }
    }
    // Entity 0 stays when the trigger module is unknown or no map position holds an address, yet
    // the address itself is kept for a link without a trigger module.
    if (link->Trigger && link->TriggerAddress != 0)
        link->TriggerEntity = TriggerEntity(link->Trigger, link->TriggerAddress);
}

// One job for four modes. Link and unlink enter programming, send the pair and leave; start enters
// and stays there for later calls; stop skips straight to the leaving part.
uint32_t TModuleSets::LinkModules(TModule* module1, TModule* module2, int mode, const std::string& port, uint64_t id1,
                                  uint64_t id2)
{
    // The ends are worked out before the job starts, so the job itself reads copies and not the
    // modules.
    const TLinkModule end1 = LinkEnd(module1, id1);
    const TLinkModule end2 = LinkEnd(module2, id2);
    return RunShortJob("LINK MODULES", port, [&](TModbusClient& client) {
        TJobSteps job(client);
        if (mode != kStopProgrammingMode) {
            // Starting the programming reports step 2 like the configuration session: the log tells them apart.
            const bool entered =
                job.Step(
                    1, "enter the modules' service session",
                    [&] { return client.ModuleServiceSession(kServiceAddress, 0, 0, true); }, kMbModuleSessionOpen) &&
                job.Step(
                    2, "enter the modules' configuration session",
                    [&] { return client.ModuleConfigurationSession(kServiceAddress, 0, 0, true); },
                    kMbModuleSessionOpen) &&
                job.Step(
                    2, "start P&L programming", [&] { return client.StartLinkProgramming(kServiceAddress); },
                    kMbModuleSessionOpen);
            // Nothing is sent unless all three entry steps succeeded. A failure is kept in
            // job.Result, and in link and unlink mode the leaving part below still runs.
            if (entered && (mode == kLinkMode || mode == kUnlinkMode))
                job.Step(3, mode == kLinkMode ? "link the modules" : "unlink the modules",
                         [&] { return client.LinkModules(kServiceAddress, end1, end2, mode == kLinkMode); });
        }
        if (mode != kStartProgrammingMode) {
            DefaultClock().SleepMs(kLinkSettleMs);
            TJobSteps::Leave([&] { return client.ModuleServiceSession(kServiceAddress, 0, 0, false); });
        }
        return job.Result;
    });
}

uint32_t TModuleSets::FieldHoldsLink(const TModule* module1, const TModule* module2, const std::string& port,
                                     bool& holds, uint64_t id1, uint64_t id2)
{
    // The same codes LinkModules would send, so the question is asked about the very link that
    // would be programmed or undone.
    const uint64_t a = LinkEnd(module1, id1).Id, b = LinkEnd(module2, id2).Id;
    TFieldLinks links;
    // A look only: the project's links stay as they were read.
    const bool wasRead = LinksRead;
    const uint32_t result = ReadFieldLinks(links, port);
    LinksRead = wasRead;
    if (result != 0)
        return result;
    // The order of the ends is ignored, since a record doesn't tell which one triggers. holds is
    // written only after a successful read; on an error it keeps the caller's value.
    holds = std::any_of(links.Items.begin(), links.Items.end(), [&](const TFieldLink& l) {
        return !l.Empty && ((l.IdCode1 == a && l.IdCode2 == b) || (l.IdCode1 == b && l.IdCode2 == a));
    });
    return 0;
}

uint32_t TModuleSets::TestLink(TModule* trigger, TModule* action, uint16_t triggerAddress, const std::string& port)
{
    // A missing module gives address 0 and code 0, which the job turns into an error before
    // sending anything.
    auto address = [](const TModule* m) { return m ? m->GroupAddress() : uint8_t{0}; };
    auto code = [](const TModule* m) { return m ? static_cast<uint16_t>(m->ObjectCode()) : uint16_t{0}; };
    const uint8_t g1 = address(trigger), g2 = address(action);
    const uint16_t c1 = code(trigger), c2 = code(action);
    return RunShortJob("TEST LINK", port, [&](TModbusClient& client) {
        // Group 0 would forward the factory session and the test to every module of the bus: a
        // link with a side missing (or a module in no set) is refused before anything is sent.
        if (g1 == 0 || g2 == 0) {
            CommLog("- The link's %s has no group address to test it at", g1 == 0 ? "trigger" : "action");
            // The step number tells the sides apart: 1 is the first step that would use the
            // trigger's address, 4 the first that would use the action's.
            return FieldResult(g1 == 0 ? 1 : 4, kMbBadAddress);
        }
        TJobSteps job(client);
        // The && chain stops at the first failing step, whose number and code stay in job.Result.
        // Both ends need their service and factory sessions and a test request with address 0
        // before step 7 sends the trigger address to the trigger.
        job.Step(
            1, [&] { return client.ModuleServiceSession(kServiceAddress, g1, c1, true); }, kMbModuleSessionOpen) &&
            job.Step(
                2, [&] { return client.ModuleFactorySession(kServiceAddress, g1, c1, true); }, kMbModuleSessionOpen) &&
            job.Step(3, [&] { return client.TestLink(kServiceAddress, g1, c1, 0); }) &&
            job.Step(
                4, [&] { return client.ModuleServiceSession(kServiceAddress, g2, c2, true); }, kMbModuleSessionOpen) &&
            job.Step(
                5, [&] { return client.ModuleFactorySession(kServiceAddress, g2, c2, true); }, kMbModuleSessionOpen) &&
            job.Step(6, [&] { return client.TestLink(kServiceAddress, g2, c2, 0); }) &&
            job.Step(7, [&] { return client.TestLink(kServiceAddress, g1, c1, triggerAddress); });
        // Sent with group 0 and code 0, so one request leaves the sessions of both modules,
        // including after a step that failed halfway.
        TJobSteps::Leave([&] { return client.ModuleServiceSession(kServiceAddress, 0, 0, false); });
        return job.Result;
    });
}

uint32_t TModuleSets::ReadAlarms(uint16_t* buffer, const std::string& port)
{
    // Copied before the job starts, so the address that is checked is also the one that is asked.
    const uint8_t slave = InterfaceAddress;
    return RunShortJob("GET FIELD ALARMS", port, [&](TModbusClient& client) {
        // Address 0 would be a broadcast that nobody answers.
        if (slave == 0 || slave > 247) {
            CommLog("- Interface address %u cannot be asked for alarms", slave);
            return FieldResult(1, kMbBadAddress);
        }
        const uint16_t code = client.ReadRegisters(slave, 4, kAlarmRegister, kAlarmRegisters, buffer);
        return code == kMbOk ? uint32_t{0} : FieldResult(1, code);
    });
}
