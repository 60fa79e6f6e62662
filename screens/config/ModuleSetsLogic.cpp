/*
 * Holds the rules behind the editor as plain functions that keep no state and touch no widget.
 * Typed text is trimmed, shortened or parsed into a name and an address, CheckSetSave judges these
 * against the project, and the refusal it returns selects a text key and an English default.
 */
#include "ModuleSetsLogic.h"

#include <charconv>

#include "ModuleSets.h"

TSetEditorState SetEditorState(bool Selected, bool Online, int Count)
{
    TSetEditorState s;
    s.SetAddress = Selected && !Online;
    s.Name = Selected;
    s.Delete = Selected && !Online;
    s.Save = false;
    s.Modules = Selected;
    // Viewing and links depend on the mode and on there being a set at all, not on a selection.
    s.View = Online && Count > 0;
    s.Links = s.View;
    s.AddItem = Count < kMaxModuleSets;
    s.DuplicateItem = Count < kMaxModuleSets && Selected;
    // At the limit both ways of adding are off, so the button goes too: offline with 32 sets Add
    // is false, while a selected set can still be edited or deleted.
    s.Add = !Online && (s.AddItem || s.DuplicateItem);
    s.AddTile = s.AddItem;
    return s;
}

std::string FirstChars(std::string_view Text, size_t Count)
{
    // i counts bytes and chars counts characters, so the cut never splits one: "aéb" with Count 2
    // stops at i = 3 and gives "aé".
    size_t i = 0, chars = 0;
    while (i < Text.size() && chars < Count) {
        ++i;
        // Continuation bytes belong to the character before them.
        while (i < Text.size() && (static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80) ++i;
        ++chars;
    }
    return std::string(Text.substr(0, i));
}

std::string TrimSpaces(std::string_view Text)
{
    const size_t first = Text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string();
    const size_t last = Text.find_last_not_of(' ');
    return std::string(Text.substr(first, last - first + 1));
}

TSetSaveRefusal CheckSetSave(const TModuleSets& Project, const TModuleSet* Selected, const std::string& Name,
                             int Address)
{
    if (Name.empty()) return TSetSaveRefusal::InvalidName;
    // The project file holds sets to the same rule, so what is saved here opens again.
    const bool addressChanged = !Selected || Address != Selected->Address;
    // An address left as it was is not checked again, so a rename is never refused for it. The
    // fault is found once but reported in two places: out of range comes before a duplicated name,
    // a taken address after it.
    const TSetAddressFault fault =
        addressChanged ? SetAddressFault(Project, Selected, Address) : TSetAddressFault::None;
    if (fault == TSetAddressFault::OutOfRange) return TSetSaveRefusal::InvalidAddress;
    // The selected set's unchanged name skips the lookup, which would otherwise find the set
    // itself.
    if (Selected ? Name != Selected->Name && Project.FindSetByNameIC(Name) : Project.FindSetByNameIC(Name) != nullptr)
        return TSetSaveRefusal::DuplicatedName;
    if (fault == TSetAddressFault::TakenBySet) return TSetSaveRefusal::DuplicatedAddress;
    if (fault == TSetAddressFault::InterfaceAddress) return TSetSaveRefusal::InterfaceAddress;
    return TSetSaveRefusal::None;
}

const char* RefusalKey(TSetSaveRefusal Refusal)
{
    switch (Refusal) {
    case TSetSaveRefusal::InvalidName: return "InvalidName";
    case TSetSaveRefusal::InvalidAddress: return "InvalidAddress";
    case TSetSaveRefusal::DuplicatedName: return "DuplicatedName";
    case TSetSaveRefusal::DuplicatedAddress: return "DuplicatedAddress";
    case TSetSaveRefusal::InterfaceAddress: return "InterfaceAddressTaken";
    case TSetSaveRefusal::None: break;
    }
    return "";
}

const char* RefusalDefault(TSetSaveRefusal Refusal)
{
    switch (Refusal) {
    case TSetSaveRefusal::InvalidName: return "Specified name is invalid.\nPlease insert a different name.";
    case TSetSaveRefusal::InvalidAddress: return "Specified address is invalid.\nPlease insert a different address.";
    case TSetSaveRefusal::DuplicatedName:
        return "A module set with the same name is already present.\nPlease insert a different name.";
    case TSetSaveRefusal::DuplicatedAddress:
        return "A module set with the same address is already present.\nPlease insert a different address.";
    case TSetSaveRefusal::InterfaceAddress:
        return "The interface has the same address.\nPlease insert a different address.";
    case TSetSaveRefusal::None: break;
    }
    return "";
}

int TypedAddress(std::string_view Text, int Fallback)
{
    const std::string t = TrimSpaces(Text);
    if (t.empty()) return Fallback;
    int value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text must be the number: "12a" stops at the letter and gives Fallback, as does a
    // number too large for an int, while "300" is returned as 300.
    if (ec != std::errc() || end != t.data() + t.size()) return Fallback;
    return value;
}
