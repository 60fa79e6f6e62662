#pragma once
// Where a test writes its files: a folder below the scratch folder, which is JEK_TEST_TMP when set
// (CTest sets it per entry, a run under another window manager to a folder of its own; TestMain sets
// it for a program run by itself), else the build tree's test-tmp.
#include <cstdlib>
#include <filesystem>

// The scratch folder's subfolder `sub` (the scratch folder itself when empty), made when missing.
inline std::filesystem::path TestFolder(const std::filesystem::path& sub = {})
{
    const char* base = std::getenv("JEK_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(base && *base ? base : JEK_BINARY_DIR "/test-tmp") / sub;
    std::filesystem::create_directories(dir);
    return dir;
}
