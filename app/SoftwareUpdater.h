#pragma once
// The program updater: keeps the local update store clean, asks the update server for a newer
// version, downloads it and publishes the best installer it holds. Runs on the updater thread; the
// GUI thread reads its state and asks for cycles through the synchronised members below.
#include "MiscRout.h"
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
#include <vector>

class TAppUpdaterThread;
class HttpClient;

// The base address of the update service unless the machine-wide value UpdateServer names another.
inline constexpr const char* kDefaultUpdateServer = "https://update.jek.example/";

class TSoftwareUpdater {
public:
    struct TInstaller {
        int32_t ProductId = 0;
        TSwVersion Version;
        std::string Path;
    };
    using TUpdateNotification = ::TUpdateNotification;

    // Purge reasons of the store's scan (1..6).
    enum PurgeReason { UnmatchedName = 1, Outdated, Unindexed, NoHash, NoFileHash, Corrupted };
    static const char* PurgeReasonText(int reason);

    TSoftwareUpdater(TAppUpdaterThread* owner, bool enabled);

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
    std::string BaseUrl;  // from the machine-wide value UpdateServer, else kDefaultUpdateServer

    // Installing: the command with "{file}" standing for "./<installer file>", run in the store
    // folder, through Elevate when the program is not root; with the run flag, Restart follows a
    // successful install (empty: the program file). "-y": the install runs without a terminal, where
    // a confirmation prompt would read end-of-input and abort it.
    std::vector<std::string> InstallCommand{"apt-get", "install", "-y", "{file}"};
    std::vector<std::string> Elevate{"pkexec"};
    std::vector<std::string> Restart;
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
    void SetError(const std::string& text);
    std::string NameOrDefault(const std::string& productName) const;

    mutable std::mutex mutex_;  // guards the members below
    int32_t request_ = 1;
    uint32_t notifyFlags_ = 3;
    uint64_t requestSerial_ = 0;
    std::string errorText_;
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
