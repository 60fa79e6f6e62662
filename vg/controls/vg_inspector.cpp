#include "vg_inspector.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "EventLoop.h"
#include "NumberLocale.h"
#include "vg_bitmap.h"
#include "vg_bitmapeditor.h"
#include "vg_brush.h"
#include "vg_brushdesign.h"
#include "vg_buttons.h"
#include "vg_colortext.h"
#include "vg_designer.h"
#include "vg_font.h"
#include "vg_fontdialog.h"
#include "vg_form.h"
#include "vg_messagepopup.h"
#include "vg_path.h"
#include "vg_pathdesigner.h"
#include "vg_popupbox.h"
#include "vg_registry.h"
#include "vg_strings.h"
#include "vg_text_controls.h"
#include "vg_textbox.h"

namespace {

// Deeper than any real chain of owned sub-objects; a class that owned itself would stop here.
constexpr int kMaxDepth = 8;

// Colours are text properties named so ("Color", "ShadowColor", ...).
bool IsColorName(const std::string& Name) { return Name.size() >= 5 && Name.compare(Name.size() - 5, 5, "Color") == 0; }

std::string Trimmed(const std::string& S) {
    const size_t b = S.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const size_t e = S.find_last_not_of(" \t");
    return S.substr(b, e - b + 1);
}

int64_t ParseInteger(const std::string& Text) {
    const std::string t = Trimmed(Text);
    int64_t v = 0;
    const char* end = t.data() + t.size();
    const char* first = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    auto [p, ec] = std::from_chars(first, end, v);
    if (t.empty() || ec != std::errc() || p != end) throw EConvertError("'" + Text + "' is not a valid integer value");
    return v;
}

double ParseFloat(const std::string& Text) {
    double v = 0;
    if (ParseLocaleNumber(Text, UserDecimalSeparator(), v) && std::isfinite(v)) return v;
    // A point always reads, and so does a comma where the user writes with a point.
    std::string t = Trimmed(Text);
    if (t.find('.') == std::string::npos) std::replace(t.begin(), t.end(), ',', '.');
    const char* end = t.data() + t.size();
    const char* first = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    auto [p, ec] = std::from_chars(first, end, v);
    if (t.empty() || ec != std::errc() || p != end || !std::isfinite(v))
        throw EConvertError("'" + Text + "' is not a valid floating point value");
    return v;
}

bool IsEditedClass(TPersistent* O) {
    return dynamic_cast<TvgGradient*>(O) || dynamic_cast<TvgBrush*>(O) || dynamic_cast<TvgBitmap*>(O) ||
           dynamic_cast<TvgPathData*>(O) || dynamic_cast<TvgFont*>(O);
}

// A published value or event of a row; one of the two is set.
struct TRowMember {
    const TPropInfo* Prop = nullptr;
    const TEventInfo* Event = nullptr;
};

TRowMember MemberOf(TPersistent* Instance, const std::string& Name) {
    TRowMember m;
    if (!Instance) return m;
    m.Prop = Instance->ClassInfo().FindProperty(Name);
    if (!m.Prop) m.Event = Instance->ClassInfo().FindEvent(Name);
    return m;
}

std::string ObjectText(TPersistent* O) {
    if (!O) return {};
    if (auto* v = dynamic_cast<TvgObject*>(O)) return v->Name().empty() ? v->ResourceName() : v->Name();
    if (auto* c = dynamic_cast<TComponent*>(O); c && !c->Name().empty()) return c->Name();
    return O->ClassName();
}

// The value text of a property as the rows show it.
std::string ValueText(TPersistent& Instance, const TPropInfo& P) {
    switch (P.Kind) {
    case TPropKind::Integer: return P.Get ? std::to_string(P.Get(Instance).ToInt()) : std::string();
    case TPropKind::Float: return P.Get ? vgInspectorFloatText(P.Get(Instance).ToFloat()) : std::string();
    case TPropKind::Boolean: return P.Get ? (P.Get(Instance).ToBool() ? "True" : "False") : std::string();
    case TPropKind::Enumeration: return P.Get && P.Enum ? P.Enum->NameOf(P.Get(Instance).ToInt()) : std::string();
    case TPropKind::Set: return P.Get && P.Enum ? SetToString(*P.Enum, P.Get(Instance).ToInt()) : std::string();
    case TPropKind::String: return P.Get ? P.Get(Instance).ToString() : std::string();
    case TPropKind::Class:
    case TPropKind::Reference: return P.GetObject ? ObjectText(P.GetObject(Instance)) : std::string();
    }
    return {};
}

// The names an enumeration row offers, from the lowest ordinal to the highest.
std::vector<std::string> EnumNames(const TPropInfo& P) {
    if (P.Kind == TPropKind::Boolean) return {"False", "True"};
    return P.Enum ? P.Enum->Names : std::vector<std::string>{};
}

}  // namespace

std::string vgInspectorFloatText(double Value) { return vgInspectorFloatText(Value, UserDecimalSeparator()); }

std::string vgInspectorFloatText(double Value, std::string_view Sep) {
    if (!std::isfinite(Value)) return Value != Value ? "NAN" : (Value > 0 ? "INF" : "-INF");
    std::string s = FormatFixed(Value, 3, ".");
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    if (const size_t dot = s.find('.'); dot != std::string::npos) s.replace(dot, 1, Sep);
    return s;
}

TvgInspectorEditors& vgInspectorEditors() {
    static TvgInspectorEditors editors = [] {
        TvgInspectorEditors e;
        e.Brush = [](TvgBrush* B, TComponent* Selected) { ShowBrushDesigner(B, Selected); };
        e.Gradient = [](TvgGradient* G) { EditGradient(*G); };
        e.PathData = [](TvgPathData* P, TComponent* Owner) { vgEditPathData(*P, Owner); };
        e.Bitmap = [](TvgBitmap* B) {
            // Held in the program-wide reference while it is shown, so others can reach it.
            auto editor = std::make_unique<TvgBitmapEditor>(nullptr);
            vgBitmapEditor = editor.get();
            editor->AssignFromBitmap(B);
            const int result = editor->ShowModal();
            if (result == mrOk) editor->AssignToBitmap(B);
            vgBitmapEditor = nullptr;
        };
        e.Font = [](TvgFont* F) { vgExecuteFontDialog(*F); };
        return e;
    }();
    return editors;
}

// ---------------------------------------------------------------- class

const TClassInfo& TvgInspector::StaticClassInfo() {
    static const TClassInfo info = [] {
        using C = TvgInspector;
        TClassInfo c("TvgInspector", &TvgTreeView::StaticClassInfo(), TComponent::Factory<C>());
        c.AddObject<C>("DisabledProperties",
                       [](C& o) { return static_cast<TPersistent*>(o.FDisabledProperties.get()); });
        c.AddReference<C>(
            "SelectedObject", [](const C& o) { return static_cast<TPersistent*>(o.FSelectedObject); },
            [](C& o, TPersistent* v) { o.SetSelectedObject(dynamic_cast<TComponent*>(v)); });
        c.AddProperty<C>(
            "ShowProperties", TPropKind::Boolean, [](const C& o) { return o.FShowProperties; },
            [](C& o, const TVariant& v) { o.SetShowProperties(v.ToBool()); }, true);
        c.AddProperty<C>(
            "ShowEvents", TPropKind::Boolean, [](const C& o) { return o.FShowEvents; },
            [](C& o, const TVariant& v) { o.SetShowEvents(v.ToBool()); }, false);
        c.AddEvent<C>("OnChangeProperty", "TvgOnChangeProperty", &C::OnChangeProperty);
        return c;
    }();
    return info;
}

template <class T>
T* TvgInspector::MakeEditor() {
    auto* e = new T(this);
    e->SetResourceName("inspectorEditor");
    e->TagString = "self";  // a direct child of the inspector, not of its scrolled content
    e->SetDisableFocusEffect(true);
    e->SetStored(false);
    e->SetParent(this);
    e->SetVisible(false);
    e->Position()->SetX(2000);
    return e;
}

TvgInspector::TvgInspector(TComponent* AOwner)
    : TvgTreeView(AOwner),
      FDisabledProperties(std::make_unique<TvgWideStringList>()) {
    SetResource("treeviewstyle");
    SetHideSelectionUnfocused(false);
    FEditButton = MakeEditor<TvgButton>();
    FEditButton->OnClick = [this](TPersistent* s) { EditorChange(s); };
    FEditBox = MakeEditor<TvgTextBox>();
    FEditBox->Padding()->SetRect(vgRect(0, 0, 0, 0));
    FEditBox->OnChange = [this](TPersistent* s) { EditorChange(s); };
    FComboBox = MakeEditor<TvgPopupBox>();
    FComboBox->SetTextAlign(vgTextAlignNear);
    FComboBox->OnChange = [this](TPersistent* s) { EditorChange(s); };
}

TvgInspector::~TvgInspector() {
    if (FSelectedObject) FSelectedObject->RemoveFreeNotification(this);
    FSelectedObject = nullptr;
    // The editors' handlers must not reach a half-destroyed inspector.
    FEditBox->OnChange = nullptr;
    FComboBox->OnChange = nullptr;
    FEditButton->OnClick = nullptr;
}

// ---------------------------------------------------------------- properties

void TvgInspector::SetSelectedObject(TComponent* Value) {
    if (Value == FSelectedObject) return;
    CommitVisibleEditor();
    if (FSelectedObject) FSelectedObject->RemoveFreeNotification(this);
    FSelectedObject = Value;
    if (FSelectedObject) FSelectedObject->FreeNotification(this);
    Rebuild();
    ShowEditor();
}

void TvgInspector::SetDisabledProperties(const TvgWideStringList& Value) { FDisabledProperties->Assign(Value); }

// A value being typed is committed before its row goes away with the old rows.
void TvgInspector::SetShowProperties(bool Value) {
    if (FShowProperties == Value) return;
    CommitVisibleEditor();
    FShowProperties = Value;
    Rebuild();
}

void TvgInspector::SetShowEvents(bool Value) {
    if (FShowEvents == Value) return;
    CommitVisibleEditor();
    FShowEvents = Value;
    Rebuild();
}

void TvgInspector::Notification(TComponent* AComponent, TOperation Operation) {
    TvgTreeView::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FSelectedObject) {
        // The object is going: nothing may be committed into it any more.
        FEditBox->SetVisible(false);
        FComboBox->SetVisible(false);
        FEditButton->SetVisible(false);
        FSelectedObject = nullptr;
        Rebuild();
        ShowEditor();
    }
}

// ---------------------------------------------------------------- rows

void TvgInspector::Rebuild() {
    BeginUpdate();
    try {
        // The rows they covered go, and no row is selected afterwards: an editor left shown
        // would stand over whatever row takes its place.
        for (TvgControl* e : {static_cast<TvgControl*>(FEditBox), static_cast<TvgControl*>(FComboBox),
                              static_cast<TvgControl*>(FEditButton)}) {
            e->TagObject = nullptr;
            e->SetVisible(false);
        }
        Clear();
        if (FSelectedObject) AddProperties(this, FSelectedObject, 0);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TvgTreeViewItem* TvgInspector::AddRow(TvgObject* Parent, TPersistent* Instance, const std::string& Name,
                                      const std::string& Value) {
    auto* row = new TvgTreeViewItem(this);
    row->SetLocked(true);
    row->SetStored(false);
    row->SetText(Name);
    row->TagObject = Instance;
    row->TagString = Name;
    Parent->AddObject(row);
    auto* label = new TvgLabel(this);
    label->SetResourceName("inspectorEditor");
    label->SetLocked(true);
    label->SetStored(false);
    label->SetParent(row);
    label->SetBounds(Width() / 2, 0, Width(), row->Height() + 2);
    label->SetTextAlign(vgTextAlignNear);
    label->SetWordWrap(false);
    label->SetText(Value);
    return row;
}

TvgLabel* TvgInspector::ValueLabel(TvgTreeViewItem* Row) {
    if (!Row) return nullptr;
    for (int i = 0; i < Row->ChildrenCount(); ++i)
        if (auto* l = dynamic_cast<TvgLabel*>(Row->GetChild(i)); l && l->ResourceName() == "inspectorEditor") return l;
    return nullptr;
}

void TvgInspector::AddProperties(TvgObject* Parent, TPersistent* Instance, int Depth) {
    if (!Instance || Depth > kMaxDepth) return;
    struct TEntry {
        std::string Name;
        const TPropInfo* Prop;
        const TEventInfo* Event;
    };
    std::vector<TEntry> entries;
    const TClassInfo& cls = Instance->ClassInfo();
    for (const TPropInfo* p : cls.Properties())
        if (cls.FindProperty(p->Name) == p) entries.push_back({p->Name, p, nullptr});  // a redeclared one once
    for (const TEventInfo* e : cls.Events())
        if (cls.FindEvent(e->Name) == e) entries.push_back({e->Name, nullptr, e});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TEntry& a, const TEntry& b) { return vgCompareWideText(a.Name, b.Name, false) < 0; });
    for (const TEntry& e : entries) {
        if (FDisabledProperties->IndexOf(e.Name) >= 0) continue;
        if (e.Event) {
            // Events of nested objects are never listed.
            if (!FShowEvents || Instance != FSelectedObject || !e.Event->SetMethod) continue;
            AddRow(Parent, Instance, e.Name, "");
            continue;
        }
        const TPropInfo& p = *e.Prop;
        if (!p.Writable() || !FShowProperties) continue;
        TvgTreeViewItem* row = AddRow(Parent, Instance, e.Name, ValueText(*Instance, p));
        if (p.Kind == TPropKind::Class && p.GetObject) {
            TPersistent* sub = p.GetObject(*Instance);
            if (sub && !dynamic_cast<TvgObject*>(sub)) {
                row->SetIsExpanded(false);
                AddProperties(row, sub, Depth + 1);
            }
        }
    }
}

TvgTreeViewItem* TvgInspector::RowOf(const std::string& Path) const {
    TvgObject* parent = Content();
    TvgTreeViewItem* found = nullptr;
    size_t start = 0;
    while (parent && start <= Path.size()) {
        const size_t dot = Path.find('.', start);
        const std::string part = Path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        found = nullptr;
        for (int i = 0; i < parent->ChildrenCount(); ++i)
            if (auto* it = dynamic_cast<TvgTreeViewItem*>(parent->GetChild(i)); it && vgSameText(it->TagString, part)) {
                found = it;
                break;
            }
        if (!found || dot == std::string::npos) return found;
        parent = found;
        start = dot + 1;
    }
    return nullptr;
}

// ---------------------------------------------------------------- editors

TvgControl* TvgInspector::ActiveEditor() const {
    if (FComboBox->Visible()) return FComboBox;
    if (FEditBox->Visible()) return FEditBox;
    return FEditButton;
}

void TvgInspector::CommitVisibleEditor() {
    TvgControl* e = ActiveEditor();
    if (e->Visible() && e != FEditButton) EditorChange(e);
}

void TvgInspector::SetSelected(TvgTreeViewItem* Value) {
    if (Value == Selected()) return;
    CommitVisibleEditor();
    TvgTreeView::SetSelected(Value);
    ShowEditor();
}

void TvgInspector::ShowEditor() {
    FEditBox->SetVisible(false);
    FComboBox->SetVisible(false);
    FEditButton->SetVisible(false);
    TvgTreeViewItem* row = Selected();
    if (!row || !row->TagObject) return;
    TPersistent* instance = row->TagObject;
    const TRowMember m = MemberOf(instance, row->TagString);
    if (!m.Prop && !m.Event) return;
    for (TvgControl* e : {static_cast<TvgControl*>(FEditBox), static_cast<TvgControl*>(FComboBox),
                          static_cast<TvgControl*>(FEditButton)})
        if (auto* covered = dynamic_cast<TvgVisualObject*>(e->TagObject)) covered->SetVisible(true);

    TvgControl* editor = nullptr;
    if (m.Event) {
        std::string name;
        if (GlobalDesigner && m.Event->GetMethod) name = GlobalDesigner->GetMethodName(m.Event->GetMethod(*instance));
        FEditBox->SetText(name);
        FEditBox->SelectAll();
        editor = FEditBox;
    } else {
        const TPropInfo& p = *m.Prop;
        switch (p.Kind) {
        case TPropKind::Integer:
        case TPropKind::Float:
            FEditBox->SetText(ValueText(*instance, p));
            editor = FEditBox;
            break;
        case TPropKind::String:
            FEditBox->SetText(ValueText(*instance, p));
            FEditBox->SelectAll();
            editor = FEditBox;
            break;
        case TPropKind::Enumeration:
        case TPropKind::Boolean: {
            // Refilling and the two index changes notify: the box is still hidden, so nothing is
            // written, but the change event reports the property.
            FComboBox->Items().Clear();
            for (const std::string& n : EnumNames(p)) FComboBox->Items().Add(n);
            FComboBox->SetItemIndex(-1);
            const int64_t v =
                p.Get ? (p.Kind == TPropKind::Boolean ? int64_t(p.Get(*instance).ToBool()) : p.Get(*instance).ToInt())
                      : -1;
            if (v >= 0 && v < FComboBox->Items().Count()) FComboBox->SetItemIndex(int(v));
            editor = FComboBox;
            break;
        }
        case TPropKind::Class:
        case TPropKind::Reference:
            if (p.GetObject && IsEditedClass(p.GetObject(*instance))) {
                FEditButton->SetText("Edit...");
                editor = FEditButton;
            }
            break;
        case TPropKind::Set:
            FEditBox->SetText(ValueText(*instance, p));
            editor = FEditBox;
            break;
        }
    }
    if (!editor) return;
    editor->SetVisible(true);
    editor->SetLocked(true);
    editor->SetStored(false);
    TvgLabel* label = ValueLabel(row);
    editor->TagObject = label;
    if (label) label->SetVisible(false);
    UpdateEditorBounds();
    if (editor->Visible()) editor->SetFocus();
}

void TvgInspector::UpdateEditorBounds() {
    TvgControl* editor = ActiveEditor();
    TvgTreeViewItem* row = Selected();
    if (!editor || !row || !ContentLayout() || !Content()) return;
    TvgRect r = GetItemRect(row);
    const TvgPoint tl = AbsoluteToLocal(Content()->LocalToAbsolute(vgPoint(r.Left, r.Top)));
    const TvgPoint br = AbsoluteToLocal(Content()->LocalToAbsolute(vgPoint(r.Right, r.Bottom)));
    r = vgRect(tl.X, tl.Y, br.X, br.Y);
    const float indent = row->Level() * row->Height();
    const float h = row->Height();
    const float w = ContentLayout()->Width() - Width() / 2 - Content()->Position()->X() +
                    ContentLayout()->Position()->X() - indent - 1;
    editor->SetBounds(indent + Width() / 2, r.Top + 1, w, h - 2);
    const float top = editor->Position()->Y();
    editor->SetOpacity(top < 0 || top + editor->Height() > Height() ? 0.f : 1.f);
}

void TvgInspector::VScrollChange(TPersistent* Sender) {
    TvgTreeView::VScrollChange(Sender);
    UpdateEditorBounds();
}

void TvgInspector::Realign() {
    TvgTreeView::Realign();
    const bool built = FEditButton && FEditBox && FComboBox;  // the constructor realigns too
    if (built && ActiveEditor()->Visible()) UpdateEditorBounds();
}

void TvgInspector::CommitText(TvgTreeViewItem* Row, TPersistent* Instance, const std::string& Name) {
    const TRowMember m = MemberOf(Instance, Name);
    TvgLabel* label = ValueLabel(Row);
    const std::string text = FEditBox->Text();
    if (m.Event) {
        // Handlers come from a designer only; without one the box commits nothing.
        if (!GlobalDesigner || !m.Event->SetMethod) return;
        TNotifyEvent method = GlobalDesigner->AddMethod(text);
        m.Event->SetMethod(*Instance, method);
        if (method && label) label->SetText(text);
        return;
    }
    if (!m.Prop) return;
    const TPropInfo& p = *m.Prop;
    switch (p.Kind) {
    case TPropKind::Integer: SetPropValue(*Instance, Name, TVariant(ParseInteger(text))); break;
    case TPropKind::Float: SetPropValue(*Instance, Name, TVariant(ParseFloat(text))); break;
    case TPropKind::Enumeration: {
        const int i = p.Enum ? p.Enum->IndexOf(Trimmed(text)) : -1;
        const int64_t v = i >= 0 ? i : ParseInteger(text);
        if (!p.Enum || v < 0 || v >= int64_t(p.Enum->Names.size()))
            throw EConvertError("'" + text + "' is out of the range of " + (p.Enum ? p.Enum->TypeName : Name));
        SetPropValue(*Instance, Name, TVariant(v));
        break;
    }
    case TPropKind::Class:
    case TPropKind::Reference: return;
    default:
        if (IsColorName(Name)) {
            // A colour row takes only a colour: other text is refused and the value stays.
            const std::optional<TvgColor> c = vgTryStrToColor(text);
            if (!c) throw EConvertError("'" + text + "' is not a colour");
            SetPropValue(*Instance, Name, TVariant(vgColorToStr(*c)));
            break;
        }
        SetPropValue(*Instance, Name, TVariant(text));
        break;
    }
    // The value as the object took it (a setter may clamp it).
    if (label) label->SetText(ValueText(*Instance, p));
}

void TvgInspector::EditorChange(TPersistent* Sender) {
    if (UpdateCounter() > 0 || FTellingRefusal) return;
    TvgTreeViewItem* row = Selected();
    if (!row || !row->TagObject) return;
    TPersistent* instance = row->TagObject;
    const std::string name = row->TagString;
    FLastError.clear();
    try {
        if (Sender == FEditButton && FEditButton->Visible()) {
            const TRowMember m = MemberOf(instance, name);
            if (m.Prop && m.Prop->GetObject) Edit(m.Prop->GetObject(*instance));
            if (!FLastError.empty()) return;  // no editor for it here
        } else if (Sender == FEditBox && FEditBox->Visible()) {
            CommitText(row, instance, name);
        } else if (Sender == FComboBox && FComboBox->Visible()) {
            const TRowMember m = MemberOf(instance, name);
            if (m.Prop) {
                const int i = FComboBox->ItemIndex();
                if (i < 0 || i >= int(EnumNames(*m.Prop).size()))
                    throw EConvertError("No value of " + name + " is chosen");
                if (m.Prop->Kind == TPropKind::Boolean)
                    SetPropValue(*instance, name, TVariant(i != 0));
                else
                    SetPropValue(*instance, name, TVariant(int64_t(i)));
                if (TvgLabel* label = ValueLabel(row)) label->SetText(FComboBox->Text());
            }
        }
    } catch (const std::exception& e) {
        Refused(Sender, name, e.what());
        return;
    }
    if (OnChangeProperty) OnChangeProperty(this, name);
}

void TvgInspector::Refused(TPersistent* Sender, const std::string& Name, const std::string& Why) {
    // The property and its label keep their values; the box shows the value again, so that
    // leaving it does not offer the refused text once more.
    FLastError = Why;
    TvgTreeViewItem* row = Selected();
    if (Sender == FEditBox && row) {
        const TRowMember m = MemberOf(row->TagObject, Name);
        if (m.Prop) FEditBox->SetText(ValueText(*row->TagObject, *m.Prop));
    }
    // Told in a message where one can be shown; the box loses its focus to it meanwhile.
    if (!vgMessagePopupHost() || !Scene() || !TEventLoop::Instance().Windows()) return;
    struct Telling {
        bool& flag;
        explicit Telling(bool& f) : flag(f) { flag = true; }
        ~Telling() { flag = false; }
    } telling(FTellingRefusal);
    ShowMessagePopup("Inspector", Name + ": " + Why, vgMessageError, vgMessageButtons({vgButtonOK}), Scene());
}

void TvgInspector::Edit(TPersistent* Value) {
    TvgInspectorEditors& editors = vgInspectorEditors();
    TComponent* selected = FSelectedObject;
    auto refused = [this](const char* what) { FLastError = std::string("No ") + what + " is available"; };
    if (auto* brush = dynamic_cast<TvgBrush*>(Value)) {
        editors.Brush ? editors.Brush(brush, selected) : refused("brush designer");
    } else if (auto* gradient = dynamic_cast<TvgGradient*>(Value)) {
        editors.Gradient ? editors.Gradient(gradient) : refused("gradient editor");
    } else if (auto* bitmap = dynamic_cast<TvgBitmap*>(Value)) {
        editors.Bitmap ? editors.Bitmap(bitmap) : refused("bitmap editor");
    } else if (auto* path = dynamic_cast<TvgPathData*>(Value)) {
        editors.PathData ? editors.PathData(path, this) : refused("path designer");
    } else if (auto* font = dynamic_cast<TvgFont*>(Value)) {
        editors.Font ? editors.Font(font) : refused("font dialog");
    }
}

// ---------------------------------------------------------------- keys

void TvgInspector::DialogKey(uint16_t& Key, TShiftState Shift) {
    TvgTreeView::DialogKey(Key, Shift);
    if (Key == 0 || GlobalCount() == 0 || !Selected() || !Scene()) return;
    TvgControl* active = ActiveEditor();
    if (Scene()->GetFocused() != active) return;
    const int index = Selected()->GlobalIndex();
    switch (Key) {
    case 35:  // End
        if (active == FEditBox) return;
        SetSelected(ItemByGlobalIndex(GlobalCount() - 1));
        break;
    case 36:  // Home
        if (active == FEditBox) return;
        SetSelected(ItemByGlobalIndex(0));
        break;
    case 38:  // Up
        if (index > 0) SetSelected(ItemByGlobalIndex(index - 1));
        break;
    case 40:  // Down
        if (index >= 0 && index + 1 < GlobalCount()) SetSelected(ItemByGlobalIndex(index + 1));
        break;
    case 107: Selected()->SetIsExpanded(true); break;   // numeric-pad +
    case 109: Selected()->SetIsExpanded(false); break;  // numeric-pad -
    default: return;
    }
    Key = 0;
}

// ---------------------------------------------------------------- registration

const std::vector<const TClassInfo*>& vgInspectorClasses() {
    static const std::vector<const TClassInfo*> classes{&TvgInspector::StaticClassInfo()};
    return classes;
}

void vgRegisterInspectorClasses() {
    vgRegisterTreeCalendarGridClasses();
    for (const TClassInfo* c : vgInspectorClasses()) RegisterClass(*c);
    static bool done = false;  // the palette list would otherwise grow with every call
    if (done) return;
    done = true;
    RegisterObjectClasses("Design", vgInspectorClasses());
}
