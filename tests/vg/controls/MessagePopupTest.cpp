// Message popups: what the builder makes (icon, title, message, a bar of buttons), which buttons
// take Enter and Esc, where the popup goes over its owner, and that the popup is freed and the
// owner's page enabled again on every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ControlsSupport.h"
#include "FormSupport.h"
#include "vg_buttons.h"
#include "vg_layouts.h"
#include "vg_messagepopup.h"
#include "vg_registration.h"
#include "vg_shapes.h"
#include "vg_text_controls.h"
#include "vg_text_image.h"

namespace {

// Collects the visual objects below `o` depth first, each parent ahead of its own children. A
// child that is not visual is left out, but the walk still goes through it. The tests index into
// this order, for instance taking the first label as the title. The pointers are a snapshot and
// own nothing.
std::vector<TvgVisualObject*> Descendants(TvgObject* o)
{
    std::vector<TvgVisualObject*> out;
    for (int i = 0; i < o->ChildrenCount(); ++i) {
        if (auto* v = dynamic_cast<TvgVisualObject*>(o->GetChild(i)))
            out.push_back(v);
        for (TvgVisualObject* d : Descendants(o->GetChild(i)))
            out.push_back(d);
    }
    return out;
}

// Filters Descendants by dynamic_cast, so classes derived from T count too, and keeps the order of
// the walk.
template <class T>
std::vector<T*> All(TvgObject* o)
{
    std::vector<T*> out;
    for (TvgVisualObject* v : Descendants(o))
        if (auto* t = dynamic_cast<T*>(v))
            out.push_back(t);
    return out;
}

// The icon of a popup built without a bitmap: its plain control.
TvgControl* IconOf(TvgMessagePopup* P)
{
    // Looks at direct children and compares the exact class name. A dynamic_cast would also accept
    // any class derived from TvgControl. Returns null when there is no such child, so callers
    // assert before using it.
    for (int i = 0; i < P->ChildrenCount(); ++i)
        if (P->GetChild(i)->ClassInfo().Name() == "TvgControl")
            return static_cast<TvgControl*>(P->GetChild(i));
    return nullptr;
}

// Stands in for the popup window: the popup becomes the root of a scene of its own whose component
// belongs to a form, the keys are offered as dialog keys, and the form's modal result is the answer.
class FakeHost : public IvgMessagePopupHost {
public:
    // Plays one modal run. The facts the tests read later are recorded first, so they are there
    // even when the run is told to fail.
    int RunModal(TvgMessagePopup& P) override
    {
        ++runs;
        popup = &P;
        // `popup` dangles once the popup is freed. The weak reference can still be asked after the
        // call whether the object is gone.
        last = TWeakRef<TvgMessagePopup>(&P);
        // Has to be sampled here, because by the time the caller returns the page has its former
        // state again. With nothing watched, the flag keeps the value of the run before.
        if (watched)
            rootEnabledWhileRunning = watched->Enabled();
        // The point is read after the placement has been applied, and before the popup moves into
        // the scene made below, since the placement is worked out against its present
        // surroundings.
        P.ApplyPlacement();
        placed = P.PlacementPoint();
        // Throws before any scene is swapped, so the failing run has no links to undo.
        if (fail)
            throw std::runtime_error("the window went away");
        IvgScene* before = P.Scene();  // the popup goes back there when its window closes
        // A new form for each run keeps the modal result of one run from showing up as the answer
        // of the next.
        auto form = MakeTestForm();
        auto* holder = new TComponent(form.get());
        ControlScene scene(nullptr);
        scene.component = holder;
        scene.SetRoot(&P);
        for (uint16_t key : keys) {
            // Each key goes to every visual descendant, even after one has reacted, so a second
            // button answering the same key would change the result. The list is gathered again
            // for each key.
            for (TvgVisualObject* v : Descendants(&P)) {
                if (key == 0)
                    break;
                v->DialogKey(key, 0);
            }
        }
        // The popup outlives this local scene. Both links, scene to popup and popup to scene, are
        // undone before the scene goes out of scope, or one of them would point to a dead object.
        scene.root = nullptr;
        P.SetScene(before);
        // Read while the form still exists. The cases expect 0 when no button took the key.
        return TestFormModalResult(form.get());
    }
    void Close(TvgMessagePopup&) override { ++closes; }

    // `keys` and `fail` are not reset by a run. A test that makes several runs sets them again for
    // each case or lives with the earlier ones.
    std::vector<uint16_t> keys;
    bool fail = false;
    int runs = 0, closes = 0;
    TvgMessagePopup* popup = nullptr;
    TWeakRef<TvgMessagePopup> last;
    TvgVisualObject* watched = nullptr;
    bool rootEnabledWhileRunning = true;
    TvgPoint placed{};
};

class MessagePopups : public SceneFixture {
protected:
    // The scene's component belongs to the form. That chain is what leads from a scene to the form
    // a popup is placed over.
    void SetUp() override
    {
        SceneFixture::SetUp();
        vgRegisterControls();
        // Registers a member of this fixture in a global place, so TearDown has to take it out
        // again before the fixture dies.
        vgSetMessagePopupHost(&host);
        form = MakeTestForm();
        owner = new TComponent(form.get());
        scene = std::make_unique<ControlScene>(nullptr, 100, 100);
        scene->component = owner;
        root = new TvgBackground(nullptr);
        scene->SetRoot(root);
        host.watched = root;
    }
    void TearDown() override
    {
        vgSetMessagePopupHost(nullptr);
        // Taken down in the reverse order of SetUp: the page, then the scene it was the root of,
        // then the form that owns the scene's component.
        delete root;
        scene.reset();
        form.reset();
        SceneFixture::TearDown();
    }
    FakeHost host;
    std::unique_ptr<TComponent> form;
    TComponent* owner = nullptr;
    std::unique_ptr<ControlScene> scene;
    TvgBackground* root = nullptr;
};

constexpr uint16_t Enter = 13, Esc = 27;

}  // namespace

// Each case is run twice through the fake host, once per key. The same buttons are then built
// without showing them, to look at captions and colours.
TEST_F(MessagePopups, DefaultAndCancelButtonsAnswerEnterAndEsc)
{
    struct Case {
        const char* what;
        TvgMessageButtons buttons;
        // The order is the bar's own, not that of the set: retry and cancel are passed as {Retry,
        // Cancel} but stand as Cancel, Retry.
        std::vector<const char*> captions;  // in the bar, left to right
        // The modal result each key should give, 0 when no button takes it. In the to-all case Esc
        // finds No and gives 7, while Enter finds no default and gives 0.
        int enter, esc;
    } const cases[] = {
        {"yes and no", vgMessageButtons({vgButtonYes, vgButtonNo}), {"Yes", "No"}, 6, 7},
        {"OK alone is both", vgMessageButtons({vgButtonOK}), {"OK"}, 1, 1},
        {"OK and cancel", vgMessageButtons({vgButtonOK, vgButtonCancel}), {"OK", "Cancel"}, 1, 2},
        {"abort and ignore: neither", vgMessageButtons({vgButtonAbort, vgButtonIgnore}), {"Abort", "Ignore"}, 0, 0},
        {"retry is the default even without OK",
         vgMessageButtons({vgButtonRetry, vgButtonCancel}),
         {"Cancel", "Retry"},
         4,
         2},
        {"the to-all answers",
         vgMessageButtons({vgButtonAll, vgButtonNoToAll, vgButtonYesToAll, vgButtonNo}),
         {"No", "All", "NoToAll", "YesToAll"},
         0,
         7},
        {"help ends nothing", vgMessageButtons({vgButtonHelp}), {"Help"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint16_t key : {Enter, Esc}) {
            host.keys = {key};
            const int r = ShowMessagePopup("Title", "Text", vgMessageConfirmation, c.buttons, scene.get());
            EXPECT_EQ(r, key == Enter ? c.enter : c.esc);
        }
        // BuildMessagePopup hands the popup to its caller, hence the unique_ptr. ShowMessagePopup,
        // used above, frees its popup itself.
        std::unique_ptr<TvgMessagePopup> p(
            BuildMessagePopup(nullptr, "T", "M", vgMessageWarning, c.buttons, nullptr, nullptr, nullptr, nullptr));
        // Positions mean something after the layout has run. The buttons are then sorted by X,
        // since the order of the children need not be the order on screen.
        p->Realign();
        std::vector<TvgButton*> buttons = All<TvgButton>(p.get());
        std::sort(buttons.begin(), buttons.end(),
                  [](TvgButton* a, TvgButton* b) { return a->Position()->X() < b->Position()->X(); });
        ASSERT_EQ(buttons.size(), c.captions.size());
        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->Text(), c.captions[i]);
        // The default button carries the accent, so a user sees what Enter does.
        for (TvgButton* b : buttons) {
            // The style has to be applied before ResourceLink can be asked for the shape that
            // draws the button.
            b->ApplyResource();
            auto* look = dynamic_cast<TvgShape*>(b->ResourceLink());
            ASSERT_NE(look, nullptr) << b->Text();
            // Compares two booleans, so it fails both for a default button without the accent and
            // for another button that has it.
            EXPECT_EQ(look->Fill().GetSolidColor() == 0xFF1F6FD1u, b->Default()) << b->Text();
        }
    }
}

// Checks the geometry of a 500 x 150 popup. The text column starts at 30 + 64 + 10 = 104 and is
// 500 - 104 - 30 = 366 wide; the bar keeps 30 on both sides, 500 - 60 = 440. Downwards the parts
// touch: title 10 to 40, message 40 to 100, bar from 100.
TEST_F(MessagePopups, BuilderLaysOutIconTitleMessageAndBar)
{
    std::unique_ptr<TvgMessagePopup> p(BuildMessagePopup(nullptr, "Delete the set?", "It cannot be undone.",
                                                         vgMessageWarning, vgMessageButtons({vgButtonYes, vgButtonNo}),
                                                         scene.get(), nullptr, nullptr, nullptr));
    p->Realign();
    EXPECT_EQ(p->Width(), 500);
    EXPECT_EQ(p->Height(), 150);
    EXPECT_TRUE(p->StaysOpen());
    EXPECT_TRUE(p->DragWithParent());
    EXPECT_TRUE(p->DisableScene());
    EXPECT_EQ(p->PlacementScene(), vgPlacementSceneNew);

    auto labels = All<TvgLabel>(p.get());
    ASSERT_EQ(labels.size(), 2u);
    // Relies on the title coming before the message in the walk of the tree. The text checks below
    // would catch a swap.
    TvgLabel* title = labels[0];
    TvgLabel* message = labels[1];
    EXPECT_EQ(title->Text(), "Delete the set?");
    EXPECT_EQ(title->TextAlign(), vgTextAlignNear);
    EXPECT_FLOAT_EQ(title->Font().Size(), message->Font().Size() * 1.4f);
    struct Box {
        const char* what;
        TvgVisualObject* o;
        float x, y, w, h;
    } const boxes[] = {
        {"title", title, 104, 10, 366, 30},
        {"message", message, 104, 40, 366, 60},
        {"bar", All<TvgLayout>(p.get()).at(0), 30, 100, 440, 20},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(b.o->Position()->X(), b.x);
        EXPECT_EQ(b.o->Position()->Y(), b.y);
        EXPECT_EQ(b.o->Width(), b.w);
        EXPECT_EQ(b.o->Height(), b.h);
    }
    auto buttons = All<TvgButton>(p.get());
    ASSERT_EQ(buttons.size(), 2u);
    // Distance of the left edges less one button width of 80. The absolute value makes it
    // independent of which button comes first among the children.
    const float gap = std::abs(buttons[0]->Position()->X() - buttons[1]->Position()->X()) - 80;
    EXPECT_EQ(gap, 7);
    // Button positions count from the bar's left edge, so 440 is its right end. The buttons
    // therefore start at 360 and at 360 - 87 = 273.
    EXPECT_EQ(std::max(buttons[0]->Position()->X(), buttons[1]->Position()->X()) + 80, 440);

    // The icon: a plain control with the kind's style, 64 x 64 at (30, 10).
    TvgControl* icon = IconOf(p.get());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Resource(), "iconwarning");
    EXPECT_EQ(icon->Width(), 64);
    EXPECT_EQ(icon->Position()->Y(), 10);
}

// Without a bitmap the kind picks a style name, and the custom kind leaves it empty. With a bitmap
// an image takes the place of the plain control.
TEST_F(MessagePopups, IconByKindOrBitmap)
{
    struct Case {
        TvgMessageType type;
        const char* icon;
    } const cases[] = {{vgMessageWarning, "iconwarning"},
                       {vgMessageError, "iconerror"},
                       {vgMessageInformation, "iconinformation"},
                       {vgMessageConfirmation, "iconconfirmation"},
                       {vgMessageCustom, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        std::unique_ptr<TvgMessagePopup> p(BuildMessagePopup(nullptr, "T", "M", c.type, vgMessageButtons({vgButtonOK}),
                                                             nullptr, nullptr, nullptr, nullptr));
        TvgControl* icon = IconOf(p.get());
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->Resource(), c.icon);
        EXPECT_EQ(icon->Width(), 64);                                     // an empty icon area keeps its place ...
        EXPECT_EQ(All<TvgLabel>(p.get()).at(0)->Padding()->Left(), 104);  // ... and the texts theirs
    }
    // Declared before the popup, so it is destroyed after it.
    TvgBitmap picture(16, 16);
    picture.Clear(0xFF00FF00);
    std::unique_ptr<TvgMessagePopup> p(BuildMessagePopup(
        nullptr, "T", "M", vgMessageCustom, vgMessageButtons({vgButtonOK}), nullptr, nullptr, &picture, nullptr));
    auto images = All<TvgImage>(p.get());
    ASSERT_EQ(images.size(), 1u);
    // The pixel shows that the image holds this picture. The width below stays 64 although the
    // picture is 16 wide, so the icon area does not follow the bitmap's size.
    EXPECT_EQ(images[0]->Bitmap().GetPixels(3, 3), 0xFF00FF00u);
    EXPECT_EQ(images[0]->Width(), 64);
}

// The popup is centred sideways: left edge plus (width - 500) / 2. With the form at 100 and 890
// wide that is 100 + 195 = 295; at 400 wide it is 100 - 50 = 50, so the popup sticks out on both
// sides. The top stays that of the rectangle.
TEST_F(MessagePopups, PlacedOverTheOwnerFormOrTheTarget)
{
    SetPropValue(*form, "Left", 100);
    SetPropValue(*form, "Top", 50);
    struct Case {
        const char* what;
        int formWidth;
        float targetWidth;  // 0: no target
        float offset;
        TvgPoint at;  // the default placement below the rectangle: its top-left corner
    } const cases[] = {
        {"890-wide owner form", 890, 0, 195, {295, 50}},
        {"a form as wide as the popup", 500, 0, 0, {100, 50}},
        {"a narrower form", 400, 0, -50, {50, 50}},
        {"a 300-wide target", 890, 300, -100, {-100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPropValue(*form, "ClientWidth", c.formWidth);
        // Has no parent, so its rectangle starts at (0, 0) and the form's position plays no part:
        // (300 - 500) / 2 = -100.
        TvgVisualObject target(nullptr);
        target.SetWidth(c.targetWidth);
        ShowMessagePopup("T", "M", vgMessageInformation, vgMessageButtons({vgButtonOK}), scene.get(),
                         c.targetWidth > 0 ? &target : nullptr);
        EXPECT_EQ(host.placed.X, c.at.X);
        EXPECT_EQ(host.placed.Y, c.at.Y);
    }
}

// Each case compares the page's state before, during and after the run, with an exception as one
// way out.
TEST_F(MessagePopups, FreedAndPageEnabledAgainOnEveryWayOut)
{
    struct Case {
        const char* what;
        bool fail;
        bool rootEnabledBefore;
    } const cases[] = {
        {"answered", false, true},
        {"the run raises", true, true},
        {"a page that was disabled stays so", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root->SetEnabled(c.rootEnabledBefore);
        host.fail = c.fail;
        host.keys = {Enter};
        // The host counts on through all cases, so the check below is for one more close, not for
        // a total.
        const int closes = host.closes;
        try {
            ShowMessagePopup("T", "M", vgMessageError, vgMessageButtons({vgButtonOK}), scene.get());
            // Reached when nothing was thrown; the handler checks the opposite. Together they fail
            // a case that ends the wrong way.
            EXPECT_FALSE(c.fail);
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(c.fail);
            EXPECT_STREQ(e.what(), "the window went away");
        }
        EXPECT_FALSE(host.rootEnabledWhileRunning);
        EXPECT_EQ(root->Enabled(), c.rootEnabledBefore);
        EXPECT_EQ(host.closes, closes + 1);
        EXPECT_EQ(host.last.Get(), nullptr);
    }
    // The last case leaves the page disabled, which would spoil the next check.
    root->SetEnabled(true);
    // Left enabled when asked to.
    ShowMessagePopup("T", "M", vgMessageError, vgMessageButtons({vgButtonOK}), scene.get(), nullptr, false);
    EXPECT_TRUE(host.rootEnabledWhileRunning);

    // Without a popup layer: an error, nothing left behind.
    vgSetMessagePopupHost(nullptr);
    // Counts the entries that are not null, so empty slots in the list do not matter.
    const auto live = [] {
        return std::count_if(LiveObjects().begin(), LiveObjects().end(), [](TvgObject* o) { return o; });
    };
    // Taken just before the call, so a popup built and then not freed on the error path would show
    // as a difference.
    const auto before = live();
    EXPECT_THROW(ShowMessagePopup("T", "M", vgMessageError, vgMessageButtons({vgButtonOK}), scene.get()),
                 std::logic_error);
    EXPECT_TRUE(root->Enabled());
    EXPECT_EQ(live(), before);
}

// Calls PopupModal directly on a popup that already sits in the page. The second run depends on
// the fake host having put the popup back into its scene after the first.
TEST_F(MessagePopups, PopupModalDisablesTheRootOfItsOwnScene)
{
    TvgMessagePopup p(nullptr);
    root->AddObject(&p);
    host.keys = {};
    p.PopupModal();
    EXPECT_FALSE(host.rootEnabledWhileRunning);
    EXPECT_TRUE(root->Enabled());
    p.SetDisableScene(false);
    p.PopupModal();
    EXPECT_TRUE(host.rootEnabledWhileRunning);
    // The popup lives on the stack. It must leave the page before TearDown deletes the page with
    // its children.
    root->RemoveObject(&p);
}
