#pragma once
// The display's clipboard and loop for tests that also see the scene library's headers, whose
// input names clash with the window layer's: only plain types cross here.
#include <string>

// Starts the private display and the window layer; empty on success, else why not.
std::string StartDisplayClipboard();
void StopDisplayClipboard();
std::string DisplayClipboardText();
void SetDisplayClipboardText(const std::string& Text);
// Runs a shell command with the test display while the loop answers the X server (a clipboard's
// owner must serve the request); its exit status.
int RunServingDisplay(const std::string& Command);
