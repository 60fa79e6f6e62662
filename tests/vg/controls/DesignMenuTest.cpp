// The scene's design-time menu on a windowless design-time scene: what the menu holds with and
// without a selection, the snap items, inserting, deleting, hiding, ordering, copy and paste
// through the design clipboard, loading an object file, the style copies and the tab order editor.
#include <gtest/gtest.h>

#include <strings.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../graphics/CanvasSupport.h"
#include "EventLoop.h"
#include "vg_buttons.h"
#include "vg_colorcontrols.h"
#include "vg_designer.h"
#include "vg_designmenu.h"
#include "vg_form.h"
#include "vg_layouts.h"
#include "vg_lists.h"
#include "vg_registration.h"
#include "vg_resources.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"

namespace {

class RecordingDesigner : public TvgDesigner {
public:
    RecordingDesigner() : TvgDesigner(nullptr) {}
    void SelectObject(TComponent*, TvgObject* AObject, const std::vector<TvgObject*>&) override
    {
        // A null object is logged as "-", so a cleared selection still leaves an entry.
        calls.push_back("select " + (AObject ? AObject->Name() : std::string("-")));
    }
    void Modified(TComponent*) override {}
    // Drops a leading "Tvg" and appends a running number, so the first TvgColorBox becomes
    // ColorBox1. The counter is shared by all classes and the owner is not consulted; the names
    // are unique among those given by this designer.
    std::string UniqueName(TComponent*, const std::string& ClassName) override
    {
        return (ClassName.rfind("Tvg", 0) == 0 ? ClassName.substr(3) : ClassName) + std::to_string(++names);
    }
    bool IsSelected(TComponent*, const TPersistent*) override { return false; }
    // Logs the style's name and opens no editor, so a case can check which style was asked for.
    void EditStyle(TvgResources*, const std::string& ASelected) override { calls.push_back("style " + ASelected); }
    std::vector<std::string> calls;
    int names = 0;
};

// A container of two kinds of items.
class TwoItemBox : public TvgLayout {
public:
    using TvgLayout::TvgLayout;
    // Two class names parted by a semicolon and a blank. The menu has to split them and drop the
    // blank, or the second add row would not read "Add Label".
    std::string ItemClass() override { return "TvgListBoxItem; TvgLabel"; }
};

// The object with its children in text form. Equal texts before and after a click mean that
// nothing that is streamed has changed; the same text also serves as the content of the object
// files.
std::string TextOf(TvgObject& O)
{
    TMemoryStream m;
    O.SaveToStream(m);
    return std::string(m.Bytes().begin(), m.Bytes().end());
}

// The scene, the root and the objects made by Add are held as plain pointers, because the owner
// component owns them and frees them in TearDown.
class DesignMenuTest : public CanvasFixture {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        // Checked without a window system: with one the menu runs modally and waits for a user
        // (the on-screen tests drive that). A display an earlier test of this program started is
        // put aside with the loop that used it.
        TEventLoop::Shutdown();
        // The value is copied before the variable is removed, because the pointer from getenv need
        // not stay valid after that.
        if (const char* d = std::getenv("DISPLAY")) {
            display = d;
            unsetenv("DISPLAY");
        }
        // A fatal failure in SetUp keeps the test body from running, so no case can end up waiting
        // in a modal menu. TearDown still runs and puts the display back.
        ASSERT_EQ(TEventLoop::Instance().Windows(), nullptr) << "a window system without a display";
        vgRegisterSceneWindowClasses();
        vgRegisterControls();
        // The clipboard is global, and several cases rely on finding it empty at the start.
        DesignClipboard.clear();
        owner = std::make_unique<TComponent>(nullptr);
        // Set before the scene is made, which is then expected to be at design time through its
        // owner.
        owner->SetDesigning(true);
        scene = new TvgScene(owner.get());
        ASSERT_TRUE(scene->DesignTime());
        // The size is the one WholeSceneQueued compares with; change both together.
        scene->CreateEmbedded(400, 300, [](TPersistent*) {});
        scene->SetDesignPopupEnabled(true);
        root = new TvgBackground(owner.get());
        root->SetName("Root");
        scene->AddObject(root);
    }
    void TearDown() override
    {
        // A designer installed by a case lived on that case's stack and is already gone here. The
        // pointer is cleared before the owner frees the tree, so nothing can call it meanwhile.
        GlobalDesigner = nullptr;
        DesignClipboard.clear();
        // Takes the scene and the whole tree along, while the event loop still exists.
        owner.reset();
        // The loop started without a display is ended before the variable comes back, so a later
        // test starts one that sees it.
        TEventLoop::Shutdown();
        if (display)
            setenv("DISPLAY", display->c_str(), 1);
        CanvasFixture::TearDown();
    }
    // The object is owned by the fixture's component, which makes it findable by name, and is
    // placed in Parent, or in the root when none is given.
    template <class T>
    T* Add(const std::string& Name, float X, float Y, float W = 80, float H = 24, TvgObject* Parent = nullptr)
    {
        auto* o = new T(owner.get());
        o->SetName(Name);
        o->SetBounds(X, Y, W, H);
        (Parent ? Parent : root)->AddObject(o);
        return o;
    }
    // Opens the menu as a right press does and hands it back (it stays after the opening).
    TvgDesignMenu* Open()
    {
        scene->OpenDesignPopup();
        // Stays null when the scene made no menu. Take the pointer anew after each opening, as the
        // menu from an earlier one may no longer exist.
        TvgDesignMenu* found = nullptr;
        for (int i = 0; i < scene->ComponentCount(); ++i)
            if (auto* m = dynamic_cast<TvgDesignMenu*>(scene->Component(i)))
                found = m;
        return found;
    }
    // Captions in row order, so comparing the result checks the order of the rows as well as their
    // presence.
    static std::vector<std::string> Captions(const std::vector<TvgDesignMenuItem*>& Items)
    {
        std::vector<std::string> out;
        for (TvgDesignMenuItem* i : Items)
            out.push_back(i->Caption());
        return out;
    }
    // Opens the menu and clicks the row at the path.
    void Choose(const std::vector<std::string>& Path)
    {
        // The menu is opened anew for each click, so its rows match the selection of the moment. A
        // failed assertion here leaves this helper only; the calling test goes on.
        TvgDesignMenu* menu = Open();
        ASSERT_NE(menu, nullptr);
        TvgDesignMenuItem* item = menu->ItemByPath(Path);
        ASSERT_NE(item, nullptr) << Path.back();
        menu->ItemClicked(item);
    }
    // The last rect queued covers the whole scene.
    bool WholeSceneQueued() const
    {
        // Nothing queued counts as not covered; it also keeps back() from being called on an empty
        // list.
        if (scene->UpdateRects().empty())
            return false;
        const TvgRect r = scene->UpdateRects().back();
        // A rect reaching beyond the scene is accepted too, as long as it covers all four edges.
        return r.Left <= 0 && r.Top <= 0 && r.Right >= 400 && r.Bottom >= 300;
    }
    // The root's children of class T (the root's own look is a child as well).
    template <class T>
    std::vector<T*> ChildrenOf(TvgObject* Parent) const
    {
        // Keeps the child order, so objects added later come later in the result. Classes derived
        // from T match as well.
        std::vector<T*> out;
        for (int i = 0; i < Parent->ChildrenCount(); ++i)
            if (auto* t = dynamic_cast<T*>(Parent->GetChild(i)))
                out.push_back(t);
        return out;
    }
    static std::filesystem::path TempFile(const std::string& Name) { return TempDir() / Name; }

    std::unique_ptr<TComponent> owner;
    TvgScene* scene = nullptr;
    TvgBackground* root = nullptr;
    // Holds a value just when DISPLAY was set, so an unset variable stays unset and an empty one
    // is restored as empty.
    std::optional<std::string> display;
};

TEST_F(DesignMenuTest, TheTopRowsFollowTheSelection)
{
    auto* button = Add<TvgButton>("OkButton", 10, 10);
    auto* list = Add<TvgListBox>("Items", 10, 50, 120, 80);
    auto* shape = Add<TvgRectangle>("Frame", 200, 10);
    auto* pair = new TwoItemBox(owner.get());
    root->AddObject(pair);
    const std::vector<std::string> common = {"Add object", "Delete object", "Load From File..."};
    const std::vector<std::string> tail = {"Order", "Edit", "Grid"};
    // Puts the rows that depend on the selection between the fixed head and tail, where the menu
    // is expected to show them. The first list is taken by value, as it is extended in place.
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b, const std::vector<std::string>& c) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };
    // Expected for a control that has a style and takes the focus. The rectangle gets the hide row
    // alone, and with nothing selected none of the four appear.
    const std::vector<std::string> styled = {"Hide in Design-time", "Edit Default Style...", "Edit Custom Style...",
                                             "Tab Order..."};
    struct Case {
        const char* what;
        TvgVisualObject* selected;
        std::vector<std::string> rows;
    } cases[] = {
        {"nothing selected", nullptr, join(common, {}, tail)},
        {"a styled, focusable control", button, join(common, styled, tail)},
        {"a shape", shape, join(common, {"Hide in Design-time"}, tail)},
    };
    for (const Case& c : cases) {
        // Selected before the opening, because the rows are decided when the menu opens.
        scene->SetSelected(c.selected);
        TvgDesignMenu* menu = Open();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Captions(menu->Items()), c.rows) << c.what;
        EXPECT_EQ(Captions(menu->Find("Order")->Items()), (std::vector<std::string>{"Bring to front", "Send to back"}));
        EXPECT_EQ(Captions(menu->Find("Edit")->Items()),
                  (std::vector<std::string>{"Copy to clipboard", "Paste from clipboard"}));
    }
    // A container's item classes come first, each as an add row whose hint names the class.
    scene->SetSelected(list);
    TvgDesignMenu* menu = Open();
    ASSERT_FALSE(menu->Items().empty());
    // The caption drops the "Tvg" prefix for reading, while the hint keeps the full class name.
    EXPECT_EQ(menu->Items()[0]->Caption(), "Add ListBoxItem");
    EXPECT_EQ(menu->Items()[0]->Hint(), "TvgListBoxItem");
    scene->SetSelected(pair);
    menu = Open();
    ASSERT_GE(menu->Items().size(), 3u);
    EXPECT_EQ(menu->Items()[0]->Caption(), "Add ListBoxItem");
    EXPECT_EQ(menu->Items()[1]->Caption(), "Add Label");
    EXPECT_EQ(menu->Items()[1]->Hint(), "TvgLabel");
    // The ordinary rows start right after the two class rows, so the add rows are inserted ahead
    // of them and replace nothing.
    EXPECT_EQ(menu->Items()[2]->Caption(), "Add object");
    // Only one menu lives at a time.
    int menus = 0;
    for (int i = 0; i < scene->ComponentCount(); ++i)
        menus += dynamic_cast<TvgDesignMenu*>(scene->Component(i)) != nullptr;
    EXPECT_EQ(menus, 1);
    // Switched off, nothing opens.
    delete menu;
    // Open hands back any menu the scene still holds, so the old one had to be deleted first for
    // the null below to mean that none was made.
    scene->SetDesignPopupEnabled(false);
    EXPECT_EQ(Open(), nullptr);
}

TEST_F(DesignMenuTest, AddObjectListsEveryCategoryAndInsertsTheClass)
{
    TvgDesignMenu* menu = Open();
    TvgDesignMenuItem* add = menu->Find("Add object");
    ASSERT_NE(add, nullptr);
    // A category without classes must not be listed, since its submenu would be empty.
    for (TvgDesignMenuItem* category : add->Items()) {
        EXPECT_FALSE(category->Caption().empty());
        EXPECT_FALSE(category->Items().empty()) << category->Caption();
    }
    TvgDesignMenuItem* box = menu->ItemByPath({"Add object", "Colors", "ColorBox"});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Tag, 255);
    // Each class once, in its category, sorted without regard to case.
    const std::vector<std::string> buttons = Captions(add->Find("Buttons")->Items());
    EXPECT_TRUE(std::is_sorted(buttons.begin(), buttons.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), "Button"), buttons.end());

    RecordingDesigner d;
    // Installed after the menu was opened but before the click, which is when the name is asked
    // for.
    GlobalDesigner = &d;
    menu->ItemClicked(box);
    // The inserted object becomes the selection, so it can be picked up from there. With nothing
    // selected beforehand it lands in the root.
    auto* made = dynamic_cast<TvgColorBox*>(scene->Selected());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parent(), root);
    EXPECT_EQ(made->Name(), "ColorBox1");

    // An item of the selected list box through its add row.
    auto* list = Add<TvgListBox>("Items", 10, 50, 120, 80);
    scene->SetSelected(list);
    // Here the selected list box is the parent, so its item count goes up and the new item is
    // selected in turn.
    Choose({"Add ListBoxItem"});
    EXPECT_EQ(list->Count(), 1);
    EXPECT_NE(dynamic_cast<TvgListBoxItem*>(scene->Selected()), nullptr);
}

TEST_F(DesignMenuTest, DeleteHideAndOrderNeedASelectionOtherThanTheRoot)
{
    auto* a = Add<TvgRectangle>("A", 10, 10);
    auto* b = Add<TvgRectangle>("B", 10, 40);
    // Snapshot that each refused click below is compared with.
    const std::string before = TextOf(*root);
    struct Case {
        const char* what;
        TvgVisualObject* selected;
        std::vector<std::string> path;
    } cases[] = {
        {"delete without a selection", nullptr, {"Delete object"}},
        {"front without a selection", nullptr, {"Order", "Bring to front"}},
        {"back without a selection", nullptr, {"Order", "Send to back"}},
        {"copy without a selection", nullptr, {"Edit", "Copy to clipboard"}},
        {"delete the root", root, {"Delete object"}},
        {"hide the root", root, {"Hide in Design-time"}},
    };
    for (const Case& c : cases) {
        scene->SetSelected(c.selected);
        Choose(c.path);
        // A refused click leaves the tree, the selection and the clipboard alone. The copy row is
        // covered by the clipboard check, as a copy would not show in the tree.
        EXPECT_EQ(TextOf(*root), before) << c.what;
        EXPECT_EQ(scene->Selected(), c.selected) << c.what;
        EXPECT_TRUE(DesignClipboard.empty()) << c.what;
    }
    scene->SetSelected(a);
    Choose({"Order", "Bring to front"});
    // The front is the end of the child list and the back is its start, so both moves can be read
    // from the index.
    EXPECT_EQ(root->GetChild(root->ChildrenCount() - 1), a);
    Choose({"Order", "Send to back"});
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_LT(a->GetIndex(), b->GetIndex());
}

TEST_F(DesignMenuTest, DeletingAndHidingMoveTheSelectionToTheParent)
{
    auto* layout = Add<TvgLayout>("Panel", 10, 10, 200, 100);
    // Nested in a layout, so that moving the selection to the parent can be told from falling back
    // to the root.
    auto* inner = Add<TvgRectangle>("Inner", 5, 5, 40, 20, layout);
    auto* loose = Add<TvgRectangle>("Loose", 250, 10);

    scene->SetSelected(inner);
    Choose({"Hide in Design-time"});
    EXPECT_TRUE(inner->DesignHide());
    EXPECT_EQ(scene->Selected(), layout);
    EXPECT_TRUE(WholeSceneQueued());
    // Shown again: the selection stays where it is.
    scene->SetSelected(inner);
    TvgDesignMenu* menu = Open();
    EXPECT_TRUE(menu->Find("Hide in Design-time")->Checked());
    // The same row shows the object again, and its check mark tells which way the click will go.
    menu->ItemClicked(menu->Find("Hide in Design-time"));
    EXPECT_FALSE(inner->DesignHide());
    EXPECT_EQ(scene->Selected(), inner);

    Choose({"Delete object"});
    EXPECT_EQ(scene->Selected(), layout);
    EXPECT_EQ(layout->ChildrenCount(), 0);
    scene->SetSelected(loose);
    Choose({"Delete object"});
    EXPECT_EQ(scene->Selected(), root);
    // Deleting frees the object and not just its place in the tree: the owner no longer knows the
    // name, and the pointer must not be used after this.
    EXPECT_EQ(owner->FindComponent("Loose"), nullptr);
}

TEST_F(DesignMenuTest, SnapItemsShowAndSetTheSnapMode)
{
    // The last three flags are the expected check marks. "Snap disabled" has no setting of its own
    // here; it is checked when both snap modes are off.
    struct Case {
        bool grid, lines;
        bool checkGrid, checkLines, checkNone;
    } cases[] = {
        {false, false, false, false, true},
        {true, false, true, false, false},
        {false, true, false, true, false},
    };
    for (const Case& c : cases) {
        scene->SetDesignSnapToGrid(c.grid);
        scene->SetDesignSnapToLines(c.lines);
        TvgDesignMenu* menu = Open();
        TvgDesignMenuItem* grid = menu->Find("Grid");
        EXPECT_EQ(Captions(grid->Items()),
                  (std::vector<std::string>{"Show snap grid", "Snap to grid", "Snap to lines", "Snap disabled"}));
        EXPECT_EQ(grid->Find("Snap to grid")->Checked(), c.checkGrid);
        EXPECT_EQ(grid->Find("Snap to lines")->Checked(), c.checkLines);
        EXPECT_EQ(grid->Find("Snap disabled")->Checked(), c.checkNone);
    }
    // Rows run in order, each from the state the one before left. The first finds snapping to
    // lines already on from the loop above and expects it to stay on, so these rows set a mode
    // rather than toggle it. Choosing one mode turns the other off.
    struct Click {
        const char* item;
        bool grid, lines;
    } clicks[] = {{"Snap to lines", false, true}, {"Snap to grid", true, false}, {"Snap disabled", false, false}};
    for (const Click& c : clicks) {
        Choose({"Grid", c.item});
        EXPECT_EQ(scene->DesignSnapToGrid(), c.grid) << c.item;
        EXPECT_EQ(scene->DesignSnapToLines(), c.lines) << c.item;
        EXPECT_TRUE(Open()->ItemByPath({"Grid", c.item})->Checked()) << c.item;
        // One rect in the queue, though earlier clicks asked for the whole scene too: such
        // requests do not pile up.
        EXPECT_EQ(scene->UpdateRects().size(), 1u);
        EXPECT_TRUE(WholeSceneQueued());
    }
    // The starting state is read rather than assumed. This row does toggle: one click inverts it,
    // the second brings it back.
    const bool shown = scene->DesignSnapGridShow();
    Choose({"Grid", "Show snap grid"});
    EXPECT_NE(scene->DesignSnapGridShow(), shown);
    EXPECT_EQ(Open()->ItemByPath({"Grid", "Show snap grid"})->Checked(), !shown);
    Choose({"Grid", "Show snap grid"});
    EXPECT_EQ(scene->DesignSnapGridShow(), shown);
}

TEST_F(DesignMenuTest, TheSameCopyPastedTwiceGetsTwoNamesAndKeepsItsCaption)
{
    // Greek and Chinese letters, so a copy that damaged text outside ASCII on its way through the
    // clipboard would fail.
    const std::string caption = "Διακόπτης 电源";
    auto* panel = Add<TvgLayout>("Panel", 10, 10, 200, 100);
    auto* label = Add<TvgLabel>("Caption", 10, 10, 120, 20, panel);
    label->SetText(caption);
    Choose({"Edit", "Paste from clipboard"});  // empty clipboard: nothing
    EXPECT_EQ(ChildrenOf<TvgLayout>(root).size(), 1u);

    scene->SetSelected(panel);
    Choose({"Edit", "Copy to clipboard"});
    EXPECT_FALSE(DesignClipboard.empty());
    RecordingDesigner d;
    GlobalDesigner = &d;
    // With no selection the paste goes to the root.
    scene->SetSelected(nullptr);
    Choose({"Edit", "Paste from clipboard"});
    Choose({"Edit", "Paste from clipboard"});
    const auto layouts = ChildrenOf<TvgLayout>(root);
    ASSERT_EQ(layouts.size(), 3u);
    // The original panel is at index 0; the two pasted copies follow in the order they were made.
    TvgLayout* first = layouts[1];
    TvgLayout* second = layouts[2];
    EXPECT_NE(first->Name(), second->Name());
    EXPECT_FALSE(first->Name().empty());
    ASSERT_EQ(second->ChildrenCount(), 1);
    auto* copied = dynamic_cast<TvgLabel*>(second->GetChild(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Text(), caption);
    EXPECT_FALSE(copied->Name().empty());
    // Objects inside the pasted one are renamed as well, otherwise the labels of both copies would
    // share a name.
    EXPECT_NE(copied->Name(), dynamic_cast<TvgLabel*>(first->GetChild(0))->Name());
    EXPECT_EQ(d.calls.back(), "select " + second->Name());

    // Pasted into the selection; text that is no object changes nothing.
    scene->SetSelected(panel);
    Choose({"Edit", "Paste from clipboard"});
    // The label it had and the pasted copy: the paste went inside the selected panel and not
    // beside it.
    EXPECT_EQ(panel->ChildrenCount(), 2);
    DesignClipboard = "not an object";
    const std::string before = TextOf(*root);
    Choose({"Edit", "Paste from clipboard"});
    EXPECT_EQ(TextOf(*root), before);
}

TEST_F(DesignMenuTest, LoadFromFileReadsAnObjectOrSaysWhyNot)
{
    auto* source = Add<TvgLabel>("Source", 10, 10, 120, 20);
    source->SetText("Ηλεκτρικός πίνακας");
    const std::filesystem::path good = TempFile("design-menu-object.vg");
    {
        // Written in its own block, so the stream is closed and its content is on disk before the
        // menu reads the file.
        std::ofstream f(good, std::ios::binary);
        f << TextOf(*source);
    }
    const std::filesystem::path bad = TempFile("design-menu-malformed.vg");
    {
        std::ofstream f(bad, std::ios::binary);
        // The header is well formed but the quoted text is never closed, so the failure comes
        // while reading a property.
        f << "object Broken: TvgLabel\n  Text = 'unterminated\n";
    }
    const std::filesystem::path missing = TempFile("design-menu-missing.vg");
    // An earlier run may have left a file of this name; without the removal the case would not
    // test a missing one.
    std::filesystem::remove(missing);

    auto* target = Add<TvgLayout>("Target", 10, 40, 200, 100);
    scene->SetSelected(target);
    TvgDesignMenu* menu = Open();
    const std::string before = TextOf(*root);
    struct Case {
        std::filesystem::path file;
        const char* says;
    } failures[] = {{missing, "cannot be opened"}, {bad, "does not hold a scene object"}};
    for (const Case& c : failures) {
        const std::string message = menu->LoadFromFile(c.file.string());
        // The message has to give the reason and the path, so that the user can tell which file
        // failed and why.
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find(c.file.string()), std::string::npos) << message;
        EXPECT_EQ(TextOf(*root), before);
    }
    EXPECT_EQ(target->ChildrenCount(), 0);

    // An empty string is the sign of success.
    EXPECT_EQ(menu->LoadFromFile(good.string()), "");
    ASSERT_EQ(target->ChildrenCount(), 1);
    auto* loaded = dynamic_cast<TvgLabel*>(target->GetChild(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Text(), source->Text());
    // The loaded label could not take the name "Source" while the original held it. Emptying the
    // original's name lets the two texts be compared in full.
    source->SetName({});
    EXPECT_EQ(TextOf(*loaded), TextOf(*source));
}

// Without a designer to name them, pasted and loaded objects keep the names they were written
// with; only a name already taken in the owner is left empty.
TEST_F(DesignMenuTest, WithoutADesignerPastedAndLoadedObjectsKeepTheirWrittenNames)
{
    auto* panel = Add<TvgLayout>("Panel", 10, 10, 200, 100);
    Add<TvgLabel>("Caption", 10, 10, 120, 20, panel);
    scene->SetSelected(panel);
    Choose({"Edit", "Copy to clipboard"});
    scene->SetSelected(nullptr);
    Choose({"Edit", "Paste from clipboard"});
    const auto layouts = ChildrenOf<TvgLayout>(root);
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[1]->Name(), "");  // "Panel" is the original's
    ASSERT_EQ(layouts[1]->ChildrenCount(), 1);
    // The clash empties the name of the pasted panel alone; the label inside keeps the one it was
    // written with.
    EXPECT_EQ(layouts[1]->GetChild(0)->Name(), "Caption");

    const std::filesystem::path file = TempFile("design-menu-named.vg");
    {
        std::ofstream f(file, std::ios::binary);
        f << TextOf(*panel);
    }
    // Frees the name "Panel" in the owner, so the object loaded from the file can take it. The
    // unnamed copy stays and is index 0 below.
    delete panel;
    TvgDesignMenu* menu = Open();
    EXPECT_EQ(menu->LoadFromFile(file.string()), "");
    const auto after = ChildrenOf<TvgLayout>(root);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1]->Name(), "Panel");
    // The owner finds the loaded object under its name, so it has been entered there and not just
    // placed in the tree.
    EXPECT_EQ(owner->FindComponent("Panel"), after[1]);
    ASSERT_EQ(after[1]->ChildrenCount(), 1);
    EXPECT_EQ(after[1]->GetChild(0)->Name(), "Caption");
}

TEST_F(DesignMenuTest, StyleCopiesLandInTheScenesStyleContainer)
{
    auto* button = Add<TvgButton>("OkButton", 10, 10);
    scene->SetSelected(button);
    Choose({"Edit Default Style..."});
    TvgResources* res = scene->Style();
    // Choosing the row is enough to give the scene a style container, with the button's look in it
    // under its style name.
    ASSERT_NE(res, nullptr);
    ASSERT_NE(res->Root(), nullptr);
    EXPECT_NE(res->Root()->FindResource("ButtonStyle"), nullptr);
    EXPECT_EQ(res->Owner(), owner.get());
    // Freeing the control leaves its copy where it is.
    const int copies = res->Root()->ChildrenCount();
    auto* other = Add<TvgButton>("Other", 10, 50);
    scene->SetSelected(other);
    Choose({"Edit Custom Style..."});
    // Without a designer the custom style is named after the control, and the control is switched
    // over to it.
    EXPECT_EQ(other->Resource(), "Other");
    EXPECT_NE(res->Root()->FindResource("Other"), nullptr);
    // The selection is cleared first, so the scene does not hold on to an object about to be
    // freed.
    scene->SetSelected(nullptr);
    delete other;
    EXPECT_EQ(res->Root()->ChildrenCount(), copies + 1);

    RecordingDesigner d;
    GlobalDesigner = &d;
    scene->SetSelected(button);
    Choose({"Edit Custom Style..."});
    EXPECT_EQ(button->Resource(), "OkButtonStyle2");
    EXPECT_NE(res->Root()->FindResource("OkButtonStyle2"), nullptr);
    Choose({"Edit Default Style..."});
    // Once the button has a style of its own, the default row edits that one too, so both log
    // entries carry the same name.
    EXPECT_EQ(d.calls, (std::vector<std::string>{"style OkButtonStyle2", "style OkButtonStyle2"}));
}

TEST_F(DesignMenuTest, TabOrderEditorMovesTheSelectedRow)
{
    auto* panel = Add<TvgLayout>("Panel", 0, 0, 300, 200);
    auto* a = Add<TvgButton>("First", 10, 10, 80, 24, panel);
    Add<TvgButton>("Second", 10, 40, 80, 24, panel);
    // Given no name on purpose: its row shows the class name instead.
    auto* c = Add<TvgButton>("", 10, 70, 80, 24, panel);
    scene->SetSelected(c);
    TvgDesignMenu* menu = Open();
    ASSERT_NE(menu->Find("Tab Order..."), nullptr);
    // The form is built but not shown, and its parts are looked up by component name, so renaming
    // them in the form breaks these lookups.
    std::unique_ptr<TvgForm> form = menu->CreateTabOrderForm();
    ASSERT_NE(form, nullptr);
    auto* list = dynamic_cast<TvgListBox*>(form->FindComponent("TabOrderList"));
    auto* up = form->FindComponent("UpButton");
    auto* down = form->FindComponent("DownButton");
    ASSERT_NE(list, nullptr);
    // Captures the list variable by reference, so after list is pointed at the second form this
    // reads that form's rows.
    auto rows = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < list->Count(); ++i)
            out.push_back(dynamic_cast<TvgListBoxItem*>(list->ItemByIndex(i))->Text());
        return out;
    };
    EXPECT_EQ(rows(), (std::vector<std::string>{"First", "Second", "TvgButton"}));
    // The editor opens with the row of the selected control marked.
    EXPECT_EQ(list->ItemIndex(), 2);
    // Cases build on one another. Up on the first row and down on the last change nothing; then
    // row 2 moves up to give First, TvgButton, Second, and moving row 0 down gives TvgButton,
    // First, Second. The marked row follows the moved entry.
    struct Case {
        int row;
        TComponent* button;
        std::vector<std::string> after;
        int selected;
    } cases[] = {
        {0, up, {"First", "Second", "TvgButton"}, 0},
        {2, down, {"First", "Second", "TvgButton"}, 2},
        {2, up, {"First", "TvgButton", "Second"}, 1},
        {0, down, {"TvgButton", "First", "Second"}, 1},
    };
    for (const Case& k : cases) {
        list->SetItemIndex(k.row);
        menu->TabOrderButtonClick(k.button);
        EXPECT_EQ(rows(), k.after) << k.row;
        EXPECT_EQ(list->ItemIndex(), k.selected) << k.row;
    }
    // The moves reach the controls and not just the list: First now stands at position 1.
    EXPECT_EQ(a->GetTabOrder(), 1);
    // Without a selected row the buttons change nothing.
    list->SetItemIndex(-1);
    menu->TabOrderButtonClick(up);
    EXPECT_EQ(rows(), cases[3].after);

    // On the root the background's own look is in the tab list too, but is no row of the editor.
    auto* loose = Add<TvgButton>("Loose", 200, 10);
    scene->SetSelected(loose);
    // Replacing the form frees the old one, so the earlier list and button pointers are stale;
    // they are looked up again in the new form.
    form = Open()->CreateTabOrderForm();
    list = dynamic_cast<TvgListBox*>(form->FindComponent("TabOrderList"));
    ASSERT_NE(list, nullptr);
    std::vector<TvgVisualObject*> order;
    root->GetTabOrderList(order, false);
    // Shows that the raw tab list really holds more than the two rows expected next, so the editor
    // must have left something out.
    EXPECT_GT(order.size(), 2u);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Panel", "Loose"}));
    EXPECT_EQ(list->ItemIndex(), 1);
    menu = Open();
    list->SetItemIndex(1);
    menu->TabOrderButtonClick(form->FindComponent("UpButton"));
    // Loose moves ahead of Panel and stays marked, so reordering works on the root even with the
    // extra entry in its tab list.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Loose", "Panel"}));
    EXPECT_EQ(list->ItemIndex(), 0);
}

}  // namespace
