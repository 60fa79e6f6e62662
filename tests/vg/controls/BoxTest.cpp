// Check boxes, radio groups over a scene, close button, size grip and group box.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlsSupport.h"
#include "FormSupport.h"
#include "vg_boxes.h"
#include "vg_text_image.h"

namespace {

// Drives box controls through direct mouse, key and data calls and checks their state, the events
// they fire and the order of those events. The fixture reads this small style, hands it to a 200
// by 100 scene and puts a background in as root, to which the tests add their controls. Events are
// recorded by handlers that write to a log or a counter, so a test can tell a click from a change.
// The style's resource names are what the controls' looks are found by.
const char* Style = R"(object TvgBackground
  object TvgRectangle
    ResourceName = 'checkboxstyle'
    object TvgPath
      ResourceName = 'checkmark'
      Align = vaLeft
    end
    object TvgText
      ResourceName = 'text'
      Align = vaClient
    end
  end
end
)";

// Shared setup for the box tests. The classes are registered before the style text is read, and
// the scene holds a plain pointer to the style, so the style is made first and released last.
class Boxes : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterControlClasses();
        for (const TClassInfo* c : vgBoxClasses())
            RegisterClass(*c);
        style = StyleFromText(Style);
        // A fatal assertion leaves SetUp at once, so a style that cannot be read is reported with
        // its read error and no scene is built on it.
        ASSERT_NE(style->Root(), nullptr) << style->ReadError();
        scene = std::make_unique<ControlScene>(style.get(), 200, 100);
        root = new TvgBackground(nullptr);
        root->SetBounds(0, 0, 200, 100);
        scene->SetRoot(root);
    }
    void TearDown() override
    {
        delete root;
        scene.reset();
        style.reset();
        SceneFixture::TearDown();
    }
    // Creates a control without an owner and places it under Parent, or under the root when none
    // is given. The parent is what puts it into the scene, which the radio groups depend on.
    template <class T>
    T* Add(TvgObject* Parent = nullptr)
    {
        auto* b = new T(nullptr);
        (Parent ? Parent : root)->AddObject(b);
        return b;
    }
    std::unique_ptr<TvgResources> style;
    std::unique_ptr<ControlScene> scene;
    TvgBackground* root = nullptr;
};

TEST_F(Boxes, CheckBoxClickRunsOnClickWithTheOldValueThenOnChange)
{
    auto* c = Add<TvgCheckBox>();
    EXPECT_EQ(c->TextAlign(), vgTextAlignNear);
    std::vector<std::string> log;
    // The handlers note the checked state at the moment they run. That is how the log shows that
    // OnClick still sees the old value while OnChange sees the new one.
    c->OnClick = [&](TPersistent*) { log.push_back(c->IsChecked() ? "click:on" : "click:off"); };
    c->OnChange = [&](TPersistent*) { log.push_back(c->IsChecked() ? "change:on" : "change:off"); };
    c->MouseDown(mbLeft, ssLeft, 5, 5);
    EXPECT_TRUE(c->IsPressed());
    c->MouseUp(mbLeft, 0, 5, 5);
    EXPECT_FALSE(c->IsPressed());
    EXPECT_EQ(log, (std::vector<std::string>{"click:off", "change:on"}));
    log.clear();
    c->MouseDown(mbLeft, ssLeft, 5, 5);
    // x = 300 is beyond the 200 wide scene, so the move alone already ends the pressed look before
    // the button is released.
    c->MouseMove(ssLeft, 300, 5, 295, 0);
    EXPECT_FALSE(c->IsPressed());
    c->MouseUp(mbLeft, 0, 300, 5);  // released outside: no click, no change
    EXPECT_TRUE(log.empty());
    // The box is still checked here. Space (32) unchecks it, Enter (13) checks it again and 65
    // does nothing, hence exactly two entries.
    for (uint16_t key : {uint16_t(32), uint16_t(13), uint16_t(65)}) {
        char32_t ch = 0;
        c->KeyDown(key, ch, 0);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"change:off", "change:on"}));  // keys fire no OnClick
}

// A check box as tall as a table row keeps its box square in the middle of its height, also when it
// grows after it took its look; one of a line, or smaller, keeps the look's margins.
TEST_F(Boxes, CheckBoxFrameStaysSquareInATallBox)
{
    const auto framed = StyleFromText(R"(object TvgBackground
  object TvgRectangle
    ResourceName = 'checkboxstyle'
    object TvgRectangle
      ResourceName = 'checkframe'
      Align = vaLeft
      Width = 16
      Padding.Top = 1.5
      Padding.Bottom = 1.5
    end
  end
end
)");
    ASSERT_NE(framed->Root(), nullptr) << framed->ReadError();
    scene->style = framed.get();
    struct {
        float height, top, frameHeight;
    } cases[] = {{19, 1.5f, 16}, {27, 5.5f, 16}, {40, 12, 16}, {12, 1.5f, 9}};
    // The frame's normal height is 19 - 1.5 - 1.5 = 16. At 27 it stays 16 and moves to (27 - 16) /
    // 2 = 5.5; at 12 the margins win and leave 12 - 3 = 9.
    for (const auto& c : cases) {
        auto* box = Add<TvgCheckBox>();
        box->SetBounds(0, 0, 16, 19);
        // The look is taken at height 19 and the height set afterwards, so the frame has to follow
        // a later resize.
        box->SetResource("checkboxstyle");
        auto* frame = dynamic_cast<TvgVisualObject*>(box->FindResource("checkframe"));
        ASSERT_NE(frame, nullptr);
        box->SetHeight(c.height);
        EXPECT_FLOAT_EQ(frame->Position()->Y(), c.top) << c.height;
        EXPECT_FLOAT_EQ(frame->Height(), c.frameHeight) << c.height;
    }
}

TEST_F(Boxes, CheckBoxValuesFromCodeAndData)
{
    auto* c = Add<TvgCheckBox>();
    int changes = 0;
    c->OnChange = [&](TPersistent*) { ++changes; };
    // The cases run in order on one box, and changes is a running total. A string or an integer 1
    // counts as unchecked, so "yes" turns the checked box off (total 2), while the final false
    // finds it already off and leaves the total at 4.
    struct Case {
        TVariant value;
        bool checked;
        int changes;
    } cases[] = {
        {TVariant(true), true, 1}, {TVariant(true), true, 1},        {TVariant("yes"), false, 2},
        {TVariant(true), true, 3}, {TVariant(int64_t(1)), false, 4}, {TVariant(false), false, 4},
    };
    for (const Case& k : cases) {
        c->SetData(k.value);
        EXPECT_EQ(c->IsChecked(), k.checked) << k.value.ToString();
        EXPECT_EQ(changes, k.changes) << k.value.ToString();
        EXPECT_EQ(c->GetData().ToBool(), k.checked);
    }
    int viaData = 0;
    // A method passed as data becomes the change handler instead of a value. The box is unchecked
    // after the last case, so checking it is a real change and runs the handler once.
    c->SetData(MethodToVariant([&](TPersistent*) { ++viaData; }));
    c->SetIsChecked(true);
    EXPECT_EQ(viaData, 1);
}

TEST_F(Boxes, CheckBoxWithoutAutomaticOnlyClicks)
{
    auto* c = Add<TvgCheckBox>();
    c->SetAutomatic(false);
    int clicks = 0;
    c->OnClick = [&](TPersistent*) { ++clicks; };
    c->MouseDown(mbLeft, ssLeft, 5, 5);
    c->MouseUp(mbLeft, 0, 5, 5);
    uint16_t key = 32;
    char32_t ch = 0;
    // The key adds no click and, with Automatic off, does not toggle the box either.
    c->KeyDown(key, ch, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(c->IsChecked());
}

TEST_F(Boxes, PathCheckBoxPutsItsPathIntoTheCheckmark)
{
    auto* c = Add<TvgPathCheckBox>();
    c->SetResource("checkboxstyle");
    auto* mark = dynamic_cast<TvgPath*>(c->FindResource("checkmark"));
    ASSERT_NE(mark, nullptr);
    // The path is copied when the look is applied; the second comparison below shows that a later
    // edit of the path reaches the mark too.
    EXPECT_EQ(mark->Data().GetData(), c->Path().GetData());
    EXPECT_FALSE(c->Path().IsEmpty());
    c->Path().SetData("M 0,0 L 1,1");
    EXPECT_EQ(mark->Data().GetData(), c->Path().GetData());
}

TEST_F(Boxes, RadioGroupsSpanTheSceneAndCaseMatters)
{
    // a and c sit inside the panel while b is directly under the root, so a and b share a group
    // across different parents.
    auto* panel = Add<TvgControl>();
    auto* a = Add<TvgRadioButton>(panel);
    auto* b = Add<TvgRadioButton>();
    auto* c = Add<TvgRadioButton>(panel);
    auto* other = Add<TvgRadioButton>();
    a->SetGroupName("Mode");
    b->SetGroupName("Mode");
    c->SetGroupName("mode");  // another group
    other->SetGroupName("");
    std::vector<std::string> log;
    // The handlers outlive the loop, so each keeps its own copy of the button pointer and label;
    // the log is taken by reference.
    for (const auto& [button, label] : {std::pair{a, "a"}, std::pair{b, "b"}, std::pair{c, "c"}, std::pair{other, "o"}})
        button->OnChange = [&log, r = button, name = label](TPersistent*) {
            log.push_back(std::string(name) + (r->IsChecked() ? "+" : "-"));
        };
    // Each step starts from the state the one before it left. The log lists the changes expected
    // in order, and a, b and c are the states afterwards.
    struct Step {
        TvgRadioButton* target;
        bool value;
        std::vector<std::string> log;
        bool a, b, c;
    } steps[] = {
        {a, true, {"a+"}, true, false, false}, {b, true, {"a-", "b+"}, false, true, false},  // the old member first
        {c, true, {"c+"}, false, true, true},                                                // "mode" is not "Mode"
        {b, false, {}, false, true, true},  // the only checked member stays checked
        {c, false, {}, false, true, true},  // alone in its group: refused
        {b, true, {}, false, true, true},   // no change, nothing fires
    };
    for (const Step& s : steps) {
        log.clear();
        s.target->SetIsChecked(s.value);
        EXPECT_EQ(log, s.log);
        EXPECT_EQ(a->IsChecked(), s.a);
        EXPECT_EQ(b->IsChecked(), s.b);
        EXPECT_EQ(c->IsChecked(), s.c);
    }
    // A click on the checked button clicks but changes nothing.
    int clicks = 0;
    b->OnClick = [&](TPersistent*) { ++clicks; };
    log.clear();
    b->MouseDown(mbLeft, ssLeft, 5, 5);
    b->MouseUp(mbLeft, 0, 5, 5);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b->IsChecked());
    EXPECT_TRUE(log.empty());
}

TEST_F(Boxes, RadioButtonsOfTwoScenesNeverMeet)
{
    // Both buttons keep their default group name, so the scene is the only thing that separates
    // them.
    ControlScene second(style.get(), 100, 100);
    auto* root2 = new TvgBackground(nullptr);
    second.SetRoot(root2);
    auto* here = Add<TvgRadioButton>();
    auto* there = new TvgRadioButton(nullptr);
    root2->AddObject(there);
    here->SetIsChecked(true);
    there->SetIsChecked(true);
    EXPECT_TRUE(here->IsChecked());
    EXPECT_TRUE(there->IsChecked());
    // The second root goes before its scene, which is a local and ends with the test.
    delete root2;
    TvgRadioButton loose(nullptr);  // without a scene: can be checked, not unchecked
    loose.SetIsChecked(true);
    loose.SetIsChecked(false);
    EXPECT_TRUE(loose.IsChecked());
}

TEST_F(Boxes, CloseButtonClosesTheFormAndFiresItsOwnClickWhereverThePressEnds)
{
    auto form = MakeTestForm();
    auto* holder = new TComponent(form.get());
    // The holder is owned by the form, so making it the scene's component ties the scene to the
    // form that the button should close.
    scene->component = holder;
    auto* close = Add<TvgCloseButton>();
    EXPECT_FALSE(close->CanFocused());
    int own = 0, plain = 0;
    close->OnClick = [&](TPersistent*) { ++own; };
    // The button's own OnClick hides the one it inherits, so the cast is needed to set the
    // inherited event.
    static_cast<TvgVisualObject*>(close)->OnClick = [&](TPersistent*) { ++plain; };
    close->MouseDown(mbLeft, ssLeft, 5, 5);
    // Released far outside, the press still closes the form and fires the button's own event but
    // not the inherited one. The second press ends inside, which brings own to 2 and plain to 1.
    close->MouseUp(mbLeft, 0, 500, 500);
    EXPECT_EQ(TestFormCloses(form.get()), 1);
    EXPECT_EQ(own, 1);
    close->SetCloseForm(false);
    close->MouseDown(mbLeft, ssLeft, 5, 5);
    close->MouseUp(mbLeft, 0, 5, 5);
    EXPECT_EQ(TestFormCloses(form.get()), 1);
    EXPECT_EQ(own, 2);
    EXPECT_EQ(plain, 1);  // the visual object's click event is the other one
    // The form and its holder end with this test while the scene lives until TearDown, so the
    // scene must let go of the pointer.
    scene->component = nullptr;
}

TEST_F(Boxes, SizeGripIsAMarkerAndGroupBoxTakesNoFocus)
{
    TvgSizeGrip grip(nullptr);
    TvgHudSizeGrip hud(nullptr);
    // Going through TvgObject makes the interface lookup happen at run time, from a plain object
    // pointer.
    EXPECT_NE(dynamic_cast<IvgSizeGrip*>(static_cast<TvgObject*>(&grip)), nullptr);
    EXPECT_NE(dynamic_cast<IvgSizeGrip*>(static_cast<TvgObject*>(&hud)), nullptr);
    TvgGroupBox group(nullptr);
    EXPECT_FALSE(group.CanFocused());
    EXPECT_TRUE(group.AutoTranslate());
    EXPECT_EQ(group.Width(), 120);
    EXPECT_EQ(group.Height(), 100);
}

}  // namespace
