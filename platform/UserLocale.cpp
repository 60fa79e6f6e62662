/*
 * Finds the user's locale name from the environment, and translates stored numeric identifiers
 * through a fixed table. The environment value is cut and checked by the POSIX conversion, whose
 * empty result means that no language was named; only the lookup of the user's locale turns that
 * into "en-US".
 */
#include "UserLocale.h"

#include <cstdlib>
#include <iterator>

namespace {

struct LocaleId {
    uint32_t Id;
    const char* Name;
};

// Identifiers as stored by earlier releases for the languages we and our neighbours translate to.
constexpr LocaleId kLocaleIds[] = {
    {1025, "ar-SA"}, {1026, "bg-BG"}, {1027, "ca-ES"}, {1028, "zh-TW"}, {1029, "cs-CZ"}, {1030, "da-DK"},
    {1031, "de-DE"}, {1032, "el-GR"}, {1033, "en-US"}, {1034, "es-ES"}, {1035, "fi-FI"}, {1036, "fr-FR"},
    {1037, "he-IL"}, {1038, "hu-HU"}, {1039, "is-IS"}, {1040, "it-IT"}, {1041, "ja-JP"}, {1042, "ko-KR"},
    {1043, "nl-NL"}, {1044, "nb-NO"}, {1045, "pl-PL"}, {1046, "pt-BR"}, {1048, "ro-RO"}, {1049, "ru-RU"},
    {1050, "hr-HR"}, {1051, "sk-SK"}, {1053, "sv-SE"}, {1054, "th-TH"}, {1055, "tr-TR"}, {1057, "id-ID"},
    {1058, "uk-UA"}, {1060, "sl-SI"}, {1061, "et-EE"}, {1062, "lv-LV"}, {1063, "lt-LT"}, {1066, "vi-VN"},
    {2052, "zh-CN"}, {2055, "de-CH"}, {2057, "en-GB"}, {2058, "es-MX"}, {2060, "fr-BE"}, {2064, "it-CH"},
    {2067, "nl-BE"}, {2070, "pt-PT"}, {3079, "de-AT"}, {3081, "en-AU"}, {3082, "es-ES"}, {3084, "fr-CA"},
    {4105, "en-CA"}, {4108, "fr-CH"}, {5127, "de-LI"}, {5132, "fr-LU"}, {6153, "en-IE"},
};

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// "de_AT@euro" is cut at the "@" to "de_AT" and becomes "de-AT"; "C.UTF-8" is cut to "C" and gives
// an empty name.
std::string LocaleNameFromPosix(const std::string& value)
{
    // language[_territory][.codeset][@modifier]
    std::string base = value.substr(0, value.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX")
        return {};
    // Only ASCII letters, digits and hyphens may remain; one other character, such as the slash of
    // a path, rejects the whole value.
    for (char& c : base) {
        if (c == '_')
            c = '-';
        else if (!IsAsciiLetter(c) && c != '-' && !(c >= '0' && c <= '9'))
            return {};
    }
    if (!IsAsciiLetter(base.front()))
        return {};
    if (base.size() > 85)
        base.resize(85);
    return base;
}

std::string UserLocaleName()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        // A variable set to empty text counts as unset. With LC_ALL=C and LANG=it_IT the answer is
        // "en-US": LANG is not consulted.
        if (value && *value) {
            // The first variable that is set decides, as for the C library.
            const std::string name = LocaleNameFromPosix(value);
            return name.empty() ? "en-US" : name;
        }
    }
    return "en-US";
}

std::string LocaleNameFromId(uint32_t id)
{
    // Several identifiers can share a name (1034 and 3082 both give "es-ES"), so a name does not
    // lead back to one identifier.
    for (const auto& entry : kLocaleIds)
        if (entry.Id == id)
            return entry.Name;
    return {};
}
