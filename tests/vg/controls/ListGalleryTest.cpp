// The list family under the default style, painted and compared with a reference picture made on
// this machine. JEK_UPDATE_REFERENCES=1 writes the reference anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "EventLoop.h"
#include "ListSupport.h"
#include "vg_combos.h"
#include "vg_filter_pixbuf.h"
#include "vg_imagelists.h"
#include "vg_popup.h"
#include "vg_shapes.h"
#include "vg_text_image.h"

namespace {

// Holds the stored references; the picture painted by the current run goes to TempDir() instead,
// so an ordinary run leaves this directory alone.
const std::filesystem::path Pictures = std::filesystem::path(JEK_FIXTURES) / "pictures";

// Adds to the list fixture what a dropped-down combo box needs: an event loop, the popup classes
// and a screen of known size. The helpers place captions and styled controls, so that a test reads
// as a list of coordinates.
class ListGallery : public ListFixture {
protected:
    void SetUp() override
    {
        TEventLoop::Instance();  // made first: the fixture's fake clock then takes the timers back
        // Comes before ListFixture::SetUp() for the same reason as the list classes there: a class
        // has to be known by the time the default style is read.
        vgRegisterPopupClasses();
        ListFixture::SetUp();
        // One display at the origin, so popup placement does not depend on the monitors of the
        // machine running the test.
        screen.Displays = {{0, 0, 800, 600}};
        vgSetPopupScreen(&screen);
    }
    void TearDown() override
    {
        // Popups go first, while the scene and the screen still exist. What is still queued then
        // runs, and the global screen pointer is cleared before the member it points to dies with
        // the fixture.
        CloseAllPopups();
        ListFixture::TearDown();
        TEventLoop::Instance().ProcessPending();
        vgSetPopupScreen(nullptr);
        TEventLoop::Shutdown();
    }
    TvgPopupScreen screen;

    // Colors are ARGB with the alpha in the top byte, so the default is fully opaque.
    void Caption(TvgObject* Parent, const std::string& Text, float X, float Y, float W, uint32_t Color = 0xFF5B6B7C)
    {
        auto* t = new TvgText(nullptr);
        t->SetBounds(X, Y, W, 16);
        t->SetText(Text);
        t->SetHorzTextAlign(vgTextAlignNear);
        t->Fill().SetSolidColor(Color);
        t->Font().SetSize(11);
        Parent->AddObject(t);
    }
    // Applies the style as soon as the control has its bounds and its parent, so the caller can
    // fill, select and realign a control that already has its parts.
    template <class T>
    T* Add(TvgObject* Parent, float X, float Y, float W, float H)
    {
        auto* c = new T(nullptr);
        c->SetBounds(X, Y, W, H);
        Parent->AddObject(c);
        c->ApplyResource();
        return c;
    }
};

// Checks three things that must agree: the style resources with their named parts, the palette
// categories against the class list, and a look for each registered class.
TEST_F(ListGallery, EveryStyleOfTheFamilyIsThereWithItsParts)
{
    TvgObject* def = LoadDefaultStyleRoot();
    ASSERT_NE(def, nullptr) << DefaultStyleError();
    // A root alone is not enough, since the error text has to be empty as well.
    EXPECT_EQ(DefaultStyleError(), "");
    struct {
        const char* style;
        std::vector<const char*> parts;
    } styles[] = {
        {"listboxstyle",
         {"AlternatingRowBackground", "background", "content", "selection", "vscrollbar", "hscrollbar",
          "vsmallscrollbar", "hsmallscrollbar"}},
        {"hudlistboxstyle", {"AlternatingRowBackground", "content", "selection", "vscrollbar", "vsmallscrollbar"}},
        {"listboxitemstyle", {"text", "check"}},
        {"hudlistboxitemstyle", {"text", "check"}},
        {"comboitemstyle", {"text"}},
        {"comboboxstyle", {"content"}},
        {"hudcomboboxstyle", {"content"}},
        {"combolistboxstyle", {"content", "selection", "vsmallscrollbar", "hsmallscrollbar"}},
        {"hudcombolistboxstyle", {"content", "selection", "vsmallscrollbar", "hsmallscrollbar"}},
        {"imagelistboxitemstyle", {"textborder", "text"}},
    };
    for (const auto& k : styles) {
        // A missing style ends the test, because its parts would be looked up through a null
        // pointer. A missing part only counts as a failure, so one run names them all.
        TvgObject* s = def->FindResource(k.style);
        ASSERT_NE(s, nullptr) << k.style;
        for (const char* part : k.parts)
            EXPECT_NE(s->FindResource(part), nullptr) << k.style << "." << part;
    }
    // The palette lists the family's classes in the order the family gives them.
    std::vector<std::string> palette;
    // Flattens the categories into one list. The comparison below then fails on a missing class, a
    // class listed twice, or one in a different place.
    for (const auto& [category, names] : vgListControlCategories())
        palette.insert(palette.end(), names.begin(), names.end());
    std::vector<std::string> given;
    for (const TClassInfo* info : vgListControlClasses())
        given.push_back(info->Name());
    EXPECT_EQ(palette, given);
    // Each registered class finds a look.
    for (const TClassInfo* info : vgListControlClasses()) {
        // A registered class that is no TvgControl makes the cast give null, which ends the test
        // with the class name.
        auto* c = dynamic_cast<TvgControl*>(info->Create(nullptr));
        ASSERT_NE(c, nullptr) << info->Name();
        root.AddObject(c);
        c->ApplyResource();
        EXPECT_NE(c->ResourceLink(), nullptr) << info->Name();
    }
}

// Every control has a fixed place in a 620 by 372 scene. The right column ends at 468 + 140 = 336
// + 272 = 608, which leaves the same margin of 12 as on the left.
TEST_F(ListGallery, ControlsUnderTheDefaultStyleLookAsBefore)
{
    const int W = 620, H = 372;
    scene.Resize(W, H);
    root.SetBounds(0, 0, W, H);
    root.SetResource("backgroundstyle");
    root.ApplyResource();

    // A focused list with alternating rows, scrolled to its selection.
    Caption(&root, "List box", 12, 8, 150);
    auto* list = Add<TvgListBox>(&root, 12, 28, 150, 130);
    Fill(list, {"Kitchen", "Living room", "Hall", "Garage", "Garden", "Bedroom", "Bathroom", "Office", "Attic"});
    list->SetAlternatingRowBackground(true);
    list->Realign();
    list->SetFocus();
    // Nine rows of 19 make 171, more than the 130 of the box. Row 7 spans 133 to 152, so choosing
    // it has to scroll the list.
    list->SetItemIndex(7);

    // Several selected, with check boxes.
    Caption(&root, "Multi-select, check boxes", 174, 8, 170);
    auto* multi = Add<TvgListBox>(&root, 174, 28, 150, 130);
    std::vector<TvgListBoxItem*> its = Fill(multi, {"Module 1", "Module 2", "Module 3", "Module 4", "Module 5"}, 22);
    multi->SetMultiSelect(true);
    multi->SetShowCheckboxes(true);
    // The focus ends on the first list, so the other lists are told to keep showing their
    // selection without it.
    multi->SetHideSelectionUnfocused(false);
    its[1]->SetIsSelected(true);
    its[2]->SetIsSelected(true);
    its[4]->SetIsSelected(true);
    // Items come from Fill() and not from Add(), so their style is applied by hand here.
    for (auto* it : its)
        it->ApplyResource();
    // With rows 1, 2 and 4 selected, checking 0 and 2 shows all four combinations: checked only,
    // selected only, both (row 2) and neither (row 3).
    its[0]->SetIsChecked(true);
    its[2]->SetIsChecked(true);
    multi->Realign();

    // Strings, sorted.
    Caption(&root, "String list", 336, 8, 120);
    auto* strings = Add<TvgStringListBox>(&root, 336, 28, 120, 130);
    strings->SetTextAlign(vgTextAlignNear);
    for (const char* s : {"Dimmer", "Blind", "Switch", "Actuator"})
        strings->Items().Add(s);
    strings->Realign();
    strings->SetItemIndex(2);
    strings->SetHideSelectionUnfocused(false);
    // The flag changed after the row was chosen, so the selection is refreshed explicitly. The
    // lists further down set the flag first and need no such call.
    strings->UpdateSelection();

    // Pictures with their names.
    Caption(&root, "Image list", 468, 8, 120);
    auto* images = Add<TvgImageListBox>(&root, 468, 28, 140, 130);
    images->SetShowFileName(true);
    // Three rows of 64 make 192, so the content is taller than the 130 of the box.
    images->SetItemHeight(64);
    const uint32_t colours[] = {0xFF1F6FD1, 0xFF2E9E5B, 0xFFE0A100};
    const char* names[] = {"blue.png", "green.png", "amber.png"};
    for (int i = 0; i < 3; ++i) {
        TvgBitmap b(80, 40);
        b.Clear(colours[i]);
        images->AddBitmap(names[i], b);
    }
    images->Realign();

    // Combo boxes: closed with a choice, closed empty, and one dropped down.
    Caption(&root, "Combo boxes", 12, 172, 150);
    auto* combo = Add<TvgStringComboBox>(&root, 12, 192, 150, 22);
    for (const char* s : {"Off", "On", "Toggle", "Timer"})
        combo->Items().Add(s);
    combo->SetItemIndex(2);
    Add<TvgStringComboBox>(&root, 12, 222, 150, 22);
    auto* open = Add<TvgStringComboBox>(&root, 174, 192, 150, 22);
    for (int i = 1; i <= 12; ++i)
        open->Items().Add("Network " + std::to_string(i));
    open->SetItemIndex(1);
    // Over this scene rather than in a window of its own, so that the picture shows it.
    open->DropDownPopup()->SetPlacementScene(vgPlacementSceneTarget);
    // Opens the popup, so the placement has to be set by now.
    open->DropDown();
    // The combo box made this list itself, without Add(), so it is styled and laid out here.
    open->ListBox()->ApplyResource();
    open->ListBox()->Realign();

    // A horizontal list.
    Caption(&root, "Horizontal", 336, 172, 120);
    auto* horz = Add<TvgHorzListBox>(&root, 336, 192, 272, 44);
    Fill(horz, {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}, 19);
    // Six items of 52 make 312, wider than the 272 of the list, so the row runs past its right
    // edge.
    horz->SetItemWidth(52);
    horz->SetHideSelectionUnfocused(false);
    horz->SetItemIndex(2);
    for (int i = 0; i < horz->Count(); ++i)
        static_cast<TvgListBoxItem*>(horz->ItemByIndex(i))->SetTextAlign(vgTextAlignCenter);

    // The Hud variants on a dark panel.
    auto* hud = new TvgRectangle(nullptr);
    hud->SetBounds(336, 244, 272, 78);
    // Alpha E6 is 230 of 255, about nine tenths opaque, so a little of the background shows
    // through the panel.
    hud->Fill().SetSolidColor(0xE61C2733);
    hud->Stroke().SetStyle(vgBrushNone);
    hud->SetxRadius(8);
    hud->SetyRadius(8);
    root.AddObject(hud);
    // Bounds count from the parent's corner: with the panel at 336, 244 this list lies at 344, 252
    // in the scene.
    auto* hudList = Add<TvgHudStringListBox>(hud, 8, 8, 120, 62);
    for (const char* s : {"Scene 1", "Scene 2", "Scene 3"})
        hudList->Items().Add(s);
    hudList->SetAlternatingRowBackground(true);
    hudList->SetHideSelectionUnfocused(false);
    hudList->Realign();
    hudList->SetItemIndex(1);
    auto* hudCombo = Add<TvgHudStringComboBox>(hud, 140, 8, 124, 22);
    for (const char* s : {"Day", "Night"})
        hudCombo->Items().Add(s);
    hudCombo->SetItemIndex(1);

    // Taken again because the steps since the first call, such as opening the popup, may have
    // moved the focus.
    list->SetFocus();
    scene.PaintAll();     // the check boxes take their looks when first painted
    queue.Advance(1000);  // and their marks' animations run to the end
    scene.PaintAll();
    // Rows are laid out where a user expects them: under each other, as wide as the view.
    EXPECT_FLOAT_EQ(list->ItemByIndex(1)->Position()->Y(), 19);
    EXPECT_TRUE(open->DropDownPopup()->IsOpen());

    // Saved before the comparison, so a failed run leaves its picture to look at.
    const auto artefact = TempDir() / "list-gallery.png";
    ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(artefact.string(), *scene.bitmap, ""));
    const std::string reference = (Pictures / "list-gallery.png").string();
    const char* update = std::getenv("JEK_UPDATE_REFERENCES");
    // Only the first character is looked at, and an unset variable gives null, which is tested
    // first. An update run returns here and compares nothing.
    if (update && *update == '1') {
        ASSERT_TRUE(TvgFilterPixbuf().SaveToFile(reference, *scene.bitmap, ""));
        return;
    }
    TvgBitmap expected;
    ASSERT_TRUE(TvgFilterPixbuf().LoadFromFile(reference, 0, expected)) << reference;
    EXPECT_TRUE(Matches(*scene.bitmap, expected)) << "see " << artefact;
}

}  // namespace
