#pragma once
// Forms: a page, dialog or popup window as a component. A form class is C++ (behaviour); its layout
// is an object text stream in <forms folder>/<FormClass>.vgform (geometry, texts, styles), read
// through the class registry. After reading, named objects are bound to typed members of the form
// and the handler names in the text (OnClick = OkButtonClick) to member functions through the
// form's handler table. A form whose text does not read, names an unknown class or handler, or
// lacks an object a member needs, is destroyed with an error naming the file and the place, so
// nothing half-bound is ever shown.
//
// A form shows itself in a window of the window layer: a top-level window, or a child surface of
// its parent form's window (pages inside the main window). The content drawn in it (the scene
// window) plugs in through SetContent and receives the window's paints and input.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Window.h"
#include "vg_component.h"
#include "vg_links.h"

// Modal results.
inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                     mrClose = 11, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14;

enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle : uint8_t { fsNormal, fsStayOnTop };
enum TPosition : uint8_t { poDesigned, poScreenCenter, poOwnerFormCenter, poMainFormCenter };

using TCloseEvent = std::function<void(TPersistent* Sender, TCloseAction& Action)>;

// A layout that cannot be used; the message names the file and, where known, the line.
class EFormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Showing a form that cannot be shown that way (a visible form made modal).
class EInvalidOperation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Objects whose events a form text can name. BindEvent says whether the event exists and the handler
// (a std::function of the event's own type inside the any) fits it, and stores it when Apply is set.
class IvgEvents {
public:
    enum class TBind : uint8_t { Bound, UnknownEvent, WrongType };
    virtual TBind BindEvent(std::string_view Name, const std::any& Handler, bool Apply) = 0;

protected:
    ~IvgEvents() = default;
};

// A message of the application, sent to every live form.
struct TvgMessage {
    uint32_t Msg = 0;
    int64_t WParam = 0;
    int64_t LParam = 0;
    int64_t Result = 0;
};

// Content that wants to know its form's window (the scene window): told when the window is made,
// before it goes, and when the form is shown or hidden.
class IvgFormContent : public IWindowClient {
public:
    virtual void WindowCreated(TWindow* AWindow) = 0;
    virtual void WindowDestroying() = 0;
    virtual void ShowingChanged() {}
};

// Declares a form's widget member bound to the layout object of the same name, so the name is
// written once in the code: VG_BOUND(TvgLabel, TitleLabel); in the form class's body.
#define VG_BOUND(Type, Name) Type* Name = this->template BoundMember<Type>(#Name, Name)

class TvgForm : public TComponent, public IvgEvents, private IWindowClient {
    VG_DECLARE_CLASS
public:
    explicit TvgForm(TComponent* AOwner);
    ~TvgForm() override;

    // Published
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FClientWidth, FClientHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FClientWidth, FClientHeight); }
    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientWidth(int Value) { SetBounds(FLeft, FTop, Value, FClientHeight); }
    void SetClientHeight(int Value) { SetBounds(FLeft, FTop, FClientWidth, Value); }
    void SetBounds(int ALeft, int ATop, int AClientWidth, int AClientHeight);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    int64_t Tag = 0;
    TNotifyEvent OnCreate, OnShow, OnHide;
    TCloseEvent OnClose;
    // The form's own key handling, before its content's: a key, or a typed character (Key 0), set
    // to 0 there goes no further.
    std::function<void(TPersistent* Sender, uint16_t& Key, char32_t& KeyChar, TShiftState Shift)> OnKeyDown;

    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }

    // A child surface of the parent form's window when set (a page in the main window).
    TvgForm* ParentForm() const { return FParentForm; }
    void SetParentForm(TvgForm* Value);
    // Per-pixel alpha over what lies beneath; takes effect when the window is made.
    bool Layered() const { return FLayered; }
    void SetLayered(bool Value) { FLayered = Value; }
    // Never takes the focus when shown (popups, hints).
    bool NoActivate = false;
    // The smallest client size a size grip drags the form to (0: no limit); a form that code made
    // smaller stops at its size when the drag began.
    int MinWidth = 0, MinHeight = 0;

    void Show();
    void Hide();
    bool Visible() const { return FVisible; }
    // Shows the form and runs a nested loop until its ModalResult is set (by code, by Close, by a
    // button) and its close is not refused, or until the program quits (then mrCancel).
    int ShowModal();
    bool Modal() const { return FModal; }
    // Closes as OnClose decides: caHide hides, caFree frees after the current event, caMinimize
    // minimises, caNone keeps the form; a modal form gets mrCancel and its loop closes it.
    void Close();
    // Frees the form once the current event has been handled.
    void Release();

    // The window once shown; nullptr before, and always without a display.
    TWindow* Window() const { return FWindow.get(); }
    // What is drawn in the window and receives its input (the scene window).
    void SetContent(IWindowClient* Value);
    IWindowClient* Content() const { return FContent; }

    // The application's messages; the base handles none.
    virtual void Dispatch(TvgMessage& Message) { (void)Message; }

    TBind BindEvent(std::string_view Name, const std::any& Handler, bool Apply) override;

    // Reads <forms folder>/<ClassName>.vgform into this form and binds it; EFormError.
    void LoadLayout();
    std::string LayoutFile() const;

    // The first form found walking the owner chain up from a component (itself included).
    static TvgForm* FormOf(TComponent* AComponent);

protected:
    // Called by a form class's constructor: the object named Name is bound to Member, which must
    // be of class T or one derived from it.
    template <class T>
    void BindMember(const std::string& Name, T*& Member) {
        FMembers.push_back({Name, T::StaticClassInfo().Name(), [&Member](TComponent* c) {
                                T* t = dynamic_cast<T*>(c);
                                if (t) Member = t;
                                return t != nullptr;
                            }});
    }
    // For VG_BOUND: binds Member by Name and gives its starting value (none until the layout is read).
    template <class T>
    T* BoundMember(const char* Name, T*& Member) {
        BindMember(Name, Member);
        return nullptr;
    }
    // Handler table entries: a name the text may use and the member function it stands for.
    template <class F>
    void BindHandler(const std::string& Name, void (F::*Fn)(TPersistent*)) {
        F* self = static_cast<F*>(this);
        FHandlers[Name] = TNotifyEvent([self, Fn](TPersistent* s) { (self->*Fn)(s); });
    }
    template <class F>
    void BindHandler(const std::string& Name, void (F::*Fn)(TPersistent*, TCloseAction&)) {
        F* self = static_cast<F*>(this);
        FHandlers[Name] = TCloseEvent([self, Fn](TPersistent* s, TCloseAction& a) { (self->*Fn)(s, a); });
    }
    virtual void DoClose(TCloseAction& Action);
    void Loaded() override;

private:
    struct MemberBinding {
        std::string Name, ClassName;
        std::function<bool(TComponent*)> Bind;
    };
    void CreateWindowNow();
    void DestroyWindowNow();
    TvgForm* OwnerForm() const;
    // IWindowClient: the window's requests go to the content.
    void Paint(const TWinRect& r) override;
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseMove(TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
    bool MouseWheel(TShiftState s, int d, int x, int y) override;
    void MouseLeave() override;
    void KeyDown(uint16_t k, TShiftState s) override;
    void KeyRepeat(uint16_t k, TShiftState s) override;
    void KeyUp(uint16_t k, TShiftState s) override;
    void KeyChar(char32_t c, TShiftState s) override;
    void TextInput(const std::string& t) override;
    void DropFiles(const std::vector<std::string>& files, int x, int y) override;
    void DropText(const std::string& t, int x, int y) override;
    bool HintShow(int x, int y, std::string& hint, TWinRect& cursorRect) override;
    void FocusChanged(bool f) override;
    void Moved(int l, int t) override;
    void Resized(int w, int h) override;
    void CloseRequested() override;

    std::string FCaption;
    int FLeft = 0, FTop = 0, FClientWidth = 320, FClientHeight = 240;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TFormStyle FFormStyle = fsNormal;
    TPosition FPosition = poDesigned;
    int FModalResult = mrNone;
    bool FModal = false;
    bool FVisible = false;
    bool FLayered = false;
    bool FReleased = false;
    TvgForm* FParentForm = nullptr;
    std::vector<TvgForm*> FChildForms;
    IWindowClient* FContent = nullptr;
    IvgFormContent* FFormContent = nullptr;  // FContent when it wants to know the window
    std::unique_ptr<TWindow> FWindow;
    std::vector<MemberBinding> FMembers;
    std::map<std::string, std::any, std::less<>> FHandlers;
};

// ---- form classes and live forms

using TvgFormFactory = std::function<TvgForm*(TComponent* AOwner)>;
void RegisterFormClass(const std::string& ClassName, TvgFormFactory Factory);
template <class T>
void RegisterFormClass() {
    RegisterFormClass(T::StaticClassInfo().Name(), [](TComponent* o) -> TvgForm* { return new T(o); });
}
bool IsFormClassRegistered(std::string_view ClassName);
// Makes a form of a registered class, reads and binds its layout and fires OnCreate; EFormError
// (and nothing left behind) when the class is unknown or its layout unusable.
TvgForm* CreateForm(const std::string& ClassName, TComponent* AOwner);
template <class T>
T* CreateForm(TComponent* AOwner) {
    return static_cast<T*>(CreateForm(T::StaticClassInfo().Name(), AOwner));
}

// Every form alive, in creation order.
const std::vector<TvgForm*>& LiveForms();
// Sends the message to every live form, in creation order.
void BroadcastToForms(TvgMessage& Message);

// Where layouts are read from; the "forms" folder beside the program unless set.
std::string FormsFolder();
void SetFormsFolder(const std::string& Folder);  // empty restores the default
