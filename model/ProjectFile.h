#pragma once
// The project file: an XML document with the root "devices", one "item" per module set holding
// "jek_modules" with one "item" per module, each module with its model, persistent variables and
// labels. TModuleSets::SaveXml and LoadXml and the set and module readers and writers live in
// ProjectFile.cpp; these two functions move the document to and from a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/types.h>

class TModuleSets;

// The project file as the program last read or wrote it. A save that finds the file otherwise was
// changed meanwhile by another program (another instance of this one, most likely), whose work a
// save would undo. A save through rename gives the file a new inode, so two saves in the same clock
// tick still differ.
struct TProjectFileStamp {
    bool Exists = false;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    int64_t ModifiedNs = 0;
    bool operator==(const TProjectFileStamp&) const = default;
};
// The file's stamp now; Exists false when there is no such file.
TProjectFileStamp ProjectFileStampOf(const std::string& path);

// Saves the project into the file: written beside it under a temporary name and renamed over it, so
// a failure never leaves a cut-off project. A file made read-only is refused, not replaced. Throws std::runtime_error; the project then keeps its
// modified flag.
// Stamp, when given, receives the written file's stamp.
void SaveProjectFile(TModuleSets& project, const std::string& path, TProjectFileStamp* stamp = nullptr);

// What a project file may hold: only what no installation can exceed. The pages' own limits (the
// module-sets page adds sets up to 32, the modules page keeps six modules to a set) are no limits of
// the file: a field read, and the program's save of it, may hold more. A set per group address
// (1..247); the modules the Interface's configuration table can list (8192 bytes, the Interface's
// own record first, a module's record at least 8 bytes: its fixed fields and an object code, so
// 1023). The largest such project, 1023 modules of the model with the most settings and every label
// used with 32 characters, saves to about 1.4 MiB; the byte cap leaves nearly three times that. A
// file beyond these is refused while it is read, before it can take the program's memory or time.
inline constexpr int kMaxProjectSets = 247;
inline constexpr int kMaxProjectModules = 1023;
inline constexpr size_t kMaxProjectFileBytes = 4 * 1024 * 1024;

// Reads and parses the file and loads it into the project. Throws std::runtime_error (the file
// cannot be read, is larger than kMaxProjectFileBytes, the XML is malformed, or the project does not
// read); the project is then as it was. Stamp, when given, receives the stamp of the file as read.
void LoadProjectFile(TModuleSets& project, const std::string& path, TProjectFileStamp* stamp = nullptr);
// The same for the file's bytes; path names the file in the messages.
void LoadProjectBytes(TModuleSets& project, std::string_view bytes, const std::string& path);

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
