#pragma once
// What the pages share beyond the frame, in one place: setting a control without its change event,
// a variable's stored value read from one snapshot, a page's texts of its own section, a page's
// timers, a set's function icons on its row or tile, and a field job run with the live loop paused.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "SafeFormat.h"

class TComponent;
class TModule;
class TPersistent;
class TVariable;
class TvgCheckBox;
class TvgObject;
class TvgTimer;
struct TSetIcons;
struct TVariableSnapshot;
struct TVariablesLoopOptions;

// ---- the quiet setter

// Sets a control's value with its change event detached: a fill that must not count as the user's
// edit. The event is back afterwards, also when Set throws.
template <class C, class F>
void Quietly(C* Control, F&& Set)
{
    struct TRestore {
        C* Control;
        decltype(Control->OnChange) Saved;
        ~TRestore() { Control->OnChange = std::move(Saved); }
    } restore{Control, std::move(Control->OnChange)};
    Control->OnChange = nullptr;
    Set();
}

// A check box ticked or cleared quietly.
template <class C>
void QuietlyCheck(C* Box, bool Checked)
{
    Quietly(Box, [&] { Box->SetIsChecked(Checked); });
}

// Space and Enter on a check box whose click asks the field for something run that click, before
// the box turns over as a click's box does: the box turned by the keys alone would show a state the
// field was never asked for.
void ClickOnKeys(TvgCheckBox* Box);

// ---- the snapshot converters

// A snapshot's value by the variable's value type (unsigned, signed, real, boolean); 0 for any other
// type. A real value becomes an unsigned one through a signed 64-bit integer, as the model's writes do.
double SnapshotFloat(const TVariableSnapshot& Snapshot, int32_t ValueType);
uint32_t SnapshotUInt(const TVariableSnapshot& Snapshot, int32_t ValueType);
// The value stored now, available or not, from one snapshot (the live loop writes it meanwhile);
// 0 without a variable.
double StoredFloat(const TVariable* Variable);
uint32_t StoredUInt(const TVariable* Variable);

// ---- a write that met the lost connection

// True when the live loop's port is lost now, or was lost since LossesBefore (ModuleSets.PortLosses
// taken before the write): a write that failed so is no fault of the module.
bool ConnectionLostSince(uint32_t LossesBefore);
// The one message every page shows for such a write, with the name of what was not written.
std::string ConnectionLostText(const std::string& What);
// Why a field job failed, in words: the connection lost, a device that does not answer, or one that
// refuses the request; Who names the device (empty: the field). Empty for other faults.
std::string FieldFailureCause(uint32_t Result, const std::string& Who = {});
// The message of a variable's write that failed: the lost connection (lost since LossesBefore), else
// what the module did with it (kept silent, refused), the module named. V may be null.
std::string WriteFailedText(const TVariable* V, const std::string& Name, uint32_t LossesBefore);
// A module as the causes name it: its name and group address.
std::string ModuleNamed(const TModule* Module);
// A page's message of a failed job with its cause below it (the message alone when there is none).
std::string WithFailureCause(const std::string& Message, uint32_t Result, const std::string& Who = {});

// ---- a set's row or tile

// Shows the function icons of a set's row or tile ("functionmeasure", "functionstate",
// "functioncommand", "linked") as the set's icons say; how many stand shown.
int ShowSetIcons(TvgObject& Item, const TSetIcons& Icons);

// ---- the section texts

// A page's texts of its own section: constexpr TSectionText Text{"FW upgrade"}; then
// Text("Key", "English default").
struct TSectionText {
    std::string_view Section;

    std::string operator()(std::string_view Key, std::string_view Default) const;
    // Formatted printf-style; a translation whose conversions differ from the English text is not used.
    std::string Format(std::string_view Key, std::string_view English, const std::vector<TFormatArg>& Args) const;
};

// ---- page timers

// A timer owned by the page, named for lookups by name, disabled until the page enables it.
TvgTimer* NewPageTimer(TComponent* Owner, const std::string& Name, uint32_t Interval,
                       std::function<void(TPersistent*)> OnTimer);

// ---- the live loop paused for a job

// Runs Job, a field job with a client of its own (the port serves one at a time), with the live loop
// stopped, then starts the loop with Restart, also when Job throws. Stopping and starting block: call
// it inside a busy wait.
template <class F>
auto PauseLoopFor(const TVariablesLoopOptions& Restart, F&& Job) -> std::invoke_result_t<F&>;
// The same for a job without a result, behind the template.
void RunWithLoopPaused(const TVariablesLoopOptions& Restart, const std::function<void()>& Job);

template <class F>
auto PauseLoopFor(const TVariablesLoopOptions& Restart, F&& Job) -> std::invoke_result_t<F&>
{
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        RunWithLoopPaused(Restart, [&] { Job(); });
    } else {
        std::optional<R> result;
        RunWithLoopPaused(Restart, [&] { result.emplace(Job()); });
        return std::move(*result);
    }
}
