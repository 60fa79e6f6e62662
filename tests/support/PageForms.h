#pragma once
// The program's forms for an on-screen test that opens pages: copied into a folder of the test's
// own with the layouts of its stand-in pages beside them, and made the folder forms load from.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "vg_form.h"

namespace pageforms {

// Copies resources/forms into <dir>/forms, writes each extra layout there under its file name
// ("TStandInPage.vgform") and points SetFormsFolder at it; returns the folder.
inline std::string Use(const std::string& dir, const std::map<std::string, std::string>& extraLayouts = {})
{
    namespace fs = std::filesystem;
    const fs::path forms = fs::path(dir) / "forms";
    fs::create_directories(forms);
    for (const auto& f : fs::directory_iterator(std::string(JEK_SOURCE_DIR) + "/resources/forms"))
        fs::copy_file(f.path(), forms / f.path().filename(), fs::copy_options::overwrite_existing);
    for (const auto& [file, layout] : extraLayouts)
        std::ofstream(forms / file) << layout;
    SetFormsFolder(forms.string());
    return forms.string();
}

}  // namespace pageforms
