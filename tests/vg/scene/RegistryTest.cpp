/*
 * Checks the registry of classes and scenes, the making of objects from text and binary streams,
 * the translation of texts, and the splitting of strings into tokens. The class list, the scene
 * list and the translation state are shared by the whole process, so tests use names of their own
 * or undo what they set. Translation is observed through fake scenes: loading or resetting a
 * language calls UpdateResource on the registered scenes, which pass their texts through
 * Translate. The language container sits on top of this, holding one table per language and making
 * one of them current.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestFolder.h"
#include "vg_object.h"
#include "vg_registry.h"
#include "vg_streams.h"

namespace {

TMemoryStream TextStream(const std::string& text)
{
    return TMemoryStream(TBytes(text.begin(), text.end()));
}

// A scene that translates its texts the way controls do when their style is applied.
class TranslatingScene : public IvgScene {
public:
    // Each update overwrites the texts in place, so the originals are lost to the scene; getting
    // them back after a reset depends on Translate working in reverse.
    std::vector<std::string> Texts;
    void UpdateResource() override
    {
        for (std::string& t : Texts)
            t = Translate(t);
    }
    void AddObject(TvgObject*) override {}
    void RemoveObject(TvgObject*) override {}
    void BeginDrag() override {}
    void BeginResize() override {}
    void AddUpdateRect(const TvgRect&) override {}
    void InsertObject(const std::string&) override {}
    TvgControl* GetActiveControl() override { return nullptr; }
    bool GetDisableUpdate() override { return false; }
    void SetDisableUpdate(bool) override {}
    bool GetDesignTime() override { return false; }
    TvgCanvas* GetCanvas() override { return nullptr; }
    TvgObject* GetRoot() override { return nullptr; }
    TComponent* GetOwner() override { return nullptr; }
    TComponent* GetComponent() override { return nullptr; }
    TvgResources* GetStyle() override { return nullptr; }
    void SetStyle(TvgResources*) override {}
    bool GetTransparency() override { return false; }
    void Notification(TComponent*, TOperation) override {}
    TvgVisualObject* GetSelected() override { return nullptr; }
    TvgVisualObject* GetDesignPlaceObject() override { return nullptr; }
    int GetUpdateRectsCount() override { return 0; }
    TvgRect GetUpdateRectItem(int) override { return {}; }
    void SetCaptured(TvgVisualObject*) override {}
    TvgVisualObject* GetCaptured() override { return nullptr; }
    void SetFocused(TvgVisualObject*) override {}
    TvgVisualObject* GetFocused() override { return nullptr; }
    void SetDesignRoot(TvgVisualObject*) override {}
    TvgPoint GetMousePos() override { return {}; }
    TvgPoint LocalToScreen(const TvgPoint& p) override { return p; }
    void BeginVCLDrag(TPersistent*, TvgBitmap*) override {}
    void DesignSelect(TvgObject*) override {}
    bool GetAnimatedCaret() override { return false; }
    bool BeginTextInput() override { return false; }
    void EndTextInput() override {}
};

struct Translation : ::testing::Test {
    TranslatingScene scene;
    void SetUp() override { RegisterScene(&scene); }
    void TearDown() override
    {
        // The reset updates the registered scenes, so it comes before this scene is unregistered.
        // The collector and the translate proc are process-wide too and would otherwise carry over
        // into the next test.
        ResetLang();
        CollectLangStop();
        SetTranslateProc(nullptr);
        UnregisterScene(&scene);
    }
    static void German(TvgWideStrings& l)
    {
        l.Add("Open=Öffnen");
        l.Add("Close=Schließen");
        // An entry with an empty name, there to show that an empty text is never looked up.
        l.Add("=leer");
    }
};

std::string TempDir()
{
    return TestFolder().string();
}

}  // namespace

TEST(Registry, ClassesAreListedByCategoryAndCreatableByName)
{
    // Static because the class list keeps pointers to these for as long as the process runs.
    static const TClassInfo a("TRegA", &TvgObject::StaticClassInfo(), TComponent::Factory<TvgObject>());
    static const TClassInfo b("TRegB", &TvgObject::StaticClassInfo(), TComponent::Factory<TvgObject>());
    // Categories of its own: the list lives as long as the process, and other tests count the
    // classes of the library's categories. In plain byte order the upper-case one would come first.
    RegisterObjectClasses("REGISTRY-TEST shapes", {&a});
    RegisterObjectClasses("registry-test animations", {&b});
    const auto& list = ObjectClassCategories();
    auto pos = [&](const TClassInfo* c) {
        return std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.second == c; }) - list.begin();
    };
    // Without regard to case "animations" sorts before "shapes"; by bytes the capital R would win.
    // The lookup below ignores case as well.
    EXPECT_LT(pos(&b), pos(&a));
    EXPECT_EQ(GetClass("trega"), &a);
}

TEST(Registry, ObjectsAreCreatedFromTextAndFromTheMiddleOfABinaryStream)
{
    TvgObject owner(nullptr);
    TMemoryStream text =
        TextStream("object Named: TvgObject\n  ResourceName = 'r1'\n  object Kid: TvgObject\n  end\nend\n");
    TComponent* made = CreateObjectFromTextStream(&owner, text);
    auto* obj = dynamic_cast<TvgObject*>(made);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->ResourceName(), "r1");
    EXPECT_EQ(obj->Name(), "");  // names are cleared
    EXPECT_EQ(obj->Owner(), &owner);
    EXPECT_EQ(obj->ChildrenCount(), 1);

    TMemoryStream mixed;
    // The object is put between foreign bytes to show that reading starts at the current position
    // and stops right after the object, without needing the stream to begin or end there.
    mixed.WriteBuffer("junk", 4);
    obj->SaveToBinStream(mixed);
    mixed.WriteBuffer("tail", 4);
    mixed.SetPosition(4);
    auto* second = dynamic_cast<TvgObject*>(CreateObjectFromBinStream(&owner, mixed));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ResourceName(), "r1");
    EXPECT_EQ(mixed.Position(), mixed.Size() - 4);  // the object read, the tail left
}

TEST(Registry, StreamsThatCannotMakeAnObjectGiveNilAndCreateNothing)
{
    TvgObject owner(nullptr);
    // In order: a class nobody registered, a property cut off before its value, no text at all,
    // and a class that exists but is no TvgObject.
    const char* texts[] = {
        "object X: TNotRegistered\nend\n",
        "object X: TvgObject\n  ResourceName = \n",
        "",
        "object X: TPersistent\nend\n",
    };
    for (const char* t : texts) {
        TMemoryStream s = TextStream(t);
        EXPECT_EQ(CreateObjectFromTextStream(&owner, s), nullptr) << t;
    }
    TMemoryStream bin(TBytes{'T', 'P', 'F', '0', 9, 'T', 'v', 'g', 'O', 'b', 'j', 'e', 'c', 't', 0, 1, 'A'});
    EXPECT_EQ(CreateObjectFromBinStream(&owner, bin), nullptr);  // cut after the class name
    // The failed attempts must also leave nothing behind in the owner, including an object begun
    // before the error showed up.
    EXPECT_EQ(owner.ComponentCount(), 0);

    TvgObject into(nullptr);
    // A property the class does not know is skipped without failing the load, while the missing
    // "end" further down makes it return null.
    TMemoryStream good = TextStream("object TvgObject\n  ResourceName = 'x'\n  Unknown = 1\nend\n");
    EXPECT_EQ(LoadObjectFromTextStream(&into, good), &into);
    EXPECT_EQ(into.ResourceName(), "x");
    TMemoryStream broken = TextStream("object TvgObject\n");
    EXPECT_EQ(LoadObjectFromTextStream(&into, broken), nullptr);
    TMemoryStream again = TextStream("object TvgObject\nend\n");
    EXPECT_EQ(LoadObjectFromTextStream(nullptr, again), nullptr);
}

TEST(Registry, ReadObjectUnnamedDesignsOnlyTheRootForTheRead)
{
    TvgObject source(nullptr);
    source.SetName("Src");
    TMemoryStream s;
    source.SaveToBinStream(s);
    s.SetPosition(0);
    TvgObject target(nullptr);
    ReadObjectUnnamed(&target, s);
    EXPECT_EQ(target.Name(), "");
    // The root is switched to designing for the read and put back to what it was before, so the
    // flag must come out false here and true in the second round.
    EXPECT_FALSE(target.IsDesigning());
    s.SetPosition(0);
    target.SetDesigning(true);
    ReadObjectUnnamed(&target, s);
    EXPECT_TRUE(target.IsDesigning());  // it was designing before and stays so
}

TEST_F(Translation, TranslatesAndTakesTranslationsBack)
{
    EXPECT_EQ(Translate("Open"), "Open");  // no table
    scene.Texts = {"Open", "Close", "Other"};
    TvgWideStringList de;
    German(de);
    // Loading updates the registered scenes at once. "Other" has no entry and passes through
    // unchanged.
    LoadLangFromStrings(&de);
    EXPECT_EQ(scene.Texts, (std::vector<std::string>{"Öffnen", "Schließen", "Other"}));
    EXPECT_EQ(Translate(""), "");  // even with an entry for the empty name
    EXPECT_EQ(Translate("Open"), "Öffnen");
    // The scenes are updated once more with the table read backwards, and only then is it dropped;
    // afterwards neither the table nor the resetting state remains.
    ResetLang();
    EXPECT_EQ(scene.Texts, (std::vector<std::string>{"Open", "Close", "Other"}));
    EXPECT_EQ(LangTable(), nullptr);
    EXPECT_FALSE(LangResetting());
    LoadLangFromStrings(nullptr);  // changes nothing
    LoadLangFromFile(TempDir() + "/no-such-language-file");
    EXPECT_EQ(LangTable(), nullptr);
}

// Texts of objects that keep their originals per property: two originals with one translation
// each come back as they were, and a text set from code after translating is left alone.
class KeyedScene : public TranslatingScene {
public:
    void UpdateResource() override
    {
        // The string's address and the property name identify the text, so its original can be
        // kept apart from others with the same translation. The vector must not reallocate while a
        // translation is in force, or the addresses would no longer match.
        for (std::string& t : Texts)
            t = Translate(t, &t, "Text");
    }
};

TEST_F(Translation, TwoOriginalsSharingATranslationComeBackAsTheyWere)
{
    KeyedScene keyed;
    RegisterScene(&keyed);
    keyed.Texts = {"Open", "Unlock", "Close", "Other"};
    TvgWideStringList de;
    de.Add("Open=Öffnen");
    de.Add("Unlock=Öffnen");
    de.Add("Close=Schließen");
    LoadLangFromStrings(&de);
    EXPECT_EQ(keyed.Texts, (std::vector<std::string>{"Öffnen", "Öffnen", "Schließen", "Other"}));
    UpdateAllScenes();  // a style applied again keeps the translations
    EXPECT_EQ(keyed.Texts, (std::vector<std::string>{"Öffnen", "Öffnen", "Schließen", "Other"}));
    keyed.Texts[2] = "Schließen";  // set from code: the same text, still this property's translation
    keyed.Texts[3] = "Öffnen";     // set from code: never translated here
    ResetLang();
    // The table alone could not tell whether "Öffnen" was "Open" or "Unlock"; the kept originals
    // can. The last text stays "Öffnen" because no translation was recorded for it.
    EXPECT_EQ(keyed.Texts, (std::vector<std::string>{"Open", "Unlock", "Close", "Öffnen"}));
    // The records go by address, and these strings are about to be freed; a later string at the
    // same address would inherit a stale original.
    for (std::string& t : keyed.Texts)
        ForgetTranslations(&t);
    // This scene is a local, and the fixture's TearDown updates the scenes still registered.
    UnregisterScene(&keyed);
}

TEST_F(Translation, LanguageFilesLoadThroughTheStringList)
{
    std::string path = TempDir() + "/de.lng";
    TvgWideStringList de;
    German(de);
    de.SaveToFile(path);
    LoadLangFromFile(path);
    ASSERT_NE(LangTable(), nullptr);
    EXPECT_EQ(Translate("Close"), "Schließen");
}

TEST_F(Translation, CollectsEveryTextPassedThrough)
{
    CollectLangStart();
    Translate("b");
    Translate("a");
    Translate("b");
    ASSERT_NE(LangCollected(), nullptr);
    // Three calls leave two lines: the collected texts are sorted and a repeated one is kept once.
    EXPECT_EQ(LangCollected()->Text(), "a\r\nb\r\n");
    CollectLangStop();
    EXPECT_EQ(LangCollected(), nullptr);
}

TEST_F(Translation, ATranslateProcReplacesTheTable)
{
    int calls = 0;
    SetTranslateProc([&](const std::string& t, std::string& r) {
        ++calls;
        // An empty result counts as no translation, so "x" comes back as itself.
        r = t == "x" ? "" : "[" + t + "]";
    });
    EXPECT_EQ(Translate("a"), "[a]");
    EXPECT_EQ(calls, 1);  // asked once a text
    EXPECT_EQ(Translate("x"), "x");
    std::string out;
    TranslateText("b", out);
    EXPECT_EQ(out, "[b]");
}

TEST_F(Translation, TheLanguageContainerSelectsStoresAndReloadsItsTables)
{
    TvgLang lang(nullptr);
    lang.Original().Add("Open");
    lang.AddLang("de");
    // Adding a language a second time keeps the one table, so the count below stays 1.
    lang.AddLang("de");
    German(*lang.GetLangStr("de"));
    EXPECT_EQ(lang.Resources().Count(), 1);
    EXPECT_EQ(lang.GetLangStr("fr"), nullptr);

    scene.Texts = {"Open"};
    lang.SetLang("de");
    EXPECT_EQ(scene.Texts[0], "Öffnen");
    lang.SetLang("fr");  // unknown: nothing happens
    EXPECT_EQ(scene.Texts[0], "Öffnen");
    // No table was added for "en" either, but unlike "fr" it is not ignored: it stands for the
    // originals and resets the translation.
    lang.SetLang("en");
    EXPECT_EQ(scene.Texts[0], "Open");
    EXPECT_EQ(LangTable(), nullptr);

    // File and form keep the same layout; a file adds its languages.
    std::string path = TempDir() + "/lang.bin";
    lang.SaveToFile(path);
    TvgLang other(nullptr);
    other.AddLang("it");
    other.LoadFromFile(path);
    // Loading adds "de" beside the "it" that was there before. A missing file, tried further down,
    // changes nothing and raises no error.
    EXPECT_EQ(other.Resources().Count(), 2);
    EXPECT_EQ(other.GetLangStr("de")->GetValue("Close"), "Schließen");
    EXPECT_EQ(other.Original().Text(), "Open\r\n");
    other.LoadFromFile(TempDir() + "/missing.bin");

    TStreamObject form = ComponentToStreamObject(lang);
    ASSERT_EQ(form.Props.size(), 2u);
    EXPECT_EQ(form.Props[0].Name, "Lang");
    EXPECT_EQ(form.Props[1].Name, "ResourcesBin");
    lang.StoreInForm = false;
    // The count stays 2 because "ResourcesBin" drops out just as "StoreInForm", written only when
    // it is off, comes in.
    EXPECT_EQ(ComponentToStreamObject(lang).Props.size(), 2u);  // StoreInForm itself is written now
    EXPECT_EQ(ComponentToStreamObject(lang).Props[1].Name, "StoreInForm");
}

TEST_F(Translation, LoadedPicksTheUsersLanguage)
{
    TvgLang lang(nullptr);
    lang.AddLang("de");
    German(*lang.GetLangStr("de"));
    TMemoryStream bin;
    WriteComponent(bin, lang);
    const char* saved = std::getenv("LANG");
    // Copied at once, since setenv may invalidate what getenv returned; afterwards the pointer
    // only tells whether the variable was set.
    std::string keep = saved ? saved : "";
    // Both take precedence over LANG, so they have to be out of the way for the values set below
    // to count.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "de_AT.UTF-8", 1);
    EXPECT_EQ(vgUserLanguage(), "de");
    bin.SetPosition(0);
    TvgLang loaded(nullptr);
    // Reading the component picks the language at its end: "de_AT.UTF-8" is cut down to "de", for
    // which the stream has a table.
    TComponentReader().ReadRootComponent(bin, loaded);
    EXPECT_EQ(loaded.Lang(), "de");
    EXPECT_EQ(Translate("Open"), "Öffnen");
    setenv("LANG", "C", 1);
    EXPECT_EQ(vgUserLanguage(), "en");
    if (saved)
        setenv("LANG", keep.c_str(), 1);
    else
        unsetenv("LANG");
}

TEST(Registry, TruncatedOrLyingLanguageStreamsAreRefused)
{
    TvgLang lang(nullptr);
    lang.Original().Add("x");
    lang.AddLang("de");
    lang.GetLangStr("de")->Add("x=y");
    TMemoryStream whole;
    lang.SaveToStream(whole);
    // Each shorter beginning of the stream is tried, from no bytes up to all but the last. Every
    // one must throw and leave the target without a half-read language.
    for (size_t n = 0; n < whole.Bytes().size(); ++n) {
        TMemoryStream cut(TBytes(whole.Bytes().begin(), whole.Bytes().begin() + long(n)));
        TvgLang target(nullptr);
        EXPECT_THROW(target.LoadFromStream(cut), EReadError) << n;
        EXPECT_EQ(target.Resources().Count(), 0);
    }
    TMemoryStream huge(TBytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    TvgLang target(nullptr);
    EXPECT_THROW(target.LoadFromStream(huge), EReadError);
}

TEST(Registry, ScenesAreListedOnce)
{
    TranslatingScene a, b;
    RegisterScene(&a);
    RegisterScene(&b);
    RegisterScene(&a);
    // The second registration of the same scene is ignored, so a single UnregisterScene is enough
    // to remove it.
    EXPECT_EQ(std::count(AllScenes().begin(), AllScenes().end(), &a), 1);
    UnregisterScene(&a);
    UnregisterScene(&b);
    EXPECT_EQ(std::count(AllScenes().begin(), AllScenes().end(), &a), 0);
}

TEST(Registry, GetTokenSplitsDottedPathsAndPointTexts)
{
    struct Case {
        // A separator ends the token and is removed together with the blanks after it, whereas a
        // stop character ends it and stays in the rest. So "12, 34)" gives "12" and leaves "34)",
        // which gives "34" and leaves ")".
        std::string input, separators, stops, token, rest;
    } cases[] = {
        {" Fill.Color", ".", "", "Fill", "Color"},
        {"Color", ".", "", "Color", ""},
        {"12, 34)", ",", ")", "12", "34)"},
        {"34)", ",", ")", "34", ")"},
        {"", ".", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string s = c.input;
        EXPECT_EQ(GetToken(s, c.separators, c.stops), c.token) << c.input;
        EXPECT_EQ(s, c.rest) << c.input;
    }
}

TEST(Registry, GetWideTokenWalksWordsByCharacters)
{
    // Positions count from 1. "Hello" takes 1 to 5, the comma and the blank are skipped, and the
    // next word starts at 8; after the last word the position is 13, one past the end.
    int pos = 1;
    EXPECT_EQ(GetWideToken(pos, "Hello, world", " ,-"), "Hello");
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(GetWideToken(pos, "Hello, world", " ,-"), "world");
    EXPECT_EQ(pos, 13);
    EXPECT_EQ(GetWideToken(pos, "Hello, world", " ,-"), "");

    pos = 1;
    EXPECT_EQ(GetWideToken(pos, "größe-straße", " ,-"), "größe");
    EXPECT_EQ(pos, 7);  // counted in characters, not bytes
    pos = 1;
    std::string s = "a(b";
    std::vector<std::string> parts;
    // The third set holds characters that separate words but are also returned as tokens. The
    // guard ends the loop if the position should ever fail to advance.
    for (int guard = 0; guard < 10 && pos <= 3; ++guard)
        parts.push_back(GetWideToken(pos, s, " ", "("));
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "(", "b"}));
}
