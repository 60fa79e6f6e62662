#pragma once
// Shared by the updater tests: a child process with line-wise output and input, packages built with
// dpkg-deb, and a fixture that points the program's identity and folders into a fresh test folder.
#include "../fixtures/TestFiles.h"
#include "Config.h"
#include "Folders.h"
#include "SettingsStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace updtest {

// A child process; its standard output is read line by line, its standard input closed on request.
class Child {
public:
    explicit Child(std::vector<std::string> argv)
    {
        int out[2], in[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(in[0], STDIN_FILENO);
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::setpgid(pid_, pid_);
        ::close(out[1]);
        ::close(in[0]);
        out_ = out[0];
        in_ = in[1];
    }
    ~Child()
    {
        CloseInput();
        if (pid_ > 0) {
            int status = 0;
            bool gone = false;
            for (int i = 0; i < 300 && !gone; ++i) {
                gone = ::waitpid(pid_, &status, WNOHANG) == pid_;
                if (!gone)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (i == 100)
                    ::kill(-pid_, SIGTERM);
            }
            if (!gone) {
                ::kill(-pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        if (out_ >= 0)
            ::close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits at most timeoutMs for the child's end; true when it has ended (and was reaped).
    bool Ended(int timeoutMs = 10000)
    {
        int status = 0;
        for (int i = 0; pid_ > 0 && i < timeoutMs / 10; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                pid_ = -1;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return pid_ <= 0;
    }
    void Send(const std::string& line) { (void)!::write(in_, (line + "\n").data(), line.size() + 1); }
    void CloseInput()
    {
        if (in_ >= 0) {
            ::close(in_);
            in_ = -1;
        }
    }
    // The next line of output, waiting at most timeoutMs; empty on time-out or end.
    std::string ReadLine(int timeoutMs = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return {};
            pollfd pfd{out_, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[512];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    std::string buffer_;
};

inline int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

// Builds a Debian package at path from control fields (in the order given) and a small payload.
inline void BuildDeb(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                     const std::string& payload = "payload")
{
    const std::string stage = path + ".stage";
    std::filesystem::remove_all(stage);
    std::string control;
    for (const auto& [name, value] : fields)
        control += name + ": " + value + "\n";
    testfiles::WriteFile(stage + "/DEBIAN/control", control);
    testfiles::WriteFile(stage + "/opt/jek/payload.txt", payload);
    ASSERT_EQ(Shell("dpkg-deb --root-owner-group -Zgzip --build '" + stage + "' '" + path + "' >/dev/null 2>&1"), 0)
        << path;
    std::filesystem::remove_all(stage);
}

inline std::vector<std::pair<std::string, std::string>> Fields(const std::string& version,
                                                               const std::string& internal = "JEK;CFG")
{
    return {{"Package", "jek-configurator"},
            {"Version", version},
            {"Architecture", "all"},
            {"Maintainer", "JEK <support@jek.example>"},
            {"Description", "JEK configurator"},
            {"Jek-Internal-Name", internal}};
}

// Every file of a folder except the logs, name -> bytes.
inline std::map<std::string, std::string> Snapshot(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename() != "swupdlog.txt")
            files[e.path().filename().string()] = testfiles::ReadFile(e.path().string());
    return files;
}

// The running program's revision is the one the build compiled in (JEK_REVISION, from CMake).
#define JEK_TEST_STR2(x) #x
#define JEK_TEST_STR(x) JEK_TEST_STR2(x)
#define JEK_RUNNING_REVISION JEK_TEST_STR(JEK_REVISION)
// The program's identity and folders inside a fresh test folder; the running program is 1.00.00.00 at
// the build's revision.
class UpdaterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testfiles::FreshDir();
        SetFolderOverride(FolderKind::ProgramFile, dir + "/bin/jekcfg");
        // Socket paths must stay short: the run folder lives in /tmp, not in the build tree.
        char runTemplate[] = "/tmp/jekrun.XXXXXX";
        ASSERT_NE(::mkdtemp(runTemplate), nullptr);
        run = runTemplate;
        SetFolderOverride(FolderKind::Runtime, run);
        SetFolderOverride(FolderKind::LocalAppData, dir + "/data");
        SetSettingsRoot(SettingsScope::Machine, dir + "/etc");
        SetSettingsRoot(SettingsScope::User, dir + "/config");
        CreateFolders(dir + "/bin");
        Config = TConfig{};
        Config.Vendor = "JEK";
        Config.BrandKey = "JEK";
        Config.ProductName = "JEK Configurator";
        Config.ProductId = 7;
        Config.ProductKey = "CFG";
        Config.VersionText = "1.00.00";
        Config.RegistryKey = "Configurator";
        Config.AppDataDir = dir + "/data";
        Config.SwUpdateDir = dir + "/data/swupdate";
        CreateFolders(Config.SwUpdateDir);
        store = Config.SwUpdateDir;
    }
    void TearDown() override
    {
        Config = TConfig{};
        ClearFolderOverrides();
        if (!run.empty())
            std::filesystem::remove_all(run);
        SetSettingsRoot(SettingsScope::Machine, "");
        SetSettingsRoot(SettingsScope::User, "");
    }
    // A machine-wide value of the program's settings key.
    void MachineValue(const std::string& name, const std::string& value)
    {
        const std::string path = dir + "/etc/JEK/Configurator.conf";
        std::string text = testfiles::ReadFile(path);
        if (text.empty())
            text = "[Values]\n";
        testfiles::WriteFile(path, text + name + "=" + value + "\n");
    }
    std::string Log() const { return testfiles::ReadFile(store + "/swupdlog.txt"); }

    std::string dir;
    std::string store;
    std::string run;
};

}  // namespace updtest
