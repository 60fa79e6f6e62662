#pragma once
// Names the calling thread for debuggers and thread lists (at most 15 characters are kept).
#include <string>

void SetCurrentThreadName(const char* name);
std::string CurrentThreadName();
