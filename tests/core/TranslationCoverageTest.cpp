// The shipped translation files against the texts the program looks up (tests/fixtures/ui-texts.txt,
// kept complete by the walk through every page): each one has a text of its own in every language
// the program offers, so nothing falls back to English behind a chosen Italian.
#include "UiTextHandler.h"

#include "../fixtures/TestFiles.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {

const std::string kLanguageDir = std::string(JEK_SOURCE_DIR) + "/resources/Language";

std::string Normal(std::string_view name)
{
    std::string out = TUiTextHandler::NormalizeName(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// (section, key) -> language -> text, as the handler would store them.
using TShipped = std::map<std::pair<std::string, std::string>, std::map<std::string, std::string>>;

TShipped ReadShipped()
{
    TShipped texts;
    for (const auto& file : std::filesystem::directory_iterator(kLanguageDir)) {
        if (file.path().extension() != ".xml") continue;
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
    for (const auto& line : handler.Languages) codes.push_back(line.substr(0, line.find('=')));
    return codes;
}

}  // namespace

TEST(TranslationCoverage, EveryTextTheProgramLooksUpHasItsOwnTextInEveryLanguage)
{
    const TShipped shipped = ReadShipped();
    const std::vector<std::string> languages = OfferedLanguages();
    ASSERT_GE(languages.size(), 2u);
    std::istringstream list(testfiles::ReadFile(std::string(JEK_SOURCE_DIR) + "/tests/fixtures/ui-texts.txt"));
    std::set<std::pair<std::string, std::string>> listed;
    size_t checked = 0;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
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
