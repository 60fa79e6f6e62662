// portcheck: for scripts/run.sh, whether the configurator would find an Interface with the user's
// settings, and the settings of a demo profile.
#include "PortChoice.h"
#include "PortEnum.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const kHelp =
    "Usage: portcheck [--bundle FILE] check\n"
    "       portcheck [--bundle FILE] demo-settings CONFIG_HOME PORT\n"
    "\n"
    "check          prints one line: \"interface <port>\" when an Interface is attached, \"port <port>\"\n"
    "               when none is but the stored port (ComPort in the user's settings under\n"
    "               $XDG_CONFIG_HOME) is present, else \"none auto\" or \"none gone <port>\"\n"
    "demo-settings  copies the user's settings into CONFIG_HOME (the user's file is only read)\n"
    "               and sets ComPort there to PORT\n"
    "\n"
    "Options:\n"
    "  --bundle FILE  take the settings key from the program's resource bundle (default JEK/Configurator)\n"
    "\n"
    "The ports are read from /sys, or from $JEK_SYSFS_ROOT when set (for tests).\n"
    "Exit status: 0 done, 1 the settings could not be written, 2 a wrong command line.\n";

// Returns the exit status, so main can end with it in one statement; stdout stays free for the
// answer a script reads.
int Usage(const std::string& problem)
{
    std::cerr << "portcheck: " << problem << "\nTry 'portcheck --help'.\n";
    return 2;
}

}  // namespace

// Options come before the command: the bundle pair is cut off first, so both forms meet the same
// tests with the command at args[0]. The help option counts only as the first argument.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string keyPath = "JEK/Configurator";
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kHelp;
        return 0;
    }
    if (args.size() >= 2 && args[0] == "--bundle") {
        std::string error;
        // A bundle that gives no key path ends with status 2, like a wrong command line.
        keyPath = KeyPathFromBundle(args[1], error);
        if (keyPath.empty())
            return Usage(error);
        args.erase(args.begin(), args.begin() + 2);
    }
    // A variable that is set but empty counts as unset. The root must be in place before the ports
    // are listed.
    if (const char* root = std::getenv("JEK_SYSFS_ROOT"); root && *root)
        SetSysfsRoot(root);

    if (args.size() == 1 && args[0] == "check") {
        std::vector<std::string> ports;
        EnumerateComPorts(ports);  // a tty class that cannot be listed has no Interface either
        // The status is 0 for each verdict, so a caller has to read the printed line to tell them
        // apart.
        std::cout << VerdictLine(ChoosePort(StoredPort(keyPath), ports)) << "\n";
        return 0;
    }
    if (args.size() == 3 && args[0] == "demo-settings") {
        std::string error;
        if (!WriteDemoSettings(keyPath, args[1], args[2], error)) {
            std::cerr << "portcheck: " << error << "\n";
            return 1;
        }
        return 0;
    }
    // Also reached by --bundle without a file, or with no command after its file.
    return Usage(args.empty() ? "no command given" : "unknown command line");
}
