/*
 * Runs the spin box and the number box through typing, pasting, stepping, dragging and loading,
 * once under a locale with a decimal point and once under one with a comma. The test parameter
 * names the locale and its separator; the fixture puts that locale in force after the editor scene
 * is up and ends it after the scene is down. Input and expected texts are mostly written with "."
 * and turned into the locale's form by N, so one table serves both runs. The tests then compare
 * the text shown, the value held and the number of OnChange calls, which can differ from one
 * another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../../support/LocaleFolder.h"
#include "NumberLocale.h"
#include "TextBoxSupport.h"
#include "vg_spinbox.h"

namespace fs = std::filesystem;

namespace {

using testlocale::UserLocale;

struct LocaleCase {
    const char* name;
    const char* sep;
};

class SpinBox : public EditorFixture, public ::testing::WithParamInterface<LocaleCase> {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        locale_ = std::make_unique<UserLocale>(GetParam().name);
        // A skip returns from SetUp and the body does not run, but GoogleTest still calls
        // TearDown, so locale_ is already set by then.
        if (!locale_->Active())
            GTEST_SKIP() << locale_->Why();
        // The expected texts are built from the parameter's separator. If the active locale used
        // another one, nearly every comparison would fail for the wrong reason, so the test stops
        // here.
        ASSERT_EQ(UserDecimalSeparator(), GetParam().sep);
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        locale_.reset();
    }
    // A number as the user writes it: "." stands for the locale's separator.
    static std::string N(std::string Text)
    {
        // The search resumes behind the replaced character. With "." as the separator, a search
        // from the same place would find it again and never end.
        for (size_t at = Text.find('.'); at != std::string::npos; at = Text.find('.', at + 1))
            Text.replace(at, 1, GetParam().sep);
        return Text;
    }
    // Widens byte by byte, which is right for ASCII only; a multi-byte UTF-8 character would come
    // out as several wrong ones.
    static std::u32string U(const std::string& Text) { return std::u32string(Text.begin(), Text.end()); }

    // Range 0 to 6000 in steps of 0.1 with one decimal; Min stays at its default 0. The type is
    // set last, since turning a box to integer resets its increment, while a fractional increment
    // set before the turn to float is kept.
    TvgSpinBox* FloatSpin()
    {
        auto* spin = Add<TvgSpinBox>(10, 10, 120, 22);
        spin->SetDecimalDigits(1);
        spin->SetMax(6000);
        spin->SetIncrement(0.1f);
        spin->SetValueType(vgValueFloat);
        return spin;
    }

    std::unique_ptr<UserLocale> locale_;
};

TEST_P(SpinBox, DefaultsAndInputLimits)
{
    auto* spin = Add<TvgSpinBox>(10, 10, 120, 22);
    EXPECT_EQ(spin->Min(), 0);
    EXPECT_EQ(spin->Max(), 10);
    EXPECT_EQ(spin->Value(), 0);
    EXPECT_EQ(spin->Text(), "0");
    EXPECT_EQ(spin->FilterChar(), "0123456789");
    EXPECT_EQ(spin->MaxLength(), 2);
    EXPECT_EQ(spin->TextAlign(), vgTextAlignCenter);
    ASSERT_NE(spin->MinusButton(), nullptr);
    ASSERT_NE(spin->PlusButton(), nullptr);

    // maxLength is the longest text the range can need: "6000.0" has 6 characters, "0.500" has 5,
    // and -5 to 10 needs a sign plus two digits, 3. Integer boxes ignore the decimal digits.
    struct {
        const char* what;
        float min, max;
        TvgValueType type;
        int digits;
        std::string filter;
        int maxLength;
    } cases[] = {
        {"float up to 6000", 0, 6000, vgValueFloat, 1, N("0123456789."), 6},
        {"a negative minimum", -5, 10, vgValueInteger, 2, "0123456789-+", 3},
        {"a negative maximum", -50, -10, vgValueInteger, 2, "0123456789-+", 3},
        {"addresses", 1, 247, vgValueInteger, 2, "0123456789", 3},
        {"fractions below one", 0, 0.5f, vgValueFloat, 3, N("0123456789."), 5},
    };
    for (const auto& c : cases) {
        auto* s = Add<TvgSpinBox>(10, 40, 120, 22);
        s->SetDecimalDigits(c.digits);
        s->SetMin(c.min);
        s->SetMax(c.max);
        s->SetValueType(c.type);
        EXPECT_EQ(s->FilterChar(), c.filter) << c.what;
        EXPECT_EQ(s->MaxLength(), c.maxLength) << c.what;
    }

    auto* f = FloatSpin();
    f->SetFocus();
    Type(f, U(N("-12.5")));
    EXPECT_EQ(f->Text(), N("12.5"));  // no minus sign in a range without negatives
    // The box already holds the four characters of 12.5, so two of the three nines fit and the
    // last is dropped.
    Type(f, U("999"));
    EXPECT_EQ(f->Text(), N("12.599"));  // six characters at most
}

TEST_P(SpinBox, CommitsParseClampAndRewrite)
{
    // Typing after SetFocus has to replace the 3.0 shown; put in front of it, 12 would commit as
    // 123.0. Each case expects one change, even where the old value is restored, because the event
    // reports the commit and not a different value.
    struct {
        const char* what;
        std::string typed;  // typed as a person would ("." is the locale's separator)
        bool paste;
        std::string text;
        float value;
        int changes;
    } cases[] = {
        {"above the maximum", "7000", false, N("6000.0"), 6000, 1},
        {"an integer gets the float format", "12", false, N("12.0"), 12, 1},
        {"the locale's fraction", "1.5", false, N("1.5"), 1.5f, 1},
        {"more decimals than shown: the value is the one shown", "12.55", false, N("12.6"), 12.6f, 1},
        {"rounded down likewise", "0.04", false, N("0.0"), 0, 1},
        {"letters by paste restore the value", "abc", true, N("3.0"), 3, 1},
        {"the other separator is the decimal separator",
         std::string("1") + (GetParam().sep[0] == ',' ? "." : ",") + "5", true, N("1.5"), 1.5f, 1},
        {"two separators are no number", "1.2,5", true, N("3.0"), 3, 1},
    };
    for (const auto& c : cases) {
        auto* spin = FloatSpin();
        spin->SetValue(3);
        int changes = 0;
        // Hooked after SetValue, so the count covers the user's input alone.
        spin->OnChange = [&changes](TPersistent*) { ++changes; };
        spin->SetFocus();
        if (c.paste) {
            // Pasted as it stands, without N. A pasted separator that the filter lacks must still
            // reach the commit: were it dropped, "1,5" under the point locale would give 15.
            vgSetClipboardText(c.typed);
            Char(spin, U'v', ssCtrl);
        } else {
            Type(spin, U(N(c.typed)));
        }
        Key(spin, vkReturn);
        EXPECT_EQ(spin->Text(), c.text) << c.what;
        EXPECT_FLOAT_EQ(spin->Value(), c.value) << c.what;
        EXPECT_EQ(spin->CaretPosition(), 0) << c.what;
        EXPECT_EQ(changes, c.changes) << c.what;
        // The box stays in the scene after this round while the counter ends with it, so the
        // handler holding a reference to it has to go first.
        spin->OnChange = nullptr;
    }
}

TEST_P(SpinBox, ButtonsKeysAndSnapping)
{
    auto* spin = Add<TvgSpinBox>(10, 10, 120, 22);
    int changes = 0;
    spin->OnChange = [&changes](TPersistent*) { ++changes; };
    // The handler is already in place, yet the count is 1 after the click below: a value set from
    // code fires nothing.
    spin->SetValue(10);
    spin->PlusButton()->Click();  // at Max: no step, still a commit
    EXPECT_EQ(spin->Value(), 10);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(spin->IsFocused());
    Key(spin, vkUp);  // at Max: nothing fires
    EXPECT_EQ(changes, 1);
    Key(spin, vkDown);
    EXPECT_EQ(spin->Value(), 9);
    EXPECT_EQ(changes, 2);

    struct {
        float value;
        bool plus;
        float expect;
    } snaps[] = {{7, true, 10}, {7, false, 5}, {10, true, 15}, {10, false, 5}, {0, true, 5}};
    auto* snap = Add<TvgSpinBox>(10, 40, 120, 22);
    // Needed before the steps: the default maximum of 10 would stop the step from 10 to 15.
    snap->SetMax(100);
    snap->SetIncrement(5);
    snap->SetSnapToIncrement(true);
    for (const auto& s : snaps) {
        // SetValue itself does not snap. From 7 a step goes to the next multiple of 5 in its
        // direction, 10 or 5, not to 12 or 2; from a multiple it goes a whole increment.
        snap->SetValue(s.value);
        (s.plus ? snap->PlusButton() : snap->MinusButton())->Click();
        EXPECT_EQ(snap->Value(), s.expect) << s.value << (s.plus ? " plus" : " minus");
    }

    // The typed text is the base of a step.
    auto* f = FloatSpin();
    f->SetFocus();
    // Not committed before the step. Counting from the box's starting value 0 would show 0.1
    // instead of 2.6.
    Type(f, U(N("2.5")));
    Key(f, vkUp);
    EXPECT_EQ(f->Text(), N("2.6"));
}

TEST_P(SpinBox, ValuesFromCodeAndTypes)
{
    auto* spin = FloatSpin();
    spin->SetValue(2);
    EXPECT_EQ(spin->Text(), N("2.0"));
    spin->SetFocus();
    Type(spin, U("5"));
    spin->SetValue(2);  // the same value leaves the typed text alone
    EXPECT_EQ(spin->Text(), "5");
    spin->SetValue(-1);
    EXPECT_EQ(spin->Text(), N("0.0"));  // clamped to Min
    // Positive infinity is not treated as a very large number, which would be clamped to 6000.
    spin->SetValue(1.0f / 0.0f);
    EXPECT_EQ(spin->Value(), 0);  // not a number to hold

    auto* integer = Add<TvgSpinBox>(10, 40, 120, 22);
    integer->SetIncrement(0.5f);
    integer->SetValue(2.75f);
    EXPECT_EQ(integer->Text(), "2");  // the integer part, the value kept
    EXPECT_FLOAT_EQ(integer->Value(), 2.75f);
    integer->SetValueType(vgValueFloat);
    EXPECT_FLOAT_EQ(integer->Increment(), 0.5f);
    EXPECT_EQ(integer->Text(), N("2.75"));
    // Only the switch to integer replaces the increment by 1; the 0.5 set earlier, while the box
    // was already integer, was kept.
    integer->SetValueType(vgValueInteger);
    EXPECT_FLOAT_EQ(integer->Increment(), 1);

    // A number box pads no decimals: 4 shows as "4", where the spin box above shows 2 as "2.0".
    auto* number = Add<TvgNumberBox>(10, 70, 120, 22);
    number->SetValueType(vgValueFloat);
    number->SetValue(4);
    EXPECT_EQ(number->Text(), "4");
    number->SetValue(4.25f);
    EXPECT_EQ(number->Text(), N("4.25"));
    EXPECT_EQ(number->FilterChar(), N("0123456789-+."));
    EXPECT_EQ(number->GetData().ToFloat(), 4.25);

    // Streams deliver the properties in the order they were written.
    auto* loaded = Add<TvgSpinBox>(10, 100, 120, 22);
    SetPropValue(*loaded, "DecimalDigits", TVariant(int64_t(1)));
    SetPropValue(*loaded, "Max", TVariant(30000.0));
    SetPropValue(*loaded, "Increment", TVariant(0.1));
    SetPropValue(*loaded, "Value", TVariant(1.0));
    // The type comes last, so the increment and the value arrive while the box is still integer.
    // The switch has to keep both and rewrite the text from "1" to "1.0".
    SetPropValue(*loaded, "ValueType", TVariant(std::string("vgValueFloat")));
    EXPECT_EQ(loaded->Text(), N("1.0"));
    // Digits set later show at once, and bound what can be typed.
    loaded->SetDecimalDigits(3);
    EXPECT_EQ(loaded->Text(), N("1.000"));
    // Room for the maximum with its decimals, "30000.000".
    EXPECT_EQ(loaded->MaxLength(), 9);
    loaded->SetDecimalDigits(0);
    EXPECT_EQ(loaded->Text(), "1");
}

TEST_P(SpinBox, NumberBoxDragsAndCommits)
{
    auto* box = Add<TvgNumberBox>(10, 10, 120, 22);
    box->SetMax(100);
    box->SetValue(10);
    box->SetFocus();
    int changes = 0;
    box->OnChange = [&changes](TPersistent*) { ++changes; };
    // Each report steps once by its direction, whatever its distance: 3 to the right adds 1, 4
    // upwards adds 5. Moving up raises the value although y falls.
    struct {
        float dx, dy, value;
        bool vert;
    } moves[] = {{3, 0, 11, false},
                 {0, -4, 16, true},
                 {0, 2, 11, true},
                 {-1, 0, 10, false},
                 {0, 0, 10, false}};  // a report without motion steps nothing
    box->MouseDown(mbLeft, ssLeft, 50, 11);
    float x = 50, y = 11;
    for (const auto& m : moves) {
        x += m.dx;
        y += m.dy;
        box->MouseMove(ssLeft, x, y, m.dx, m.dy);
        EXPECT_EQ(box->Value(), m.value) << m.dx << "," << m.dy;
        EXPECT_EQ(box->PressedVert(), m.vert);
    }
    box->MouseUp(mbLeft, 0, x, y);
    EXPECT_FALSE(box->Pressed());
    // Four steps were made, but the whole drag counts as one change.
    EXPECT_EQ(changes, 1);
    Key(box, vkUp);
    EXPECT_EQ(box->Value(), 11);  // Up steps by the horizontal increment and fires nothing
    EXPECT_EQ(changes, 1);

    // A value written over a long, scrolled text leaves nothing beyond the new text's end.
    auto* narrow = Add<TvgNumberBox>(10, 40, 40, 22);
    narrow->SetMax(1e30f);
    narrow->SetFocus();
    vgSetClipboardText("123456789012345678901234567890");
    Char(narrow, U'v', ssCtrl);
    Key(narrow, vkEnd);
    // Makes sure the text really is scrolled; the count starts at 1, so without this the checks
    // below could pass untested.
    ASSERT_GT(narrow->FirstVisibleChar(), 1);
    narrow->SetValue(5);
    EXPECT_EQ(narrow->Text(), "5");
    EXPECT_LE(narrow->CaretPosition(), 1);
    EXPECT_EQ(narrow->FirstVisibleChar(), 1);
    // Drawing must cope with the shortened text, where a stale scroll position would point past
    // its end.
    scene->PaintAll();
}

// The suffix comes from the separator because GoogleTest allows only letters, digits and
// underscores in test names, and the locale names contain "." and "-".
INSTANTIATE_TEST_SUITE_P(Locales, SpinBox,
                         ::testing::Values(LocaleCase{"en_US.UTF-8", "."}, LocaleCase{"de_DE.UTF-8", ","}),
                         [](const auto& info) { return std::string(info.param.sep[0] == ',' ? "Comma" : "Point"); });

}  // namespace
