/*
 * Turns the text of the model table into model objects, finds them by type, model id or object
 * code, and answers firmware questions about them. Load passes each filled line after the header
 * to the TModuleModel constructor, which throws on a malformed one; Load reports that and goes on,
 * so a bad line costs only itself. Minimum versions come from the line, available files through
 * AddFirmwareFile. A version is packed into one integer with the major part highest, so plain
 * comparison orders versions. The catalogue owns the models, and pointers from its finders last
 * until it is cleared.
 */
#include "ModuleModels.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "Config.h"
#include "LogFile.h"
#include "ModelTypes.h"
#include "TextParse.h"
#include "UiTextHandler.h"

TModuleModels ModuleModels;

namespace {

// The object codes of the pairing modules, and the paired-device table: the breaker types that
// pair with one, each with the code of its pairing partner.
constexpr int32_t kPairingCodes[] = {0x1302, 0x1304, 0x1035, 0x1306, 0x1109, 0x110A, 0x1209, 0x120A};
struct TPairedRow {
    int32_t Type;
    int32_t Code;
};
constexpr TPairedRow kPairedDevices[] = {{1000, 0x4109}, {1001, 0x4109}, {1002, 0x4109}, {1003, 0x4109}};

// Returns a view into the same text. Removing '\r' matters because Load splits at '\n' only, which
// leaves it on lines ending in "\r\n".
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The whole text must be the number: "12a" fails, and so does "0x12" in base 16, where reading
// stops at the x. A value too large for T fails as well.
template <typename T>
bool ReadNumber(std::string_view text, T& out, int base = 10)
{
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// Load catches exactly this exception type; another type would end the whole load.
[[noreturn]] void Reject(const std::string& what)
{
    throw std::invalid_argument(what);
}

// One requirement "kind:major.minor.build". False when it does not give all four numbers;
// throws when a number is there but does not fit its byte.
bool ReadRequirement(std::string_view text, TModuleModel::TFirmware& out)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    uint32_t kind = 0;
    if (!ReadNumber(Trim(text.substr(0, colon)), kind, 16))
        return false;
    uint32_t parts[3] = {};
    std::string_view rest = text.substr(colon + 1);
    for (int i = 0; i < 3; ++i) {
        const size_t dot = i < 2 ? rest.find('.') : std::string_view::npos;
        if (i < 2 && dot == std::string_view::npos)
            return false;
        if (!ReadNumber(Trim(rest.substr(0, dot)), parts[i]))
            return false;
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    }
    // Cutting to a byte would turn 1.256.0 into 1.0.0: refuse instead.
    if (kind > 0xFF)
        Reject("firmware kind " + std::string(text.substr(0, colon)) + " is above FF");
    // The limits are checked after all four numbers have read, so an incomplete item such as
    // "100:1.2" is skipped, although its kind is above FF.
    for (uint32_t part : parts)
        if (part > 255)
            Reject("version part above 255 in \"" + std::string(text) + "\"");
    out.Kind = static_cast<uint8_t>(kind);
    // "1A:1.2.3" gives kind 0x1A and version 0x010203.
    out.Version = parts[0] << 16 | parts[1] << 8 | parts[2];
    return true;
}

}  // namespace

TModuleModel::TModuleModel(std::string_view line)
{
    static const char* const kFieldNames[] = {"model type", "model id", "name", "object code", "picker order"};
    // These views point into the caller's line, so whatever the model keeps is copied into
    // strings.
    std::string_view fields[5];
    std::string_view rest = line;
    bool more = true;
    // Missing and empty fields are told apart: "5;7" ends before the name, which is missing, while
    // "5;;x" has an empty model id.
    for (int i = 0; i < 5; ++i) {
        if (!more)
            Reject("the " + std::string(kFieldNames[i]) + " is missing");
        const size_t sep = rest.find(';');
        fields[i] = Trim(rest.substr(0, sep));
        more = sep != std::string_view::npos;
        rest = more ? rest.substr(sep + 1) : std::string_view{};
        if (fields[i].empty())
            Reject("the " + std::string(kFieldNames[i]) + " is empty");
    }
    if (!ReadNumber(fields[0], Type))
        Reject("model type \"" + std::string(fields[0]) + "\" is not a decimal number");
    if (!ReadNumber(fields[1], ModelId))
        Reject("model id \"" + std::string(fields[1]) + "\" is not a decimal number");
    Name = std::string(fields[2]);
    uint32_t code = 0;
    // Read into a wider type first, so that 10000 is seen as above FFFF and refused, not cut to 0.
    if (!ReadNumber(fields[3], code, 16) || code > 0xFFFF)
        Reject("object code \"" + std::string(fields[3]) + "\" is not a 16-bit hexadecimal number");
    ObjectCode = static_cast<int32_t>(code);
    if (!ReadNumber(fields[4], PickerOrder))
        Reject("picker order \"" + std::string(fields[4]) + "\" is not a decimal number");

    // Requirements are optional. Empty items between commas are passed over without being listed
    // in Skipped.
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view item = Trim(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (item.empty())
            continue;
        TFirmware minimum;
        // An incomplete item only lands in Skipped, but one with a number out of range throws and
        // takes the whole model with it.
        if (ReadRequirement(item, minimum))
            MinimumFirmware.push_back(minimum);
        else
            Skipped.emplace_back(item);
    }

    FunctionMasks = ModelFunctionMasks(Type);
    typeFlags_ = ModelTypeFlags(Type);
}

std::string TModuleModel::PickDisplayName(const std::string& key, std::string_view translation, int32_t brandIndex)
{
    std::string variants[3];
    const int count = SplitText(translation, '|', {&variants[0], &variants[1], &variants[2]});
    // An index out of range, negative included, falls back to the first variant. An empty variant
    // at a valid index does not; it gives the "Device" text.
    const std::string& chosen = brandIndex >= 0 && brandIndex < count ? variants[brandIndex] : variants[0];
    return chosen.empty() ? "Device " + key : chosen;
}

std::string TModuleModel::DisplayName() const
{
    char key[16];
    std::snprintf(key, sizeof key, "0x%04X", static_cast<unsigned>(ObjectCode));
    return PickDisplayName(key, TextHandler.GetText("Model names", key, ""), Config.BrandIndex);
}

// An index out of range or a type without masks reads as 0, so it never counts as a shared
// function.
uint32_t TModuleModel::FunctionMask(int index) const
{
    return FunctionMasks && index >= 0 && index < kFunctionMaskCount ? FunctionMasks[index] : 0;
}

uint32_t TModuleModel::TypeFlags() const
{
    // Zero stands for not looked up yet, so a type whose flags really are 0 is looked up again on
    // each call.
    if (typeFlags_ == 0)
        typeFlags_ = ModelTypeFlags(Type);
    return typeFlags_;
}

int TModuleModel::ChannelCount() const
{
    return Type == kModelTypeThreeChannel ? 3 : 1;
}

bool TModuleModel::IsPairingModule(int32_t code) const
{
    if (Type != kModelTypePairing)
        return false;
    // Code 0 asks whether this is a pairing module at all, whatever the partner.
    if (code == 0)
        return true;
    for (int32_t c : kPairingCodes)
        if (c == code)
            return true;
    return false;
}

// The row of the model's own type decides: type 1000 accepts 0x4109, or 0 for any partner. A type
// without a row is never paired.
bool TModuleModel::IsPairedModule(int32_t code) const
{
    for (const TPairedRow& row : kPairedDevices)
        if (row.Type == Type)
            return code == 0 || code == row.Code;
    return false;
}

// Keeps one record per kind, holding the newest version offered; an older one changes nothing.
void TModuleModel::AddFirmwareFile(uint8_t kind, uint32_t version, const std::string& package, const std::string& entry,
                                   int32_t size)
{
    TFirmware* record = nullptr;
    for (TFirmware& f : AvailableFirmware)
        if (f.Kind == kind) {
            record = &f;
            break;
        }
    if (record && version < record->Version)
        return;
    if (!record) {
        // Growing the list can move its records, so the pointer is taken after the insertion.
        // Pointers FindFirmware gave out earlier may no longer hold.
        AvailableFirmware.push_back(TFirmware{});
        record = &AvailableFirmware.back();
        record->Kind = kind;
    }
    // An equal version replaces the record: the package found later wins.
    record->Version = version;
    record->Package = package;
    record->Entry = entry;
    record->Size = size;
}

const TModuleModel::TFirmware* TModuleModel::FindFirmware(uint8_t kind) const
{
    for (const TFirmware& f : AvailableFirmware)
        if (f.Kind == kind)
            return &f;
    return nullptr;
}

// Compare the result with 1: the -1 for no file would also pass as true in a plain condition.
int TModuleModel::IsUpToDate(uint8_t kind, uint32_t version) const
{
    const TFirmware* file = FindFirmware(kind);
    if (!file)
        return -1;
    return version >= file->Version ? 1 : 0;
}

bool TModuleModel::IsCompatible(uint8_t kind, uint32_t version) const
{
    // The first entry of the kind decides, and a kind without one is accepted. With a minimum of
    // 1.2.0 (0x010200), 1.1.255 (0x0101FF) is refused.
    for (const TFirmware& f : MinimumFirmware)
        if (f.Kind == kind)
            return version >= f.Version;
    return true;
}

TModuleModels::TModuleModels() : Log([](const std::string& text) { DebugPrint("%s", text.c_str()); }) {}

TModuleModels::~TModuleModels() = default;

std::vector<std::string> TModuleModels::Load(std::string_view text)
{
    std::vector<std::string> problems;
    auto report = [&](int lineNumber, const std::string& what) {
        problems.push_back("model table line " + std::to_string(lineNumber) + ": " + what);
        if (Log)
            Log(problems.back());
    };
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        // The text moves on before the line is looked at, so neither a skipped nor a failing line
        // can be met twice.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        // The header and blank lines count too, so reported numbers match the lines of the text.
        ++lineNumber;
        if (lineNumber == 1 || Trim(line).empty())
            continue;  // the header; blank lines
        try {
            auto model = std::make_unique<TModuleModel>(line);
            for (const std::string& item : model->Skipped)
                report(lineNumber, "firmware requirement \"" + item + "\" skipped: it needs kind:major.minor.build");
            // Reached only when the constructor succeeded. A model with skipped requirements is
            // still added.
            models_.push_back(std::move(model));
        } catch (const std::invalid_argument& e) {
            report(lineNumber, std::string(e.what()) + "; line left out");
        }
    }
    return problems;
}

// The first match in load order wins, here and in the two finders below; a later duplicate stays
// in the list but is not found.
TModuleModel* TModuleModels::FindByType(int32_t type) const
{
    for (const auto& m : models_)
        if (m->Type == type)
            return m.get();
    return nullptr;
}

TModuleModel* TModuleModels::FindByModelId(int32_t id) const
{
    for (const auto& m : models_)
        if (m->ModelId == id)
            return m.get();
    return nullptr;
}

TModuleModel* TModuleModels::FindByObjectCode(int32_t code) const
{
    for (const auto& m : models_)
        if (m->ObjectCode == code)
            return m.get();
    return nullptr;
}

// An unknown code gives false, even when both codes are equal. Words are compared at the same
// index only: 5 and 4 share a bit, 1 and 2 do not.
bool ModelsShareFunction(const TModuleModels& models, int32_t codeA, int32_t codeB)
{
    const TModuleModel* a = models.FindByObjectCode(codeA);
    const TModuleModel* b = models.FindByObjectCode(codeB);
    if (!a || !b)
        return false;
    for (int i = 0; i < kFunctionMaskCount; ++i)
        if (a->FunctionMask(i) & b->FunctionMask(i))
            return true;
    return false;
}

bool ModelsShareFunction(int32_t codeA, int32_t codeB)
{
    return ModelsShareFunction(ModuleModels, codeA, codeB);
}

// Version 0x010203 reads "1.2.3"; bits above the major byte are ignored.
std::string FormatFirmwareVersion(uint32_t version)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d", static_cast<int>((version >> 16) & 0xFF),
                  static_cast<int>((version >> 8) & 0xFF), static_cast<int>(version & 0xFF));
    return text;
}
