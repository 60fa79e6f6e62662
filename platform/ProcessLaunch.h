#pragma once
// Starting other programs that outlive the caller.
#include <string>
#include <vector>

// Starts command (a program found on PATH and its arguments) in workDir, detached from this process
// in a session of its own; when then is not empty it runs after command has ended with success.
// True when command could be executed (an exec error is reported, a later failure is not).
bool LaunchDetached(const std::vector<std::string>& command, const std::vector<std::string>& then,
                    const std::string& workDir);

bool RunningAsRoot();

// How a program run by RunAndWait ended.
struct TProcessOutcome {
    bool Started = false;  // false: it could not be executed (StartError holds errno)
    int StartError = 0;
    int ExitCode = -1;    // its exit status when it exited
    int Signal = 0;       // the signal that ended it, else 0
    std::string Output;   // standard output and error together, the last 64 KiB of the file
    int OutputError = 0;  // why the output file was not written (errno), the output then kept in memory
};

// Runs command (found on PATH) in workDir with no input, in a session of its own, its output and
// errors written to the file outputPath (made anew), and waits until it has ended. Where that file
// cannot be had (an empty path, a FIFO or other non-regular file of that name, a folder that refuses
// it) the output is kept in memory instead: the program runs all the same. Signals to this
// program, its process group or its terminal do not reach it, and it runs on should this program end.
TProcessOutcome RunAndWait(const std::vector<std::string>& command, const std::string& workDir,
                           const std::string& outputPath);

// True when a program of this name can be found on PATH (or, with a "/", at that path).
bool ProgramOnPath(const std::string& name);
