// The formatter of user-interface texts: a translation is used only with its English text's
// conversions; arguments are typed.
#include <gtest/gtest.h>

#include "MainForm.h"
#include "SafeFormat.h"

namespace {

TEST(SafeFormat, UsesATranslationOnlyWithTheEnglishConversions)
{
    const std::string english = "An error occurred importing XML file.\n%s";
    struct Case {
        const char* translation;
        const char* expected;
    } cases[] = {
        {"Errore importando il file XML.\n%s", "Errore importando il file XML.\nno file"},
        {"Errore %s %s", "An error occurred importing XML file.\nno file"},  // an extra %s
        {"Errore %d", "An error occurred importing XML file.\nno file"},     // another kind
        {"Errore senza argomento", "An error occurred importing XML file.\nno file"},
        {"100%% %s", "100% no file"},
        {"%n%s", "An error occurred importing XML file.\nno file"},  // never accepted
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatText(TFormatText{c.translation, english}, {"no file"}), c.expected) << c.translation;
}

TEST(SafeFormat, FormatsTypedArgumentsAndMarksMismatches)
{
    struct Case {
        const char* format;
        std::vector<TFormatArg> args;
        const char* expected;
    } cases[] = {
        {"%04X", {0x1A}, "001A"},
        {"%u of %d", {3u, -2}, "3 of -2"},
        {"%.2f V", {12.345}, "12.35 V"},
        {"%s", {42}, "?"},      // a number where a text belongs
        {"%d", {"text"}, "?"},  // a text where a number belongs
        {"%s and %s", {"one"}, "one and ?"},
        {"%s", {"a", "b"}, "a"},  // extras ignored
        {"%c", {0x00E9}, "\xC3\xA9"},
        {"50%", {}, "50%"},  // a lone percent stays
        {"%5s|", {"ab"}, "   ab|"},
        {"%ld", {7}, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatText(std::string_view(c.format), c.args), c.expected) << c.format;
}

// Texts are UTF-8: width and precision count characters, and nothing is cut at a buffer's length.
TEST(SafeFormat, CountsCharactersAndNeverCutsALongResult)
{
    const std::string longText = std::string(600, 'x') + "\xC3\xA8";  // 602 bytes, 601 characters
    struct Case {
        TFormatText format;
        std::vector<TFormatArg> args;
        std::string expected;
    } cases[] = {
        {{"%.1s", "%.1s"}, {"\xC3\xA8 pronto"}, "\xC3\xA8"},  // "è", not half of it
        {{"%.4s.", "%.4s."}, {"perch\xC3\xA9"}, "perc."},
        {{"%.6s.", "%.6s."}, {"perch\xC3\xA9"}, "perch\xC3\xA9."},
        {{"[%6s]", "[%6s]"}, {"citt\xC3\xA0"}, "[ citt\xC3\xA0]"},  // five characters, one space
        {{"[%-6s]", "[%-6s]"}, {"pi\xC3\xB9"}, "[pi\xC3\xB9   ]"},
        {{"[%-3.2s]", "[%-3.2s]"}, {"\xC3\x88 cos\xC3\xAC"}, "[\xC3\x88  ]"},
        {{"[%3c]", "[%3c]"}, {0x00F2}, "[  \xC3\xB2]"},
        {{"%-5s|", "%-5s|"}, {longText}, longText + "|"},
        {{"%.601s", "%.601s"}, {longText}, longText},
        {{"%.600s", "%.600s"}, {longText}, std::string(600, 'x')},
        {{"%600d", "%600d"}, {7}, std::string(599, ' ') + "7"},
        {{"%.600f", "%.600f"}, {0.5}, "0.5" + std::string(599, '0')},
        // A width of four digits is not accepted, so the English text is used.
        {{"%1000s", "%s"}, {"corto"}, "corto"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatText(c.format, c.args), c.expected) << c.format.Text;
}

TEST(MessageButtons, DefaultAndCancelFollowTheButtonSet)
{
    struct Case {
        uint16_t set;
        int defaultBit, cancelBit;
    } cases[] = {
        {mbYes | mbNo | mbCancel, 0, 3},
        {mbYes | mbNo, 0, 1},
        {mbOK, 2, 2},
        {mbOK | mbCancel, 2, 3},
        {mbAbort | mbIgnore, -1, -1},
        {mbAbort | mbRetry | mbIgnore, 5, -1},
        {mbRetry | mbCancel, 5, 3},
        {mbHelp, -1, -1},
        {mbYes | mbNo | mbDefaultNo, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultButtonOf(c.set), c.defaultBit) << c.set;
        EXPECT_EQ(CancelButtonOf(c.set), c.cancelBit) << c.set;
    }
    const int results[11] = {6, 7, 1, 2, 3, 4, 5, 12, 13, 14, 0};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(kMessageButtons[i].ModalResult, results[i]) << i;
    EXPECT_STREQ(MessageIconStyle(mdWarning), "iconwarning");
    EXPECT_STREQ(MessageIconStyle(mdError), "iconerror");
    EXPECT_STREQ(MessageIconStyle(mdInformation), "iconinformation");
    EXPECT_STREQ(MessageIconStyle(mdConfirmation), "iconconfirmation");
}

}  // namespace
