/*
 * Keeps a form's state apart from its window: caption, bounds, style and visibility live in the
 * form and are handed over when a window is made, so a form also works without a display.
 * CreateForm runs the factory, has LoadLayout read the layout and bind members and handlers, and
 * calls OnCreate last. Show makes the window, ShowModal adds a nested event loop, and Close asks
 * OnClose what should happen. Window events arrive at the form, which lets its own key handler
 * filter them and passes them to its content. Live forms stand in one list whose first entry
 * counts as the main form.
 */
#include "vg_form.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "EventLoop.h"
#include "Folders.h"
#include "vg_animation.h"
#include "vg_streams.h"
#include "vg_visual.h"

namespace {

// Constructor and destructor keep this list in order of creation, which matters because front() is
// taken for the main form. Like the two below it is built at first use, so code running during
// static initialisation finds it ready.
std::vector<TvgForm*>& Forms() {
    static std::vector<TvgForm*> forms;
    return forms;
}

std::map<std::string, TvgFormFactory, std::less<>>& FormClasses() {
    static std::map<std::string, TvgFormFactory, std::less<>> classes;
    return classes;
}

// Empty means that no folder was set, and FormsFolder then uses its default.
std::string& FormsFolderSetting() {
    static std::string folder;
    return folder;
}

// In these three tables the names must stand in the order of the enumerators, as the properties
// below cast between number and enum value directly.
const TEnumInfo kBorderStyleInfo{"TFormBorderStyle",
                                 {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const TEnumInfo kFormStyleInfo{"TFormStyle", {"fsNormal", "fsStayOnTop"}};
const TEnumInfo kPositionInfo{"TPosition", {"poDesigned", "poScreenCenter", "poOwnerFormCenter", "poMainFormCenter"}};

// A handler named in the text: which object, which event, which handler, where.
struct NamedHandler {
    // Object may be empty for the form itself, whose root needs no name in the text. Unnamed marks
    // an empty name on an inner object, which LoadLayout rejects.
    std::string Object, Event, Handler;
    bool Unnamed = false;  // on an object inside the form that has no name
};

// OnClick = DoClick qualifies. Online fails on its lower-case l, and a dotted name or a quoted
// value stays in the tree as an ordinary property.
bool IsHandlerProp(const TStreamProperty& p) {
    return p.Name.size() > 2 && p.Name.compare(0, 2, "On") == 0 &&
           std::isupper(static_cast<unsigned char>(p.Name[2])) && p.Name.find('.') == std::string::npos &&
           p.Value.Type == vaIdent;
}

// The first line (1-based) holding all the words in order, 0 when none; used to name the place of
// an error the stream reader reports by name only.
int LineOf(const std::string& text, std::initializer_list<std::string_view> words, int from = 1) {
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (n < from) continue;
        size_t pos = 0;
        bool all = true;
        // Each word is looked for behind the one before it, so object and Button1: match the line
        // "object Button1: TButton" but not the same words the other way round.
        for (std::string_view w : words) {
            pos = line.find(w, pos);
            if (pos == std::string::npos) {
                all = false;
                break;
            }
            pos += w.size();
        }
        if (all) return n;
    }
    return 0;
}

std::string Place(const std::string& file, int line) { return line > 0 ? file + ":" + std::to_string(line) : file; }

// The line of a handler's property, for an error about it: looked for only then, as a search of the
// whole text for each object made reading a layout quadratic in its size.
int LineOfHandler(const std::string& text, const NamedHandler& h) {
    // Starting at the object's own line keeps an earlier object with the same handler from being
    // reported. When that line is not found, the 0 becomes 1 and the whole text is searched.
    const int objLine = LineOf(text, {"object", h.Object + ":"});
    return LineOf(text, {h.Event, "=", h.Handler}, std::max(objLine, 1));
}

// Takes the handler properties out of the tree (the reader knows no event kind) and lists them.
void TakeHandlers(TStreamObject& o, std::vector<NamedHandler>& out, bool root = true) {
    for (auto it = o.Props.begin(); it != o.Props.end();) {
        if (IsHandlerProp(*it)) {
            // Recorded before the erase, which invalidates the iterator and returns the next
            // property.
            out.push_back({o.Name, it->Name, it->Value.Text, !root && o.Name.empty()});
            it = o.Props.erase(it);
        } else {
            ++it;
        }
    }
    for (TStreamObject& c : o.Children) TakeHandlers(c, out, false);
}

// "Class TFoo not found" and the like give the line of the word they name.
int LineOfReaderError(const std::string& text, const std::string& message) {
    // Class stands here twice because its messages end in two ways: a head whose tail is missing
    // falls through to the next row. An empty tail takes the rest of the message as the word.
    static const std::pair<std::string_view, std::string_view> kForms[] = {
        {"Class ", " not found"},         {"Class ", " is not a component"},
        {"Property ", " does not exist"}, {"Invalid property value for ", ""},
        {"Error reading ", ":"},          {"Unresolved reference to ", ""}};
    for (auto [head, tail] : kForms) {
        if (message.compare(0, head.size(), head) != 0) continue;
        size_t end = tail.empty() ? message.size() : message.find(tail, head.size());
        if (end == std::string::npos) continue;
        std::string word = message.substr(head.size(), end - head.size());
        // A property named with a path stands in the text by its last part, so TvgForm.Foo is
        // searched as Foo.
        if (const size_t dot = word.rfind('.'); dot != std::string::npos && head == "Property ")
            word = word.substr(dot + 1);
        return LineOf(text, {word});
    }
    return 0;
}

}  // namespace

// ---- class description

const TClassInfo& TvgForm::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassInfo c("TvgForm", &TComponent::StaticClassInfo(), TComponent::Factory<TvgForm>());
        c.AddProperty<TvgForm>(
            "Caption", TPropKind::String, [](const TvgForm& f) { return TVariant(f.Caption()); },
            [](TvgForm& f, const TVariant& v) { f.SetCaption(v.ToString()); }, TVariant(std::string()));
        c.AddProperty<TvgForm>(
            "Left", TPropKind::Integer, [](const TvgForm& f) { return TVariant(f.Left()); },
            [](TvgForm& f, const TVariant& v) { f.SetLeft(int(v.ToInt())); }, TVariant(0));
        c.AddProperty<TvgForm>(
            "Top", TPropKind::Integer, [](const TvgForm& f) { return TVariant(f.Top()); },
            [](TvgForm& f, const TVariant& v) { f.SetTop(int(v.ToInt())); }, TVariant(0));
        c.AddProperty<TvgForm>(
            "ClientWidth", TPropKind::Integer, [](const TvgForm& f) { return TVariant(f.ClientWidth()); },
            [](TvgForm& f, const TVariant& v) { f.SetClientWidth(int(v.ToInt())); });
        c.AddProperty<TvgForm>(
            "ClientHeight", TPropKind::Integer, [](const TvgForm& f) { return TVariant(f.ClientHeight()); },
            [](TvgForm& f, const TVariant& v) { f.SetClientHeight(int(v.ToInt())); });
        c.AddEnum<TvgForm>(
            "BorderStyle", kBorderStyleInfo, [](const TvgForm& f) { return TVariant(int64_t(f.BorderStyle())); },
            [](TvgForm& f, const TVariant& v) { f.SetBorderStyle(TFormBorderStyle(v.ToInt())); },
            TVariant(int64_t(bsSizeable)));
        c.AddEnum<TvgForm>(
            "FormStyle", kFormStyleInfo, [](const TvgForm& f) { return TVariant(int64_t(f.FormStyle())); },
            [](TvgForm& f, const TVariant& v) { f.SetFormStyle(TFormStyle(v.ToInt())); }, TVariant(int64_t(fsNormal)));
        c.AddEnum<TvgForm>(
            "Position", kPositionInfo, [](const TvgForm& f) { return TVariant(int64_t(f.Position())); },
            [](TvgForm& f, const TVariant& v) { f.SetPosition(TPosition(v.ToInt())); }, TVariant(int64_t(poDesigned)));
        c.AddProperty<TvgForm>(
            "Tag", TPropKind::Integer, [](const TvgForm& f) { return TVariant(f.Tag); },
            [](TvgForm& f, const TVariant& v) { f.Tag = v.ToInt(); }, TVariant(0));
        return c;
    }();
    return info;
}

// ---- life

TvgForm::TvgForm(TComponent* AOwner) : TComponent(AOwner) { Forms().push_back(this); }

TvgForm::~TvgForm() {
    Destroying();
    // Child forms are cut loose, not deleted. FChildForms itself stays filled, so that
    // DestroyWindowNow below still takes down their windows, which were made inside this one.
    for (TvgForm* c : FChildForms) c->FParentForm = nullptr;
    if (FParentForm) {
        auto& v = FParentForm->FChildForms;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    DestroyWindowNow();
    auto& f = Forms();
    f.erase(std::remove(f.begin(), f.end(), this), f.end());
}

TvgForm* TvgForm::FormOf(TComponent* AComponent) {
    // The component itself counts, so a form is its own answer; OwnerForm therefore starts one
    // step up.
    for (TComponent* c = AComponent; c; c = c->Owner())
        if (auto* f = dynamic_cast<TvgForm*>(c)) return f;
    return nullptr;
}

TvgForm* TvgForm::OwnerForm() const { return FormOf(Owner()); }

void TvgForm::Loaded() { TComponent::Loaded(); }

void TvgForm::SetCaption(const std::string& Value) {
    // Stored whether or not there is a window; CreateWindowNow reads the field later. The setters
    // below follow the same pattern.
    FCaption = Value;
    if (FWindow) FWindow->SetCaption(Value);
}

void TvgForm::SetBounds(int ALeft, int ATop, int AClientWidth, int AClientHeight) {
    FLeft = ALeft;
    FTop = ATop;
    // Negative sizes become 0 here. CreateWindowNow raises 0 to 1 for the window, while the form
    // keeps 0.
    FClientWidth = std::max(0, AClientWidth);
    FClientHeight = std::max(0, AClientHeight);
    if (FWindow) FWindow->SetBounds(FLeft, FTop, FClientWidth, FClientHeight);
}

void TvgForm::SetFormStyle(TFormStyle Value) {
    FFormStyle = Value;
    if (FWindow) FWindow->SetStayOnTop(Value == fsStayOnTop);
}

void TvgForm::SetParentForm(TvgForm* Value) {
    if (Value == FParentForm) return;
    // Walks up from the new parent, itself included, and throws before anything has changed. A
    // ring of parents would make DestroyWindowNow call itself without end.
    for (TvgForm* p = Value; p; p = p->FParentForm)
        if (p == this) throw EInvalidOperation("A form cannot be a child of itself");
    const bool wasVisible = FVisible;
    // The old window cannot be carried over, as child and top-level windows are made by different
    // calls.
    DestroyWindowNow();
    if (FParentForm) {
        auto& v = FParentForm->FChildForms;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    FParentForm = Value;
    if (Value) Value->FChildForms.push_back(this);
    // Under a parent without a window the form waits: the parent's Show makes and shows the
    // windows of its visible children.
    if (wasVisible && (!Value || Value->FWindow)) {
        CreateWindowNow();
        if (FWindow) FWindow->Show();  // a shown form stays shown in its new window
    }
}

// ---- window

void TvgForm::CreateWindowNow() {
    if (FWindow) return;
    TWindowSystem* ws = TEventLoop::Instance().Windows();
    if (!ws) return;  // no display: the form keeps its state without a window
    TWindowOptions o;
    o.Caption = FCaption;
    o.Left = FLeft;
    o.Top = FTop;
    o.Width = std::max(1, FClientWidth);
    o.Height = std::max(1, FClientHeight);
    // bsSingle and bsToolWindow both end in Single.
    o.Border = FBorderStyle == bsNone                                        ? TWindowBorder::None
               : FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin ? TWindowBorder::Sizeable
               : FBorderStyle == bsDialog                                    ? TWindowBorder::Dialog
                                                                             : TWindowBorder::Single;
    o.StayOnTop = FFormStyle == fsStayOnTop;
    o.NoActivate = NoActivate;
    o.Layered = FLayered;
    if (FParentForm) {
        if (!FParentForm->FWindow) return;  // made when the parent shows
        FWindow = ws->CreateChild(*FParentForm->FWindow, o);
    } else {
        TvgForm* owner = OwnerForm();
        // The first form cannot be centred on itself, so it keeps its owner form, if it has one.
        if (FPosition == poMainFormCenter && !Forms().empty() && Forms().front() != this) owner = Forms().front();
        // A dialog without an owner form of its own (the library's dialogs) stands over the window
        // the user works in: the one with the keyboard.
        TWindow* ownerWindow = nullptr;
        if (FPosition == poOwnerFormCenter && !owner)
            if (TWindow* focused = ws->Focus()) ownerWindow = focused;
        o.Centered = FPosition != poDesigned;
        // Screen centring gets no owner window even when there is an owner form. Otherwise the
        // owner form's window is used, which is null while that form has none.
        if (!ownerWindow) ownerWindow = FPosition == poScreenCenter || !owner ? nullptr : owner->FWindow.get();
        FWindow = ws->CreateWindow(o, ownerWindow);
        if (o.Centered) {
            // The window system chose the place, so it is read back to keep Left and Top in step.
            const TWinRect b = FWindow->Bounds();
            FLeft = b.Left;
            FTop = b.Top;
        }
    }
    // The client is set before the content hears of the window, so events that the content causes
    // in WindowCreated already reach the form.
    FWindow->SetClient(this);
    if (FFormContent) FFormContent->WindowCreated(FWindow.get());
}

void TvgForm::DestroyWindowNow() {
    // Children first, as their windows lie inside this one, and the content is told while the
    // window still exists. FVisible is left alone, so a visible child gets a window again at its
    // parent's next Show.
    for (TvgForm* c : FChildForms) c->DestroyWindowNow();
    if (FWindow && FFormContent) FFormContent->WindowDestroying();
    FWindow.reset();
}

void TvgForm::SetContent(IWindowClient* Value) {
    if (Value == FContent) return;
    // The window itself lives on: the old content is told to let go of it before the new one
    // receives it.
    if (FWindow && FFormContent) FFormContent->WindowDestroying();
    FContent = Value;
    // Asked once, while the content is surely alive: a plain client may go before the form.
    FFormContent = dynamic_cast<IvgFormContent*>(Value);
    if (FWindow && FFormContent) FFormContent->WindowCreated(FWindow.get());
}

void TvgForm::Show() {
    if (FVisible) return;
    FVisible = true;
    // Remembers whether the window was there before, since a new one has just been centred by
    // CreateWindowNow.
    const bool made = FWindow != nullptr;
    CreateWindowNow();
    if (made && FWindow && !FParentForm && FPosition != poDesigned) {
        // Centred again at every showing: the window it stands over may have moved meanwhile.
        FWindow->Centre();
        const TWinRect b = FWindow->Bounds();
        FLeft = b.Left;
        FTop = b.Top;
    }
    // Visible children without a window were waiting for this one. Their windows are made before
    // the form shows and shown after it.
    for (TvgForm* c : FChildForms)
        if (c->FVisible) c->CreateWindowNow();
    if (FWindow) {
        FWindow->Show();
        for (TvgForm* c : FChildForms)
            if (c->FVisible && c->FWindow) c->FWindow->Show();
    }
    // Reached without a display too: the form then counts as shown, and content, animations and
    // OnShow are told all the same.
    if (FFormContent) FFormContent->ShowingChanged();
    vgAnimationsMayShow();
    if (OnShow) OnShow(this);
}

void TvgForm::Hide() {
    if (!FVisible) return;
    // The window is hidden, not destroyed, and child forms keep their own visible flag.
    FVisible = false;
    if (FWindow) FWindow->Hide();
    if (FFormContent) FFormContent->ShowingChanged();
    if (OnHide) OnHide(this);
}

int TvgForm::ShowModal() {
    if (FVisible || FModal) throw EInvalidOperation("Cannot make a visible window modal");
    TEventLoop& loop = TEventLoop::Instance();
    FModalResult = mrNone;
    FModal = true;
    // A handler run by the loop can delete the form, so self is asked after the loop before any
    // member is touched.
    TWeakRef<TvgForm> self(this);
    TCloseAction action = caHide;
    Show();
    TWindowSystem* ws = TEventLoop::Instance().Windows();
    TWindow* modalWindow = FWindow.get();
    // Without a display there is nothing to focus or to put on the modal stack, and the loop runs
    // all the same.
    if (modalWindow) {
        FWindow->SetFocus();
        ws->PushModal(modalWindow);  // the other windows take no input meanwhile
    }
    // A handler that throws out of the loop must not leave the form modal and the other windows
    // without input.
    struct Unwind {
        TvgForm* form;
        TWeakRef<TvgForm>& self;
        TWindow* window;
        TWindowSystem* ws;
        bool armed = true;
        ~Unwind() {
            // Does nothing after a normal end or when the form is gone. The window is compared
            // because the form may have got another meanwhile, and the one to pop is the one that
            // was pushed.
            if (!armed || !self.Get()) return;
            if (window && form->FWindow.get() == window) ws->PopModal(window);
            form->FModal = false;
            form->Hide();
        }
    } unwind{this, self, modalWindow, ws};
    // The loop's end condition. A result other than mrNone is put to OnClose, and the action
    // chosen there is kept for the steps after the loop.
    auto done = [&] {
        if (!self.Get()) return true;  // freed from inside the loop
        if (FModalResult == mrNone) return false;
        action = caHide;
        DoClose(action);
        if (action == caNone) {
            FModalResult = mrNone;  // the close was refused: keep running
            return false;
        }
        return true;
    };
    if (!loop.RunUntil(done) && self.Get()) {
        // The program is quitting: the dialog ends as cancelled and closes without asking.
        FModalResult = mrCancel;
        // OnClose still hears of it, but a refusal is turned into caHide, as the loop has already
        // ended.
        action = caHide;
        DoClose(action);
        if (action == caNone) action = caHide;
    }
    // The steps below do the guard's work from here on, so it must not repeat them.
    unwind.armed = false;
    if (!self.Get()) return mrCancel;  // its window went with it, and left the modal stack
    if (modalWindow && FWindow.get() == modalWindow) ws->PopModal(modalWindow);
    FModal = false;
    // Read before Hide, whose OnHide handler could set another result.
    const int result = FModalResult;
    Hide();
    if (action == caFree)
        Release();
    else if (action == caMinimize && FWindow)
        FWindow->Minimize();
    return result;
}

void TvgForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

void TvgForm::Close() {
    // Nothing is hidden here: the result makes the loop in ShowModal ask OnClose and finish.
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    const bool mainForm = !Forms().empty() && Forms().front() == this;
    // The default offered to OnClose: the main form is freed, another one is hidden and can be
    // shown again.
    TCloseAction action = mainForm ? caFree : caHide;
    DoClose(action);
    switch (action) {
    // A refusal returns at once, so the Quit for the main form is skipped as well.
    case caNone: return;
    case caHide: Hide(); break;
    case caMinimize:
        if (FWindow) FWindow->Minimize();
        break;
    case caFree:
        Hide();
        Release();
        break;
    }
    if (mainForm)  // closing the main form ends the program
        TEventLoop::Instance().Quit(0);
}

void TvgForm::Release() {
    // A second call posts nothing. The deletion waits for the event loop, so that the handler
    // which asked for it can still finish; if something else deletes the form first, the weak
    // reference gives null.
    if (FReleased) return;
    FReleased = true;
    TWeakRef<TvgForm> self(this);
    TEventLoop::Instance().Post([self] {
        if (TvgForm* f = self.Get()) delete f;
    });
}

// ---- events by name

IvgEvents::TBind TvgForm::BindEvent(std::string_view Name, const std::any& Handler, bool Apply) {
    // With Apply false the handler's type is checked and the slot left alone, which LoadLayout
    // uses to test before it binds. This form of any_cast gives null on a mismatch instead of
    // throwing, and the type must be exactly TNotifyEvent: a bare lambda stored in the any does
    // not match.
    auto notify = [&](TNotifyEvent& slot) {
        const auto* h = std::any_cast<TNotifyEvent>(&Handler);
        if (!h) return TBind::WrongType;
        if (Apply) slot = *h;
        return TBind::Bound;
    };
    if (vgSameText(std::string(Name), "OnCreate")) return notify(OnCreate);
    if (vgSameText(std::string(Name), "OnShow")) return notify(OnShow);
    if (vgSameText(std::string(Name), "OnHide")) return notify(OnHide);
    if (vgSameText(std::string(Name), "OnClose")) {
        const auto* h = std::any_cast<TCloseEvent>(&Handler);
        if (!h) return TBind::WrongType;
        if (Apply) OnClose = *h;
        return TBind::Bound;
    }
    return TBind::UnknownEvent;
}

// ---- layout

std::string TvgForm::LayoutFile() const {
    // Named after the form's actual class: TMainForm reads TMainForm.vgform.
    return (std::filesystem::path(FormsFolder()) / (ClassName() + ".vgform")).string();
}

void TvgForm::LoadLayout() {
    const std::string file = LayoutFile();
    std::ifstream in(file, std::ios::binary);
    if (!in) throw EFormError(file + ": the form's layout cannot be read");
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string text = buf.str();

    TStreamObject tree;
    try {
        tree = TextToStreamObject(text);
    } catch (const EParserError& e) {
        // "Line n: what" from the parser becomes "file:n: what".
        std::string msg = e.what();
        if (msg.compare(0, 5, "Line ") == 0) {
            const size_t colon = msg.find(':');
            throw EFormError(file + ":" + msg.substr(5, colon - 5) + msg.substr(colon));
        }
        throw EFormError(file + ": " + msg);
    } catch (const std::exception& e) {
        throw EFormError(file + ": " + e.what());
    }
    // Checked before the tree is read into the form, so that the properties of another class do
    // not land in it.
    if (!vgSameText(tree.ClassName, ClassName()))
        throw EFormError(Place(file, LineOf(text, {"object", tree.ClassName})) + ": the layout is of class " +
                         tree.ClassName + ", not of " + ClassName());

    std::vector<NamedHandler> handlers;
    TakeHandlers(tree, handlers);

    std::string firstError;
    TComponentReader reader;
    reader.OnError = [&](const std::string& message, bool& handled) {
        handled = false;
        // Only the first message is kept. The catch below prefers it to the exception's own text
        // and takes the line from it.
        if (firstError.empty()) firstError = message;
    };
    try {
        reader.ReadInto(tree, *this);
    } catch (const std::exception& e) {
        const std::string message = firstError.empty() ? e.what() : firstError;
        throw EFormError(Place(file, LineOfReaderError(text, message)) + ": " + message);
    }

    // Everything is checked before anything is bound, so a form that fails is never half-bound.
    std::vector<std::function<void()>> commits;
    for (const MemberBinding& m : FMembers) {
        TComponent* c = FindComponent(m.Name);
        if (!c)
            throw EFormError(file + ": no object named " + m.Name + " (a " + m.ClassName + ") for the form's member");
        if (!c->ClassInfo().InheritsFrom(m.ClassName))
            throw EFormError(Place(file, LineOf(text, {"object", m.Name + ":"})) + ": " + m.Name + " is a " +
                             c->ClassName() + ", the form needs a " + m.ClassName);
        // m is held by reference, and so is h further down, along with a position in FHandlers.
        // None of these containers may change until the commits have run.
        commits.push_back([&m, c] { m.Bind(c); });
    }
    for (const NamedHandler& h : handlers) {
        // A function, so that the text is searched for the line only when an error is reported.
        const auto where = [&] { return Place(file, LineOfHandler(text, h)); };
        if (h.Unnamed)  // it could not be found again, and is not the form
            throw EFormError(where() + ": an object without a name cannot name the handler " + h.Handler);
        auto hit = FHandlers.find(h.Handler);
        if (hit == FHandlers.end())
            throw EFormError(where() + ": unknown handler " + h.Handler + " for " + h.Object + "." + h.Event);
        // A handler on the root carries the form's name or none and belongs to the form itself;
        // others are looked up by name.
        TComponent* c = vgSameText(h.Object, Name()) || h.Object.empty() ? this : FindComponent(h.Object);
        if (!c) throw EFormError(where() + ": no object named " + h.Object + " for the handler " + h.Handler);
        auto* target = dynamic_cast<IvgEvents*>(c);
        if (!target) throw EFormError(where() + ": " + h.Object + " has no events");
        // A trial call that assigns nothing. The commit repeats it with Apply set, by which time
        // the name and type are known to fit.
        const TBind b = target->BindEvent(h.Event, hit->second, false);
        if (b == TBind::UnknownEvent) throw EFormError(where() + ": " + h.Object + " has no event " + h.Event);
        if (b == TBind::WrongType)
            throw EFormError(where() + ": handler " + h.Handler + " does not fit " + h.Object + "." + h.Event);
        commits.push_back([target, &h, hit] { target->BindEvent(h.Event, hit->second, true); });
    }
    for (auto& commit : commits) commit();
}

// ---- window requests go to the content

void TvgForm::Paint(const TWinRect& r) {
    if (FContent) FContent->Paint(r);
}
void TvgForm::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (FContent) FContent->MouseDown(b, s, x, y);
}
void TvgForm::MouseMove(TShiftState s, int x, int y) {
    if (FContent) FContent->MouseMove(s, x, y);
}
void TvgForm::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    if (FContent) FContent->MouseUp(b, s, x, y);
}
// Without content the answer is false: the wheel was not used.
bool TvgForm::MouseWheel(TShiftState s, int d, int x, int y) { return FContent && FContent->MouseWheel(s, d, x, y); }
void TvgForm::MouseLeave() {
    if (FContent) FContent->MouseLeave();
}
void TvgForm::KeyDown(uint16_t k, TShiftState s) {
    char32_t c = 0;
    if (OnKeyDown) OnKeyDown(this, k, c, s);
    // The form's handler comes first and can swallow the key by setting k to 0. c just fills the
    // parameter; what the handler does to it is ignored.
    if (FContent && k != 0) FContent->KeyDown(k, s);
}
void TvgForm::KeyRepeat(uint16_t k, TShiftState s) {
    char32_t c = 0;
    // The form's own handler hears the repeats of keys that move, not of keys that act.
    if (OnKeyDown && !vgKeyActsOnce(k)) OnKeyDown(this, k, c, s);
    // For a key that acts once k is still set here, so the content gets the repeats that the
    // form's handler does not hear.
    if (FContent && k != 0) FContent->KeyRepeat(k, s);
}
void TvgForm::KeyUp(uint16_t k, TShiftState s) {
    if (FContent) FContent->KeyUp(k, s);
}
void TvgForm::KeyChar(char32_t c, TShiftState s) {
    uint16_t k = 0;
    if (OnKeyDown) OnKeyDown(this, k, c, s);
    // For characters the roles are swapped: k starts at 0, and setting c to 0 swallows the
    // character.
    if (FContent && c != 0) FContent->KeyChar(c, s);
}
void TvgForm::TextInput(const std::string& t) {
    // Typed text is offered by its first character: refused, the whole of it goes.
    if (OnKeyDown && !t.empty()) {
        uint16_t k = 0;
        // Goes through unsigned char so that a byte such as 0xC3 arrives as 195 and not as a huge
        // sign-extended value.
        char32_t c = static_cast<unsigned char>(t[0]);
        OnKeyDown(this, k, c, {});
        if (c == 0) return;
    }
    if (FContent) FContent->TextInput(t);
}
void TvgForm::DropFiles(const std::vector<std::string>& files, int x, int y) {
    if (FContent) FContent->DropFiles(files, x, y);
}
void TvgForm::DropText(const std::string& t, int x, int y) {
    if (FContent) FContent->DropText(t, x, y);
}
bool TvgForm::HintShow(int x, int y, std::string& hint, TWinRect& cursorRect) {
    // Without content the base class gives its own default answer.
    return FContent ? FContent->HintShow(x, y, hint, cursorRect) : IWindowClient::HintShow(x, y, hint, cursorRect);
}
void TvgForm::FocusChanged(bool f) {
    if (FContent) FContent->FocusChanged(f);
}
void TvgForm::Moved(int l, int t) {
    // The fields are set directly, since SetBounds would send the position back to the window that
    // has just reported it. Resized does the same.
    FLeft = l;
    FTop = t;
    if (FContent) FContent->Moved(l, t);
}
void TvgForm::Resized(int w, int h) {
    FClientWidth = w;
    FClientHeight = h;
    if (FContent) FContent->Resized(w, h);
}
// The same path as a Close from code, so in a modal form the window's close request sets mrCancel
// and OnClose can still refuse.
void TvgForm::CloseRequested() { Close(); }

// ---- registry and live forms

void RegisterFormClass(const std::string& ClassName, TvgFormFactory Factory) {
    // A second registration under the same name replaces the first.
    FormClasses()[ClassName] = std::move(Factory);
}

bool IsFormClassRegistered(std::string_view ClassName) { return FormClasses().count(ClassName) > 0; }

TvgForm* CreateForm(const std::string& ClassName, TComponent* AOwner) {
    auto it = FormClasses().find(ClassName);
    if (it == FormClasses().end()) throw EFormError("Form class " + ClassName + " is not registered");
    // Made without an owner and held by the unique_ptr: if LoadLayout throws, the form is deleted
    // and leaves the list of live forms, and no owner has seen it.
    std::unique_ptr<TvgForm> form(it->second(nullptr));
    form->LoadLayout();
    if (AOwner) AOwner->InsertComponent(form.get());
    TvgForm* f = form.release();
    // Called last, so the handler finds the layout read, the members bound and the owner set.
    if (f->OnCreate) f->OnCreate(f);
    return f;
}

// The list itself, not a copy. It changes whenever a form is made or destroyed, so a loop whose
// body can do either needs its own copy.
const std::vector<TvgForm*>& LiveForms() { return Forms(); }

void BroadcastToForms(TvgMessage& Message) {
    // A copy: a form may close or make another while handling the message.
    const std::vector<TvgForm*> forms = Forms();
    // Weak references, because a copied pointer would dangle once a handler deletes that form. A
    // form made during the broadcast is not in the copy and does not get the message.
    std::vector<TWeakRef<TvgForm>> alive(forms.begin(), forms.end());
    for (auto& f : alive)
        if (TvgForm* form = f.Get()) form->Dispatch(Message);
}

std::string FormsFolder() {
    const std::string& s = FormsFolderSetting();
    // Looked up at each LayoutFile call, so SetFormsFolder acts on forms loaded afterwards, and an
    // empty name brings the default back.
    return s.empty() ? ProgramDir() + "/forms" : s;
}

void SetFormsFolder(const std::string& Folder) { FormsFolderSetting() = Folder; }
