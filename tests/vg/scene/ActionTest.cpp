// Actions driving controls: what is copied when an action is assigned, which later changes still
// reach a control, the click handler, updates, help and the end of the link.
#include <gtest/gtest.h>

#include <memory>

#include "StyleSupport.h"
#include "vg_streams.h"

namespace {

TEST(Action, AssignedWhileLoadingOnlyFillsDefaults)
{
    vgRegisterControlClasses();
    struct {
        const char* text;
        bool loading;
        const char* expected;
    } cases[] = {
        {"", true, "Save"},
        {"SaveButton", true, "Save"},  // the text is still the component name
        {"Keep me", true, "Keep me"},
        {"Keep me", false, "Save"},
    };
    for (auto k : cases) {
        TvgAction action(nullptr);
        action.SetCaption("Save");
        TvgValueControl c(nullptr);
        c.SetName("SaveButton");
        c.text = k.text;
        if (k.loading)
            action.SetState(csLoading, true);
        c.SetAction(&action);
        EXPECT_EQ(c.text, k.expected) << k.text << " loading " << k.loading;
    }
}

TEST(Action, ChangesReachOnlyControlsThatStillFollow)
{
    vgRegisterControlClasses();
    TvgAction action(nullptr);
    action.SetCaption("Open");
    action.SetHint("Opens a file");
    TvgValueControl follows(nullptr), edited(nullptr), plain(nullptr);
    plain.hasText = false;
    for (TvgValueControl* c : {&follows, &edited, &plain})
        c->SetAction(&action);
    EXPECT_EQ(follows.text, "Open");
    EXPECT_EQ(follows.Hint(), "Opens a file");
    EXPECT_EQ(plain.text, "");  // not a text control: the caption has nowhere to go
    edited.SetEnabled(false);
    edited.text = "Mine";
    action.SetEnabled(false);
    action.SetCaption("Open...");
    EXPECT_FALSE(follows.Enabled());
    EXPECT_EQ(follows.text, "Open...");
    EXPECT_EQ(edited.text, "Mine");
    action.SetEnabled(true);
    EXPECT_TRUE(follows.Enabled());
    action.SetVisible(false);
    EXPECT_FALSE(follows.Visible());
    action.Change();  // the change handler copies the whole action again
    EXPECT_EQ(edited.text, "Open...");
    EXPECT_TRUE(edited.Enabled());
}

TEST(Action, ExecuteBecomesTheClickAndUpdateRunsOnInitiate)
{
    vgRegisterControlClasses();
    TvgAction action(nullptr);
    int executed = 0, updated = 0;
    action.SetOnExecute([&](TPersistent*) { ++executed; });
    action.OnUpdate = [&](TPersistent*) { ++updated; };
    TvgValueControl c(nullptr);
    c.SetBounds(0, 0, 20, 20);
    c.SetAction(&action);
    c.MouseDown(mbLeft, 0, 5, 5);
    c.MouseUp(mbLeft, 0, 5, 5);
    EXPECT_EQ(executed, 1);
    c.InitiateAction();
    EXPECT_EQ(updated, 1);
    // A handler set by hand stops following the action's.
    c.OnClick = [](TPersistent*) {};
    action.SetOnExecute([&](TPersistent*) { executed += 10; });
    c.Click();
    EXPECT_EQ(executed, 1);
}

TEST(Action, NilActionFreesTheLinkAndKeepsTheValues)
{
    vgRegisterControlClasses();
    auto action = std::make_unique<TvgAction>(nullptr);
    action->SetCaption("Run");
    action->SetEnabled(false);
    TvgValueControl c(nullptr);
    c.SetAction(action.get());
    ASSERT_NE(c.ActionLink(), nullptr);
    c.SetAction(nullptr);
    EXPECT_EQ(c.ActionLink(), nullptr);
    EXPECT_EQ(c.Action(), nullptr);
    EXPECT_EQ(c.text, "Run");
    EXPECT_FALSE(c.Enabled());
    action->SetCaption("Changed");
    EXPECT_EQ(c.text, "Run");
    // An action that dies leaves its controls without an action.
    c.SetAction(action.get());
    action.reset();
    EXPECT_EQ(c.Action(), nullptr);
    EXPECT_EQ(c.ActionLink(), nullptr);
}

TEST(Action, HelpPropertiesAndTheirStoredForm)
{
    vgRegisterControlClasses();
    TvgControl c(nullptr);
    EXPECT_EQ(c.HelpType(), htContext);
    c.SetHelpKeyword("wiring");
    EXPECT_EQ(c.HelpType(), htKeyword);
    c.SetHelpContext(12);
    EXPECT_EQ(c.HelpType(), htContext);
    c.SetState(csLoading, true);
    c.SetHelpKeyword("other");
    EXPECT_EQ(c.HelpType(), htContext);  // while loading only the value is stored
    c.SetState(csLoading, false);

    auto text = [](TvgControl& o) {
        TMemoryStream m;
        o.SaveToStream(m);
        return std::string(reinterpret_cast<const char*>(m.Memory()), size_t(m.Size()));
    };
    EXPECT_NE(text(c).find("HelpContext = 12"), std::string::npos);
    TvgAction action(nullptr);
    action.SetHelpContext(12);
    action.SetHelpKeyword("other");
    c.SetAction(&action);  // the link serves the help now: not written
    EXPECT_EQ(text(c).find("HelpContext"), std::string::npos) << text(c);
    action.SetHelpContext(40);
    EXPECT_EQ(c.HelpContext(), 40);
    // A help type of its own parts the control from the action's help, and it is stored again.
    c.SetHelpType(htKeyword);
    action.SetHelpContext(50);
    EXPECT_EQ(c.HelpContext(), 40);
    EXPECT_NE(text(c).find("HelpContext = 40"), std::string::npos) << text(c);
}

TEST(Action, LinkNeedsAControlAndAlwaysShowsTheHint)
{
    vgRegisterControlClasses();
    TvgVisualObject notAControl(nullptr);
    EXPECT_THROW(TvgControlActionLink{&notAControl}, EInvalidCast);
    TvgControl c(nullptr);
    TvgAction action(nullptr);
    action.OnHint = [](std::string& s, bool& show) {
        s += " (F5)";
        show = false;
    };
    c.SetAction(&action);
    std::string hint = "Refresh";
    EXPECT_TRUE(c.ActionLink()->DoShowHint(hint));
    EXPECT_EQ(hint, "Refresh (F5)");
}

}  // namespace
