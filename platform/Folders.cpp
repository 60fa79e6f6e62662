/*
 * Finds the user's and the program's folders and offers small path and file helpers. KnownFolder
 * looks first in a table of overrides, shared under g_mutex, then asks GLib or the kernel.
 * ProgramDir and ProgramStem go through it, so an override of ProgramFile changes them too. The
 * helpers report failure through their result, not by a filesystem exception.
 */
#include "Folders.h"

#include <fcntl.h>
#include <glib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <array>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

namespace {

// Holds only while ProgramFile is the last kind: its value 5 gives 6 slots, and a kind placed
// after it would index past the table.
constexpr size_t kKinds = static_cast<size_t>(FolderKind::ProgramFile) + 1;

std::mutex g_mutex;
std::array<std::optional<std::string>, kKinds> g_overrides;

// The running program's file as the kernel names it. Once the package tool has renamed a new file
// over it, the name reads "<path> (deleted)": the path then holds the new version.
std::string ProgramFileNow()
{
    std::error_code ec;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec)
        return {};
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted))
        path.resize(path.size() - kDeleted.size());
    return path;
}

// Taken once, as the program starts (below), before any update can have replaced the file.
const std::string& ProgramFileAtStart()
{
    static const std::string path = ProgramFileNow();
    return path;
}
// Calling it from this initialiser is what makes the reading early; the static inside would
// otherwise wait for its first caller.
[[maybe_unused]] const bool g_programFileTaken = !ProgramFileAtStart().empty();

std::string WithoutTrailingSeparator(std::string path)
{
    // The size test keeps the root: "/data//" becomes "/data", but "/" stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string RealFolder(FolderKind kind)
{
    switch (kind) {
    case FolderKind::Documents: {
        const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
        // Without a configured documents folder GLib gives none; the home folder stands in.
        return WithoutTrailingSeparator(dir ? dir : g_get_home_dir());
    }
    case FolderKind::LocalAppData: {
        const char* dir = g_get_user_data_dir();
        return dir ? WithoutTrailingSeparator(dir) : std::string();
    }
    case FolderKind::Config: return WithoutTrailingSeparator(g_get_user_config_dir());
    case FolderKind::Runtime: return WithoutTrailingSeparator(g_get_user_runtime_dir());
    case FolderKind::Temp: return WithoutTrailingSeparator(g_get_tmp_dir());
    // An empty start value means the link could not be read then, so it is tried again.
    case FolderKind::ProgramFile: return ProgramFileAtStart().empty() ? ProgramFileNow() : ProgramFileAtStart();
    }
    return {};
}

}  // namespace

std::string KnownFolder(FolderKind kind)
{
    {
        // The copy is made under the lock; an override comes back exactly as it was set.
        std::lock_guard lock(g_mutex);
        const auto& over = g_overrides[static_cast<size_t>(kind)];
        if (over)
            return *over;
    }
    return RealFolder(kind);
}

std::string ProgramDir()
{
    return std::filesystem::path(KnownFolder(FolderKind::ProgramFile)).parent_path().string();
}

std::string ProgramStem()
{
    return std::filesystem::path(KnownFolder(FolderKind::ProgramFile)).stem().string();
}

void SetFolderOverride(FolderKind kind, std::optional<std::string> path)
{
    std::lock_guard lock(g_mutex);
    g_overrides[static_cast<size_t>(kind)] = std::move(path);
}

void ClearFolderOverrides()
{
    std::lock_guard lock(g_mutex);
    for (auto& over : g_overrides)
        over.reset();
}

std::string CombinePath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool FolderExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

int OpenRegularFile(const std::string& path, bool noLinks)
{
    // Non-blocking: opening a FIFO for reading would wait for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (noLinks ? O_NOFOLLOW : 0));
    if (fd < 0)
        return -1;
    struct stat info {};
    // Checked on the open descriptor, not on the name, so the answer holds for the very file that
    // is returned.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool CreateFolders(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Judged by what exists now, not by ec, so a folder that was already there counts as success.
    return FolderExists(path);
}

std::string CreateUniqueFolder(const std::string& parent, const std::string& prefix)
{
    std::string pattern = CombinePath(parent, prefix + "XXXXXX");
    // mkdtemp writes the chosen name over the six X's in place, so pattern holds the result
    // afterwards.
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}
