#pragma once
// The band a long field job shows while it runs, at the foot of the page on screen (the menu's
// during the first read): its text with module n of m, and a bar. It is a copy of a hidden band of
// a layout, so its places, font and looks are the layout's and the style's. It comes up only once
// the job has run a while, so a short job leaves the page's pixels alone, and goes with the job.
#include <cstdint>
#include <functional>
#include <optional>

#include "SafeFormat.h"

class TvgForm;
class TvgVisualObject;

struct TJobProgressTexts {
    TFormatText Format;                // with "%u" and "%u" for module n of m
    std::optional<TFormatText> Pause;  // while the job only waits at a module (none: Format)
};

// Runs Job as BusyWait does, Page's timers held, with the field's progress reports shown in a copy of
// Band (a hidden panel holding a label and a progress bar) on the page the main window shows.
uint32_t RunWithProgressBand(TvgForm* Page, TvgVisualObject* Band, TJobProgressTexts Texts,
                             const std::function<uint32_t()>& Job);
