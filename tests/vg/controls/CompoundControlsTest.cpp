// Labelled property-sheet fields: value texts under a "." and a "," locale, change forwarding with
// the inner control as Sender, and the caption streamed with the field.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "../../support/LocaleFolder.h"
#include "ScrollSupport.h"
#include "vg_colorbutton.h"
#include "vg_colorcontrols.h"
#include "vg_compound.h"
#include "vg_filter_pixbuf.h"
#include "vg_imagecontrol.h"
#include "vg_indicators.h"
#include "vg_memo.h"
#include "vg_popupbox.h"
#include "vg_registry.h"
#include "vg_spinbox.h"
#include "vg_streams.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"
#include "vg_track.h"

namespace fs = std::filesystem;

namespace {

using testlocale::UserLocale;

// Builds compound fields under the scroll fixture's root, drives them through their own Value or
// through the control inside, and reads the outcome from the value label, the change handler or
// the streamed text. Handlers are replaced by a small counter that remembers its last argument, so
// a case can tell how often and by whom it was called. The last case instead lays the fields out
// in a column, paints the scene and compares the bitmap with a stored picture.
class Compound : public ScrollFixture {
protected:
    // The field gets no owner, just root as its parent. A case that wants it gone before the test
    // ends deletes it itself, as the locale loop does.
    template <class T>
    T* Add()
    {
        auto* c = new T(nullptr);
        root.AddObject(c);
        return c;
    }
};

// With a frequency of 1 the expected text has no decimals although one digit is set ("12 px").
// With 0 or 0.5 the digits apply: 12.345 at one digit gives 12.3, and 12.5 at two is padded to
// 12.50.
TEST_F(Compound, ValueTextsFollowTheLocale)
{
    struct Case {
        const char* locale;
        float frequency, value;
        int digits;
        const char* suffix;
        const char* text;
    } cases[] = {
        {"C", 0, 12.345f, 1, " px", "12.3 px"}, {"de_DE.UTF-8", 0, 12.345f, 1, " px", "12,3 px"},
        {"C", 1, 12, 1, " px", "12 px"},        {"de_DE.UTF-8", 1, 12, 1, " px", "12 px"},
        {"C", 0.5f, 12.5f, 2, "", "12.50"},
    };
    for (const Case& k : cases) {
        // Made before the control and dropped at the end of the round, so the label is written
        // under this row's locale and the next row starts without it.
        UserLocale locale(k.locale);
        // A locale that cannot be activated fails the test but does not stop it; the remaining
        // rows still run.
        if (!locale.Active()) {
            ADD_FAILURE() << "no locale " << k.locale;
            continue;
        }
        auto* t = Add<TvgCompoundTrackBar>();
        EXPECT_EQ(t->ValueLabel()->Text(), "0");  // until the first update
        // Frequency, digits and suffix go in before the value, so the text checked below is formed
        // with all three in place.
        t->TrackBar()->SetFrequency(k.frequency);
        t->SetDecimalDigits(k.digits);
        t->SetSuffix(k.suffix);
        t->SetValue(k.value);
        EXPECT_EQ(t->ValueLabel()->Text(), k.text) << k.locale << " " << k.value;
        // A marker that no formatting produces: had the setter rewritten the label for an equal
        // suffix, the marker would be gone.
        t->ValueLabel()->SetText("untouched");
        t->SetSuffix(k.suffix);  // unchanged: the label stays
        EXPECT_EQ(t->ValueLabel()->Text(), "untouched");
        delete t;
    }
    // Angles are cut toward zero, not rounded: 359.9 shows 359 rather than 360, and -10.5 shows
    // -10, where rounding down would give -11.
    struct {
        float angle;
        const char* text;
    } angles[] = {{359.9f, "359\u00B0"}, {-10.5f, "-10\u00B0"}, {0, "0\u00B0"}};
    auto* a = Add<TvgCompoundAngleBar>();
    for (const auto& k : angles) {
        a->SetValue(k.angle);
        EXPECT_EQ(a->ValueLabel()->Text(), k.text) << k.angle;
    }
}

// The label shows the value however the inner bar moved: an arrow key, a value set on the bar.
TEST_F(Compound, TrackLabelFollowsTheInnerBar)
{
    UserLocale locale("C");
    auto* t = Add<TvgCompoundTrackBar>();
    t->TrackBar()->SetFrequency(1);
    t->SetValue(5);
    ASSERT_EQ(t->ValueLabel()->Text(), "5");
    // The rows run in order on one bar: the key starts from the 7 the first row left and so
    // expects 8. Swapped, it would start from 5 and give 6.
    struct {
        const char* how;
        std::function<void()> act;
        const char* text;
    } cases[] = {
        {"value set on the bar", [&] { t->TrackBar()->SetValue(7); }, "7"},
        {"arrow key",
         [&] {
             uint16_t key = 39;  // Right
             char32_t ch = 0;
             // The key goes straight to the bar's handler, so the bar needs neither a window nor
             // the focus.
             t->TrackBar()->KeyDown(key, ch, 0);
         },
         "8"},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(t->ValueLabel()->Text(), c.text) << c.how;
    }
}

TEST_F(Compound, ChangesArriveWithTheInnerControlAsSender)
{
    TPersistent* sender = nullptr;
    int changes = 0;
    auto count = [&](TPersistent* S) {
        sender = S;
        ++changes;
    };
    auto* text = Add<TvgCompoundTextBox>();
    text->OnChange = count;
    text->TextBox()->OnChange(text->TextBox());  // what Enter after an edit sends
    EXPECT_EQ(sender, text->TextBox());
    text->SetValue("abc");
    EXPECT_EQ(text->Value(), "abc");

    auto* popup = Add<TvgCompoundPopupBox>();
    popup->PopupBox()->Items().Add("one");
    popup->PopupBox()->Items().Add("two");
    popup->OnChange = count;
    // Cleared because the text box's call above has already been counted.
    changes = 0;
    // The two items are added first, since index 1 needs a second item to point at.
    popup->SetValue(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sender, popup->PopupBox());
    EXPECT_EQ(popup->Value(), 1);

    auto* number = Add<TvgCompoundNumberBox>();
    number->SetValue(7);
    EXPECT_EQ(number->Value(), 7);
    EXPECT_EQ(number->Height(), 21);
    auto* image = Add<TvgCompoundImage>();
    EXPECT_EQ(image->Height(), 60);
    EXPECT_EQ(image->TextLabel()->Text(), "Caption");

    // Every member publishes its OnChange and, but for the image, its Value.
    for (const TClassInfo* c : vgCompoundControlClasses()) {
        EXPECT_NE(c->FindEvent("OnChange"), nullptr) << c->Name();
        // Compares two booleans, so it fails both when a field lacks Value and when the image
        // gains one.
        EXPECT_EQ(c->FindProperty("Value") != nullptr, c != &TvgCompoundImage::StaticClassInfo()) << c->Name();
    }
    // Reads the handler back through the class information, on the instance whose OnChange was set
    // above.
    EXPECT_TRUE(TvgCompoundTextBox::StaticClassInfo().FindEvent("OnChange")->Assigned(*text));
}

TEST_F(Compound, MemoAndColourButtonPassTheirValueAndChanges)
{
    TPersistent* sender = nullptr;
    int changes = 0;
    auto count = [&](TPersistent* S) {
        sender = S;
        ++changes;
    };
    auto* memo = Add<TvgCompoundMemo>();
    EXPECT_EQ(memo->Height(), 60);
    EXPECT_EQ(memo->Memo()->Align(), vaClient);
    EXPECT_EQ(memo->Memo()->Parent(), memo) << "no holder";
    memo->OnChange = count;
    memo->SetValue("first\nsecond");
    EXPECT_EQ(memo->Value(), "first\nsecond");
    memo->Memo()->OnChange(memo->Memo());  // what losing the focus after an edit sends
    EXPECT_EQ(sender, memo->Memo());

    auto* color = Add<TvgCompoundColorButton>();
    EXPECT_EQ(color->Height(), 21);
    // Unlike the memo, which fills the field directly, the button sits in a holder of fixed width.
    // The cast is needed to read the holder's alignment and size.
    auto* holder = dynamic_cast<TvgVisualObject*>(color->ColorButton()->Parent());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Align(), vaLeft);
    EXPECT_EQ(holder->Width(), 60);
    EXPECT_EQ(color->ColorButton()->Align(), vaVertCenter);
    EXPECT_EQ(color->Value(), "#FF000000");
    color->OnChange = count;
    // The memo's changes went through the same counter, so it starts again here.
    changes = 0;
    color->SetValue("#FF2E9E5B");
    color->SetValue("#FF2E9E5B");  // the colour button has no equality test
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(sender, color->ColorButton());
    EXPECT_EQ(color->Value(), "#FF2E9E5B");
}

TEST_F(Compound, CaptionIsStreamedWithTheField)
{
    RegisterClass(TvgCompoundTextBox::StaticClassInfo());
    // Owner of both fields in this case; they have no parent and are freed with it when the test
    // ends.
    TComponent owner(nullptr);
    auto* c = new TvgCompoundTextBox(&owner);
    c->SetName("Field");
    c->TextLabel()->SetText("Width");
    c->SetValue("12");
    const std::string text = StreamObjectToText(ComponentToStreamObject(*c));
    // The inner controls appear as dotted properties of the field itself, which is why the search
    // is for the full path and not for a separate label object.
    EXPECT_NE(text.find("TextLabel.Text = 'Width'"), std::string::npos) << text;
    EXPECT_NE(text.find("TextBox.Text = '12'"), std::string::npos) << text;
    EXPECT_EQ(text.find("object TvgLabel"), std::string::npos) << "no child objects: " << text;

    auto* color = new TvgCompoundColorButton(&owner);
    color->SetName("Tint");
    color->SetValue("#FF2E9E5B");
    const std::string colorText = StreamObjectToText(ComponentToStreamObject(*color));
    EXPECT_NE(colorText.find("ColorButton.Color = '#FF2E9E5B'"), std::string::npos) << colorText;
}

// All eight fields under the default style, as a property sheet shows them.
TEST_F(Compound, GalleryLooksAsItsReference)
{
    vgRegisterColorControlClasses();
    // Set before the fields are made, so that ApplyResource in put finds its looks in this fresh
    // style.
    style = std::make_unique<FreshDefaultStyle>();
    root.Fill()->SetSolidColor(0xFFF4F6F8);
    // Sets place and width but keeps the field's own height, so the callers' Y values must leave
    // room: the memo at 89 is 60 high and ends at 149, and the next field starts at 155. The style
    // is applied once the field is in the tree. Returning C in its own type lets a caller chain
    // SetValue.
    auto put = [&](auto* C, float Y, const char* Caption) {
        C->SetBounds(10, Y, 260, C->Height());
        C->TextLabel()->SetText(Caption);
        root.AddObject(C);
        C->ApplyResource();
        return C;
    };
    auto* track = put(new TvgCompoundTrackBar(nullptr), 10, "Opacity");
    track->SetDecimalDigits(1);
    track->SetSuffix(" %");
    track->SetValue(42.5f);
    put(new TvgCompoundAngleBar(nullptr), 36, "Angle")->SetValue(135);
    put(new TvgCompoundTextBox(nullptr), 62, "Name")->SetValue("Kitchen");
    put(new TvgCompoundMemo(nullptr), 89, "Notes")->SetValue("Lights on the\nnorth wall");
    auto* number = put(new TvgCompoundNumberBox(nullptr), 155, "Size");
    // The maximum goes in first, so the 12 is judged against a limit of 100.
    number->NumberBox()->SetMax(100);
    number->SetValue(12);
    auto* popup = put(new TvgCompoundPopupBox(nullptr), 182, "Kind");
    popup->PopupBox()->Items().Add("Linear");
    popup->PopupBox()->Items().Add("Radial");
    popup->SetValue(1);
    put(new TvgCompoundColorButton(nullptr), 209, "Colour")->SetValue("#FF2E9E5B");
    put(new TvgCompoundImage(nullptr), 236, "Picture");
    // Lays out the labels and inner controls at their final bounds before anything is painted.
    root.Realign();
    scene.PaintAll();

    // Saved before the comparison, so a mismatch leaves a picture to look at beside the reference.
    const auto artefact = CanvasFixture::TempDir() / "compound-gallery.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene.bitmap, ""));
    const std::string reference = std::string(JEK_FIXTURES) + "/pictures/compound-gallery.png";
    // With the variable set to 1 the painted picture becomes the new reference and the case ends
    // there, comparing nothing. Other values leave the comparison on.
    if (const char* u = std::getenv("JEK_UPDATE_REFERENCES"); u && *u == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene.bitmap, ""));
        return;
    }
    TvgBitmap expected;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene.bitmap, expected)) << "see " << artefact;
}

}  // namespace
