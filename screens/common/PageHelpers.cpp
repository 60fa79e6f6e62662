/*
 * Gives pages their common tools: numbers out of snapshots, section texts, timers, key clicks,
 * work done with the live loop paused, and the wording of failed writes. For a failed write,
 * WriteFailedText asks first whether the connection was lost; if not, it appends the cause that
 * FieldFailureCause derives from the result code, naming the module where it can.
 */
#include "PageHelpers.h"

#include "MainForm.h"
#include "ModbusClient.h"
#include "Module.h"
#include "ModuleSets.h"
#include "ProjectTags.h"
#include "UiTextHandler.h"
#include "Variable.h"
#include "Window.h"
#include "vg_boxes.h"
#include "vg_timer.h"
#include "vg_visual.h"

// ValueType selects which member of the value is read, so it must be the type of the variable the
// snapshot came from. Validity is not checked, and an unknown type gives 0.
double SnapshotFloat(const TVariableSnapshot& Snapshot, int32_t ValueType)
{
    switch (ValueType) {
    case kValueUnsigned: return Snapshot.Value.UInt;
    case kValueSigned: return Snapshot.Value.Int;
    case kValueReal: return Snapshot.Value.Real;
    case kValueBool: return Snapshot.Value.Bool;
    default: return 0.0;
    }
}

uint32_t SnapshotUInt(const TVariableSnapshot& Snapshot, int32_t ValueType)
{
    switch (ValueType) {
    case kValueUnsigned: return Snapshot.Value.UInt;
    case kValueSigned: return static_cast<uint32_t>(Snapshot.Value.Int);
    // Goes through a signed integer because converting a negative real straight to unsigned is
    // undefined. So -1.0 becomes 4294967295, as a signed -1 does, and 2.9 is cut to 2.
    case kValueReal: return static_cast<uint32_t>(static_cast<int64_t>(Snapshot.Value.Real));
    case kValueBool: return Snapshot.Value.Bool;
    default: return 0;
    }
}

// A missing variable also gives 0: a caller that must tell missing from zero has to test the
// pointer and the snapshot itself.
double StoredFloat(const TVariable* Variable)
{
    return Variable ? SnapshotFloat(Variable->Snapshot(), Variable->ValueType()) : 0.0;
}

uint32_t StoredUInt(const TVariable* Variable)
{
    return Variable ? SnapshotUInt(Variable->Snapshot(), Variable->ValueType()) : 0;
}

std::string TSectionText::operator()(std::string_view Key, std::string_view Default) const
{
    return TextHandler.GetText(Section, Key, Default);
}

std::string TSectionText::Format(std::string_view Key, std::string_view English,
                                 const std::vector<TFormatArg>& Args) const
{
    return FormatText(TFormatText{(*this)(Key, English), std::string(English)}, Args);
}

TvgTimer* NewPageTimer(TComponent* Owner, const std::string& Name, uint32_t Interval,
                       std::function<void(TPersistent*)> OnTimer)
{
    auto* timer = new TvgTimer(Owner);
    timer->SetName(Name);
    // Created stopped: the page enables it when it needs a tick.
    timer->SetEnabled(false);
    timer->SetInterval(Interval);
    timer->SetOnTimer(std::move(OnTimer));
    return timer;
}

void ClickOnKeys(TvgCheckBox* Box)
{
    // Takes the place of any OnKeyDown the box had. OnClick is looked up at each key press, so it
    // may be set or changed later; with Shift, Ctrl or Alt held the key does nothing here.
    Box->OnKeyDown = [Box](TPersistent*, uint16_t& Key, char32_t&, TShiftState Shift) {
        if ((Key == vk::Space || Key == vk::Return) && !(Shift & (ssShift | ssCtrl | ssAlt)) && Box->OnClick)
            Box->OnClick(Box);
    };
}

void RunWithLoopPaused(const TVariablesLoopOptions& Restart, const std::function<void()>& Job)
{
    // Built before the loop is stopped, so VariablesLoop is called again even when Job throws. It
    // is called whether or not a loop was running before.
    struct TRestart {
        const TVariablesLoopOptions& Options;
        ~TRestart() { ModuleSets.VariablesLoop(Options); }
    } restart{Restart};
    ModuleSets.StopVariablesLoop();
    Job();
}

// ---- a write that met the lost connection

bool ConnectionLostSince(uint32_t LossesBefore)
{
    // LossesBefore is the PortLosses count taken before the write. The comparison catches a line
    // that was lost and came back meanwhile: 3 before and 4 now is a loss though PortLost is false
    // again.
    return ModuleSets.PortLost.load() || ModuleSets.PortLosses.load() != LossesBefore;
}

std::string ConnectionLostText(const std::string& What)
{
    return FormatText(
        UiFormat("Modules", "ConnectionLost", "The connection to the field was lost: %s was not written."), {What});
}

std::string FieldFailureCause(uint32_t Result, const std::string& Who)
{
    // The code is the low 16 bits of the result; the upper bits play no part in choosing the text.
    const uint16_t code = Result & 0xFFFF;
    if (Result == 0) return {};
    // A port that is not open, or a request that could not be written: the line went. The other
    // codes of their kind (a request refused unsent, the loop's bound) say nothing of the line.
    if (code == kMbNotOpen || code == kMbWriteFailed)
        return TSectionText{"Modules"}("ConnectionLostCause", "The connection to the field was lost.");
    // The high byte gives the kind of failure: 0x0204 masks to 0x0200 and reads as silence, 0x0301
    // to 0x0300 and reads as a refusal.
    if ((code & 0xFF00) == 0x0200) {
        if (Who.empty()) return TSectionText{"Modules"}("FieldSilent", "The field does not answer.");
        return FormatText(UiFormat("Modules", "DeviceSilent", "%s does not answer."), {Who});
    }
    if ((code & 0xFF00) == 0x0300 || (code & 0xFF00) == 0x0500) {
        if (Who.empty()) return TSectionText{"Modules"}("FieldRefused", "A device of the field refused the request.");
        return FormatText(UiFormat("Modules", "DeviceRefused", "%s refused the request."), {Who});
    }
    // No known cause: WithFailureCause then leaves its message as it was.
    return {};
}

std::string WriteFailedText(const TVariable* V, const std::string& Name, uint32_t LossesBefore)
{
    // A lost connection replaces the whole message, since the module's own result would explain
    // nothing more.
    if (ConnectionLostSince(LossesBefore)) return ConnectionLostText(Name);
    const std::string text =
        FormatText(UiFormat("Modules", "WriteFailed", "Unable to write %s to the module."), {Name});
    // A write refused unsent (a masked write of a value never read) has no answer to tell.
    const TVariableSnapshot s = V ? V->Snapshot() : TVariableSnapshot{};
    return s.WriteStatus == 2 ? WithFailureCause(text, uint32_t(s.WriteResult), ModuleNamed(V->Owner)) : text;
}

std::string ModuleNamed(const TModule* Module)
{
    // The empty name makes FieldFailureCause speak of the field in general instead of a device.
    if (!Module) return {};
    return FormatText(UiFormat("Modules", "ModuleAtAddress", "%s at address %d"),
                      {Module->DisplayName(), int(Module->GroupAddress())});
}

std::string WithFailureCause(const std::string& Message, uint32_t Result, const std::string& Who)
{
    const std::string cause = FieldFailureCause(Result, Who);
    return cause.empty() ? Message : Message + "\n\n" + cause;
}

// ---- a set's row or tile

int ShowSetIcons(TvgObject& Item, const TSetIcons& Icons)
{
    const std::pair<const char*, bool> parts[] = {{"functionmeasure", Icons.Measure},
                                                  {"functionstate", Icons.State},
                                                  {"functioncommand", Icons.Command},
                                                  {"linked", Icons.Linked}};
    int count = 0;
    for (const auto& [name, shown] : parts) {
        if (auto* part = dynamic_cast<TvgVisualObject*>(Item.FindBinding(name))) part->SetVisible(shown);
        // Counts the flags, not the parts found: with Measure and Linked set the result is 2 even
        // if the item has no "linked" element.
        count += shown ? 1 : 0;
    }
    return count;
}
