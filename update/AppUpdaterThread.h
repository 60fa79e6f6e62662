#pragma once
// The one updater thread: once a second it gives the program updater and then the firmware-file
// updater a chance to run. It never touches a window: the GUI reads the updaters' synchronised
// state, and notices reach windows through the GUI loop.
#include "ExtraCompUpdater.h"
#include "SoftwareUpdater.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TAppUpdaterThread {
public:
    static constexpr int kTickMs = 1000;

    TAppUpdaterThread(bool softwareUpdate, bool extraUpdate);
    // Terminates the thread and waits for it, then destroys the program updater and the
    // firmware-file updater.
    ~TAppUpdaterThread();
    TAppUpdaterThread(const TAppUpdaterThread&) = delete;
    TAppUpdaterThread& operator=(const TAppUpdaterThread&) = delete;

    void Start();
    // Asks the thread to end: the wait between ticks ends at once and a download stops at its next
    // progress event.
    void Terminate();
    void WaitFor();
    bool Terminated() const { return terminated_; }

    TSoftwareUpdater& SoftwareUpdater() { return *softwareUpdater_; }
    TExtraCompUpdater& ExtraCompUpdater() { return *extraCompUpdater_; }

private:
    void Execute();

    std::unique_ptr<TSoftwareUpdater> softwareUpdater_;
    std::unique_ptr<TExtraCompUpdater> extraCompUpdater_;
    std::atomic<bool> terminated_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

// The program's one updater thread, created (not started) on the first call; later calls return it
// and ignore their arguments.
TAppUpdaterThread* GetAppUpdaterThread(bool softwareUpdate, bool extraUpdate);
