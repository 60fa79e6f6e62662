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
