/*
 * Types text into numeric spin boxes and filtered text boxes, commits it with Return, and compares
 * the text, value and notice that result. The fixture switches the numeric locale before a box is
 * made, because the text boxes' filters are built from the separator in force at that moment.
 * Expected texts are written with a point and converted to the locale's separator, while typed
 * texts go in as they stand. Both tests walk a table, make a new box for each row and hide it
 * afterwards. The second also sets the global translation hook and clears it at the end.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../../support/LocaleFolder.h"
#include "NumberLocale.h"
#include "TextBoxSupport.h"
#include "vg_registry.h"
#include "vg_spinbox.h"

// Every kind of numeric box the pages and dialogs hold, typed into as a person types, in an
// English and in an Italian numeric locale: what the box shows and what it commits.
namespace {

using testlocale::UserLocale;

// The first five kinds are made as spin boxes with a range and a value, the last three as text
// boxes with a character filter.
enum class Kind { Hysteresis, Time, Delay, Address, Signed, Weight, Threshold, Ratio };

struct Language {
    const char* locale;
    const char* sep;
};

class NumberEntry : public EditorFixture, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A machine without this locale skips the test instead of failing it. GoogleTest calls
        // TearDown after a skip as well.
        locale_ = std::make_unique<UserLocale>(GetParam().locale);
        if (!locale_->Active())
            GTEST_SKIP() << locale_->Why();
        // N() builds expectations from the parameter and Make() builds filters from the system's
        // answer, so the two have to agree.
        ASSERT_EQ(UserDecimalSeparator(), GetParam().sep);
    }
    void TearDown() override
    {
        // The editor goes first, so its boxes are taken down while the locale they were made under
        // is still in force.
        EditorFixture::TearDown();
        locale_.reset();
    }
    // "." stands for the locale's separator in an expected text.
    static std::string N(std::string Text)
    {
        // The search goes on behind the replaced character. In English a point is replaced by a
        // point, and searching from the same place would never end.
        for (size_t at = Text.find('.'); at != std::string::npos; at = Text.find('.', at + 1))
            Text.replace(at, 1, GetParam().sep);
        return Text;
    }
    // Widens byte by byte, which is right for ASCII and would break up longer UTF-8 sequences. The
    // typed texts are all ASCII.
    static std::u32string U(const std::string& Text) { return std::u32string(Text.begin(), Text.end()); }

    TvgSpinBox* Spin(float Min, float Max, TvgValueType Type, int Digits)
    {
        auto* s = Add<TvgSpinBox>(10, 10, 128, 30);
        s->SetDecimalDigits(Digits);
        s->SetMin(Min);
        s->SetMax(Max);
        s->SetValueType(Type);
        return s;
    }
    // The boxes as the forms and the pages set them up.
    TvgCustomTextBox* Make(Kind K)
    {
        const std::string sep = UserDecimalSeparator();
        // The filter names just the locale's own separator. That the other one is taken too, as
        // the Weight rows expect, goes with the number entry mode switched on here.
        auto text = [this](const std::string& Filter, int MaxLength) {
            auto* t = Add<TvgTextBox>(10, 50, 128, 30);
            t->SetFilterChar(Filter);
            t->SetMaxLength(MaxLength);
            t->SetNumberEntry(true);
            return t;
        };
        switch (K) {
        case Kind::Hysteresis: return Spin(0, 100, vgValueFloat, 1);
        case Kind::Time: return Spin(0, 6000, vgValueFloat, 1);
        case Kind::Delay: return Spin(0, 30000, vgValueFloat, 0);
        case Kind::Address: return Spin(1, 247, vgValueInteger, 0);
        case Kind::Signed: return Spin(-100, 100, vgValueFloat, 2);
        case Kind::Weight: return text("0123456789" + sep, 11);
        case Kind::Threshold: return text("-0123456789" + sep, 11);
        // With no separator in the filter, a typed "2.5" loses its point and becomes 25.
        case Kind::Ratio: return text("0123456789", 5);
        }
        return nullptr;
    }

    std::unique_ptr<UserLocale> locale_;
};

// Each row is checked twice, as typed and after Return, because rounding and limiting wait for the
// commit: 12.34 in a box with one decimal turns into 12.3, and 7000 stays visible until it becomes
// 6000.0.
TEST_P(NumberEntry, TypedSeparatorsSignsAndBlanksKeepTheirMeaning)
{
    const bool italian = GetParam().sep[0] == ',';
    struct {
        Kind box;
        const char* what;
        // The thousands row differs by locale. In "1,234.5" the first separator is kept as the
        // decimal one and the second is refused, so the box shows 1.2345, commits 1.2 and gives
        // notice.
        const char* typed;  // the characters as typed, whatever the locale
        std::string shown;  // before the commit; "." is the locale's separator
        std::string committed;
        // Compared for spin boxes; the rows for text boxes carry an unused 0.
        float value;
        bool said;  // a refused character or a value beyond the range is shown as such
    } cases[] = {
        {Kind::Hysteresis, "point", "2.5", "2.5", "2.5", 2.5f, false},
        {Kind::Hysteresis, "comma", "2,5", "2.5", "2.5", 2.5f, false},
        {Kind::Time, "point, more digits", "12.34", "12.34", "12.3", 12.3f, false},
        {Kind::Time, "comma", "12,3", "12.3", "12.3", 12.3f, false},
        {Kind::Time, "a thousands separator is a second separator", italian ? "1.234,5" : "1,234.5", "1.2345", "1.2",
         1.2f, true},
        {Kind::Time, "beyond the range", "7000", "7000", "6000.0", 6000, true},
        {Kind::Delay, "blanks between digits", "1 234", "1234", "1234", 1234, false},
        {Kind::Hysteresis, "minus where no negative fits", "-5", "5", "5.0", 5, true},
        {Kind::Address, "separator in a box of whole numbers", "2.5", "25", "25", 25, true},
        {Kind::Address, "minus in a box of addresses", "-5", "5", "5", 5, true},
        {Kind::Address, "beyond the range", "300", "300", "247", 247, true},
        {Kind::Signed, "minus", "-5", "-5", "-5.00", -5, false},
        {Kind::Signed, "minus and the other separator", italian ? "-2.5" : "-2,5", "-2.5", "-2.50", -2.5f, false},
        {Kind::Signed, "minus zero", "-0", "-0", "0.00", 0, false},
        {Kind::Weight, "point", "12.34", "12.34", "12.34", 0, false},
        {Kind::Weight, "comma", "12,34", "12.34", "12.34", 0, false},
        {Kind::Threshold, "minus and comma", "-2,5", "-2.5", "-2.5", 0, false},
        {Kind::Ratio, "separator in a whole number", "2.5", "25", "25", 0, true},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.what) + " \"" + c.typed + "\"";
        TvgCustomTextBox* box = Make(c.box);
        box->SetFocus();
        Type(box, U(c.typed));
        EXPECT_EQ(box->Text(), N(c.shown)) << what;
        Key(box, vkReturn);
        EXPECT_EQ(box->Text(), N(c.committed)) << what;
        // A float comparison takes -0 and 0 as equal, so for the minus zero row it is the text
        // check above that proves the sign is gone.
        if (auto* spin = dynamic_cast<TvgSpinBox*>(box)) {
            EXPECT_FLOAT_EQ(spin->Value(), c.value) << what;
        }
        // Read after the commit, so it covers both a character refused while typing and a value
        // limited on Return.
        EXPECT_EQ(box->Noticed(), c.said) << what;
        // Boxes of one sort are all added at the same place, so a finished one is hidden before
        // the next appears.
        box->SetVisible(false);
    }
}

TEST_P(NumberEntry, AValueTheBoxLimitsIsSaidInWords)
{
    const bool italian = GetParam().sep[0] == ',';
    // The program's hook gives the sentence in the user's language; the box fills in the range.
    const std::string sentence = italian ? "Il valore deve essere compreso tra %s e %s." : vgValueRangeText;
    // The hook is global and keeps its own copy of the sentence. For other texts it leaves the
    // result untouched.
    SetTranslateProc([sentence](const std::string& T, std::string& R) {
        if (T == vgValueRangeText)
            R = sentence;
    });
    struct {
        Kind box;
        const char* typed;
        // Low and high end parted by a bar, with as many decimals as the box shows. A lone minus
        // is no number and is answered with the range; "-5" in the address box is too, although
        // the 5 left over fits.
        std::string said;  // "" for a value the box takes as it is; "." is the locale's separator
    } cases[] = {
        {Kind::Time, "7000", "0.0|6000.0"},
        {Kind::Signed, "-", "-100.00|100.00"},
        {Kind::Address, "-5", "1|247"},
        {Kind::Hysteresis, "2.5", ""},
    };
    for (const auto& c : cases) {
        auto* box = dynamic_cast<TvgSpinBox*>(Make(c.box));
        ASSERT_NE(box, nullptr);
        box->SetHint("the box's own hint");
        int told = 0;
        // The handler holds a reference to a counter of this one pass. The box lives longer, so
        // the handler is removed before the pass ends.
        box->OnNotice = [&told](TPersistent*) { ++told; };
        box->SetFocus();
        Type(box, U(c.typed));
        Key(box, vkReturn);
        std::string expected = "the box's own hint";
        if (!c.said.empty()) {
            const size_t bar = c.said.find('|');
            expected = sentence;
            // Each search finds the first %s still left, so the low end goes in before the high
            // end: "1|247" gives "... tra 1 e 247." in Italian.
            expected.replace(expected.find("%s"), 2, N(c.said.substr(0, bar)));
            expected.replace(expected.find("%s"), 2, N(c.said.substr(bar + 1)));
        }
        EXPECT_EQ(box->Hint(), expected) << c.typed;
        EXPECT_EQ(told, c.said.empty() ? 0 : 1) << c.typed << ": the page hears of words said, once";
        EXPECT_EQ(box->ShowHint(), !c.said.empty()) << c.typed << ": shown under the mouse and on F1";
        // The next value given ends the notice and gives the box its own hint back.
        box->SetValue(box->Value() + 1);
        EXPECT_EQ(box->Hint(), "the box's own hint") << c.typed;
        box->OnNotice = nullptr;
        box->SetVisible(false);
    }
    SetTranslateProc(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, NumberEntry,
                         ::testing::Values(Language{"en_US.UTF-8", "."}, Language{"it_IT.UTF-8", ","}),
                         [](const auto& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so the locale string itself would not do.
                             return std::string(info.param.sep[0] == ',' ? "Italian" : "English");
                         });

}  // namespace
