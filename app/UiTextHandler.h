#pragma once
// Translated user-interface texts, looked up by section, key and English default.
#include <string>
#include <string_view>

class TUiTextHandler {
public:
    // The text of the current language; the default when no language is loaded or the key is missing.
    std::string GetText(std::string_view section, std::string_view key, std::string_view defaultText) const;
};

extern TUiTextHandler TextHandler;
