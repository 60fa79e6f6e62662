#pragma once
// The tests' eyes on a page's frame (the header and the hint line): its controls found on the page's
// scene by the names the layout gives them, as the page's own controls are.
#include <string>

#include "Hands.h"
#include "PageForm.h"
#include "vg_scene.h"
#include "vg_text_controls.h"

namespace pageframe {

// The frame's control of that name: "Root", "BackButton", "HeaderTitleLabel", "OnlineIconPanel"...
template <class T>
T* Part(TPageForm& page, const std::string& name)
{
    return hands::Named<T>(*page.vgScene, name);
}

// What the hint line shows.
inline std::string Hint(TPageForm& page)
{
    TvgLabel* hint = Part<TvgLabel>(page, "HintLabel");
    return hint ? hint->Text() : "<no hint line>";
}

// What the header's title shows.
inline std::string Title(TPageForm& page)
{
    TvgLabel* title = Part<TvgLabel>(page, "HeaderTitleLabel");
    return title ? title->Text() : "<no title>";
}

}  // namespace pageframe
