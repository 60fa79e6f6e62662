// The program itself, driven from outside on the test display: it opens its window on the menu
// page, and an error that escapes start-up ends it with exit code 1 and a word on stderr.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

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
    if (found == 0) id = std::stoull(Read(idFile));
    // The menu page is drawn: its dark header band across the top, the light page below it.
    bool drawn = false;
    gui::TPicture shot;
    for (int i = 0; i < 100 && id && !drawn; ++i) {
        if (gui::XScreenshot(id, shot) && shot.Width == 890 && shot.Height == 640)
            drawn = gui::ChannelDistance(shot.At(445, 10), 0xFF1F3A5F) < 40 &&
                    gui::ChannelDistance(shot.At(445, 620), 0xFFF4F6F8) < 16;
        if (!drawn) ::usleep(100 * 1000);
    }
    ::kill(pid, SIGTERM);
    ASSERT_EQ(found, 0) << "no window appeared";
    EXPECT_TRUE(drawn);
    if (shot.Width > 0) gui::SavePng(shot, gui::ArtefactDir() / "shell-program-window.png");
}

TEST_F(Program, AnEscapingErrorEndsWithCodeOne)
{
    // Without a display the window layer cannot start.
    const fs::path err = dir / "stderr.txt";
    EXPECT_EQ(gui::Run("env -u DISPLAY " + env + "'" JEK_PROGRAM "' -nosplash 2>'" + err.string() + "' >/dev/null"), 1);
    EXPECT_NE(Read(err).find("JEK configurator: "), std::string::npos) << Read(err);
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
        if (i % 20 == 0) gui::Run("'" JEK_CLOSE_WINDOW "' " + id + " >/dev/null 2>&1");
        ::usleep(100 * 1000);
    }
    ASSERT_TRUE(fs::exists(codeFile)) << "the program did not end";
    EXPECT_EQ(Read(codeFile), "1\n");
}
#endif

}  // namespace
#endif
