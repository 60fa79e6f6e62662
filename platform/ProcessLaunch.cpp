#include "ProcessLaunch.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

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

TProcessOutcome RunAndWait(const std::vector<std::string>& command, const std::string& workDir,
                           const std::string& outputPath)
{
    TProcessOutcome outcome;
    if (command.empty())
        return outcome;
    std::vector<char*> argv = Argv(command);
    // The output goes to a file, not a pipe: a pipe whose reader has gone (this program ended)
    // would end the program at its next word with SIGPIPE, a package between unpack and configure.
    int output = -1;
    if (outputPath.empty()) {
        outcome.OutputError = ENOENT;
    } else {
        // Never waits: a FIFO of that name is refused (no reader: ENXIO; a reader: not a regular file),
        // and the file is not emptied before it is known to be one.
        output = ::open(outputPath.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        struct stat info {};
        if (output < 0) {
            outcome.OutputError = errno;
        } else if (::fstat(output, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(output, 0) != 0) {
            outcome.OutputError = S_ISREG(info.st_mode) ? errno : EINVAL;
            ::close(output);
            output = -1;
        } else {
            ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) & ~O_NONBLOCK);
        }
    }
    // Without the file the words go to memory: what decides the program's run is the program, not
    // where its words could be kept.
    if (output < 0)
        output = ::memfd_create("output", MFD_CLOEXEC);
    if (output < 0) {
        outcome.StartError = errno;
        return outcome;
    }
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        outcome.StartError = errno;
        ::close(output);
        return outcome;
    }
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on. A session of its own: no signal sent to this
        // program's process group or from its terminal (Ctrl+C, a hang-up) reaches the program run.
        int error = 0;
        if (::setsid() < 0 || input < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0)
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
    ::close(report[1]);
    if (child < 0) {
        outcome.StartError = errno;
        ::close(output);
        ::close(report[0]);
        return outcome;
    }
    // Its end, not its output's: a child it left running (a service its scripts started) may hold
    // the file open as long as it likes.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n > 0) {
        outcome.StartError = error;
        ::close(output);
        return outcome;
    }
    outcome.Started = true;
    if (WIFEXITED(status))
        outcome.ExitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.Signal = WTERMSIG(status);
    // What it said: the last 64 KiB of the file, read through the descriptor it was written to (the
    // name may stand for something else by now).
    constexpr off_t kKeep = 64 * 1024;
    const int said = output;
    {
        struct stat info {};
        if (::fstat(said, &info) == 0 && S_ISREG(info.st_mode)) {
            const off_t from = info.st_size > kKeep ? info.st_size - kKeep : 0;
            outcome.Output.resize(static_cast<size_t>(info.st_size - from));
            size_t got = 0;
            while (got < outcome.Output.size()) {
                const ssize_t r = ::pread(said, outcome.Output.data() + got, outcome.Output.size() - got,
                                          from + static_cast<off_t>(got));
                if (r < 0 && errno == EINTR)
                    continue;
                if (r <= 0)
                    break;
                got += static_cast<size_t>(r);
            }
            outcome.Output.resize(got);
        }
        ::close(said);
    }
    return outcome;
}

bool ProgramOnPath(const std::string& name)
{
    if (name.empty())
        return false;
    auto executable = [](const std::string& path) {
        struct stat info {};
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
