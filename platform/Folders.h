#pragma once
// Known folders of the user and of the program. Tests replace any of them with SetFolderOverride.
#include <optional>
#include <string>

enum class FolderKind {
    Documents,     // the user's documents folder
    LocalAppData,  // per-user application data (XDG data home); empty when unknown
    Config,        // per-user configuration (XDG config home)
    Runtime,       // per-user run-time folder (XDG runtime dir, else the temporary folder)
    Temp,          // temporary folder
    ProgramFile,   // full path of the running program file
};

// The folder (or, for ProgramFile, the file) of the given kind, without a trailing separator.
std::string KnownFolder(FolderKind kind);

// The program's folder and its file name without the extension.
std::string ProgramDir();
std::string ProgramStem();

// Replaces one answer of KnownFolder; std::nullopt puts the real one back.
void SetFolderOverride(FolderKind kind, std::optional<std::string> path);
void ClearFolderOverrides();

// Joins a folder and a name with one "/" (the name alone when the folder is empty).
std::string CombinePath(const std::string& folder, const std::string& name);

bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
// Opens a regular file for reading without ever waiting: a FIFO or device under that name is not
// opened (errno EINVAL), nor is anything reached through a link when noLinks is set. The
// descriptor (close-on-exec, blocking again), or -1 with errno set.
int OpenRegularFile(const std::string& path, bool noLinks = false);
// Creates the folder with every missing parent; true when it exists afterwards.
bool CreateFolders(const std::string& path);
// Makes a new folder of its own under parent, named prefix + six random characters, readable by
// the user only; its full path, empty when it could not be made.
std::string CreateUniqueFolder(const std::string& parent, const std::string& prefix);
