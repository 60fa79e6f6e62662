#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace {
pid_t g_xvfb = 0;

void StopXvfb()
{
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        int status = 0;
        waitpid(g_xvfb, &status, 0);
        g_xvfb = 0;
    }
}

std::string Start()
{
    if (const char* given = std::getenv("JEK_GUI_DISPLAY"); given && *given) {
        setenv("DISPLAY", given, 1);
        return {};
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "no pipe for Xvfb";
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return "cannot fork Xvfb";
    if (pid == 0) {
        // A test that dies (a sanitizer's abort runs no exit handlers) takes its display with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        // Xvfb writes the display number it chose to the descriptor; keep it across exec.
        const int fd = dup(fds[1]);
        const std::string fdText = std::to_string(fd);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Bounded: Xvfb answers within a second on any machine that has it.
    while (poll(&p, 1, 15000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return "Xvfb did not start (is the xvfb package installed?)";
    }
    g_xvfb = pid;
    std::atexit(StopXvfb);
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return {};
}
}  // namespace

std::string EnsureVirtualDisplay()
{
    static std::once_flag once;
    static std::string error;
    std::call_once(once, [] { error = Start(); });
    return error;
}

int VirtualDisplayPid() { return int(g_xvfb); }
