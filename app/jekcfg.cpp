// Entry point of the configurator: the shell's steps, and the last word on errors that escape them.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "MainForm.h"
#include "Screens.h"
#include "ShellApp.h"
#include "Window.h"
#include "vg_filedialog.h"

namespace {
int Escaped(const std::string& message)
{
    std::fprintf(stderr, "JEK configurator: %s\n", message.c_str());
    ShowPlatformErrorBox("JEK configurator", message);
    return 1;
}

// Import and export choose their files with the library's own file dialog.
bool ChooseFile(TFileDialogRequest& Request)
{
    TvgFileDialogOptions options;
    options.Kind = Request.Save ? vgFileSave : vgFileOpen;
    options.Filter = Request.Filter;
    options.Folder = Request.Folder;
    options.FileName = Request.FileName;
    const TvgOpenDialogResult result = vgExecuteFileDialog(options);
    if (!result.Confirmed)
        return false;
    Request.Path = result.FileName;
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    FileDialogHook = ChooseFile;
    try {
        RegisterScreens();
        return WinMain(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const std::exception& e) {
        return Escaped(e.what());
    } catch (...) {
        return Escaped("");
    }
}
