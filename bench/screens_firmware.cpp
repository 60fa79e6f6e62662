// Copying a 4 MiB firmware entry out of its package (the dialog's extraction) against reading it
// whole into memory, for a plain and an encrypted package; deflated entries. Each ratio pairs the
// copy with the reference of the same package (BM_ExtractToFile/N against BM_ReadWholeIntoMemory/N).
// The copy's timing: opening the package, finding and checking the entry, reading the stored bytes,
// deciphering them (encrypted), inflating, the CRC and length check, creating and writing the file.
// The reference's: the same without the file (see there). Two more figures bound what the copy can
// reach: writing the 4 MiB into the file alone, and deciphering the encrypted entry's stored bytes
// alone (the cipher is serial: every byte waits for the last).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <minizip/unzip.h>
#include <unistd.h>
#include <zlib.h>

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
            std::system((cd + "zip -q -X -P " + kFirmwarePackagePassword + " '" + encrypted + "' app.hex").c_str()) !=
                0)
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

// The references: the same entry read whole into memory, no file written.
// Plain (0): minizip opens the package, inflates the entry into one 4 MiB buffer and checks its CRC.
// Encrypted (1): the program's own in-memory reader (the one the description is read with, its cap
// raised to the entry's size): opens the package, reads the stored bytes raw in 4096-byte pieces,
// deciphers them, inflates them into memory and checks the CRC.
void BM_ReadWholeIntoMemory(benchmark::State& state)
{
    if (state.range(0)) {
        for (auto _ : state) {
            std::string data;
            try {
                data = ReadPackageEntry(Files().encrypted, "app.hex", kEntrySize);
            } catch (const std::exception& e) {
                state.SkipWithError(e.what());
                break;
            }
            if (data.size() != kEntrySize)
                state.SkipWithError("short read");
            benchmark::DoNotOptimize(data.data());
        }
    } else {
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
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kEntrySize));
    state.SetLabel(state.range(0) ? "encrypted" : "plain");
}
BENCHMARK(BM_ReadWholeIntoMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the copy adds to the reference at least: the 4 MiB written into the file at once.
void BM_WriteWholeFile(benchmark::State& state)
{
    const std::string image(kEntrySize, 'x');
    for (auto _ : state) {
        std::FILE* f = std::fopen(Files().target.c_str(), "wb");
        if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size() || std::fclose(f) != 0)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kEntrySize));
}
BENCHMARK(BM_WriteWholeFile)->Unit(benchmark::kMillisecond);

// The zip format's traditional cipher alone over as many bytes as the encrypted entry stores,
// written as tightly as it goes (keys in registers): the floor of the encrypted copy beside inflating.
void BM_DecipherAlone(benchmark::State& state)
{
    unzFile zip = unzOpen64(Files().encrypted.c_str());
    unz_file_info64 info{};
    if (!zip || unzLocateFile(zip, "app.hex", 2) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        state.SkipWithError("no entry");
    unzClose(zip);
    std::vector<unsigned char> data(info.compressed_size, 0x5A);
    const z_crc_t* crc = get_crc_table();
    for (auto _ : state) {
        uint32_t k0 = 0x12345678u, k1 = 0x23456789u, k2 = 0x34567890u;
        for (unsigned char& c : data) {
            const uint32_t t = (k2 & 0xFFFF) | 2;
            const uint8_t plain = c ^ uint8_t((t * (t ^ 1)) >> 8);
            k0 = crc[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
            k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
            k2 = crc[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
            c = plain;
        }
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.SetLabel(std::to_string(data.size()) + " bytes stored");
}
BENCHMARK(BM_DecipherAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
