/*
 * Runs both updaters on one thread, the second after the first has finished its turn, so a long
 * cycle of one delays the other. Start launches the loop, and the destructor ends and joins it
 * before the updaters go.
 */
#include "AppUpdaterThread.h"

#include "ThreadName.h"

TAppUpdaterThread::TAppUpdaterThread(bool softwareUpdate, bool extraUpdate)
    : softwareUpdater_(std::make_unique<TSoftwareUpdater>(this, softwareUpdate)),
      extraCompUpdater_(std::make_unique<TExtraCompUpdater>(this, extraUpdate))
{}

TAppUpdaterThread::~TAppUpdaterThread()
{
    Terminate();
    WaitFor();
    softwareUpdater_.reset();
    extraCompUpdater_.reset();
}

void TAppUpdaterThread::Start()
{
    if (!thread_.joinable())
        thread_ = std::thread([this] { Execute(); });
}

void TAppUpdaterThread::Terminate()
{
    {
        // The flag changes under the mutex, so the loop cannot miss the notification between
        // testing it and falling asleep.
        std::lock_guard lock(mutex_);
        terminated_ = true;
    }
    wake_.notify_all();
}

void TAppUpdaterThread::WaitFor()
{
    if (thread_.joinable())
        thread_.join();
}

void TAppUpdaterThread::Execute()
{
    SetCurrentThreadName("Updater");
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, std::chrono::milliseconds(kTickMs), [this] { return terminated_.load(); }))
                return;
        }
        softwareUpdater_->Run();
        extraCompUpdater_->Run();
    }
}

TAppUpdaterThread* GetAppUpdaterThread(bool softwareUpdate, bool extraUpdate)
{
    static TAppUpdaterThread thread(softwareUpdate, extraUpdate);
    return &thread;
}
