/*
 * Holds a named marker as an exclusive flock on a lock file, with fd_ both keeping the lock and
 * recording that it is held.
 */
#include "NamedMutex.h"

#include "Folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

std::string NamedMutex::FilePath(const std::string& name)
{
    // Names may hold blanks and slashes; keep the file name plain.
    std::string file;
    for (const char c : name)
        file += (c == '/' || c == '\\' || c == ' ') ? '_' : c;
    return CombinePath(KnownFolder(FolderKind::Runtime), file + ".lock");
}

NamedMutex::Result NamedMutex::Create(const std::string& name)
{
    // A marker already held is given up first, even if taking the new one then fails.
    Close();
    const int fd = ::open(FilePath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // EWOULDBLOCK means another open of the file has the lock, possibly in this same process.
        return error == EWOULDBLOCK ? Result::AlreadyExists : Result::Failed;
    }
    fd_ = fd;
    return Result::Acquired;
}

void NamedMutex::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock
        fd_ = -1;
    }
}
