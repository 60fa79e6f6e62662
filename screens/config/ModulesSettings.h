#pragma once
// Every module variable a save of the modules page may write, by the editor that writes it: the one
// list of the editors' settings. A save that stores a variable this table lacks fails, and the
// editors' sweep (tests/screens/config/modules) takes its rows from here, so a setting added to an
// editor is added here, and is swept by that.
#include <cstdint>
#include <span>
#include <string_view>

class TModule;

// How the editor holds a setting.
enum class TSettingKind {
    Number,      // a number box or text (times, delays, weights, units, ratio, count); its range is SettingLimits
    OptionBits,  // bits of an option word under Mask; the module's other bits are kept
    Word,        // a whole word the editor composes (the measure's network and supply)
    Mapping,     // a link's map position that the editor writes for another module
    Event,       // the measure event that load shedding carries
};

// Which module of the set holds it: the edited one, or the set's generic command module (whose
// output 1 load shedding drives).
enum class TSettingHolder { Edited, CommandModule };

struct TModuleSetting {
    int Tab;  // the editor's advanced tab (TModulesForm::kInputsTab ...)
    std::string_view Name;
    TSettingKind Kind;
    uint32_t Mask;  // OptionBits: the bits the editor sets; 0 otherwise
    TSettingHolder Holder = TSettingHolder::Edited;
};

// The rows, editor by editor. A model type of an editor's tab that lacks a row's variable (a
// contactor without contacts, a measure module without a CT ratio) simply has no such setting.
std::span<const TModuleSetting> ModuleSettings();

// The row of the variable Name, held by a module of HolderType, that the editor of Tab saves; none
// when no row names it.
const TModuleSetting* FindModuleSetting(int Tab, int32_t HolderType, std::string_view Name);
