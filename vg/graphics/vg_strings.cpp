/*
 * Holds lists of UTF-8 strings, with the text conversions and the comparison they rest on.
 * TvgWideStrings builds name=value access, line text, comma text and stream transfer out of a few
 * primitives such as Get, GetCount, Insert and Delete; TvgWideStringList stores the items and has
 * its own, more direct forms of many of these. Loading turns bytes into UTF-8 and splits them into
 * items in SetTextStr; saving joins the items again. BeginUpdate and EndUpdate must pair up, as
 * they fold many edits into one notification before and one after. A list sorted by text must stay
 * in CompareStrings order, or its binary search fails.
 */
#include "vg_strings.h"

#include <algorithm>

#include "vg_types.h"

namespace {

// ---- UTF-8 and UTF-16

// Decodes one code point at s[i] and advances i; a malformed byte decodes as U+FFFD.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The last continuation byte would stand at i + extra, so that index must lie inside the text.
    if (i + extra >= s.size()) {  // cut short
        ++i;
        return 0xFFFD;
    }
    // A broken sequence uses up its first byte only, so the byte that broke it is decoded again by
    // itself: E2 41 42 gives U+FFFD, then "A" and "B".
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = cp << 6 | (cc & 0x3F);
    }
    // Refuses a code point written with more bytes than it needs, surrogates, and values past the
    // Unicode range. C0 80 would decode to 0, which is below the minimum 0x80 for two bytes.
    static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return cp;
}

// The inverse of DecodeUtf8 for a single code point: U+20AC falls below 0x10000 and becomes E2 82
// AC. The value is not checked here, so callers replace lone surrogates first.
void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t before = i;
        // U+FFFD may also stand in the text itself, as EF BF BD; only when those bytes are not
        // there does it mean a decoding failure.
        if (DecodeUtf8(s, i) == 0xFFFD && !(s.substr(before, 3) == "\xEF\xBF\xBD")) return false;
    }
    return true;
}

// 8-bit text that is not UTF-8 is taken as Windows-1252, the usual 8-bit code page of such files.
std::string Cp1252ToUtf8(std::string_view s) {
    static const char16_t high[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
    };
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Only bytes 0x80 to 0x9F need the table. Any other byte is its own code point, so 0xE9
        // becomes U+00E9.
        EncodeUtf8(c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c, out);
    }
    return out;
}

// ---- case folding for comparisons

char32_t Fold(char32_t c) {
    // Folds one character to one character, for ASCII, Latin, Greek and Cyrillic capitals in the
    // ranges below; anything else comes back unchanged and so compares by its code point.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no small form.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c == 0x130 ? U'i' : c;
        if (c == 0x178) return 0xFF;
        // In this block a capital and its small letter are neighbours, but which of them is even
        // changes: 0x100 folds to 0x101, while in these two ranges the capital is odd and 0x139
        // folds to 0x13A.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper) return (c & 1) ? c + 1 : c;
        return (c & 1) ? c : c + 1;
    }
    // 0x3A2 is an unassigned gap between the Greek capitals.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    // This Cyrillic row lies 80 below its small letters: 0x401 folds to 0x451.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// True for whatever folding leaves alone, so digits and signs count as lower too.
bool IsLower(char32_t c) { return Fold(c) == c; }

// ---- small helpers

std::u16string ReadUtf16(const TBytes& bytes, size_t from, bool bigEndian) {
    std::u16string s;
    // The subtraction is unsigned, so from must not exceed the size; the loaders pass 2 only after
    // finding two bytes.
    s.reserve((bytes.size() - from) / 2);
    // An odd byte at the end is dropped.
    for (size_t i = from; i + 1 < bytes.size(); i += 2)
        s += bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1]) : char16_t(bytes[i] | bytes[i + 1] << 8);
    return s;
}

size_t FirstCodePointSize(std::string_view s) {
    // The size is in bytes, for use with substr; a malformed first byte counts as one.
    if (s.empty()) return 0;
    size_t i = 0;
    DecodeUtf8(s, i);
    return i;
}

bool NeedsQuotes(const std::string& s) {
    for (char ch : s) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
        // would pass for blanks. An empty text gives false; GetCommaText handles that case itself.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c == '"' || c == ',') return true;
    }
    return false;
}

}  // namespace

std::u16string vgUtf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input, as no UTF-8 byte gives more than one UTF-16 unit.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char32_t cp = DecodeUtf8(s, i);
        // Above 0xFFFF the character is split into a surrogate pair: U+1F600 less 0x10000 is
        // 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string vgUtf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate is joined only with a low one right after it. Otherwise it becomes
        // U+FFFD and the next unit is read on its own.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        EncodeUtf8(cp, out);
    }
    return out;
}

int vgCompareWideText(std::string_view S1, std::string_view S2, bool CaseSensitive) {
    // The first pair that differs only by case, kept until the end: a difference of letters
    // further on outweighs it. The small letter sorts first, so "aB" comes before "Ab", and the
    // second pair no longer counts.
    int tie = 0;
    // Equal bytes decode to equal characters: skip them (a sorted list's neighbours share most of
    // their text), back to a byte that starts a character in both texts.
    size_t same = 0;
    const size_t shorter = std::min(S1.size(), S2.size());
    while (same < shorter && S1[same] == S2[same]) ++same;
    if (same < shorter) {
        // The first difference between two ASCII characters neither of them a letter (a list's
        // numbered texts): folding leaves both as they are, and no case tie came before.
        const auto a = static_cast<unsigned char>(S1[same]), b = static_cast<unsigned char>(S2[same]);
        auto letter = [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
        if (a < 0x80 && b < 0x80 && !letter(a) && !letter(b)) return a < b ? -1 : 1;
    }
    // The first differing byte may lie inside a character: for C3 A9 against C3 A8 the count of
    // equal bytes is 1, and stepping back to 0 lets both be decoded whole.
    auto continues = [](std::string_view s, size_t k) {
        return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
    };
    while (same > 0 && (continues(S1, same) || continues(S2, same))) --same;
    size_t i = same, j = same;
    while (i < S1.size() && j < S2.size()) {
        const char32_t a = DecodeUtf8(S1, i), b = DecodeUtf8(S2, j);
        const char32_t fa = Fold(a), fb = Fold(b);
        if (fa != fb) return fa < fb ? -1 : 1;
        if (tie == 0 && a != b) tie = IsLower(a) ? -1 : (IsLower(b) ? 1 : (a < b ? -1 : 1));
    }
    // Equal up to the end of one text: the longer one sorts after it.
    if (i < S1.size()) return 1;
    if (j < S2.size()) return -1;
    // Without case sensitivity, texts that differ only in case count as equal, and so as
    // duplicates in a sorted list.
    return CaseSensitive ? tie : 0;
}

// ---- TvgWideStrings

const TClassInfo& TvgWideStrings::StaticClassInfo() {
    // Given no factory, so this class cannot be created by name. It publishes no properties
    // either: the texts travel through DefineProperties.
    static const TClassInfo info("TvgWideStrings", &TPersistent::StaticClassInfo());
    return info;
}

TvgWideStrings::~TvgWideStrings() = default;

// Does nothing here, so code that calls it must not count on being stopped: the index checks
// further down return a default or leave the list alone afterwards.
void TvgWideStrings::Error(const std::string&, int) const {}

int TvgWideStrings::CompareStrings(const std::string& S1, const std::string& S2) const {
    // The base compares too, so that IndexOf in a list without its own rule finds the right text.
    return vgCompareWideText(S1, S2, FCaseSensitive);
}

int TvgWideStrings::GetCapacity() const { return GetCount(); }
// The base stores no objects. The methods below still pass them along, so the same code serves
// lists with and without them.
void* TvgWideStrings::GetObject(int) const { return nullptr; }
void TvgWideStrings::PutObject(int, void*) {}
void TvgWideStrings::SetCapacity(int) {}
void TvgWideStrings::SetUpdateState(bool) {}
void TvgWideStrings::Sort() {}
void TvgWideStrings::Delete(int) {}
void TvgWideStrings::Clear() {}

void TvgWideStrings::Put(int Index, const std::string& S) {
    // The object must be fetched before Delete removes the item it belongs to.
    void* object = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, object);
}

int TvgWideStrings::Add(const std::string& S) {
    const int index = GetCount();
    Insert(index, S);
    return index;
}

int TvgWideStrings::AddObject(const std::string& S, void* AObject) {
    // The object goes to the index that Add reports, not to the end: a sorted list may put the
    // text in the middle, or with dupIgnore give the index of an equal text already there.
    const int index = Add(S);
    PutObject(index, AObject);
    return index;
}

void TvgWideStrings::InsertObject(int Index, const std::string& S, void* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TvgWideStrings::AddStrings(const TvgWideStrings& Strings) {
    // The bracket makes the whole copy one change for listeners instead of several for each item.
    BeginUpdate();
    for (int i = 0; i < Strings.GetCount(); ++i) AddObject(Strings.Get(i), Strings.GetObject(i));
    EndUpdate();
}

void TvgWideStrings::Exchange(int Index1, int Index2) {
    BeginUpdate();
    // The first item's text and object are saved because the next Put overwrites them.
    const std::string s = Get(Index1);
    void* o = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s);
    PutObject(Index2, o);
    EndUpdate();
}

// Goes through CompareStrings, so case matters only as far as the list's setting says. Gives the
// first match, or -1.
int TvgWideStrings::IndexOf(const std::string& S) const {
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(Get(i), S) == 0) return i;
    return -1;
}

int TvgWideStrings::IndexOfName(const std::string& Name) const {
    for (int i = 0; i < GetCount(); ++i) {
        const std::string s = Get(i);
        const size_t eq = s.find('=');
        // The name ends at the first "=". An item without one has no name and is passed over, even
        // when its whole text equals Name.
        if (eq != std::string::npos && CompareStrings(s.substr(0, eq), Name) == 0) return i;
    }
    return -1;
}

int TvgWideStrings::IndexOfValue(const std::string& Value) const {
    for (int i = 0; i < GetCount(); ++i) {
        const std::string s = Get(i);
        const size_t eq = s.find('=');
        // Later "=" signs belong to the value: "a=b=c" has the value "b=c".
        if (eq != std::string::npos && CompareStrings(s.substr(eq + 1), Value) == 0) return i;
    }
    return -1;
}

int TvgWideStrings::IndexOfObject(const void* AObject) const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

void TvgWideStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    BeginUpdate();
    const std::string s = Get(CurIndex);
    void* o = GetObject(CurIndex);
    // NewIndex counts in the list after this removal: moving item 0 of a, b, c to 2 leaves b, c
    // and then gives b, c, a.
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
    EndUpdate();
}

std::string TvgWideStrings::GetName(int Index) const {
    const std::string s = Get(Index);
    const size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TvgWideStrings::GetValue(const std::string& Name) const {
    const int i = IndexOfName(Name);
    // A missing name gives the same empty text as a name with nothing after its "=".
    if (i < 0) return {};
    // After the item's own "=": a name equal ignoring case may differ in its byte length.
    const std::string s = Get(i);
    return s.substr(s.find('=') + 1);
}

// An empty value removes the item, so this method never stores "name=". A new name first gets an
// empty item, which Put then fills; an existing item takes the spelling of Name given here.
void TvgWideStrings::SetValue(const std::string& Name, const std::string& Value) {
    int i = IndexOfName(Name);
    if (!Value.empty()) {
        if (i < 0) i = Add("");
        Put(i, Name + "=" + Value);
    } else if (i >= 0) {
        Delete(i);
    }
}

std::string TvgWideStrings::GetValueFromIndex(int Index) const {
    // Answered here so that a negative index, such as a failed search returns, never reaches Get
    // and its error.
    if (Index < 0) return {};
    const std::string s = Get(Index);
    const size_t eq = s.find('=');
    // Without "=" the name is empty and the value starts after the first character.
    const size_t from = eq != std::string::npos ? eq + 1 : FirstCodePointSize(s);
    return s.substr(std::min(from, s.size()));
}

void TvgWideStrings::SetValueFromIndex(int Index, const std::string& Value) {
    if (!Value.empty()) {
        if (Index < 0) Index = Add("");
        // An item without "=" has no name, so its old text is lost: "abc" set to "x" becomes "=x".
        // An index below 0 adds an item, which likewise gets an empty name.
        Put(Index, GetName(Index) + "=" + Value);
    } else if (Index >= 0) {
        Delete(Index);
    }
}

std::string TvgWideStrings::GetTextStr() const {
    std::string out;
    for (int i = 0; i < GetCount(); ++i) {
        out += Get(i);
        // The last item gets its break too, so a trailing empty item survives a round trip through
        // SetTextStr. An item that contains a break itself comes back as several.
        out += "\r\n";
    }
    return out;
}

void TvgWideStrings::SetTextStr(std::string_view Value) {
    BeginUpdate();
    Clear();
    size_t start = 0, i = 0;
    while (i < Value.size()) {
        const char c = Value[i];
        // The size in bytes of the break at i, or 0 when there is none. CR LF is a single break,
        // while LF CR is two and gives an empty item between them. The two Unicode separators take
        // three bytes each in UTF-8.
        size_t breakSize = 0;
        if (c == '\0' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
            breakSize = (c == '\r' && i + 1 < Value.size() && Value[i + 1] == '\n') ? 2 : 1;
        else if (Value.substr(i, 3) == "\u2028" || Value.substr(i, 3) == "\u2029")
            breakSize = 3;
        if (breakSize == 0) {
            ++i;
            continue;
        }
        Add(std::string(Value.substr(start, i - start)));
        i += breakSize;
        start = i;
    }
    // A final break starts no further item: "a" with one CR LF gives one item, with two it gives
    // "a" and an empty one.
    if (start < Value.size()) Add(std::string(Value.substr(start)));
    EndUpdate();
}

void TvgWideStrings::SetText(const char16_t* Text) {
    // A null pointer counts as empty text and so clears the list.
    std::u16string_view s = Text ? std::u16string_view(Text) : std::u16string_view();
    SetTextStr(vgUtf16ToUtf8(s));
}

std::string TvgWideStrings::GetCommaText() const {
    std::string out;
    for (int i = 0; i < GetCount(); ++i) {
        const std::string s = Get(i);
        // A last empty item is quoted: a final "," alone adds nothing when read.
        const bool lastEmpty = s.empty() && i == GetCount() - 1;
        // The items a b, c"d and an empty last one become "a b","c""d","". An empty item further
        // forward stays bare, as in a,,b.
        if (NeedsQuotes(s) || lastEmpty) {
            out += '"';
            for (char c : s) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        } else {
            out += s;
        }
        out += ',';
    }
    if (!out.empty()) out.pop_back();
    // A single empty item has the same comma form as no item at all.
    return out == "\"\"" ? std::string() : out;
}

// Blanks separate items just as commas do: a b,c gives three items. Blanks around a comma are
// skipped, and two commas in a row give an empty item.
void TvgWideStrings::SetCommaText(std::string_view Value) {
    // Text after a character 0 is not part of the value.
    Value = Value.substr(0, Value.find('\0'));
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    BeginUpdate();
    Clear();
    size_t i = 0;
    while (i < Value.size() && blank(Value[i])) ++i;
    while (i < Value.size()) {
        std::string item;
        if (Value[i] == '"') {
            // A quoted item ends at a quote that is not doubled, or at the end of the text.
            ++i;
            while (i < Value.size()) {
                if (Value[i] == '"') {
                    if (i + 1 < Value.size() && Value[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += Value[i++];
            }
        } else {
            // The item can be empty only when a comma stands here, and that comma is consumed
            // below, so each round of the loop moves forward.
            const size_t start = i;
            while (i < Value.size() && !blank(Value[i]) && Value[i] != ',') ++i;
            item = std::string(Value.substr(start, i - start));
        }
        Add(item);
        while (i < Value.size() && blank(Value[i])) ++i;
        // At most one comma is taken per item. None is required: text right after a closing quote
        // starts the next item.
        if (i < Value.size() && Value[i] == ',') {
            ++i;
            while (i < Value.size() && blank(Value[i])) ++i;
        }
    }
    EndUpdate();
}

bool TvgWideStrings::Equals(const TvgWideStrings& Strings) const {
    if (GetCount() != Strings.GetCount()) return false;
    // Texts are compared byte for byte, whatever the case setting, and objects are left out.
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i) != Strings.Get(i)) return false;
    return true;
}

void TvgWideStrings::BeginUpdate() {
    // Called before the count rises: Changing in TvgWideStringList stays silent once a bracket is
    // open. Nested brackets only count.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TvgWideStrings::EndUpdate() {
    // An end without a beginning is ignored, which keeps the count from going below 0.
    if (FUpdateCount == 0) return;
    // The count must be back at 0 before the call, or Changed would hold back the closing
    // notification.
    if (--FUpdateCount == 0) SetUpdateState(false);
}

void TvgWideStrings::SetCaseSensitive(bool Value) {
    if (Value == FCaseSensitive) return;
    FCaseSensitive = Value;
    if (FSorted) Sort();
}

void TvgWideStrings::SetSorted(bool Value) {
    if (Value == FSorted) return;
    // Sorted before the flag is set, because Sort in TvgWideStringList returns at once when
    // FSorted is already true.
    if (Value) Sort();
    FSorted = Value;
}

void TvgWideStrings::SaveToStream(TStream& Stream) const {
    const std::u16string text = vgUtf8ToUtf16(GetTextStr());
    TBytes bytes;
    bytes.reserve(2 + text.size() * 2);
    // A byte order mark, then each unit with its low byte first: U+20AC is written as AC 20.
    // LoadFromStream tells the format by this mark.
    bytes.push_back(0xFF);
    bytes.push_back(0xFE);
    for (char16_t c : text) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
    }
    Stream.WriteBuffer(bytes.data(), bytes.size());
}

void TvgWideStrings::LoadFromStream(TStream& Stream) {
    BeginUpdate();
    try {
        // Read to the end before anything is cleared, so a failing read keeps the old items.
        const TBytes bytes = Stream.ReadRest();
        std::string text;
        if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
            text = vgUtf16ToUtf8(ReadUtf16(bytes, 2, false));
        } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
            text = vgUtf16ToUtf8(ReadUtf16(bytes, 2, true));
        } else {
            // Without a UTF-16 mark the bytes are taken as UTF-8 when all of them decode, and as
            // Windows-1252 otherwise. An empty stream passes as UTF-8 and clears the list.
            std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
            text = IsValidUtf8(raw) ? std::string(raw) : Cp1252ToUtf8(raw);
        }
        SetTextStr(text);
    } catch (...) {
        // The bracket must be closed on failure as well, or the list would never notify again.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TvgWideStrings::LoadFromFile(const std::string& FileName) {
    // A file that cannot be read leaves the list as it was.
    TBytes bytes;
    // Only stream errors are swallowed. The bytes are read completely before LoadFromStream clears
    // anything.
    try {
        TFileStream file(FileName, TFileStream::fmOpenRead);
        bytes = file.ReadRest();
    } catch (const EStreamError&) {
        return;
    }
    TMemoryStream memory(std::move(bytes));
    LoadFromStream(memory);
}

void TvgWideStrings::SaveToFile(const std::string& FileName) const {
    // The whole text is ready in memory before the file is created, so a failure while converting
    // does not touch the file. Unlike in LoadFromFile, stream errors reach the caller.
    TMemoryStream memory;
    SaveToStream(memory);
    TFileStream file(FileName, TFileStream::fmCreate);
    file.WriteBuffer(memory.Memory(), memory.Bytes().size());
}

void TvgWideStrings::SaveToAnsiFile(const std::string& FileName) const {
    // The 8-bit text of this platform is UTF-8 with LF line breaks.
    std::string text;
    for (int i = 0; i < GetCount(); ++i) {
        text += Get(i);
        text += '\n';
    }
    // No mark is written; LoadFromStream recognises valid UTF-8 without one.
    TFileStream file(FileName, TFileStream::fmCreate);
    file.WriteBuffer(text.data(), text.size());
}

void TvgWideStrings::Assign(const TPersistent& Source) {
    if (const auto* src = dynamic_cast<const TvgWideStrings*>(&Source)) {
        // Clear would otherwise empty the source before it is copied.
        if (src == this) return;
        BeginUpdate();
        Clear();
        // Objects are copied as bare pointers, so both lists then refer to the same ones.
        AddStrings(*src);
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

void TvgWideStrings::AssignTo(TPersistent& Dest) const {
    // The same copy seen from the source, for a destination whose own Assign passes the work on.
    if (auto* dest = dynamic_cast<TvgWideStrings*>(&Dest)) {
        dest->BeginUpdate();
        dest->Clear();
        dest->AddStrings(*this);
        dest->EndUpdate();
        return;
    }
    TPersistent::AssignTo(Dest);
}

void TvgWideStrings::DefineProperties(TFiler& filer) {
    filer.DefineProperty(
        "strings",
        [this](const TVariant& value) {
            // Checked before Clear, so a value of the wrong type leaves the items in place.
            if (!value.IsArray()) throw EReadError("The strings property of a list must be a list of texts");
            BeginUpdate();
            Clear();
            for (const TVariant& item : value.ToArray()) Add(item.ToString());
            EndUpdate();
        },
        [this] {
            TVariant::TArray items;
            items.reserve(size_t(GetCount()));
            for (int i = 0; i < GetCount(); ++i) items.emplace_back(Get(i));
            return TVariant(std::move(items));
        },
        GetCount() > 0);
}

// ---- TvgWideStringList

const TClassInfo& TvgWideStringList::StaticClassInfo() {
    static const TClassInfo info("TvgWideStringList", &TvgWideStrings::StaticClassInfo(),
                                 TClassInfo::Factory<TvgWideStringList>());
    return info;
}

TvgWideStringList::~TvgWideStringList() {
    // No notification while the list dies.
    OnChange = nullptr;
    OnChanging = nullptr;
}

void TvgWideStringList::Changed() {
    // Silent inside an update bracket; EndUpdate sends the single notification through
    // SetUpdateState.
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TvgWideStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// Turns the outer ends of an update bracket into the two events: the first BeginUpdate gives
// Changing, the last EndUpdate gives Changed.
void TvgWideStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

int TvgWideStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
    return vgCompareWideText(S1, S2, FCaseSensitive);
}

std::string TvgWideStringList::Get(int Index) const {
    if (!IndexOk(Index)) {
        Error("List index error", Index);
        return {};
    }
    return FList[size_t(Index)].FString;
}

void* TvgWideStringList::GetObject(int Index) const {
    if (!IndexOk(Index)) {
        Error("List index error", Index);
        return nullptr;
    }
    return FList[size_t(Index)].FObject;
}

void TvgWideStringList::Put(int Index, const std::string& S) {
    if (FSorted) Error("Sorted list error", 0);
    if (!IndexOk(Index)) {
        Error("List index error", Index);
        return;
    }
    // The text is replaced in place, so the object stays with the item and listeners hear of one
    // change, not of a deletion and an insertion.
    Changing();
    FList[size_t(Index)].FString = S;
    Changed();
}

void TvgWideStringList::PutObject(int Index, void* AObject) {
    if (!IndexOk(Index)) {
        Error("List index error", Index);
        return;
    }
    Changing();
    FList[size_t(Index)].FObject = AObject;
    Changed();
}

void TvgWideStringList::SetCapacity(int Value) {
    // The count is never negative, so this refuses negative values as well.
    if (Value < GetCount()) {
        Error("List capacity error", Value);
        return;
    }
    if (Value == 0) {
        // Clearing a vector keeps its memory; swapping it with an empty one releases it.
        std::vector<TWideStringItem>().swap(FList);
    } else {
        FList.reserve(size_t(Value));
    }
    // FCapacity is a figure of the list's own and may be smaller than what the vector has really
    // reserved.
    FCapacity = Value;
}

void TvgWideStringList::Grow() {
    // From 0 the steps lead to 4, 8, 12, 28, 44, 60, 76 and 95.
    const int delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
    // The capacity grows by its steps, the array under it at least doubles: a list filled string
    // by string moves each string about once instead of four times.
    const size_t want = size_t(FCapacity + delta);
    if (want > FList.capacity()) FList.reserve(std::max(want, 2 * FList.capacity()));
    SetCapacity(FCapacity + delta);
}

void TvgWideStringList::InsertItem(int Index, const std::string& S) {
    // Index must already be checked: Insert tests it, and Add passes the count or the place that
    // Find gave.
    Changing();
    if (GetCount() == FCapacity) Grow();
    FList.insert(FList.begin() + Index, TWideStringItem{S, nullptr});
    Changed();
}

void TvgWideStringList::Insert(int Index, const std::string& S) {
    if (FSorted) Error("Sorted list error", 0);
    // An index equal to the count is allowed and appends.
    if (Index < 0 || Index > GetCount()) {
        Error("List index error", Index);
        return;
    }
    InsertItem(Index, S);
}

int TvgWideStringList::Add(const std::string& S) {
    int index = GetCount();
    // Only a list sorted by text looks for a place, and Find sets index even when it finds
    // nothing. Any other list appends at the count.
    if (FSorted && !SortByObject) {
        if (Find(S, index)) {
            // Nothing is inserted and no event fires; the caller gets the index of the equal text
            // already there.
            if (Duplicates == dupIgnore) return index;
            if (Duplicates == dupError) Error("Doublicate string", 0);
        }
    }
    InsertItem(index, S);
    return index;
}

void TvgWideStringList::Delete(int Index) {
    if (!IndexOk(Index)) {
        Error("List index error", Index);
        return;
    }
    Changing();
    FList.erase(FList.begin() + Index);
    Changed();
}

void TvgWideStringList::Clear() {
    // Clearing an empty list fires no events.
    if (GetCount() == 0) return;
    Changing();
    FList.clear();
    // Must follow the clearing of the items, since SetCapacity refuses a value below the count.
    SetCapacity(0);
    Changed();
}

void TvgWideStringList::Exchange(int Index1, int Index2) {
    if (!IndexOk(Index1)) {
        Error("List index error", Index1);
        return;
    }
    if (!IndexOk(Index2)) {
        Error("List index error", Index2);
        return;
    }
    Changing();
    std::swap(FList[size_t(Index1)], FList[size_t(Index2)]);
    Changed();
}

// Binary search of a sorted list of Count items; Compare(I) orders item I against the key. Index
// receives where the key is or belongs; with FirstOfEqual it is the first of equal items.
template <class TCompare>
static bool SortedSearch(int Count, bool FirstOfEqual, TCompare Compare, int& Index) {
    bool result = false;
    int L = 0, H = Count - 1;
    // Items below L sort before the key and those above H do not, so when the two cross, L is the
    // place to insert. An empty list gives 0 at once.
    while (L <= H) {
        const int I = int(unsigned(L + H) >> 1);
        const int C = Compare(I);
        if (C < 0) {
            L = I + 1;
        } else {
            H = I - 1;
            if (C == 0) {
                result = true;
                // Ends the search on this very item, as H is already I - 1. Otherwise it goes on
                // to the left: for key 2 in 1, 2, 2, 2, 3 the first probe hits index 2 and ends
                // there, while the longer search ends at 1.
                if (FirstOfEqual) L = I;
            }
        }
    }
    Index = L;
    return result;
}

// Valid only while the items are in CompareStrings order. On false, Index is where S has to go to
// keep that order; with dupAccept a repeated text lands before its equals.
bool TvgWideStringList::Find(const std::string& S, int& Index) const {
    return SortedSearch(
        GetCount(), Duplicates != dupAccept, [&](int I) { return CompareStrings(FList[size_t(I)].FString, S); }, Index);
}

// Needs the items in object order, as QuickSortByObject leaves them.
bool TvgWideStringList::FindByObject(const void* AObject, int& Index) const {
    return SortedSearch(
        GetCount(), Duplicates != dupAccept, [&](int I) { return vgCompareObjects(FList[size_t(I)].FObject, AObject); },
        Index);
}

int TvgWideStringList::IndexOf(const std::string& S) const {
    // A list sorted by object is not in text order, so it is searched item by item.
    if (!FSorted || SortByObject) return TvgWideStrings::IndexOf(S);
    int index;
    return Find(S, index) ? index : -1;
}

void TvgWideStringList::Sort() {
    // A list marked as sorted is taken to be in order already. Callers that must sort again
    // regardless use SortNow.
    if (FSorted || GetCount() < 2) return;
    SortNow();
}

void TvgWideStringList::SortNow() {
    if (GetCount() < 2) return;
    // Both events come from here, once per sort, as the quick sorts swap items without notifying.
    Changing();
    if (SortByObject)
        QuickSortByObject(0, GetCount() - 1);
    else
        QuickSort(0, GetCount() - 1);
    Changed();
}

namespace {

// The list's quick sort over one key of its items: the text or the object.
template <class Items, class Key, class Compare>
void SortRange(Items& list, int L, int R, Key key, Compare compare) {
    int I;
    // Each round splits the range around the middle item, recurses into the left part and loops on
    // with the right one. L must not exceed R. Items with equal keys may change their order.
    do {
        I = L;
        int J = R;
        const auto P = key(list[size_t(unsigned(L + R) >> 1)]);  // a copy: the swaps move the items
        do {
            while (compare(key(list[size_t(I)]), P) < 0) ++I;
            while (compare(key(list[size_t(J)]), P) > 0) --J;
            // Items equal to the pivot stop both scans and are swapped too. That keeps the scans
            // inside the range, provided compare is consistent.
            if (I <= J) {
                std::swap(list[size_t(I)], list[size_t(J)]);
                ++I;
                --J;
            }
        } while (I <= J);
        if (L < J) SortRange(list, L, J, key, compare);
        L = I;
    } while (I < R);
}

}  // namespace

void TvgWideStringList::QuickSort(int L, int R) {
    // The key is handed out by reference, so comparing copies no strings; only the pivot is
    // copied.
    SortRange(
        FList, L, R, [](const auto& item) -> const std::string& { return item.FString; },
        [this](const std::string& a, const std::string& b) { return CompareStrings(a, b); });
}

// The same sort keyed on the object pointer, with the order vgCompareObjects defines, which
// FindByObject searches by.
void TvgWideStringList::QuickSortByObject(int L, int R) {
    SortRange(
        FList, L, R, [](const auto& item) -> const void* { return item.FObject; },
        [](const void* a, const void* b) { return vgCompareObjects(a, b); });
}

void TvgWideStringList::SetSorted(bool Value) {
    if (Value == FSorted) return;
    // Switching sorting on orders the present items first; switching it off leaves them where they
    // are.
    if (Value) SortNow();
    FSorted = Value;
}

void TvgWideStringList::SetCaseSensitive(bool Value) {
    if (Value == FCaseSensitive) return;
    FCaseSensitive = Value;
    // Calls SortNow because Sort does nothing while FSorted is set. The case setting changes the
    // order of texts that differ only in case, which the binary search depends on.
    if (FSorted) SortNow();
}
