#pragma once
// A person's hands on a page's controls: clicks, keys and the wheel sent through the window layer
// at the control on screen, so that a hidden or disabled control does what it does for a person:
// nothing. And a module's variable looked up by name, which fails loudly when it is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "EventLoop.h"
#include "Module.h"
#include "SceneDriver.h"
#include "Variable.h"
#include "Window.h"
#include "vg_animation.h"
#include "vg_boxes.h"
#include "vg_combos.h"
#include "vg_lists.h"
#include "vg_popup.h"
#include "vg_textbox.h"

namespace hands {

// The page's control of that name on screen; a missing one fails the test that looked for it.
template <class T>
T* Named(TvgCustomScene& scene, const std::string& name)
{
    T* found = gui::Find<T>(scene, name);
    if (!found)
        ADD_FAILURE() << "no " << name << " on the page";
    return found;
}

// An entry of a combo box chosen as a person does: a click opens the list, the arrows walk to
// the entry and Enter takes it. The box ends at `expected` (a page may put it back).
inline testing::AssertionResult Pick(TvgCustomScene& scene, const std::string& name, int index, int expected = -2)
{
    if (expected == -2)
        expected = index;
    auto* combo = gui::Find<TvgComboBox>(scene, name);
    if (!combo || index < 0)
        return testing::AssertionFailure() << name << ": no such box or entry " << index;
    if (!gui::ClickObject(scene, name))
        return testing::AssertionFailure() << name << " not clickable";
    TvgPopup* drop = combo->DropDownPopup();
    if (!gui::WaitFor([&] { return drop && drop->IsOpen(); }))
        return testing::AssertionFailure() << name << ": the list did not open";
    TWindow* w = drop->PopupForm() && drop->PopupForm()->Window() ? drop->PopupForm()->Window() : scene.Window();
    TvgComboListBox* list = combo->ListBox();
    for (int presses = 0; list->ItemIndex() != index && presses <= list->Count(); ++presses)
        gui::PressKey(*w, list->ItemIndex() < index ? vk::Down : vk::Up);
    gui::PressKey(*w, vk::Return);
    gui::Settle();
    if (combo->ItemIndex() != expected || drop->IsOpen())
        return testing::AssertionFailure() << name << " at " << combo->ItemIndex() << ", not " << expected;
    return testing::AssertionSuccess();
}

// A click on the named control; fails when it is not on screen.
inline testing::AssertionResult Click(TvgCustomScene& scene, const std::string& name)
{
    if (!gui::ClickObject(scene, name))
        return testing::AssertionFailure() << name << " is not on screen";
    gui::Settle();
    return testing::AssertionSuccess();
}

// A check box clicked until it shows `checked` (at most once).
inline testing::AssertionResult Check(TvgCustomScene& scene, const std::string& name, bool checked)
{
    auto* box = gui::Find<TvgCheckBox>(scene, name);
    if (!box)
        return testing::AssertionFailure() << "no check box " << name;
    if (box->IsChecked() != checked && !gui::ClickObject(scene, name))
        return testing::AssertionFailure() << name << " is not on screen";
    gui::Settle();
    if (box->IsChecked() != checked)
        return testing::AssertionFailure() << name << " did not turn over";
    return testing::AssertionSuccess();
}

// A text box (or a spin box's text) emptied with the keys and typed into, Enter taking it.
inline testing::AssertionResult Type(TvgCustomScene& scene, const std::string& name, const std::string& text)
{
    auto* box = gui::Find<TvgCustomTextBox>(scene, name);
    if (!box)
        return testing::AssertionFailure() << "no text box " << name;
    if (!gui::KeyToObject(scene, name, vk::End))
        return testing::AssertionFailure() << name << " is not on screen";
    for (size_t i = box->Text().size(); i > 0; --i)
        gui::PressKey(*scene.Window(), vk::Back);
    if (!gui::TypeInto(scene, name, text))
        return testing::AssertionFailure() << name << " took no text";
    gui::PressKey(*scene.Window(), vk::Return);
    gui::Settle();
    return testing::AssertionSuccess();
}

// Until the animations that end (fades, state changes) have ended; looping ones (the busy and
// online indicators) never do.
inline void WaitForRest()
{
    gui::WaitFor([] {
        if (!AniThread)
            return true;
        const auto& running = AniThread->Animations();
        return std::all_of(running.begin(), running.end(), [](const TvgAnimation* a) { return a->Loop(); });
    });
}

// The list's row brought into view with the wheel over the list, as a person does.
inline testing::AssertionResult BringIntoView(TvgCustomScene& scene, TvgVisualObject& list, TvgVisualObject& row)
{
    int x = 0, y = 0;
    if (!gui::CentreOf(scene, list, x, y))
        return testing::AssertionFailure() << "the list is not on screen";
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    ws.InjectMouseMove(*scene.Window(), x, y);
    for (int notches = 0; notches <= 64; ++notches) {
        const TvgRect r = row.AbsoluteRect(), view = list.AbsoluteRect();
        if (r.Top >= view.Top - 0.5f && r.Bottom <= view.Bottom + 0.5f)
            return testing::AssertionSuccess();
        ws.InjectWheel(*scene.Window(), r.Top < view.Top ? 1 : -1);
        gui::Settle();
        WaitForRest();
    }
    return testing::AssertionFailure() << "the row did not come into view";
}

// A row of a list chosen as a person does: by the name it shows, brought into view, clicked.
inline testing::AssertionResult ClickRow(TvgCustomScene& scene, TvgListBox& list, const std::string& name)
{
    WaitForRest();
    TvgVisualObject* row = nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        TvgVisualObject* item = list.GetItem(i);
        if (item->GetBinding("name").ToString() != name)
            continue;
        if (row)
            return testing::AssertionFailure() << "two rows show " << name;
        row = item;
    }
    if (!row)
        return testing::AssertionFailure() << "no row shows " << name;
    if (auto r = BringIntoView(scene, list, *row); !r)
        return r << " (" << name << ")";
    auto* text = dynamic_cast<TvgVisualObject*>(row->FindBinding("name"));
    int x = 0, y = 0;
    if (!gui::CentreOf(scene, text ? *text : *row, x, y))
        return testing::AssertionFailure() << name << " not shown";
    gui::Click(*scene.Window(), x, y);
    gui::Settle();
    return testing::AssertionSuccess();
}

// An entry of a combo box chosen with the mouse: a click opens the list, the wheel over it
// brings a row below or above its view into view, a click on the row takes it.
inline testing::AssertionResult PickWithMouse(TvgCustomScene& pageScene, const std::string& name, int index)
{
    WaitForRest();
    auto* combo = gui::Find<TvgComboBox>(pageScene, name);
    if (!combo || index < 0 || index >= combo->ListBox()->Count())
        return testing::AssertionFailure() << name << ": no such box or entry " << index;
    if (!gui::ClickObject(pageScene, name))
        return testing::AssertionFailure() << name << " not clickable";
    TvgPopup* drop = combo->DropDownPopup();
    if (!gui::WaitFor([&] { return drop && drop->IsOpen() && drop->PopupScene(); }))
        return testing::AssertionFailure() << name << ": the list did not open";
    WaitForRest();
    TvgCustomScene& scene = *drop->PopupScene();
    TvgComboListBox* list = combo->ListBox();
    TvgVisualObject* row = list->ItemByIndex(index);
    if (!row)
        return testing::AssertionFailure() << name << ": no list";
    if (auto r = BringIntoView(scene, *list, *row); !r)
        return r << " (" << name << ")";
    int x = 0, y = 0;
    if (!gui::CentreOf(scene, *row, x, y))
        return testing::AssertionFailure() << name << ": row " << index << " not in view";
    gui::Click(*scene.Window(), x, y);
    gui::WaitFor([&] { return !drop->IsOpen(); });
    if (combo->ItemIndex() != index || drop->IsOpen())
        return testing::AssertionFailure() << name << " at " << combo->ItemIndex() << ", not " << index;
    return testing::AssertionSuccess();
}

// The module's variable of that name; a missing one throws, so a test cannot read past it.
inline TVariable& V(TModule* m, const std::string& name)
{
    TVariable* v = m->FindVariable(name);
    if (!v)
        throw std::runtime_error("no variable " + name);
    return *v;
}

}  // namespace hands
