// The program itself, driven from outside on the test display: it opens its window on the menu
// page, and an error that escapes start-up ends it with exit code 1 and a word on stderr.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GuiDriver.h"
#include "VirtualDisplay.h"

#ifdef JEK_PROGRAM  // set where the program is built beside the tests
namespace {
namespace fs = std::filesystem;

struct Program : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("jek program " + std::to_string(::getpid()));
    std::string env;
    void SetUp() override
    {
        const std::string error = EnsureVirtualDisplay();
        ASSERT_TRUE(error.empty()) << error;
        fs::remove_all(dir);
        fs::create_directories(dir / "config");
        fs::create_directories(dir / "data");
        // A fresh user: no settings yet. Leaks at a killed or failed run are not this test's concern.
        env = "XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_DATA_HOME='" + (dir / "data").string() +
              "' ASAN_OPTIONS=detect_leaks=0 ";
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string Read(const fs::path& p)
    {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(Program, OpensItsWindowOnTheMenuPage)
{
    const fs::path pidFile = dir / "pid";
    ASSERT_EQ(gui::Run(env + "'" JEK_PROGRAM "' -nosplash >/dev/null 2>&1 & echo $! > '" + pidFile.string() + "'"), 0);
    const pid_t pid = pid_t(std::stol(Read(pidFile)));
    // The window with the translated caption, found from outside within a bound.
    const fs::path idFile = dir / "id";
    const int found = gui::Run("timeout 300 xdotool search --sync --onlyvisible --name '^JEK - Configurator$' > '" +
                               idFile.string() + "'");
    uint64_t id = 0;
    if (found == 0)
        id = std::stoull(Read(idFile));
    // The menu page is drawn: its dark header band across the top, the light page below it.
    bool drawn = false;
    gui::TPicture shot;
    for (int i = 0; i < 100 && id && !drawn; ++i) {
        if (gui::XScreenshot(id, shot) && shot.Width == 890 && shot.Height == 640)
            drawn = gui::ChannelDistance(shot.At(445, 10), 0xFF1F3A5F) < 40 &&
                    gui::ChannelDistance(shot.At(445, 620), 0xFFF4F6F8) < 16;
        if (!drawn)
            ::usleep(100 * 1000);
    }
    ::kill(pid, SIGTERM);
    // The program saves its settings as it ends: the folder goes only after it has.
    for (int i = 0; i < 300 && ::kill(pid, 0) == 0; ++i)
        ::usleep(50 * 1000);
    ASSERT_EQ(found, 0) << "no window appeared";
    EXPECT_TRUE(drawn);
    if (shot.Width > 0)
        gui::SavePng(shot, gui::ArtefactDir() / "shell-program-window.png");
}

TEST_F(Program, AnEscapingErrorEndsWithCodeOne)
{
    // Without a display the window layer cannot start.
    const fs::path err = dir / "stderr.txt";
    EXPECT_EQ(gui::Run("env -u DISPLAY " + env + "'" JEK_PROGRAM "' -nosplash 2>'" + err.string() + "' >/dev/null"), 1);
    EXPECT_NE(Read(err).find("JEK configurator: "), std::string::npos) << Read(err);
}

// A project the program refuses at once, with a message over the menu page, and one SIGTERM ends it
// with the message open: a FIFO named as the project (it would wait for a writer before the window
// shows), and a file under the size cap whose set name of three million characters holds a bell (the
// message once quoted it whole, and the program took a minute to show it and missed the signal).
TEST_F(Program, ARefusedProjectGetsAMessageAndOneSigtermEndsTheProgram)
{
    const fs::path fifo = dir / "project.xml", large = dir / "large.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(large) << "<devices><item><model>21</model><name>" << std::string(1500000, 'A') << '\a'
                         << std::string(1500000, 'B') << "</name><modbus_addr>3</modbus_addr></item></devices>";
    for (const fs::path& project : {fifo, large}) {
        SCOPED_TRACE(project.filename().string());
        const fs::path pidFile = dir / "pid", codeFile = dir / "code";
        fs::remove(pidFile);
        fs::remove(codeFile);
        ASSERT_EQ(gui::Run("(" + env + "'" JEK_PROGRAM "' -nosplash -xml '" + project.string() +
                           "' >/dev/null 2>&1 & echo $! > '" + pidFile.string() + ".tmp'; mv '" + pidFile.string() +
                           ".tmp' '" + pidFile.string() + "'; wait $!; echo $? > '" + codeFile.string() +
                           ".tmp'; mv '" + codeFile.string() + ".tmp' '" + codeFile.string() + "') &"),
                  0);
        for (int i = 0; i < 600 && !fs::exists(pidFile); ++i)
            ::usleep(50 * 1000);
        ASSERT_TRUE(fs::exists(pidFile));
        const pid_t pid = pid_t(std::stol(Read(pidFile)));
        const fs::path idFile = dir / "id";
        const int found = gui::Run("timeout 60 xdotool search --sync --all --onlyvisible --pid " + std::to_string(pid) +
                                   " --name '^JEK - Configurator$' > '" + idFile.string() + "'");
        uint64_t id = 0;
        if (found == 0)
            id = std::stoull(Read(idFile));
        // The menu page, and the message: a second window of the program, over the page's top.
        bool menu = false, message = false;
        gui::TPicture shot;
        for (int i = 0; i < 300 && id && !(menu && message); ++i) {
            if (gui::XScreenshot(id, shot) && shot.Width == 890 && shot.Height == 640)
                menu = gui::ChannelDistance(shot.At(445, 620), 0xFFF4F6F8) < 16;
            message =
                gui::Run("test $(xdotool search --onlyvisible --pid " + std::to_string(pid) + " | wc -l) -ge 2") == 0;
            if (!(menu && message))
                ::usleep(100 * 1000);
        }
        const std::string name = "shell-program-refused-" + project.stem().string();
        if (shot.Width > 0)
            gui::SavePng(shot, gui::ArtefactDir() / (name + ".png"));
        // The message's own window: the box of a message, 500 wide, with room for its shadow on each side.
        gui::TPicture box;
        if (message && gui::Run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " > '" +
                                (dir / "windows").string() + "'") == 0) {
            std::istringstream windows(Read(dir / "windows"));
            for (std::string w; std::getline(windows, w) && box.Width == 0;)
                if (!w.empty() && std::stoull(w) != id && gui::XScreenshot(std::stoull(w), box))
                    gui::SavePng(box, gui::ArtefactDir() / (name + "-message.png"));
        }
        // One SIGTERM; a second (the signal's own way out) only should the first not end it.
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 600 && !fs::exists(codeFile); ++i)
            ::usleep(50 * 1000);
        const bool endedByOne = fs::exists(codeFile);
        if (!endedByOne)
            ::kill(pid, SIGTERM);
        for (int i = 0; i < 100 && !fs::exists(codeFile); ++i)
            ::usleep(50 * 1000);
        if (!fs::exists(codeFile))
            ::kill(pid, SIGKILL);
        ASSERT_EQ(found, 0) << "no window appeared";
        EXPECT_TRUE(menu) << "the menu page is not drawn";
        EXPECT_TRUE(message) << "no message over the page";
        EXPECT_EQ(box.Width, 500 + 2 * 12);
        EXPECT_TRUE(endedByOne) << "one SIGTERM did not end the program";
    }
}

#ifdef JEK_CLOSE_WINDOW
// A start-up error (here a project that cannot be imported) shows its dialog; closing the main
// window instead of the dialog still ends the program with exit code 1.
TEST_F(Program, AStartupErrorEndsWithCodeOneWhenTheWindowIsClosed)
{
    const fs::path codeFile = dir / "code";
    ASSERT_EQ(gui::Run("(" + env + "'" JEK_PROGRAM "' -nosplash -xml '" + (dir / "missing.xml").string() +
                       "' >/dev/null 2>&1; echo $? > '" + codeFile.string() + ".tmp'; mv '" + codeFile.string() +
                       ".tmp' '" + codeFile.string() + "') &"),
              0);
    const fs::path idFile = dir / "id";
    ASSERT_EQ(gui::Run("timeout 300 xdotool search --sync --onlyvisible --name '^JEK - Configurator$' > '" +
                       idFile.string() + "'"),
              0);
    const std::string id = Read(idFile).substr(0, Read(idFile).find('\n'));
    ::usleep(1500 * 1000);  // the start timer has shown the error by now
    for (int i = 0; i < 1800 && !fs::exists(codeFile); ++i) {
        if (i % 20 == 0)
            gui::Run("'" JEK_CLOSE_WINDOW "' " + id + " >/dev/null 2>&1");
        ::usleep(100 * 1000);
    }
    ASSERT_TRUE(fs::exists(codeFile)) << "the program did not end";
    EXPECT_EQ(Read(codeFile), "1\n");
}
// A FIFO given an installer's name in the update store: the program's update check goes past it,
// closing the window ends the program, and the next start runs its check too (no process is left
// holding the updaters' lock).
TEST_F(Program, AFifoInTheUpdateStoreHoldsNeitherTheCheckNorTheEnd)
{
    const fs::path store = dir / "data" / "JEK Configurator" / "swupdate";
    fs::create_directories(store);
    ASSERT_EQ(::mkfifo((store / "zz.deb").c_str(), 0600), 0);
    fs::create_directories(dir / "config" / "JEK");
    std::ofstream(dir / "config" / "JEK" / "Configurator.conf") << "[Values]\nUpdateServer=https://127.0.0.1:1/\n";
    const auto checks = [&] {  // the updater's scans of the store at the end of its cycles
        std::istringstream lines(Read(store / "swupdlog.txt"));
        int n = 0;
        for (std::string line; std::getline(lines, line);)
            n += line.find("Start checking local directory") != std::string::npos;
        return n;
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        const fs::path codeFile = dir / ("code" + std::to_string(run));
        ASSERT_EQ(gui::Run("(" + env + "'" JEK_PROGRAM "' -nosplash >/dev/null 2>&1; echo $? > '" + codeFile.string() +
                           ".tmp'; mv '" + codeFile.string() + ".tmp' '" + codeFile.string() + "') &"),
                  0);
        const fs::path idFile = dir / "id";
        ASSERT_EQ(gui::Run("timeout 300 xdotool search --sync --onlyvisible --name '^JEK - Configurator$' > '" +
                           idFile.string() + "'"),
                  0);
        const std::string id = Read(idFile).substr(0, Read(idFile).find('\n'));
        for (int i = 0; i < 1200 && checks() < run; ++i)
            ::usleep(100 * 1000);
        EXPECT_EQ(checks(), run) << "the update check did not end";
        for (int i = 0; i < 1800 && !fs::exists(codeFile); ++i) {
            if (i % 20 == 0)
                gui::Run("'" JEK_CLOSE_WINDOW "' " + id + " >/dev/null 2>&1");
            ::usleep(100 * 1000);
        }
        if (!fs::exists(codeFile)) {  // let a reader waiting on the FIFO go, so the program can end
            const int fd = ::open((store / "zz.deb").c_str(), O_RDWR | O_NONBLOCK);
            for (int i = 0; i < 300 && !fs::exists(codeFile); ++i)
                ::usleep(100 * 1000);
            if (fd >= 0)
                ::close(fd);
        }
        ASSERT_TRUE(fs::exists(codeFile)) << "the program did not end";
        EXPECT_EQ(Read(codeFile), "0\n");
    }
    struct stat info {};
    EXPECT_TRUE(::lstat((store / "zz.deb").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

#ifdef JEK_FIELDSIM
// Reading from USB as started from the command line, against the simulator program: the structure
// is read from the Interface (its configuration table, in the simulator's log), the module list is
// shown, and closing the window ends the program with 0 and leaves no process behind.
TEST_F(Program, StartsReadingFromUsbAgainstTheSimulatorAndEndsWithZeroWhenClosed)
{
    const fs::path tty = dir / "tty", log = dir / "fieldsim.log", simOut = dir / "fieldsim.out";
    const fs::path simPid = dir / "fieldsim.pid";
    ASSERT_EQ(gui::Run("'" JEK_FIELDSIM "' '" JEK_SOURCE_DIR "/tools/fieldsim/scenarios/small.json' --link '" +
                       tty.string() + "' --log '" + log.string() + "' >'" + simOut.string() + "' 2>&1 & echo $! > '" +
                       simPid.string() + "'"),
              0);
    const pid_t sim = pid_t(std::stol(Read(simPid)));
    for (int i = 0; i < 600 && Read(simOut).empty(); ++i)
        ::usleep(50 * 1000);
    ASSERT_FALSE(Read(simOut).empty()) << "the simulator did not start";
    fs::create_directories(dir / "config" / "JEK");
    std::ofstream(dir / "config" / "JEK" / "Configurator.conf") << "[Values]\nComPort=" << tty.string() << "\n";

    const fs::path codeFile = dir / "code";
    ASSERT_EQ(gui::Run("(" + env + "'" JEK_PROGRAM "' -nosplash -start usbimport >'" + (dir / "out").string() +
                       "' 2>&1; echo $? > '" + codeFile.string() + ".tmp'; mv '" + codeFile.string() + ".tmp' '" +
                       codeFile.string() + "') &"),
              0);
    const fs::path idFile = dir / "id";
    const int found = gui::Run("timeout 300 xdotool search --sync --onlyvisible --name '^JEK - Configurator$' > '" +
                               idFile.string() + "'");
    const std::string id = found == 0 ? Read(idFile).substr(0, Read(idFile).find('\n')) : "";
    // The configuration table read at the service address, answered; then the module list page is
    // drawn with its title.
    auto tableRead = [&] {
        std::istringstream lines(Read(log));
        for (std::string line; std::getline(lines, line);)
            if (line.find("slave 248  fc 0x68 sub 0x29  answer") != std::string::npos)
                return true;
        return false;
    };
    for (int i = 0; i < 1200 && !tableRead() && !fs::exists(codeFile); ++i)
        ::usleep(100 * 1000);
    gui::TPicture shot;
    bool listShown = false;
    for (int i = 0; i < 600 && !id.empty() && !listShown && !fs::exists(codeFile); ++i) {
        if (gui::XScreenshot(std::stoull(id), shot) && shot.Width == 890 && shot.Height == 640) {
            // The page's title in light letters in the middle of the dark band (the menu has none).
            int title = 0;
            for (int y = 8; y < 34; ++y)
                for (int x = 300; x < 590; ++x)
                    title += gui::ChannelDistance(shot.At(x, y), 0xFFFFFFFF) < 80;
            listShown = gui::ChannelDistance(shot.At(445, 2), 0xFF1F3A5F) < 40 && title > 100;
        }
        if (!listShown)
            ::usleep(100 * 1000);
    }
    if (shot.Width > 0)
        gui::SavePng(shot, gui::ArtefactDir() / "shell-program-usbimport.png");
    for (int i = 0; i < 1800 && !id.empty() && !fs::exists(codeFile); ++i) {
        if (i % 20 == 0)
            gui::Run("'" JEK_CLOSE_WINDOW "' " + id + " >/dev/null 2>&1");
        ::usleep(100 * 1000);
    }
    ::kill(sim, SIGTERM);
    for (int i = 0; i < 100 && fs::exists(fs::symlink_status(tty)); ++i)
        ::usleep(50 * 1000);

    ASSERT_EQ(found, 0) << "no window appeared";
    EXPECT_TRUE(tableRead()) << Read(log);
    // Every request inside the session it needs and after the pause the one before asked for: the
    // simulator leaves the others unanswered and marks them.
    EXPECT_EQ(Read(log).find("OUTSIDE SESSION"), std::string::npos) << Read(log);
    EXPECT_EQ(Read(log).find("TOO SOON"), std::string::npos) << Read(log);
    EXPECT_TRUE(listShown);
    ASSERT_TRUE(fs::exists(codeFile)) << "the program did not end";
    EXPECT_EQ(Read(codeFile), "0\n") << Read(dir / "out");
    EXPECT_FALSE(fs::exists(fs::symlink_status(tty))) << "the simulator did not end";
}

// Quitting while the project is written to the field (an export as "edit online" starts it): the
// window stays while the module being written is done, the writing stops before the next module,
// and the program ends with 0, leaving the port free and sending nothing more. The third module's
// answers come late, so that its writing lasts a while. Asked by SIGTERM, or by the window
// manager's close button (under a window manager).
struct ProgramQuitting : Program {};

TEST_F(ProgramQuitting, DuringAWriteEndsAfterTheModuleBeingWritten)
{
    constexpr int kModules = 6, kSlowGroup = 4;  // groups 2 to 7
    std::ostringstream scenario, project;
    const std::string firmware =
        R"("firmware": [{"kind": "0x11", "version_a": "1.0.0", "application": "2.0.2", "boot_loader": "1.0.0"}])";
    scenario << R"({"interface": {"type": 21, "object_code": "0x2101", "address": 1, "rotary": 1, "id": "0x11", )"
             << firmware << R"(}, "faults": [{"kind": "late", "slave": )" << kSlowGroup
             << R"(, "function": 16, "delay_ms": 250, "times": 0}], "modules": [)";
    project << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<devices>\n";
    for (int i = 0; i < kModules; ++i) {
        const int group = 2 + i;
        scenario << (i ? "," : "") << R"({"type": 35, "object_code": "0x3501", "id": ")" << (0x1000 + i)
                 << R"(", "group": )" << group << R"(, "rotary": )" << group << ", " << firmware << "}";
        project << "<item><d_id /><model>21</model><name>Set " << group
                << "</name><advanced_addr>0</advanced_addr><modbus_addr>" << group
                << "</modbus_addr><interface_addr>1</interface_addr><jek_modules><item><id /><model>3501</model>"
                   "</item></jek_modules></item>\n";
    }
    scenario << "]}";
    project << "</devices>\n";
    std::ofstream(dir / "field.json") << scenario.str();
    std::ofstream(dir / "project.xml") << project.str();
    fs::create_directories(dir / "config" / "JEK");

    // A window manager sends its close to a program that cannot take input; without one, the signal.
    const bool byWindowManager = std::getenv("JEK_WINDOW_MANAGER") != nullptr;
    SCOPED_TRACE(byWindowManager ? "the window manager's close" : "SIGTERM");
    const fs::path tty = dir / "tty", log = dir / "fieldsim.log", simOut = dir / "fieldsim.out";
    const fs::path simPid = dir / "fieldsim.pid";
    ASSERT_EQ(gui::Run("'" JEK_FIELDSIM "' '" + (dir / "field.json").string() + "' --pace --link '" + tty.string() +
                       "' --log '" + log.string() + "' >'" + simOut.string() + "' 2>&1 & echo $! > '" +
                       simPid.string() + "'"),
              0);
    const pid_t sim = pid_t(std::stol(Read(simPid)));
    // Stopped before the folder goes: it removes its link as it ends.
    struct StopSim {
        pid_t pid;
        fs::path link;
        ~StopSim()
        {
            ::kill(pid, SIGTERM);
            for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i)
                ::usleep(50 * 1000);
        }
    } stopSim{sim, tty};
    for (int i = 0; i < 600 && Read(simOut).empty(); ++i)
        ::usleep(50 * 1000);
    ASSERT_FALSE(Read(simOut).empty()) << "the simulator did not start";
    std::ofstream(dir / "config" / "JEK" / "Configurator.conf") << "[Values]\nComPort=" << tty.string() << "\n";

    const fs::path pidFile = dir / "pid", codeFile = dir / "code";
    ASSERT_EQ(gui::Run("(" + env + "'" JEK_PROGRAM "' -nosplash -xml '" + (dir / "project.xml").string() +
                       "' -start editonline >'" + (dir / "out").string() + "' 2>&1 & echo $! > '" + pidFile.string() +
                       ".tmp'; mv '" + pidFile.string() + ".tmp' '" + pidFile.string() + "'; wait $!; echo $? > '" +
                       codeFile.string() + ".tmp'; mv '" + codeFile.string() + ".tmp' '" + codeFile.string() + "') &"),
              0);
    for (int i = 0; i < 600 && !fs::exists(pidFile); ++i)
        ::usleep(50 * 1000);
    ASSERT_TRUE(fs::exists(pidFile));
    const std::string pid = Read(pidFile).substr(0, Read(pidFile).find('\n'));
    struct KillLeft {
        pid_t pid;
        ~KillLeft() { ::kill(pid, SIGKILL); }
    } killLeft{pid_t(std::stol(pid))};
    const fs::path idFile = dir / "id";
    ASSERT_EQ(gui::Run("timeout 300 xdotool search --sync --onlyvisible --pid " + pid +
                       " --name '^JEK - Configurator$' > '" + idFile.string() + "'"),
              0);
    const std::string id = Read(idFile).substr(0, Read(idFile).find('\n'));
    // A project from a file takes the place of what the modules hold: the program asks first, No
    // the default. Yes stands left of it.
    ASSERT_EQ(gui::Run("for i in $(seq 600); do [ $(xdotool search --onlyvisible --pid " + pid +
                       " | wc -l) -ge 2 ] && exit 0; sleep 0.05; done; exit 1"),
              0)
        << "no question before the export";
    ::usleep(300 * 1000);
    gui::Run("xdotool key Left; sleep 0.2; xdotool key Return");

    // Writes (function 16) to each group, from the simulator's log.
    auto writes = [&] {
        std::vector<int> counts(2 + kModules, 0);
        std::istringstream lines(Read(log));
        for (std::string line; std::getline(lines, line);)
            for (int g = 2; g < 2 + kModules; ++g)
                if (line.find("slave " + std::to_string(g) + "  fc 0x10") != std::string::npos)
                    ++counts[size_t(g)];
        return counts;
    };
    for (int i = 0; i < 1200 && writes()[kSlowGroup] == 0 && !fs::exists(codeFile); ++i)
        ::usleep(50 * 1000);
    if (writes()[kSlowGroup] == 0) {
        gui::TPicture shot;
        if (gui::XScreenshot(std::stoull(id), shot))
            gui::SavePng(shot, gui::ArtefactDir() / "shell-program-quitting-no-write.png");
    }
    ASSERT_GT(writes()[kSlowGroup], 0) << "the export did not reach the slow module\n"
                                       << Read(dir / "out") << Read(log);
    if (byWindowManager)
        gui::Run("'" JEK_CLOSE_WINDOW "' " + id + " >/dev/null 2>&1");
    else
        ::kill(pid_t(std::stol(pid)), SIGTERM);
    // The module being written takes its time: meanwhile the window is still there.
    ::usleep(400 * 1000);
    const bool stayed = gui::Run("xdotool search --onlyvisible --pid " + pid + " >/dev/null") == 0;
    gui::TPicture shot;
    if (stayed && gui::XScreenshot(std::stoull(id), shot))
        gui::SavePng(shot, gui::ArtefactDir() / "shell-program-quitting-mid-write.png");
    for (int i = 0; i < 600 && !fs::exists(codeFile); ++i)
        ::usleep(50 * 1000);
    ASSERT_TRUE(fs::exists(codeFile)) << "the program did not end";
    const std::string afterExit = Read(log);
    // The port is free at once.
    const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0) << "the port cannot be opened";
    if (fd >= 0) {
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the port is still held";
        ::close(fd);
    }
    ::usleep(500 * 1000);

    EXPECT_TRUE(stayed) << "the window went before the module was written";
    EXPECT_EQ(Read(codeFile), "0\n") << Read(dir / "out");
    const std::vector<int> counts = writes();
    EXPECT_EQ(counts[kSlowGroup], counts[kSlowGroup - 1]) << "the module being written is written whole";
    for (int g = kSlowGroup + 1; g < 2 + kModules; ++g)
        EXPECT_EQ(counts[size_t(g)], 0) << "group " << g << " written after the close";
    EXPECT_EQ(Read(log), afterExit) << "requests after the program ended";
    EXPECT_EQ(Read(log).find("OUTSIDE SESSION"), std::string::npos) << Read(log);
}
#endif
#endif

}  // namespace
#endif
