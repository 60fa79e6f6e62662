// fieldsim: the field simulator as a program, for scripts and for trying the configurator without
// hardware.
#include "FieldSimulator.h"
#include "PtyServer.h"
#include "Scenario.h"

#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

namespace {

// Goes to standard output for --help. Usage below repeats the synopsis in its own string, so a new
// option has to be added in both places.
const char* const kHelp =
    "Usage: fieldsim SCENARIO.json [--link PATH] [--pace] [--lenient] [--log FILE]\n"
    "\n"
    "Simulates an Interface and the modules behind it on a pseudo-terminal, speaking Modbus RTU\n"
    "as described by the scenario (see tools/fieldsim/scenarios/README.md).\n"
    "\n"
    "Once it answers, the first line on standard output is the path of the pseudo-terminal to\n"
    "open as the serial port. It runs until SIGINT or SIGTERM and then exits with 0.\n"
    "\n"
    "It answers at the service address 248 (sessions, configuration and link tables, object code,\n"
    "versions, address assignment, group names, clock registers 0x0090-0x0092, forwarding 0x42), at\n"
    "the Interface's Modbus address (alarm log at input registers 0x2500-0x2563, forwarding) and at\n"
    "every group address (functions 1, 2, 3, 4, 5, 6, 15 and 16 over the modules' registers).\n"
    "A request outside the session it needs, one that comes sooner than the pause a client owes\n"
    "(150 ms after a broadcast, 600 ms after a failed request), and one forwarded to a module that\n"
    "is not there get no answer, as from the field.\n"
    "\n"
    "Options:\n"
    "  --link PATH   also make PATH a symbolic link to the pseudo-terminal (an existing link is\n"
    "                replaced; the link is removed on exit)\n"
    "  --pace        a 38400-baud line (10 bits a byte): each request taken when its last byte\n"
    "                has crossed the wire, each answer byte sent one byte time after the one before\n"
    "  --lenient     answer requests made outside the session they need, and requests that\n"
    "                come before the client's pause is over, as if they were in order (without\n"
    "                it, as the field does: no answer). For trying a client by hand.\n"
    "  --log FILE    write every request, its answer and every pause violation to FILE\n"
    "                (one line each; pauses of 150 ms after a broadcast and 600 ms after a\n"
    "                failed request are checked)\n"
    "  --help        show this text\n"
    "\n"
    "Exit status: 0 after SIGINT or SIGTERM, 2 for a wrong command line or scenario (nothing is\n"
    "started), 1 when the pseudo-terminal cannot be set up.\n";

// Reports a command-line problem and returns exit status 2, so that main can end with `return
// Usage(...)`. It writes to standard error because a caller reads the terminal's path from
// standard output.
int Usage(const std::string& problem)
{
    std::cerr << "fieldsim: " << problem
              << "\nUsage: fieldsim SCENARIO.json [--link PATH] [--pace] [--lenient] "
                 "[--log FILE]\nTry 'fieldsim --help' for more.\n";
    return 2;
}

}  // namespace

// Checks run from cheap to costly: arguments, scenario, log file, and only then the simulator and
// its terminal. Everything up to the log file fails with 2 before anything is started; a failing
// server start gives 1.
int main(int argc, char** argv)
{
    std::string scenarioPath, linkPath, logPath;
    bool pace = false, lenient = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (arg == "--pace") {
            pace = true;
        } else if (arg == "--lenient") {
            lenient = true;
        } else if (arg == "--link" || arg == "--log") {
            // The next argument is taken as the path whatever it looks like, so `--link --pace`
            // links to a file named "--pace". When an option is repeated, the last path wins.
            if (i + 1 >= argc)
                return Usage(arg + " needs a path");
            (arg == "--link" ? linkPath : logPath) = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to count as an option and falls through to be taken as the
            // scenario path.
            return Usage("unknown option " + arg);
        } else if (scenarioPath.empty()) {
            scenarioPath = arg;
        } else {
            return Usage("only one scenario is simulated at a time");
        }
    }
    if (scenarioPath.empty())
        return Usage("no scenario given");

    fieldsim::Scenario scenario;
    try {
        scenario = fieldsim::LoadScenarioFile(scenarioPath);
    } catch (const fieldsim::ScenarioError& e) {
        std::cerr << "fieldsim: " << e.what() << "\n";
        return 2;
    }

    // Declared before the simulator and the server, so it is destroyed after them: the sink below
    // holds references to this stream and to logMutex.
    std::ofstream log;
    if (!logPath.empty()) {
        // An existing log is emptied, so the file holds one run only.
        log.open(logPath, std::ios::out | std::ios::trunc);
        if (!log) {
            std::cerr << "fieldsim: cannot write the log " << logPath << ": " << std::strerror(errno) << "\n";
            return 2;
        }
    }

    // SIGINT and SIGTERM are taken by sigwait below, never by a handler in another thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A new thread inherits the signal mask of its creator, so this has to come before the server
    // starts. A signal that arrives before sigwait stays pending and is taken there, so an early
    // interrupt still ends the run in order.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    fieldsim::FieldSimulator simulator(std::move(scenario));
    simulator.SetLenient(lenient);
    std::mutex logMutex;
    if (log.is_open())
        simulator.SetLogSink([&](const std::string& line) {
            // Keeps lines whole if the sink is called from more than one thread.
            std::lock_guard lock(logMutex);
            // std::endl flushes each line, so the log can be followed during the run and is
            // complete up to the last request if the process is killed.
            log << line << std::endl;
        });
    fieldsim::PtyServer server(simulator, {pace, linkPath, 50});
    try {
        server.Start();
    } catch (const std::exception& e) {
        std::cerr << "fieldsim: " << e.what() << "\n";
        return 1;
    }
    // Printed only after Start has returned, and flushed: standard output to a pipe is buffered,
    // and a script waiting for the path would otherwise wait until exit.
    std::cout << server.SlavePath() << std::endl;

    int signal = 0;
    // Holds the main thread here for the whole run. Both signals end it the same way, so the
    // number received is not looked at.
    sigwait(&signals, &signal);
    server.Stop();
    return 0;
}
