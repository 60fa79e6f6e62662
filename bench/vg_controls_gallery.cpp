// The gallery scene of the expanders, popup boxes, image control, state button, Hud window and
// layouts (tests/fixtures/scenes/panels-popups-gallery.vg): read from its text, styled with the
// default style and painted the first time, against a repaint of the same gallery once styled.
// Prints the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vg_backend.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_control.h"
#include "vg_registration.h"
#include "vg_resources.h"
#include "vg_streams.h"

namespace {

constexpr int kWidth = 620, kHeight = 330;

class BenchScene : public IvgScene {
public:
    TvgBitmap bitmap{kWidth, kHeight};
    TvgCanvas* canvas = bitmap.GetCanvas();
    TvgVisualObject* root = nullptr;
    bool disable = false;
    std::vector<TvgRect> rects;

    // The whole picture is the one dirty rect, as a window's first paint has it.
    void PaintAll() {
        rects = {vgRect(0, 0, kWidth, kHeight)};
        canvas->BeginScene();
        canvas->SetMatrix(IdentityMatrix);
        canvas->Clear(0xFFF4F6F8);
        canvas->SetMatrix(root->AbsoluteMatrix());
        root->BeforePaint();
        root->Paint();
        root->AfterPaint();
        root->PaintChildren();
        canvas->EndScene();
        rects.clear();
    }

    void AddObject(TvgObject*) override {}
    void RemoveObject(TvgObject*) override {}
    void BeginDrag() override {}
    void BeginResize() override {}
    void AddUpdateRect(const TvgRect&) override {}
    void InsertObject(const std::string&) override {}
    TvgControl* GetActiveControl() override { return nullptr; }
    bool GetDisableUpdate() override { return disable; }
    void SetDisableUpdate(bool Value) override { disable = Value; }
    bool GetDesignTime() override { return false; }
    TvgCanvas* GetCanvas() override { return canvas; }
    TvgObject* GetRoot() override { return root; }
    TComponent* GetOwner() override { return nullptr; }
    TComponent* GetComponent() override { return nullptr; }
    TvgResources* GetStyle() override { return nullptr; }
    void SetStyle(TvgResources*) override {}
    bool GetTransparency() override { return false; }
    void UpdateResource() override {}
    void Notification(TComponent*, TOperation) override {}
    TvgVisualObject* GetSelected() override { return nullptr; }
    TvgVisualObject* GetDesignPlaceObject() override { return nullptr; }
    int GetUpdateRectsCount() override { return int(rects.size()); }
    TvgRect GetUpdateRectItem(int Index) override { return rects[size_t(Index)]; }
    void SetCaptured(TvgVisualObject*) override {}
    TvgVisualObject* GetCaptured() override { return nullptr; }
    void SetFocused(TvgVisualObject*) override {}
    TvgVisualObject* GetFocused() override { return nullptr; }
    void SetDesignRoot(TvgVisualObject*) override {}
    TvgPoint GetMousePos() override { return {}; }
    TvgPoint LocalToScreen(const TvgPoint& P) override { return P; }
    void BeginVCLDrag(TPersistent*, TvgBitmap*) override {}
    void DesignSelect(TvgObject*) override {}
    bool GetAnimatedCaret() override { return false; }
    bool BeginTextInput() override { return false; }
    void EndTextInput() override {}
};

const TStreamObject& Gallery() {
    static const TStreamObject object = [] {
        TFileStream file(JEK_FIXTURES "/scenes/panels-popups-gallery.vg", TFileStream::fmOpenRead);
        const TBytes bytes = file.ReadRest();
        return TextToStreamObject(std::string(bytes.begin(), bytes.end()));
    }();
    return object;
}

std::map<std::string, double>& Means() {
    static std::map<std::string, double> means;
    return means;
}

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    vgStartBackend();
    vgRegisterControls();
    LoadDefaultStyleRoot();  // read once per process, as in the program
}

void BM_CreateStyleFirstPaint(benchmark::State& state) {
    Setup();
    BenchScene scene;
    for (auto _ : state) {
        auto root = std::make_unique<TvgBackground>(nullptr);
        TComponentReader reader;
        reader.ReadInto(Gallery(), *root);
        scene.root = root.get();
        root->SetScene(&scene);
        scene.PaintAll();
        root->SetScene(nullptr);
        scene.root = nullptr;
    }
}

void BM_Repaint(benchmark::State& state) {
    Setup();
    BenchScene scene;
    auto root = std::make_unique<TvgBackground>(nullptr);
    TComponentReader reader;
    reader.ReadInto(Gallery(), *root);
    scene.root = root.get();
    root->SetScene(&scene);
    scene.PaintAll();
    for (auto _ : state) scene.PaintAll();
    root->SetScene(nullptr);
}

BENCHMARK(BM_CreateStyleFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

// Keeps the mean time per iteration of each run, to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.iterations > 0) Means()[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double first = Means()["BM_CreateStyleFirstPaint"], repaint = Means()["BM_Repaint"];
    if (first > 0 && repaint > 0)
        std::printf("create + style + first paint = %.1f x a repaint of the styled gallery\n", first / repaint);
    benchmark::Shutdown();
    return 0;
}
