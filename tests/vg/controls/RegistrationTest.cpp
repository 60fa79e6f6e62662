// The controls' registration: the palette in its categories and order, classes no family offers
// yet left out, and the classes streams may name without a palette place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vg_registration.h"
#include "vg_registry.h"

namespace {

// The registered classes of a category, in palette order.
std::vector<std::string> Palette(const std::string& Category)
{
    std::vector<std::string> out;
    for (const auto& [cat, cls] : ObjectClassCategories())
        if (cat == Category)
            out.push_back(cls->Name());
    return out;
}

}  // namespace

TEST(Registration, PaletteHoldsWhatTheFamiliesOfferInTheTablesOrder)
{
    vgRegisterControls();
    vgRegisterControls();  // a second run adds nothing
    for (const auto& table : {vgControlCategories(), vgLayoutCategories()}) {
        for (const TvgControlCategory& cat : table) {
            SCOPED_TRACE(cat.Name);
            std::vector<std::string> expected;
            for (const std::string& name : cat.Classes)
                if (vgControlClass(name))
                    expected.push_back(name);
            std::vector<std::string> listed = Palette(cat.Name);
            // The palette list shows the latest registration first.
            std::vector<std::string> ours;
            for (const std::string& name : listed)
                if (std::find(cat.Classes.begin(), cat.Classes.end(), name) != cat.Classes.end())
                    ours.push_back(name);
            std::reverse(ours.begin(), ours.end());
            EXPECT_EQ(ours, expected);
            for (const std::string& name : cat.Classes)
                EXPECT_EQ(GetClass(name) != nullptr, vgControlClass(name) != nullptr) << name;
        }
    }
    // Built here: every class of these families is in its category.
    for (const char* name : {"TvgPopupBox", "TvgImageControl", "TvgExpander", "TvgBitmapStateButton", "TvgHudWindow",
                             "TvgHudPopupBox", "TvgLayout", "TvgGridLayout", "TvgNonVGLayout"})
        EXPECT_NE(GetClass(name), nullptr) << name;
    const std::vector<std::string> design = Palette("Design");
    EXPECT_NE(std::find(design.begin(), design.end(), "TvgInspector"), design.end());
}

TEST(Registration, SomeClassesStreamWithoutAPalettePlace)
{
    vgRegisterControls();
    for (const char* name : {"TvgSelectionItem", "TvgExpanderButton", "TvgMessagePopup", "TvgFontDialog"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(GetClass(name), nullptr);
        for (const auto& [cat, cls] : ObjectClassCategories())
            EXPECT_NE(cls->Name(), name);
    }
    // Never creatable from a stream.
    for (const char* name : {"TvgTextControl", "TvgCustomButton", "TvgWindow", "TvgLayerWindow"})
        EXPECT_EQ(GetClass(name), nullptr) << name;
}
