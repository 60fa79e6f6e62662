/*
 * Runs the cycle that lets an external library refresh the firmware files. Run is called at each
 * tick and does nothing until a request is pending or the period has passed; it then gathers the
 * product data into the members, loads the library, calls its entry points in a fixed order and
 * turns the last result into State and a notice. The request, state and flags are atomic so that
 * other threads can touch them, while the remaining members serve the cycle. A named mutex keeps
 * two programs from running a cycle at once.
 */
#include "ExtraCompUpdater.h"

#include "Clock.h"
#include "Config.h"
#include "Folders.h"
#include "NamedMutex.h"
#include "SettingsStore.h"
#include "SoftwareUpdater.h"
#include "Startup.h"
#include "TextParse.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr const char* kMutexName = "JEK extra component updating";

// A UTF-16 copy that lives as long as the call it is made for.
struct Wide {
    explicit Wide(const std::string& text) : text(Utf8ToUtf16(text)) {}
    // The library's header uses uint16_t for its texts, hence the cast; the pointer is good only
    // while this object lives.
    const uint16_t* get() const { return reinterpret_cast<const uint16_t*>(text.c_str()); }
    std::u16string text;
};

}  // namespace

TExtraCompUpdater::TExtraCompUpdater(TAppUpdaterThread* owner, bool enabled) : Enabled(enabled), Owner(owner)
{
    Libraries.resize(1);
}

void TExtraCompUpdater::Log(const char* format, ...)
{
    if (!GeneralLog)
        return;
    va_list args;
    va_start(args, format);
    // A first try in the stack buffer: up to 1023 characters fit beside the terminator, and longer
    // texts are formatted again at their exact size.
    char small[1024];
    va_list copy;
    // vsnprintf uses up the list it gets, so the first try works on a copy and args stays fresh
    // for the second.
    va_copy(copy, args);
    const int size = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (size >= 0 && static_cast<size_t>(size) < sizeof small) {
        GeneralLog->WriteText(small);
    } else if (size > 0) {
        std::string text(static_cast<size_t>(size), '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, args);
        GeneralLog->WriteText(text);
    }
    va_end(args);
}

void TExtraCompUpdater::AdoptState(int32_t state)
{
    if (!Enabled || (state != 1 && state != 2))
        return;
    int32_t current = State.load();
    // A failed exchange reloads current and the rule is tested again: with state 1, a 2 stored by
    // another thread meanwhile ends the loop and stays.
    while (!(state == 1 && current == 2) && !State.compare_exchange_weak(current, state)) {
    }
}

void TExtraCompUpdater::Run()
{
    if (!Enabled)
        return;
    // The distance counts in both directions, so a clock set back an hour gives about 60 minutes
    // and starts a cycle instead of holding it off.
    if (Request == 0 && WholeUnits(std::fabs(NowDays() - LastRun) * 24 * 60) >= kPeriodMinutes) {
        NotifyFlags = 3;
        Request = 1;
    }
    const int32_t request = Request;
    if (request == 0)
        return;
    const uint32_t flags = NotifyFlags;
    NamedMutex marker;
    if (marker.Create(kMutexName) == NamedMutex::Result::AlreadyExists)
        return;  // postponed to the next tick

    try {
        if (!Config.AppDataDir.empty())
            GeneralLog = std::make_unique<TLogFile>(CombinePath(Config.AppDataDir, "exupdate/exupdlog.txt"),
                                                    TLogFile::kUpdaterMaxSize, TLogFile::kUpdaterKeepSize, true);
    } catch (const std::exception&) {
        GeneralLog.reset();
    }
    Log("\n***** Extra component update thread execution *****\nClient name: %s %s\nPublisher name: %s",
        Config.ProductName.c_str(), Config.VersionText.c_str(), Config.Vendor.c_str());

    // Nothing may leave the cycle: an exception would end the whole program from this thread.
    try {
        // A lambda called on the spot: its early returns end the cycle's work but still reach the
        // lines below that clear the request and close the log.
        [&] {
            // With no component wanted the library is not even loaded.
            if (!GatherProductInfo() || ExtraComponents == 0)
                return;
            const std::string productLog = CombinePath(StorageDir, "exupdlog.txt");
            try {
                ProductLog =
                    std::make_unique<TLogFile>(productLog, TLogFile::kUpdaterMaxSize, TLogFile::kUpdaterKeepSize, true);
            } catch (const std::exception&) {
                ProductLog.reset();
            }
            struct Release {
                TExtraCompUpdater* self;
                ~Release() { self->ProductLog.reset(); }
            } release{this};
            if (!LoadUpdateDll(0))
                return;
            const TLibrary& library = Libraries[0];
            // Named objects, not temporaries: the record holds bare pointers into them, and they
            // must outlive the call.
            const Wide brand(Config.BrandKey), product(Config.ProductName), versionText(Config.VersionText);
            const ExUpdateInitRecord init{EXUPDATE_LAYOUT_VERSION, brand.get(), product.get(), versionText.get(), 0};
            // A missing entry point ends the cycle just as a non-zero answer does.
            if (!library.Init || library.Init(&init) != 0)
                return;
            const Wide key(ProductKey), installed(InstalledVersion.Text), logPath(productLog);
            const ExUpdateSoftwareRecord software{EXUPDATE_LAYOUT_VERSION,   key.get(),  installed.get(),
                                                  InstalledVersion.Revision, AllowFlags, logPath.get()};
            if (!library.IsSoftwareUpdated || library.IsSoftwareUpdated(&software) != 0)
                return;
            // Bit 0 alone stands for the firmware files: with a setting of 2 the two calls above
            // are made and the refresh is not.
            if (!(ExtraComponents & 1))
                return;
            const Wide resource(ResourceDllPath), firmware(FirmwareDir), storage(StorageDir);
            const ExUpdateFwzRecord fwz{EXUPDATE_LAYOUT_VERSION, resource.get(), firmware.get(), FwzOption,
                                        storage.get(),           logPath.get()};
            // Without the entry point the result is 3, which becomes state 4 and stops at the test
            // below without a notice.
            const int32_t result = library.UpdateFwzFiles ? library.UpdateFwzFiles(&fwz) : 3;
            int32_t state;
            switch (result) {
            case 0: state = 2; break;
            case 1: state = 1; break;
            case 2: state = 5; break;
            case 3: state = 4; break;
            default: Log("Unexpected result %d of ExUpdate_UpdateFwzFiles", result); return;
            }
            if (state != 1 && state != 2)
                return;
            // Also without a main window to hand the notice back, the state is known here at once.
            AdoptState(state);
            TUpdateNotification notice;
            notice.ProductName = ProductName;
            notice.TargetProductId = ProductId;
            notice.SenderProductId = Config.ProductId;
            notice.SoftwareState = 0;
            notice.FirmwareState = state;
            notice.FirmwareRequest = request;
            Notify(notice, flags & 1, flags & 2);
        }();
    } catch (const std::exception& e) {
        ProductLog.reset();
        Log("Extra component update cycle failed: %s", FlattenLines(e.what()).c_str());
    } catch (...) {
        ProductLog.reset();
        Log("Extra component update cycle failed");
    }

    // Reached after a failed cycle too, so a failure waits for the next period instead of
    // repeating at each tick.
    Request = 0;
    LastRun = NowDays();
    GeneralLog.reset();
}

// Fills the members the rest of the cycle reads. A standard exception on the way ends up in the
// log text and gives false, which stops the cycle before the library is touched.
bool TExtraCompUpdater::GatherProductInfo()
{
    std::string text = "Gathering info for product " + Config.ProductName;
    bool ok = true;
    try {
        ProductName = Config.ProductName;
        ProductId = Config.ProductId;
        ProductKey = Config.ProductKey;
        AllowFlags = Config.AllowFlags;
        ExtraComponents = 0;
        FirmwareDir.clear();
        if (const auto key = SettingsKey::OpenRead(SettingsScope::Machine, SettingsKeyPath())) {
            ExtraComponents = static_cast<uint32_t>(key->ReadInteger("ExtraComponents").value_or(0));
            FirmwareDir = key->ReadString("FirmwareDir").value_or("");
        }
        InstalledVersion = TSwVersion(KnownFolder(FolderKind::ProgramFile));
        if (InstalledVersion.Version == 0)
            throw FmtException("product version not found or invalid");
        ResourceDllPath = CombinePath(ProgramDir(), ProgramStem() + "R.res");
        UpdateDllPath = CombinePath(ProgramDir(), ProgramStem() + "U.so");
        StorageDir = CombinePath(Config.AppDataDir, "exupdate");
        if (Config.AppDataDir.empty() || !CreateFolders(StorageDir))
            throw FmtException("error creating storage dir (%s)", StorageDir.c_str());
        char line[512];
        std::snprintf(line, sizeof line, "\n-> %s/%d/%s, %s, %02x", ProductName.c_str(), ProductId, ProductKey.c_str(),
                      InstalledVersion.FullText().c_str(), AllowFlags);
        text += line;
    } catch (const std::exception& e) {
        text += std::string("\n-> KO, ") + e.what();
        ok = false;
    }
    if (GeneralLog)
        GeneralLog->WriteText(text);
    return ok;
}

bool TExtraCompUpdater::LoadUpdateDll(size_t index)
{
    TLibrary& library = Libraries[index];
    std::string text;
    // A module once loaded is kept, so a library file replaced later is not picked up by this run
    // of the program.
    if (library.Module) {
        text = "OK from cache";
    } else if (!FileExists(UpdateDllPath)) {
        text = "extra component update DLL not found";
    } else {
        // Held locally until Load has succeeded, so Module stays null after a failure and the next
        // cycle tries again.
        auto module = std::make_unique<DynLib>();
        if (!module->Load(UpdateDllPath)) {
            text = "unable to load extra component update DLL (" + module->Error() + ")";
        } else {
            library.Init = reinterpret_cast<ExUpdate_InitFn>(module->Symbol("ExUpdate_Init"));
            library.IsSoftwareUpdated =
                reinterpret_cast<ExUpdate_IsSoftwareUpdatedFn>(module->Symbol("ExUpdate_IsSoftwareUpdated"));
            library.UpdateFwzFiles =
                reinterpret_cast<ExUpdate_UpdateFwzFilesFn>(module->Symbol("ExUpdate_UpdateFwzFiles"));
            library.Module = std::move(module);
            // The text shows which entry points were found: without IsSoftwareUpdated it reads "OK
            // (I, -, F)", and the load still counts as done.
            text = std::string("OK (") + (library.Init ? "I" : "-") + ", " + (library.IsSoftwareUpdated ? "U" : "-") +
                   ", " + (library.UpdateFwzFiles ? "F" : "-") + ")";
        }
    }
    Log("Get function entry points from DLL %s\n-> %s", UpdateDllPath.c_str(), text.c_str());
    return library.Module != nullptr;
}

void TExtraCompUpdater::Notify(const TUpdateNotification& notice, bool own, bool others)
{
    for (const auto& target : SendUpdateNotification(CD_EXTRA_NOTIFICATION, notice, own, others))
        std::fprintf(stderr, "Notification to %s\n", target.Caption.c_str());
}
