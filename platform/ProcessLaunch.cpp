#include "ProcessLaunch.h"

#include <cerrno>
#include <fcntl.h>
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
