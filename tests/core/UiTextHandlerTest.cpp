/*
 * Checks how TUiTextHandler picks a language and looks up texts in a folder of XML files. Most
 * tests write small files into a fresh folder and then follow the handler's order of calls: Init
 * finds the folder and lists the languages of common.xml, SetLanguage chooses one and loads the
 * section files, and GetText answers from what was loaded or with the caller's default. The
 * override of the program's folder lives outside the handler, so it has to be cleared again after
 * use.
 */
#include "UiTextHandler.h"

#include "../fixtures/TestFiles.h"
#include "Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Builds a common.xml whose language names become the handler's list. The order given is kept, and
// it matters: the first language is the one chosen when nothing else matches. Codes and names go
// into the attributes unescaped, so they must not contain quotes, ampersands or angle brackets.
std::string CommonXml(const std::vector<std::pair<std::string, std::string>>& languages)
{
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LST_TRANSLATIONS lst_translations_name=\"Common\">\n"
        "<TRANSLATION translation_ids=\"IDS_LANGUAGE_NAME\"><LST_VALUES>\n";
    for (const auto& [code, name] : languages)
        xml += "<VALUE value_language=\"" + code + "\" value_string=\"" + name + "\"/>\n";
    return xml + "</LST_VALUES></TRANSLATION>\n</LST_TRANSLATIONS>\n";
}

// One section file: each text is (id, values as (language, text)).
std::string SectionXml(
    const std::string& section,
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& texts)
{
    // The first value of each text is the one that languages without their own value fall back to,
    // so the order of the values is part of the test data.
    std::string xml = "<LST_TRANSLATIONS lst_translations_name=\"" + section + "\">\n";
    for (const auto& [id, values] : texts) {
        xml += "<TRANSLATION translation_ids=\"" + id + "\"><LST_VALUES>";
        for (const auto& [code, text] : values)
            xml += "<VALUE value_language=\"" + code + "\" value_string=\"" + text + "\"/>";
        xml += "</LST_VALUES></TRANSLATION>\n";
    }
    return xml + "</LST_TRANSLATIONS>\n";
}

class UiTextHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testfiles::FreshDir();
        // The program's own folder has no "Language" folder, so the configured one counts.
        SetFolderOverride(FolderKind::ProgramFile, dir + "/bin/jekcfg");
    }
    // Without this the override would still hold for tests that run later in the same process.
    void TearDown() override { ClearFolderOverrides(); }

    std::string dir;
    TUiTextHandler handler;
};

}  // namespace

TEST_F(UiTextHandlerTest, ChoosesExactThenSameLanguageThenFirst)
{
    testfiles::WriteFile(dir + "/lang/common.xml", CommonXml({{"it-IT", "Italiano"},
                                                              {"fr-FR", "Français"},
                                                              {"fr-BE", "Français (Belgique)"},
                                                              {"sr", "Srpski-latinica"},
                                                              {"nl", "Nederlands"}}));
    handler.Init(dir + "/lang");
    ASSERT_EQ(handler.Languages.size(), 5u);
    EXPECT_EQ(handler.Languages[0], "it-IT=Italiano");
    struct Case {
        const char* language;
        const char* chosen;
    };
    // The list is searched in up to three steps: the whole code, then the part before the dash,
    // then simply the first entry. "2060" shows that a number is turned into a code first, since
    // it finds fr-BE and not the first entry; "1040" alone could not show that, as it-IT is the
    // first.
    const Case cases[] = {
        {"fr-BE", "fr-BE"}, {"FR-be", "fr-BE"},  // the exact match ignores case
        {"fr-CA", "fr-FR"},                      // first of the same language
        {"de-DE", "it-IT"},                      // else the first
        {"Fr-CA", "it-IT"},                      // the language part compares with case
        {"1040", "it-IT"},                       // a numeric locale identifier
        {"2060", "fr-BE"},  {"it", "it-IT"},     // no region: the first language of that language part
        {"fr", "fr-FR"},    {"sr-Latn", "sr"},   // a listed code without a region is that language too
        {"sr", "sr"},       {"xx", "it-IT"},     // no such language: the first; the name's dash does not count
        {"", "it-IT"},      {"99999", "it-IT"},  // an unknown identifier has no name
    };
    for (const auto& c : cases) {
        // True even when only the first entry was left to take. LanguageCode then holds the code
        // as the list spells it, so "FR-be" reads back as "fr-BE".
        EXPECT_TRUE(handler.SetLanguage(c.language, false)) << c.language;
        EXPECT_EQ(handler.LanguageCode, c.chosen) << c.language;
    }
}

TEST_F(UiTextHandlerTest, LoadsTheChosenLanguageWithTheFirstValueAsFallback)
{
    // German is offered here but has no text in menu.xml, which makes it the language that tests
    // the fallback.
    testfiles::WriteFile(dir + "/lang/common.xml",
                         CommonXml({{"en-EN", "English"}, {"it-IT", "Italiano"}, {"de-DE", "Deutsch"}}));
    testfiles::WriteFile(
        dir + "/lang/menu.xml",
        SectionXml("Main menu", {{"IDS_SOFTWARECFGBUTTON", {{"en-EN", "Settings"}, {"it-IT", "Impostazioni"}}},
                                 {"IDS_ONLY_EN", {{"en-EN", "Only English"}}},
                                 {"IDS_EMPTY", {{"en-EN", ""}, {"it-IT", ""}}},
                                 {"IDS_ESCAPES", {{"en-EN", "one\\ntwo \\\\x\\t end\\\\\\\\"}}}}));
    // Something else before the first value: that value is still the fallback.
    testfiles::WriteFile(
        dir + "/lang/odd.xml",
        "<LST_TRANSLATIONS lst_translations_name=\"Odd\"><TRANSLATION translation_ids=\"IDS_NOTE_FIRST\">"
        "<LST_VALUES><NOTE/><VALUE value_language=\"en-EN\" value_string=\"Fallback\"/>"
        "<VALUE value_language=\"it-IT\" value_string=\"Italiano\"/></LST_VALUES>"
        "<LST_VALUES><VALUE value_language=\"de-DE\" value_string=\"ignored\"/></LST_VALUES>"
        "</TRANSLATION><OTHER/></LST_TRANSLATIONS>");
    handler.Init(dir + "/lang");

    // Init only lists the languages; the texts arrive with SetLanguage.
    EXPECT_EQ(handler.GetText("Main menu", "SoftwareCfgButton", "dflt"), "dflt") << "no language loaded yet";
    ASSERT_TRUE(handler.SetLanguage("it-IT", false));
    EXPECT_EQ(handler.GetText("Main menu", "SoftwareCfgButton", "dflt"), "Impostazioni");
    EXPECT_EQ(handler.GetText("MAIN_MENU", "software-cfg.button", "dflt"), "Impostazioni");
    EXPECT_EQ(handler.GetText("Main menu", "OnlyEn", "dflt"), "Only English");
    // An empty stored text counts as none, so the caller's default is used.
    EXPECT_EQ(handler.GetText("Main menu", "Empty", "dflt"), "dflt");
    EXPECT_EQ(handler.GetText("Main menu", "Missing", "dflt"), "dflt");
    EXPECT_EQ(handler.GetText("Nowhere", "SoftwareCfgButton", "dflt"), "dflt");
    EXPECT_EQ(handler.GetText("Odd", "NoteFirst", "dflt"), "Italiano");
    // The file ends this text with four backslashes, which come out as two. Its \\x becomes \x,
    // while \t is no known escape and stays a backslash and a t.
    EXPECT_EQ(handler.GetText("Main menu", "Escapes", ""), "one\ntwo \\x\\t end\\\\");

    // A second choice on the same handler replaces the Italian texts.
    ASSERT_TRUE(handler.SetLanguage("de-DE", false));
    EXPECT_EQ(handler.GetText("Main menu", "SoftwareCfgButton", "dflt"), "Settings");
    // The German value stands in a second LST_VALUES, which is not read, so the first value of the
    // first list answers.
    EXPECT_EQ(handler.GetText("Odd", "NoteFirst", "dflt"), "Fallback");
}

TEST_F(UiTextHandlerTest, NormalisesSectionsAndKeysOnBothSides)
{
    testfiles::WriteFile(dir + "/lang/common.xml", CommonXml({{"en-EN", "English"}}));
    // The second id carries a dash and a dot in the file itself, while the lookups below carry
    // them in the caller's names. Both sides must be reduced in the same way, or a text would be
    // stored under a name no lookup produces.
    testfiles::WriteFile(dir + "/lang/info.xml", SectionXml("SW Info", {{"IDS_SWUPDATENOTES", {{"en-EN", "Notes"}}},
                                                                        {"IDS_WITH-DASH.DOT", {{"en-EN", "Dashed"}}}}));
    handler.Init(dir + "/lang");
    ASSERT_TRUE(handler.SetLanguage("en-EN", false));
    EXPECT_EQ(handler.GetText("SW Info", "Sw-Update.Notes", ""), "Notes");
    EXPECT_EQ(handler.GetText("sw.info", "SWUPDATENOTES", ""), "Notes");
    EXPECT_EQ(handler.GetText("SWInfo", "WithDashDot", ""), "Dashed");
}

TEST_F(UiTextHandlerTest, LaterFileWinsInNameOrder)
{
    testfiles::WriteFile(dir + "/lang/common.xml", CommonXml({{"en-EN", "English"}}));
    // Written in reverse order so that the folder listing is unlikely to be sorted already.
    testfiles::WriteFile(dir + "/lang/b.xml", SectionXml("Same", {{"IDS_KEY", {{"en-EN", "from b"}}}}));
    // Both files name the same section, and they are merged key by key: b.xml replaces Key but
    // leaves OnlyA from a.xml in place.
    testfiles::WriteFile(dir + "/lang/a.xml", SectionXml("Same", {{"IDS_KEY", {{"en-EN", "from a"}}},
                                                                  {"IDS_ONLYA", {{"en-EN", "a only"}}}}));
    // This name sorts after b.xml, so its text would win if the extension were not checked.
    testfiles::WriteFile(dir + "/lang/notes.txt", SectionXml("Same", {{"IDS_KEY", {{"en-EN", "not xml"}}}}));
    handler.Init(dir + "/lang");
    ASSERT_TRUE(handler.SetLanguage("en-EN", false));
    EXPECT_EQ(handler.GetText("Same", "Key", ""), "from b");
    EXPECT_EQ(handler.GetText("Same", "OnlyA", ""), "a only");
}

TEST_F(UiTextHandlerTest, MalformedFilesAreSkippedWithAReason)
{
    testfiles::WriteFile(dir + "/lang/common.xml", CommonXml({{"en-EN", "English"}}));
    testfiles::WriteFile(dir + "/lang/broken.xml", "<LST_TRANSLATIONS lst_translations_name=\"Bad\"><TRANSLATION");
    // Well-formed XML, but with a root element other than the expected one.
    testfiles::WriteFile(dir + "/lang/other.xml", "<ROOT lst_translations_name=\"Other\"/>");
    // The length is passed because the data starts with a zero byte, where a plain C string would
    // already end.
    testfiles::WriteFile(dir + "/lang/binary.xml", std::string("\0\xff\xfe garbage", 11));
    testfiles::WriteFile(dir + "/lang/good.xml", SectionXml("Good", {{"IDS_OK", {{"en-EN", "fine"}}}}));
    handler.Init(dir + "/lang");
    ::setenv("JEK_DEBUG", "1", 1);  // the skipped files' reasons are debug output: on stderr when asked for
    // The capture surrounds SetLanguage, since that is the call that reads the section files.
    testing::internal::CaptureStderr();
    const bool set = handler.SetLanguage("en-EN", false);
    const std::string logged = testing::internal::GetCapturedStderr();
    ::unsetenv("JEK_DEBUG");
    // Checked only after the capture has ended and the variable is gone, because a failing ASSERT
    // leaves the test at once and would let both reach into later tests.
    ASSERT_TRUE(set);
    EXPECT_EQ(handler.GetText("Good", "Ok", ""), "fine");
    EXPECT_EQ(handler.GetText("Bad", "Anything", "dflt"), "dflt");
    ASSERT_EQ(handler.Problems().size(), 3u);
    // The part of a problem before its first colon has to turn up in the debug output as well, so
    // the list and the log name the same things.
    for (const auto& problem : handler.Problems())
        EXPECT_NE(logged.find(problem.substr(0, problem.find(':'))), std::string::npos) << problem;
    EXPECT_NE(logged.find("broken.xml"), std::string::npos);
    EXPECT_NE(logged.find("LST_TRANSLATIONS"), std::string::npos) << "names why other.xml was skipped";
}

TEST_F(UiTextHandlerTest, WithoutALanguageListEveryTextIsTheDefault)
{
    int broadcasts = 0;
    handler.OnTextsChanged = [&] { ++broadcasts; };
    handler.Init(dir + "/nowhere");
    EXPECT_TRUE(handler.Languages.empty());
    // With no language to choose the call fails, and nothing is broadcast although the second
    // argument asks for it.
    EXPECT_FALSE(handler.SetLanguage("en-EN", true));
    EXPECT_EQ(handler.LanguageCode, "");
    EXPECT_EQ(handler.GetText("Common", "MeasureNotAvailable", "-"), "-");
    EXPECT_EQ(broadcasts, 0);

    // A broken common.xml gives an empty list too.
    testfiles::WriteFile(dir + "/lang/common.xml",
                         CommonXml({{"en-EN", "English"}, {"", "NoCode"}, {"it-IT", ""}}) + "<junk");
    handler.Init(dir + "/lang");
    EXPECT_TRUE(handler.Languages.empty());
    // The same list without the junk at the end. The entries that lack a code or a name are
    // dropped, which leaves English alone.
    testfiles::WriteFile(dir + "/lang/common.xml", CommonXml({{"en-EN", "English"}, {"", "NoCode"}, {"it-IT", ""}}));
    handler.Init(dir + "/lang");
    EXPECT_EQ(handler.Languages, std::vector<std::string>{"en-EN=English"});
    EXPECT_TRUE(handler.SetLanguage("en-EN", true));
    EXPECT_EQ(broadcasts, 1);
    // The second argument decides about the callback only; the language is set either way.
    EXPECT_TRUE(handler.SetLanguage("en-EN", false));
    EXPECT_EQ(broadcasts, 1);
}

TEST_F(UiTextHandlerTest, LanguageFolderBesideTheProgramWins)
{
    testfiles::WriteFile(dir + "/bin/Language/common.xml", CommonXml({{"it-IT", "Italiano"}}));
    testfiles::WriteFile(dir + "/lang/common.xml", CommonXml({{"en-EN", "English"}}));
    handler.Init(dir + "/lang");
    // SetUp places the program in dir/bin, so this folder lies beside it. It replaces the
    // configured folder and is not merged with it: English is missing from the list.
    EXPECT_EQ(handler.Folder, dir + "/bin/Language");
    EXPECT_EQ(handler.Languages, std::vector<std::string>{"it-IT=Italiano"});
}

TEST_F(UiTextHandlerTest, HelpCodesFollowTheLanguageExactly)
{
    struct Case {
        const char* code;
        const char* help;
    };
    // Unlike SetLanguage, this compares the whole code with case and does not try the language
    // part: "IT-it" and "en-US" both end at the default "eng".
    const Case cases[] = {
        {"en-EN", "eng"}, {"it-IT", "ita"}, {"fr-FR", "fra"}, {"fr-BE", "frb"}, {"nl-BE", "nlb"},
        {"es-ES", "esp"}, {"pl-PL", "pol"}, {"ru-RU", "rus"}, {"zh-CN", "chs"}, {"el-GR", "grc"},
        {"pt-PT", "ptb"}, {"de-DE", "deu"}, {"IT-it", "eng"}, {"en-US", "eng"}, {"", "eng"},
    };
    for (const auto& c : cases) {
        // Assigned directly, so the mapping is tested without any files or a language list.
        handler.LanguageCode = c.code;
        EXPECT_EQ(handler.HelpLanguageCode(), c.help) << c.code;
    }
}

TEST(UiTextHandler, UnescapesOnlyLineFeedsAndBackslashes)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The text is read once from left to right, each escape using up two characters. In the fifth
    // case the file text \\n is therefore an escaped backslash followed by a plain n, not a line
    // feed; replacing one escape throughout and then the other would get this wrong.
    const Case cases[] = {
        {"a\\nb", "a\nb"}, {"end\\\\", "end\\"}, {"\\t\\x", "\\t\\x"},
        {"\\", "\\"},      {"\\\\n", "\\n"},     {"\\n\\n", "\n\n"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TUiTextHandler::UnescapeTranslation(c.in), c.out) << c.in;
}

TEST(UiTextHandler, OurTranslationFilesListEnglishFirst)
{
    TUiTextHandler handler;
    // Keeps a Language folder beside the running test program from taking the place of the source
    // folder.
    SetFolderOverride(FolderKind::ProgramFile, "/nonexistent/jekcfg");
    handler.Init(JEK_SOURCE_DIR "/resources/Language");
    // Done right after Init, which has settled the folder by then. This test has no fixture to
    // clean up, and a failing ASSERT below would skip a later call.
    ClearFolderOverrides();
    ASSERT_GE(handler.Languages.size(), 2u);
    // English has to come first because the first entry serves languages that are not listed.
    EXPECT_EQ(handler.Languages[0], "en-EN=English");
    ASSERT_TRUE(handler.SetLanguage("it-IT", false));
    // Only meaningful after SetLanguage, when the section files have been read.
    EXPECT_TRUE(handler.Problems().empty());
    EXPECT_EQ(handler.GetText("Common", "AppUpdateButtonHint", ""), "È disponibile un aggiornamento del software");
    ASSERT_TRUE(handler.SetLanguage("en-GB", false));
    EXPECT_EQ(handler.GetText("Common", "AppUpdateButtonHint", ""), "A software update is available");
}
