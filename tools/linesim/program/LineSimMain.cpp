// linesim: a 38400-baud serial line between two pseudo-terminals, exact to the byte. Prints the two
// paths (one a line) and carries bytes until interrupted.
#include "LineEmulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// The only state the signal handler touches; volatile sig_atomic_t is a type that a handler may
// write.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

// The caller picks the stream: standard output for --help, standard error after an unknown
// argument.
void Usage(FILE* out)
{
    std::fputs(
        "usage: linesim [--baud N] [--device PATH] [--link-a PATH] [--link-b PATH]\n"
        "  Carries bytes between two new pseudo-terminals (or one and the terminal PATH) at the\n"
        "  pace of a serial line (10 bits a byte, 38400 baud unless told). Prints the path of end A,\n"
        "  then of end B, one a line; runs until interrupted.\n",
        out);
}

}  // namespace

int main(int argc, char** argv)
{
    linesim::LineEmulator::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves `i` past it. Without one it exits with 2
        // at once, which leaves nothing behind because the line is not built yet.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "linesim: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--baud") {
            const std::string text = value();
            char* end = nullptr;
            const long baud = std::strtol(text.c_str(), &end, 10);
            // `*end` refuses trailing text such as "9600x". An empty text converts to 0 and an
            // overflowing one to the largest long, so the range check catches both and the cast to
            // int fits.
            if (!end || *end || baud <= 0 || baud > 4'000'000) {
                std::fprintf(stderr, "linesim: bad baud rate %s\n", text.c_str());
                return 2;
            }
            options.baud = static_cast<int>(baud);
        } else if (arg == "--device") {
            options.deviceB = value();
        } else if (arg == "--link-a") {
            options.linkA = value();
        } else if (arg == "--link-b") {
            options.linkB = value();
        } else {
            std::fprintf(stderr, "linesim: unknown argument %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }
    linesim::LineEmulator line(options);
    try {
        // If this throws, returning from the handler destroys `line`, whose destructor closes the
        // ends already opened and removes links already made.
        line.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "linesim: %s\n", e.what());
        return 1;
    }
    std::printf("%s\n%s\n", line.PathA().c_str(), line.PathB().c_str());
    // Output to a pipe is buffered, and nothing more is printed that would push the paths out.
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Not pause(): a signal between the test and the call would leave it waiting for another one.
    while (!g_stop)
        ::usleep(100'000);
    // Joins both carrying threads before removing the links and closing the ends. The destructor
    // calls Stop again and finds nothing left to do.
    line.Stop();
    return 0;
}
