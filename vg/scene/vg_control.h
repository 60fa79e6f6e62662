#pragma once
// TvgControl: a visual object that draws nothing itself but clones a named style object as its
// first child and binds its state to named parts of it; plus the binding source that mirrors one
// control's value into others, the link to an action, the root background and the content
// container of scroll boxes.
#include <memory>
#include <string>
#include <vector>

#include "vg_visual.h"

class TvgBrush;
class TvgAction;
class TvgControlActionLink;

enum THelpType { htKeyword, htContext };
using THelpContext = int32_t;

class TvgControl : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgControl(TComponent* AOwner);
    ~TvgControl() override;

    // ---- style
    const std::string& Resource() const { return FResource; }
    void SetResource(const std::string& Value);
    TvgObject* ResourceLink() const { return FResourceLink; }
    bool NeedResource() const { return FNeedResource; }
    // Restyles on this thread (UpdateResource) leave a control that has no looks yet without them
    // while a scope lives: it takes them when first painted, focused or asked for a part or a
    // binding (a page built but never shown holds no copies of its styles). A control with an
    // OnApplyResource handler takes them at once.
    class TLooksLater {
    public:
        explicit TLooksLater(bool Active);
        ~TLooksLater();
        TLooksLater(const TLooksLater&) = delete;
        TLooksLater& operator=(const TLooksLater&) = delete;

    private:
        bool FSaved;
    };
    // Whether a restyle left the control's looks for later; TakeLooksLeft takes them now.
    bool LooksLeft() const { return FLooksLeft; }
    void TakeLooksLeft();
    // How many controls of this thread wait for their looks so.
    static int LooksLeftCount();
    // Drops the control's looks; it takes them again when it is next painted or focused.
    void ReleaseResource();
    // The same, handing the looks to the caller (no parent, no owner) instead of freeing them, so
    // that another control of the same style can take them with ApplyResourceFrom instead of a new
    // copy; nullptr when the control has none.
    TvgObject* TakeResourceLink();
    // Takes looks that TakeResourceLink gave, as ApplyResource takes a new copy of its style.
    void ApplyResourceFrom(TvgObject* Look);
    void ApplyResource() override;
    void UpdateResource() override;
    TvgObject* FindResource(const std::string& AResource) override;
    // The class-derived style name of a class name: "TvgButton" gives "Buttonstyle".
    static std::string StyleNameOf(const std::string& AClassName);
    // Steps 1-6 of the look-up: a new clone owned by the control, or nullptr (the design menu
    // copies styles into a scene's style container with it).
    TvgObject* FindStyleResource();

    // ---- binding source
    TvgControl* BindingSource() const { return FBindingSource; }
    void SetBindingSource(TvgControl* Value);
    void UpdateBindingObjects();
    const std::vector<TvgControl*>* BindingObjects() const { return FBindingObjects.get(); }
    bool AutoTranslate() const { return FAutoTranslate; }
    void SetAutoTranslate(bool Value) { FAutoTranslate = Value; }

    // ---- actions and help
    TvgAction* Action() { return GetAction(); }
    void SetAction(TvgAction* Value);
    TvgControlActionLink* ActionLink() const { return FActionLink.get(); }
    virtual TvgAction* GetAction();
    virtual void ActionChanged(TvgAction* Sender, bool CheckDefaults);
    virtual void InitiateAction();
    THelpType HelpType() const { return FHelpType; }
    void SetHelpType(THelpType Value) { FHelpType = Value; }
    const std::string& HelpKeyword() const { return FHelpKeyword; }
    void SetHelpKeyword(const std::string& Value);
    THelpContext HelpContext() const { return FHelpContext; }
    void SetHelpContext(THelpContext Value);

    // The text of a text control. Controls without a text keep these answers; the text controls
    // fill them so that an action's caption reaches their text.
    virtual bool IsTextControl() const { return false; }
    virtual std::string GetText() const { return {}; }
    virtual void SetText(const std::string&) {}

    // ---- overrides
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void SetData(const TVariant&) override {}
    void EnterFocus() override;
    void BeforePaint() override;
    void Paint() override {}
    void DeleteChildren() override;

protected:
    void ChildRemoving(TvgObject* AObject) override;
    virtual void ApplyStyleParts();
    virtual void FreeStyleParts() {}

private:
    void AddBindingObject(TvgControl* AControl);
    void RemoveBindingObject(TvgControl* AControl);
    void DoActionChange(TvgAction* Sender);
    void TakeLook(TvgObject* clone);

    void SetLooksLeft(bool Value);

    TvgObject* FResourceLink = nullptr;
    bool FNeedResource = true;
    bool FLooksLeft = false;
    std::unique_ptr<std::vector<TvgControl*>> FBindingObjects;
    TvgControl* FBindingSource = nullptr;
    bool FAutoTranslate = false;
    std::unique_ptr<TvgControlActionLink> FActionLink;
    THelpType FHelpType = htContext;
    std::string FHelpKeyword;
    THelpContext FHelpContext = 0;
    // A style name, shared by controls given the same one one after another (a list's thousands of
    // rows): one copy on the heap, not one a control.
    class TSharedName {
    public:
        bool empty() const { return !p_; }
        operator const std::string&() const { return p_ ? *p_ : None(); }
        bool operator==(const std::string& s) const { return static_cast<const std::string&>(*this) == s; }
        void Set(const std::string& Value);

    private:
        static const std::string& None();
        std::shared_ptr<const std::string> p_;
    };
    TSharedName FResource;

    friend class TvgControlActionLink;
};

// The root of every form's scene: a control whose fill, when set, stands in for its style.
class TvgBackground : public TvgControl {
    VG_DECLARE_CLASS
public:
    explicit TvgBackground(TComponent* AOwner);
    ~TvgBackground() override;
    TvgBrush* Fill() const { return FFill.get(); }
    void SetFill(const TvgBrush& Value);
    void Paint() override;
    bool PaintsChild(TvgVisualObject* AChild) override;

protected:
    virtual void FillChanged(TPersistent* Sender);

private:
    std::unique_ptr<TvgBrush> FFill;
};

// What a scroll box scrolls: its children are streamed as the owner's (the object tree does
// that), and a new layout of them tells the owner.
class TvgContent : public TvgVisualObject {
    VG_DECLARE_CLASS
public:
    explicit TvgContent(TComponent* AOwner) : TvgVisualObject(AOwner) {}
    void Realign() override;
    void Paint() override {}

private:
    bool FParentAligning = false;
};

// The classes of controls, actions, style resources and the design objects, and those a style
// is drawn with (visual objects, shapes, texts, effects, animations); run once, any time.
void vgRegisterControlClasses();
