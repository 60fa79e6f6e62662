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
        {"%s", {42}, "?"},            // a number where a text belongs
        {"%d", {"text"}, "?"},        // a text where a number belongs
        {"%s and %s", {"one"}, "one and ?"},
        {"%s", {"a", "b"}, "a"},      // extras ignored
        {"%c", {0x00E9}, "\xC3\xA9"},
        {"50%", {}, "50%"},           // a lone percent stays
        {"%5s|", {"ab"}, "   ab|"},
        {"%ld", {7}, "7"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatText(std::string_view(c.format), c.args), c.expected) << c.format;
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
    for (int i = 0; i < 11; ++i) EXPECT_EQ(kMessageButtons[i].ModalResult, results[i]) << i;
    EXPECT_STREQ(MessageIconStyle(mdWarning), "iconwarning");
    EXPECT_STREQ(MessageIconStyle(mdError), "iconerror");
    EXPECT_STREQ(MessageIconStyle(mdInformation), "iconinformation");
    EXPECT_STREQ(MessageIconStyle(mdConfirmation), "iconconfirmation");
}

}  // namespace
