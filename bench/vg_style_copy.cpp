// Copying styles as controls take them: every style of the program's bundle (a style and each
// part with a resource name) copied once a round, by TvgObject::Clone and by the plain stream
// round trip (write the style, read it into a new object). Prints the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vg_registration.h"
#include "vg_registry.h"
#include "vg_resources.h"
#include "vg_streams.h"

namespace {

// Holds the loaded style tree and a flat list of what to copy. The pointers in styles are borrowed
// from the tree under style, so they are good only as long as style is.
struct Bundle {
    std::unique_ptr<TvgResources> style = std::make_unique<TvgResources>(nullptr);
    std::vector<TvgObject*> styles;

    Bundle()
    {
        vgRegisterControls();
        std::ifstream in(JEK_SOURCE_DIR "/resources/bundle/style.txt", std::ios::binary);
        style->Resource().SetTextStr(std::string(std::istreambuf_iterator<char>(in), {}));
        // Without a root the list stays empty, both loops have nothing to copy and the styles
        // counter shows 0.
        if (style->Root())
            Collect(style->Root());
    }
    // Walks depth first. A named part inside a named style gets an entry of its own beside its
    // parent's; the root itself is not listed.
    void Collect(TvgObject* O)
    {
        for (int i = 0; i < O->ChildrenCount(); ++i) {
            TvgObject* c = O->GetChild(i);
            if (!c->ResourceName().empty())
                styles.push_back(c);
            Collect(c);
        }
    }
};

Bundle& TheBundle()
{
    // Built on the first call, which both benchmarks make before their timed loop, so loading the
    // bundle is not measured.
    static Bundle b;
    return b;
}

void BM_CopyEveryStyle(benchmark::State& state)
{
    Bundle& b = TheBundle();
    // The time includes deleting each copy, as the stream variant's does through its unique_ptr.
    for (auto _ : state)
        for (TvgObject* s : b.styles)
            delete s->Clone(nullptr);
    state.counters["styles"] = double(b.styles.size());
}

void BM_StreamRoundTripOfEveryStyle(benchmark::State& state)
{
    Bundle& b = TheBundle();
    for (auto _ : state)
        for (TvgObject* s : b.styles) {
            TMemoryStream m;
            s->SaveToBinStream(m);
            // Created from the source's class info, so the copy has the class of s and not just
            // the base.
            std::unique_ptr<TvgObject> copy(dynamic_cast<TvgObject*>(s->ClassInfo().Create(nullptr)));
            // Writing left the position at the end of the data; reading has to start at the front.
            m.SetPosition(0);
            ReadObjectUnnamed(copy.get(), m);
        }
}

BENCHMARK(BM_CopyEveryStyle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamRoundTripOfEveryStyle)->Unit(benchmark::kMillisecond);

class Ratio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            cpu_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A benchmark that did not run, for example because of a filter, reads as 0 here, and then
        // no ratio is printed.
        double copy = cpu_["BM_CopyEveryStyle"], stream = cpu_["BM_StreamRoundTripOfEveryStyle"];
        // Both times are in milliseconds, so the unit cancels: 2 against 8 prints 0.25, and below
        // 1 Clone is the faster.
        if (copy > 0 && stream > 0)
            std::printf("copy / stream round trip (CPU): %.2f\n", copy / stream);
    }

private:
    std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Ratio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
