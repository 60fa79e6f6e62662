/*
 * Shows how far a long field job has come while BusyWait runs it. Progress reports land in
 * mutex-guarded counts, and a single posted event has the event loop copy them into a label and a
 * bar. The band is cloned only when there is something to show, and again if the page that held it
 * has gone. The hooks in ModuleSets and MainForm last exactly as long as the call.
 */
#include "JobProgressBand.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "BusyWait.h"
#include "Clock.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "ModuleSets.h"
#include "ScreenRegistry.h"
#include "UiTextHandler.h"
#include "vg_indicators.h"
#include "vg_scene.h"
#include "vg_text_controls.h"

namespace {

// Depth first in child order: a child is tested before its own children, and Parent itself is not
// tested. Null when nothing matches.
template <class T>
T* FirstOfClass(TvgObject* Parent)
{
    for (int i = 0; i < Parent->ChildrenCount(); ++i) {
        TvgObject* c = Parent->GetChild(i);
        if (auto* t = dynamic_cast<T*>(c)) return t;
        if (T* t = FirstOfClass<T>(c)) return t;
    }
    return nullptr;
}

class TProgressNote {
public:
    TProgressNote(TvgVisualObject* Band, TJobProgressTexts Texts)
        : FTemplate(Band),
          FTexts(std::move(Texts)),
          FStartMs(DefaultClock().MonotonicMs())
    {}

    // From the job's thread: the latest count, shown in a later turn of the loop.
    void Report(uint32_t Done, uint32_t Total, bool Pausing)
    {
        {
            std::lock_guard lock(FMutex);
            FDone = Done;
            FTotal = Total;
            FPausing = Pausing;
        }
        // At most one event waits in the loop. If 3, 4 and 5 of 20 are reported before it turns,
        // one Show runs and paints 5.
        if (FPosted.exchange(true)) return;
        // The event holds a strong reference, so the note outlives RunWithProgressBand when the
        // event runs late; FClosed then makes Show do nothing.
        TEventLoop::Instance().Post([self = FSelf.lock()] {
            if (self) self->Show();
        });
    }
    // The program ends once the job has stopped: said at once, the band made if it was not yet.
    void Ending()
    {
        // Set before Show, since it lifts both the wait for a total and the quiet time.
        FEnding = true;
        Show();
    }
    void Close()
    {
        // Set before the band goes, so that an event still queued cannot build a new one.
        FClosed = true;
        if (TvgVisualObject* band = FBand.Get()) delete band;
    }
    std::weak_ptr<TProgressNote> FSelf;

private:
    void Show()
    {
        // Cleared before the counts are copied: a report arriving from here on posts another
        // event. Cleared after the copy, it could swallow the last count.
        FPosted = false;
        if (FClosed) return;
        uint32_t done = 0, total = 0;
        bool pausing = false;
        {
            std::lock_guard lock(FMutex);
            done = FDone;
            total = FTotal;
            pausing = FPausing;
        }
        if (total == 0 && !FEnding) return;
        if (!FBand.Get()) {
            // No timer runs for this: the band comes up with the first report handled 400 ms or
            // more after the start. One handled at 399 ms shows nothing.
            if (!FEnding && DefaultClock().MonotonicMs() - FStartMs < kQuietMs) return;
            Make();
        }
        // Make gives up without a page or a complete copy; the next report tries again.
        if (!FBand.Get()) return;
        if (FEnding)
            FLabel->SetText(TextHandler.GetText("Procedures", "EndingAfterModule",
                                                "Closing: the program ends once the current module is done."));
        else
            FLabel->SetText(FormatText(pausing && FTexts.Pause ? *FTexts.Pause : FTexts.Format, {done, total}));
        FBar->SetMax(float(total));
        FBar->SetValue(float(done));
    }
    void Make()
    {
        TvgCustomScene* scene = MainForm ? SceneOf(MainForm->CurrentPage) : nullptr;
        auto* root = scene ? dynamic_cast<TvgVisualObject*>(scene->Root()) : nullptr;
        TvgVisualObject* source = FTemplate.Get();
        if (!root || !source) return;
        auto* band = dynamic_cast<TvgVisualObject*>(source->Clone(nullptr));
        FLabel = band ? FirstOfClass<TvgLabel>(band) : nullptr;
        FBar = band ? FirstOfClass<TvgProgressBar>(band) : nullptr;
        if (!FLabel || !FBar) {
            // The copy has no parent yet, so it is freed here. FBand stays empty, which keeps Show
            // away from FLabel and FBar.
            delete band;
            return;
        }
        // Named for the tests' probes, which look for it on whichever page is shown.
        band->SetName("JobProgressPanel");
        FLabel->SetName("JobProgressLabel");
        FBar->SetName("JobProgressBar");
        band->SetVisible(true);
        band->SetParent(root);
        band->BringToFront();
        FBand = band;
    }

    static constexpr int64_t kQuietMs = 400;
    const TWeakRef<TvgVisualObject> FTemplate;
    const TJobProgressTexts FTexts;
    const int64_t FStartMs;
    std::mutex FMutex;
    uint32_t FDone = 0, FTotal = 0;
    bool FPausing = false;
    std::atomic<bool> FPosted{false};
    bool FClosed = false;
    bool FEnding = false;
    TWeakRef<TvgVisualObject> FBand;
    TvgLabel* FLabel = nullptr;
    TvgProgressBar* FBar = nullptr;
};

}  // namespace

uint32_t RunWithProgressBand(TvgForm* Page, TvgVisualObject* Band, TJobProgressTexts Texts,
                             const std::function<uint32_t()>& Job)
{
    auto note = std::make_shared<TProgressNote>(Band, std::move(Texts));
    // A weak reference to itself can only be set once the shared pointer exists; without it
    // Report's events would find no note.
    note->FSelf = note;
    ModuleSets.JobProgress = [note](uint32_t done, uint32_t total, bool pausing) {
        note->Report(done, total, pausing);
    };
    if (MainForm) MainForm->OnEndingAfterJob = [note] { note->Ending(); };
    // Cleans up on return and on an exception alike, dropping the hooks before the band is closed.
    struct TDone {
        std::shared_ptr<TProgressNote> Note;
        ~TDone()
        {
            ModuleSets.JobProgress = nullptr;
            if (MainForm) MainForm->OnEndingAfterJob = nullptr;
            Note->Close();
        }
    } done{note};
    return BusyWait(Page, Job);
}
