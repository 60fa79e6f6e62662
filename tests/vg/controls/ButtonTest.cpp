// Push buttons: pressing and its look, toggles, repeated clicks on the fake clock, modal results
// handed to the owner form, the default and cancel keys, and the glyph parts.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Clock.h"
#include "ControlsSupport.h"
#include "FakeTimerQueue.h"
#include "FormSupport.h"
#include "vg_animation.h"
#include "vg_buttons.h"
#include "vg_text_image.h"

namespace {

// The tests find these parts by their ResourceName, so a renamed part makes FindResource give null
// and stops the test at its ASSERT_NE. The glyph parts are declared vaLeft here on purpose: a
// vaNone seen later can then come from the button alone, not from the style.
const char* Style = R"(object TvgBackground
  object TvgRectangle
    ResourceName = 'buttonstyle'
    object TvgText
      ResourceName = 'text'
      Align = vaClient
    end
  end
  object TvgRectangle
    ResourceName = 'glyphstyle'
    object TvgImage
      ResourceName = 'image'
      Align = vaLeft
    end
    object TvgVisualObject
      ResourceName = 'pathowner'
      Align = vaLeft
      object TvgPath
        ResourceName = 'path'
        Align = vaClient
      end
    end
    object TvgText
      ResourceName = 'text'
      Align = vaClient
    end
  end
  object TvgRectangle
    ResourceName = 'cornerstyle'
    object TvgRectangle
      ResourceName = 'background'
      Align = vaContents
    end
  end
end
)";

// Shared scene for the button tests, with time under the test's control: the clock starts at 1000
// ms and moves when a test advances the queue, so click times can be compared exactly.
class Buttons : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // Dropped before the clock and queue are swapped, and again in TearDown before they are
        // reset, so that no animation thread lives across a change of time source.
        vgFreeAniThread();
        SetDefaultClock(&clock);
        SetDefaultTimerQueue(&queue);
        vgRegisterControlClasses();
        for (const TClassInfo* c : vgButtonClasses())
            RegisterClass(*c);
        style = StyleFromText(Style);
        // A failed ASSERT here skips the test body but TearDown still runs. It copes, since root
        // and the two smart pointers are still null then.
        ASSERT_NE(style->Root(), nullptr) << style->ReadError();
        scene = std::make_unique<ControlScene>(style.get(), 200, 100);
        root = new TvgBackground(nullptr);
        root->SetBounds(0, 0, 200, 100);
        scene->SetRoot(root);
    }
    void TearDown() override
    {
        // The root is a raw pointer that the fixture must delete itself, and it goes while the
        // scene and style it was attached to still exist. The default queue and clock are reset
        // last; they point at members of this fixture and would dangle after it.
        delete root;
        scene.reset();
        style.reset();
        vgFreeAniThread();
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
        SceneFixture::TearDown();
    }
    // Puts a new button on the root before choosing its resource, so the button is already in the
    // scene that holds the style when the style part is asked for.
    template <class T>
    T* Add(const char* Resource = "buttonstyle")
    {
        auto* b = new T(nullptr);
        root->AddObject(b);
        b->SetResource(Resource);
        return b;
    }
    // Must stay above queue: members are initialised in order of declaration, and the queue is
    // built on this clock.
    FakeClock clock{1000};
    FakeTimerQueue queue{clock};
    std::unique_ptr<TvgResources> style;
    std::unique_ptr<ControlScene> scene;
    TvgBackground* root = nullptr;
};

TEST_F(Buttons, PressedLookFollowsThePointerAndAReleaseOutsideDoesNotClick)
{
    auto* b = Add<TvgButton>();
    int clicks = 0;
    b->OnClick = [&](TPersistent*) { ++clicks; };
    // Mouse events go straight to the button, bypassing the scene's own search for the control
    // under the pointer. The coordinates are therefore the button's own.
    b->MouseDown(mbLeft, ssLeft, 10, 10);
    EXPECT_TRUE(b->IsPressed());
    // The last two arguments are the distance moved: from x 10 to 100 is 90. The next move, to 80,
    // 22, is -20 and 12.
    b->MouseMove(ssLeft, 100, 10, 90, 0);
    EXPECT_FALSE(b->IsPressed());
    b->MouseMove(ssLeft, 80, 22, -20, 12);  // edges count as inside
    EXPECT_TRUE(b->IsPressed());
    b->MouseUp(mbLeft, 0, 100, 10);
    EXPECT_FALSE(b->IsPressed());
    EXPECT_EQ(clicks, 0);
    b->MouseDown(mbLeft, ssLeft, 10, 10);
    b->MouseUp(mbLeft, 0, 10, 10);
    EXPECT_EQ(clicks, 1);
    // A right press leaves the look alone.
    b->MouseDown(mbRight, ssRight, 10, 10);
    EXPECT_FALSE(b->IsPressed());
    b->MouseUp(mbRight, 0, 10, 10);
    EXPECT_EQ(clicks, 1);
}

// With SetStaysPressed the look flips on a click and stays, where a plain button drops it at the
// release. Both ways of clicking, by release and by double press, must count once.
TEST_F(Buttons, ToggleFlipsOnEveryPressDoubleClickIncluded)
{
    auto* b = Add<TvgButton>();
    b->SetStaysPressed(true);
    int clicks = 0;
    b->OnClick = [&](TPersistent*) { ++clicks; };
    b->MouseDown(mbLeft, ssLeft, 5, 5);
    b->MouseUp(mbLeft, 0, 5, 5);
    EXPECT_TRUE(b->IsPressed());
    b->MouseDown(mbLeft, ssLeft | ssDouble, 5, 5);  // the second press of a double click clicks at once
    EXPECT_FALSE(b->IsPressed());
    EXPECT_EQ(clicks, 2);
    b->MouseUp(mbLeft, 0, 5, 5);  // and its release does not click again
    EXPECT_EQ(clicks, 2);
    b->SetIsPressed(true);  // from code: the look only
    EXPECT_TRUE(b->IsPressed());
    EXPECT_EQ(clicks, 2);
    // A button that does not stay pressed ignores the setter, so code cannot leave it stuck in the
    // pressed look.
    auto* plain = Add<TvgButton>();
    plain->SetIsPressed(true);
    EXPECT_FALSE(plain->IsPressed());
}

TEST_F(Buttons, HeldRepeatButtonClicksAt600ThenEvery100Milliseconds)
{
    auto* b = Add<TvgSpeedButton>();
    EXPECT_TRUE(b->RepeatClick());
    EXPECT_FALSE(b->CanFocused());
    std::vector<int64_t> at;
    b->OnClick = [&](TPersistent*) { at.push_back(clock.MonotonicMs()); };
    // The second round shows that a new press waits the full 600 ms again instead of going on at
    // the 100 ms pace of the first.
    for (int press = 0; press < 2; ++press) {
        at.clear();
        const int64_t start = clock.MonotonicMs();
        b->MouseDown(mbLeft, ssLeft, 5, 5);
        // Stops halfway between two repeats. Timer clicks fall at 600, 700 and 800, the next would
        // be at 900, and so the fourth entry at 850 can come from the release alone.
        queue.Advance(850);
        b->MouseUp(mbLeft, 0, 5, 5);  // one more click on a release inside
        const std::vector<int64_t> want = {start + 600, start + 700, start + 800, start + 850};
        EXPECT_EQ(at, want) << "press " << press;
        // At one click every 100 ms a timer left running would add about ten entries here.
        queue.Advance(1000);  // the release stopped the timer
        EXPECT_EQ(at.size(), want.size());
    }
}

TEST_F(Buttons, ClickHandsTheModalResultToTheOwnerFormFirst)
{
    auto form = MakeTestForm();
    // The button gets to the form through this component's owner. The form owns the holder and
    // frees it.
    auto* holder = new TComponent(form.get());  // the scene's component, owned by the form
    scene->component = holder;
    // A non-zero result replaces what the form held, as 6 replaces 7. A zero result writes
    // nothing, so in the last case the form keeps its 1.
    struct Case {
        int result;
        int formBefore;
        int seen;
    } cases[] = {{0, 0, 0}, {2, 0, 2}, {6, 7, 6}, {0, 1, 1}};
    for (const Case& k : cases) {
        auto* b = Add<TvgButton>();
        b->SetModalResult(k.result);
        SetTestFormModalResult(form.get(), k.formBefore);
        // Starts at -1, a value no case expects, so a handler that never ran cannot pass for one
        // that saw 0. Reading the form inside OnClick is what proves the order: the result is
        // there before the handler runs.
        int seen = -1;
        b->OnClick = [&](TPersistent*) { seen = TestFormModalResult(form.get()); };
        b->Click();
        EXPECT_EQ(seen, k.seen) << k.result;
    }
    TvgButton loose(nullptr);  // no scene: no form is looked for
    loose.SetModalResult(1);
    SetTestFormModalResult(form.get(), 0);
    loose.Click();
    EXPECT_EQ(TestFormModalResult(form.get()), 0);
    // The form and its holder die with this test body, but the scene lives on until TearDown and
    // must not keep a pointer to them.
    scene->component = nullptr;
}

TEST_F(Buttons, DefaultTakesEnterCancelTakesEscapeSpaceAndEnterClickTheFocused)
{
    // The key codes are 13 for Enter, 27 for Escape and 32 for Space. A key that was taken comes
    // back as 0 in keyAfter, and one that was not comes back unchanged. Space is no dialog key,
    // even for a button that is both default and cancel.
    struct Case {
        bool isDefault, isCancel;
        uint16_t key;
        bool clicked;
        uint16_t keyAfter;
    } cases[] = {
        {true, false, 13, true, 0},   {true, false, 27, false, 27},  {false, true, 27, true, 0},
        {false, true, 13, false, 13}, {false, false, 13, false, 13}, {true, true, 32, false, 32},
    };
    for (const Case& k : cases) {
        auto* b = Add<TvgButton>();
        b->SetDefault(k.isDefault);
        b->SetCancel(k.isCancel);
        bool clicked = false;
        b->OnClick = [&](TPersistent*) { clicked = true; };
        // A copy, since DialogKey takes the key by reference and clears it when a button uses it.
        uint16_t key = k.key;
        root->DialogKey(key, 0);  // the scene offers dialog keys to the root first
        EXPECT_EQ(clicked, k.clicked) << k.key;
        EXPECT_EQ(key, k.keyAfter);
        // Taken off the root before the next case, or a default button from an earlier case could
        // answer the key meant for a later one.
        root->RemoveObject(b);
        delete b;
    }
    auto* focused = Add<TvgButton>();
    int clicks = 0;
    focused->OnClick = [&](TPersistent*) { ++clicks; };
    // Enter and Space click and 65 does not, which makes two. The character is 0 throughout, so
    // Space is recognised by its key code.
    for (uint16_t key : {uint16_t(13), uint16_t(32), uint16_t(65)}) {
        char32_t ch = 0;
        focused->KeyDown(key, ch, 0);
    }
    EXPECT_EQ(clicks, 2);
}

TEST_F(Buttons, SetDataTakesAMethodAsOnClickAndIgnoresOtherValues)
{
    auto* b = Add<TvgButton>();
    b->SetText("Go");
    int calls = 0;
    // Data is not symmetric on a button: setting takes a method as the handler, while GetData
    // gives the text. The string set next must change neither of them.
    b->SetData(MethodToVariant([&](TPersistent*) { ++calls; }));
    b->SetData(TVariant("not a method"));
    b->Click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(b->Text(), "Go");
    EXPECT_EQ(b->GetData().ToString(), "Go");
}

TEST_F(Buttons, EmptyGlyphsLeaveTheirPartsUnaligned)
{
    auto* bb = Add<TvgBitmapButton>("glyphstyle");
    auto* image = dynamic_cast<TvgImage*>(bb->FindResource("image"));
    ASSERT_NE(image, nullptr);
    // No bitmap has been set yet, so the button has overridden the vaLeft of the style and the
    // empty image takes no room beside the text.
    EXPECT_EQ(image->Align(), vaNone);
    struct Case {
        TvgButtonLayout layout;
        TvgAlign align;
    } layouts[] = {{vgGlyphLeft, vaLeft},
                   {vgGlyphRight, vaRight},
                   {vgGlyphTop, vaTop},
                   {vgGlyphBottom, vaBottom},
                   {vgGlyphCenter, vaCenter}};
    // From here on the image has something to show, and its alignment follows the layout.
    bb->SetBitmap(TvgBitmap(16, 16));
    for (const Case& k : layouts) {
        bb->SetBitmapLayout(k.layout);
        EXPECT_EQ(image->Align(), k.align) << k.layout;
    }
    // The part does not take its size from the bitmap: 16 by 16 was set, and 32 by 32 is the size
    // of the part.
    EXPECT_EQ(image->Width(), 32);
    EXPECT_EQ(image->Height(), 32);
    auto* pb = Add<TvgPathButton>("glyphstyle");
    auto* owner = dynamic_cast<TvgVisualObject*>(pb->FindResource("pathowner"));
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->Align(), vaNone);
    // The path is edited in place, with no setter of the button called, and the button must still
    // notice and align the part's owner.
    pb->Path().SetData("M 0,0 L 24,24");
    EXPECT_EQ(owner->Align(), vaLeft);
    EXPECT_EQ(owner->Width(), 32);
    EXPECT_EQ(owner->Padding()->Left(), 2);
    EXPECT_EQ(dynamic_cast<TvgPath*>(pb->FindResource("path"))->Data().GetData(), pb->Path().GetData());
}

TEST_F(Buttons, CornerButtonShapesItsBackgroundAndWritesOnlyChangedSets)
{
    auto* c = Add<TvgCornerButton>("cornerstyle");
    // Asked for with a capital B although the style spells it in lower case: the lookup must not
    // depend on case.
    auto* bg = dynamic_cast<TvgRectangle*>(c->FindResource("Background"));
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->xRadius(), 3);
    c->SetCorners(vgCornerBit(vgCornerTopLeft));
    c->SetSides(0);
    EXPECT_EQ(bg->Corners(), vgCornerBit(vgCornerTopLeft));
    EXPECT_EQ(bg->Sides(), 0);
    // The full set is the default and is left out of the stream. The empty set has to be written,
    // or a button without sides would load again with all of them.
    for (auto [sides, written] : {std::pair{AllSides, false}, std::pair{TvgSides(0), true}}) {
        TvgCornerButton b(nullptr);
        b.SetSides(sides);
        TMemoryStream s;
        b.SaveToStream(s);
        const std::string text(s.Bytes().begin(), s.Bytes().end());
        EXPECT_EQ(text.find("Sides") != std::string::npos, written) << text;
    }
}

TEST_F(Buttons, PopupButtonPopsItsMenuBelowItsBottomLeftCorner)
{
    auto* b = Add<TvgPopupButton>();
    b->SetBounds(10.4f, 20, 80, 22);
    std::vector<std::pair<TComponent*, TvgPoint>> shown;
    vgSetPopupMenuProc([&](TComponent* m, TvgPoint p) { shown.push_back({m, p}); });
    b->Click();  // no menu: nothing
    auto* menu = new TComponent(nullptr);
    b->SetPopupMenu(menu);
    b->Click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, menu);
    // The menu gets a screen point in whole numbers. The bottom edge is 20 + 22 = 42, which this
    // scene places at 2042, and the left edge 10.4 comes out as 1010.
    EXPECT_EQ(shown[0].second.X, 1010);
    EXPECT_EQ(shown[0].second.Y, 2042);
    delete menu;
    // The button does not own its menu. It has to forget a menu deleted elsewhere, or the next
    // click would use a dead pointer.
    EXPECT_EQ(b->PopupMenu(), nullptr);
    // The callback captures the local list by reference, so it must be gone before the test
    // returns.
    vgSetPopupMenuProc(nullptr);
}

}  // namespace
