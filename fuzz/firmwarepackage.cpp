// Reads arbitrary bytes as a firmware package, and copies its entries out as the firmware dialog
// does. The reader takes a path, so each input goes through one temporary file of this process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "FirmwarePackages.h"
#include "ModuleModels.h"

namespace {

// The temporary package, removed when the process ends.
struct TTempPackage {
    std::string Path =
        (std::filesystem::temp_directory_path() / ("jek_fuzz_" + std::to_string(getpid()) + ".fwz")).string();
    std::string Target = Path + ".out";
    ~TTempPackage()
    {
        std::remove(Path.c_str());
        std::remove(Target.c_str());
    }
};

const TTempPackage& Temp()
{
    static const TTempPackage package;
    return package;
}

const std::string& PackagePath()
{
    return Temp().Path;
}

TModuleModels& Models()
{
    static TModuleModels models;
    static const bool loaded = [] {
        models.Log = nullptr;
        models.Load(
            "Type;ModelId;Name;ObjectCode;PickerOrder;Firmware\n35;3501;Meter;3501;1;11:1.0.0\n"
            "1000;10001;Breaker;6000;2;11:1.0.0\n");
        return true;
    }();
    (void)loaded;
    return models;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(PackagePath().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    try {
        Models().ReadFirmwarePackage(PackagePath());
    } catch (const std::exception&) {
    }
    // The names the seeds use, plain and encrypted.
    for (const char* entry : {"fwz.xml", "app.bin", "fw.bin"})
        ExtractPackageEntry(PackagePath(), entry, Temp().Target);
    return 0;
}
