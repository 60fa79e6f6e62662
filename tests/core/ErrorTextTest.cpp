/*
 * Checks the printf-style text of FmtException, the joining of message lines by FlattenLines, and
 * the errno lookup of LastErrorText.
 */
#include "ErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(ErrorText, FmtExceptionFormatsItsMessage)
{
    try {
        throw FmtException("file %s at %d: %04X", "a.xml", 7, 0x2a);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "file a.xml at 7: 002A");
    }
}

TEST(ErrorText, FlattenLinesPutsAMessageOnOneLine)
{
    // CR LF counts as one break, and a final break still leaves a separator.
    EXPECT_EQ(FlattenLines("a\r\nb\n"), "a | b | ");
    EXPECT_EQ(FlattenLines("\r\r"), "");
    EXPECT_EQ(FlattenLines("plain"), "plain");
}

TEST(ErrorText, LastErrorTextNamesTheError)
{
    errno = ENOENT;
    EXPECT_NE(LastErrorText().find("No such file"), std::string::npos);
}
