#pragma once
// The user's locale as a name such as "it-IT", and the numeric locale identifiers that older
// settings may hold instead of a name.
#include <cstdint>
#include <string>

// From LC_ALL, else LC_MESSAGES, else LANG ("it_IT.UTF-8@euro" gives "it-IT"); "en-US" when none
// of them names a language (unset, "C", "POSIX"). At most 85 characters.
std::string UserLocaleName();

// Turns one environment locale value into a name; empty when it names no language.
std::string LocaleNameFromPosix(const std::string& value);

// The name of a numeric locale identifier (1040 gives "it-IT"); empty when it is not known.
std::string LocaleNameFromId(uint32_t id);
