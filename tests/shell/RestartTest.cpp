// The restart starts the program file again: a recorder script stands in for the program and
// writes down how it was started.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Folders.h"
#include "ShellApp.h"

namespace {
namespace fs = std::filesystem;

struct RestartFixture : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("jek restart " + std::to_string(::getpid()));
    void SetUp() override
    {
        fs::remove_all(dir);
        fs::create_directories(dir / "bin dir");
    }
    void TearDown() override
    {
        ClearFolderOverrides();
        fs::remove_all(dir);
    }
    // Waits (bounded) for the recorder's note; empty when it never came.
    std::string Note() const
    {
        const fs::path note = dir / "note.txt";
        for (int i = 0; i < 500 && !fs::exists(note); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(note);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(RestartFixture, StartsTheProgramFileFromItsFolder)
{
    // A path with a space: the program is started by its path, never through a shell.
    const fs::path program = dir / "bin dir" / "jekcfg";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\n"
               << "printf '%s|%s|%s' \"$0\" \"$(pwd)\" \"$#\" > \"" << (dir / "note.tmp").string() << "\"\n"
               << "mv \"" << (dir / "note.tmp").string() << "\" \"" << (dir / "note.txt").string() << "\"\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    SetFolderOverride(FolderKind::ProgramFile, program.string());
    ASSERT_TRUE(RestartProgram());
    EXPECT_EQ(Note(), program.string() + "|" + (dir / "bin dir").string() + "|0");
}

TEST_F(RestartFixture, ReportsAProgramThatCannotStart)
{
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {{"missing", (dir / "bin dir" / "gone").string()}, {"no path", ""}};
    for (const Case& c : cases) {
        SetFolderOverride(FolderKind::ProgramFile, c.path);
        EXPECT_FALSE(RestartProgram()) << c.what;
    }
}

}  // namespace
