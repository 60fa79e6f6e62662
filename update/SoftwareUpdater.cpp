/*
 * Looks for a newer package of the program, keeps verified ones in a local store and installs the
 * best of them on request. Run does the checking on the updater thread: it takes the pending
 * request, cleans the store, asks the server, scans the store again and puts the result into
 * installers_, Status and a notice. The install methods look up that entry, test the file anew and
 * start the command, in StartInstall on a thread of its own. mutex_ guards the request, the error
 * texts and installers_; an install's progress is read from InstallState.
 */
#include "SoftwareUpdater.h"

#include "AppUpdaterThread.h"
#include "Clock.h"
#include "Config.h"
#include "DebPackage.h"
#include "ErrorReason.h"
#include "Folders.h"
#include "IniFile.h"
#include "Md5.h"
#include "NamedMutex.h"
#include "NumberLocale.h"
#include "ProcessLaunch.h"
#include "SettingsStore.h"
#include "Startup.h"
#include "UiTextHandler.h"

#include <strings.h>
#include <sys/stat.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>

namespace fs = std::filesystem;

namespace {

constexpr const char* kMutexName = "JEK software updating";

// The purge and GetReleaseNotesFile both derive the name here, so notes are found by the version
// alone and must be stored under this name.
std::string ReleaseNotesName(const TSwVersion& version)
{
    return "relnotes_" + version.FullText() + ".html";
}

// A file that was not there gives "KO" too, because remove returns false for it without setting an
// error.
std::string DeleteResult(const std::string& path)
{
    std::error_code ec;
    return fs::remove(path, ec) && !ec ? "OK" : "KO";
}

}  // namespace

// Days with their fraction, so that noon lies 0.5 after midnight; the periods of both updaters are
// measured with it.
double NowDays()
{
    return static_cast<double>(DefaultClock().UnixSeconds()) / 86400.0;
}

// The reason code is the index into the table, so a new code needs its text at the same position
// and a higher bound in the test below.
const char* TSoftwareUpdater::PurgeReasonText(int reason)
{
    static constexpr const char* kTexts[] = {"",
                                             "unmatched internal name",
                                             "outdated version",
                                             "unindexed file",
                                             "index does not contain hash",
                                             "unable to calculate file hash",
                                             "file is corrupted"};
    return reason >= 1 && reason <= 6 ? kTexts[reason] : "";
}

// Names that differ in case alone are neither less nor greater than each other, so an ordered
// container takes them for one key.
bool TSoftwareUpdater::NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

TSoftwareUpdater::TSoftwareUpdater(TAppUpdaterThread* owner, bool enabled)
    : Enabled(enabled),
      Owner(owner),
      RunsAsRoot(RunningAsRoot())
{}

TSoftwareUpdater::~TSoftwareUpdater()
{
    // An install is not cut short: a package half installed is worse than a late exit.
    if (installThread_.joinable())
        installThread_.join();
}

// A Terminated function set on this object takes precedence over the owning thread; with neither
// of them the answer is that work may go on.
bool TSoftwareUpdater::IsTerminated() const
{
    if (Terminated)
        return Terminated();
    return Owner && Owner->Terminated();
}

void TSoftwareUpdater::SetError(const std::string& text)
{
    std::lock_guard lock(mutex_);
    errorText_ = text;
}

// Returns a copy made under the lock, as the updater thread may replace the text at the same
// moment.
std::string TSoftwareUpdater::ErrorText() const
{
    std::lock_guard lock(mutex_);
    return errorText_;
}

int32_t TSoftwareUpdater::Request() const
{
    std::lock_guard lock(mutex_);
    return request_;
}

uint32_t TSoftwareUpdater::NotifyFlags() const
{
    std::lock_guard lock(mutex_);
    return notifyFlags_;
}

// Leaves a request for the next tick of the updater thread. The serial number marks it as new, so
// that a cycle already running does not clear it at its end, and Status shows the checking state
// at once instead of up to a tick later.
void TSoftwareUpdater::SetRequest(int32_t request, uint32_t notifyFlags)
{
    // Nothing to check without an update service: the page then shows no checking state.
    if (!Enabled || ConfiguredUpdateServer().empty())
        return;
    {
        std::lock_guard lock(mutex_);
        request_ = request;
        notifyFlags_ = notifyFlags;
        ++requestSerial_;
    }
    Status = 3;
}

void TSoftwareUpdater::Log(const char* format, ...)
{
    if (!GeneralLog)
        return;
    va_list args;
    va_start(args, format);
    GeneralLog->WriteText(VFormat(format, args));
    va_end(args);
}

void TSoftwareUpdater::LogProduct(const char* format, ...)
{
    if (!ProductLog)
        return;
    va_list args;
    va_start(args, format);
    ProductLog->WriteText(VFormat(format, args));
    va_end(args);
}

// One tick's turn. It returns early while disabled, without a request, without a server or while
// another program holds the named mutex; otherwise it runs a whole cycle and sends the notices at
// the end.
void TSoftwareUpdater::Run()
{
    if (!Enabled)
        return;
    int32_t request;
    uint32_t flags;
    uint64_t serial;
    {
        std::lock_guard lock(mutex_);
        // A period of 0 turns the periodic check off and leaves explicit requests working. The
        // distance is taken without its sign: with a period of 7, a clock set back ten days starts
        // a check instead of delaying it.
        if (request_ == 0 && PeriodDays != 0 && WholeUnits(std::fabs(NowDays() - LastCheck)) >= PeriodDays) {
            request_ = 1;
            notifyFlags_ = 3;
            ++requestSerial_;
        }
        request = request_;
        flags = notifyFlags_;
        // Taken together with the request. If the serial is 4 here and SetRequest raises it to 5
        // during the cycle, the comparison at the end fails and the new request stays for the next
        // tick.
        serial = requestSerial_;
    }
    if (request == 0)
        return;
    // Without an update service there is nothing to look for: no cycle, no state, no error.
    if (ConfiguredUpdateServer().empty()) {
        std::lock_guard lock(mutex_);
        if (requestSerial_ == serial)
            request_ = 0;
        Status = 0;
        return;
    }
    std::vector<TUpdateNotification> notices;

    // Lives until Run returns, so the notices are sent while other programs are still kept out.
    // When the name is taken, neither LastCheck nor the request has changed, and the next tick
    // tries again.
    NamedMutex marker;
    if (marker.Create(kMutexName) == NamedMutex::Result::AlreadyExists)
        return;  // another program of the family runs a cycle; the request stays pending

    Status = 3;
    RemoteResult = 0;
    try {
        // Without a store folder there is no log (a relative path would land anywhere).
        if (!Config.SwUpdateDir.empty())
            GeneralLog = std::make_unique<TLogFile>(CombinePath(Config.SwUpdateDir, "swupdlog.txt"),
                                                    TLogFile::kUpdaterMaxSize, TLogFile::kUpdaterKeepSize, true);
    } catch (const std::exception&) {
        GeneralLog.reset();
    }
    Log("\n***** Software update thread execution *****\nClient name: %s %s\nPublisher name: %s",
        Config.ProductName.c_str(), Config.VersionText.c_str(), Config.Vendor.c_str());

    // Nothing may leave the cycle: an exception would end the whole program from this thread.
    try {
        // On failure GatherProductInfo has already set Status and the error text, so nothing is
        // left to do but close the logs.
        if (GatherProductInfo()) {
            try {
                if (!RepositoryDir.empty())
                    ProductLog =
                        std::make_unique<TLogFile>(CombinePath(RepositoryDir, "swupdlog.txt"),
                                                   TLogFile::kUpdaterMaxSize, TLogFile::kUpdaterKeepSize, true);
            } catch (const std::exception&) {
                ProductLog.reset();
            }
            bool go = true;
            // Request 3 skips the first scan and the server and goes straight to CollectResult,
            // which reports what the store holds now.
            if (request != 3)
                go = ScanLocalRepository(false);
            if (go) {
                if (request != 3)
                    RemoteResult = CheckRemoteStorage() ? 1 : 2;
                CollectResult(request, notices);
            }
        }
    } catch (const std::exception& e) {
        Log("Software update cycle failed: %s", FlattenLines(e.what()).c_str());
        // A cycle that failed halfway must not announce a result, so notices gathered before the
        // exception are dropped and the error state stands instead.
        notices.clear();
        Status = 1;
        SetError("Unable to complete the software update");
    } catch (...) {
        Log("Software update cycle failed");
        notices.clear();
        Status = 1;
        SetError("Unable to complete the software update");
    }
    ProductLog.reset();
    // Status and installers_ are already up to date here, so a window that reacts to the notice
    // can read the result. Bit 0 of the flags addresses the program's own windows, bit 1 those of
    // others; 3 means both.
    for (const auto& notice : notices)
        Notify(notice, flags & 1, flags & 2);
    GeneralLog.reset();
    {
        std::lock_guard lock(mutex_);
        // A request made while this cycle ran is served by the next one.
        if (requestSerial_ == serial)
            request_ = 0;
    }
    // Set after failed cycles too: the next periodic check is a full period away unless a request
    // comes in.
    LastCheck = NowDays();
}

// The machine setting wins over the user's, and the built-in address comes last; an empty setting
// is passed over as if it were missing. The result ends in '/' unless it is empty, and empty is
// how SetRequest and Run learn that there is no service.
std::string ConfiguredUpdateServer()
{
    for (const SettingsScope scope : {SettingsScope::Machine, SettingsScope::User})
        if (const auto key = SettingsKey::OpenRead(scope, SettingsKeyPath()))
            if (auto url = key->ReadString("UpdateServer"); url && !url->empty())
                return url->back() == '/' ? *url : *url + "/";
    std::string url = kDefaultUpdateServer;
    if (!url.empty() && url.back() != '/')
        url += '/';
    return url;
}

// Refreshes the members from the configuration at each cycle, the server address included, so a
// changed setting takes effect without a restart. The installed version comes from the program
// file itself, and the scan measures the packages in the store against it.
bool TSoftwareUpdater::GatherProductInfo()
{
    std::string text = "Gathering info for product " + Config.ProductName;
    bool ok = true;
    try {
        ProductName = Config.ProductName;
        ProductId = Config.ProductId;
        ProductKey = Config.ProductKey;
        RepositoryDir = Config.SwUpdateDir;
        AllowFlags = Config.AllowFlags;
        BaseUrl = ConfiguredUpdateServer();
        InstalledVersion = TSwVersion(KnownFolder(FolderKind::ProgramFile));
        if (InstalledVersion.Version == 0)
            throw FmtException("product version not found or invalid");
        char line[512];
        std::snprintf(line, sizeof line, "\n-> %s/%d/%s, %s, %02x", ProductName.c_str(), ProductId, ProductKey.c_str(),
                      InstalledVersion.FullText().c_str(), AllowFlags);
        text += line;
    } catch (const std::exception& e) {
        text += std::string("\n-> KO, ") + e.what();
        Status = 1;
        SetError("Unable to get product data");
        ok = false;
    }
    if (GeneralLog)
        GeneralLog->WriteText(text);
    return ok;
}

// Goes through the store, removes what cannot be installed and leaves the newest valid package in
// BestVersion, BestPath and bestDigest_. Run calls it before the server is asked, and
// CollectResult afterwards, so that a package fetched in between passes the same tests. False
// means the folder is not there.
bool TSoftwareUpdater::ScanLocalRepository(bool checkOnly)
{
    Status = 3;
    if (!FolderExists(RepositoryDir)) {
        Status = 1;
        SetError("Unable to access local repository");
        return false;
    }
    if (ProductLog)
        ProductLog->Trim();
    // Cleared first, so that a package found by an earlier scan and gone since is not offered
    // again; a Version of 0 later tells CollectResult that none was found.
    BestVersion = TSwVersion();
    BestPath.clear();
    bestDigest_.clear();
    IniFile index;
    const std::string indexPath = CombinePath(RepositoryDir, "contents.ini");
    index.Load(indexPath);
    LogProduct(checkOnly ? "Start checking local directory %s" : "Start sanitizing local storage directory %s",
               RepositoryDir.c_str());

    // Installers in name order, so that the outcome does not depend on the file system.
    std::vector<std::string> names;
    std::vector<fs::path> stale;
    std::error_code ec;
    // The error_code forms do not throw: a folder that cannot be read further ends the loop, and
    // the names gathered up to then are used.
    for (fs::directory_iterator it(RepositoryDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only regular files are installers: a FIFO of that name would hold the reader for good.
        std::error_code kind;
        const bool regular = it->is_regular_file(kind);
        // The length test asks for at least one character before the ending, so a file named just
        // ".deb" is not taken for a package.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".deb") == 0 && regular)
            names.push_back(name);
        else if (name[0] == '.' && name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
            stale.push_back(it->path());  // a download cut short by the program's end
    }
    std::sort(names.begin(), names.end());
    // Removed after the walk, because deleting entries during it leaves open what the iterator
    // returns next.
    for (const auto& path : stale)
        fs::remove(path, ec);

    struct Purge {
        std::string Name;
        TSwVersion Version;
        int Reason;
    };
    std::vector<Purge> purges;
    std::string scan = "Scan directory";
    const std::string wanted = Config.BrandKey + ";" + ProductKey;
    for (const auto& name : names) {
        const std::string path = CombinePath(RepositoryDir, name);
        const std::string internal = GetVersionInfo(path, "InternalName", 0);
        const std::string package = GetVersionInfo(path, "Package", 0);
        const TSwVersion version(path);
        scan += "\n. " + name + "\n  IN: " + internal + " - PV: " + version.FullText();
        // The first test that fails gives the reason, so an old package that is also missing from
        // the index is logged as "outdated version". The digest comes last, as it has to read the
        // whole file.
        int reason = 0;
        std::string hash;
        // Ours by both: the package name and the custom field.
        if (internal != wanted || package != kDebPackageName)
            reason = UnmatchedName;
        else if (version <= InstalledVersion)
            reason = Outdated;
        else if (!index.SectionExists(name))
            reason = Unindexed;
        else if ((hash = index.ReadString(name, "Hash")).empty())
            reason = NoHash;
        else if (const std::string digest = Md5OfFile(path); digest.empty())
            reason = NoFileHash;
        else if (::strcasecmp(digest.c_str(), hash.c_str()) != 0)
            reason = Corrupted;
        if (reason) {
            // Collected now and deleted after the loop, which lets the log list the whole folder
            // before it names the purged files.
            purges.push_back({name, version, reason});
        } else if (version > BestVersion) {
            BestVersion = version;
            BestPath = path;
            bestDigest_ = hash;
        }
    }
    if (!names.empty())
        LogProduct("%s", scan.c_str());
    if (!purges.empty()) {
        std::string text = "Purge files";
        for (const auto& purge : purges) {
            const std::string installer = DeleteResult(CombinePath(RepositoryDir, purge.Name));
            const std::string notesPath = CombinePath(RepositoryDir, ReleaseNotesName(purge.Version));
            // "--" in the log means there were no release notes to delete, unlike "KO" for a
            // deletion that failed.
            const std::string notes = FileExists(notesPath) ? DeleteResult(notesPath) : "--";
            // The index section goes with the file; otherwise a later file of the same name would
            // be measured against the old hash.
            index.EraseSection(purge.Name);
            text += "\n. " + purge.Name + "\n  -> " + PurgeReasonText(purge.Reason) + ", " + installer + ", " + notes;
        }
        LogProduct("%s", text.c_str());
    }
    index.Save(indexPath);
    return true;
}

// Turns the state of the store into the cycle's result: Status 4 with an entry in installers_ when
// a newer package is ready, or 2 when there is none. If the scan fails, its own error state stays
// and no notice is made.
void TSoftwareUpdater::CollectResult(int32_t request, std::vector<TUpdateNotification>& notices)
{
    if (!ScanLocalRepository(true))
        return;
    int32_t status;
    {
        std::lock_guard lock(mutex_);
        // Erased in both cases, so an entry whose package was purged does not outlive it.
        installers_.erase(ProductName);
        if (BestVersion.Version != 0) {
            status = 4;
            installers_[ProductName] = TInstaller{ProductId, BestVersion, BestPath, bestDigest_};
        } else {
            status = 2;
        }
    }
    // Set after the entry is in place, so that a reader who sees 4 also finds the installer.
    Status = status;
    TUpdateNotification notice;
    notice.ProductName = ProductName;
    notice.TargetProductId = ProductId;
    notice.SenderProductId = Config.ProductId;
    notice.SoftwareState = status;
    notice.FirmwareState = request;
    notice.FirmwareRequest = 0;
    notices.push_back(notice);
}

void TSoftwareUpdater::Notify(const TUpdateNotification& notice, bool own, bool others)
{
    SendUpdateNotification(CD_SOFTWARE_NOTIFICATION, notice, own, others);
}

std::string TSoftwareUpdater::NameOrDefault(const std::string& productName) const
{
    return productName.empty() ? Config.ProductName : productName;
}

// Hands out a copy made under the lock. Callers work on it without holding mutex_, even while a
// cycle replaces the entry, and for that reason test the file again before they install it.
std::optional<TSoftwareUpdater::TInstaller> TSoftwareUpdater::FindInstaller(const std::string& productName) const
{
    std::lock_guard lock(mutex_);
    const auto it = installers_.find(NameOrDefault(productName));
    if (it == installers_.end())
        return std::nullopt;
    return it->second;
}

// Mode 2 and above give the full version text, and 1 or less the display text, with mode 1 passing
// true to it. Without an installer the text is empty.
std::string TSoftwareUpdater::GetAvailableVersion(int mode, const std::string& productName) const
{
    const auto installer = FindInstaller(productName);
    if (!installer)
        return {};
    return mode > 1 ? installer->Version.FullText() : installer->Version.DisplayText(mode == 1);
}

// The notes are looked for beside the package found by the scan; empty means there is no installer
// or no such file.
std::string TSoftwareUpdater::GetReleaseNotesFile(const std::string& productName) const
{
    const auto installer = FindInstaller(productName);
    if (!installer)
        return {};
    const std::string path =
        CombinePath(fs::path(installer->Path).parent_path().string(), ReleaseNotesName(installer->Version));
    return FileExists(path) ? path : std::string();
}

// Tests the file as it is now and not as the scan saw it: readable, this program's package, the
// expected and newer version, unchanged digest. The first failure ends the test and puts its text
// into why. Both output pointers may be null, and packageVersion is written on success alone.
bool TSoftwareUpdater::VerifyInstaller(const TInstaller& installer, std::string* why, std::string* packageVersion) const
{
    auto refuse = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    const auto fields = ReadDebControl(installer.Path);
    // The block exists only if the fields do, so the one test below also covers the use of *fields
    // further down.
    const auto block = fields ? DebVersionBlock(*fields) : std::nullopt;
    if (!block)
        return refuse("the installer cannot be read");
    const auto text = [&block](const char* name) {
        const auto it = block->Strings.find(name);
        return it == block->Strings.end() ? std::string() : it->second;
    };
    if (text("Package") != kDebPackageName || text("InternalName") != Config.BrandKey + ";" + Config.ProductKey)
        return refuse("the installer is not a package of this program");
    // The installed version is read again as well: once an install has replaced the program file,
    // the same package is no longer newer and is refused.
    const TSwVersion version(installer.Path);
    if (version.SortKey != installer.Version.SortKey || !(version > TSwVersion(KnownFolder(FolderKind::ProgramFile))))
        return refuse("the installer is not a newer version of this program");
    const std::string digest = Md5OfFile(installer.Path);
    // Empty digests are refused before the comparison, since two of them would compare as equal.
    // Case is ignored because both are hexadecimal texts.
    if (installer.Digest.empty() || digest.empty() || ::strcasecmp(digest.c_str(), installer.Digest.c_str()) != 0)
        return refuse("the installer was changed after its download");
    if (packageVersion) {
        // Control field names are not case-sensitive. The whole Debian version is taken here,
        // which need not read like the program's own version text.
        for (const auto& [name, value] : *fields)
            if (::strcasecmp(name.c_str(), "Version") == 0)
                *packageVersion = value;
    }
    return true;
}

// Builds the command by replacing the placeholders in InstallCommand and putting the Elevate words
// in front when elevated. With InstallCommand "{helper} {package} {version}" and one Elevate word
// the result has four parts. An empty result means the helper is missing, and why then says so.
std::vector<std::string> TSoftwareUpdater::InstallArguments(const TInstaller& installer,
                                                            const std::string& packageVersion, bool elevated,
                                                            std::string* why) const
{
    const fs::path path(installer.Path);
    std::string helper = InstallHelper;
    // By default the helper is expected in the folder of the program file.
    if (helper.empty())
        helper = CombinePath(fs::path(KnownFolder(FolderKind::ProgramFile)).parent_path().string(), "jekcfg-install");
    std::string digest = installer.Digest;
    // VerifyInstaller ignores case, so the index may hold "AB12"; the command gets "ab12" in
    // either case.
    for (char& c : digest)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> install;
    if (elevated)
        install = Elevate;
    // The elevating helper starts its program in another folder: it gets the full path.
    const std::string file = elevated ? path.string() : "./" + path.filename().string();
    // A part is replaced only when it is a placeholder as a whole: "{file}" is, while
    // "--from={file}" would be passed on as it stands.
    for (const auto& arg : InstallCommand) {
        if (arg == "{helper}") {
            if (!FileExists(helper)) {
                if (why)
                    *why = "the install helper " + helper + " is missing";
                return {};
            }
            install.push_back(helper);
        } else {
            install.push_back(arg == "{file}"      ? file
                              : arg == "{package}" ? std::string(kDebPackageName)
                              : arg == "{version}" ? packageVersion
                              : arg == "{digest}"  ? digest
                                                   : arg);
        }
    }
    return install;
}

namespace {

// The installer's own words: apt's last error line, else its last line.
std::string LastMessage(const std::string& output)
{
    // Both are gathered in one pass. From "E: Unable to lock" followed by "Done" the result is
    // "Unable to lock"; without the first line it would be "Done".
    std::string last, error;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(at, end - at);
        // Steps over the line break; for a last line without one this lies past the end and
        // finishes the loop.
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        last = line;
        if (line.rfind("E: ", 0) == 0)
            error = line.substr(3);
    }
    return error.empty() ? last : error;
}

// The order matters: an exit code says nothing when the program did not start or was ended by a
// signal, so those cases come first. An exit code of 100 with apt's error line gives "the
// installer ended with code 100: Unable to lock".
std::string InstallFailureText(const TProcessOutcome& outcome, const std::string& program, bool elevated)
{
    if (!outcome.Started)
        return program + ": " + ErrorReasonText(outcome.StartError);
    if (outcome.Signal != 0)
        return "the installer was stopped (signal " + std::to_string(outcome.Signal) + ")";
    // The elevating helper's own outcomes: the password dialog dismissed, or no authorisation.
    if (elevated && outcome.ExitCode == 126)
        return "the authentication was cancelled";
    if (elevated && outcome.ExitCode == 127)
        return "not authorised to install (no authentication agent, or the password was refused)";
    const std::string message = LastMessage(outcome.Output);
    return "the installer ended with code " + std::to_string(outcome.ExitCode) +
           (message.empty() ? std::string() : ": " + message);
}

// A text of the language tables with each "%s" filled in order; the English text when a
// translation does not have as many.
std::string FilledText(const char* key, const char* english, std::initializer_list<std::string> args)
{
    // Gives no text when the number of "%s" and of arguments differs in either direction. A
    // translation with one "%s" for two arguments is thus passed over, and the English text is
    // filled instead of showing a sentence that lacks a value.
    const auto fill = [&args](const std::string& format) -> std::optional<std::string> {
        std::string out;
        auto next = args.begin();
        for (size_t i = 0; i < format.size(); ++i) {
            if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
                if (next == args.end())
                    return std::nullopt;
                out += *next++;
                ++i;
            } else {
                out += format[i];
            }
        }
        return next == args.end() ? std::optional(out) : std::nullopt;
    };
    if (const auto text = fill(TextHandler.GetText("SW Info", key, english)))
        return *text;
    // If even the English text does not match, it is shown with its "%s" unfilled.
    return fill(english).value_or(english);
}

// The nearest folder of a path that exists.
std::string ExistingFolder(std::string folder)
{
    // A target folder may not exist before the install, yet its file system is the one that
    // counts. With "/opt/a/b" and only "/opt" present, the loop goes over "/opt/a" to "/opt". The
    // root is its own parent, which ends the loop; a relative path that runs out gives "/".
    std::error_code ec;
    while (!folder.empty() && !fs::is_directory(folder, ec)) {
        const std::string parent = fs::path(folder).parent_path().string();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder.empty() ? std::string("/") : folder;
}

// Room the installer's words may take in the store; with less free there they are kept in memory.
constexpr int64_t kInstallOutputRoom = 1024 * 1024;

}  // namespace

// A FreeSpace function set on the object takes the place of the system's answer. The available
// figure leaves out blocks reserved for privileged users. -1 means unknown, and both callers go on
// in that case rather than refuse the install.
int64_t TSoftwareUpdater::FreeBytes(const std::string& folder) const
{
    if (FreeSpace)
        return FreeSpace(folder);
    std::error_code error;
    const fs::space_info space = fs::space(folder, error);
    return error ? -1 : static_cast<int64_t>(space.available);
}

// Adds up what the install needs per file system and returns a sentence for the first one that is
// too small, or an empty text when there is room. A package size or Installed-Size that cannot be
// read counts as 0 and does not stop the install; a field of 2048 counts as 2097152 bytes.
std::string TSoftwareUpdater::MissingRoom(const TInstaller& installer) const
{
    std::error_code error;
    const auto packageBytes = fs::file_size(installer.Path, error);
    int64_t unpackedBytes = 0;
    if (const auto fields = ReadDebControl(installer.Path))
        for (const auto& [name, value] : *fields)
            if (::strcasecmp(name.c_str(), "Installed-Size") == 0)
                unpackedBytes = std::atoll(value.c_str()) * 1024;  // the field counts KiB
    // The copy of the package and the unpacked program; on one file system they add up.
    struct Need {
        std::string Folder;
        int64_t Bytes;
        dev_t Device;
    };
    std::vector<Need> needs;
    // Two folders on one device share its free space: 30 MB for the package and 90 MB for the
    // program become one need of 120 MB, listed under the first folder. Device 0 stands for a
    // failed stat and is not merged, as two unknown devices need not be the same.
    const auto need = [&needs](const std::string& where, int64_t bytes) {
        const std::string folder = ExistingFolder(where);
        struct stat info {};
        const dev_t device = ::stat(folder.c_str(), &info) == 0 ? info.st_dev : 0;
        for (auto& n : needs)
            if (device != 0 && n.Device == device) {
                n.Bytes += bytes;
                return;
            }
        needs.push_back({folder, bytes, device});
    };
    need(SpoolDir, error ? 0 : static_cast<int64_t>(packageBytes));
    need(InstallDir, unpackedBytes);
    for (const auto& n : needs) {
        const int64_t free = FreeBytes(n.Folder);
        if (free < 0 || free >= n.Bytes)
            continue;
        // Rounded up: "0.0 MB more" would say nothing is missing.
        const double missing = std::ceil(static_cast<double>(n.Bytes - free) / 1e5) / 10.0;
        // Megabytes of a million bytes with one decimal: 1230001 missing bytes give 12.30001,
        // rounded up to 13, and so 1.3 MB.
        return FilledText("SwUpdateNoRoom", "%s more free space is needed in %s",
                          {FormatFixed(missing, 1, UserDecimalSeparator()) + " MB", n.Folder});
    }
    return {};
}

// Makes its checks on the caller's thread and then runs the command on installThread_. True means
// the install has begun; how it ends shows in InstallState, with the reason of a failure in
// InstallError. A failed check sets the same two.
bool TSoftwareUpdater::StartInstall(const std::string& productName)
{
    auto fail = [this](const std::string& why) {
        {
            // The reason is stored before the state, so that a reader who sees InstallFailed finds
            // the matching text.
            std::lock_guard lock(mutex_);
            installError_ = why;
        }
        InstallState = InstallFailed;
        return false;
    };
    // A second call during an install changes neither the state nor the error text of the one
    // under way.
    if (InstallState == Installing)
        return false;
    // The thread of an earlier install has ended its work but is still joinable, and assigning a
    // new thread to it in that condition would end the program.
    if (installThread_.joinable())
        installThread_.join();
    const auto installer = FindInstaller(productName);
    if (!installer || InstallCommand.empty())
        return fail("no installer is ready");
    std::string why, version;
    if (!VerifyInstaller(*installer, &why, &version))
        return fail(why);
    const fs::path path(installer->Path);
    const bool elevated = !RunsAsRoot && !Elevate.empty();
    // Looked up beforehand, so that the user learns which program is missing; ManualInstallCommand
    // offers a way out for this same case.
    if (elevated && !ProgramOnPath(Elevate[0]))
        return fail(Elevate[0] + " is not installed");
    const std::vector<std::string> install = InstallArguments(*installer, version, elevated, &why);
    if (install.empty())
        return fail(why);
    // Checked before the install starts: a disk that fills during it leaves the package half installed.
    if (const std::string missing = MissingRoom(*installer); !missing.empty())
        return fail(missing);
    {
        std::lock_guard lock(mutex_);
        installError_.clear();
    }
    std::string logPath = InstallLogPath;
    if (logPath.empty() && !Config.SwUpdateDir.empty())
        logPath = CombinePath(Config.SwUpdateDir, "swupdlog.txt");
    // Set before the thread exists. Set afterwards, it could overwrite the result of an install
    // that ended quickly, and the state would stay at Installing.
    InstallState = Installing;
    const std::string folder = path.parent_path().string();
    // The installer's words, in the store beside the package: read when it has ended, and there to
    // read should this program end first (the install runs on without it). A store too full for
    // them gets none: the installer fails when it cannot write its words, and they are not worth
    // a half-installed package; they are then kept in memory.
    const int64_t storeFree = FreeBytes(folder);
    // An unknown amount of free space, which is negative, still uses the file. With 500000 bytes
    // free, less than the 1048576 asked for, the path stays empty.
    const std::string output =
        storeFree >= 0 && storeFree < kInstallOutputRoom ? std::string() : CombinePath(folder, "install-output.txt");
    // The values are captured as copies because StartInstall returns while the thread still works.
    // The object itself is held through this, which the join in the destructor keeps valid until
    // the thread is done.
    installThread_ = std::thread([this, install, folder, output, elevated, logPath] {
        const TProcessOutcome outcome = RunAndWait(install, folder, output);
        // All three are needed: a command that did not start has no exit code that could speak for
        // it.
        const bool ok = outcome.Started && outcome.Signal == 0 && outcome.ExitCode == 0;
        const std::string why = ok ? std::string() : InstallFailureText(outcome, install[0], elevated);
        // What the installer said goes to the log, where a failure can be looked into later.
        if (!logPath.empty()) {
            try {
                std::string command;
                for (const auto& arg : install)
                    command += (command.empty() ? "" : " ") + arg;
                const std::string kept =
                    !outcome.Started || outcome.OutputError == 0
                        ? std::string()
                        : std::string("\n(its words were kept in memory only: ") +
                              (output.empty() ? "the store is full" : std::strerror(outcome.OutputError)) + ")";
                // A log object of its own: GeneralLog and ProductLog belong to the cycle in Run,
                // which may be at work on the updater thread meanwhile. A failure to write the log
                // is swallowed, as it must not change the result of the install.
                TLogFile(logPath, TLogFile::kUpdaterMaxSize, TLogFile::kUpdaterKeepSize, true)
                    .WriteText("Install: " + command + "\n-> " + (ok ? std::string("OK") : "KO, " + why) + kept +
                               (outcome.Output.empty() ? std::string() : "\n" + outcome.Output));
            } catch (const std::exception&) {
            }
        }
        if (ok) {
            InstallState = InstallSucceeded;
            return;
        }
        {
            std::lock_guard lock(mutex_);
            installError_ = why;
        }
        InstallState = InstallFailed;
    });
    return true;
}

std::string TSoftwareUpdater::InstallError() const
{
    std::lock_guard lock(mutex_);
    return installError_;
}

// While an install is running its thread is left alone, since joining it would block the caller
// until the install ends. Without a Restart command the program file itself is started.
bool TSoftwareUpdater::StartNewVersion()
{
    // A finished install's thread is joined before the fork, so the child inherits no dangling thread.
    if (InstallState != Installing && installThread_.joinable())
        installThread_.join();
    std::vector<std::string> restart = Restart;
    if (restart.empty())
        restart = {KnownFolder(FolderKind::ProgramFile)};
    return LaunchDetached(restart, {}, "/");
}

namespace {

// An argument as the shell takes it: quoted unless it holds only characters no shell reads specially;
// each "'" closes the quote, is escaped and reopens it.
std::string ShellWord(const std::string& word)
{
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._/:+=,@%-", c) != nullptr;
    });
    if (plain)
        return word;
    // An empty word comes out as two quotes, so it still counts as an argument, and it's becomes
    // 'it'\''s'.
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

// Gives a command for the user to type when elevation is needed but its program is not on the
// path. In the other cases, such as running as root or a package that fails VerifyInstaller, the
// text is empty.
std::string TSoftwareUpdater::ManualInstallCommand(const std::string& productName) const
{
    const auto installer = FindInstaller(productName);
    if (!installer || RunsAsRoot || Elevate.empty() || ProgramOnPath(Elevate[0]))
        return {};
    // The command the elevation would run, the install helper's with its arguments: by hand the
    // package is copied, checked for its version and digest and installed as it would be from here.
    std::string version;
    if (!VerifyInstaller(*installer, nullptr, &version))
        return {};
    // Built as if elevated, which gives the full path of the package, so the command works from
    // whatever folder the user is in.
    std::vector<std::string> install = InstallArguments(*installer, version, true, nullptr);
    // Nothing beyond the Elevate words means there is no command to show; this also covers the
    // empty result for a missing helper.
    if (install.size() <= Elevate.size())
        return {};
    std::string command = "sudo";
    // The Elevate words at the front are skipped, as sudo takes their place: with one such word
    // and four parts in all, three follow it.
    for (auto arg = install.begin() + static_cast<ptrdiff_t>(Elevate.size()); arg != install.end(); ++arg)
        command += " " + ShellWord(*arg);
    return command;
}

// Starts the install detached and does not follow it, so InstallState stays as it is; true says no
// more than that the launch worked. A refused package leaves its reason in ErrorText, while a
// missing installer gives false without a text. With run set, a restart command is handed over as
// well.
bool TSoftwareUpdater::RunInstaller(const std::string& productName, bool run)
{
    const auto installer = FindInstaller(productName);
    if (!installer || InstallCommand.empty())
        return false;
    // The file chosen by the last scan may have been replaced in the folder since.
    std::string why, version;
    if (!VerifyInstaller(*installer, &why, &version)) {
        SetError(why);
        return false;
    }
    const fs::path path(installer->Path);
    const bool elevated = !RunsAsRoot && !Elevate.empty();
    const std::vector<std::string> install = InstallArguments(*installer, version, elevated, &why);
    if (install.empty()) {
        SetError(why);
        return false;
    }
    std::vector<std::string> restart;
    if (run) {
        restart = Restart;
        if (restart.empty())
            restart = {KnownFolder(FolderKind::ProgramFile)};
    }
    // The package's folder goes along because the command without elevation names the file as
    // "./name".
    return LaunchDetached(install, restart, path.parent_path().string());
}
