/*
 * Loads translated texts from XML files and looks them up by section and key. Init chooses the
 * folder and reads the language list from common.xml, SetLanguage picks a language from that list
 * and rebuilds the text store from the folder's XML files, and GetText answers from the store.
 * Init has to run first, since SetLanguage merely clears the current language while the list is
 * empty. Section and key names pass through the same normalising when stored and when looked up,
 * so a change to it must reach both sides.
 */
#include "UiTextHandler.h"

#include "Folders.h"
#include "LogFile.h"
#include "TextCase.h"
#include "UserLocale.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace {

constexpr const char* kCommonFile = "common.xml";

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

std::string_view CodeOf(std::string_view line)
{
    return line.substr(0, line.find('='));
}

// The language part of a code: "it" of "it-IT", and "it" of "it" itself.
std::string_view LanguagePart(std::string_view text)
{
    return text.substr(0, text.find('-'));
}

bool IsDecimal(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct HelpCode {
    const char* Language;
    const char* Help;
};

constexpr HelpCode kHelpCodes[] = {
    {"en-EN", "eng"}, {"it-IT", "ita"}, {"fr-FR", "fra"}, {"fr-BE", "frb"}, {"nl-BE", "nlb"}, {"es-ES", "esp"},
    {"pl-PL", "pol"}, {"ru-RU", "rus"}, {"zh-CN", "chs"}, {"el-GR", "grc"}, {"pt-PT", "ptb"}, {"de-DE", "deu"},
};

}  // namespace

void TUiTextHandler::Problem(const std::string& path, const std::string& reason)
{
    // Init and LoadTexts both clear this list, so it holds what went wrong since the later of the
    // two.
    problems_.push_back(path + ": " + reason);
    DebugPrint("translation file %s skipped: %s", path.c_str(), reason.c_str());
}

std::string TUiTextHandler::NormalizeName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        if (c != ' ' && c != '.' && c != '_' && c != '-')
            out += c;
    return out;
}

std::string TUiTextHandler::UnescapeTranslation(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Pairs are consumed from the left, so two backslashes followed by n give one backslash
        // and an n, not a line feed. A single backslash before another character, or at the end,
        // is kept.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string TUiTextHandler::DefaultLanguage()
{
    return UserLocaleName();
}

void TUiTextHandler::Init(const std::string& configuredFolder)
{
    problems_.clear();
    Languages.clear();
    const std::string beside = CombinePath(ProgramDir(), "Language");
    // A Language folder beside the program takes precedence over the configured one.
    Folder = FolderExists(beside) ? beside : configuredFolder;

    const std::string path = CombinePath(Folder, kCommonFile);
    if (!FileExists(path))
        return;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    if (!parsed) {
        Problem(path, parsed.description());
        return;
    }
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "LST_TRANSLATIONS")
        return;
    for (pugi::xml_node item : root.children("TRANSLATION")) {
        if (std::string_view(item.attribute("translation_ids").value()) != "IDS_LANGUAGE_NAME")
            continue;
        for (pugi::xml_node value : item.child("LST_VALUES").children("VALUE")) {
            const std::string code = value.attribute("value_language").value();
            const std::string name = value.attribute("value_string").value();
            if (!code.empty() && !name.empty())
                Languages.push_back(code + "=" + name);
        }
        break;
    }
}

bool TUiTextHandler::SetLanguage(const std::string& language, bool broadcast)
{
    // Cleared before anything can return, so that after a failure GetText gives the default texts
    // and not those of the former language.
    Texts.reset();
    LanguageCode.clear();

    std::string wanted = language;
    if (IsDecimal(wanted)) {
        uint32_t id = 0;
        const auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), id);
        // An id too large for 32 bits becomes an empty name, which falls through to the first
        // language of the list.
        wanted = ec == std::errc() ? LocaleNameFromId(id) : std::string();
    }
    if (Languages.empty())
        return false;

    // Three rounds: the exact code ignoring case, then the language part, then the first entry.
    // With en-EN and it-IT listed, "it-CH" gives it-IT and "ja-JP" gives en-EN.
    const std::string* chosen = nullptr;
    for (const auto& line : Languages) {
        if (EqualsNoCase(CodeOf(line), wanted)) {
            chosen = &line;
            break;
        }
    }
    if (!chosen) {
        // Same language, another country or none given ("it" as people write it): the language parts agree.
        const std::string_view prefix = LanguagePart(wanted);
        for (const auto& line : Languages) {
            if (!prefix.empty() && LanguagePart(CodeOf(line)) == prefix) {
                chosen = &line;
                break;
            }
        }
    }
    if (!chosen)
        chosen = &Languages.front();

    const std::string code(CodeOf(*chosen));
    LoadTexts(code);
    LanguageCode = code;
    // Comes last, so that a listener already finds the new texts and LanguageCode.
    if (broadcast)
        BroadcastTextsChanged();
    return true;
}

void TUiTextHandler::LoadTexts(const std::string& code)
{
    problems_.clear();
    Texts = std::make_unique<TTextStore>();
    std::vector<std::string> files;
    std::error_code ec;
    // With error codes in place of exceptions, a folder that cannot be read ends the loop and
    // leaves the files found so far.
    for (std::filesystem::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& path = it->path();
        // A separate code: sharing ec would let one entry whose type cannot be read end the whole
        // loop.
        std::error_code typeError;
        if (path.extension() == ".xml" && it->is_regular_file(typeError))
            files.push_back(path.string());
    }
    // Sorted, so that the file that wins a clash is the same on every machine.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        LoadTextFile(file, code);
}

bool TUiTextHandler::LoadTextFile(const std::string& path, const std::string& code)
{
    if (!Texts)
        Texts = std::make_unique<TTextStore>();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    if (!parsed) {
        Problem(path, std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset));
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "LST_TRANSLATIONS") {
        Problem(path, "the root element is not LST_TRANSLATIONS");
        return false;
    }
    const std::string section = Lower(NormalizeName(root.attribute("lst_translations_name").value()));
    // Files with the same section name add to one map.
    auto& texts = (*Texts)[section];
    for (pugi::xml_node item : root.children("TRANSLATION")) {
        const std::string_view id = item.attribute("translation_ids").value();
        std::string text;
        bool first = true;
        for (pugi::xml_node value : item.child("LST_VALUES").children("VALUE")) {
            // The first value is the fallback for languages without a text of their own.
            if (first) {
                text = value.attribute("value_string").value();
                first = false;
            } else if (code == value.attribute("value_language").value()) {
                text = value.attribute("value_string").value();
                break;
            }
        }
        // A matching value that is empty replaces the fallback, so this entry is dropped and
        // stores nothing. Ids of up to three characters have no name left after the prefix is cut.
        if (text.empty() || id.size() <= 3)
            continue;
        // IDS_LANGUAGE_NAME loses its first three characters and is stored as "languagename". A
        // later file in the sorted order overwrites the same key of an earlier one.
        texts.insert_or_assign(Lower(NormalizeName(id.substr(3))), UnescapeTranslation(text));
    }
    return true;
}

std::string TUiTextHandler::GetText(std::string_view section, std::string_view key, std::string_view defaultText) const
{
    // Told of the lookup with the names as given, even when no texts are loaded.
    if (OnLookup)
        OnLookup(section, key, defaultText);
    if (!Texts)
        return std::string(defaultText);
    const auto sectionIt = Texts->find(Lower(NormalizeName(section)));
    if (sectionIt == Texts->end())
        return std::string(defaultText);
    const auto keyIt = sectionIt->second.find(Lower(NormalizeName(key)));
    return keyIt == sectionIt->second.end() ? std::string(defaultText) : keyIt->second;
}

std::string TUiTextHandler::HelpLanguageCode() const
{
    // The full code is compared, so sharing the language part is not enough: "fr-CH" gives "eng".
    for (const auto& entry : kHelpCodes)
        if (LanguageCode == entry.Language)
            return entry.Help;
    return "eng";
}

void TUiTextHandler::BroadcastTextsChanged() const
{
    if (OnTextsChanged)
        OnTextsChanged();
}

TUiTextHandler TextHandler;
