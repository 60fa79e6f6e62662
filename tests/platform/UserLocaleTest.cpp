/*
 * Checks how POSIX locale values and numeric identifiers turn into names such as it-IT, and which
 * environment variable decides for the user.
 */
#include "UserLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(UserLocale, PosixLocaleValuesBecomeNames)
{
    struct Case {
        const char* value;
        const char* name;
    };
    const Case cases[] = {
        {"it_IT.UTF-8", "it-IT"},
        {"fr_BE@euro", "fr-BE"},
        {"de_DE.ISO-8859-1@euro", "de-DE"},
        {"en", "en"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"", ""},
        {"../x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocaleNameFromPosix(c.value), c.name) << c.value;
}

TEST(UserLocale, FirstSetVariableDecides)
{
    // An empty LC_ALL counts as not set, so the choice passes on to LC_MESSAGES.
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    setenv("LANG", "it_IT.UTF-8", 1);
    EXPECT_EQ(UserLocaleName(), "fr-FR");
    // C is a set value without a name: it ends the search with en-US, and LANG's it_IT is not
    // asked.
    setenv("LC_MESSAGES", "C", 1);
    EXPECT_EQ(UserLocaleName(), "en-US");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(UserLocaleName(), "it-IT");
    unsetenv("LANG");
    unsetenv("LC_ALL");
    EXPECT_EQ(UserLocaleName(), "en-US");
}

TEST(UserLocale, NumericIdentifiersHaveNames)
{
    EXPECT_EQ(LocaleNameFromId(1040), "it-IT");
    EXPECT_EQ(LocaleNameFromId(2060), "fr-BE");
    EXPECT_EQ(LocaleNameFromId(1033), "en-US");
    EXPECT_EQ(LocaleNameFromId(0), "");
    EXPECT_EQ(LocaleNameFromId(99999), "");
}
