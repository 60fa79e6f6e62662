#pragma once
// TVariant: the dynamically typed value of the GUI library. Published properties are read and written
// through it, bindings carry it, and defined properties hand their values to the stream engine in it.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// The conversion error: a variant that cannot become the asked type (a Null variant as text, a text
// that is not a number).
class EVariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TVarType : uint8_t { Empty, Null, Boolean, Integer, Float, String, Array };

class TVariant {
public:
    using TArray = std::vector<TVariant>;

    TVariant() = default;  // Empty
    TVariant(bool v) : value_(v) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    TVariant(T v) : value_(int64_t(v)) {}
    TVariant(float v) : value_(double(v)) {}
    TVariant(double v) : value_(v) {}
    TVariant(const char* v) : value_(std::string(v)) {}
    TVariant(std::string v) : value_(std::move(v)) {}
    TVariant(TArray v) : value_(std::move(v)) {}

    static TVariant Null();

    TVarType Type() const;
    bool IsEmpty() const { return Type() == TVarType::Empty; }
    bool IsNull() const { return Type() == TVarType::Null; }
    bool IsString() const { return Type() == TVarType::String; }
    bool IsArray() const { return Type() == TVarType::Array; }

    // Conversions. Empty gives "", 0, false; Null raises EVariantError; a text that is not a
    // number raises EVariantError for the numeric conversions. Floats print with "." and no more
    // digits than it takes to read them back.
    std::string ToString() const;
    int64_t ToInt() const;
    double ToFloat() const;
    bool ToBool() const;
    const TArray& ToArray() const;  // raises EVariantError unless an Array

    // Equal type and value; Integer 1 and Float 1.0 are equal, as are numbers and texts never.
    bool operator==(const TVariant& other) const;

private:
    struct NullTag {
        bool operator==(const NullTag&) const { return true; }
    };
    std::variant<std::monostate, NullTag, bool, int64_t, double, std::string, TArray> value_;
};

// Locale-free number texts shared by the variant and the stream engine.
std::string vgFloatToText(double value);
bool vgTextToFloat(const std::string& text, double& value);  // whole text must be a number
bool vgTextToInt(const std::string& text, int64_t& value);
