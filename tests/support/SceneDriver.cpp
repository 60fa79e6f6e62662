/*
 * Turns an object's name into real input and reads back what the scene shows. A name goes through
 * FindObject to At, which lets it pass only if it is shown and its centre lies inside the window's
 * client area; the click, move, key and text helpers all start from that point and return false
 * without sending anything when it fails. RingAndPress instead sends its keys through xdotool, so
 * it has to wait for the focus to follow. The reading side measures text, probes the scene's hit
 * test and takes pictures, painting what is still owed before it copies the scene's buffer.
 */
#include "SceneDriver.h"

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "EventLoop.h"
#include "vg_animation.h"
#include "vg_canvas.h"
#include "vg_control.h"
#include "vg_persistent.h"
#include "vg_text_image.h"

namespace gui {

namespace {

// The object itself is compared before its children, so when a name occurs twice on one branch the
// outer object wins, and among siblings the earlier branch does.
TvgObject* FindIn(TvgObject& o, const std::string& name)
{
    if (vgSameText(o.Name(), name))
        return &o;
    for (int i = 0; i < o.ChildrenCount(); ++i)
        if (TvgObject* c = o.GetChild(i))
            if (TvgObject* f = FindIn(*c, name))
                return f;
    return nullptr;
}

// A null object fails the cast and gives false, so a failed search needs no check of its own. True
// also means that the scene has a window, which lets the callers dereference scene.Window()
// unchecked.
bool At(TvgCustomScene& scene, TvgObject* object, int& x, int& y)
{
    auto* v = dynamic_cast<TvgVisualObject*>(object);
    return v && IsShown(*v) && CentreOf(scene, *v, x, y);
}

bool At(TvgCustomScene& scene, const std::string& name, int& x, int& y)
{
    return At(scene, FindObject(scene, name), x, y);
}

}  // namespace

TvgObject* FindObject(TvgCustomScene& scene, const std::string& name)
{
    for (int i = 0; i < scene.Count(); ++i)
        if (TvgObject* f = FindIn(*scene.Children(i), name))
            return f;
    return nullptr;
}

// x and y may already be written when the result is false, as for a centre that lies off the
// window; use them only after true.
bool CentreOf(TvgCustomScene& scene, TvgVisualObject& object, int& x, int& y)
{
    TWindow* w = scene.Window();
    if (!w)
        return false;
    const TvgRect r = object.AbsoluteRect();
    // Written as negated comparisons so that a NaN edge is refused along with an empty or inverted
    // rectangle.
    if (!(r.Right > r.Left) || !(r.Bottom > r.Top))
        return false;
    // Edges 10 and 21 have their middle at 15.5, floored to 15; with the scene at 100 in its
    // window, x becomes 115.
    x = scene.Left() + int(std::floor((r.Left + r.Right) / 2));
    y = scene.Top() + int(std::floor((r.Top + r.Bottom) / 2));
    return x >= 0 && y >= 0 && x < w->ClientWidth() && y < w->ClientHeight();
}

bool ClickObject(TvgCustomScene& scene, const std::string& name, TMouseButton button)
{
    int x = 0, y = 0;
    if (!At(scene, name, x, y))
        return false;
    Click(*scene.Window(), x, y, button);
    return true;
}

bool ClickObject(TvgCustomScene& scene, TvgObject* object, TMouseButton button)
{
    int x = 0, y = 0;
    if (!At(scene, object, x, y))
        return false;
    Click(*scene.Window(), x, y, button);
    return true;
}

bool MoveTo(TvgCustomScene& scene, const std::string& name)
{
    int x = 0, y = 0;
    if (!At(scene, name, x, y))
        return false;
    TEventLoop::Instance().Windows()->InjectMouseMove(*scene.Window(), x, y);
    Settle();
    return true;
}

bool KeyToObject(TvgCustomScene& scene, const std::string& name, uint16_t vkey, TShiftState shift)
{
    // The click comes first because the key is sent to the window, not to the object: it relies on
    // the click having moved the focus.
    if (!ClickObject(scene, name))
        return false;
    PressKey(*scene.Window(), vkey, shift);
    return true;
}

bool TypeInto(TvgCustomScene& scene, const std::string& name, const std::string& utf8)
{
    if (!ClickObject(scene, name))
        return false;
    TypeText(*scene.Window(), utf8);
    return true;
}

std::string TextOf(TvgObject& object)
{
    const TPropInfo* p = object.ClassInfo().FindProperty("Text");
    // A Text property that can't be read or isn't a string counts as no text.
    if (!p || !p->Get || p->Kind != TPropKind::String)
        return {};
    return p->Get(object).ToString();
}

std::vector<std::string> TextsUnder(TvgObject& object)
{
    std::vector<TvgObject*> all;
    object.AddObjectsToList(all);
    std::vector<std::string> texts;
    for (TvgObject* o : all)
        if (std::string t = TextOf(*o); !t.empty())
            texts.push_back(t);
    return texts;
}

namespace {

// Why a person could not take the object for what a click reaches; empty when they could.
std::string NotThere(TvgVisualObject& o)
{
    // Starts at the object and climbs, so the nearest hidden one is named: a visible button in a
    // hidden "Panel" gives "inside hidden Panel".
    for (TvgVisualObject* v = &o; v; v = dynamic_cast<TvgVisualObject*>(v->Parent()))
        if (!v->Visible())
            return v == &o ? "hidden" : "inside hidden " + v->Name();
    const TvgRect r = o.AbsoluteRect();
    if (r.Right - r.Left < 1 || r.Bottom - r.Top < 1)
        return "of no size";
    if (!o.AbsoluteEnabled())
        return "disabled";
    // A control can be visible and enabled while the element that draws it is hidden; it would
    // then take clicks with nothing on screen.
    if (auto* c = dynamic_cast<TvgControl*>(&o))
        if (auto* look = dynamic_cast<TvgVisualObject*>(c->ResourceLink()); look && !look->Visible())
            return "its look hidden";
    return {};
}

}  // namespace

std::vector<std::string> HitsOnNothingVisible(TvgCustomScene& scene, int step)
{
    struct Seen {
        std::string why;
        int points = 0, x = 0, y = 0;
    };
    std::map<TvgVisualObject*, Seen> seen;
    // The map is sorted by address, which changes from run to run; this list keeps the order in
    // which the grid first met the objects.
    std::vector<TvgVisualObject*> order;
    TvgObject* root = scene.Root();
    // Points sit in the middle of their cells: a step of 16 probes 8, 24, 40 and so on. The step
    // must be at least 1, or the loops never advance.
    for (int y = step / 2; y < scene.Height(); y += step)
        for (int x = step / 2; x < scene.Width(); x += step) {
            TvgVisualObject* o = scene.ObjectAtPoint(float(x), float(y));
            if (!o || o == root)
                continue;
            auto [it, fresh] = seen.try_emplace(o);
            // The reason is worked out once per object, at its first point; later points only
            // raise the count.
            if (fresh) {
                it->second = {NotThere(*o), 0, x, y};
                order.push_back(o);
            }
            ++it->second.points;
        }
    std::vector<std::string> faults;
    for (TvgVisualObject* o : order)
        if (const Seen& s = seen[o]; !s.why.empty())
            faults.push_back(o->Name() + " (" + o->ClassInfo().Name() + ") " + s.why + ": " + std::to_string(s.points) +
                             " points, the first at (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ")");
    return faults;
}

bool IsShown(TvgObject& object)
{
    auto* v = dynamic_cast<TvgVisualObject*>(&object);
    if (!v || !v->Visible() || !v->CheckParentVisible())
        return false;
    auto* scene = dynamic_cast<TvgCustomScene*>(object.Scene());
    return scene && scene->Window() && scene->Window()->Visible();
}

TvgRect InkOf(TvgText& text, TvgCanvas* canvas)
{
    if (!canvas)
        canvas = text.Canvas();
    if (!canvas)
        return {};
    // Measuring uses the canvas's current font, so the text's own is set first. The canvas keeps
    // it afterwards.
    canvas->Font().Assign(text.Font());
    const TvgRect local = text.LocalRect();
    TvgRect r = local;
    canvas->MeasureText(r, r, text.Text(), text.WordWrap(), text.HorzTextAlign(), text.VertTextAlign());
    // Unwrapped text is measured about the box's left edge.
    if (!text.WordWrap()) {
        // In a box from 0 to 100, centred text 40 wide is measured from -20 to 20 and moves by 50,
        // to 30 to 70.
        if (text.HorzTextAlign() == vgTextAlignCenter)
            vgOffsetRect(r, vgRectWidth(local) / 2, 0);
        // Here the same text is measured from -40 to 0 and moves by the full width, to 60 to 100.
        if (text.HorzTextAlign() == vgTextAlignFar)
            vgOffsetRect(r, vgRectWidth(local), 0);
    }
    const TvgPoint a = text.LocalToAbsolute({r.Left, r.Top}), b = text.LocalToAbsolute({r.Right, r.Bottom});
    return {a.X, a.Y, b.X, b.Y};
}

std::vector<std::string> ShippedModelNames(const std::string& language)
{
    std::ifstream in(std::string(JEK_SOURCE_DIR) + "/resources/Language/model-names.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    // The two attributes must stand next to each other in this order to match. Group 1 is the
    // language code, group 2 the name as written in the file, with any XML escapes left undecoded.
    static const std::regex value(R"re(value_language="(en-EN|it-IT)" value_string="([^"]*)")re");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), value); it != std::sregex_iterator(); ++it)
        if (language.empty() || (*it)[1] == language)
            names.push_back((*it)[2]);
    return names;
}

TPicture ScenePicture(TvgCustomScene& scene)
{
    PaintWhatIsOwed();
    TPicture p;
    TvgCanvas* c = scene.Canvas();
    if (!c || !c->BufferBits())
        return p;
    p.Width = c->Width();
    p.Height = c->Height();
    // The pixels are copied, so later painting doesn't alter the picture. Without a canvas or
    // buffer the picture is returned as it was created, which SaveScenePng tells by its width.
    p.Cells.assign(c->BufferBits(), c->BufferBits() + size_t(p.Width) * p.Height);
    return p;
}

bool SaveScenePng(TvgCustomScene& scene, const std::filesystem::path& file)
{
    const TPicture p = ScenePicture(scene);
    return p.Width > 0 && SavePng(p, file);
}

bool SaveWindowPng(TvgCustomScene& scene, const std::filesystem::path& file)
{
    TWindow* w = scene.Window();
    return w && SavePng(Composed(*w->TopLevel()), file);
}

bool AnimationsAtRest()
{
    // The clock stops itself when only held runs are left, and steps at the caret's pace when only
    // carets move.
    return !AniThread || !AniThread->Enabled() || AniThread->Interval() == TvgAniThread::kCaretInterval;
}

// Tab typed on the display until the ring is on the button, then the key: whether the ring got there.
bool RingAndPress(TvgCustomScene& scene, TvgVisualObject* button, const std::string& key)
{
    if (!button)
        return false;
    // The keyboard reaches the box's window (a window manager hands it over a moment later).
    if (TWindow* w = scene.Window())
        gui::WaitFor([w] { return w->TopLevel()->Focused(); }, 3000);
    gui::WaitFor([&] { return scene.GetFocused() != nullptr; }, 3000);  // the box puts the ring first
    // At most 16 tabs, so a button outside the tab order ends in false instead of an endless
    // round.
    for (int tabs = 0; tabs < 16 && scene.GetFocused() != button; ++tabs) {
        TvgVisualObject* was = scene.GetFocused();
        if (gui::Run("xdotool key Tab") != 0)
            return false;
        // xdotool returns before the key has been handled here; without this wait the loop would
        // read the old focus and tab past the button.
        gui::WaitFor([&] { return scene.GetFocused() != was; }, 3000);
    }
    if (scene.GetFocused() != button)
        return false;
    gui::RunFor(50);
    // True says the key was sent with the ring on the button, not that the button has acted on it.
    return gui::Run("xdotool key " + key) == 0;
}

std::string HintOnF1(TvgCustomScene& scene, TvgVisualObject& object)
{
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    if (!scene.Window() || !ClickObject(scene, &object))
        return {};
    // With the mouse still over the object, its hover hint could be taken for the one F1 brings.
    ws.InjectMouseMove(*scene.Window(), 1, 1);
    Settle();
    ws.CancelHint();
    // What the presenter is asked to show; the shell's own presenter still shows it.
    const THintPresenter shown = ws.HintPresenter();
    std::string hint;
    // The replacement holds references to locals of this function, so the former presenter must be
    // back in place before returning, also when no hint came within the second.
    ws.SetHintPresenter({[&](const std::string& h, int x, int y) {
                             hint = h;
                             if (shown.Show)
                                 shown.Show(h, x, y);
                         },
                         shown.Hide});
    PressKey(*scene.Window(), vk::F1);
    WaitFor([&] { return !hint.empty(); }, 1000);
    ws.SetHintPresenter(shown);
    ws.CancelHint();
    return hint;
}

}  // namespace gui
