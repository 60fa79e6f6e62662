#include "ProjectFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ErrorReason.h"
#include "ModelTypes.h"
#include "Module.h"
#include "ModuleModels.h"
#include "ModuleSets.h"
#include "NameText.h"
#include "NumberLocale.h"
#include "TextCase.h"
#include "UiTextHandler.h"

namespace {

// The number that marks a module set in the file.
constexpr int kSetModel = kModelTypeInterface;
constexpr int kMaxNameCharacters = 16;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBlankText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), IsBlank);
}

// The whole text (blanks around it allowed) as a decimal integer, or fallback.
int ReadInt(std::string_view text, int fallback)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return fallback;
    return value;
}

// The first count characters of UTF-8 text.
std::string FirstCharacters(std::string_view text, int count)
{
    size_t end = 0;
    int seen = 0;
    for (; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && seen++ == count)
            break;
    }
    return std::string(text.substr(0, end));
}

// The count of "%s" in a message text; npos when it holds another conversion.
size_t TextConversions(std::string_view text)
{
    size_t count = 0;
    for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 2)) {
        if (at + 1 < text.size() && text[at + 1] == '%')
            continue;
        if (at + 1 >= text.size() || text[at + 1] != 's')
            return std::string_view::npos;
        ++count;
    }
    return count;
}

// A message of the project file in the chosen language. A translation is taken only when it has the
// English text's "%s" and no other conversion: the texts filled in come from the file.
std::string Say(const char* key, const char* english, std::initializer_list<std::string_view> args = {})
{
    std::string format = TextHandler.GetText("Procedures", key, english);
    if (TextConversions(format) != TextConversions(english))
        format = english;
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == '%' || format[i + 1] == 's')) {
            if (format[i + 1] == '%')
                out += '%';
            else if (next != args.end())
                out += *next++;
            ++i;
            continue;
        }
        out += format[i];
    }
    return out;
}

// Text of the file as a message quotes it: a short head without the characters no name holds, so
// the message stays short and reads as it is drawn whatever the file holds (a name of millions of
// characters once took the message box a minute to lay out).
std::string Quoted(std::string_view text)
{
    constexpr int kQuotedCharacters = 24;
    const std::string looked = FirstCharacters(text, 4 * kQuotedCharacters);
    const std::string cleaned = WithoutNameBreakingCharacters(looked);
    std::string quoted = FirstCharacters(cleaned, kQuotedCharacters);
    if (quoted.size() < cleaned.size() || looked.size() < text.size())
        quoted += "\u2026";
    return quoted;
}

std::string NameBreaking()
{
    return Say("LoadNameBreaking", "control characters or marks that turn the text's direction");
}

bool IsXmlName(std::string_view name)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
        const bool more = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!start && (i == 0 || !more))
            return false;
    }
    return true;
}

// Whole UTF-8 sequences only (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int more = 0;
        uint32_t value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1, value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, value = c & 0x07;
        } else {
            return false;
        }
        if (i + more >= text.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const unsigned char n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (n & 0x3F);
        }
        if ((more == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
            (more == 3 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

// Texts the project keeps and shows (names, labels): read in the file's declared encoding, which the
// parser turns into UTF-8; bytes it could not turn (an encoding it does not know, or none declared
// for bytes that are not UTF-8) would be kept as they came and drawn as boxes.
std::string ReadableText(pugi::xml_node node, const std::string& what)
{
    std::string text = node.text().get();
    if (!IsUtf8(text))
        throw std::runtime_error(Say("LoadNotText",
                                     "%s is not text in the file's encoding: the file declares no encoding, or one "
                                     "that cannot be read (UTF-8 and ISO-8859-1 can)",
                                     {what}));
    return text;
}

// A label that holds characters no name may hold; the set that holds its module adds itself.
class TLabelCharactersError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

pugi::xml_node AppendText(pugi::xml_node parent, const char* name, const std::string& text)
{
    pugi::xml_node child = parent.append_child(name);
    if (!text.empty())
        child.text().set(text.c_str());
    return child;
}

std::string TextOf(pugi::xml_node node)
{
    return node.text().get();
}

// A value a module's register cannot carry as a value would load and fail only at export: one the
// register's format cannot take, or, for a setting the editors take as a number, the "not
// available" marker (a weight of 327.68 reads back from the field as no value at all). Mappings and
// option words may hold the marker on purpose. Empty when the register carries it, else why not.
std::string NotCarried(const TVariable& variable)
{
    const TVariableDescriptor& descriptor = *variable.Descriptor;
    const int count = RegisterCount(descriptor.DataFormat);
    if (count == 0 || descriptor.DataFormat == kFormatComputed)
        return {};
    TVariable probe = variable;
    probe.ValueToWrite = probe.Value;
    uint16_t words[4] = {};
    const bool encoded = probe.EncodeRegisters(words) > 0;
    double settingLo = 0, settingHi = 0, lo = 0, hi = 0;
    const bool setting = SettingLimits(descriptor, settingLo, settingHi) && RegisterSpan(descriptor, lo, hi);
    const bool marker = words[0] == kNotAvailable && (count == 1 || words[1] == 0);
    if (encoded && !(setting && marker))
        return {};
    if (!setting)
        return " ";  // no range to name: the value alone says it
    const int decimals = std::clamp(descriptor.Decimals, 0, 6);
    // The marker's own value, scaled as the register's steps are.
    const double markerValue = count == 1 ? kNotAvailable * (descriptor.Scale > 0 ? descriptor.Scale : 1.0)
                                          : 65536.0 * kNotAvailable * (descriptor.Scale > 0 ? descriptor.Scale : 1.0);
    const bool signedFormat = descriptor.DataFormat != kFormatU16 && descriptor.DataFormat != kFormatU32;
    // Said to the user: written as the editors write numbers, with the user's decimal separator.
    const std::string sep = UserDecimalSeparator();
    const std::string low = FormatFixed(lo, decimals, sep), high = FormatFixed(hi, decimals, sep),
                      marked = FormatFixed(markerValue, decimals, sep);
    if (signedFormat)
        return Say("LoadModuleHolds", "the module holds %s to %s", {low, high});
    return Say("LoadModuleHoldsBut", "the module holds %s to %s but %s, its \"not available\"", {low, high, marked});
}

// A value that falls between the steps its register counts in would be rounded on its way to the
// module ("1.5" of a setting in whole steps sent as 2): refused instead. Empty when it is on a step,
// else the step.
std::string BetweenSteps(const TVariable& variable)
{
    const TVariableDescriptor& descriptor = *variable.Descriptor;
    // Only settings of plain steps: a value divided by another (a dependency) is written rounded
    // to its decimals, and so reads back off its steps by design.
    if (variable.ValueType() != kValueReal || descriptor.Dependency || RegisterCount(descriptor.DataFormat) == 0 ||
        descriptor.DataFormat == kFormatComputed || descriptor.Scale <= 0)
        return {};
    const double steps = variable.Value.Real / descriptor.Scale;
    if (std::fabs(steps - std::round(steps)) <= 1e-6 * std::max(1.0, std::fabs(steps)))
        return {};
    char step[48];
    std::snprintf(step, sizeof step, "%.*f", std::clamp(descriptor.Decimals, 0, 6), descriptor.Scale);
    return Say("LoadBetweenSteps", "the module holds it in steps of %s", {step});
}

// An Interface address of the file; 0 for an empty element (saved while the address was unknown).
uint8_t InterfaceAddressOf(const std::string& text)
{
    if (IsBlankText(text))
        return 0;
    const int address = ReadInt(text, 0);
    if (address < 1 || address > 247)
        throw std::runtime_error(
            Say("LoadInvalidInterfaceAddress", "Invalid interface Modbus address (%s)", {Quoted(text)}));
    return static_cast<uint8_t>(address);
}

// A value the file holds that the module could not: named with its module, the set adds itself
// before the reason.
class TValueError : public std::runtime_error {
public:
    TValueError(const std::string& what, std::string reason) : std::runtime_error(what), Reason(std::move(reason)) {}
    std::string Reason;
};

}  // namespace

std::string ProjectTag(const std::string& name)
{
    std::string tag = name;
    for (char& c : tag)
        c = c == ' ' ? '_' : AsciiLower(c);
    return tag;
}

// ---- Modules ----

void TModule::WriteXml(pugi::xml_node item) const
{
    item.append_child("id");
    AppendText(item, "model", Model ? std::to_string(Model->ModelId) : std::string());
    // The live loop may store values meanwhile; a value's text also reads its scale factor.
    std::lock_guard lock(ValuesLock);
    for (const auto& variable : Variables) {
        if (!(variable->Descriptor->Flags & kFlagPersistent))
            continue;
        const std::string tag = ProjectTag(std::string(variable->Name()));
        if (!IsXmlName(tag))
            continue;  // could not be read back
        // Written whether or not the field confirmed it: values loaded from a file are not valid
        // until read, and saving them again must not lose them.
        TVariable shown = *variable;
        shown.Valid = true;
        // Every value a field holds is written as it is, the editor's range or not; one no register
        // carries (none comes from a field) would make the file unreadable: written empty, as an
        // invalid value is.
        if (!NotCarried(*variable).empty()) {
            item.append_child(tag.c_str());
            continue;
        }
        AppendText(item, tag.c_str(), shown.Format("", ""));
    }
    for (const auto& [key, text] : Labels) {
        const std::string tag = ProjectTag(key);
        if (IsXmlName(tag))
            AppendText(item, tag.c_str(), text);
    }
}

void TModule::ReadXml(pugi::xml_node item)
{
    for (pugi::xml_node child : item.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view name = child.name();
        if (EqualsNoCase(name, "id"))
            continue;
        if (EqualsNoCase(name, "model")) {
            const std::string text = TextOf(child);
            TModuleModel* model = ModuleModels.FindByModelId(ReadInt(text, -1));
            if (!model)
                throw std::runtime_error(Say("LoadUndefinedModel", "Undefined module model (%s)", {Quoted(text)}));
            InitFromModel(model, false);
            continue;
        }
        if (!Model)
            continue;  // nothing to fill before the model

        TVariable* variable = nullptr;
        for (const auto& v : Variables)
            if (v->ValueType() != kValueFiller && EqualsNoCase(ProjectTag(std::string(v->Name())), name)) {
                variable = v.get();
                break;
            }
        if (variable) {
            std::string text = TextOf(child);
            // Blanks alone carry no value, like an empty element (an indented hand edit).
            if (IsBlankText(text))
                continue;
            if (variable->ValueType() == kValueReal)
                for (char& c : text)
                    if (c == ',')
                        c = '.';  // a comma-decimal hand edit reads as meant
            // What the register carries is read as it is, inside the editor's range or not: the
            // program saves what a field holds. The rest is refused, naming the module.
            std::string why = variable->Parse(text) == 1 ? NotCarried(*variable) : " ";
            if (why.empty())
                why = BetweenSteps(*variable);
            if (!why.empty())
                throw TValueError(Say("LoadInvalidValueOf", "Invalid value of <%s> (%s) of the module %s",
                                      {name, Quoted(TextOf(child)), Model->DisplayName()}),
                                  why == " " ? "" : why);
            continue;
        }
        for (auto& [key, text] : Labels)
            if (EqualsNoCase(ProjectTag(key), name)) {
                std::string label = ReadableText(child, Say("LoadALabel", "A module label"));
                if (HasNameBreakingCharacters(label))
                    throw TLabelCharactersError(
                        Say("LoadLabelBreaking", "The label <%s> of a module holds %s", {name, NameBreaking()}));
                text = std::move(label);
                break;
            }
    }
    if (!Model)
        throw std::runtime_error(Say("LoadUndefinedModel", "Undefined module model (%s)", {""}));
}

// ---- Module sets ----

void TModuleSet::WriteXml(pugi::xml_node item) const
{
    // Each asks the set's lock itself: taken before the module walk below, not inside it.
    const bool stateOrCommand = HasFunction(kMaskState, 0xFFFF) || HasFunction(kMaskCommand, 0xFFFF);
    const bool energyOrMeasure = HasFunction(kMaskPulseEnergy, 0xFFFF) || HasFunction(kMaskMeasure, 0xFFFF);
    const TModuleSets& project = ProjectOf();

    item.append_child("d_id");
    AppendText(item, "model", std::to_string(kSetModel));
    AppendText(item, "name", Name);
    AppendText(item, "advanced_addr", project.SoftwareAddressing ? "1" : "0");
    AppendText(item, "modbus_addr", std::to_string(Address));
    item.append_child("modbus_pos");
    // Left empty while unknown, so the file reads again; 0 would be refused.
    AppendText(item, "interface_addr", project.InterfaceAddress ? std::to_string(project.InterfaceAddress) : "");
    pugi::xml_node modules = item.append_child("jek_modules");
    {
        std::shared_lock lock(Lock);
        for (const auto& module : Modules)
            module->WriteXml(modules.append_child("item"));
    }
    item.append_child("lnk_gtw");
    item.append_child("lnk_load");
    item.append_child("lnk_groups");
    AppendText(item, "state", "1");
    item.append_child("lnk_conc");
    AppendText(item, "d_type", std::to_string(2 * int(stateOrCommand) + int(energyOrMeasure) - 1));
    item.append_child("supply");
}

void TModuleSet::ReadXml(pugi::xml_node item)
{
    TModuleSets& project = ProjectOf();
    for (pugi::xml_node child : item.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view name = child.name();
        const std::string text = TextOf(child);
        if (EqualsNoCase(name, "model")) {
            if (ReadInt(text, -1) != kSetModel)
                return;  // not a set: keep what was read so far
        } else if (EqualsNoCase(name, "name")) {
            const std::string read = ReadableText(child, Say("LoadASetName", "A set name"));
            // Named by its place and the head of its name without them: "Lights" with an override
            // would be drawn as "sthgiL" in the message too.
            if (HasNameBreakingCharacters(read))
                throw std::runtime_error(Say("LoadSetNameBreaking",
                                             "The name \"%s\" of module set %s in the file holds %s",
                                             {Quoted(read), std::to_string(project.Sets.size()), NameBreaking()}));
            Name = FirstCharacters(read, kMaxNameCharacters);
        } else if (EqualsNoCase(name, "advanced_addr")) {
            project.SoftwareAddressing = ReadInt(text, 0) != 0;
        } else if (EqualsNoCase(name, "modbus_addr")) {
            const int address = ReadInt(text, 0);
            if (address < 1 || address > 247)
                throw std::runtime_error(
                    Say("LoadInvalidSetAddress", "Invalid set Modbus address (%s)", {Quoted(text)}));
            Address = static_cast<uint8_t>(address);
        } else if (EqualsNoCase(name, "interface_addr")) {
            project.InterfaceAddress = InterfaceAddressOf(text);
        } else if (EqualsNoCase(name, "jek_modules")) {
            size_t modules = 0;  // of the whole project, this set's included
            for (const auto& set : project.Sets)
                modules += set->Modules.size();
            for (pugi::xml_node node : child.children()) {
                if (node.type() != pugi::node_element || !EqualsNoCase(node.name(), "item"))
                    continue;
                // Counted before the module is read: the file is refused at the first one too many.
                if (modules++ >= static_cast<size_t>(kMaxProjectModules))
                    throw std::runtime_error(Say("LoadTooManyModules",
                                                 "The project holds more than %s modules, more than an installation "
                                                 "can (set at address %s)",
                                                 {std::to_string(kMaxProjectModules), std::to_string(Address)}));
                auto module = std::make_unique<TModule>();
                try {
                    module->ReadXml(node);
                } catch (const TLabelCharactersError& e) {
                    throw std::runtime_error(Say("LoadInSet", "%s (module set \"%s\" at address %s)",
                                                 {e.what(), Name, std::to_string(Address)}));
                } catch (const TValueError& e) {
                    const std::string where = Name.empty()
                                                  ? Say("LoadValueInUnnamedSet", "%s in module set at address %s",
                                                        {e.what(), std::to_string(Address)})
                                                  : Say("LoadValueInSet", "%s in module set \"%s\" at address %s",
                                                        {e.what(), Name, std::to_string(Address)});
                    throw std::runtime_error(e.Reason.empty() ? where : where + ": " + e.Reason);
                }
                AddModule(std::move(module));
            }
        }
    }
}

// ---- The project ----

void TModuleSets::SaveXml(pugi::xml_document& document)
{
    document.reset();
    pugi::xml_node root = document.append_child("devices");
    // The project's own, kept also without sets; each set carries it too, for readers of older files.
    AppendText(root, "interface_addr", InterfaceAddress ? std::to_string(InterfaceAddress) : "");
    AppendText(root, "advanced_addr", SoftwareAddressing ? "1" : "0");
    {
        std::shared_lock lock(Lock);
        for (const auto& set : Sets)
            set->WriteXml(root.append_child("item"));
    }
    Modified = false;
}

void TModuleSets::LoadXml(const pugi::xml_document& document)
{
    pugi::xml_node root;
    for (pugi::xml_node node : document.children())
        if (node.type() == pugi::node_element && std::string_view(node.name()) == "devices") {
            root = node;
            break;
        }
    if (!root)
        throw std::runtime_error(Say("LoadNoDevices", "<devices> node not found"));
    // The live loop and the jobs walk the sets without a lock.
    if (LoopRunning())
        throw std::runtime_error(Say("LoadFieldInUse", "The project cannot be replaced while the field is in use"));

    // Read into a project of its own, so a file that fails leaves this one as it was.
    TModuleSets loaded;
    loaded.InterfaceAddress = InterfaceAddress;
    loaded.SoftwareAddressing = SoftwareAddressing;
    for (pugi::xml_node node : root.children()) {
        if (node.type() != pugi::node_element)
            continue;
        // The project's own before the sets' (older files have only those): the last one read wins.
        if (EqualsNoCase(node.name(), "interface_addr"))
            loaded.InterfaceAddress = InterfaceAddressOf(TextOf(node));
        if (EqualsNoCase(node.name(), "advanced_addr"))
            loaded.SoftwareAddressing = ReadInt(TextOf(node), 0) != 0;
        if (!EqualsNoCase(node.name(), "item"))
            continue;
        if (loaded.Sets.size() >= static_cast<size_t>(kMaxProjectSets))
            throw std::runtime_error(Say("LoadTooManySets",
                                         "The project holds more than %s module sets, more than an installation can",
                                         {std::to_string(kMaxProjectSets)}));
        loaded.AddSet(std::make_unique<TModuleSet>())->ReadXml(node);
    }

    // Where the sets stand is checked once the Interface's address is final: the last set's wins.
    for (const auto& set : loaded.Sets) {
        const TSetAddressFault fault = SetAddressFault(loaded, set.get(), set->Address);
        if (fault == TSetAddressFault::TakenBySet) {
            const TModuleSet* other = nullptr;
            for (const auto& later : loaded.Sets)
                if (later != set && later->Address == set->Address)
                    other = later.get();
            throw std::runtime_error(Say("LoadSetsAtOneAddress",
                                         "The module sets \"%s\" and \"%s\" in the file are both at group address %s",
                                         {Quoted(set->Name), Quoted(other->Name), std::to_string(set->Address)}));
        }
        if (fault == TSetAddressFault::InterfaceAddress)
            throw std::runtime_error(Say("LoadSetAtInterfaceAddress",
                                         "The module set \"%s\" in the file is at group address %s, the interface's "
                                         "own address",
                                         {Quoted(set->Name), std::to_string(set->Address)}));
    }

    std::vector<std::unique_ptr<TModuleSet>> replaced;
    {
        std::unique_lock lock(Lock);
        // Every link names a module of the sets being replaced.
        ClearLinksLocked();
        replaced.swap(Sets);
        Sets = std::move(loaded.Sets);
        for (const auto& set : Sets)
            set->Project = this;
    }
    InterfaceAddress = loaded.InterfaceAddress;
    SoftwareAddressing = loaded.SoftwareAddressing;
    LinksRead = false;  // the links went with the sets
    Modified = false;
    LoadedFromFile = true;
}

// ---- Files ----

namespace {

TSaveFileCalls& RealSaveFileCalls()
{
    static TSaveFileCalls real;
    return real;
}

TSaveFileCalls* saveFileCalls = nullptr;

TSaveFileCalls& Calls()
{
    return saveFileCalls ? *saveFileCalls : RealSaveFileCalls();
}

std::runtime_error SaveError(const std::filesystem::path& path, const std::string& why)
{
    return std::runtime_error(Say("SaveCannotWrite", "Cannot write the project file %s: %s", {path.string(), why}));
}

// A link is saved through: its target is the file the user keeps, also when that file does not
// exist yet (a dangling link); the link itself stays.
std::filesystem::path ResolvedTarget(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            return current;
        const fs::path next = fs::read_symlink(current, error);
        if (error)
            throw SaveError(path, ErrorReasonText(error.value()));
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    throw SaveError(path, ErrorReasonText(ELOOP));
}

void WriteAll(int fd, const std::string& content)
{
    size_t at = 0;
    while (at < content.size()) {
        const ssize_t n = Calls().Write(fd, content.data() + at, content.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error(ErrorReasonText(n < 0 ? errno : EIO));
        at += static_cast<size_t>(n);
    }
}

void WriteReplacing(const std::filesystem::path& path, const std::string& content)
{
    TSaveFileCalls& calls = Calls();
    const std::filesystem::path target = ResolvedTarget(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code folderError;
    if (!std::filesystem::is_directory(folder, folderError))
        throw SaveError(path, Say("SaveNoFolder", "the folder %s does not exist", {folder.string()}));
    std::random_device random;
    std::filesystem::path temporary = target;
    temporary += '.';
    temporary += std::to_string(random());
    temporary += ".tmp";
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // A file its user made read-only is not replaced (the rename would need only the folder): the
    // mode bits decide, not what root may do anyway.
    if (exists && S_ISREG(existing.st_mode) &&
        ((existing.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0))
        throw SaveError(path, Say("SaveReadOnly", "the file is read-only; it was left as it is"));
    const int fd = calls.Open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw SaveError(path, ErrorReasonText(errno));
    try {
        WriteAll(fd, content);
        // The file keeps the mode it had; a new one gets the usual mode under the user's umask.
        if (exists && calls.Chmod(fd, existing.st_mode & 07777) != 0)
            throw std::runtime_error(ErrorReasonText(errno));
        // On disk before the rename: a crash then leaves the old or the new file, never an empty one.
        if (calls.Sync(fd) != 0)
            throw std::runtime_error(ErrorReasonText(errno));
    } catch (const std::exception& e) {
        calls.Close(fd);
        calls.Unlink(temporary.c_str());
        throw SaveError(path, e.what());
    }
    if (calls.Close(fd) != 0) {
        const int error = errno;
        calls.Unlink(temporary.c_str());
        throw SaveError(path, ErrorReasonText(error));
    }
    if (calls.Rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        calls.Unlink(temporary.c_str());
        throw SaveError(path, ErrorReasonText(error));
    }
    const int dir = calls.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        calls.Sync(dir);  // the rename itself
        calls.Close(dir);
    }
}

}  // namespace

int TSaveFileCalls::Open(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

ssize_t TSaveFileCalls::Write(int fd, const void* data, size_t size)
{
    return ::write(fd, data, size);
}

int TSaveFileCalls::Chmod(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}

int TSaveFileCalls::Sync(int fd)
{
    return ::fsync(fd);
}

int TSaveFileCalls::Close(int fd)
{
    return ::close(fd);
}

int TSaveFileCalls::Rename(const char* from, const char* to)
{
    return ::rename(from, to);
}

int TSaveFileCalls::Unlink(const char* path)
{
    return ::unlink(path);
}

void SetSaveFileCalls(TSaveFileCalls* calls)
{
    saveFileCalls = calls;
}

namespace {

TProjectFileStamp StampOf(const struct stat& info)
{
    TProjectFileStamp stamp;
    stamp.Exists = true;
    stamp.Device = static_cast<uint64_t>(info.st_dev);
    stamp.Inode = static_cast<uint64_t>(info.st_ino);
    stamp.Size = static_cast<uint64_t>(info.st_size);
    stamp.ModifiedNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace

TProjectFileStamp ProjectFileStampOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return StampOf(info);
}

void SaveProjectFile(TModuleSets& project, const std::string& path, TProjectFileStamp* stamp)
{
    const bool wasModified = project.Modified;
    pugi::xml_document document;
    project.SaveXml(document);
    pugi::xml_node declaration = document.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    try {
        WriteReplacing(path, text.str());
    } catch (...) {
        project.Modified = wasModified;  // nothing was saved
        throw;
    }
    if (stamp)
        *stamp = ProjectFileStampOf(path);
}

namespace {

std::runtime_error TooLarge(const std::string& path)
{
    return std::runtime_error(Say("LoadTooLarge",
                                  "The project file %s is larger than %s MiB: no project of an installation is that "
                                  "large",
                                  {path, std::to_string(kMaxProjectFileBytes / (1024 * 1024))}));
}

// A character reference no text can hold: to NUL, to a surrogate or past U+10FFFF. The parser
// counts the number in 32 bits and takes what is left ("&#x100000041;" read as "A", "&#4294967296;"
// as NUL, which cuts the text there), and writes a surrogate or a number past the last character
// as bytes that are no UTF-8.
struct TBadReference {
    size_t Offset = std::string_view::npos;  // in the text looked at; npos: none
    std::string Why;
};

TBadReference BadReference(std::string_view bytes)
{
    for (size_t at = bytes.find("&#"); at != std::string_view::npos; at = bytes.find("&#", at + 2)) {
        size_t i = at + 2;
        const bool hex = i < bytes.size() && (bytes[i] == 'x' || bytes[i] == 'X');
        if (hex)
            ++i;
        const size_t digits = i;
        uint64_t value = 0;  // held at 0x110000 once past it, so no run of digits wraps
        for (; i < bytes.size(); ++i) {
            const char c = bytes[i];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                break;
            value = std::min<uint64_t>(value * (hex ? 16 : 10) + static_cast<uint64_t>(digit), 0x110000);
        }
        if (i == digits || i >= bytes.size() || bytes[i] != ';')
            continue;  // no reference: the parser leaves it as it is written
        const std::string written = Quoted(bytes.substr(at, i + 1 - at));
        if (value == 0)
            return {at, Say("LoadNulReference", "a reference to the NUL character, which no text can hold")};
        if (value >= 0xD800 && value <= 0xDFFF)
            return {at, Say("LoadSurrogateReference",
                            "the reference %s is to a surrogate, one half of a UTF-16 pair and no character by "
                            "itself",
                            {written})};
        if (value > 0x10FFFF)
            return {at, Say("LoadReferenceBeyondUnicode",
                            "the reference %s is to a number past U+10FFFF, the last character", {written})};
    }
    return {};
}

// The first fault of the file that the parser would take without a word: a reference no text can
// hold in an element's text or an attribute's value (XML allows them nowhere), or text or an element
// outside the root element, which the parser drops or keeps beside it. Looked for in the document as
// parsed with its references left as written and its top level kept, so a reference inside a
// comment or a CDATA section, where it is no reference, is none. Offset npos when there is none.
TBadReference FaultTheParserTakes(std::string_view bytes)
{
    pugi::xml_document raw;
    const unsigned flags = (pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment) &
                           ~(pugi::parse_escapes | pugi::parse_eol);
    if (!raw.load_buffer(bytes.data(), bytes.size(), flags))
        return {};  // the parse proper says what is wrong
    auto offsetOf = [](pugi::xml_node node) {
        return static_cast<size_t>(std::max<ptrdiff_t>(node.offset_debug(), 0));
    };
    pugi::xml_node root;
    for (const pugi::xml_node node : raw.children()) {
        const bool text = node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
        if (text && !IsBlankText(node.value()))
            return {offsetOf(node), root ? Say("LoadTextAfterRoot", "text after the end of the root element <%s>",
                                               {Quoted(root.name())})
                                         : Say("LoadTextBeforeRoot", "text before the root element")};
        if (node.type() != pugi::node_element)
            continue;
        if (root)
            return {offsetOf(node),
                    Say("LoadElementAfterRoot", "an element <%s> after the end of the root element <%s>",
                        {Quoted(node.name()), Quoted(root.name())})};
        root = node;
    }
    if (bytes.find("&#") == std::string_view::npos)
        return {};
    std::vector<pugi::xml_node> pending{raw};
    while (!pending.empty()) {
        const pugi::xml_node node = pending.back();
        pending.pop_back();
        if (node.type() == pugi::node_pcdata) {
            if (TBadReference bad = BadReference(node.value()); bad.Offset != std::string_view::npos) {
                bad.Offset += offsetOf(node);
                return bad;
            }
        }
        for (const pugi::xml_attribute attribute : node.attributes())
            if (TBadReference bad = BadReference(attribute.value()); bad.Offset != std::string_view::npos) {
                bad.Offset = offsetOf(node);
                return bad;
            }
        for (const pugi::xml_node child : node.children())
            pending.push_back(child);
    }
    return {};
}

// The parser's reason in the chosen language.
std::string ParseReason(pugi::xml_parse_status status)
{
    switch (status) {
    case pugi::status_unrecognized_tag: return Say("LoadXmlUnrecognizedTag", "Could not determine tag type");
    case pugi::status_bad_pi: return Say("LoadXmlBadPi", "Error parsing document declaration/processing instruction");
    case pugi::status_bad_comment: return Say("LoadXmlBadComment", "Error parsing comment");
    case pugi::status_bad_cdata: return Say("LoadXmlBadCdata", "Error parsing CDATA section");
    case pugi::status_bad_doctype: return Say("LoadXmlBadDoctype", "Error parsing document type declaration");
    case pugi::status_bad_pcdata: return Say("LoadXmlBadPcdata", "Error parsing PCDATA section");
    case pugi::status_bad_start_element: return Say("LoadXmlBadStartElement", "Error parsing start element tag");
    case pugi::status_bad_attribute: return Say("LoadXmlBadAttribute", "Error parsing element attribute");
    case pugi::status_bad_end_element: return Say("LoadXmlBadEndElement", "Error parsing end element tag");
    case pugi::status_end_element_mismatch: return Say("LoadXmlEndElementMismatch", "Start-end tags mismatch");
    case pugi::status_no_document_element: return Say("LoadXmlNoDocumentElement", "No document element found");
    default: return Say("LoadXmlOther", "the text cannot be read as XML");
    }
}

std::runtime_error NotWellFormed(const std::string& path, size_t offset, const std::string& why)
{
    return std::runtime_error(Say("LoadNotWellFormed", "The project file %s is not well-formed XML (offset %s): %s",
                                  {path, std::to_string(offset), why}));
}

std::runtime_error CannotRead(const std::string& path)
{
    return std::runtime_error(Say("LoadCannotRead", "Cannot read the project file %s", {path}));
}

}  // namespace

void LoadProjectBytes(TModuleSets& project, std::string_view bytes, const std::string& path)
{
    if (bytes.size() > kMaxProjectFileBytes)
        throw TooLarge(path);
    if (const TBadReference bad = FaultTheParserTakes(bytes); bad.Offset != std::string_view::npos)
        throw NotWellFormed(path, bad.Offset, bad.Why);
    pugi::xml_document document;
    // A whitespace-only text is kept where it is an element's only content (a name of blanks).
    const pugi::xml_parse_result result =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result) {
        if (result.status == pugi::status_out_of_memory)
            throw CannotRead(path);
        throw NotWellFormed(path, static_cast<size_t>(result.offset), ParseReason(result.status));
    }
    project.LoadXml(document);
}

void LoadProjectFile(TModuleSets& project, const std::string& path, TProjectFileStamp* stamp)
{
    // Only a plain file is read: a FIFO, a device or a folder would block the program or never end.
    // It is looked at before it is opened (opening a device can act on it) and again once open, in
    // case the name was swapped in between; the open does not wait for a FIFO's writer.
    auto notAFile = [&path] {
        return std::runtime_error(Say("LoadNotAFile", "The project file %s is not a regular file", {path}));
    };
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
        throw notAFile();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw CannotRead(path);
    std::string bytes;
    struct stat info {};
    try {
        if (::fstat(fd, &info) != 0)
            throw CannotRead(path);
        if (!S_ISREG(info.st_mode))
            throw notAFile();
        if (static_cast<uint64_t>(info.st_size) > kMaxProjectFileBytes)
            throw TooLarge(path);
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw CannotRead(path);
            if (n == 0)
                break;
            if (bytes.size() + static_cast<size_t>(n) > kMaxProjectFileBytes)
                throw TooLarge(path);  // grew while read
            bytes.append(buffer, static_cast<size_t>(n));
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    LoadProjectBytes(project, bytes, path);
    if (stamp)
        *stamp = StampOf(info);
}
