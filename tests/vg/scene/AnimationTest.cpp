#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "AnimationSupport.h"
#include "EventLoop.h"
#include "vg_animations.h"
#include "vg_registry.h"
#include "vg_shapes.h"

namespace {

class AnimationTest : public AnimationFixture {
protected:
    // A float animation from 0 to 1 on the shape's Opacity: the opacity reads the progress.
    TvgFloatAnimation* Progress(float duration = 0.2f)
    {
        auto* a = Make<TvgFloatAnimation>();
        a->PropertyName = "Opacity";
        a->StartValue = 0;
        a->StopValue = 1;
        a->SetDuration(duration);
        return a;
    }
    // A fade from 1 to 0 over 0.2 s on another object's Opacity.
    TvgFloatAnimation* Fade(TvgObject* On)
    {
        auto* a = Make<TvgFloatAnimation>(On);
        a->PropertyName = "Opacity";
        a->StartValue = 1;
        a->StopValue = 0;
        a->SetDuration(0.2f);
        return a;
    }
};

}  // namespace

TEST_F(AnimationTest, RunsDelaysLoopsAndReversesOnTheClock)
{
    struct Step {
        int ms;  // since the start
        float opacity;
        bool running;
    };
    struct Case {
        const char* what;
        std::function<void(TvgAnimation&)> setup;
        std::vector<Step> steps;
    } cases[] = {
        // At 0 ms the first step's frame already shows (Start writes it while the clock sleeps).
        {"forwards",
         [](TvgAnimation&) {},
         {{0, 0.165f, true}, {33, 0.165f, true}, {99, 0.495f, true}, {198, 0.99f, true}, {231, 1, false}}},
        {"inverse",
         [](TvgAnimation& a) { a.SetInverse(true); },
         {{0, 0.835f, true}, {99, 0.505f, true}, {231, 0, false}}},
        // The property keeps its value while the delay runs; the run starts at the tick that ends it.
        {"delay",
         [](TvgAnimation& a) { a.SetDelay(0.5f); },
         {{0, 0.7f, true}, {495, 0.7f, true}, {528, 0.7f, true}, {561, 0.165f, true}, {759, 1, false}}},
        {"loop", [](TvgAnimation& a) { a.SetLoop(true); }, {{198, 0.99f, true}, {231, 0, true}, {264, 0.165f, true}}},
        {"loop backwards",
         [](TvgAnimation& a) { a.SetLoop(true), a.SetInverse(true); },
         {{198, 0.01f, true}, {231, 1, true}, {264, 0.835f, true}}},
        {"loop with auto-reverse",
         [](TvgAnimation& a) { a.SetLoop(true), a.SetAutoReverse(true); },
         {{231, 1, true}, {264, 0.835f, true}, {429, 0.01f, true}, {462, 0, true}, {495, 0.165f, true}}},
    };
    for (const Case& c : cases) {
        shape.Opacity = 0.7f;
        TvgFloatAnimation* a = Progress();
        c.setup(*a);
        int elapsed = 0;
        a->Start();
        for (const Step& s : c.steps) {
            Run(s.ms - elapsed);
            elapsed = s.ms;
            EXPECT_NEAR(shape.Opacity, s.opacity, 1e-4) << c.what << " at " << s.ms << " ms";
            EXPECT_EQ(a->Running(), s.running) << c.what << " at " << s.ms << " ms";
        }
        delete a;
    }
}

TEST_F(AnimationTest, CompletesAtOnceWithoutARunToShow)
{
    TestShape loose(nullptr);  // in no scene
    struct Case {
        const char* what;
        TvgObject* parent;
        float duration;
        bool inverse;
        bool designTime;
        float end;
    } cases[] = {
        {"too short to see", &shape, 0.0005f, false, false, 1},
        {"too short, backwards", &shape, 0.0005f, true, false, 0},
        {"no scene", &loose, 0.2f, false, false, 1},
        {"design time", &shape, 0.2f, false, true, 1},
    };
    for (const Case& c : cases) {
        scene.DesignTime = c.designTime;
        static_cast<TestShape*>(c.parent)->Opacity = 0.5f;
        TvgFloatAnimation* a = Progress(c.duration);
        c.parent->AddObject(a);
        a->SetInverse(c.inverse);
        int finished = 0;
        a->OnFinish = [&](TPersistent*) { ++finished; };
        if (c.designTime)
            a->Start();  // at design time Enabled starts nothing
        else
            a->SetEnabled(true);
        EXPECT_EQ(static_cast<TestShape*>(c.parent)->Opacity, c.end) << c.what;
        EXPECT_EQ(finished, 1) << c.what;
        EXPECT_FALSE(a->Running()) << c.what;
        EXPECT_FALSE(a->Enabled()) << c.what;
        // The length stays what it was given, so a style saved or cloned later runs normally.
        EXPECT_EQ(a->Duration(), c.duration) << c.what;
        EXPECT_EQ(a->Time(), 0) << c.what;
        EXPECT_TRUE(!AniThread || !AniThread->Contains(a)) << c.what;
        delete a;
    }
    scene.DesignTime = false;
}

TEST_F(AnimationTest, AnEnabledAnimationLoadedOutsideAnySceneCompletesWhenLoadingEnds)
{
    TestShape style(nullptr);
    TvgFloatAnimation* a = Progress();
    style.AddObject(a);
    a->SetState(csLoading, true);
    a->SetEnabled(true);  // while loading, nothing starts
    EXPECT_EQ(style.Opacity, 1);
    EXPECT_FALSE(a->Running());
    style.Opacity = 0.3f;
    a->Loaded();
    EXPECT_EQ(style.Opacity, 1);
    EXPECT_FALSE(a->Enabled());
    EXPECT_FLOAT_EQ(a->Duration(), 0.2f);
}

TEST_F(AnimationTest, TheCaretRunsAtAThirdOfRealTime)
{
    struct Case {
        const char* binding;
        int lastRunningMs;
        int doneMs;
    } cases[] = {
        {"", 198, 231},
        // Alone, the caret slows the clock to every third step after its first.
        {"caret", 627, 726},
        {"CARET", 627, 726},
    };
    for (const Case& c : cases) {
        TvgFloatAnimation* a = Progress(0.2f);
        a->SetBindingName(c.binding);
        a->Start();
        Run(c.lastRunningMs);
        EXPECT_TRUE(a->Running()) << c.binding;
        Run(c.doneMs - c.lastRunningMs);
        EXPECT_FALSE(a->Running()) << c.binding;
        EXPECT_EQ(shape.Opacity, 1) << c.binding;
        delete a;
    }
}

TEST_F(AnimationTest, StopEndsAtTheEndValueAndStopAtCurrentWhereItIs)
{
    struct Case {
        const char* what;
        float delay;
        bool atCurrent;
        bool inverse;
        float opacity;
    } cases[] = {
        {"stop", 0, false, false, 1},
        {"stop backwards", 0, false, true, 0},
        {"stop at current", 0, true, false, 0.495f},
        {"stop at current backwards", 0, true, true, 0.505f},
        // A stop while the delay waits is a stop all the same: the end value, no delay left over.
        {"stop while waiting", 0.5f, false, false, 1},
        {"stop at current while waiting", 0.5f, true, false, 0.7f},
    };
    for (const Case& c : cases) {
        shape.Opacity = 0.7f;
        TvgFloatAnimation* a = Progress();
        a->SetDelay(c.delay);
        a->SetInverse(c.inverse);
        int finished = 0;
        a->OnFinish = [&](TPersistent*) { ++finished; };
        a->Start();
        Run(99);
        if (c.atCurrent)
            a->StopAtCurrent();
        else
            a->Stop();
        EXPECT_NEAR(shape.Opacity, c.opacity, 1e-4) << c.what;
        EXPECT_EQ(finished, 1) << c.what;
        EXPECT_FALSE(a->Running()) << c.what;
        EXPECT_FALSE(a->Enabled()) << c.what;
        EXPECT_EQ(a->DelayTime(), 0) << c.what;
        EXPECT_FALSE(AniThread->Contains(a)) << c.what;
        a->Stop();  // idle: nothing more happens
        EXPECT_EQ(finished, 1) << c.what;
        delete a;
    }
}

TEST_F(AnimationTest, AHiddenParentStopsItsAnimationsAndStartsNone)
{
    shape.Opacity = 0.5f;
    TvgFloatAnimation* a = Progress();
    a->Start();
    Run(66);
    shape.Visible = false;
    Run(33);
    EXPECT_FALSE(a->Running());
    EXPECT_EQ(shape.Opacity, 1);  // stopped with its end value
    shape.Opacity = 0.5f;
    a->Start();
    EXPECT_FALSE(a->Running());
    EXPECT_EQ(shape.Opacity, 0.5f);
}

TEST_F(AnimationTest, PauseHoldsTheTime)
{
    TvgFloatAnimation* a = Progress();
    a->Start();
    Run(66);
    a->Pause = true;
    Run(330);
    EXPECT_NEAR(shape.Opacity, 0.33f, 1e-4);
    a->Pause = false;
    Run(33);
    EXPECT_NEAR(shape.Opacity, 0.495f, 1e-4);
}

TEST_F(AnimationTest, EasingFollowsInterpolationAndType)
{
    struct Case {
        TvgInterpolationType interpolation;
        TvgAnimationType type;
        float atHalf;
    } cases[] = {
        {vgInterpolationLinear, vgAnimationOut, 0.5f},      {vgInterpolationQuadratic, vgAnimationIn, 0.25f},
        {vgInterpolationQuadratic, vgAnimationOut, 0.75f},  {vgInterpolationCubic, vgAnimationIn, 0.125f},
        {vgInterpolationQuadratic, vgAnimationInOut, 0.5f},
    };
    for (const Case& c : cases) {
        TvgFloatAnimation* a = Progress(0.066f);
        a->SetInterpolation(c.interpolation);
        a->SetAnimationType(c.type);
        a->Start();
        Run(33);
        EXPECT_NEAR(a->NormalizedTime(), c.atHalf, 1e-4) << c.interpolation << "/" << c.type;
        delete a;
    }
    // Nothing to ease without a length, and nothing while a delay runs.
    TvgFloatAnimation* a = Progress();
    a->SetDuration(-1);
    EXPECT_EQ(a->NormalizedTime(), 0);
    a->SetDuration(0.2f);
    a->SetDelay(0.5f);
    a->Start();
    Run(99);
    EXPECT_EQ(a->NormalizedTime(), 0);
}

TEST_F(AnimationTest, TriggersStartWhenEveryNamedStateHolds)
{
    struct Case {
        const char* what;
        const char* trigger;
        const char* triggerInverse;
        bool over, pressed;
        TTestKind kind;
        const char* fired;
        bool runs;
        bool backwards;
    } cases[] = {
        {"all pairs hold", "IsMouseOver=true;IsPressed=false", "", true, false, tkPlain, "IsPressed", true, false},
        {"a pair differs", "IsMouseOver=true;IsPressed=false", "", true, true, tkPlain, "IsPressed", false, false},
        {"the first pair differs, the last holds", "IsPressed=false;IsMouseOver=true", "", true, true, tkPlain,
         "IsMouseOver", false, false},
        {"names ignore case", "IsMouseOver=true;IsPressed=false", "", true, false, tkPlain, "ispressed", true, false},
        {"a part of a name fires nothing", "IsMouseOver=true", "", true, false, tkPlain, "MouseOver", false, false},
        {"a value fires nothing", "IsMouseOver=true", "", true, false, tkPlain, "true", false, false},
        {"not a trigger of this one", "IsMouseOver=true", "", true, false, tkPlain, "IsFocused", false, false},
        {"no such state", "IsOpen=true", "", true, false, tkPlain, "IsOpen", false, false},
        {"enumeration", "Kind=tkFancy", "", false, false, tkFancy, "Kind", true, false},
        {"blanks around", " IsMouseOver = True ; ", "", true, false, tkPlain, "IsMouseOver", true, false},
        {"reading stops at an empty pair", "IsMouseOver=true;;IsPressed=true", "", true, false, tkPlain, "IsMouseOver",
         true, false},
        {"inverse wins", "IsMouseOver=true", "IsMouseOver=true", true, false, tkPlain, "IsMouseOver", true, true},
        {"forwards with an inverse", "IsMouseOver=true", "IsMouseOver=false", true, false, tkPlain, "IsMouseOver", true,
         false},
        {"backwards", "IsMouseOver=true", "IsMouseOver=false", false, false, tkPlain, "IsMouseOver", true, true},
    };
    for (const Case& c : cases) {
        shape.IsMouseOver = c.over;
        shape.IsPressed = c.pressed;
        shape.Kind = c.kind;
        TvgFloatAnimation* a = Progress();
        a->SetTrigger(c.trigger);
        a->SetTriggerInverse(c.triggerInverse);
        a->SetInverse(!c.backwards);  // a matching trigger sets the direction when it has both texts
        if (std::string(c.triggerInverse).empty())
            a->SetInverse(false);
        shape.StartTriggerAnimation(&shape, c.fired);
        EXPECT_EQ(a->Running(), c.runs) << c.what;
        if (c.runs) {
            EXPECT_EQ(a->Inverse(), c.backwards) << c.what;
        }
        delete a;
    }
}

TEST_F(AnimationTest, ATriggerWithoutAnInverseTextKeepsTheStoredDirection)
{
    TvgFloatAnimation* a = Progress();
    a->SetTrigger("IsMouseOver=true");
    a->SetInverse(true);
    shape.IsMouseOver = true;
    shape.StartTriggerAnimation(&shape, "IsMouseOver");
    EXPECT_TRUE(a->Running());
    EXPECT_TRUE(a->Inverse());
    EXPECT_NEAR(shape.Opacity, 0.835f, 1e-4);  // the first step's frame of a backward run
}

TEST_F(AnimationTest, TheWaitingCallsLetTheClockTick)
{
    vgRegisterSceneClasses();
    RegisterClass(TvgFloatAnimation::StaticClassInfo());
    int pumps = 0;
    vgSetProcessMessages([&] {
        ++pumps;
        Run(33);
    });
    shape.Opacity = 1;
    shape.AnimateFloatWait("Opacity", 0.25f, 0.2f);
    EXPECT_EQ(shape.Opacity, 0.25f);
    EXPECT_EQ(pumps, 7);
    EXPECT_EQ(shape.ChildrenCount(), 0);

    TvgFloatAnimation* a = Progress();
    a->SetTrigger("IsPressed=true");
    shape.IsPressed = true;
    pumps = 0;
    shape.StartTriggerAnimationWait(&shape, "IsPressed");
    vgSetProcessMessages(nullptr);
    EXPECT_FALSE(a->Running());
    EXPECT_EQ(shape.Opacity, 1);
    EXPECT_EQ(pumps, 7);
}

TEST_F(AnimationTest, TheClockSleepsWhileNothingRuns)
{
    TvgFloatAnimation* a = Progress();
    a->Start();
    EXPECT_EQ(queue.Pending(), 1u);
    Run(231);
    EXPECT_FALSE(a->Running());
    EXPECT_EQ(queue.Pending(), 0u);  // no wake-ups for nothing
    // After a long pause the first step is one interval, not the whole pause.
    clock.Advance(60'000);
    a->Start();
    Run(33);
    EXPECT_EQ(AniThread->DeltaTimeMs(), 33);
    EXPECT_NEAR(shape.Opacity, 0.165f, 1e-4);
}

// A busy bar under a hidden panel: its loop is held and the clock sleeps until the panel shows again;
// a run that ends goes on as before.
TEST_F(AnimationTest, ALoopNobodyCanSeeIsHeldAndTheClockSleepsUntilItShows)
{
    auto* panel = new TvgRectangle(nullptr);
    auto* bar = new TvgRectangle(nullptr);
    panel->AddObject(bar);
    scene.AddObject(panel);
    auto* loop = Make<TvgFloatAnimation>(bar);
    loop->PropertyName = "Opacity";
    loop->StartValue = 0;
    loop->StopValue = 1;
    loop->SetDuration(1);
    loop->SetLoop(true);
    auto* once = Make<TvgFloatAnimation>(bar);
    once->PropertyName = "RotateAngle";
    once->StartValue = 0;
    once->StopValue = 90;
    once->SetDuration(0.2f);
    loop->Start();
    once->Start();
    Run(66);
    EXPECT_NEAR(bar->Opacity(), 0.066f, 1e-4);

    panel->SetVisible(false);
    Run(33);   // the loop held, the single run advanced
    Run(165);  // the single run ends; then the clock stops
    EXPECT_FALSE(once->Running());
    EXPECT_EQ(bar->RotateAngle(), 90);
    EXPECT_TRUE(loop->Running());
    EXPECT_NEAR(bar->Opacity(), 0.066f, 1e-4);
    Run(33);
    EXPECT_EQ(queue.Pending(), 0u);
    clock.Advance(60'000);
    EXPECT_NEAR(bar->Opacity(), 0.066f, 1e-4);

    // Shown again: it goes on where it was held, one interval later.
    panel->SetVisible(true);
    EXPECT_EQ(queue.Pending(), 1u);
    Run(33);
    EXPECT_NEAR(bar->Opacity(), 0.099f, 1e-4);
    EXPECT_EQ(queue.Pending(), 1u);
    scene.RemoveObject(panel);
    delete panel;
}

TEST_F(AnimationTest, AnimationsMayFreeThemselvesAndOthersWhileTheClockWalks)
{
    std::vector<TvgFloatAnimation*> all;
    for (int i = 0; i < 4; ++i)
        all.push_back(Progress(i == 2 ? 0.033f : 0.2f));
    // The short one frees itself and the first one when it ends, in the middle of the walk.
    all[2]->OnFinish = [&](TPersistent* sender) {
        delete all[0];
        delete sender;
    };
    for (auto* a : all)
        a->Start();
    Run(33);
    EXPECT_EQ(shape.ChildrenCount(), 2);
    EXPECT_EQ(AniThread->Animations().size(), 2u);
    Run(231);
    EXPECT_FALSE(all[1]->Running());
    EXPECT_FALSE(all[3]->Running());
}

TEST_F(AnimationTest, AFreedTargetIsNeverTouchedAgain)
{
    auto* first = new TestShape(nullptr);
    scene.AddObject(first);
    auto* a = Make<TvgColorAnimation>(first);
    a->PropertyName = "Fill.Color";
    a->SetStartValue("#FF000000");
    a->SetStopValue("#FFFFFFFF");
    a->SetLoop(true);
    a->Start();
    Run(66);
    // The style clone is replaced: the animation moves on, its old target is freed.
    a->SetParent(&shape);
    delete first;
    shape.Fill.SetColor("#FF123456");
    Run(99);  // frames come, but the freed brush is not written (the sanitizer would see it)
    EXPECT_EQ(shape.Fill.GetColor(), "#FF123456");
    // The next run resolves against the new parent.
    a->Stop();
    a->Start();
    Run(99);
    EXPECT_NE(shape.Fill.GetColor(), "#FF123456");
}

TEST_F(AnimationTest, ARestartAtDesignTimeEndsTheRunUnderWay)
{
    TvgFloatAnimation* a = Progress();
    a->Start();
    Run(66);
    scene.DesignTime = true;
    a->Start();  // completes at once: the run under way leaves the clock
    EXPECT_FALSE(a->Running());
    EXPECT_EQ(shape.Opacity, 1);
    EXPECT_FALSE(AniThread->Contains(a));
    scene.DesignTime = false;
    Run(33);
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST_F(AnimationTest, EnabledStartsAndStopsExceptAtDesignTimeOrWhileLoading)
{
    struct Case {
        const char* what;
        bool designTime;
        bool loading;
        bool thenDisable;  // Enabled false again while the run is under way
        bool running;
        bool enabled;
        float opacity;
    } cases[] = {
        {"enabled", false, false, false, true, true, 0.165f},  // its first step's frame
        {"enabled, then disabled", false, false, true, false, false, 1},
        {"design time", true, false, false, false, true, 0.7f},
        {"loading", false, true, false, false, true, 0.7f},
    };
    for (const Case& c : cases) {
        scene.DesignTime = c.designTime;
        shape.Opacity = 0.7f;
        TvgFloatAnimation* a = Progress();
        a->SetState(csLoading, c.loading);
        a->SetEnabled(true);
        if (c.thenDisable)
            a->SetEnabled(false);
        EXPECT_EQ(a->Running(), c.running) << c.what;
        EXPECT_EQ(a->Enabled(), c.enabled) << c.what;
        EXPECT_NEAR(shape.Opacity, c.opacity, 1e-6) << c.what;
        delete a;
    }
    // Loading that ends at design time starts nothing either.
    scene.DesignTime = true;
    shape.Opacity = 0.7f;
    TvgFloatAnimation* a = Progress();
    a->SetState(csLoading, true);
    a->SetEnabled(true);
    a->Loaded();
    EXPECT_FALSE(a->Running());
    EXPECT_TRUE(a->Enabled());
    EXPECT_EQ(shape.Opacity, 0.7f);
    scene.DesignTime = false;
}

TEST_F(AnimationTest, TheClockWalksItsListFromTheLastAnimationAndReportsEveryFrame)
{
    std::vector<std::string> log;
    TvgFloatAnimation* first = Progress();
    TvgFloatAnimation* second = Progress();
    first->OnProcess = [&](TPersistent*) { log.push_back("first"); };
    second->OnProcess = [&](TPersistent*) { log.push_back("second"); };
    first->Start();  // the frame written by Start is not reported
    second->Start();
    EXPECT_TRUE(log.empty());
    Run(33);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
    Run(231);
    EXPECT_EQ(log.size(), 14u);  // one per tick of the 0.2 s run, the last frame included
}

TEST_F(AnimationTest, TheCaretCountNeverOverflows)
{
    // A caret that has blinked for years: its count sits at the top of the range.
    TvgFloatAnimation* a = Progress(0.2f);
    a->SetBindingName("caret");
    a->Tag = std::numeric_limits<int>::max();
    TestShape other(nullptr);
    scene.AddObject(&other);
    TvgFloatAnimation* beside = Make<TvgFloatAnimation>(&other);  // keeps the clock at full speed
    beside->PropertyName = "Opacity";
    beside->StopValue = 1;
    beside->SetDuration(1);
    beside->Start();
    a->Start();
    Run(3 * 33);
    EXPECT_GT(shape.Opacity, 0);  // it moved on one of three ticks
    EXPECT_LT(shape.Opacity, 0.2f);
    EXPECT_GE(a->Tag, 0);
    delete beside;
    scene.RemoveObject(&other);
}

TEST_F(AnimationTest, ALoneCaretWakesTheLoopOnlyWhenItMovesAndOtherRunsGetTheFullClock)
{
    TvgFloatAnimation* caret = Progress(1);
    caret->SetBindingName("caret");
    caret->SetLoop(true);
    caret->Start();
    EXPECT_EQ(Run(33), 1);
    EXPECT_EQ(Run(990), 10);  // every third step
    const float blink = shape.Opacity;
    EXPECT_NEAR(blink, 0.33f, 1e-4);  // a third of real time, as on the full clock

    // A hover animation beside it steps every interval from its start; the caret every third.
    TestShape other(nullptr);
    scene.AddObject(&other);
    auto* hover = Make<TvgFloatAnimation>(&other);
    hover->PropertyName = "Opacity";
    hover->StartValue = 0;
    hover->StopValue = 1;
    hover->SetDuration(0.33f);
    other.Opacity = 0;
    Run(10);
    hover->Start();
    EXPECT_EQ(Run(33), 1);
    EXPECT_NEAR(other.Opacity, 0.1f, 1e-4);
    EXPECT_EQ(Run(66), 2);
    EXPECT_NEAR(shape.Opacity, blink + 0.033f, 1e-4);

    // When it ends, the clock slows again.
    Run(330);
    EXPECT_FALSE(hover->Running());
    Run(99);
    EXPECT_EQ(Run(990), 10);
    delete hover;
    scene.RemoveObject(&other);
}

TEST_F(AnimationTest, AHandlerMayFreeTheClockWhileItWalks)
{
    // The last scene closing in an OnFinish handler takes the clock with it.
    TvgFloatAnimation* stays = Progress(0.2f);
    TvgFloatAnimation* ends = Progress(0.033f);
    ends->OnFinish = [](TPersistent*) { vgFreeAniThread(); };
    stays->Start();
    ends->Start();
    Run(33);
    EXPECT_EQ(AniThread, nullptr);
    EXPECT_EQ(queue.Pending(), 0u);
    // The next start makes a new clock, which carries the run on.
    stays->Start();
    ASSERT_NE(AniThread, nullptr);
    Run(231);
    EXPECT_FALSE(stays->Running());
    EXPECT_EQ(shape.Opacity, 1);
}

TEST_F(AnimationTest, AStartWhileTheClockSleepsShowsItsFirstStepAtOnceOnTheSameTimeline)
{
    // Asleep: the frame of the first step (one interval in) is written by Start, not 33 ms later;
    // the step writes it again and the run goes on as before.
    TvgFloatAnimation* a = Progress();
    a->Start();
    EXPECT_NEAR(shape.Opacity, 0.165f, 1e-4);
    EXPECT_EQ(a->Time(), 0);
    EXPECT_EQ(Run(33), 1);
    EXPECT_NEAR(shape.Opacity, 0.165f, 1e-4);
    Run(66);
    EXPECT_NEAR(shape.Opacity, 0.495f, 1e-4);

    // The clock running: the next step comes within an interval, Start writes the start value.
    TestShape other(nullptr);
    scene.AddObject(&other);
    auto* beside = Fade(&other);
    beside->Start();
    EXPECT_EQ(other.Opacity, 1);

    // Backwards, a delayed run and a caret: the first frame of each as the clock would write it.
    struct Case {
        const char* what;
        std::function<void(TvgAnimation&)> setup;
        float atStart;
    } cases[] = {
        {"backwards", [](TvgAnimation& x) { x.SetInverse(true); }, 0.835f},
        {"delayed", [](TvgAnimation& x) { x.SetDelay(0.1f); }, 0.7f},
        {"caret", [](TvgAnimation& x) { x.SetBindingName("caret"); }, 0},
    };
    Run(300);
    for (const Case& c : cases) {
        ASSERT_TRUE(AniThread == nullptr || AniThread->Animations().empty()) << c.what;
        shape.Opacity = 0.7f;
        TvgFloatAnimation* b = Progress();
        c.setup(*b);
        b->Start();
        EXPECT_NEAR(shape.Opacity, c.atStart, 1e-4) << c.what;
        b->Stop();
        Run(33);
        delete b;
    }
    delete beside;
    scene.RemoveObject(&other);
}

TEST_F(AnimationTest, RunsStartedTogetherWhileTheClockSleepsEachShowTheirFirstStepAtOnce)
{
    // One key often starts two runs (the focus ring leaving one control and coming to the next):
    // the first wakes the clock, the second must not wait for its first step either.
    TestShape other(nullptr);
    scene.AddObject(&other);
    auto* going = Fade(&other);
    TvgFloatAnimation* coming = Progress();
    going->Start();
    coming->Start();
    EXPECT_NEAR(other.Opacity, 0.835f, 1e-4);
    EXPECT_NEAR(shape.Opacity, 0.165f, 1e-4);
    EXPECT_EQ(Run(33), 1);  // the step writes the same frames; both keep their timeline
    EXPECT_NEAR(other.Opacity, 0.835f, 1e-4);
    EXPECT_NEAR(shape.Opacity, 0.165f, 1e-4);
    Run(66);
    EXPECT_NEAR(shape.Opacity, 0.495f, 1e-4);
    delete going;
    scene.RemoveObject(&other);
}

TEST_F(AnimationTest, OnlyRunsStartedInTheTurnThatWokeTheClockShowTheirFirstStepAtOnce)
{
    // The loop's turns on a clock held still: the clock's first step never comes, and a run a
    // later key starts must still wait for it, not count as started by the key that woke it.
    TEventLoop& loop = TEventLoop::Instance();
    TestShape other(nullptr);
    scene.AddObject(&other);
    auto* going = Fade(&other);
    going->Start();
    EXPECT_NEAR(other.Opacity, 0.835f, 1e-4);
    loop.ProcessOne(false);
    TvgFloatAnimation* later = Progress();
    later->Start();
    EXPECT_EQ(shape.Opacity, 0);
    delete going;
    delete later;
    scene.RemoveObject(&other);
    vgFreeAniThread();
    TEventLoop::Shutdown();
    SetDefaultTimerQueue(&queue);
}
