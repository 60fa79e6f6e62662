#pragma once
// The program updater: keeps the local update store clean, asks the update server for a newer
// version, downloads it and publishes the best installer it holds. Runs on the updater thread; the
// GUI thread reads its state and asks for cycles through the synchronised members below.
#include "DebPackage.h"
#include "ErrorText.h"
#include "LogFile.h"
#include "SwVersion.h"
#include "UpdateNotification.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TAppUpdaterThread;
class HttpClient;

// The base address of the update service when none is configured: none. No service exists for this
// build, so the program looks for updates only where the machine-wide or the user's value
// UpdateServer names one.
inline constexpr const char* kDefaultUpdateServer = "";
// The largest installer the updater downloads, whatever the server announces.
inline constexpr int64_t kMaxInstallerBytes = 256LL * 1024 * 1024;
// Left free on the store's disk after a download.
inline constexpr int64_t kFreeSpaceReserve = 16LL * 1024 * 1024;

// The update service's base address ending in "/": the machine-wide value UpdateServer, else the
// user's, else kDefaultUpdateServer; empty when none is configured.
std::string ConfiguredUpdateServer();

class TSoftwareUpdater {
public:
    struct TInstaller {
        int32_t ProductId = 0;
        TSwVersion Version;
        std::string Path;
        std::string Digest;  // recorded at the download, as the scan found it in the index
    };
    using TUpdateNotification = ::TUpdateNotification;

    // Purge reasons of the store's scan (1..6).
    enum PurgeReason { UnmatchedName = 1, Outdated, Unindexed, NoHash, NoFileHash, Corrupted };
    static const char* PurgeReasonText(int reason);

    TSoftwareUpdater(TAppUpdaterThread* owner, bool enabled);
    ~TSoftwareUpdater();

    // One cycle; called by the updater thread only. Never throws.
    void Run();

    // Steps of a cycle.
    bool GatherProductInfo();
    bool ScanLocalRepository(bool checkOnly);
    void CollectResult(int32_t request, std::vector<TUpdateNotification>& notices);
    void Notify(const TUpdateNotification& notice, bool own, bool others);
    bool CheckRemoteStorage();
    // The download's progress: false cancels it (the thread is terminating).
    bool DownloadWork(HttpClient& client, int64_t count, int64_t contentLength, bool chunked);
    void Log(const char* format, ...) JEK_PRINTF(2, 3);
    void LogProduct(const char* format, ...) JEK_PRINTF(2, 3);

    // For the GUI thread; an empty product name stands for TConfig::ProductName.
    std::string GetAvailableVersion(int mode, const std::string& productName = {}) const;
    std::string GetReleaseNotesFile(const std::string& productName = {}) const;
    bool RunInstaller(const std::string& productName, bool run);

    // Installing while the program runs (a package can be replaced under a running program): the
    // install runs on a thread of its own and the GUI thread watches InstallState.
    enum InstallStates { InstallIdle = 0, Installing, InstallSucceeded, InstallFailed };
    std::atomic<int32_t> InstallState{InstallIdle};
    // Checks the ready installer again and starts its install; false, with the reason in
    // InstallError, when it cannot start. Not while an install runs.
    bool StartInstall(const std::string& productName = {});
    // Why the last install failed, in the installer's words where it gave some.
    std::string InstallError() const;
    // After a successful install: starts the program again (Restart, else the program file), which
    // is now the new version. The caller then closes this one.
    bool StartNewVersion();
    // When the elevating helper is missing (and the program does not run as root): the command that
    // installs the ready installer by hand, with the file's full path; else empty.
    std::string ManualInstallCommand(const std::string& productName = {}) const;
    // Asks for a cycle: request 2 (settings page) or 3 (rescan after a sibling's notice) with the
    // notify flags of the request table and status 3. Ignored while disabled. A request made while a
    // cycle runs stays pending for the next one.
    void SetRequest(int32_t request, uint32_t notifyFlags);
    std::optional<TInstaller> FindInstaller(const std::string& productName) const;
    std::string ErrorText() const;
    int32_t Request() const;
    uint32_t NotifyFlags() const;

    const bool Enabled;
    TAppUpdaterThread* const Owner;
    std::atomic<int32_t> Status{0};
    std::atomic<int32_t> RemoteResult{0};
    double LastCheck = 0;  // days since 1970-01-01 UTC, end of the last cycle
    int32_t PeriodDays = 1;

    // Refreshed from Config at the start of every cycle (updater thread only).
    std::string ProductName;
    int32_t ProductId = 0;
    std::string ProductKey;
    TSwVersion InstalledVersion;
    std::string RepositoryDir;
    uint32_t AllowFlags = 0;
    TSwVersion BestVersion;
    std::string BestPath;
    std::string BaseUrl;  // ConfiguredUpdateServer(); empty: no check

    // Installing: the command run in the store folder, through Elevate when the program is not root;
    // with the run flag, Restart follows a successful install (empty: the program file). In it
    // "{file}" stands for the installer (its full path when elevated, else "./<file name>"),
    // "{helper}" for InstallHelper, "{package}" for the package name, "{version}" for the package's
    // version as its control file writes it and "{digest}" for the digest recorded at the download.
    // The helper copies the file where the user cannot write, checks the copy and installs it: what
    // is installed is what was checked, whatever happens to the store while the password is asked.
    std::vector<std::string> InstallCommand{"{helper}", "{package}", "{version}", "{digest}", "{file}"};
    std::vector<std::string> Elevate{"pkexec"};
    // The install helper; empty: "jekcfg-install" beside the program file, where the package puts it.
    std::string InstallHelper;
    // Where the installer's output is written; empty: the updater's log in the store.
    std::string InstallLogPath;
    // Whether the program runs as root (then nothing is elevated); fixed at construction.
    bool RunsAsRoot;
    std::vector<std::string> Restart;
    // Bytes free for a download in a folder; the file system's own figure when unset.
    std::function<int64_t(const std::string& folder)> FreeSpace;
    // Where an install takes room, besides the store for the installer's words: the install helper's
    // copy of the package, and the unpacked program. The nearest folder that exists counts.
    std::string SpoolDir = std::string("/var/cache/") + kDebPackageName;
    std::string InstallDir = "/usr";
    // Empty when the file systems the install writes to hold what it needs; else what is missing
    // where, in the chosen language.
    std::string MissingRoom(const TInstaller& installer) const;
    // Reads the installer again just before it is installed: ours by package name and custom field,
    // newer than the running program, and with the digest recorded at its download. False with the
    // reason in why when it no longer is.
    bool VerifyInstaller(const TInstaller& installer, std::string* why = nullptr,
                         std::string* packageVersion = nullptr) const;
    // Trusted certificates for the update server (empty: the system's).
    std::string CaFile;
    // Tells whether the owning thread is terminating; the owner's flag when unset.
    std::function<bool()> Terminated;

    std::unique_ptr<TLogFile> GeneralLog;
    std::unique_ptr<TLogFile> ProductLog;

private:
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    bool IsTerminated() const;
    // Free bytes in the file system of a folder (FreeSpace when set); -1 when unknown.
    int64_t FreeBytes(const std::string& folder) const;
    void SetError(const std::string& text);
    std::string NameOrDefault(const std::string& productName) const;
    // The install command for a verified installer, or empty with the reason in why.
    std::vector<std::string> InstallArguments(const TInstaller& installer, const std::string& packageVersion,
                                              bool elevated, std::string* why) const;

    mutable std::mutex mutex_;  // guards the members below
    int32_t request_ = 1;
    uint32_t notifyFlags_ = 3;
    uint64_t requestSerial_ = 0;
    std::string errorText_;
    std::string bestDigest_;  // the index's digest of BestPath (updater thread only)
    std::string installError_;
    std::thread installThread_;  // GUI thread only
    std::map<std::string, TInstaller, NoCaseLess> installers_;
};

// Days since 1970-01-01 UTC on the program's clock.
double NowDays();
// Whole units in a span of days or minutes, tolerant of the rounding of date-time arithmetic. Callers
// pass the span's size: a wall clock set back must not hold off the periodic checks until it catches up.
inline int64_t WholeUnits(double span)
{
    return static_cast<int64_t>(std::floor(span + 1e-6));
}
