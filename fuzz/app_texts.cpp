// Translation files, version texts and string tables from arbitrary bytes.
#include "ResourceBundle.h"
#include "SwVersion.h"
#include "UiTextHandler.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::filesystem::path& WorkDir()
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("fuzz_app_texts." + std::to_string(getpid()));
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
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // A version text, a revision text split at the first line feed.
    const size_t nl = bytes.find('\n');
    TSwVersion version(bytes, bytes.substr(0, nl), nl == std::string::npos ? "" : bytes.substr(nl + 1));
    (void)version.FullText();
    (void)version.DisplayText(true);
    (void)ParseStringTable(bytes);

    // The same bytes as a translation file and as the language list.
    const std::string path = (WorkDir() / "common.xml").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    TUiTextHandler handler;
    handler.Init(WorkDir().string());
    handler.LoadTextFile(path, "it-IT");
    (void)handler.GetText("Common", "LanguageName", "x");
    if (!handler.Languages.empty())
        handler.SetLanguage(handler.Languages.back(), false);
    return 0;
}
