// The shipped translation files against the texts the program looks up: every lookup with a written
// key in the sources (error paths too, which no walk reaches) and the keys made at run time that the
// walk through every page lists (tests/fixtures/ui-texts.txt). Each one has a text of its own in
// every language the program offers, so nothing falls back to English behind a chosen Italian.
#include "UiTextHandler.h"

#include "../fixtures/TestFiles.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

const std::string kLanguageDir = std::string(JEK_SOURCE_DIR) + "/resources/Language";

std::string Normal(std::string_view name)
{
    std::string out = TUiTextHandler::NormalizeName(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// (section, key) -> language -> text, as the handler would store them.
using TShipped = std::map<std::pair<std::string, std::string>, std::map<std::string, std::string>>;

TShipped ReadShipped()
{
    TShipped texts;
    for (const auto& file : std::filesystem::directory_iterator(kLanguageDir)) {
        if (file.path().extension() != ".xml")
            continue;
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_file(file.path().c_str())) << file.path();
        const pugi::xml_node root = doc.document_element();
        const std::string section = Normal(root.attribute("lst_translations_name").value());
        for (pugi::xml_node item : root.children("TRANSLATION")) {
            const std::string_view id = item.attribute("translation_ids").value();
            auto& values = texts[{section, Normal(id.substr(std::min<size_t>(3, id.size())))}];
            for (pugi::xml_node value : item.child("LST_VALUES").children("VALUE"))
                values[value.attribute("value_language").value()] = value.attribute("value_string").value();
        }
    }
    return texts;
}

std::vector<std::string> OfferedLanguages()
{
    TUiTextHandler handler;
    handler.Init(kLanguageDir);
    std::vector<std::string> codes;
    for (const auto& line : handler.Languages)
        codes.push_back(line.substr(0, line.find('=')));
    return codes;
}

using TKeys = std::map<std::pair<std::string, std::string>, std::string>;  // (section, key) -> where

// The section a file's lookups name through kSection: its own, or that of the page's parts header it
// includes.
// std::regex steps through every character of a file, slowly under the sanitizers: a pattern is tried
// only where the word it begins with stands, and f is called with each match there.
template <class F>
void EachMatchAt(const std::string& text, std::string_view word, const std::regex& re, F&& f)
{
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        auto flags = std::regex_constants::match_continuous;
        if (at > 0)
            flags |= std::regex_constants::match_prev_avail;
        std::smatch m;
        if (std::regex_search(text.begin() + std::ptrdiff_t(at), text.end(), m, re, flags))
            f(m);
    }
}

std::string FirstMatch(const std::string& text, std::string_view word, const std::regex& re)
{
    std::string found;
    EachMatchAt(text, word, re, [&](const std::smatch& m) {
        if (found.empty())
            found = m[1];
    });
    return found;
}

// The page's parts headers a file includes.
std::vector<std::filesystem::path> PartsHeaders(const std::string& text, const std::filesystem::path& file)
{
    static const std::regex include(R"re(#include\s+"([A-Za-z]+Parts\.h)")re");
    std::vector<std::filesystem::path> headers;
    EachMatchAt(text, "#include", include, [&](const std::smatch& m) {
        const auto header = file.parent_path() / m[1].str();
        if (std::filesystem::exists(header))
            headers.push_back(header);
    });
    return headers;
}

std::string SectionConstant(const std::string& text, const std::filesystem::path& file)
{
    static const std::regex constant(R"re(kSection(?:\[\])?\s*=\s*"([^"]+)")re");
    if (std::string found = FirstMatch(text, "kSection", constant); !found.empty())
        return found;
    for (const auto& header : PartsHeaders(text, file))
        if (std::string found = FirstMatch(testfiles::ReadFile(header.string()), "kSection", constant); !found.empty())
            return found;
    return {};
}

// The text without its line comments (from "//" to the line's end, as a pattern would take them).
std::string WithoutLineComments(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t slashes = text.find("//", at);
        if (slashes == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, slashes - at);
        at = text.find('\n', slashes);
        if (at == std::string::npos)
            break;
    }
    return out;
}

// The keys a lookup's argument names: its string literals, one or the two of a choice between them;
// none for a key put together at run time (those the walk lists).
std::vector<std::string> WrittenKeys(const std::string& argument)
{
    std::vector<std::string> keys;
    if (argument.find('+') != std::string::npos)
        return keys;
    static const std::regex literal(R"re("([^"]*)")re");
    for (auto it = std::sregex_iterator(argument.begin(), argument.end(), literal); it != std::sregex_iterator(); ++it)
        keys.push_back((*it)[1]);
    return keys;
}

// Every lookup whose key is written out: GetText and UiFormat with a written section or kSection;
// the calls of a section's text object (constexpr TSectionText Text{...}; Text("Key", ...),
// Text.Format(...)), also when the object comes from the page's parts header; and a key held in a
// variable named ...Key for a lookup of the file's section.
void ScanSource(const std::filesystem::path& file, TKeys& keys)
{
    const std::string text = WithoutLineComments(testfiles::ReadFile(file.string()));
    const std::string constant = SectionConstant(text, file);
    auto section = [&](std::string written) {
        if (written == "kSection")
            return constant;
        return written.substr(1, written.size() - 2);
    };
    auto add = [&](const std::string& sec, const std::string& key) {
        if (!sec.empty())
            keys.emplace(std::make_pair(Normal(sec), Normal(key)), file.filename().string() + ": " + sec + "/" + key);
    };
    // An argument: literals and a choice between them, up to the comma that ends it.
    const std::string argument = R"re(((?:[^,;()"]|"[^"]*")*))re";
    static const std::regex direct(R"re(\b(?:GetText|UiFormat)\(\s*("[^"]+"|kSection)\s*,\s*)re" + argument);
    for (const char* word : {"GetText", "UiFormat"})
        EachMatchAt(text, word, direct, [&](const std::smatch& m) {
            for (const std::string& key : WrittenKeys(m[2]))
                add(section(m[1]), key);
        });
    // The text objects the file can see: its own and its parts header's.
    std::string declarations = text;
    for (const auto& header : PartsHeaders(text, file))
        declarations += testfiles::ReadFile(header.string());
    static const std::regex object(R"re(TSectionText\s+([A-Za-z]+)\s*\{\s*("[^"]+"|kSection)\s*\})re");
    EachMatchAt(declarations, "TSectionText", object, [&](const std::smatch& o) {
        const std::string sec = section(o[2]);
        const std::regex call(R"re(\b)re" + o[1].str() + R"re((?:\.Format)?\(\s*)re" + argument);
        EachMatchAt(text, o[1].str(), call, [&](const std::smatch& c) {
            for (const std::string& key : WrittenKeys(c[1]))
                add(sec, key);
        });
    });
    // A key held in a variable: the pattern begins where the name before "Key" does.
    static const std::regex held(R"re(\b[a-z][A-Za-z]*Key\s*=\s*"([^"]+)")re");
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (size_t at = text.find("Key"); at != std::string::npos; at = text.find("Key", at + 1)) {
        size_t begin = at;
        while (begin > 0 && letter(text[begin - 1]))
            --begin;
        if (begin == at)
            continue;
        auto flags = std::regex_constants::match_continuous;
        if (begin > 0)
            flags |= std::regex_constants::match_prev_avail;
        std::smatch m;
        if (std::regex_search(text.begin() + std::ptrdiff_t(begin), text.end(), m, held, flags))
            add(constant, m[1]);
    }
}

TKeys LookedUpInTheSources()
{
    TKeys keys;
    for (const char* folder : {"app", "core", "model", "shell", "screens", "update"})
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::string(JEK_SOURCE_DIR) + "/" + folder)) {
            const auto ext = entry.path().extension();
            if (ext == ".cpp" || ext == ".h")
                ScanSource(entry.path(), keys);
        }
    return keys;
}

}  // namespace

// Each lookup written in the sources, error paths included.
TEST(TranslationCoverage, EveryKeyWrittenInTheSourcesHasItsOwnTextInEveryLanguage)
{
    const TShipped shipped = ReadShipped();
    const std::vector<std::string> languages = OfferedLanguages();
    const TKeys keys = LookedUpInTheSources();
    // Each way of looking a text up is seen: a pattern that stopped matching would pass everything.
    for (const auto& [section, key] :
         std::initializer_list<std::pair<const char*, const char*>>{{"USB import", "ImportResultBasicErr"},
                                                                    {"USB import", "WriteModulesError"},
                                                                    {"Modules", "ConfirmDelete"},
                                                                    {"SW Info", "SwUpdateNotes"},
                                                                    {"View", "StateTripped"},
                                                                    {"FW upgrade", "InitError"}})
        EXPECT_TRUE(keys.count({Normal(section), Normal(key)})) << "the scan misses " << section << "/" << key;
    for (const auto& [id, where] : keys) {
        const auto it = shipped.find(id);
        if (it == shipped.end()) {
            ADD_FAILURE() << "no translation at all: " << where;
            continue;
        }
        for (const auto& code : languages) {
            const auto text = it->second.find(code);
            EXPECT_TRUE(text != it->second.end() && !text->second.empty()) << "no " << code << " text: " << where;
        }
    }
}

TEST(TranslationCoverage, EveryTextTheProgramLooksUpHasItsOwnTextInEveryLanguage)
{
    const TShipped shipped = ReadShipped();
    const std::vector<std::string> languages = OfferedLanguages();
    ASSERT_GE(languages.size(), 2u);
    std::istringstream list(testfiles::ReadFile(std::string(JEK_SOURCE_DIR) + "/tests/fixtures/ui-texts.txt"));
    std::set<std::pair<std::string, std::string>> listed;
    size_t checked = 0;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::pair<std::string, std::string> id{Normal(line.substr(0, tab)), Normal(line.substr(tab + 1))};
        EXPECT_TRUE(listed.insert(id).second) << "listed twice: " << line;
        const auto it = shipped.find(id);
        if (it == shipped.end()) {
            ADD_FAILURE() << "no translation at all: " << line;
            continue;
        }
        for (const auto& code : languages) {
            const auto text = it->second.find(code);
            EXPECT_TRUE(text != it->second.end() && !text->second.empty()) << "no " << code << " text: " << line;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}
