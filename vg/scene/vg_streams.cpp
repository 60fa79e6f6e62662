// Index: UTF helpers; extended floats; TWriter; TReader; tree from and to binary; tree to text;
// text parser; converters. Components in streams: vg_component_streams.cpp.
#include "vg_streams.h"

#include "vg_strings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- UTF conversions

static void AppendUtf8(std::string& out, uint32_t cp) {
    // The code point picks the length, and the lead byte carries the top bits. U+20AC takes three
    // bytes: E0|2, 80|02 and 80|2C give E2 82 AC. Surrogates and values above U+10FFFF are not
    // checked for here; the caller must not pass them.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one character at i; returns its length (1 for an invalid byte, taken as U+FFFD).
static size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    auto b = uint8_t(s[i]);
    // The top bits of the lead byte give the length: 110 means two bytes, 1110 three, 11110 four.
    // Zero marks a byte that cannot start a character, such as a stray continuation byte.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        cp = 0xFFFD;
        return 1;
    }
    if (n == 1) {
        cp = b;
        return 1;
    }
    // Leaves the payload bits of the lead byte: the mask is 1F for two bytes, 0F for three and 07
    // for four.
    cp = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        auto c = uint8_t(s[i + k]);
        if ((c >> 6) != 2) {
            cp = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Rejects characters written longer than needed: C0 80 decodes to 0, which is below the
    // two-byte minimum of 80. Surrogates and values past U+10FFFF also become U+FFFD, but here the
    // full length is returned, as the byte pattern itself was complete.
    static const uint32_t minOf[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minOf[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    return n;
}

static bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        uint32_t cp;
        size_t n = DecodeUtf8(s, i, cp);
        // U+FFFD is both the error mark and a real character. The bytes are compared because a
        // badly encoded three-byte sequence also returns length 3.
        if (cp == 0xFFFD && !(n == 3 && s.substr(i, 3) == "\xEF\xBF\xBD")) return false;
        i += n;
    }
    return true;
}

// 8-bit strings of the binary form are UTF-8 when they are valid UTF-8; older writers put
// Latin-1 there, which is widened.
static std::string EightBitToUtf8(const std::string& s) {
    // The byte E9 alone is not valid UTF-8 and becomes C3 A9. Latin-1 text whose bytes happen to
    // form valid UTF-8 cannot be told apart and is kept as it is.
    if (IsValidUtf8(s)) return s;
    std::string out;
    for (char c : s) AppendUtf8(out, uint8_t(c));
    return out;
}

// ---------------------------------------------------------------- extended floats

void vgDoubleToExtended(double value, uint8_t out[10]) {
    // The result is little-endian: eight mantissa bytes, then the sign and a 15-bit exponent.
    // Unlike a double, the format stores the leading 1 of the mantissa. For 1.0 the exponent is
    // 1023 - 1023 + 16383 = 3FFF and the mantissa has only bit 63 set, giving seven zero bytes,
    // then 80 FF 3F.
    std::memset(out, 0, 10);
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    bool neg = bits >> 63;
    int exp = int((bits >> 52) & 0x7FF);
    uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
    uint64_t mant = 0;
    int e = 0;
    if (exp == 0x7FF) {  // infinities and NaNs
        e = 0x7FFF;
        // The fraction moves to bits 62 to 11, so a NaN keeps a non-zero fraction and an infinity
        // a zero one, which is how the reverse conversion tells them apart.
        mant = (uint64_t(1) << 63) | (frac << 11);
    } else if (exp == 0 && frac == 0) {
        e = 0;
        mant = 0;
    } else if (exp == 0) {  // subnormal: normalise
        int shift = 0;
        // Ends because the fraction is not zero here. It moves the highest set bit to bit 52, and
        // the later shift by 11 puts it at bit 63 with no need to set it. The smallest double,
        // fraction 1, shifts 52 times and gets exponent 15309, which is 16383 - 1074.
        while (!(frac & (uint64_t(1) << 52))) {
            frac <<= 1;
            ++shift;
        }
        e = 1 - 1023 - shift + 16383;
        mant = frac << 11;
    } else {
        e = exp - 1023 + 16383;
        mant = (uint64_t(1) << 63) | (frac << 11);
    }
    for (int i = 0; i < 8; ++i) out[i] = uint8_t(mant >> (8 * i));
    // The sign is added for zeros as well, so negative zero survives the round trip.
    uint16_t se = uint16_t((neg ? 0x8000 : 0) | e);
    out[8] = uint8_t(se);
    out[9] = uint8_t(se >> 8);
}

double vgExtendedToDouble(const uint8_t in[10]) {
    uint64_t mant = 0;
    for (int i = 0; i < 8; ++i) mant |= uint64_t(in[i]) << (8 * i);
    uint16_t se = uint16_t(in[8] | (in[9] << 8));
    bool neg = se & 0x8000;
    int e = se & 0x7FFF;
    // The mantissa is taken as an integer, so the exponent gives up a further 63: for 1.0 that is
    // 2^63 scaled by 2^-63. Shifting the mantissa left drops the stored leading 1, leaving zero
    // for an infinity. Mantissas made by vgDoubleToExtended have 11 zero low bits and convert back
    // exactly; others are rounded to a double.
    double v;
    if (e == 0x7FFF)
        v = (mant << 1) ? std::nan("") : INFINITY;
    else if (mant == 0)
        v = 0;
    else
        v = std::ldexp(double(mant), e - 16383 - 63);
    return neg ? -v : v;
}

// ---------------------------------------------------------------- TWriter

void TWriter::WriteValue(TValueType type) {
    uint8_t b = type;
    Write(&b, 1);
}

void TWriter::WriteSignature() { Write("TPF0", 4); }

void TWriter::WriteStr(const std::string& s) {
    // The length prefix is one byte, so longer text is cut at 255 bytes. With 254 ASCII letters
    // and a two-byte character, the cut at 255 would fall inside that character, so 254 bytes are
    // written.
    size_t n = std::min<size_t>(s.size(), 255);
    // Never split a character: step back over continuation bytes.
    if (n < s.size())
        while (n > 0 && (uint8_t(s[n]) & 0xC0) == 0x80) --n;
    uint8_t len = uint8_t(n);
    Write(&len, 1);
    Write(s.data(), n);
}

template <class T>
static void WriteLE(TWriter& w, T v) {
    uint8_t b[sizeof(T)];
    // Shifting makes the byte order independent of the machine. A negative number is sign-extended
    // first and its low bytes are kept, so -2 as 16 bits gives FE FF.
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = uint8_t(uint64_t(v) >> (8 * i));
    w.Write(b, sizeof b);
}

void TWriter::WriteInteger(int64_t v) {
    // Picks the narrowest signed width: 127 takes one byte, while 200 is out of the int8 range and
    // is written as vaInt16 with C8 00. The tag tells the reader the width.
    if (v >= -128 && v <= 127) {
        WriteValue(vaInt8);
        WriteLE(*this, int8_t(v));
    } else if (v >= -32768 && v <= 32767) {
        WriteValue(vaInt16);
        WriteLE(*this, int16_t(v));
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
        WriteValue(vaInt32);
        WriteLE(*this, int32_t(v));
    } else {
        WriteValue(vaInt64);
        WriteLE(*this, v);
    }
}

void TWriter::WriteFloat(double value) {
    WriteValue(vaExtended);
    uint8_t b[10];
    vgDoubleToExtended(value, b);
    Write(b, 10);
}

void TWriter::WriteSingle(float value) {
    WriteValue(vaSingle);
    uint32_t bits;
    // Copies the bit pattern rather than converting the number, so the stored value is exact.
    std::memcpy(&bits, &value, 4);
    WriteLE(*this, bits);
}

void TWriter::WriteDouble(double value) {
    WriteValue(vaDouble);
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    WriteLE(*this, bits);
}

void TWriter::WriteCurrency(int64_t v) {
    // The amount comes already scaled by 10000, so 12.5 is passed as 125000. No floating-point
    // step is involved here.
    WriteValue(vaCurrency);
    WriteLE(*this, v);
}

void TWriter::WriteDate(double value) {
    WriteValue(vaDate);
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    WriteLE(*this, bits);
}

void TWriter::WriteString(const std::string& s) {
    // Characters counted as the wide form stores them: a character outside the BMP is two units.
    size_t chars = vgUtf8ToUtf16(s).size();
    // Takes the wide form when it needs no more bytes than UTF-8. One two-byte letter is 2 against
    // 2 and goes wide; with an ASCII letter beside it, 3 against 4, it stays UTF-8. An empty
    // string is 0 against 0 and goes out wide with length 0.
    if (s.size() >= 2 * chars) {
        WriteWideString(s);
    } else if (std::any_of(s.begin(), s.end(), [](char c) { return uint8_t(c) >= 128; })) {
        WriteValue(vaUTF8String);
        WriteLE(*this, int32_t(s.size()));
        Write(s.data(), s.size());
    } else if (s.size() >= 256) {
        // The short form has a one-byte length, so ASCII text of 256 bytes or more needs this form
        // with its four-byte length.
        WriteValue(vaLString);
        WriteLE(*this, int32_t(s.size()));
        Write(s.data(), s.size());
    } else {
        WriteValue(vaString);
        WriteStr(s);
    }
}

void TWriter::WriteWideString(const std::string& s) {
    std::u16string w = vgUtf8ToUtf16(s);
    WriteValue(vaWString);
    // Counts 16-bit units, not bytes or characters; the 8-bit forms count bytes, and ReadString
    // must treat the two differently.
    WriteLE(*this, int32_t(w.size()));
    for (char16_t u : w) WriteLE(*this, uint16_t(u));
}

void TWriter::WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }

void TWriter::WriteIdent(const std::string& ident) {
    // These four words have tags of their own and match in any case, so "TRUE" is read back as
    // "True". Other identifiers keep their spelling, up to the 255 bytes of WriteStr.
    if (vgSameText(ident, "False")) {
        WriteValue(vaFalse);
    } else if (vgSameText(ident, "True")) {
        WriteValue(vaTrue);
    } else if (vgSameText(ident, "nil")) {
        WriteValue(vaNil);
    } else if (vgSameText(ident, "Null")) {
        WriteValue(vaNull);
    } else {
        WriteValue(vaIdent);
        WriteStr(ident);
    }
}

void TWriter::WriteBinary(const TBytes& data) {
    WriteValue(vaBinary);
    WriteLE(*this, int32_t(data.size()));
    Write(data.data(), data.size());
}

void TWriter::WriteSet(const std::vector<std::string>& names) {
    WriteValue(vaSet);
    for (const std::string& n : names) WriteStr(n);
    // An empty name ends the set, so no name inside it may be empty.
    WriteStr({});
}

// ---------------------------------------------------------------- TReader

TReader::TReader(TStream& stream) : stream_(stream), size_(stream.Size()) {}

// Measured against the size taken at construction, so the stream must keep its size while the
// reader is in use.
int64_t TReader::Remaining() { return size_ - stream_.Position(); }

void TReader::Need(int64_t count) {
    // Called before memory is reserved for a length found in the data. A length of two thousand
    // million with 20 bytes left fails here instead of asking for that much memory first.
    if (count < 0 || count > Remaining()) throw EReadError("Stream read error");
}

void TReader::Read(void* buffer, size_t count) { stream_.ReadBuffer(buffer, count); }

template <class T>
static T ReadLE(TReader& r) {
    uint8_t b[sizeof(T)];
    r.Read(b, sizeof b);
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(b[i]) << (8 * i);
    // The cast keeps the low bytes of the assembled number, so FF read as int8_t gives -1.
    return T(v);
}

TValueType TReader::ReadValue() {
    uint8_t b;
    Read(&b, 1);
    return TValueType(b);
}

TValueType TReader::NextValue() {
    TValueType t = ReadValue();
    // Steps back over the tag so that the next read sees it again. The stream must be able to
    // seek, and at its end the read before this throws.
    stream_.Seek(-1, TSeekOrigin::Current);
    return t;
}

void TReader::ReadListBegin() {
    if (ReadValue() != vaList) throw EReadError("Invalid property value: a list was expected");
}

void TReader::ReadListEnd() {
    // The end marker is the vaNull tag, so inside a list that tag means the end and not an
    // element.
    if (ReadValue() != vaNull) throw EReadError("Invalid property value: the end of a list was expected");
}

void TReader::ReadSignature() {
    char sig[4];
    Read(sig, 4);
    if (std::memcmp(sig, "TPF0", 4) != 0) throw EReadError("Invalid stream format");
}

std::string TReader::ReadStr() {
    uint8_t n;
    Read(&n, 1);
    // At most 255 bytes, so no check of the remaining size comes before the allocation. The bytes
    // are returned unconverted; callers that need UTF-8 convert them.
    std::string s(n, '\0');
    Read(s.data(), n);
    return s;
}

int64_t TReader::ReadInteger() {
    // Accepts the four integer widths and widens with the sign, so callers need not know which
    // width the writer picked.
    switch (ReadValue()) {
    case vaInt8: return ReadLE<int8_t>(*this);
    case vaInt16: return ReadLE<int16_t>(*this);
    case vaInt32: return ReadLE<int32_t>(*this);
    case vaInt64: return ReadLE<int64_t>(*this);
    default: throw EReadError("Invalid property value: an integer was expected");
    }
}

double TReader::ReadFloat() {
    // Peeks first because two branches hand over to ReadSingle and ReadInteger, which consume the
    // tag themselves; the other branches consume it here.
    TValueType t = NextValue();
    switch (t) {
    case vaExtended: {
        ReadValue();
        uint8_t b[10];
        Read(b, 10);
        return vgExtendedToDouble(b);
    }
    case vaSingle: return ReadSingle();
    case vaDouble:
    case vaDate: {
        ReadValue();
        uint64_t bits = ReadLE<uint64_t>(*this);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    case vaCurrency: ReadValue(); return double(ReadLE<int64_t>(*this)) / 10000.0;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: return double(ReadInteger());
    default: throw EReadError("Invalid property value: a number was expected");
    }
}

float TReader::ReadSingle() {
    // The two float readers call each other without looping: this one passes on anything but a
    // vaSingle, and ReadFloat comes back here only for a vaSingle.
    if (NextValue() != vaSingle) return float(ReadFloat());
    ReadValue();
    uint32_t bits = ReadLE<uint32_t>(*this);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::string TReader::ReadString() {
    switch (ReadValue()) {
    case vaString: return EightBitToUtf8(ReadStr());
    case vaLString:
    case vaUTF8String: {
        int32_t n = ReadLE<int32_t>(*this);
        Need(n);
        std::string s(size_t(n), '\0');
        Read(s.data(), s.size());
        return EightBitToUtf8(s);
    }
    case vaWString: {
        int32_t n = ReadLE<int32_t>(*this);
        // The count is in 16-bit units, two bytes apiece. It is doubled in 64 bits because a large
        // 32-bit count would overflow before the comparison.
        if (n < 0 || int64_t(n) * 2 > Remaining()) throw EReadError("Stream read error");
        std::u16string w(size_t(n), u'\0');
        for (auto& u : w) u = char16_t(ReadLE<uint16_t>(*this));
        return vgUtf16ToUtf8(w);
    }
    default: throw EReadError("Invalid property value: a string was expected");
    }
}

bool TReader::ReadBoolean() {
    switch (ReadValue()) {
    case vaTrue: return true;
    case vaFalse: return false;
    default: throw EReadError("Invalid property value: a Boolean was expected");
    }
}

std::string TReader::ReadIdent() {
    switch (ReadValue()) {
    // The reverse of WriteIdent: the words that were written as bare tags get their text back
    // here.
    case vaIdent: return ReadStr();
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    default: throw EReadError("Invalid property value: an identifier was expected");
    }
}

TBytes TReader::ReadBinary() {
    if (ReadValue() != vaBinary) throw EReadError("Invalid property value: binary data was expected");
    int32_t n = ReadLE<int32_t>(*this);
    // Refuses a negative or too large length before the buffer is made.
    Need(n);
    TBytes b(static_cast<size_t>(n));
    Read(b.data(), b.size());
    return b;
}

// The length of a value is known only by reading through it, so it is parsed in full and dropped.
// An unknown tag therefore throws.
void TReader::SkipValue() { (void)ReadStreamValue(*this); }

// ---------------------------------------------------------------- the tree, binary

namespace {
// Limits recursion over nested input to kMaxStreamDepth, so that deep nesting ends in an exception
// rather than an exhausted call stack. Values and objects share one counter per reader or parser.
struct DepthGuard {
    explicit DepthGuard(int& d) : depth(d) {
        if (++depth > kMaxStreamDepth) {
            // A constructor that throws gets no destructor call, so the count must be taken back
            // here.
            --depth;
            throw EReadError("Stream nesting too deep");
        }
    }
    ~DepthGuard() { --depth; }
    int& depth;
};
}  // namespace

TStreamValue ReadStreamValue(TReader& r) {
    DepthGuard guard(r.Depth);
    TStreamValue v;
    v.Type = r.NextValue();
    switch (v.Type) {
    case vaNull:
    case vaNil:
    case vaFalse:
    case vaTrue: r.ReadValue(); break;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: v.Int = r.ReadInteger(); break;
    case vaCurrency:
        r.ReadValue();
        // Keeps the scaled integer rather than going through ReadFloat, so the amount is written
        // back without rounding.
        v.Int = ReadLE<int64_t>(r);
        break;
    case vaExtended:
    case vaSingle:
    case vaDouble:
    // Widens the number to double, while Type still records the original kind for writing it back.
    case vaDate: v.Float = r.ReadFloat(); break;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String: v.Text = r.ReadString(); break;
    case vaIdent: v.Text = r.ReadIdent(); break;
    case vaBinary: v.Binary = r.ReadBinary(); break;
    case vaSet:
        r.ReadValue();
        while (true) {
            std::string n = r.ReadStr();
            if (n.empty()) break;
            v.Names.push_back(n);
        }
        break;
    case vaList:
        r.ReadValue();
        while (!r.EndOfList()) v.List.push_back(ReadStreamValue(r));
        r.ReadListEnd();
        break;
    case vaCollection:
        r.ReadValue();
        while (!r.EndOfList()) {
            // An item may begin with its order number, which only inherited forms use.
            TValueType t = r.NextValue();
            if (t == vaInt8 || t == vaInt16 || t == vaInt32) (void)r.ReadInteger();
            // An item is a list of name and value pairs. The vaList tag opening it also tells it
            // apart from the end of the collection.
            if (r.ReadValue() != vaList) throw EReadError("Invalid collection item");
            TStreamItem item;
            while (!r.EndOfList()) {
                TStreamProperty p;
                p.Name = r.ReadStr();
                p.Value = ReadStreamValue(r);
                item.Props.push_back(std::move(p));
            }
            r.ReadListEnd();
            v.Items.push_back(std::move(item));
        }
        r.ReadListEnd();
        break;
    // Without knowing the kind, the length is unknown too, so reading cannot go on at the next
    // value.
    default: throw EReadError("Unknown value type " + std::to_string(int(v.Type)) + " in stream");
    }
    return v;
}

void WriteStreamValue(TWriter& w, const TStreamValue& v) {
    switch (v.Type) {
    case vaNull:
    case vaNil:
    case vaFalse:
    case vaTrue: w.WriteValue(v.Type); break;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    // The width is chosen anew from the number: a vaInt32 holding 5 goes out as vaInt8.
    // TStreamValue's comparison counts the two as equal.
    case vaInt64: w.WriteInteger(v.Int); break;
    case vaCurrency: w.WriteCurrency(v.Int); break;
    case vaExtended: w.WriteFloat(v.Float); break;
    case vaSingle: w.WriteSingle(float(v.Float)); break;
    case vaDouble: w.WriteDouble(v.Float); break;
    case vaDate: w.WriteDate(v.Float); break;
    // A wide string stays wide even when it is plain ASCII, while the 8-bit kinds below let
    // WriteString choose.
    case vaWString: w.WriteWideString(v.Text); break;
    case vaString:
    case vaLString:
    case vaUTF8String: w.WriteString(v.Text); break;
    case vaIdent: w.WriteIdent(v.Text); break;
    case vaBinary: w.WriteBinary(v.Binary); break;
    case vaSet: w.WriteSet(v.Names); break;
    case vaList:
        w.WriteListBegin();
        for (const TStreamValue& e : v.List) WriteStreamValue(w, e);
        w.WriteListEnd();
        break;
    case vaCollection:
        w.WriteValue(vaCollection);
        for (const TStreamItem& item : v.Items) {
            w.WriteListBegin();
            for (const TStreamProperty& p : item.Props) {
                w.WriteStr(p.Name);
                WriteStreamValue(w, p.Value);
            }
            w.WriteListEnd();
        }
        // The items have closed their own lists; this marker closes the collection around them.
        w.WriteListEnd();
        break;
    }
}

TStreamObject ReadStreamObject(TReader& r) {
    DepthGuard guard(r.Depth);
    TStreamObject o;
    uint8_t first = uint8_t(r.NextValue());
    // An object may begin with a flag byte whose high half is F. Otherwise the byte is the length
    // of the class name: 07 is a seven-letter name, F2 is a prefix with flags 2. This requires
    // class names shorter than 240 bytes.
    if ((first & 0xF0) == 0xF0) {
        r.ReadValue();
        o.Flags = first & 0x0F;
        if (o.Flags & ffChildPos) o.ChildPos = r.ReadInteger();
    }
    o.ClassName = r.ReadStr();
    if (o.ClassName.empty()) throw EReadError("Invalid stream format: an object without class name");
    o.Name = EightBitToUtf8(r.ReadStr());
    while (!r.EndOfList()) {
        TStreamProperty p;
        p.Name = r.ReadStr();
        if (p.Name.empty()) throw EReadError("Invalid stream format: a property without name");
        p.Value = ReadStreamValue(r);
        o.Props.push_back(std::move(p));
    }
    // Properties and children form two lists with a marker apiece, so both are present even for an
    // object that has neither.
    r.ReadListEnd();
    while (!r.EndOfList()) o.Children.push_back(ReadStreamObject(r));
    r.ReadListEnd();
    return o;
}

void WriteStreamObject(TWriter& w, const TStreamObject& o) {
    // The prefix is left out when no flag is set, and the reader then takes the first byte as the
    // length of the class name.
    if (o.Flags) {
        uint8_t prefix = uint8_t(0xF0 | (o.Flags & 0x0F));
        w.Write(&prefix, 1);
        if (o.Flags & ffChildPos) w.WriteInteger(o.ChildPos);
    }
    w.WriteStr(o.ClassName);
    w.WriteStr(o.Name);
    for (const TStreamProperty& p : o.Props) {
        w.WriteStr(p.Name);
        WriteStreamValue(w, p.Value);
    }
    w.WriteListEnd();
    for (const TStreamObject& c : o.Children) WriteStreamObject(w, c);
    w.WriteListEnd();
}

TStreamObject ReadBinaryStream(TStream& stream) {
    TReader r(stream);
    r.ReadSignature();
    // Reading starts at the stream's current position and stops after the root object; bytes that
    // follow it are not looked at.
    return ReadStreamObject(r);
}

void WriteBinaryStream(TStream& stream, const TStreamObject& object) {
    TWriter w(stream);
    w.WriteSignature();
    WriteStreamObject(w, object);
}

TStreamValue TStreamValue::FromVariant(const TVariant& v) {
    TStreamValue s;
    switch (v.Type()) {
    case TVarType::Empty:
    // Both become vaNil, because the vaNull tag is the end marker of lists and would close a
    // surrounding list early.
    case TVarType::Null: s.Type = vaNil; break;
    case TVarType::Boolean: s.Type = v.ToBool() ? vaTrue : vaFalse; break;
    case TVarType::Integer:
        s.Int = v.ToInt();
        // Uses the same ranges as WriteInteger, so the tag in the tree matches the one written:
        // 40000 exceeds 32767 and becomes vaInt32.
        s.Type = s.Int >= -128 && s.Int <= 127              ? vaInt8
                 : s.Int >= -32768 && s.Int <= 32767        ? vaInt16
                 : s.Int >= INT32_MIN && s.Int <= INT32_MAX ? vaInt32
                                                            : vaInt64;
        break;
    case TVarType::Float:
        s.Type = vaExtended;
        s.Float = v.ToFloat();
        break;
    case TVarType::String:
        s.Type = vaString;  // the writer picks the string form
        s.Text = v.ToString();
        break;
    case TVarType::Array:
        s.Type = vaList;
        for (const TVariant& e : v.ToArray()) s.List.push_back(FromVariant(e));
        break;
    }
    return s;
}

TVariant TStreamValue::ToVariant() const {
    switch (Type) {
    case vaNull:
    case vaNil: return TVariant();
    case vaFalse: return false;
    case vaTrue: return true;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: return Int;
    case vaCurrency: return double(Int) / 10000.0;
    case vaExtended:
    case vaSingle:
    case vaDouble:
    case vaDate: return Float;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
    case vaIdent: return Text;
    case vaSet: {
        std::string s = "[";
        // Joined without blanks: two names a and b give "[a,b]", and an empty set gives "[]". The
        // text form of streams puts a blank after the comma.
        for (size_t i = 0; i < Names.size(); ++i) s += (i ? "," : "") + Names[i];
        return s + "]";
    }
    case vaList: {
        TVariant::TArray a;
        for (const TStreamValue& e : List) a.push_back(e.ToVariant());
        return a;
    }
    // The bytes are copied unchanged into a string, zeros included. Turning that variant back with
    // FromVariant gives a string value, not a binary one.
    case vaBinary: return std::string(Binary.begin(), Binary.end());
    case vaCollection: break;
    }
    throw EReadError("A collection cannot be read as a value");
}

bool TStreamValue::operator==(const TStreamValue& o) const {
    // Kinds that only differ in their storage width compare by value.
    if (vgIsIntType(Type) && vgIsIntType(o.Type)) return Int == o.Int;
    if (vgIsStringType(Type) && vgIsStringType(o.Type)) return Text == o.Text;
    // Floating-point kinds are not merged like the integer widths: 1.5 as vaSingle and 1.5 as
    // vaExtended are different values.
    if (Type != o.Type) return false;
    // NaN is unequal to itself in floating-point arithmetic; the extra test lets two trees that
    // both hold a NaN compare as equal.
    if (vgIsFloatType(Type)) return Float == o.Float || (std::isnan(Float) && std::isnan(o.Float));
    if (Type == vaCollection) {
        if (Items.size() != o.Items.size()) return false;
        for (size_t i = 0; i < Items.size(); ++i)
            if (!(Items[i].Props == o.Items[i].Props)) return false;
        return true;
    }
    return Int == o.Int && Text == o.Text && Names == o.Names && List == o.List && Binary == o.Binary;
}

bool TStreamObject::operator==(const TStreamObject& o) const {
    return Flags == o.Flags && ChildPos == o.ChildPos && ClassName == o.ClassName && Name == o.Name &&
           Props == o.Props && Children == o.Children;
}

// ---------------------------------------------------------------- the tree as text

namespace {

std::string QuoteString(const std::string& s) {
    // Printable ASCII stays in quotes; everything else is written as #code of its UTF-16 units,
    // so the text form is plain ASCII and its line breaks are ours.
    if (s.empty()) return "''";
    std::string out;
    bool inQuote = false;
    std::u16string w = vgUtf8ToUtf16(s);
    // Quotes open and close as the kind of character changes, and an apostrophe is doubled. The
    // text a'b followed by a line feed becomes 'a''b'#10; a character outside the BMP becomes two
    // codes, such as #55357#56832.
    for (char16_t u : w) {
        if (u >= 32 && u < 127) {
            if (!inQuote) out += '\'';
            inQuote = true;
            if (u == '\'') out += '\'';
            out += char(u);
        } else {
            if (inQuote) out += '\'';
            inQuote = false;
            out += '#' + std::to_string(unsigned(u));
        }
    }
    if (inQuote) out += '\'';
    return out;
}

std::string FloatText(double d, char suffix) {
    std::string s = vgFloatToText(d);
    // Without a point or exponent, a whole number such as 3 would be parsed again as an integer,
    // so it is written as 3.0.
    if (s.find_first_of(".eEN") == std::string::npos) s += ".0";
    if (suffix) s += suffix;
    return s;
}

// Declared ahead because values and property lists contain each other.
void ValueToText(std::string& out, const TStreamValue& v, int indent);

void PropsToText(std::string& out, const std::vector<TStreamProperty>& props, int indent) {
    for (const TStreamProperty& p : props) {
        out.append(size_t(indent), ' ');
        out += p.Name + " = ";
        ValueToText(out, p.Value, indent);
        out += '\n';
    }
}

void ValueToText(std::string& out, const TStreamValue& v, int indent) {
    std::string pad(size_t(indent + 2), ' ');
    switch (v.Type) {
    case vaNull: out += "Null"; break;
    case vaNil: out += "nil"; break;
    case vaFalse: out += "False"; break;
    case vaTrue: out += "True"; break;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: out += std::to_string(v.Int); break;
    case vaCurrency: {
        // Divides before negating, as the smallest 64-bit number has no positive counterpart. The
        // sign is printed apart because the whole part may be 0: -5000 gives -0.5000c, and 12 is
        // padded to 0.0012c.
        std::string s = std::to_string(v.Int < 0 ? -(v.Int / 10000) : v.Int / 10000);
        int64_t frac = v.Int % 10000;
        if (frac < 0) frac = -frac;
        std::string f = std::to_string(frac);
        out += (v.Int < 0 ? "-" : "") + s + "." + std::string(4 - f.size(), '0') + f + "c";
        break;
    }
    case vaExtended:
    case vaDouble: out += FloatText(v.Float, 0); break;
    case vaSingle: out += FloatText(v.Float, 's'); break;
    case vaDate: out += FloatText(v.Float, 'd'); break;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String: out += QuoteString(v.Text); break;
    case vaIdent: out += v.Text; break;
    case vaSet:
        out += '[';
        for (size_t i = 0; i < v.Names.size(); ++i) out += (i ? ", " : "") + v.Names[i];
        out += ']';
        break;
    case vaList:
        out += '(';
        for (const TStreamValue& e : v.List) {
            // Elements go on separate lines without commas, which the parser does not expect in a
            // list either; an empty list is written as ().
            out += '\n' + pad;
            ValueToText(out, e, indent + 2);
        }
        out += ')';
        break;
    case vaCollection:
        out += '<';
        for (const TStreamItem& item : v.Items) {
            out += '\n' + pad + "item\n";
            PropsToText(out, item.Props, indent + 4);
            out += pad + "end";
        }
        out += '>';
        break;
    case vaBinary: {
        static const char hex[] = "0123456789ABCDEF";
        out += '{';
        for (size_t i = 0; i < v.Binary.size(); ++i) {
            // Breaks the line before every 32 bytes, that is, 64 digits. The parser skips blanks
            // between digits, so the layout does not change the data.
            if (i % 32 == 0) out += '\n' + pad;
            out += hex[v.Binary[i] >> 4];
            out += hex[v.Binary[i] & 15];
        }
        out += '}';
        break;
    }
    }
}

void ObjectToText(std::string& out, const TStreamObject& o, int indent) {
    out.append(size_t(indent), ' ');
    // Only one keyword fits, so inline is chosen if both flags are set.
    out += (o.Flags & ffInline) ? "inline " : (o.Flags & ffInherited) ? "inherited " : "object ";
    if (!o.Name.empty()) out += o.Name + ": ";
    out += o.ClassName;
    if (o.Flags & ffChildPos) out += " [" + std::to_string(o.ChildPos) + "]";
    out += '\n';
    PropsToText(out, o.Props, indent + 2);
    for (const TStreamObject& c : o.Children) ObjectToText(out, c, indent + 2);
    out.append(size_t(indent), ' ');
    out += "end\n";
}

// ---- the text parser

class TextParser {
public:
    // Keeps a view and not a copy, so the text must outlive the parser. One position moves through
    // it, shared by the methods below.
    explicit TextParser(std::string_view text) : s_(text) {}

    TStreamObject ParseObject() {
        DepthGuard guard(depth_);
        TStreamObject o;
        std::string kw = Ident();
        if (vgSameText(kw, "inherited"))
            o.Flags = ffInherited;
        else if (vgSameText(kw, "inline"))
            o.Flags = ffInline;
        else if (!vgSameText(kw, "object"))
            Fail("'object' expected but '" + kw + "' found");
        std::string first = Ident();
        // The first word is the object's name only if a colon follows; otherwise the object is
        // unnamed and the word was its class.
        if (Peek() == ':') {
            ++pos_;
            o.Name = first;
            o.ClassName = Ident();
        } else {
            o.ClassName = first;
        }
        if (Peek() == '[') {
            ++pos_;
            o.Flags |= ffChildPos;
            o.ChildPos = Integer();
            Expect(']');
        }
        while (true) {
            std::string word = Ident(true);
            if (vgSameText(word, "end")) break;
            if (vgSameText(word, "object") || vgSameText(word, "inherited") || vgSameText(word, "inline")) {
                // Goes back to the start of the keyword, as ParseObject reads it itself. This
                // works because Ident leaves the position right behind the word. Properties may
                // follow a child in the text, but the tree keeps the two apart, and writing puts
                // properties first.
                pos_ -= word.size();
                o.Children.push_back(ParseObject());
                continue;
            }
            TStreamProperty p;
            p.Name = word;
            Expect('=');
            p.Value = Value();
            o.Props.push_back(std::move(p));
        }
        return o;
    }

    void ExpectEnd() {
        SkipBlanks();
        if (pos_ < s_.size()) Fail("text after the final 'end'");
    }

private:
    [[noreturn]] void Fail(const std::string& what) {
        throw EParserError("Line " + std::to_string(Line()) + ": " + what);
    }

    // Counted from the start of the text and needed only for error messages, so normal parsing
    // does not have to track lines.
    int Line() const { return 1 + int(std::count(s_.begin(), s_.begin() + long(std::min(pos_, s_.size())), '\n')); }

    void SkipBlanks() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                ++pos_;
            else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/')
                while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
            else
                break;
        }
    }

    char Peek() {
        // Looking ahead also moves past blanks and // comments. At the end it returns a zero
        // character, which matches none of the expected signs.
        SkipBlanks();
        return pos_ < s_.size() ? s_[pos_] : '\0';
    }

    void Expect(char c) {
        if (Peek() != c) Fail(std::string("'") + c + "' expected");
        ++pos_;
    }

    static bool IdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool IdentChar(char c) { return IdentStart(c) || (c >= '0' && c <= '9'); }

    // An identifier; dotted paths when allowDots (property names).
    std::string Ident(bool allowDots = false) {
        SkipBlanks();
        if (pos_ >= s_.size()) Fail("unexpected end of text");
        if (!IdentStart(s_[pos_])) Fail("identifier expected");
        size_t start = pos_;
        // A dot is taken only if a letter or underscore follows, so Font.Size is one name while a
        // trailing dot is left for the caller to reject.
        while (pos_ < s_.size() && (IdentChar(s_[pos_]) ||
                                    (allowDots && s_[pos_] == '.' && pos_ + 1 < s_.size() && IdentStart(s_[pos_ + 1]))))
            ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }

    int64_t Integer() {
        SkipBlanks();
        size_t start = pos_;
        if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+')) ++pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        int64_t v = 0;
        if (!vgTextToInt(std::string(s_.substr(start, pos_ - start)), v)) Fail("integer expected");
        return v;
    }

    TStreamValue Value() {
        DepthGuard guard(depth_);
        TStreamValue v;
        char c = Peek();
        if (c == '\'' || c == '#') {
            v.Type = vaString;
            v.Text = StringLiteral();
        } else if (c == '-' || c == '+' || (c >= '0' && c <= '9')) {
            Number(v);
        } else if (c == '$') {
            ++pos_;
            size_t start = pos_;
            while (pos_ < s_.size() && std::isxdigit(uint8_t(s_[pos_]))) ++pos_;
            int64_t n = 0;
            // Appended rather than "$" + ...: GCC 12 at -O3 warns of an overlap in that copy that cannot be.
            std::string hex = "$";
            hex.append(s_.substr(start, pos_ - start));
            if (!vgTextToInt(hex, n)) Fail("hexadecimal number expected");
            // Stored in the narrowest width: $FF is 255, which is past the int8 range and becomes
            // vaInt16.
            v = TStreamValue::FromVariant(TVariant(n));
        } else if (c == '[') {
            ++pos_;
            v.Type = vaSet;
            // Accepts an empty set; after a comma, however, another name is required, so [a,] is
            // an error.
            if (Peek() != ']') {
                while (true) {
                    v.Names.push_back(Ident());
                    if (Peek() == ']') break;
                    Expect(',');
                }
            }
            ++pos_;
        } else if (c == '(') {
            ++pos_;
            v.Type = vaList;
            while (Peek() != ')') {
                if (pos_ >= s_.size()) Fail("')' expected");
                v.List.push_back(Value());
            }
            ++pos_;
        } else if (c == '<') {
            ++pos_;
            v.Type = vaCollection;
            while (Peek() != '>') {
                std::string kw = Ident();
                if (!vgSameText(kw, "item")) Fail("'item' expected");
                if (Peek() == '[') {  // the order number of inherited forms; not kept
                    ++pos_;
                    Integer();
                    Expect(']');
                }
                TStreamItem item;
                while (true) {
                    std::string word = Ident(true);
                    if (vgSameText(word, "end")) break;
                    TStreamProperty p;
                    p.Name = word;
                    Expect('=');
                    p.Value = Value();
                    item.Props.push_back(std::move(p));
                }
                v.Items.push_back(std::move(item));
            }
            ++pos_;
        } else if (c == '{') {
            ++pos_;
            v.Type = vaBinary;
            // Holds the first digit of a pair, with -1 meaning none is waiting. 4 followed by F
            // gives 4 * 16 + 15 = 79. As Peek skips blanks, a pair may even be split across lines.
            int half = -1;
            while (true) {
                char h = Peek();
                if (h == '}') break;
                int d = h >= '0' && h <= '9'   ? h - '0'
                        : h >= 'A' && h <= 'F' ? h - 'A' + 10
                        : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                               : -1;
                if (d < 0) Fail("hexadecimal digit or '}' expected");
                ++pos_;
                if (half < 0) {
                    half = d;
                } else {
                    v.Binary.push_back(uint8_t(half * 16 + d));
                    half = -1;
                }
            }
            if (half >= 0) Fail("odd number of hexadecimal digits");
            ++pos_;
        } else if (IdentStart(c)) {
            std::string id = Ident(true);
            // These words become kinds of their own rather than identifiers, matching how
            // WriteIdent and the binary reader treat them.
            if (vgSameText(id, "True"))
                v.Type = vaTrue;
            else if (vgSameText(id, "False"))
                v.Type = vaFalse;
            else if (vgSameText(id, "nil"))
                v.Type = vaNil;
            else if (vgSameText(id, "Null"))
                v.Type = vaNull;
            else {
                v.Type = vaIdent;
                v.Text = id;
            }
        } else {
            Fail(pos_ >= s_.size() ? "unexpected end of text" : std::string("invalid character '") + c + "'");
        }
        return v;
    }

    void Number(TStreamValue& v) {
        size_t start = pos_;
        if (s_[pos_] == '-' || s_[pos_] == '+') ++pos_;
        bool isFloat = false;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c >= '0' && c <= '9') {
                ++pos_;
            } else if (c == '.' || c == 'e' || c == 'E') {
                isFloat = true;
                ++pos_;
                // A sign is part of the number only right after the exponent letter; elsewhere it
                // ends the number.
                if ((c == 'e' || c == 'E') && pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+')) ++pos_;
            } else {
                break;
            }
        }
        std::string text(s_.substr(start, pos_ - start));
        char suffix = pos_ < s_.size() ? s_[pos_] : '\0';
        // The suffix restores the kind that plain digits cannot show, and makes the number a float
        // even without a point: 5s is a vaSingle of 5.
        if (suffix == 's' || suffix == 'S' || suffix == 'c' || suffix == 'C' || suffix == 'd' || suffix == 'D') {
            ++pos_;
            isFloat = true;
        } else {
            suffix = 0;
        }
        // Otherwise 12abc would be read as 12, and abc would be taken for whatever comes next.
        if (pos_ < s_.size() && IdentChar(s_[pos_])) Fail("invalid number '" + text + "'");
        if (!isFloat) {
            int64_t n = 0;
            if (!vgTextToInt(text, n)) Fail("invalid integer '" + text + "'");
            v = TStreamValue::FromVariant(TVariant(n));
            return;
        }
        double d = 0;
        if (!vgTextToFloat(text, d)) Fail("invalid number '" + text + "'");
        v.Float = d;
        switch (suffix) {
        case 's':
        case 'S': v.Type = vaSingle; break;
        case 'c':
        case 'C':
            // Keeps the scaled amount inside 64 bits: 9.2e14 * 10000 is 9.2e18, just under the
            // limit of about 9.22e18. Written as a negated comparison, the test turns away NaN
            // too.
            if (!(std::fabs(d) < 9.2e14)) Fail("currency value out of range");
            v.Type = vaCurrency;
            // Rounds rather than truncates, since a product such as that of 1.2345 may fall a
            // little below 12345.
            v.Int = int64_t(std::llround(d * 10000.0));
            // Cleared so that the value has the same fields set as a currency amount read from the
            // binary form.
            v.Float = 0;
            break;
        case 'd':
        case 'D': v.Type = vaDate; break;
        default: v.Type = vaExtended;
        }
    }

    // 'quoted' parts and #code parts (UTF-16 units), joined directly or by '+' across lines.
    std::string StringLiteral() {
        // Collected as UTF-16 because two # codes can be the halves of one character: #55357 and
        // #56832 become valid text only when converted together at the end.
        std::u16string w;
        while (true) {
            char c = Peek();
            if (c == '\'') {
                ++pos_;
                std::string part;
                while (true) {
                    // Quoted text must close on its own line; a line break inside a string has to
                    // be written as character codes.
                    if (pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r') Fail("unterminated string");
                    if (s_[pos_] == '\'') {
                        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                            part += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    part += s_[pos_++];
                }
                w += vgUtf8ToUtf16(part);
            } else if (c == '#') {
                ++pos_;
                size_t start = pos_;
                // A dollar sign switches to hexadecimal, so #$41 and #65 are the same letter.
                // Without it the scan stops at the first character that is not a decimal digit.
                if (pos_ < s_.size() && s_[pos_] == '$') ++pos_;
                while (pos_ < s_.size() && std::isxdigit(uint8_t(s_[pos_])) &&
                       (s_[start] == '$' || (s_[pos_] >= '0' && s_[pos_] <= '9')))
                    ++pos_;
                int64_t code = 0;
                if (!vgTextToInt(std::string(s_.substr(start, pos_ - start)), code)) Fail("character code expected");
                if (code < 0 || code > 0xFFFF) Fail("character code out of range");
                w += char16_t(code);
            } else {
                Fail("string expected");
            }
            // Tested before blanks are skipped: parts that touch are one string, while 'a' 'b'
            // with a blank between them are two elements of a list.
            if (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '#')) continue;
            size_t save = pos_;
            if (Peek() == '+') {
                ++pos_;
                char n = Peek();
                if (n != '\'' && n != '#') Fail("string expected after '+'");
                continue;
            }
            // The search for '+' moved past blanks and line breaks; without one the string ends
            // where its last part ended.
            pos_ = save;
            break;
        }
        return vgUtf16ToUtf8(w);
    }

    std::string_view s_;
    size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

std::string StreamObjectToText(const TStreamObject& object) {
    std::string out;
    ObjectToText(out, object, 0);
    return out;
}

TStreamObject TextToStreamObject(std::string_view text) {
    TextParser p(text);
    TStreamObject o = p.ParseObject();
    // One text holds one root object; after its end only blanks and comments are accepted.
    p.ExpectEnd();
    return o;
}

void ObjectBinaryToText(TStream& input, TStream& output) {
    // Reads and converts the whole object before the first write, so bad input leaves the output
    // as it was.
    std::string text = StreamObjectToText(ReadBinaryStream(input));
    output.WriteBuffer(text.data(), text.size());
}

void ObjectTextToBinary(TStream& input, TStream& output) {
    // The bytes are held here for the whole call because the view below, and the parser, point
    // into them.
    TBytes bytes = input.ReadRest();
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A UTF-8 byte order mark is dropped first, as the parser would refuse it where it expects the
    // opening keyword.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // The tree is complete before writing starts, so a syntax error produces no partial binary
    // output.
    WriteBinaryStream(output, TextToStreamObject(text));
}
