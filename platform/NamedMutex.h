#pragma once
// A marker shared by the programs of one user: a lock on a file in the per-user run folder. Only one
// holder at a time; the lock goes when its holder closes it or dies.
#include <string>

class NamedMutex {
public:
    enum class Result { Acquired, AlreadyExists, Failed };

    NamedMutex() = default;
    ~NamedMutex() { Close(); }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Takes the marker of that name when no other holder has it. Failed when the run folder or the
    // file cannot be used (callers then go on without the marker).
    Result Create(const std::string& name);
    void Close();
    bool Held() const { return fd_ >= 0; }

    // The file that stands for the name (tests hold it from another process).
    static std::string FilePath(const std::string& name);

private:
    int fd_ = -1;
};
