#include "ProcessLaunch.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<char*> Argv(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

bool LaunchDetached(const std::vector<std::string>& command, const std::vector<std::string>& then,
                   const std::string& workDir)
{
    if (command.empty())
        return false;
    std::vector<char*> argv = Argv(command);
    std::vector<char*> thenArgv = Argv(then);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::setsid();
        const pid_t runner = ::fork();
        if (runner != 0)
            ::_exit(runner < 0 ? 1 : 0);
        int error = 0;
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0)
            error = errno;
        const pid_t worker = then.empty() || error ? 0 : ::fork();
        if (worker == 0) {
            if (error == 0) {
                ::execvp(argv[0], argv.data());
                error = errno;
            }
            (void)!::write(pipeFds[1], &error, sizeof error);
            ::_exit(127);
        }
        ::close(pipeFds[1]);  // the caller's wait ends with the command's exec
        if (worker < 0)
            ::_exit(1);
        int status = 0;
        while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            ::execvp(thenArgv[0], thenArgv.data());
        ::_exit(1);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(pipeFds[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(pipeFds[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

TProcessOutcome RunAndWait(const std::vector<std::string>& command, const std::string& workDir)
{
    TProcessOutcome outcome;
    if (command.empty())
        return outcome;
    std::vector<char*> argv = Argv(command);
    int output[2];
    int report[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return outcome;
    if (::pipe2(report, O_CLOEXEC) != 0) {
        ::close(output[0]);
        ::close(output[1]);
        return outcome;
    }
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        int error = 0;
        if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(output[1], 1) < 0 || ::dup2(output[1], 2) < 0)
            error = errno ? errno : EBADF;
        if (error == 0 && !workDir.empty() && ::chdir(workDir.c_str()) != 0)
            error = errno;
        if (error == 0) {
            ::execvp(argv[0], argv.data());
            error = errno;
        }
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    if (input >= 0)
        ::close(input);
    ::close(output[1]);
    ::close(report[1]);
    if (child < 0) {
        outcome.StartError = errno;
        ::close(output[0]);
        ::close(report[0]);
        return outcome;
    }
    // The output is read while the program runs, so a full pipe never stops it. The wait ends when
    // the program has ended, also while a child it left running (a service its scripts started)
    // still holds the output open: what was written by then is taken, the rest is not waited for.
    constexpr size_t kKeep = 64 * 1024;
    char buffer[4096];
    const int exitFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    int status = 0;
    bool ended = false;
    auto append = [&](ssize_t n) {
        outcome.Output.append(buffer, static_cast<size_t>(n));
        if (outcome.Output.size() > 2 * kKeep)
            outcome.Output.erase(0, outcome.Output.size() - kKeep);
    };
    for (;;) {
        pollfd fds[2] = {{output[0], POLLIN, 0}, {exitFd, POLLIN, 0}};
        // Without a process descriptor (an old kernel) the end is looked for every 100 ms.
        const int ready = ::poll(fds, exitFd >= 0 ? 2 : 1, exitFd >= 0 ? -1 : 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && fds[0].revents != 0) {
            const ssize_t n = ::read(output[0], buffer, sizeof buffer);
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                break;
            if (n == 0)
                break;  // every holder of the output has closed it
            if (n > 0)
                append(n);
        }
        if (::waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            ::fcntl(output[0], F_SETFL, ::fcntl(output[0], F_GETFL) | O_NONBLOCK);
            // What is in the pipe now, bounded: a holder that writes on is not followed.
            for (size_t taken = 0; taken < 16 * kKeep;) {
                const ssize_t n = ::read(output[0], buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                append(n);
                taken += static_cast<size_t>(n);
            }
            break;
        }
    }
    if (exitFd >= 0)
        ::close(exitFd);
    if (outcome.Output.size() > kKeep)
        outcome.Output.erase(0, outcome.Output.size() - kKeep);
    ::close(output[0]);
    while (!ended && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n > 0) {
        outcome.StartError = error;
        return outcome;
    }
    outcome.Started = true;
    if (WIFEXITED(status))
        outcome.ExitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.Signal = WTERMSIG(status);
    return outcome;
}

bool ProgramOnPath(const std::string& name)
{
    if (name.empty())
        return false;
    auto executable = [](const std::string& path) {
        struct stat info{};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos)
        return executable(name);
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t at = 0;
    for (;;) {
        const size_t end = folders.find(':', at);
        const std::string folder = folders.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (executable((folder.empty() ? std::string(".") : folder) + "/" + name))
            return true;
        if (end == std::string::npos)
            return false;
        at = end + 1;
    }
}
