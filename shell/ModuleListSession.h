#pragma once
// The module list's session as the menu starts it (ShellPages.StartModuleList) and what it hands back;
// the page (screens/config) and the shell both speak these.
#include <cstdint>

// What Continue does with the field: import its structure, export the project to it, or only read
// the values for online editing. Keep is BeginSession's "the mode and addressing as they are".
enum class TSessionMode : int32_t { Keep = -1, Import = 0, Export = 1, Online = 2 };
// How a read of the field ended: read; failed (said so) or recovery declined; an Interface
// recovered, to be read again.
enum class TReadResult { Read = 0, Failed = 1, ReadAgain = 2 };
// Whether a session's table went on to the module sets by itself or stays on the page.
enum class TSessionResult { WentOn = 0, Shown = 1 };
