#pragma once
// The firmware-file updater: every 15 minutes it loads the extra-component update library beside
// the program and lets it check the program and refresh the firmware files, then tells the main
// windows of the vendor's programs what came of it. Runs on the updater thread.
#include "DynLib.h"
#include "ErrorText.h"
#include "ExUpdateAbi.h"
#include "LogFile.h"
#include "SwVersion.h"
#include "UpdateNotification.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TAppUpdaterThread;

class TExtraCompUpdater {
public:
    struct TLibrary {
        std::unique_ptr<DynLib> Module;  // null until loaded
        ExUpdate_InitFn Init = nullptr;
        ExUpdate_IsSoftwareUpdatedFn IsSoftwareUpdated = nullptr;
        ExUpdate_UpdateFwzFilesFn UpdateFwzFiles = nullptr;
    };

    static constexpr int kPeriodMinutes = 15;

    TExtraCompUpdater(TAppUpdaterThread* owner, bool enabled);

    // One cycle; called by the updater thread only. Never throws.
    void Run();
    bool GatherProductInfo();
    // True when the library of that index is loaded (now or before).
    bool LoadUpdateDll(size_t index);
    void Notify(const TUpdateNotification& notice, bool own, bool others);
    void Log(const char* format, ...) JEK_PRINTF(2, 3);

    // Sets the firmware-file state as a notice does: 2 always wins, 1 does not replace 2. Ignored
    // while disabled.
    void AdoptState(int32_t state);

    const bool Enabled;
    TAppUpdaterThread* const Owner;
    std::atomic<int32_t> State{0};
    std::atomic<int32_t> Request{1};
    std::atomic<uint32_t> NotifyFlags{3};
    double LastRun = 0;  // days since 1970-01-01 UTC
    std::unique_ptr<TLogFile> GeneralLog;
    std::unique_ptr<TLogFile> ProductLog;
    std::string ProductName;
    int32_t ProductId = 0;
    std::string ProductKey;
    TSwVersion InstalledVersion;
    uint32_t AllowFlags = 0;
    uint32_t ExtraComponents = 0;
    std::string ResourceDllPath;
    std::string UpdateDllPath;
    std::string FirmwareDir;
    uint32_t FwzOption = 0;  // nothing assigns it: the library gets 0
    std::string StorageDir;
    std::vector<TLibrary> Libraries;
};
