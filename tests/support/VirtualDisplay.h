#pragma once
// A private X display for GUI tests and benchmarks: Xvfb started by the process itself, so every
// test program (and, under CTest, every test) has its own screen, pointer and focus, and nothing
// depends on the display of whoever runs the tests. JEK_GUI_DISPLAY names an existing display to
// use instead (to watch a test). Either is waited for, within a bound, until it takes a client.
// JEK_WINDOW_MANAGER names a window manager (openbox) started on the private display, waited for
// until it has taken the display: the suites users meet under one run once without and once with it.
#include <string>

// Starts Xvfb once per process and points DISPLAY at it; empty on success, else why not. Each call
// (every test's set-up makes one) puts the private display's pointer back where it started, so a
// test begins as it would in a process of its own.
std::string EnsureVirtualDisplay();
// The window manager the display runs under ("openbox"), empty when none.
std::string WindowManagerName();
// The window manager has taken the window in (it carries the manager's WM_STATE and frame extents),
// so it stands where the manager put it; true at once with no manager, or for a window the manager
// never takes (override-redirect).
bool TakenByWindowManager(unsigned long window);
// Asks the window manager to set or clear a state of the window ("_NET_WM_STATE_SHADED") with the
// desktop's client message; false when the display did not take the request.
bool AskWindowState(unsigned long window, const std::string& state, bool on);
// The process id of the Xvfb started here (a test may hold the server still); 0 when a given
// display is used.
int VirtualDisplayPid();
