#pragma once
// While a box or a file dialog is open over the page: the page's own timers hold, as through a busy
// wait, so that a timer's own box (a failed read every 3 s) never stacks on what the user answers; and
// the page is dimmed and takes no input. Both come back as they were however the dialog ends.
#include <vector>

#include "vg_form.h"
#include "vg_scene.h"
#include "vg_timer.h"

struct THeldPageTimers {
    std::vector<TWeakRef<TvgTimer>> held;
    explicit THeldPageTimers(TvgForm* page)
    {
        if (!page) return;
        for (int i = 0; i < page->ComponentCount(); ++i)
            if (auto* t = dynamic_cast<TvgTimer*>(page->Component(i)); t && t->Enabled()) {
                held.emplace_back(t);
                t->SetEnabled(false);
            }
    }
    ~THeldPageTimers()
    {
        for (auto& t : held)
            if (TvgTimer* timer = t.Get()) timer->SetEnabled(true);
    }
    THeldPageTimers(const THeldPageTimers&) = delete;
    THeldPageTimers& operator=(const THeldPageTimers&) = delete;
};

struct TDisabledPage {
    TWeakRef<TComponent> root;
    // The disabled page loses its focus; the keyboard comes back to the control the user was on.
    TWeakRef<TvgVisualObject> focused;
    bool wasEnabled = true;
    explicit TDisabledPage(TvgCustomScene* page)
    {
        auto* r = page ? dynamic_cast<TvgVisualObject*>(page->Root()) : nullptr;
        if (!r) return;
        root = TWeakRef<TComponent>(r);
        focused = TWeakRef<TvgVisualObject>(page->GetFocused());
        wasEnabled = r->Enabled();
        r->SetEnabled(false);
    }
    ~TDisabledPage()
    {
        auto* r = dynamic_cast<TvgVisualObject*>(root.Get());
        if (!r) return;
        r->SetEnabled(wasEnabled);
        TvgVisualObject* f = focused.Get();
        IvgScene* scene = f ? f->Scene() : nullptr;
        if (scene && !scene->GetFocused() && f->CheckParentVisible() && f->CanFocused() && f->GetAbsoluteEnabled())
            f->SetFocus();
    }
    TDisabledPage(const TDisabledPage&) = delete;
    TDisabledPage& operator=(const TDisabledPage&) = delete;
};
