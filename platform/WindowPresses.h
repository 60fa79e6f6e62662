#pragma once
// The mouse presses the window layer has routed: a reaction to a press (a popup closed by the
// activation hook) can tell whether the press it belongs to is still being handled.
#include <cstdint>

// Presses that began with every button up, counted from the start of the program.
uint64_t WindowPressCount();
// Whether a mouse button is held down now (a press is being handled).
bool WindowButtonsDown();
