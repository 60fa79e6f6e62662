// The colour choosers and the compound fields under the default style, painted and compared with a
// reference picture made on this machine. JEK_UPDATE_REFERENCES=1 writes the reference anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ScrollSupport.h"
#include "vg_colorcontrols.h"
#include "vg_compound.h"
#include "vg_filter_pixbuf.h"
#include "vg_popupbox.h"
#include "vg_spinbox.h"
#include "vg_text_controls.h"
#include "vg_track.h"

namespace {

// Builds one fixed scene of linked choosers and labelled fields, lays it out, paints it once and
// compares the bitmap with the stored picture under this path. Each control is made by Put, and
// links are set before colours so that the linked control shows the result. The painted picture is
// saved before the comparison, so a failing run leaves something to look at.
const std::filesystem::path Pictures = std::filesystem::path(JEK_FIXTURES) / "pictures";

class ColorGallery : public ScrollFixture {
protected:
    template <class T>
    T* Put(float X, float Y, float W, float H)
    {
        // The control joins the scene before its style is applied, so the values set afterwards
        // meet a styled control.
        auto* c = new T(nullptr);
        c->SetBounds(X, Y, W, H);
        root.AddObject(c);
        c->ApplyResource();
        return c;
    }
};

TEST_F(ColorGallery, ChoosersAndFields)
{
    vgRegisterColorControlClasses();
    root.Fill()->SetSolidColor(0xFFF4F6F8);
    auto* panel = Put<TvgColorPanel>(10, 10, 150, 150);
    auto* swatch = Put<TvgColorBox>(170, 10, 40, 40);
    panel->SetColorBox(swatch);
    panel->SetColor("#C02080E0");
    auto* quad = Put<TvgColorQuad>(220, 10, 100, 100);
    auto* picker = Put<TvgColorPicker>(330, 10, 20, 100);
    picker->SetColorQuad(quad);
    picker->SetColor(0xFF40C060);
    auto* combo = Put<TvgComboColorBox>(170, 60, 60, 22);
    combo->SetColor("#FFE04020");
    auto* grad = Put<TvgGradientEdit>(10, 170, 200, 26);
    TvgGradient g;
    auto* mid = static_cast<TvgGradientPoint*>(g.Points().Add());
    mid->IntColor = 0xFFFF8000;
    mid->Offset = 0.5f;
    // Add appends behind the stops at 0 and 1. Swapping offset and colour with stop 1 puts orange
    // at 0.5 in the middle and moves the old end stop last, which keeps the offsets rising.
    std::swap(mid->Offset, g.Points().GetPoint(1)->Offset);
    std::swap(mid->IntColor, g.Points().GetPoint(1)->IntColor);
    // Alpha 0 makes the gradient start fully transparent.
    g.Points().GetPoint(0)->IntColor = 0x000000FF;
    grad->SetGradient(g);
    grad->SetCurrentPoint(1);

    auto* track = Put<TvgCompoundTrackBar>(10, 210, 250, 20);
    track->TextLabel()->SetText("Opacity");
    track->SetDecimalDigits(1);
    track->SetSuffix(" %");
    track->SetValue(42.5f);
    auto* angle = Put<TvgCompoundAngleBar>(10, 234, 250, 20);
    angle->TextLabel()->SetText("Angle");
    angle->SetValue(135);
    auto* text = Put<TvgCompoundTextBox>(10, 258, 250, 21);
    text->TextLabel()->SetText("Name");
    text->SetValue("Kitchen");
    auto* popup = Put<TvgCompoundPopupBox>(270, 210, 120, 21);
    popup->TextLabel()->SetText("Kind");
    popup->TextLabel()->SetWidth(40);
    popup->PopupBox()->Items().Add("Linear");
    popup->PopupBox()->Items().Add("Radial");
    popup->SetValue(0);
    auto* number = Put<TvgCompoundNumberBox>(270, 234, 120, 21);
    number->TextLabel()->SetText("Size");
    number->TextLabel()->SetWidth(40);
    number->NumberBox()->SetMax(100);
    number->SetValue(12);
    // Label widths were changed after the fields were placed, so the layout is run again before
    // painting.
    root.Realign();

    scene.PaintAll();
    EXPECT_EQ(swatch->Color(), 0xC02080E0u);
    const auto artefact = TempDir() / "color-gallery.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene.bitmap, ""));
    const std::string reference = (Pictures / "color-gallery.png").string();
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    // Only a value that starts with "1" rewrites the reference; that run then returns without
    // comparing.
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene.bitmap, ""));
        return;
    }
    TvgBitmap expected;
    // A reference that cannot be read fails the test and names its path.
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene.bitmap, expected)) << "see " << artefact;
}

}  // namespace
