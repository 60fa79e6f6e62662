#pragma once
// Points the communication log at a fresh folder of the test's own, and reads back its lines.
#include "CommLog.h"
#include "Config.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace peer {

class LogSandbox {
public:
    LogSandbox()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = TestFolder(std::filesystem::path(info->test_suite_name()) / info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ResetCommLog();
        savedDir_ = Config.AppDataDir;
        savedNoBuf_ = CmdLineSwitches.NoBufLog;
        Config.AppDataDir = dir_.string();
        CmdLineSwitches.NoBufLog = false;
    }
    ~LogSandbox()
    {
        ResetCommLog();
        Config.AppDataDir = savedDir_;
        CmdLineSwitches.NoBufLog = savedNoBuf_;
    }

    const std::filesystem::path& Dir() const { return dir_; }

    // The log file's bytes after closing it.
    std::string Bytes() const
    {
        CloseCommLog();
        std::ifstream in(CommLogFileName(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The log's lines without their time stamps and line ends.
    std::vector<std::string> Lines() const
    {
        const std::string bytes = Bytes();
        std::vector<std::string> lines;
        size_t pos = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
        while (pos < bytes.size()) {
            size_t end = bytes.find("\r\n", pos);
            if (end == std::string::npos)
                end = bytes.size();
            const std::string line = bytes.substr(pos, end - pos);
            lines.push_back(line.size() >= 14 ? line.substr(14) : line);  // "hh:nn:ss.zzz  "
            pos = end + 2;
        }
        return lines;
    }

private:
    std::filesystem::path dir_;
    std::string savedDir_;
    bool savedNoBuf_ = false;
};

}  // namespace peer
