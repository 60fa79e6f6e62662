// The animation clock ticking 50 running (looping) animations: CPU time per tick, for float and
// colour animations, against a baseline of the same 50 property writes made directly through the
// reflection; prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "FakeTimerQueue.h"
#include "vg_animations.h"

namespace {

// Measures what one tick of the animation clock costs. Each tick benchmark builds a Rig, which
// makes a fake clock and a fake timer queue the process defaults and starts the looping animations
// on them. The timed loop then only advances the queue, so the callbacks run without real waiting.
// The baseline writes the same number of opacities by name, with no scene or animation behind
// them. The reporter keeps CPU times by benchmark name, and main divides each tick time by the
// baseline.
constexpr int kAnimations = 50;

// Only what animations ask of a scene.
class BenchScene : public TComponent, public IvgScene {
public:
    BenchScene() : TComponent(nullptr) {}
    // The scene only hands itself to the object and keeps no list; the shapes belong to
    // Rig::shapes.
    void AddObject(TvgObject* o) override { o->SetScene(this); }
    void RemoveObject(TvgObject* o) override { o->SetScene(nullptr); }
    void Notification(TComponent*, TOperation) override {}
    void UpdateResource() override {}
    TComponent* GetComponent() override { return this; }
    void BeginDrag() override {}
    void BeginResize() override {}
    // Repaint requests are dropped here, so no painting enters the tick times.
    void AddUpdateRect(const TvgRect&) override {}
    void InsertObject(const std::string&) override {}
    TvgControl* GetActiveControl() override { return nullptr; }
    bool GetDisableUpdate() override { return false; }
    void SetDisableUpdate(bool) override {}
    bool GetDesignTime() override { return false; }
    TvgCanvas* GetCanvas() override { return nullptr; }
    TvgObject* GetRoot() override { return nullptr; }
    TComponent* GetOwner() override { return nullptr; }
    TvgResources* GetStyle() override { return nullptr; }
    void SetStyle(TvgResources*) override {}
    bool GetTransparency() override { return false; }
    TvgVisualObject* GetSelected() override { return nullptr; }
    TvgVisualObject* GetDesignPlaceObject() override { return nullptr; }
    int GetUpdateRectsCount() override { return 0; }
    TvgRect GetUpdateRectItem(int) override { return {}; }
    void SetCaptured(TvgVisualObject*) override {}
    TvgVisualObject* GetCaptured() override { return nullptr; }
    void SetFocused(TvgVisualObject*) override {}
    TvgVisualObject* GetFocused() override { return nullptr; }
    void SetDesignRoot(TvgVisualObject*) override {}
    TvgPoint GetMousePos() override { return {}; }
    TvgPoint LocalToScreen(const TvgPoint& p) override { return p; }
    void BeginVCLDrag(TPersistent*, TvgBitmap*) override {}
    void DesignSelect(TvgObject*) override {}
    bool GetAnimatedCaret() override { return false; }
    bool BeginTextInput() override { return false; }
    void EndTextInput() override {}
};

// A shape with an opacity and a fill, as styles animate them.
class Shape : public TvgObject {
    VG_DECLARE_CLASS
public:
    using TvgObject::TvgObject;
    float Opacity = 1;
    TvgBrush Fill{vgBrushSolid, 0xFF000000};
};

// The description is built by the lambda on the first call and shared by every Shape afterwards.
// It names the parent's description, so that one is built first.
const TClassInfo& Shape::StaticClassInfo()
{
    static const TClassInfo info = [] {
        TClassInfo c("TBenchShape", &TvgObject::StaticClassInfo(), TComponent::Factory<Shape>());
        c.AddProperty<Shape>(
            "Opacity", TPropKind::Float, [](const Shape& s) { return s.Opacity; },
            [](Shape& s, const TVariant& v) { s.Opacity = float(v.ToFloat()); });
        // Gives out the address of the shape's own brush, valid only while the shape lives. This
        // entry is what lets a path such as "Fill.Color" step from the shape into its brush.
        c.AddObject<Shape>("Fill", [](Shape& s) { return &s.Fill; });
        return c;
    }();
    return info;
}

// 50 shapes in a scene, each with one looping animation, on a fake clock and queue.
struct Rig {
    // The order of the members matters: the queue is built from the clock, so the clock comes
    // first and is destroyed last.
    FakeClock clock{0};
    FakeTimerQueue queue{clock};
    BenchScene scene;
    std::vector<std::unique_ptr<Shape>> shapes;

    explicit Rig(bool colour)
    {
        // Both fakes are installed before an animation is created or started, so what those calls
        // take from the defaults belongs to this rig.
        SetDefaultClock(&clock);
        SetDefaultTimerQueue(&queue);
        for (int i = 0; i < kAnimations; ++i) {
            auto s = std::make_unique<Shape>(nullptr);
            scene.AddObject(s.get());
            TvgAnimation* a;
            if (colour) {
                auto* c = new TvgColorAnimation(nullptr);
                c->PropertyName = "Fill.Color";
                // The start equals the brush's initial opaque black; alpha stays at FF to the end
                // while red, green and blue all change.
                c->SetStartValue("#FF000000");
                c->SetStopValue("#FFFFFFFF");
                a = c;
            } else {
                auto* f = new TvgFloatAnimation(nullptr);
                f->PropertyName = "Opacity";
                f->StopValue = 1;
                a = f;
            }
            // The durations are staggered from 0.50 for the first animation to 0.99 for the last,
            // so they do not all turn round on the same tick.
            a->SetDuration(0.5f + 0.01f * float(i));
            // Without looping the animations would run out, and later iterations would time an
            // idle clock.
            a->SetLoop(true);
            a->SetAutoReverse(true);
            a->SetInterpolation(vgInterpolationQuadratic);
            // Attached before the start, because the property name is relative to an object and
            // this shape is the one that has it.
            s->AddObject(a);
            a->Start();
            // Moving the pointer, or growing the vector, leaves the Shape at its address, so the
            // scene's and the animation's links to it stay valid.
            shapes.push_back(std::move(s));
        }
    }
    ~Rig()
    {
        // Runs while the shapes, the queue and the clock still exist. The defaults are reset last,
        // before the members die, so they never point at a destroyed fake.
        vgFreeAniThread();
        shapes.clear();
        SetDefaultTimerQueue(nullptr);
        SetDefaultClock(nullptr);
    }
};

void BM_TickFloatAnimations(benchmark::State& state)
{
    Rig rig(false);
    for (auto _ : state)
        rig.queue.Advance(33);
    benchmark::DoNotOptimize(rig.shapes[0]->Opacity);
}
BENCHMARK(BM_TickFloatAnimations)->Unit(benchmark::kMicrosecond);

void BM_TickColourAnimations(benchmark::State& state)
{
    Rig rig(true);
    for (auto _ : state)
        rig.queue.Advance(33);
    benchmark::DoNotOptimize(rig.shapes[0]->Fill.GetColor());
}
BENCHMARK(BM_TickColourAnimations)->Unit(benchmark::kMicrosecond);

// Baseline: the 50 opacity writes a tick makes, straight through the reflection.
void BM_FiftyReflectedWrites(benchmark::State& state)
{
    std::vector<std::unique_ptr<Shape>> shapes;
    for (int i = 0; i < kAnimations; ++i)
        shapes.push_back(std::make_unique<Shape>(nullptr));
    // The value moves on by 0.001 per pass, and all the shapes get the same one.
    float v = 0;
    for (auto _ : state) {
        v += 0.001f;
        for (auto& s : shapes)
            SetPropValue(*s, "Opacity", v);
    }
    benchmark::DoNotOptimize(shapes[0]->Opacity);
}
BENCHMARK(BM_FiftyReflectedWrites)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions, the mean is reported after the single runs and replaces them under the
        // same name.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
                times[r.run_name.function_name] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a command line filter reads as 0 here, and the checks below then
    // skip its ratio. With a base of 2 and a tick of 10 the ratio is 5.00; both are in
    // microseconds.
    const double base = reporter.times["BM_FiftyReflectedWrites"];
    for (const char* name : {"BM_TickFloatAnimations", "BM_TickColourAnimations"})
        if (base > 0 && reporter.times[name] > 0)
            std::printf("%s / 50 reflected writes (CPU time): %.2f\n", name, reporter.times[name] / base);
    benchmark::Shutdown();
    return 0;
}
