// The scene window's costs on a private Xvfb, with the sample page on a form of the main window's
// size (890 x 640):
//   FullScenePresent     the whole scene drawn (UpdateBuffer) and shown;
//   EmptyScenePresent    the same with an empty root: the baseline of drawing nothing;
//   InputToPresent       a click injected through the window layer at a button-sized object whose
//                        handler changes its colour, handled, the pass run and the rect shown.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "EventLoop.h"
#include "VirtualDisplay.h"
#include "vg_backend.h"
#include "vg_scene.h"
#include "vg_shapes.h"
#include "vg_streams.h"

namespace {

TvgRectangle* LoadPage(TComponent* owner)
{
    vgRegisterShapeClasses();
    std::ifstream in(std::string(JEK_FIXTURES) + "/pictures/scene-page.vgform", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    TMemoryStream stream(TBytes(s.begin(), s.end())), bin;
    ObjectTextToBinary(stream, bin);
    bin.SetPosition(0);
    auto* page = new TvgRectangle(owner);
    TComponentReader reader;
    reader.ReadRootComponent(bin, *page);
    return page;
}

struct Shown {
    std::unique_ptr<TvgForm> form;
    TvgScene* scene = nullptr;
    explicit Shown(bool withPage)
    {
        vgStartBackend();
        vgRegisterSceneWindowClasses();
        form = std::make_unique<TvgForm>(nullptr);
        form->SetBounds(0, 0, 890, 640);
        form->SetBorderStyle(bsNone);
        scene = new TvgScene(form.get());
        scene->SetAlign(alClient);
        if (withPage)
            scene->AddObject(LoadPage(form.get()));
        else
            scene->AddObject(new TvgRectangle(form.get()));
        form->Show();
        TEventLoop::Instance().ProcessPending();
        form->Window()->Update();
    }
};

bool Ready(benchmark::State& state)
{
    const std::string e = EnsureVirtualDisplay();
    if (!e.empty() || !TEventLoop::Instance().Windows()) {
        state.SkipWithError(e.empty() ? TEventLoop::Instance().DisplayError().c_str() : e.c_str());
        return false;
    }
    return true;
}

void Present(benchmark::State& state, bool withPage)
{
    if (!Ready(state))
        return;
    Shown s(withPage);
    for (auto _ : state) {
        s.scene->UpdateBuffer();
        s.form->Window()->Update();
    }
    state.counters["passes"] = double(s.scene->PassCount());
}

void FullScenePresent(benchmark::State& state)
{
    Present(state, true);
}
void EmptyScenePresent(benchmark::State& state)
{
    Present(state, false);
}

void InputToPresent(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Shown s(true);
    auto* button = new TvgRectangle(s.form.get());
    button->SetBounds(700, 580, 160, 36);
    button->Stroke().SetStyle(vgBrushNone);
    s.scene->Root()->AddObject(button);
    uint32_t colour = 0xFF2A6FDB;
    button->OnMouseDown = [&](TPersistent*, TMouseButton, TShiftState, float, float) {
        colour ^= 0x00FFFFFF;
        button->Fill().SetSolidColor(colour);
    };
    TEventLoop::Instance().ProcessPending();
    TWindow& w = *s.form->Window();
    TWindowSystem& ws = *TEventLoop::Instance().Windows();
    for (auto _ : state) {
        const uint64_t passes = s.scene->PassCount();
        ws.InjectMouseButton(w, mbLeft, true, 780, 598);
        ws.InjectMouseButton(w, mbLeft, false, 780, 598);
        // Bounded: a click that never shows ends the run with an error instead of a hang.
        int turns = 0;
        while ((s.scene->PassCount() == passes || w.Pixels()[size_t(598) * w.Stride() + 780] != colour) &&
               ++turns < 1000)
            TEventLoop::Instance().ProcessOne(true, 100);
        if (turns >= 1000) {
            state.SkipWithError("the click never reached the screen");
            break;
        }
        w.Update();
    }
}

}  // namespace

BENCHMARK(EmptyScenePresent)->Unit(benchmark::kMillisecond);
BENCHMARK(FullScenePresent)->Unit(benchmark::kMillisecond);
BENCHMARK(InputToPresent)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
