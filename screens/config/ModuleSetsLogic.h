#pragma once
// The module-sets page's decisions without the scene: which editor controls are usable, the checks
// of a save in their order, and the texts' limits. The form applies them; tests read them as tables.
#include <string>
#include <string_view>

class TModuleSet;
class TModuleSets;

// The page adds sets up to this count; an import may bring more.
inline constexpr int kMaxModuleSets = 32;
// A set's name is kept to this many characters (the field stores 16 UTF-16 units).
inline constexpr size_t kMaxSetNameChars = 16;

// What the editor lets the user do, from whether a set is selected, the page's mode and the number
// of listed sets. Save is never on after a fill; an edit turns it on.
struct TSetEditorState {
    bool SetAddress = false;
    bool Name = false;
    bool Delete = false;
    bool Save = false;
    bool Modules = false;
    bool View = false;
    bool Links = false;
    bool AddItem = false;
    bool DuplicateItem = false;
    bool Add = false;
    bool AddTile = false;
};
TSetEditorState SetEditorState(bool Selected, bool Online, int Count);

// The first Count characters (code points) of a UTF-8 text.
std::string FirstChars(std::string_view Text, size_t Count);
// Without the spaces at both ends.
std::string TrimSpaces(std::string_view Text);

// Why a save is refused, in the order it is checked.
enum class TSetSaveRefusal { None, InvalidName, InvalidAddress, DuplicatedName, DuplicatedAddress, InterfaceAddress };
// The checks of a save: Name trimmed already, Address as typed. With Selected the set is renamed
// or readdressed (its own name and address never count as taken, but a name that differs from its
// own only in letter case does); without it a new set is made. A new or changed address is held to
// SetAddressFault, the project file's rule: in 1..247, no other set's, not the Interface's.
TSetSaveRefusal CheckSetSave(const TModuleSets& Project, const TModuleSet* Selected, const std::string& Name,
                             int Address);
// The refusal's text key and English default (section "Module sets").
const char* RefusalKey(TSetSaveRefusal Refusal);
const char* RefusalDefault(TSetSaveRefusal Refusal);

// The address the spin box's text stands for: the number typed, or Fallback when the text holds
// none (a number outside 1..247 is kept, so that the save refuses it).
int TypedAddress(std::string_view Text, int Fallback);

// The width of a tile's function strip with that many icons shown.
inline constexpr float FunctionStripWidth(int Shown) { return 30.0f * float(Shown); }
