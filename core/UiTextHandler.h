#pragma once
// Translated user-interface texts, looked up by section, key and English default.
// The languages are listed in "common.xml"; every "*.xml" file of the translation folder adds the
// texts of one section for the chosen language.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TUiTextHandler {
public:
    // Section -> key -> text; both names stored normalised and in lower case.
    using TTextStore = std::map<std::string, std::map<std::string, std::string>>;

    // Picks the translation folder ("Language" beside the program when it exists, else the
    // configured one) and reads the language list from its "common.xml".
    void Init(const std::string& configuredFolder);
    // Chooses the language (a locale name or a numeric locale identifier), loads its texts and,
    // when asked, tells every form. False when no language could be loaded.
    bool SetLanguage(const std::string& language, bool broadcast);
    void LoadTexts(const std::string& code);
    // Adds the texts of one file for the language code; false, with the reason in Problems(), when
    // the file cannot be read.
    bool LoadTextFile(const std::string& path, const std::string& code);

    // The text of the current language; the default when no language is loaded or the key is missing.
    std::string GetText(std::string_view section, std::string_view key, std::string_view defaultText) const;

    // The three-letter code of the help files of the current language ("eng" when unknown).
    std::string HelpLanguageCode() const;
    // Sends the texts-changed notice to every form (through OnTextsChanged).
    void BroadcastTextsChanged() const;

    // The user's default locale name.
    static std::string DefaultLanguage();
    // "\n" becomes a line feed and "\\" one backslash; any other backslash stays.
    static std::string UnescapeTranslation(std::string_view text);
    // Section and key names without blanks, dots, underscores and dashes.
    static std::string NormalizeName(std::string_view name);

    // Files skipped by the last Init or LoadTexts, each "path: reason".
    const std::vector<std::string>& Problems() const { return problems_; }

    std::unique_ptr<TTextStore> Texts;
    std::vector<std::string> Languages;  // "code=name", in the order of common.xml
    std::string LanguageCode;
    std::string Folder;
    // Filled by the main window: sends the texts-changed message to every form, in screen order.
    std::function<void()> OnTextsChanged;
    // Told of every lookup (section, key and default as the caller gave them); empty normally.
    std::function<void(std::string_view, std::string_view, std::string_view)> OnLookup;

private:
    void Problem(const std::string& path, const std::string& reason);

    std::vector<std::string> problems_;
};

extern TUiTextHandler TextHandler;
