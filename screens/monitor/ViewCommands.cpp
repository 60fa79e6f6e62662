/*
 * Resolves a command name to one of the set's variables, settles the boolean to write up front,
 * and hands the write to BusyWait.
 */
#include "ViewCommands.h"

#include <string_view>

#include "BusyWait.h"
#include "ModelTypes.h"
#include "ModuleSets.h"
#include "ViewValues.h"

void SendSetCommand(TvgForm* Page, TModuleSet* Set, const char* Variable)
{
    if (!Set || !Variable) return;
    TVariable* v = Set->FindVariable(Variable);
    if (!v) return;
    const std::string_view name = Variable;
    const bool breaker = name == "Open" || name == "Close";
    // The stored value through one snapshot: the loop writes it meanwhile.
    const bool value = breaker && Set->HasFunction(kMaskState, kStateBreaker) ? true : !StoredBool(*v);
    // The value is captured, not worked out again inside the task, so what is written is what was
    // decided at the click.
    BusyWait(Page, [v, value] { return v->WriteBool(value); });
}
