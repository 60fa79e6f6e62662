// The resource bundle and version blocks of program files from arbitrary bytes.
#include "ResourceBundle.h"
#include "SwVersion.h"
#include "VersionInfo.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// Writes the input to one scratch file named after the process id, then runs the bundle reader and
// the version readers over that same path. A ResourceBundleError is an accepted outcome of the
// bundle part, and the version readers run after it either way.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("fuzz_app_files." + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    // Removes the scratch folder when the fuzzer exits.
    static const struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup()
        {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{dir};
    const std::string path = (dir / "bundle.res").string();
    // The stream is a temporary, so the file is closed when this statement ends, before the
    // readers open it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        ResourceBundle bundle;
        bundle.Open(path);
        (void)bundle.ReadStrings();
        (void)bundle.ReadText("modeltable.txt");
    } catch (const ResourceBundleError&) {
    }
    (void)ReadVersionBlock(path);
    (void)GetVersionInfo(path, "FixedProductVersion", 0);
    (void)GetVersionInfo(path, "ProductRevision", 0);
    return 0;
}
