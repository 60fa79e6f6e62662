/*
 * Keeps the program-wide lists that the scene code shares (streamable classes by category,
 * registered scenes, the current translation) and builds components from text or binary streams.
 * Text is first converted to binary; the root object's class name is then looked up among the
 * registered classes, and the new object is filled from the same stream. A change of language
 * refreshes the scenes twice, first with the old table read backwards to bring the original texts
 * back, then with the new table. TvgLang holds one string list for each language and hands the
 * chosen one to that switch. Two tokenizers for text stand at the end.
 */
#include "vg_registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "vg_animations.h"
#include "vg_bitmap.h"
#include "vg_bounds.h"
#include "vg_brush.h"
#include "vg_font.h"
#include "vg_object.h"
#include "vg_path.h"
#include "vg_streams.h"

// ---------------------------------------------------------------- classes

namespace {
// A static inside a function is built at its first use, so a class can be registered from another
// unit's static initializer whatever the order of initialization.
std::vector<std::pair<std::string, const TClassInfo*>>& Categories() {
    static std::vector<std::pair<std::string, const TClassInfo*>> list;
    return list;
}

// Folds only A to Z, whatever the locale; the bytes of a multibyte UTF-8 character pass unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}
}  // namespace

const std::vector<std::pair<std::string, const TClassInfo*>>& ObjectClassCategories() { return Categories(); }

// Each class goes to the front and the stable sort keeps equal categories in that order, so within
// a category the class registered last comes first: {A, B} under one category is listed as B, A.
// Categories compare without regard to ASCII case. Null entries are skipped, but a class
// registered twice is listed twice.
void RegisterObjectClasses(const std::string& Category, const std::vector<const TClassInfo*>& Classes) {
    auto& list = Categories();
    for (const TClassInfo* c : Classes) {
        if (!c) continue;
        list.insert(list.begin(), {Category, c});
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return Lower(a.first) < Lower(b.first); });
        RegisterClass(*c);
    }
}

void vgRegisterSceneClasses() {
    static bool done = false;
    if (done) return;
    // Set before the work, so that a nested call returns at once. The guard also keeps the list
    // free of second entries, which RegisterObjectClasses would accept.
    done = true;
    // With the object classes, the drawing model's persistent classes that streams may name.
    RegisterObjectClasses(
        "", {&TvgObject::StaticClassInfo(), &TvgLang::StaticClassInfo(), &TvgBounds::StaticClassInfo(),
             &TvgPosition::StaticClassInfo(), &TvgTransform::StaticClassInfo(), &TvgGradient::StaticClassInfo(),
             &TvgGradientPoint::StaticClassInfo(), &TvgBrush::StaticClassInfo(), &TvgBrushBitmap::StaticClassInfo(),
             &TvgBrushResource::StaticClassInfo(), &TvgVisual::StaticClassInfo(), &TvgFont::StaticClassInfo(),
             &TvgBitmap::StaticClassInfo(), &TvgPathData::StaticClassInfo(), &TvgWideStringList::StaticClassInfo()});
    vgRegisterAnimationClasses();
}

// ---------------------------------------------------------------- objects from streams

// A name read that is taken in its owner fails to set, and the read goes on with the object unnamed.
static void ReadObject(TComponent* AObject, TStream* Stream, const TStreamObject* Tree, bool KeepNames,
                       TStreamReadMemo* Memo = nullptr) {
    if (!AObject) return;
    bool wasDesigning = AObject->IsDesigning();
    // The object counts as being designed while it is read. An object that already was in that
    // state keeps it afterwards; otherwise the state is taken back on both ways out, normal and by
    // exception.
    if (!wasDesigning) AObject->SetDesigning(true, false);
    TComponentReader reader;
    // Clearing the name here leaves the object unnamed, so one description can be read many times
    // under one owner without name clashes.
    if (!KeepNames) reader.OnSetName = [](std::string& name) { name.clear(); };
    // An error reported here is marked as handled, so one bad property does not end the read.
    // Failures that still come out as exceptions go through the catch below to the caller.
    reader.OnError = [](const std::string&, bool& handled) { handled = true; };
    try {
        if (Tree && Memo)
            reader.ReadInto(*Tree, *AObject, *Memo);
        else if (Tree)
            reader.ReadInto(*Tree, *AObject);
        else
            reader.ReadRootComponent(*Stream, *AObject);
    } catch (...) {
        if (!wasDesigning) AObject->SetDesigning(false, false);
        throw;
    }
    if (!wasDesigning) AObject->SetDesigning(false, false);
}

void ReadObjectUnnamed(TComponent* AObject, TStream& Stream) { ReadObject(AObject, &Stream, nullptr, false); }

void ReadObjectUnnamed(TComponent* AObject, const TStreamObject& Tree) { ReadObject(AObject, nullptr, &Tree, false); }

void ReadObjectUnnamed(TComponent* AObject, const TStreamObject& Tree, TStreamReadMemo& Memo) {
    ReadObject(AObject, nullptr, &Tree, false, &Memo);
}

// The class of the root object of a binary stream, from the stream's position; the position is
// left where it was.
static const TClassInfo* RootClass(TStream& bin) {
    int64_t start = bin.Position();
    TReader r(bin);
    r.ReadSignature();
    uint8_t first = uint8_t(r.NextValue());
    // A first byte with its high four bits set is a flags prefix before the class name, not the
    // length of the name. It has to be consumed, together with the position number that follows
    // when ffChildPos is set, or the name would be read from the wrong place.
    if ((first & 0xF0) == 0xF0) {
        r.ReadValue();
        if (first & ffChildPos) r.ReadInteger();
    }
    std::string name = r.ReadStr();
    // The caller reads the whole object from the same stream next, so the signature and header
    // must be ahead of it again.
    bin.SetPosition(start);
    const TClassInfo* cls = GetClass(name);
    if (!cls || !cls->CanCreate() || !cls->InheritsFrom(TComponent::StaticClassInfo())) return nullptr;
    return cls;
}

// Returns nullptr on failure, with the reason in Error where one is known. Exceptions from reading
// the header are not caught here but by the callers; those from reading the object are caught, and
// the half-read object is deleted.
static TComponent* CreateAndRead(TComponent* Owner, TStream& bin, std::string* Error = nullptr,
                                 bool KeepNames = false) {
    // Must come before RootClass, which finds the class by its registered name.
    vgRegisterSceneClasses();
    const TClassInfo* cls = RootClass(bin);
    if (!cls) {
        if (Error) *Error = "the root object's class is not registered or is not a component";
        return nullptr;
    }
    std::unique_ptr<TPersistent> made(cls->Create(Owner));
    auto* c = dynamic_cast<TComponent*>(made.get());
    if (!c) return nullptr;
    // The read may free the object. The weak reference then gives nullptr, so the deletes below do
    // nothing and the final return does not hand out a dead pointer.
    TWeakRef<TComponent> weak(c);
    made.release();
    try {
        ReadObject(c, &bin, nullptr, KeepNames);
    } catch (const std::exception& e) {
        if (Error) *Error = e.what();
        delete weak.Get();  // also takes it out of its owner
        return nullptr;
    } catch (...) {
        delete weak.Get();
        return nullptr;
    }
    return weak.Get();
}

// Error is emptied first, so it never keeps a message from an earlier call. The converted stream
// must be rewound, since the conversion leaves its position at the end.
static TComponent* CreateFromText(TComponent* Owner, TStream& Stream, std::string& Error, bool KeepNames) {
    Error.clear();
    try {
        TMemoryStream bin;
        ObjectTextToBinary(Stream, bin);
        bin.SetPosition(0);
        return CreateAndRead(Owner, bin, &Error, KeepNames);
    } catch (const std::exception& e) {
        Error = e.what();
        return nullptr;
    }
}

TComponent* CreateObjectFromTextStream(TComponent* Owner, TStream& Stream, std::string& Error) {
    return CreateFromText(Owner, Stream, Error, false);
}

TComponent* CreateObjectFromTextStream(TComponent* Owner, TStream& Stream) {
    std::string error;
    return CreateFromText(Owner, Stream, error, false);
}

TComponent* CreateNamedObjectFromTextStream(TComponent* Owner, TStream& Stream, std::string& Error) {
    return CreateFromText(Owner, Stream, Error, true);
}

TComponent* CreateObjectFromBinStream(TComponent* Owner, TStream& Stream) {
    try {
        return CreateAndRead(Owner, Stream);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Fills an existing object instead of creating one. The text is converted before Instance is
// checked, so the stream is consumed even for a null Instance. On failure the result is nullptr,
// but Instance is not deleted and may keep the properties read so far.
TComponent* LoadObjectFromTextStream(TComponent* Instance, TStream& Stream) {
    try {
        TMemoryStream bin;
        ObjectTextToBinary(Stream, bin);
        bin.SetPosition(0);
        if (!Instance) return nullptr;
        ReadObjectUnnamed(Instance, bin);
        return Instance;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// ---------------------------------------------------------------- scenes

namespace {
std::vector<IvgScene*>& Scenes() {
    static std::vector<IvgScene*> list;
    return list;
}
}  // namespace

// Null and repeated scenes are ignored, so one UnregisterScene is enough however often a scene was
// registered. The list does not own the scenes: each must be unregistered before it dies, or
// UpdateAllScenes would call into freed memory.
void RegisterScene(IvgScene* Scene) {
    auto& l = Scenes();
    if (Scene && std::find(l.begin(), l.end(), Scene) == l.end()) l.push_back(Scene);
}

void UnregisterScene(IvgScene* Scene) {
    auto& l = Scenes();
    l.erase(std::remove(l.begin(), l.end(), Scene), l.end());
}

const std::vector<IvgScene*>& AllScenes() { return Scenes(); }

void UpdateAllScenes() {
    // A scene may go away while the styles are re-applied: walk a copy, skipping the gone.
    std::vector<IvgScene*> copy = Scenes();
    for (IvgScene* s : copy)
        if (std::find(Scenes().begin(), Scenes().end(), s) != Scenes().end()) s->UpdateResource();
}

// ---------------------------------------------------------------- translation

namespace {
struct LangState {
    std::unique_ptr<TvgWideStringList> table;
    std::unique_ptr<TvgWideStringList> collected;
    bool resetting = false;
    TvgTranslateProc proc;
    // Per object and property: the original text and the translation shown for it.
    std::map<std::pair<const void*, std::string>, std::pair<std::string, std::string>> originals;
};
LangState& Lang() {
    static LangState s;
    return s;
}

std::unique_ptr<TvgWideStringList> SortedCaseSensitive() {
    auto l = std::make_unique<TvgWideStringList>();
    l->SetSorted(true);
    l->SetCaseSensitive(true);
    return l;
}
}  // namespace

const TvgWideStringList* LangTable() { return Lang().table.get(); }
const TvgWideStringList* LangCollected() { return Lang().collected.get(); }
bool LangResetting() { return Lang().resetting; }
void SetTranslateProc(TvgTranslateProc Proc) { Lang().proc = std::move(Proc); }

// A translate hook takes over completely: with one set, neither the collecting nor the table is
// reached. Otherwise the text is collected and looked up, from name to value normally and from
// value to name while resetting. A text without an entry, or with an empty one, comes back
// unchanged.
std::string Translate(const std::string& Text) {
    if (Text.empty()) return {};
    LangState& s = Lang();
    if (s.proc) {
        // Asked once a text: a hook that counts or logs its calls sees each text once.
        std::string answer;
        s.proc(Text, answer);
        return answer.empty() ? Text : answer;
    }
    if (s.collected) s.collected->Add(Text);
    if (!s.table) return Text;
    std::string result;
    if (!s.resetting) {
        result = s.table->GetValue(Text);
    } else {
        int i = s.table->IndexOfValue(Text);
        if (i >= 0) result = s.table->GetName(i);
    }
    return result.empty() ? Text : result;
}

void TranslateText(const std::string& Text, std::string& Result) { Result = Translate(Text); }

// Remembers what each property showed, which the table alone cannot tell when two originals share
// one translation. Example: "Open" gives "Öffnen" and the pair is stored; a second call with
// "Öffnen" returns it unchanged; during a reset the same call returns "Open" and drops the pair.
std::string Translate(const std::string& Text, const void* Owner, const std::string& Property) {
    LangState& s = Lang();
    const auto key = std::make_pair(Owner, Property);
    const auto kept = s.originals.find(key);
    if (s.resetting && !s.proc) {
        // Back to the original this property had, not to whichever original maps to the text.
        if (kept != s.originals.end() && kept->second.second == Text) {
            std::string original = kept->second.first;
            s.originals.erase(kept);
            return original;
        }
        return Text;  // never translated here, or set from code since
    }
    // The text shown is already this property's translation: it stays (a style applied again).
    if (kept != s.originals.end() && kept->second.second == Text && !s.resetting) return Text;
    std::string result = Translate(Text);
    if (result != Text)
        s.originals[key] = {Text, result};
    else if (kept != s.originals.end())
        s.originals.erase(kept);  // a new text of its own, set from code
    return result;
}

// Keys sort by owner first, so an owner's entries stand together from the lower bound on, and the
// walk ends at the first key of another owner. Entries left behind for a freed object could be
// taken for those of a new one at the same address.
void ForgetTranslations(const void* Owner) {
    auto& originals = Lang().originals;
    for (auto it = originals.lower_bound({Owner, std::string()}); it != originals.end() && it->first.first == Owner;)
        it = originals.erase(it);
}

void ResetLang() {
    LangState& s = Lang();
    if (!s.table) return;
    // The table must outlive this refresh, because Translate searches it backwards while resetting
    // is on. Only afterwards may the table and the remembered originals go; an exception clears
    // the same state before it travels on.
    s.resetting = true;
    try {
        UpdateAllScenes();
    } catch (...) {
        s.resetting = false;
        s.table.reset();
        s.originals.clear();
        throw;
    }
    s.resetting = false;
    s.table.reset();
    s.originals.clear();
}

void LoadLangFromStrings(const TvgWideStrings* Strings) {
    // A null list leaves the current language as it is. Otherwise the old one is undone first,
    // because the new table is keyed by the original texts and would not find those already
    // translated.
    if (!Strings) return;
    ResetLang();
    LangState& s = Lang();
    if (!s.table) s.table = SortedCaseSensitive();
    s.table->Assign(*Strings);
    UpdateAllScenes();
}

void LoadLangFromFile(const std::string& FileName) {
    std::error_code ec;
    // Checked before the reset, so a missing file leaves the current language in place. The error
    // code overload keeps the check itself from throwing.
    if (!std::filesystem::is_regular_file(FileName, ec)) return;
    ResetLang();
    LangState& s = Lang();
    if (!s.table) s.table = SortedCaseSensitive();
    s.table->LoadFromFile(FileName);
    UpdateAllScenes();
}

void CollectLangStart() {
    // Texts must be back to their originals first, or translations would be collected as source
    // texts. A collection already running goes on with its list.
    ResetLang();
    if (!Lang().collected) Lang().collected = SortedCaseSensitive();
}

// Frees the list, so a pointer taken from LangCollected is dead after this; what was collected has
// to be copied before.
void CollectLangStop() { Lang().collected.reset(); }

// The first variable that is set and not empty decides, in the order LC_ALL, LC_MESSAGES, LANG.
// "de_DE.UTF-8" gives "de"; "C.UTF-8", "POSIX" or no value at all gives "en".
std::string vgUserLanguage() {
    const char* value = nullptr;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            value = v;
            break;
        }
    }
    std::string s = value ? value : "";
    if (s.empty() || s == "C" || s.rfind("C.", 0) == 0 || s == "POSIX") return "en";
    return Lower(s.substr(0, 2));
}

// ---------------------------------------------------------------- TvgLang

const TClassInfo& TvgLang::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgLang", &TComponent::StaticClassInfo(), TComponent::Factory<TvgLang>());
        c.AddProperty<TvgLang>(
            "AutoSelect", TPropKind::Boolean, [](const TvgLang& o) { return o.AutoSelect; },
            [](TvgLang& o, const TVariant& v) { o.AutoSelect = v.ToBool(); }, true);
        c.AddProperty<TvgLang>(
            "FileName", TPropKind::String, [](const TvgLang& o) { return o.FileName; },
            [](TvgLang& o, const TVariant& v) { o.FileName = v.ToString(); }, "");
        // Reading goes through SetLang, which only stores the value while the component is
        // loading; Loaded applies it once the languages are there.
        c.AddProperty<TvgLang>(
            "Lang", TPropKind::String, [](const TvgLang& o) { return o.Lang(); },
            [](TvgLang& o, const TVariant& v) { o.SetLang(v.ToString()); }, "");
        c.AddProperty<TvgLang>(
            "StoreInForm", TPropKind::Boolean, [](const TvgLang& o) { return o.StoreInForm; },
            [](TvgLang& o, const TVariant& v) { o.StoreInForm = v.ToBool(); }, true);
        return c;
    }();
    return info;
}

TvgLang::TvgLang(TComponent* AOwner)
    : TComponent(AOwner),
      FResources(std::make_unique<TvgWideStringList>()),
      FOriginal(std::make_unique<TvgWideStringList>()) {}

TvgLang::~TvgLang() { ClearLanguages(); }

// The lists hang on the string entries as untyped pointers, so they must be deleted through their
// real type. Each slot is cleared to leave no dangling pointer; the names themselves stay.
void TvgLang::ClearLanguages() {
    for (int i = 0; i < FResources->Count(); ++i) {
        delete static_cast<TvgWideStringList*>(FResources->GetObject(i));  // the container owns each language
        FResources->PutObject(i, nullptr);
    }
}

// A language that already exists keeps its list and contents. A new one gets an empty list, owned
// by the container from the release on.
void TvgLang::AddLang(const std::string& AName) {
    if (FResources->IndexOf(AName) >= 0) return;
    FResources->AddObject(AName, SortedCaseSensitive().release());
}

// The list returned stays owned by this component; an unknown name gives nullptr.
TvgWideStringList* TvgLang::GetLangStr(const std::string& Index) {
    int i = FResources->IndexOf(Index);
    return i < 0 ? nullptr : static_cast<TvgWideStringList*>(FResources->GetObject(i));
}

void TvgLang::SetLang(const std::string& Value) {
    FLang = Value;
    if (IsLoading()) return;
    // "en" stands for the untranslated texts and needs no list. For any other name without a list,
    // GetLangStr gives nullptr and the translation shown does not change, though FLang already
    // holds the new name.
    if (Value == "en")
        ResetLang();
    else
        LoadLangFromStrings(GetLangStr(Value));
}

namespace {
// Writes the number of UTF-16 units, then the units, low byte first on every machine. "Ä" becomes
// 01 00 00 00 C4 00; a character outside the basic plane counts as two units.
void WriteWideText(TStream& s, const std::string& text) {
    std::u16string w = vgUtf8ToUtf16(text);
    int32_t n = int32_t(w.size());
    uint8_t b[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    s.WriteBuffer(b, 4);
    for (char16_t u : w) {
        uint8_t c[2] = {uint8_t(u), uint8_t(u >> 8)};
        s.WriteBuffer(c, 2);
    }
}

int32_t ReadInt32(TStream& s) {
    uint8_t b[4];
    s.ReadBuffer(b, 4);
    // Widened to unsigned before shifting, since a high byte of 0x80 or more would overflow a
    // signed int. The result can be negative, which the callers check.
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// A count is checked against what the stream still holds before anything is allocated.
std::string ReadWideText(TStream& s) {
    int32_t n = ReadInt32(s);
    // Computed in 64 bits, because doubling a large count would overflow 32. A count of 10 needs
    // 20 more bytes in the stream.
    if (n < 0 || int64_t(n) * 2 > s.Size() - s.Position()) throw EReadError("Stream read error");
    std::u16string w(size_t(n), u'\0');
    for (char16_t& u : w) {
        uint8_t c[2];
        s.ReadBuffer(c, 2);
        u = char16_t(c[0] | c[1] << 8);
    }
    return vgUtf16ToUtf8(w);
}
}  // namespace

void TvgLang::SaveToStream(TStream& S) {
    WriteWideText(S, FOriginal->GetTextStr());
    int32_t n = FResources->Count();
    uint8_t b[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    S.WriteBuffer(b, 4);
    for (int i = 0; i < n; ++i) {
        WriteWideText(S, FResources->Get(i));
        auto* list = static_cast<TvgWideStringList*>(FResources->GetObject(i));
        // An entry without a list is written as an empty text, so that names and texts stay in
        // pairs for LoadFromStream.
        WriteWideText(S, list ? list->GetTextStr() : std::string());
    }
}

void TvgLang::LoadFromStream(TStream& S) {
    std::string original = ReadWideText(S);
    int32_t n = ReadInt32(S);
    // Each language takes at least its two counts.
    if (n < 0 || int64_t(n) * 8 > S.Size() - S.Position()) throw EReadError("Stream read error");
    std::vector<std::pair<std::string, std::string>> langs;
    for (int32_t i = 0; i < n; ++i) {
        std::string code = ReadWideText(S);
        std::string text = ReadWideText(S);
        langs.emplace_back(std::move(code), std::move(text));
    }
    // Only a stream read whole changes the container.
    FOriginal->SetTextStr(original);
    for (auto& [code, text] : langs) {
        // AddLang makes sure there is a list to fill. Loading merges: a language already present
        // gets the new text, others not in the stream stay, and of two equal names in the stream
        // the later wins.
        AddLang(code);
        GetLangStr(code)->SetTextStr(text);
    }
}

// A missing file is ignored, while a damaged one throws EReadError. The languages are only stored;
// showing one takes SetLang or Loaded.
void TvgLang::LoadFromFile(const std::string& AFileName) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(AFileName, ec)) return;
    TFileStream f(AFileName, TFileStream::fmOpenRead);
    LoadFromStream(f);
}

void TvgLang::SaveToFile(const std::string& AFileName) {
    TFileStream f(AFileName, TFileStream::fmCreate);
    SaveToStream(f);
}

// The languages travel as one binary block in the format of SaveToStream, offered for writing only
// when StoreInForm is on and there is at least one language.
void TvgLang::DefineProperties(TFiler& filer) {
    filer.DefineBinaryProperty(
        "ResourcesBin",
        [this](const TBytes& b) {
            TMemoryStream m(b);
            LoadFromStream(m);
        },
        [this] {
            TMemoryStream m;
            SaveToStream(m);
            return m.Bytes();
        },
        StoreInForm && FResources->Count() > 0);
}

void TvgLang::Loaded() {
    TComponent::Loaded();
    if (!FileName.empty()) {
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        // A relative FileName is taken from the program's directory, not the current one; joining
        // with an absolute FileName yields that path alone. If the link cannot be read, the name
        // is used as it stands.
        std::filesystem::path file = ec ? std::filesystem::path(FileName) : exe.parent_path() / FileName;
        if (std::filesystem::is_regular_file(file, ec)) LoadFromFile(file.string());
    }
    // Replaces a language read from the stream. This comes after the file is loaded, so that its
    // languages can be chosen too.
    if (AutoSelect) FLang = vgUserLanguage();
    if (!FLang.empty()) LoadLangFromStrings(GetLangStr(FLang));
}

// ---------------------------------------------------------------- tokenizers

static std::string TrimBlanks(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Takes the first token off S. A separator is consumed, a stop stays in S, and a character in both
// sets acts as a stop. With "," and ";", "a, b;c" gives "a" and leaves "b;c", then gives "b" and
// leaves ";c". A further call returns an empty token and leaves S as it is, so the caller must
// remove the stop itself.
std::string GetToken(std::string& S, const std::string& Separators, const std::string& Stops) {
    std::string token;
    size_t i = 0;
    for (; i < S.size(); ++i) {
        char c = S[i];
        if (Stops.find(c) != std::string::npos) break;
        if (Separators.find(c) != std::string::npos) {
            ++i;
            break;
        }
        token += c;
    }
    S = TrimBlanks(S.substr(i));
    return TrimBlanks(token);
}

// Pos is 1-based and counts whole characters, not bytes. Separators around a token are skipped,
// and a stop is a token of its own. With separators ", " and stop ";", "a, b;c" gives "a", "b",
// ";", "c" while Pos goes 1, 4, 5, 6, 7. At the end the token is empty and Pos is the length plus
// one.
std::string GetWideToken(int& Pos, const std::string& S, const std::string& Separators, const std::string& Stops) {
    std::u32string s, sep, stop;
    auto decode = [](const std::string& in) {
        std::u16string w = vgUtf8ToUtf16(in);
        std::u32string out;
        for (size_t i = 0; i < w.size(); ++i) {
            char32_t u = w[i];
            // Joins a surrogate pair into one character, so that it takes one position: D83D DE00
            // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < w.size()) u = 0x10000 + ((u - 0xD800) << 10) + (w[++i] - 0xDC00);
            out += u;
        }
        return out;
    };
    s = decode(S);
    sep = decode(Separators);
    stop = decode(Stops);
    auto isSep = [&](size_t i) { return sep.find(s[i]) != std::u32string::npos; };
    auto isStop = [&](size_t i) { return stop.find(s[i]) != std::u32string::npos; };
    size_t i = Pos < 1 ? 0 : size_t(Pos - 1);
    while (i < s.size() && isSep(i)) ++i;
    std::u32string token;
    if (i < s.size() && isStop(i)) {
        token += s[i++];
    } else {
        while (i < s.size() && !isSep(i) && !isStop(i)) token += s[i++];
    }
    while (i < s.size() && isSep(i)) ++i;
    Pos = int(i) + 1;
    std::string out;
    for (char32_t c : token) {
        std::u16string w;
        if (c >= 0x10000) {
            // Splits the character into its pair again. Both halves go into one string before the
            // conversion, as neither half alone is valid UTF-16.
            w += char16_t(0xD800 + ((c - 0x10000) >> 10));
            w += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            w += char16_t(c);
        }
        out += vgUtf16ToUtf8(w);
    }
    return out;
}
