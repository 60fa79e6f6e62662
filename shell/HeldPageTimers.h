#pragma once
// The page's own timers hold while a box or a file dialog is open over it, as through a busy wait:
// a timer's own box (a failed read every 3 s) never stacks on what the user answers. They run
// again as they were afterwards.
#include <vector>

#include "vg_form.h"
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
