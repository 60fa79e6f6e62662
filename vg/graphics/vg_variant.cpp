/*
 * Implements a value that carries its type at run time, and the number texts it converts through.
 * Type maps the active alternative to an enumerator, and the conversions switch on it, returning a
 * value or throwing EVariantError. Text is parsed by the free functions, which report failure by
 * returning false and leave the throwing to the variant.
 */
#include "vg_variant.h"

#include <charconv>
#include <cmath>

TVariant TVariant::Null() {
    TVariant v;
    v.value_ = NullTag{};
    return v;
}

TVarType TVariant::Type() const {
    // The cases follow the order of alternatives in value_, so reordering that declaration
    // requires changing them too.
    switch (value_.index()) {
    case 0: return TVarType::Empty;
    case 1: return TVarType::Null;
    case 2: return TVarType::Boolean;
    case 3: return TVarType::Integer;
    case 4: return TVarType::Float;
    case 5: return TVarType::String;
    default: return TVarType::Array;
    }
}

std::string vgFloatToText(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buf[64];
    // Without a precision to_chars writes the shortest text that reads back to the same double,
    // such as "0.1".
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

bool vgTextToFloat(const std::string& text, double& value) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    auto res = std::from_chars(b, e, value);
    // Trailing characters make the text fail, but value may already be set by then: "12x" stores
    // 12 and returns false. Blanks are not skipped.
    return res.ec == std::errc() && res.ptr == e;
}

bool vgTextToInt(const std::string& text, int64_t& value) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    if (*b == '$') {  // hexadecimal, as identifiers of colours and flags are written
        // Parsing unsigned lets all 64 bits be written: "$FF" is 255 and "$FFFFFFFFFFFFFFFF"
        // becomes -1.
        uint64_t u = 0;
        auto res = std::from_chars(b + 1, e, u, 16);
        if (res.ec != std::errc() || res.ptr != e || b + 1 == e) return false;
        value = int64_t(u);
        return true;
    }
    auto res = std::from_chars(b, e, value);
    return res.ec == std::errc() && res.ptr == e;
}

std::string TVariant::ToString() const {
    switch (Type()) {
    case TVarType::Empty: return {};
    case TVarType::Null: throw EVariantError("Could not convert variant of type (Null) into type (String)");
    case TVarType::Boolean: return std::get<bool>(value_) ? "True" : "False";
    case TVarType::Integer: return std::to_string(std::get<int64_t>(value_));
    case TVarType::Float: return vgFloatToText(std::get<double>(value_));
    case TVarType::String: return std::get<std::string>(value_);
    case TVarType::Array: throw EVariantError("Could not convert variant of type (Array) into type (String)");
    }
    return {};
}

int64_t TVariant::ToInt() const {
    switch (Type()) {
    case TVarType::Empty: return 0;
    // True is -1, all bits set, in both numeric conversions; ToBool accepts any nonzero number as
    // true.
    case TVarType::Boolean: return std::get<bool>(value_) ? -1 : 0;
    case TVarType::Integer: return std::get<int64_t>(value_);
    case TVarType::Float: {
        double d = std::get<double>(value_);
        // The limits lie just inside the int64_t range, and the negated test also rejects NaN, so
        // the cast below is defined.
        if (!(d > -9.2e18 && d < 9.2e18)) throw EVariantError("Floating point value out of integer range");
        // Under the default rounding mode halves go to even: 2.5 gives 2 and 3.5 gives 4.
        return int64_t(std::nearbyint(d));
    }
    case TVarType::String: {
        int64_t v = 0;
        // Only whole numbers pass, so the text "2.5" throws here although the Float 2.5 converts.
        if (!vgTextToInt(std::get<std::string>(value_), v))
            throw EVariantError("'" + std::get<std::string>(value_) + "' is not a valid integer value");
        return v;
    }
    default: throw EVariantError("Could not convert variant into type (Integer)");
    }
}

double TVariant::ToFloat() const {
    switch (Type()) {
    case TVarType::Empty: return 0;
    case TVarType::Boolean: return std::get<bool>(value_) ? -1 : 0;
    // Integers beyond 2^53 may lose their lowest digits in a double.
    case TVarType::Integer: return double(std::get<int64_t>(value_));
    case TVarType::Float: return std::get<double>(value_);
    case TVarType::String: {
        double v = 0;
        if (!vgTextToFloat(std::get<std::string>(value_), v))
            throw EVariantError("'" + std::get<std::string>(value_) + "' is not a valid floating point value");
        return v;
    }
    default: throw EVariantError("Could not convert variant into type (Double)");
    }
}

bool TVariant::ToBool() const {
    switch (Type()) {
    case TVarType::Empty: return false;
    case TVarType::Boolean: return std::get<bool>(value_);
    case TVarType::Integer: return std::get<int64_t>(value_) != 0;
    case TVarType::Float: return std::get<double>(value_) != 0;
    case TVarType::String: {
        const std::string& s = std::get<std::string>(value_);
        std::string l;
        // Lowers only ASCII letters, so the comparison does not depend on the locale.
        for (char c : s) l += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (l == "true") return true;
        if (l == "false") return false;
        double d = 0;
        // Number texts count by value: "0" is false, "2.5" is true. Other texts, the empty one
        // included, throw.
        if (vgTextToFloat(s, d)) return d != 0;
        throw EVariantError("Could not convert variant of type (String) into type (Boolean)");
    }
    default: throw EVariantError("Could not convert variant into type (Boolean)");
    }
}

const TVariant::TArray& TVariant::ToArray() const {
    if (Type() != TVarType::Array) throw EVariantError("Variant is not an array");
    // The reference points into this variant and is valid only while it keeps the array.
    return std::get<TArray>(value_);
}

bool TVariant::operator==(const TVariant& other) const {
    TVarType a = Type(), b = other.Type();
    bool an = a == TVarType::Integer || a == TVarType::Float;
    bool bn = b == TVarType::Integer || b == TVarType::Float;
    if (an && bn) {
        // Two integers are compared exactly; as doubles, 9007199254740993 and 9007199254740992
        // would look equal.
        if (a == TVarType::Integer && b == TVarType::Integer) return ToInt() == other.ToInt();
        return ToFloat() == other.ToFloat();
    }
    // Different types are unequal here, so True is not -1 and Empty is not Null. Array elements
    // come back to this operator, making [1] equal to [1.0].
    return value_ == other.value_;
}
