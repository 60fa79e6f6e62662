#pragma once
// A person's hands on the link editor's (and the links page's) controls: clicks and keys sent
// through the window layer at the control on screen, so that a hidden or disabled control does
// what it does for a person: nothing.
#include <gtest/gtest.h>

#include <string>

#include "SceneDriver.h"
#include "Window.h"
#include "vg_boxes.h"
#include "vg_combos.h"
#include "vg_popup.h"
#include "vg_textbox.h"

namespace hands {

// The page's control of that name on screen; a missing one fails the test that looked for it.
template <class T>
T* Named(TvgCustomScene& scene, const std::string& name)
{
    T* found = gui::Find<T>(scene, name);
    if (!found) ADD_FAILURE() << "no " << name << " on the page";
    return found;
}

// An entry of a combo box chosen as a person does: a click opens the list, the arrows walk to
// the entry and Enter takes it. The box ends at `expected` (a page may put it back).
inline testing::AssertionResult Pick(TvgCustomScene& scene, const std::string& name, int index, int expected = -2)
{
    if (expected == -2) expected = index;
    auto* combo = gui::Find<TvgComboBox>(scene, name);
    if (!combo || index < 0) return testing::AssertionFailure() << name << ": no such box or entry " << index;
    if (!gui::ClickObject(scene, name)) return testing::AssertionFailure() << name << " not clickable";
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
    if (!gui::ClickObject(scene, name)) return testing::AssertionFailure() << name << " is not on screen";
    gui::Settle();
    return testing::AssertionSuccess();
}

// A check box clicked until it shows `checked` (at most once).
inline testing::AssertionResult Check(TvgCustomScene& scene, const std::string& name, bool checked)
{
    auto* box = gui::Find<TvgCheckBox>(scene, name);
    if (!box) return testing::AssertionFailure() << "no check box " << name;
    if (box->IsChecked() != checked && !gui::ClickObject(scene, name))
        return testing::AssertionFailure() << name << " is not on screen";
    gui::Settle();
    if (box->IsChecked() != checked) return testing::AssertionFailure() << name << " did not turn over";
    return testing::AssertionSuccess();
}

// A text box (or a spin box's text) emptied with the keys and typed into, Enter taking it.
inline testing::AssertionResult Type(TvgCustomScene& scene, const std::string& name, const std::string& text)
{
    auto* box = gui::Find<TvgCustomTextBox>(scene, name);
    if (!box) return testing::AssertionFailure() << "no text box " << name;
    if (!gui::KeyToObject(scene, name, vk::End)) return testing::AssertionFailure() << name << " is not on screen";
    for (size_t i = box->Text().size(); i > 0; --i) gui::PressKey(*scene.Window(), vk::Back);
    if (!gui::TypeInto(scene, name, text)) return testing::AssertionFailure() << name << " took no text";
    gui::PressKey(*scene.Window(), vk::Return);
    gui::Settle();
    return testing::AssertionSuccess();
}

}  // namespace hands
