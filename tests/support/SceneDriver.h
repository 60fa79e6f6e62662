#pragma once
// The test driver's side for scenes: objects found by name (list items too, they are children),
// input injected at an object's centre through the window layer, texts and visibility read as a
// person sees them, and the scene's own picture saved as PNG.
#include <filesystem>
#include <string>
#include <vector>

#include "GuiDriver.h"
#include "vg_scene.h"

class TvgText;

namespace gui {

// The object of that name in the scene's tree (roots first, depth first), nullptr when none.
TvgObject* FindObject(TvgCustomScene& scene, const std::string& name);
template <class T>
T* Find(TvgCustomScene& scene, const std::string& name)
{
    return dynamic_cast<T*>(FindObject(scene, name));
}

// The object's centre in its window's client pixels; false when it has no window or no area.
bool CentreOf(TvgCustomScene& scene, TvgVisualObject& object, int& x, int& y);

// Press and release at the named object's centre, through the window layer; false when the
// object is missing, hidden or off the window.
bool ClickObject(TvgCustomScene& scene, const std::string& name, TMouseButton button = mbLeft);
// The same for an object found otherwise (a style's part such as a title bar's close element).
bool ClickObject(TvgCustomScene& scene, TvgObject* object, TMouseButton button = mbLeft);
bool MoveTo(TvgCustomScene& scene, const std::string& name);
// Clicks the object (which focuses what can take the focus) and presses a key.
bool KeyToObject(TvgCustomScene& scene, const std::string& name, uint16_t vkey, TShiftState shift = 0);
// Clicks the object and types the text.
bool TypeInto(TvgCustomScene& scene, const std::string& name, const std::string& utf8);
// The hint F1 shows for the object: clicked (which focuses it), the mouse then moved off it to the
// window's corner and its own hint left to end, F1 pressed; empty when no hint came.
std::string HintOnF1(TvgCustomScene& scene, TvgVisualObject& object);
// Tab typed on the display's keyboard (xdotool) until the ring is on the button, then the key
// ("Return", "space"): whether the ring got there.
bool RingAndPress(TvgCustomScene& scene, TvgVisualObject* button, const std::string& key);

// The object's Text property as published (labels, buttons, text shapes, items); empty when none.
std::string TextOf(TvgObject& object);
// The non-empty texts of the object and everything under it, in tree order.
std::vector<std::string> TextsUnder(TvgObject& object);
// Shown: visible itself, with every parent, in a scene whose window is shown.
bool IsShown(TvgObject& object);

// The animation clock rests: nothing moves on screen any more. A looping run nobody can see (the
// hidden firmware page's wait bars, kept running for ever) is held by the clock and counts as rest,
// and so does a caret blinking alone. Wait for this before a picture, not for an empty list of runs.
bool AnimationsAtRest();

// Where a text shape's laid-out lines land, in scene coordinates, as its alignment places them:
// measured on the canvas given, else on its scene's; empty when there is none.
TvgRect InkOf(TvgText& text, TvgCanvas* canvas = nullptr);

// Every model name the program ships (its language file of model names), in file order: English and
// Italian, or the one language whose code is given ("it-IT").
std::vector<std::string> ShippedModelNames(const std::string& language = {});

// Where a click on the scene would land on something a person cannot see or use: the scene's own
// hit test at every point of a grid (`step` pixels apart) over its window, each object reached that
// is hidden (itself, a parent, or its control's look), of no size or disabled, with the number of
// points and the first one. The page's root is the empty background: reaching it reaches nothing.
std::vector<std::string> HitsOnNothingVisible(TvgCustomScene& scene, int step = 16);

// The scene's own buffer (premultiplied ARGB), as a picture.
TPicture ScenePicture(TvgCustomScene& scene);
bool SaveScenePng(TvgCustomScene& scene, const std::filesystem::path& file);
// What the scene's window shows, its children and layered surfaces composed.
bool SaveWindowPng(TvgCustomScene& scene, const std::filesystem::path& file);

}  // namespace gui
