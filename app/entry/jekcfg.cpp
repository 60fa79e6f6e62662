// Entry point of the configurator: the shell's steps, and the last word on errors that escape them.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ShellApp.h"
#include "Window.h"

namespace {
int Escaped(const std::string& message)
{
    std::fprintf(stderr, "JEK configurator: %s\n", message.c_str());
    ShowPlatformErrorBox("JEK configurator", message);
    return 1;
}
}  // namespace

int main(int argc, char** argv)
{
    try {
        return WinMain(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const std::exception& e) {
        return Escaped(e.what());
    } catch (...) {
        return Escaped("");
    }
}
