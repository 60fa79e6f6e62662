// The inspector and the font dialog on a real display, with the controls registered as a program
// does: a button's text, opacity and text colour edited through the rows' text boxes, an
// enumeration changed through its popup box's menu, "Edit..." opening the bitmap editor and the
// font dialog with their results landing in the property, and both painted against references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "EventLoop.h"
#include "SceneDriver.h"
#include "VirtualDisplay.h"
#include "vg_animation.h"
#include "vg_backend.h"
#include "vg_bitmap.h"
#include "vg_bitmapeditor.h"
#include "vg_brush.h"
#include "vg_brushdesign.h"
#include "vg_buttons.h"
#include "vg_colorcontrols.h"
#include "vg_font.h"
#include "vg_fontdialog.h"
#include "vg_form.h"
#include "vg_inspector.h"
#include "vg_lists.h"
#include "vg_memo.h"
#include "vg_pathdesigner.h"
#include "vg_popup.h"
#include "vg_popup_wiring.h"
#include "vg_popupbox.h"
#include "vg_registration.h"
#include "vg_scene.h"
#include "vg_spinbox.h"
#include "vg_strings.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

using gui::When;

namespace {

// Drives a property inspector in a real window with mouse clicks and typed keys, then checks the
// edited object, the row labels and the pixels on screen. A test builds the form with MakeForm,
// places the edited object and the inspector with Add, selects the object and calls ShowAndSettle.
// After that ClickRow, ClickEditor and TypeValue work through the shared inspector pointer, so it
// has to be set before they are called. Dialogs opened from a row are answered by an action handed
// to When beforehand, or directly if they run modeless. Pictures are compared with stored
// references in MatchReference.
class InspectorOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_NE(TEventLoop::Instance().Windows(), nullptr) << TEventLoop::Instance().DisplayError();
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        vgRegisterControls();
    }
    // GoogleTest calls this even when an assertion in SetUp has failed, so it must cope with a
    // form that was never made; resetting the empty pointer does nothing. The form goes while the
    // event loop and the backend still run, and what its destruction leaves queued is processed
    // before the loop shuts down.
    void TearDown() override
    {
        CloseAllPopups();
        form.reset();
        TEventLoop::Instance().ProcessPending();
        TEventLoop::Shutdown();
        vgStopBackend();
    }
    void MakeForm(int Width, int Height)
    {
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBounds(10, 10, Width, Height);
        form->SetBorderStyle(bsNone);
        scene = new TvgScene(form.get());
        scene->SetAlign(alClient);
        root = new TvgBackground(form.get());
        scene->AddObject(root);
    }
    // The form is passed as the new object's owner and root becomes its visual parent, so callers
    // keep a plain pointer and must not delete it. MakeForm has to come first, as both form and
    // root are used here.
    template <class T>
    T* Add(const char* Name, float X, float Y, float W, float H)
    {
        auto* c = new T(form.get());
        c->SetName(Name);
        c->SetBounds(X, Y, W, H);
        root->AddObject(c);
        return c;
    }
    void ShowAndSettle()
    {
        form->Show();
        // A pass count above zero means the scene has been drawn at least once, and an empty
        // update list means no redraw is waiting. Clicks and pictures before that point could meet
        // a window still without its content.
        ASSERT_TRUE(gui::WaitFor([&] { return scene->PassCount() > 0 && scene->UpdateRects().empty(); }));
        gui::Settle();
    }
    // Clicks the row of a property path, which selects it and lays its editor over the value.
    void ClickRow(const std::string& Path)
    {
        // The assertions here return from this helper only, which is also why it returns void. The
        // calling test carries on after a failure, so its next checks may fail as a consequence of
        // the first one.
        TvgTreeViewItem* row = inspector->RowOf(Path);
        ASSERT_NE(row, nullptr) << Path;
        int x = 0, y = 0;
        ASSERT_TRUE(gui::CentreOf(*scene, *row, x, y)) << Path;
        // The editor lies over the value half, so the click is moved a quarter of the inspector's
        // width to the left of the row's centre. With a width of 400 that is 100 to the left,
        // still well inside the name half.
        gui::Click(*form->Window(), x - int(inspector->Width() / 4), y);  // on the name
        const bool selected = gui::WaitFor([&] { return inspector->Selected() == row; });
        // The picture is saved before the assertion below leaves the helper, so a failed selection
        // can be looked at afterwards.
        if (!selected)
            gui::SaveScenePng(*scene, gui::ArtefactDir() / "inspector-unselected.png");
        ASSERT_TRUE(selected) << Path;
        gui::Settle();
    }
    // Clicks whichever editor the selected row has brought up: text box, popup box or button. A
    // row must be selected first, because the active editor is dereferenced unchecked.
    void ClickEditor()
    {
        int x = 0, y = 0;
        ASSERT_TRUE(gui::CentreOf(*scene, *inspector->ActiveEditor(), x, y));
        gui::Click(*form->Window(), x, y);
    }
    // Replaces the text of the row's text box and presses Enter.
    void TypeValue(const std::string& Path, const std::string& Text)
    {
        ClickRow(Path);
        ASSERT_TRUE(inspector->EditBox()->Visible()) << Path;
        if (!inspector->EditBox()->IsFocused())
            ClickEditor();  // a row selected before keeps its editor
        ASSERT_TRUE(gui::WaitFor([&] { return inspector->EditBox()->IsFocused(); })) << Path;
        // Ctrl+A selects the old text so that the typed characters replace it; without it they
        // would be put in beside the old value. Return then hands the text to the property.
        gui::PressKey(*form->Window(), 'A', ssCtrl);
        gui::TypeText(*form->Window(), Text);
        gui::PressKey(*form->Window(), vk::Return);
        gui::Settle();
    }
    // The shown form of class T whose scene has been drawn, nullptr when none.
    template <class T>
    static T* ShownForm()
    {
        // Takes the first live form of the wanted class that has a visible window and owns a scene
        // drawn at least once. Waiting on this rather than on mere existence keeps clicks from
        // arriving before the dialog is laid out.
        for (TvgForm* f : LiveForms())
            if (auto* t = dynamic_cast<T*>(f); t && t->Window() && t->Window()->Visible())
                for (int i = 0; i < t->ComponentCount(); ++i)
                    if (auto* sc = dynamic_cast<TvgCustomScene*>(t->Component(i)); sc && sc->PassCount() > 0)
                        return t;
        return nullptr;
    }
    static bool Drawn(TvgForm* F, TvgScene* S)
    {
        return F && F->Window() && F->Window()->Visible() && S && S->PassCount() > 0;
    }
    // The focused box's caret blinks: its place is left out of pictures.
    static std::vector<TWinRect> Blinking(TvgCustomScene& Scene)
    {
        TvgVisualObject* focused = Scene.Focused();
        if (!focused || !focused->Caret())
            return {};
        const TvgRect r = focused->Caret()->AbsoluteRect();
        // The conversion to int cuts off fractions, so the far edges grow by two and the near ones
        // by one. A caret from 30.5 to 31.5 gives 29 to 33, which covers each cell it touches.
        return {{int(r.Left) - 1, int(r.Top) - 1, int(r.Right) + 2, int(r.Bottom) + 2}};
    }
    static void MatchReference(TvgCustomScene& Scene, const std::string& Name)
    {
        // The picture only once the state animations (focus ring, hover) have come to rest.
        gui::WaitFor([] { return !AniThread || AniThread->Animations().empty(); });
        gui::Settle();
        const gui::TPicture mine = gui::ScenePicture(Scene);
        // Saved before anything is compared, so a run that fails, or has no reference yet, still
        // leaves the picture to look at.
        gui::SavePng(mine, gui::ArtefactDir() / Name);
        const auto reference = std::filesystem::path(JEK_FIXTURES) / "pictures" / Name;
        // With the variable's first character set to 1, the current picture overwrites the
        // reference and is then compared with itself. Such a run proves nothing about the looks;
        // it only renews the file.
        if (const char* u = std::getenv("JEK_UPDATE_REFERENCES"); u && *u == '1') {
            ASSERT_TRUE(gui::SavePng(mine, reference));
        }
        gui::TPicture expected;
        ASSERT_TRUE(gui::LoadPng(reference, expected)) << reference;
        const std::string diff = gui::CompareBySquares(mine, expected, 8, Blinking(Scene));
        EXPECT_TRUE(diff.empty()) << Name << ": " << diff;
    }

    // The form owns the objects behind the three plain pointers below, so these dangle once it is
    // reset. MakeForm fills scene and root; the test itself assigns inspector.
    std::unique_ptr<TvgForm> form;
    TvgScene* scene = nullptr;
    TvgBackground* root = nullptr;
    TvgInspector* inspector = nullptr;
};

// The edits build on each other within one window: the opacity set to 0.5 stays in force while the
// colour is checked, and the refused value is typed into the row that the accepted one left
// selected. Moving a step changes what later ones start from.
TEST_F(InspectorOnScreen, EditsAButtonsTextOpacityColourAndAlignment)
{
    MakeForm(600, 1000);
    auto* button = Add<TvgButton>("Target", 20, 20, 140, 30);
    button->SetText("Press");
    inspector = Add<TvgInspector>("Inspector", 190, 10, 400, 980);
    // The object's tags are of no use here and would push the last rows out of the window.
    TvgWideStringList hidden;
    for (const char* n : {"Tag", "TagFloat", "TagString"})
        hidden.Add(n);
    inspector->SetDisabledProperties(hidden);
    inspector->SetSelectedObject(button);
    ShowAndSettle();
    // Counts 19 for a row: 51 rows make 969 and pass, 52 make 988 and fail. A new property on the
    // button can trip this; adding a name to the hidden list makes room again.
    ASSERT_LE(inspector->GlobalCount() * 19, 980) << "every row fits";

    // What the window shows of the button.
    auto shown = [&] {
        // Reads the window's composed picture rather than the button's own state. The loops cover
        // exactly the button's bounds, x 20 to 159 and y 20 to 49, so they must change together
        // with the Add call above.
        const gui::TPicture all = gui::Composed(*form->Window());
        std::vector<uint32_t> cells;
        for (int y = 20; y < 50; ++y)
            for (int x = 20; x < 160; ++x)
                cells.push_back(all.At(x, y));
        return cells;
    };
    // Brightness is the sum of the three channels, from 0 for black to 765 for white, and the
    // least sum found is normally the caption's. Blending the button half with a light background
    // raises it.
    auto darkest = [](const std::vector<uint32_t>& Cells) {
        int least = 3 * 255;
        for (uint32_t c : Cells)
            least = std::min(least, int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255));
        return least;
    };
    // Red must lead both green and blue by more than 50, so grey cells at the edges of the letters
    // do not count.
    auto reddish = [](const std::vector<uint32_t>& Cells) {
        return std::count_if(Cells.begin(), Cells.end(), [](uint32_t c) {
            const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
            return r - g > 50 && r - b > 50;
        });
    };
    const std::vector<uint32_t> first = shown();

    TypeValue("Text", "Go on");
    EXPECT_EQ(button->Text(), "Go on");
    EXPECT_EQ(TvgInspector::ValueLabel(inspector->RowOf("Text"))->Text(), "Go on");
    EXPECT_NE(shown(), first) << "the caption on screen changes";

    const int opaque = darkest(shown());
    TypeValue("Opacity", "0.5");
    EXPECT_FLOAT_EQ(button->Opacity(), 0.5f);
    EXPECT_GT(darkest(shown()), opaque + 60) << "half transparent, the button fades";

    // A value that is no number is refused with a message; the property and its row keep theirs.
    ClickEditor();
    ASSERT_TRUE(gui::WaitFor([&] { return inspector->EditBox()->IsFocused(); }));
    gui::PressKey(*form->Window(), 'A', ssCtrl);
    gui::TypeText(*form->Window(), "half");
    gui::Settle();
    std::string told;
    // The answer is arranged before the key that raises the message. The action runs once the
    // message's popup has been drawn, collects its texts and dismisses it with Return.
    When(
        [] {
            return vgRunningMessageCarrier() && vgRunningMessageCarrier()->PopupScene() &&
                   vgRunningMessageCarrier()->PopupScene()->PassCount() > 0;
        },
        [&] {
            TvgPopup* carrier = vgRunningMessageCarrier();
            for (const std::string& t : gui::TextsUnder(*carrier))
                told += t + "\n";
            gui::Settle();
            gui::SaveScenePng(*carrier->PopupScene(), gui::ArtefactDir() / "inspector-refused.png");
            gui::PressKey(*carrier->PopupForm()->Window(), vk::Return);
        });
    gui::PressKey(*form->Window(), vk::Return);
    // Waits for both halves: the text has been collected and the message is gone. Only then is it
    // certain that the keyboard and the rows are back with the inspector.
    ASSERT_TRUE(gui::WaitFor([&] { return !told.empty() && vgRunningMessageCarrier() == nullptr; }));
    EXPECT_NE(told.find("Opacity: 'half' is not a valid floating point value"), std::string::npos) << told;
    EXPECT_FLOAT_EQ(button->Opacity(), 0.5f);
    EXPECT_EQ(TvgInspector::ValueLabel(inspector->RowOf("Opacity"))->Text(), "0.5");
    EXPECT_EQ(inspector->EditBox()->Text(), "0.5");

    // The text colour sits under its brush's row: open it with numeric plus.
    ClickRow("FontFill");
    ASSERT_TRUE(inspector->EditButton()->Visible());
    gui::PressKey(*form->Window(), vk::Add);
    ASSERT_TRUE(gui::WaitFor([&] { return inspector->RowOf("FontFill")->IsExpanded(); }));
    gui::Settle();
    // Taken as the baseline: no cell is reddish yet, so those counted after the edit come from the
    // new colour.
    EXPECT_EQ(reddish(shown()), 0);
    TypeValue("FontFill.Color", "#FFD23C3C");
    EXPECT_EQ(button->FontFill().GetSolidColor(), 0xFFD23C3Cu);
    // The button is still at opacity 0.5. The new colour has red 210 and green and blue 60, a lead
    // of 150; blended half with a grey it keeps 75, still above the limit of 50.
    EXPECT_GT(reddish(shown()), 10) << "the caption turns red";

    // End on a row with a button editor goes to the last row and scrolls it into view.
    ClickRow("Font");
    gui::PressKey(*form->Window(), vk::End);
    ASSERT_TRUE(gui::WaitFor([&] { return inspector->Selected()->GlobalIndex() == inspector->GlobalCount() - 1; }));
    gui::Settle();
    // An enumeration through the popup box's menu.
    ClickRow("TextAlign");
    ASSERT_TRUE(inspector->ComboBox()->Visible());
    const int far = inspector->ComboBox()->Items().IndexOf("vgTextAlignFar");
    ASSERT_GE(far, 0);
    When(
        [] {
            return !OpenPopups().empty() && OpenPopups().back()->PopupScene() &&
                   OpenPopups().back()->PopupScene()->PassCount() > 0;
        },
        [&] {
            TvgPopup* menu = OpenPopups().back();
            // The menu is clicked by position, counting 20 for an item and aiming at its middle:
            // index 2 gives y 50. The check that the index is not negative matters here, since -1
            // would give y -10, outside the menu.
            gui::Click(*menu->PopupForm()->Window(), 40, far * 20 + 10);
        });
    ClickEditor();
    ASSERT_TRUE(gui::WaitFor([&] { return button->TextAlign() == vgTextAlignFar; }));
    EXPECT_EQ(TvgInspector::ValueLabel(inspector->RowOf("TextAlign"))->Text(), "vgTextAlignFar");
    gui::SaveScenePng(*scene, gui::ArtefactDir() / "inspector-edited.png");
}

TEST_F(InspectorOnScreen, EditOpensTheBitmapEditorAndTheFontDialogAndTakesTheirResults)
{
    MakeForm(600, 1000);
    auto* button = Add<TvgBitmapButton>("Picture", 20, 20, 140, 40);
    button->SetText("Picture");
    inspector = Add<TvgInspector>("Inspector", 190, 10, 400, 980);
    inspector->SetSelectedObject(button);
    ShowAndSettle();

    // The bitmap editor: its picture replaced and OK clicked.
    ClickRow("Bitmap");
    ASSERT_TRUE(inspector->EditButton()->Visible());
    EXPECT_EQ(inspector->EditButton()->Text(), "Edit...");
    bool editorSeen = false;
    // The pointer is tested before the call because its vgScene1 is read while the arguments are
    // evaluated, ahead of the null check inside Drawn.
    When([] { return vgBitmapEditor && Drawn(vgBitmapEditor, vgBitmapEditor->vgScene1); },
         [&] {
             editorSeen = true;
             // The picture is set in code, not through the editor's controls, so the OK button is
             // enabled by hand to accept the click. The odd size of 8 by 6 is what the test later
             // recognises in the button's own bitmap.
             vgBitmapEditor->AssignFromBitmap(nullptr);
             vgBitmapEditor->Bitmap().SetSize(8, 6);
             vgBitmapEditor->btnOk->SetEnabled(true);
             EXPECT_TRUE(gui::ClickObject(*vgBitmapEditor->vgScene1, "btnOk"));
         });
    ClickEditor();
    ASSERT_TRUE(gui::WaitFor([&] { return editorSeen && button->Bitmap().Width() == 8; }));
    EXPECT_EQ(button->Bitmap().Height(), 6);
    EXPECT_EQ(vgBitmapEditor, nullptr);

    // The font dialog: a family, a style and a size picked with the mouse, then OK.
    ClickRow("Font");
    ASSERT_TRUE(inspector->EditButton()->Visible());
    std::string family;
    When(
        [] {
            return vgFontDialog && vgFontDialog->Scene() &&
                   dynamic_cast<TvgScene*>(vgFontDialog->Scene()->GetComponent()) &&
                   static_cast<TvgScene*>(vgFontDialog->Scene()->GetComponent())->PassCount() > 0;
        },
        [&] {
            // The static cast relies on the condition above, which has already proved the type
            // with a dynamic cast.
            auto& s = *static_cast<TvgScene*>(vgFontDialog->Scene()->GetComponent());
            // A fixed list: the picture must not change with the font packages installed.
            vgFontDialog->SetFamilies({"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"});
            gui::Settle();
            // The object name is built from the family's place in the dialog's own list, so the
            // test does not depend on the order given: place 2 makes "Family2". If the family is
            // absent the name stays empty and the check below reports it.
            const auto& families = vgFontDialog->Families();
            for (size_t i = 0; i < families.size(); ++i)
                if (families[i] == "DejaVu Serif")
                    family = "Family" + std::to_string(i);
            EXPECT_FALSE(family.empty());
            EXPECT_TRUE(gui::ClickObject(s, family));
            EXPECT_TRUE(gui::ClickObject(s, "Style1"));  // Bold
            EXPECT_TRUE(gui::ClickObject(s, "Size5"));   // 14
            gui::Settle();
            // These checks are of the kind that carries on after a failure. One that returned from
            // the action would skip the click on OK and leave the dialog open.
            EXPECT_EQ(vgFontDialog->Font().Family(), "DejaVu Serif");
            EXPECT_EQ(vgFontDialog->SizeBox()->Value(), 14);
            MatchReference(s, "font-dialog.png");
            EXPECT_TRUE(gui::ClickObject(s, "OkButton"));
        });
    ClickEditor();
    ASSERT_TRUE(gui::WaitFor([&] { return button->Font().Family() == "DejaVu Serif"; }))
        << button->Font().Family() << " " << inspector->LastError();
    EXPECT_EQ(button->Font().Style(), vgFontBold);
    EXPECT_FLOAT_EQ(button->Font().Size(), 14);
    EXPECT_EQ(vgFontDialog, nullptr);
}

TEST_F(InspectorOnScreen, EditOpensTheBrushDesignerTheGradientDialogAndThePathDesigner)
{
    MakeForm(600, 1000);
    auto* button = Add<TvgPathButton>("Glyph", 20, 20, 140, 40);
    button->SetText("Glyph");
    inspector = Add<TvgInspector>("Inspector", 190, 10, 400, 980);
    inspector->SetSelectedObject(button);
    ShowAndSettle();

    // The brush designer runs modeless and edits the brush in place.
    ClickRow("PathFill");
    ASSERT_TRUE(inspector->EditButton()->Visible());
    ClickEditor();
    ASSERT_TRUE(gui::WaitFor([] { return ShownForm<TvgBrushDesign>() != nullptr; }));
    {
        TvgBrushDesign& d = *ShownForm<TvgBrushDesign>();
        // The designer holds the address of the button's own brush, not a copy. That is why the
        // colour below is expected on the button without any OK.
        EXPECT_EQ(d.Brush(), &button->PathFill());
        ASSERT_TRUE(gui::KeyToObject(*d.vgBrushDesigner, "textSolidHex", 'A', ssCtrl));
        gui::TypeText(*d.Window(), "#FF2E9E5B");
        gui::PressKey(*d.Window(), vk::Tab);
        EXPECT_TRUE(gui::WaitFor([&] { return button->PathFill().GetSolidColor() == 0xFF2E9E5Bu; }))
            << vgColorToStr(button->PathFill().GetSolidColor());
        d.Close();
        // The gradient dialog further down is of the same class. Unless this designer is gone
        // first, the next search for a shown form could find it instead.
        ASSERT_TRUE(gui::WaitFor([] { return vgBrushDesignerForm == nullptr; }));
    }

    // The gradient dialog is modal: a stop added in the middle, then OK.
    ClickRow("PathFill");
    gui::PressKey(*form->Window(), vk::Add);
    ASSERT_TRUE(gui::WaitFor([&] { return inspector->RowOf("PathFill")->IsExpanded(); }));
    gui::Settle();
    ClickRow("PathFill.Gradient");
    ASSERT_TRUE(inspector->EditButton()->Visible());
    bool gradientDone = false;
    When([] { return ShownForm<TvgBrushDesign>() != nullptr; },
         [&] {
             TvgBrushDesign& d = *ShownForm<TvgBrushDesign>();
             EXPECT_TRUE(gui::ClickObject(*d.vgBrushDesigner, "gradEditor"));
             EXPECT_TRUE(gui::WaitFor([&] { return d.Brush()->Gradient().Points().Count() == 3; }));
             gradientDone = true;
             EXPECT_TRUE(gui::ClickObject(*d.vgBrushDesigner, "btnOK"));
         });
    ClickEditor();
    // The flag shows that the action ran to its end, and the count of 3 is now read from the
    // button's brush, so the dialog's result has really been taken over.
    ASSERT_TRUE(gui::WaitFor([&] { return gradientDone && button->PathFill().Gradient().Points().Count() == 3; }))
        << inspector->LastError();

    // The path designer is modal: a path typed into its memo, then OK.
    ClickRow("Path");
    ASSERT_TRUE(inspector->EditButton()->Visible());
    When([] { return ShownForm<TvgPathDataDesigner>() != nullptr; },
         [&] {
             TvgPathDataDesigner& d = *ShownForm<TvgPathDataDesigner>();
             EXPECT_TRUE(gui::ClickObject(*d.vgScene1, "PathData"));
             gui::PressKey(*d.Window(), 'A', ssCtrl);
             gui::TypeText(*d.Window(), "M 0,0 L 10,10 Z");
             gui::PressKey(*d.Window(), vk::Tab);
             EXPECT_TRUE(gui::ClickObject(*d.vgScene1, "Button2"));
         });
    ClickEditor();
    // The expected text ends in a space that was not typed, because GetData gives the path in its
    // own written form. Comparing with the typed text would fail.
    ASSERT_TRUE(gui::WaitFor([&] { return button->Path().GetData() == "M 0,0 L 10,10 Z "; }))
        << button->Path().GetData() << " " << inspector->LastError();
}

TEST_F(InspectorOnScreen, LooksLikeItsReference)
{
    MakeForm(340, 330);
    auto* button = Add<TvgButton>("Target", 10, 10, 100, 26);
    button->SetText("Press");
    // The inspector is laid over the same corner, so the button is hidden to keep it out of the
    // picture. It serves only as the object whose properties are listed.
    button->SetVisible(false);
    inspector = Add<TvgInspector>("Inspector", 10, 10, 320, 310);
    TvgWideStringList hidden;
    for (const char* n : {"BindingName",
                          "BindingSource",
                          "CanClipped",
                          "ClipChildren",
                          "ClipParent",
                          "Cursor",
                          "DesignHide",
                          "DisableDefaultAlign",
                          "DisableFocusEffect",
                          "DragDisableHighlight",
                          "DragMode",
                          "Enabled",
                          "Hint",
                          "HitTest",
                          "Index",
                          "Locked",
                          "Margins",
                          "ModalResult",
                          "Padding",
                          "PopupMenu",
                          "RepeatClick",
                          "Resource",
                          "ResourceName",
                          "RotateAngle",
                          "RotateCenter",
                          "Scale",
                          "ShowHint",
                          "Skew",
                          "StaysPressed",
                          "TabOrder",
                          "Tag",
                          "TagFloat",
                          "TagString",
                          "HelpContext",
                          "HelpKeyword",
                          "HelpType",
                          "Parent",
                          "Popup",
                          "IsPressed",
                          "Cancel",
                          "Default",
                          "AutoTranslate",
                          "CanFocused",
                          "Height",
                          "Visible"})
        hidden.Add(n);
    // The picture holds only the rows left after this list. A property newly added to the button
    // shows up as an extra row and changes the picture, unless it is named here too.
    inspector->SetDisabledProperties(hidden);
    inspector->SetSelectedObject(button);
    ShowAndSettle();
    ClickRow("Font");
    gui::PressKey(*form->Window(), vk::Add);
    ASSERT_TRUE(gui::WaitFor([&] { return inspector->RowOf("Font")->IsExpanded(); }));
    // Selecting the text row last puts its text box into the picture, next to the opened font
    // rows. If that box has the focus, its blinking caret is left out of the comparison.
    ClickRow("Text");
    ASSERT_TRUE(inspector->EditBox()->Visible());
    MatchReference(*scene, "inspector.png");
}

}  // namespace
