/*
 * Reads and writes variable values for the monitoring pages while another thread may be updating
 * them. Each read works on one snapshot and yields no value when LiveAvailable rejects it; each
 * write runs under the lock of the module that owns the variable. StoreCopy joins the two, reading
 * the source first and then storing or invalidating the target.
 */
#include "ViewValues.h"

#include <mutex>

#include "LiveValueText.h"
#include "Module.h"
#include "ModuleSets.h"
#include "PageHelpers.h"

namespace {

// A variable without an owner has no module lock to take, so it is written directly.
template <class F>
void UnderLock(TVariable& v, F&& f)
{
    if (v.Owner) {
        std::lock_guard lock(v.Owner->ValuesLock);
        f();
    } else {
        f();
    }
}

}  // namespace

// OfflineEditing overrides the snapshot's own flags.
bool LiveAvailable(const TVariableSnapshot& Snapshot) { return OfflineEditing || SnapshotAvailable(Snapshot); }

std::optional<double> LiveFloat(const TVariable* Variable)
{
    if (!Variable) return std::nullopt;
    const auto s = Variable->Snapshot();
    if (!LiveAvailable(s)) return std::nullopt;
    return SnapshotFloat(s, Variable->ValueType());
}

std::optional<uint32_t> LiveUInt(const TVariable* Variable)
{
    if (!Variable) return std::nullopt;
    const auto s = Variable->Snapshot();
    if (!LiveAvailable(s)) return std::nullopt;
    return SnapshotUInt(s, Variable->ValueType());
}

// Goes through LiveFloat, so a nonzero number of whatever type counts as true.
std::optional<bool> LiveBool(const TVariable* Variable)
{
    const auto v = LiveFloat(Variable);
    if (!v) return std::nullopt;
    return *v != 0.0;
}

std::optional<double> LiveFloat(const TVariableSnapshot& Snapshot, int32_t ValueType)
{
    if (!LiveAvailable(Snapshot)) return std::nullopt;
    return SnapshotFloat(Snapshot, ValueType);
}

bool StoredBool(const TVariable& Variable) { return SnapshotFloat(Variable.Snapshot(), Variable.ValueType()) != 0.0; }

std::optional<double> LiveFloat(const TModuleSet& Set, std::string_view Name)
{
    return LiveFloat(Set.FindVariable(Name));
}
std::optional<uint32_t> LiveUInt(const TModuleSet& Set, std::string_view Name)
{
    return LiveUInt(Set.FindVariable(Name));
}
std::optional<bool> LiveBool(const TModuleSet& Set, std::string_view Name) { return LiveBool(Set.FindVariable(Name)); }

void StoreFloat(TVariable& Variable, double Value)
{
    UnderLock(Variable, [&] {
        Variable.SetFloat(Value);
        // A computed value counts as read, so a failed read status cannot hide it.
        Variable.ReadStatus = 1;
    });
}

void StoreUInt(TVariable& Variable, uint32_t Value)
{
    UnderLock(Variable, [&] {
        Variable.SetUInt(Value);
        Variable.ReadStatus = 1;
    });
}

// Clears only the flag; the stored value and ReadStatus stay as they are.
void Invalidate(TVariable& Variable)
{
    UnderLock(Variable, [&] { Variable.Valid = false; });
}

void StoreCopy(TVariable& Target, const TVariable* Source)
{
    if (!Source) {
        Invalidate(Target);
        return;
    }
    const auto s = Source->Snapshot();
    if (!LiveAvailable(s)) {
        Invalidate(Target);
        return;
    }
    // The source's type picks the union member to read. Unsigned values keep their own path, and
    // the others are stored as floating point.
    switch (Source->ValueType()) {
    case kValueUnsigned: StoreUInt(Target, s.Value.UInt); break;
    case kValueSigned: StoreFloat(Target, s.Value.Int); break;
    case kValueReal: StoreFloat(Target, s.Value.Real); break;
    case kValueBool: StoreFloat(Target, s.Value.Bool); break;
    default: Invalidate(Target); break;
    }
}
