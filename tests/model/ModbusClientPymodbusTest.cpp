// The client against a Modbus slave we did not write: pymodbus from Debian on a socat
// pseudo-terminal pair, both started and stopped here.
#include "ModbusClient.h"

#include "peers/LogSandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

// A child process in a process group of its own, ended (TERM, then KILL) when this goes away.
class Child {
public:
    // A failed pipe leaves both members at -1, so Started() is false and the destructor does
    // nothing. argv is taken by value because execv wants writable strings, and its first entry
    // must be a full path, since execv does not search PATH.
    explicit Child(std::vector<std::string> argv)
    {
        // Close-on-exec keeps these descriptors out of programs started later; the copy dup2 puts
        // on standard output does not carry the flag and survives the exec.
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        // Parent and child both set the process group, so it exists whichever of them runs first.
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::dup2(out[1], STDOUT_FILENO);
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::setpgid(pid_, pid_);
        ::close(out[1]);
        // With the parent's copy of the write end closed, a read here reports end of file once the
        // child's side has gone.
        out_ = out[0];
    }
    ~Child()
    {
        // The negated pid signals the whole group, so helpers the child started end too.
        if (pid_ > 0) {
            ::kill(-pid_, SIGTERM);
            int status = 0;
            bool gone = false;
            // Up to 200 tries 10 ms apart give the child about two seconds to end on TERM.
            for (int i = 0; i < 200 && !gone; ++i) {
                gone = ::waitpid(pid_, &status, WNOHANG) == pid_;
                if (!gone)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

    // True once the fork succeeded; a failed exec shows only later, as a child that exits with
    // 127.
    bool Started() const { return pid_ > 0; }

    // Waits (bounded) for a line on the child's standard output.
    bool WaitForLine(const std::string& wanted, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string text;
        while (std::chrono::steady_clock::now() < end) {
            // Polling in slices of 100 ms lets the deadline be checked while the child stays
            // quiet.
            pollfd pfd{out_, POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            // Text accumulates because one read may end in the middle of the line.
            text.append(buffer, static_cast<size_t>(n));
            if (text.find(wanted + "\n") != std::string::npos)
                return true;
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// exists() follows links, so a link counts only when its target is there as well.
bool WaitForFiles(const std::vector<fs::path>& files, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        bool all = true;
        for (const fs::path& f : files)
            all = all && fs::exists(f);
        if (all)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// Locals go in reverse order: the slave ends before socat, which holds the line between them.
TEST(ModbusClientAgainstPymodbus, SpeaksTheStandardFunctions)
{
    peer::LogSandbox log;
    const fs::path dir = log.Dir();
    const fs::path clientSide = dir / "client", slaveSide = dir / "slave";
    Child socat(
        {"/usr/bin/socat", "pty,raw,echo=0,link=" + clientSide.string(), "pty,raw,echo=0,link=" + slaveSide.string()});
    ASSERT_TRUE(socat.Started());
    ASSERT_TRUE(WaitForFiles({clientSide, slaveSide}, 5000)) << "socat made no pseudo-terminals";
    Child slave(
        {"/usr/bin/python3", std::string(JEK_SOURCE_DIR) + "/tests/model/peers/pymodbus_slave.py", slaveSide.string()});
    ASSERT_TRUE(slave.WaitForLine("ready", 15000)) << "the pymodbus slave did not start";

    TModbusClient client;
    client.SetPort(clientSide.string());
    ASSERT_TRUE(client.Open());

    // Ten bits take two bytes, lowest bit first: 0xCD has coils 0, 2, 3, 6 and 7 on, 0x01 has coil
    // 8 on.
    uint8_t bits[2] = {};
    EXPECT_EQ(client.ReadBits(1, 1, 0, 10, bits), kMbOk);
    EXPECT_THAT(bits, ElementsAre(0xCD, 0x01));
    EXPECT_EQ(client.ReadBits(1, 2, 0, 5, bits), kMbOk);
    EXPECT_EQ(bits[0], 0x16);

    uint16_t regs[4] = {};
    EXPECT_EQ(client.ReadRegisters(1, 3, 0, 4, regs), kMbOk);
    EXPECT_THAT(regs, ElementsAre(0x0D0A, 0x1113, 0x00FF, 0x1234));
    EXPECT_EQ(client.ReadRegisters(1, 4, 0, 3, regs), kMbOk);
    // Three registers were read into four places; the last still holds the earlier 0x1234, so it
    // is left out.
    EXPECT_THAT(std::vector<uint16_t>(regs, regs + 3), ElementsAre(0xFFFF, 0x0000, 0x8001));

    uint8_t status = 0xAA;
    EXPECT_EQ(client.ReadExceptionStatus(1, status), kMbOk);

    // Coil 1 was off in the first read and coil 0 on, so reading both back gives 0x03.
    const uint8_t on[] = {0x01};
    EXPECT_EQ(client.WriteCoils(1, 5, 1, 1, on), kMbOk);
    // From coil 20 on, this sets 21, 23, 24, 26 and 29.
    const uint8_t pattern[] = {0x5A, 0x02};
    EXPECT_EQ(client.WriteCoils(1, 15, 20, 10, pattern), kMbOk);
    EXPECT_EQ(client.ReadBits(1, 1, 0, 2, bits), kMbOk);
    EXPECT_EQ(bits[0], 0x03);
    EXPECT_EQ(client.ReadBits(1, 1, 20, 10, bits), kMbOk);
    EXPECT_THAT(bits, ElementsAre(0x5A, 0x02));

    const uint16_t one[] = {0xBEEF};
    EXPECT_EQ(client.WriteRegisters(1, 6, 5, 1, one), kMbOk);
    const uint16_t three[] = {0x0D0A, 0x0000, 0xFFFF};
    EXPECT_EQ(client.WriteRegisters(1, 16, 10, 3, three), kMbOk);
    // Registers 5 to 12 span both writes; the zeros at 6 to 9 show that neither spilled over.
    uint16_t back[8] = {};
    EXPECT_EQ(client.ReadRegisters(1, 3, 5, 8, back), kMbOk);
    EXPECT_THAT(back, ElementsAre(0xBEEF, 0, 0, 0, 0, 0x0D0A, 0x0000, 0xFFFF));

    // Beyond the tables the slave answers with exception 2, illegal data address.
    EXPECT_EQ(client.ReadRegisters(1, 3, 98, 5, regs), 0x0302);
    client.Close();
}
