// The memo control with 100,000 lines, measured with a real canvas and its font: opening (setting
// the text, which breaks the lines and lays the scroll box out), typing at the end (the caret
// scrolled into view after each key) and undoing typed text. The baseline copies the text once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "vg_backend.h"
#include "vg_bitmap.h"
#include "vg_canvas.h"
#include "vg_control.h"
#include "vg_memo.h"
#include "vg_resources.h"

namespace {

// The scene without a window: a bitmap, its canvas and the pending rects.
class BenchScene : public IvgScene {
public:
    TvgBitmap bitmap{640, 480};
    TvgCanvas* canvas = bitmap.GetCanvas();
    TvgVisualObject* root = nullptr;
    std::vector<TvgRect> rects;
    bool disable = false;

    void Paint(const TvgRect& R) {
        rects = {R};
        canvas->BeginScene();
        canvas->SetMatrix(IdentityMatrix);
        canvas->ResetClipRect();
        canvas->IntersectClipRect(R);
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

constexpr int kLines = 100000;

const std::string& HundredThousandLines()
{
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < kLines; ++i)
            t += "Line " + std::to_string(i) + " of the module log, channel " + std::to_string(i % 16) + "\r\n";
        return t;
    }();
    return text;
}

struct Fixture {
    BenchScene scene;
    std::unique_ptr<TvgBackground> root = std::make_unique<TvgBackground>(nullptr);
    TvgMemo* memo = nullptr;
    Fixture()
    {
        root->SetBounds(0, 0, 640, 480);
        scene.root = root.get();
        root->SetScene(&scene);
        memo = new TvgMemo(root.get());
        memo->SetBounds(10, 10, 600, 440);
        root->AddObject(memo);
        memo->ApplyResource();
    }
};

void Setup()
{
    static bool done = [] {
        vgStartBackend();
        vgRegisterMemoClasses();
        return true;
    }();
    (void)done;
}

void BaselineCopy(benchmark::State& state)
{
    for (auto _ : state) {
        std::string copy = HundredThousandLines();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BaselineCopy)->Unit(benchmark::kMillisecond);

void OpenInControl(benchmark::State& state)
{
    Setup();
    Fixture f;
    f.memo->SetWordWrap(state.range(0) != 0);
    bool flip = false;
    for (auto _ : state) {
        // Alternate two texts so every iteration sets a new one.
        f.memo->SetText(flip ? HundredThousandLines() + "x" : HundredThousandLines());
        flip = !flip;
        benchmark::DoNotOptimize(f.memo->Lines().Count());
    }
}
BENCHMARK(OpenInControl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void TypeAtEndInControl(benchmark::State& state)
{
    Setup();
    Fixture f;
    f.memo->SetText(HundredThousandLines());
    f.memo->SetFocus();
    uint16_t end = vkEnd;
    char32_t none = 0;
    f.memo->KeyDown(end, none, ssCtrl);
    int column = 0;
    for (auto _ : state) {
        uint16_t key = 0;
        char32_t ch = U'x';
        if (++column % 41 == 0) {
            key = vkReturn;
            ch = 0;
        }
        f.memo->KeyDown(key, ch, 0);
    }
}
BENCHMARK(TypeAtEndInControl)->Unit(benchmark::kMicrosecond);

void UndoInControl(benchmark::State& state)
{
    Setup();
    Fixture f;
    f.memo->SetText(HundredThousandLines());
    f.memo->GoToTextEnd();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 1000; ++i) {
            uint16_t key = 0;
            char32_t ch = U'y';
            f.memo->KeyDown(key, ch, 0);
        }
        state.ResumeTiming();
        f.memo->UnDo();
    }
}
BENCHMARK(UndoInControl)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
