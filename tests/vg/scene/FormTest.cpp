// Forms without a display: layouts read and bound, modal loops, close actions, the registry and the
// list of live forms. The loop runs on a fake clock, so nothing here waits for real time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "Clock.h"
#include "EventLoop.h"
#include "TestFolder.h"
#include "vg_form.h"
#include "vg_registry.h"
#include "vg_streams.h"

namespace {

// A small object with a text and a click event, standing in for the controls.
class TTestButton : public TComponent, public IvgEvents {
    VG_DECLARE_CLASS
public:
    explicit TTestButton(TComponent* AOwner) : TComponent(AOwner) {}
    std::string Caption;
    TNotifyEvent OnClick;
    void Click()
    {
        if (OnClick)
            OnClick(this);
    }
    // The name is tested before the handler's type, so a wrong name gives UnknownEvent whatever
    // the handler holds. With Apply false the answer is the same but OnClick keeps its old value,
    // so a caller can test a binding without changing the button.
    TBind BindEvent(std::string_view Name, const std::any& Handler, bool Apply) override
    {
        if (!vgSameText(Name, "OnClick"))
            return TBind::UnknownEvent;
        // The pointer form of any_cast gives null on a mismatch instead of throwing. The match is
        // exact: the std::any must hold a TNotifyEvent itself, and a bare lambda or a close
        // handler inside it ends as WrongType.
        const auto* h = std::any_cast<TNotifyEvent>(&Handler);
        if (!h)
            return TBind::WrongType;
        if (Apply)
            OnClick = *h;
        return TBind::Bound;
    }
};

const TClassInfo& TTestButton::StaticClassInfo()
{
    // Built once, on the first call. The lambda allows the property to be added while the record
    // is still mutable; after that it is const. Asking for the parent's record inside it makes
    // sure that one is built first.
    static const TClassInfo info = [] {
        TClassInfo c("TTestButton", &TComponent::StaticClassInfo(), TComponent::Factory<TTestButton>());
        c.AddProperty<TTestButton>(
            "Caption", TPropKind::String, [](const TTestButton& b) { return TVariant(b.Caption); },
            [](TTestButton& b, const TVariant& v) { b.Caption = v.ToString(); });
        return c;
    }();
    return info;
}

class TOkForm : public TvgForm {
    VG_DECLARE_CLASS
public:
    // The names are bound in the constructor, so they are known before CreateForm has a layout to
    // apply. A layout can use only a name bound here, and the method's signature decides which
    // events it fits: FormClose takes a TCloseAction&, so it suits OnClose but is refused for
    // OnShow.
    explicit TOkForm(TComponent* AOwner) : TvgForm(AOwner)
    {
        BindHandler("OkButtonClick", &TOkForm::OkButtonClick);
        BindHandler("FormCreate", &TOkForm::FormCreate);
        BindHandler("FormClose", &TOkForm::FormClose);
    }
    // A layout has to supply both buttons, by these names and with this class; the bad-layout
    // cases below show the errors otherwise. A form made directly with new reads no layout and
    // does without them.
    VG_BOUND(TTestButton, OkButton);
    VG_BOUND(TTestButton, CancelButton);
    int Created = 0;
    TCloseAction NextAction = caHide;  // what FormClose answers (when AnswerClose)
    bool AnswerClose = false;
    std::vector<uint32_t> Messages;

    void OkButtonClick(TPersistent*) { SetModalResult(mrOk); }
    void FormCreate(TPersistent*) { ++Created; }
    // Unless AnswerClose is set, Action is left as it came in, so the form's own default applies.
    // The main form test depends on this.
    void FormClose(TPersistent*, TCloseAction& Action)
    {
        if (AnswerClose)
            Action = NextAction;
    }
    // Records the number and does not call the inherited Dispatch, so a broadcast leaves no other
    // trace on the form.
    void Dispatch(TvgMessage& m) override { Messages.push_back(m.Msg); }
};

const TClassInfo& TOkForm::StaticClassInfo()
{
    static const TClassInfo info("TOkForm", &TvgForm::StaticClassInfo(), TComponent::Factory<TOkForm>());
    return info;
}

class Forms : public ::testing::Test {
protected:
    // The default clock, the forms folder and the event loop live outside the fixture, so they are
    // set again before each test. ResetQuit clears a quit request that would otherwise carry over
    // into the loop.
    void SetUp() override
    {
        SetDefaultClock(&clock_);
        RegisterClass(TTestButton::StaticClassInfo());
        RegisterClass(TOkForm::StaticClassInfo());
        RegisterFormClass<TOkForm>();
        SetFormsFolder(JEK_FIXTURES "/forms");
        TEventLoop::Instance().ResetQuit();
    }
    // Pending work has to run before Shutdown, because a form closed with caFree is deleted by the
    // loop and not by Close.
    void TearDown() override
    {
        TEventLoop::Instance().ProcessPending();  // frees released forms
        TEventLoop::Instance().ResetQuit();
        TEventLoop::Shutdown();
        SetFormsFolder("");
        // clock_ is a member and ends with the fixture, so the default clock must not go on
        // pointing at it.
        SetDefaultClock(nullptr);
    }
    static std::filesystem::path TempForms() { return TestFolder("forms"); }
    FakeClock clock_{1000};
};

TEST_F(Forms, LayoutBindsMembersAndHandlers)
{
    std::unique_ptr<TOkForm> f(CreateForm<TOkForm>(nullptr));
    ASSERT_NE(f->OkButton, nullptr);
    EXPECT_EQ(f->OkButton->Caption, "OK");
    EXPECT_EQ(f->CancelButton->Caption, "Cancel");
    EXPECT_EQ(f->Caption(), "Confirm");
    EXPECT_EQ(f->ClientWidth(), 240);
    EXPECT_EQ(f->BorderStyle(), bsDialog);
    EXPECT_EQ(f->Position(), poScreenCenter);
    EXPECT_EQ(f->Tag, 0xFFFF);
    EXPECT_EQ(f->Created, 1);  // OnCreate bound from the text and fired once
    EXPECT_FALSE(f->Visible());
    f->OkButton->Click();
    EXPECT_EQ(f->ModalResult(), mrOk);
    EXPECT_EQ(TvgForm::FormOf(f->OkButton), f.get());
}

// ShowModal does not return until the form is closed, so the action is posted beforehand and runs
// inside the loop. Setting a result is enough to end it; Close and quitting set none themselves
// and give mrCancel.
TEST_F(Forms, ShowModalEndsWithTheResultOfWhatEndedIt)
{
    struct Case {
        const char* name;
        std::function<void(TOkForm&)> during;  // runs inside the modal loop
        int expected;
    } cases[] = {
        {"set by code", [](TOkForm& f) { f.SetModalResult(mrYes); }, mrYes},
        {"by a button", [](TOkForm& f) { f.OkButton->Click(); }, mrOk},
        {"by Close", [](TOkForm& f) { f.Close(); }, mrCancel},
        {"by quitting", [](TOkForm&) { TEventLoop::Instance().Quit(3); }, mrCancel},
        {"later, by a timer",
         [](TOkForm& f) {
             // The fake clock starts at 1000, so this falls due about 500 ms later in fake time.
             // Capturing f by reference reaches the form itself, which outlives the modal loop,
             // and not the lambda's parameter, which is gone by then.
             TEventLoop::Instance().Add(DefaultClock().MonotonicMs() + 500, [&f] { f.SetModalResult(mrNo); });
         },
         mrNo},
    };
    for (const Case& k : cases) {
        // The quitting case leaves its request set, and without this the timer case after it would
        // start with a loop already told to quit.
        TEventLoop::Instance().ResetQuit();
        std::unique_ptr<TOkForm> f(CreateForm<TOkForm>(nullptr));
        // k and f are captured by reference, which holds because ShowModal runs the posted call
        // within the same pass.
        TEventLoop::Instance().Post([&] { k.during(*f); });
        EXPECT_EQ(f->ShowModal(), k.expected) << k.name;
        EXPECT_FALSE(f->Visible()) << k.name;
        EXPECT_FALSE(f->Modal()) << k.name;
    }
}

// The posted call asks for mrOk, FormClose answers caNone, and the result falls back to mrNone
// while the loop goes on. The timer 100 ms later sees that mrNone, switches the answer to caHide
// and asks for mrRetry, which is what ShowModal returns.
TEST_F(Forms, ModalCloseRefusedKeepsTheLoopRunning)
{
    std::unique_ptr<TOkForm> f(CreateForm<TOkForm>(nullptr));
    f->AnswerClose = true;
    f->NextAction = caNone;
    int refused = 0;
    TEventLoop::Instance().Post([&] { f->SetModalResult(mrOk); });
    TEventLoop::Instance().Add(clock_.MonotonicMs() + 100, [&] {
        refused = f->ModalResult() == mrNone;  // the first close was refused
        f->NextAction = caHide;
        f->SetModalResult(mrRetry);
    });
    EXPECT_EQ(f->ShowModal(), mrRetry);
    EXPECT_EQ(refused, 1);
}

TEST_F(Forms, CloseActions)
{
    struct Case {
        TCloseAction action;
        bool visibleAfter;
        bool alive;
    } cases[] = {{caNone, true, true}, {caHide, false, true}, {caMinimize, true, true}, {caFree, false, false}};
    auto* first = new TOkForm(nullptr);  // the main form stays first, so the cases are not main forms
    for (const Case& k : cases) {
        TOkForm* f = CreateForm<TOkForm>(nullptr);
        // A caFree form is deleted behind the test's back, so f must not be used after
        // ProcessPending. The weak reference turns null at that point and can still be asked.
        TWeakRef<TOkForm> ref(f);
        f->AnswerClose = true;
        f->NextAction = k.action;
        f->Show();
        f->Close();
        // Reading f is valid even for caFree: Close hides the form at once, but the object lives
        // until the pending work runs.
        EXPECT_EQ(f->Visible(), k.visibleAfter) << int(k.action);
        TEventLoop::Instance().ProcessPending();
        EXPECT_EQ(ref.Get() != nullptr, k.alive) << int(k.action);
        // For caFree this deletes a null pointer, which does nothing; the other three forms are
        // still alive and are freed here.
        delete ref.Get();
    }
    EXPECT_FALSE(TEventLoop::Instance().Quitting());
    delete first;
}

TEST_F(Forms, ClosingTheMainFormQuits)
{
    // The first live form counts as the main one, so a form left over from elsewhere would take
    // that role and Close would not quit.
    ASSERT_TRUE(LiveForms().empty());
    TOkForm* main = CreateForm<TOkForm>(nullptr);
    TWeakRef<TOkForm> ref(main);
    main->Show();
    main->Close();  // the main form's default action frees it
    EXPECT_TRUE(TEventLoop::Instance().Quitting());
    TEventLoop::Instance().ProcessPending();
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(Forms, BadLayoutsGiveTheirErrorAndShowNothing)
{
    const std::string good = R"(object OkForm: TOkForm
  OnClose = FormClose
  object OkButton: TTestButton
    OnClick = OkButtonClick
  end
  object CancelButton: TTestButton
  end
end
)";
    struct Case {
        const char* name;
        std::string text;  // empty: no file at all
        std::string expected;
    } cases[] = {
        {"no file", "", "cannot be read"},
        {"malformed", "object OkForm: TOkForm\n  Caption = 'x\nend\n", "TOkForm.vgform:2"},
        {"truncated", good.substr(0, good.size() / 2), "TOkForm.vgform:"},
        {"misnamed class", "object OkForm: TOtherForm\nend\n", "TOkForm.vgform:1: the layout is of class TOtherForm"},
        {"unknown class", "object OkForm: TOkForm\n  object OkButton: TNoSuchButton\n  end\nend\n",
         "TOkForm.vgform:2: Class TNoSuchButton not found"},
        {"unknown property", "object OkForm: TOkForm\n  Colour = 5\nend\n", "TOkForm.vgform:2: Property Colour"},
        {"unknown handler",
         good.substr(0, good.find("OkButtonClick")) + "NoSuchClick" + good.substr(good.find("OkButtonClick") + 13),
         "TOkForm.vgform:4: unknown handler NoSuchClick for OkButton.OnClick"},
        {"no such event",
         "object OkForm: TOkForm\n  OnDance = FormClose\n  object OkButton: TTestButton\n  end\n"
         "  object CancelButton: TTestButton\n  end\nend\n",
         "TOkForm.vgform:2: OkForm has no event OnDance"},
        {"handler of another kind",
         "object OkForm: TOkForm\n  OnShow = FormClose\n  object OkButton: TTestButton\n"
         "  end\n  object CancelButton: TTestButton\n  end\nend\n",
         "TOkForm.vgform:2: handler FormClose does not fit OkForm.OnShow"},
        {"handler on an unnamed object",
         "object OkForm: TOkForm\n  object TTestButton\n    OnClick = OkButtonClick\n  end\n"
         "  object OkButton: TTestButton\n  end\n  object CancelButton: TTestButton\n"
         "  end\nend\n",
         "TOkForm.vgform:3: an object without a name cannot name the handler OkButtonClick"},
        {"member missing", "object OkForm: TOkForm\n  object OkButton: TTestButton\n  end\nend\n",
         "no object named CancelButton"},
        {"member of another class",
         "object OkForm: TOkForm\n  object OkButton: TTestButton\n  end\n"
         "  object CancelButton: TvgLang\n  end\nend\n",
         "TOkForm.vgform:4: CancelButton is a TvgLang, the form needs a TTestButton"},
    };
    // TvgLang must be a known class for the last case to reach the check of the member's class;
    // otherwise it would end as a class not found.
    vgRegisterSceneClasses();
    const auto dir = TempForms();
    SetFormsFolder(dir.string());
    for (const Case& k : cases) {
        std::filesystem::remove(dir / "TOkForm.vgform");
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before CreateForm reads it.
        if (!k.text.empty())
            std::ofstream(dir / "TOkForm.vgform") << k.text;
        try {
            delete CreateForm<TOkForm>(nullptr);
            ADD_FAILURE() << k.name << ": no error";
        } catch (const EFormError& e) {
            EXPECT_NE(std::string(e.what()).find(k.expected), std::string::npos) << k.name << ": " << e.what();
        }
        EXPECT_TRUE(LiveForms().empty()) << k.name;  // nothing left behind, nothing shown
    }
    std::ofstream(dir / "TOkForm.vgform") << good;  // the same folder with a sound text works
    std::unique_ptr<TOkForm> f(CreateForm<TOkForm>(nullptr));
    EXPECT_NE(f->CancelButton, nullptr);
}

TEST_F(Forms, RegistryAndLiveFormsInCreationOrder)
{
    EXPECT_THROW(CreateForm("TNoSuchForm", nullptr), EFormError);
    EXPECT_TRUE(IsFormClassRegistered("TOkForm"));
    TComponent owner(nullptr);
    TvgForm* a = CreateForm("TOkForm", &owner);
    auto* b = new TOkForm(nullptr);  // made in code, without a layout
    // Fatal on failure, because the next lines index the list.
    ASSERT_EQ(LiveForms().size(), 2u);
    EXPECT_EQ(LiveForms()[0], a);
    EXPECT_EQ(LiveForms()[1], b);
    TvgMessage m{0x8001};
    BroadcastToForms(m);
    EXPECT_EQ(static_cast<TOkForm*>(a)->Messages, std::vector<uint32_t>{0x8001});
    EXPECT_EQ(b->Messages, std::vector<uint32_t>{0x8001});
    delete b;
    EXPECT_EQ(LiveForms().size(), 1u);
    // The form a belongs to owner and must not be deleted by the test, while b has no owner and
    // was deleted by hand.
    owner.DestroyComponents();  // the owner frees its form
    EXPECT_TRUE(LiveForms().empty());
}

// The exception passes through ShowModal, which still has to hide the form and drop its modal
// state. The second ShowModal proves it, since a form left visible would be refused.
TEST_F(Forms, AHandlerThrowingOutOfAModalLoopLeavesTheFormUsable)
{
    std::unique_ptr<TOkForm> f(CreateForm<TOkForm>(nullptr));
    TEventLoop::Instance().Post([] { throw std::runtime_error("handler failed"); });
    EXPECT_THROW(f->ShowModal(), std::runtime_error);
    EXPECT_FALSE(f->Modal());
    EXPECT_FALSE(f->Visible());
    TEventLoop::Instance().Post([&] { f->SetModalResult(mrOk); });
    EXPECT_EQ(f->ShowModal(), mrOk);
}

TEST_F(Forms, ShowingAVisibleFormModallyIsRefused)
{
    std::unique_ptr<TOkForm> f(CreateForm<TOkForm>(nullptr));
    f->Show();
    EXPECT_THROW(f->ShowModal(), EInvalidOperation);
    TOkForm child(nullptr);
    child.SetParentForm(f.get());
    // The child already has f as its parent, so the reverse link would close a circle. The link is
    // undone before the locals end.
    EXPECT_THROW(f->SetParentForm(&child), EInvalidOperation);
    child.SetParentForm(nullptr);
}

}  // namespace
