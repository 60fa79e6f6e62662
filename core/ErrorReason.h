#pragma once
// The reasons the system gives for a failed file or program operation, as the user reads them.
#include <string>

// The reason for an error number (errno) in the chosen language: a full disk or quota, no
// permission, a read-only file system, a missing file or folder and an input/output error come
// from the language tables; any other reason is the system's own text.
std::string ErrorReasonText(int error);
