#pragma once
// The program's steps: register the classes, create the forms in their order, show the main window
// and run the loop until it has closed; then free the forms and, when asked, start the program again.
#include <string>
#include <vector>

// The arguments after the program path, as the command line gave them.
const std::vector<std::string>& ShellArguments();
void SetShellArguments(std::vector<std::string> Args);

// Grows the heap in one large step, backed by huge pages where the system grants them on request,
// before the pages' objects are made (once; nothing where another allocator owns the heap).
void PrepareStartHeap();
// Registers the stream classes of the controls and the shell's forms (once).
void RegisterShellClasses();
// Creates the forms (main window, splash, menu, then the pages' forms) and points the globals at them.
void CreateShellForms();
// Frees them in the reverse order of creation.
void DestroyShellForms();

// The whole program: exit code 0, or 1 after a start-up error; throws what escapes.
int WinMain(const std::vector<std::string>& Args);
// Starts the program file again in a session of its own; false when it could not be started.
bool RestartProgram();
