// Copying a 4 MiB firmware entry out of its package (the dialog's extraction) against reading it
// whole into memory with minizip, for a plain and an encrypted package; deflated entries.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <minizip/unzip.h>
#include <unistd.h>

#include "FirmwarePackages.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kEntrySize = 4u << 20;

struct Packages {
    fs::path dir = fs::temp_directory_path() / ("jek-bench-fw-" + std::to_string(::getpid()));
    std::string plain, encrypted, target;
    Packages()
    {
        fs::create_directories(dir / "stage");
        std::string image(kEntrySize, '\0');
        uint32_t x = 1;
        for (size_t i = 0; i < image.size(); ++i) {
            x = x * 1103515245u + 12345u;
            image[i] = i % 4 ? char('A' + i % 23) : char(x >> 16);
        }
        std::ofstream(dir / "stage" / "app.hex", std::ios::binary) << image;
        plain = (dir / "plain.fwz").string();
        encrypted = (dir / "encrypted.fwz").string();
        target = (dir / "out.hex").string();
        const std::string cd = "cd '" + (dir / "stage").string() + "' && ";
        if (std::system((cd + "zip -q -X '" + plain + "' app.hex").c_str()) != 0 ||
            std::system((cd + "zip -q -X -P " + kFirmwarePackagePassword + " '" + encrypted + "' app.hex").c_str()) != 0)
            std::abort();
    }
    ~Packages() { fs::remove_all(dir); }
};

Packages& Files()
{
    static Packages p;
    return p;
}

void BM_ExtractToFile(benchmark::State& state)
{
    const std::string& package = state.range(0) ? Files().encrypted : Files().plain;
    for (auto _ : state) {
        uint64_t written = 0;
        if (ExtractPackageEntry(package, "app.hex", Files().target, &written) != TEntryCopy::Done)
            state.SkipWithError("extraction failed");
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kEntrySize));
    state.SetLabel(state.range(0) ? "encrypted" : "plain");
}
BENCHMARK(BM_ExtractToFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference: minizip inflating the plain entry whole into memory.
void BM_ReadWholeIntoMemory(benchmark::State& state)
{
    for (auto _ : state) {
        unzFile zip = unzOpen64(Files().plain.c_str());
        std::string data(kEntrySize, '\0');
        if (!zip || unzLocateFile(zip, "app.hex", 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK ||
            unzReadCurrentFile(zip, data.data(), unsigned(data.size())) != int(kEntrySize))
            state.SkipWithError("read failed");
        unzCloseCurrentFile(zip);
        unzClose(zip);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kEntrySize));
}
BENCHMARK(BM_ReadWholeIntoMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
