#pragma once
// Process-wide services of the scene library: object classes registered under palette categories,
// objects created from and read from component streams, the list of scene windows, translation of
// user-interface texts with the translation container TvgLang, and two small tokenizers.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vg_component.h"
#include "vg_strings.h"

class IvgScene;

// ---- classes

// (category, class) pairs, sorted by category ignoring case.
const std::vector<std::pair<std::string, const TClassInfo*>>& ObjectClassCategories();
void RegisterObjectClasses(const std::string& Category, const std::vector<const TClassInfo*>& Classes);
// The classes of this library that streams may name (TvgObject, TvgLang and the drawing model's
// persistent classes); run once, any time.
void vgRegisterSceneClasses();

// ---- objects from streams; every error gives nullptr

TComponent* CreateObjectFromTextStream(TComponent* Owner, TStream& Stream);
// The same, keeping the reader's message (what failed and where) in Error; empty on success.
TComponent* CreateObjectFromTextStream(TComponent* Owner, TStream& Stream, std::string& Error);
// The same, keeping the names written wherever they are free in their owner (a taken name is left
// empty): what the design menu pastes or loads comes in as it was saved.
TComponent* CreateNamedObjectFromTextStream(TComponent* Owner, TStream& Stream, std::string& Error);
TComponent* CreateObjectFromBinStream(TComponent* Owner, TStream& Stream);
TComponent* LoadObjectFromTextStream(TComponent* Instance, TStream& Stream);
// Reads a binary stream into AObject with every component name read cleared and every read error
// skipped; AObject is in the design state for the read unless it already was.
void ReadObjectUnnamed(TComponent* AObject, TStream& Stream);
struct TStreamObject;
void ReadObjectUnnamed(TComponent* AObject, const TStreamObject& Tree);  // the same, from a parsed tree
class TStreamReadMemo;
// The same, for a tree read again and again: Memo keeps the setters found (see TComponentReader).
void ReadObjectUnnamed(TComponent* AObject, const TStreamObject& Tree, TStreamReadMemo& Memo);

// ---- scenes

void RegisterScene(IvgScene* Scene);
void UnregisterScene(IvgScene* Scene);
const std::vector<IvgScene*>& AllScenes();
void UpdateAllScenes();

// ---- translation

std::string Translate(const std::string& Text);
// The same for the text of one property of one object: the original is kept for that object and
// property, so taking translations back restores it even where two originals share a translation.
std::string Translate(const std::string& Text, const void* Owner, const std::string& Property);
// Forgets the originals kept for an object (it is going away).
void ForgetTranslations(const void* Owner);
void TranslateText(const std::string& Text, std::string& Result);  // the same for callers with an out value
using TvgTranslateProc = std::function<void(const std::string& Text, std::string& Result)>;
void SetTranslateProc(TvgTranslateProc Proc);
void LoadLangFromStrings(const TvgWideStrings* Strings);
void LoadLangFromFile(const std::string& FileName);
void ResetLang();
void CollectLangStart();
void CollectLangStop();
const TvgWideStringList* LangTable();      // nullptr while the original texts are shown
const TvgWideStringList* LangCollected();  // nullptr outside a collection
bool LangResetting();

// The user's language: the first two letters, lower case, of LC_ALL, LC_MESSAGES or LANG (the
// first set); "en" for the C and POSIX locales and when none is set.
std::string vgUserLanguage();

// The translation container of a form.
class TvgLang : public TComponent {
    VG_DECLARE_CLASS
public:
    explicit TvgLang(TComponent* AOwner);
    ~TvgLang() override;

    void AddLang(const std::string& AName);
    TvgWideStringList* GetLangStr(const std::string& Index);  // nullptr for an unknown language
    const std::string& Lang() const { return FLang; }
    void SetLang(const std::string& Value);
    TvgWideStrings& Resources() { return *FResources; }  // objects: the TvgWideStringList of each language
    TvgWideStrings& Original() { return *FOriginal; }
    bool AutoSelect = true;
    std::string FileName;
    bool StoreInForm = true;

    void LoadFromFile(const std::string& AFileName);  // nothing when missing; EReadError when truncated
    void SaveToFile(const std::string& AFileName);
    void LoadFromStream(TStream& S);
    void SaveToStream(TStream& S);
    void Loaded() override;
    void DefineProperties(TFiler& filer) override;

private:
    void ClearLanguages();
    std::string FLang;
    std::unique_ptr<TvgWideStringList> FResources;
    std::unique_ptr<TvgWideStringList> FOriginal;
};

// ---- tokenizers

// Takes characters from the front of S up to a character of Stops (left in S) or of Separators
// (removed); the token and the rest of S are trimmed of blanks.
std::string GetToken(std::string& S, const std::string& Separators, const std::string& Stops = {});
// From the 1-based character position Pos: skips separators, collects up to the next separator or
// stop, skips the separators after it. A stop character where a token would begin is a token of
// its own, so a caller's loop always advances.
std::string GetWideToken(int& Pos, const std::string& S, const std::string& Separators, const std::string& Stops = {});
