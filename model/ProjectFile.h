#pragma once
// The project file: an XML document with the root "devices", one "item" per module set holding
// "jek_modules" with one "item" per module, each module with its model, persistent variables and
// labels. TModuleSets::SaveXml and LoadXml and the set and module readers and writers live in
// ProjectFile.cpp; these two functions move the document to and from a file.
#include <cstddef>
#include <string>

#include <sys/types.h>

class TModuleSets;

// Saves the project into the file: written beside it under a temporary name and renamed over it, so
// a failure never leaves a cut-off project. Throws std::runtime_error; the project then keeps its
// modified flag.
void SaveProjectFile(TModuleSets& project, const std::string& path);

// Reads and parses the file and loads it into the project. Throws std::runtime_error (the file
// cannot be read, the XML is malformed, or the project does not read); the project is then as it was.
void LoadProjectFile(TModuleSets& project, const std::string& path);

// The element name of a variable or label: lower case, blanks as "_".
std::string ProjectTag(const std::string& name);

// The system calls of the atomic save. The order matters for what a crash leaves behind (the data
// on disk before the rename, the rename on disk before success), so a test can put in its own
// calls to see them.
class TSaveFileCalls {
public:
    virtual ~TSaveFileCalls() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Chmod(int fd, mode_t mode);
    virtual int Sync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
};

// Replaces the calls the save makes; nullptr puts the real ones back.
void SetSaveFileCalls(TSaveFileCalls* calls);
