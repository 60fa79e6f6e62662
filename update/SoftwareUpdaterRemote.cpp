// The program updater's talk with the update service: check, download, verify, index.
#include "SoftwareUpdater.h"

#include "Clock.h"
#include "Config.h"
#include "Folders.h"
#include "HttpClient.h"
#include "IniFile.h"
#include "Md5.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The current hour in UTC: "2023-07-21T13:00:00.000Z".
std::string HourStamp()
{
    // Only the hour varies: at 13:47:09 the text still ends in "T13:00:00.000Z", since minutes,
    // seconds and milliseconds are literals in the format. The result has 24 characters, so the
    // 32-byte buffer has room for it and its terminator.
    const std::time_t now = static_cast<std::time_t>(DefaultClock().UnixSeconds());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:00:00.000Z", &utc);
    return text;
}

// A member read as text: a JSON string, or the text of a JSON number.
std::optional<std::string> MemberText(const json& object, const char* name)
{
    // The result is the same whether a field comes as 12 or as "12". A null, a boolean, an array
    // or an object counts as absent, just like a missing member.
    const auto it = object.find(name);
    if (it == object.end())
        return std::nullopt;
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number())
        return it->dump();
    return std::nullopt;
}

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char holds for bytes above 0x7F. IsHexDigest does the same for isxdigit.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool IsHexDigest(const std::string& hash)
{
    // An MD5 digest is 16 bytes, hence exactly 32 hex digits.
    return hash.size() == 32 && std::all_of(hash.begin(), hash.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// The server's file name is used in the store only as a plain installer name.
bool IsPlainInstallerName(const std::string& name)
{
    // Refusing a leading dot also keeps accepted names apart from the hidden ".part" files that
    // CheckRemoteStorage writes in the same folder.
    if (name.empty() || name == "." || name == ".." || name[0] == '.' || name.size() > 255)
        return false;
    // Read as unsigned char, the bytes of UTF-8 letters are above 0x7F and pass; as signed values
    // they would fall below 0x20 and be refused.
    for (const unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20)
            return false;
    // The name is also the section of the store's index.
    return IniFile::ValidSectionName(name) && name.size() > 4 && name.compare(name.size() - 4, 4, ".deb") == 0;
}

// The service's answer after ParseAnswer: the hash is 32 lowercase hex digits and the size is not
// negative. The file name is still as received and must pass IsPlainInstallerName before it goes
// into a path.
struct Answer {
    std::string version;
    std::string revision;
    std::string fileName;
    std::string hash;
    int64_t fileSize = 0;
    std::string releaseNotes;
};

std::optional<Answer> ParseAnswer(const std::string& text)
{
    // With exceptions turned off, text that is not JSON gives a discarded value, which is no
    // object and so ends in std::nullopt like a bare array or number.
    const json object = json::parse(text, nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    Answer answer;
    const auto version = MemberText(object, "availableVersion");
    const auto fileName = MemberText(object, "filename");
    const auto hash = MemberText(object, "hash");
    const auto size = MemberText(object, "filesize");
    if (!version || !fileName || !hash || !size)
        return std::nullopt;
    answer.version = *version;
    answer.fileName = *fileName;
    // Lowercased here because the digest is later compared with Md5OfFile as plain text.
    answer.hash = Lower(*hash);
    if (!IsHexDigest(answer.hash))
        return std::nullopt;
    int32_t fileSize = 0;
    const char* end = size->data() + size->size();
    // The whole text must be one decimal number that fits 32 bits. "1048576" passes; "12.0" stops
    // at the point so ptr is not end, and "3000000000" sets ec to out of range.
    const auto [ptr, ec] = std::from_chars(size->data(), end, fileSize);
    if (ec != std::errc() || ptr != end || size->empty() || fileSize < 0)
        return std::nullopt;
    answer.fileSize = fileSize;
    // These two are optional: a missing revision or missing notes become empty text and do not
    // spoil the answer.
    answer.revision = MemberText(object, "revision").value_or("");
    answer.releaseNotes = MemberText(object, "releaseNotes").value_or("");
    return answer;
}

}  // namespace

// Called by the client during the transfer; returning false stops it. That makes this the place
// where a terminated updater leaves a running download.
bool TSoftwareUpdater::DownloadWork(HttpClient& client, int64_t count, int64_t contentLength, bool chunked)
{
    if (IsTerminated()) {
        client.Disconnect();
        return false;
    }
    // Without a known length there is no share to compute, so Status stays where it was; this also
    // keeps the division below from dividing by zero.
    if (chunked || contentLength <= 0)
        return true;
    // The download fills the band from 100 to 200: 512 of 2048 bytes gives 100 + 51200 / 2048 =
    // 125. The min keeps it at 200 if more arrives than was announced.
    Status = static_cast<int32_t>(100 + (100 * std::min(count, contentLength)) / contentLength);
    return true;
}

// Runs the whole exchange in order: ask the service, check its answer, fetch the installer under a
// temporary name, verify it, rename it, then enter it in the index. True means either that there
// is no update or that a new installer is in the store; every earlier exit returns false.
bool TSoftwareUpdater::CheckRemoteStorage()
{
    LogProduct("Start checking remote storage %s", BaseUrl.c_str());

    // The service is asked for something newer than the best version known so far; the installed
    // one counts only while BestVersion is unset, shown by Version 0.
    const TSwVersion& base = BestVersion.Version != 0 ? BestVersion : InstalledVersion;
    // ordered_json writes the members in the order they are added here, where plain json would
    // sort them by name.
    ordered_json request;
    request["publisherName"] = Config.BrandKey;
    request["productName"] = ProductKey;
    request["latestVersion"] = base.Text;
    request["revision"] = std::to_string(base.Revision);
    // Bit 0 asks for pre-releases and bit 1 for internal builds. A clear bit leaves the member out
    // rather than sending false.
    if (AllowFlags & 1)
        request["preRelease"] = true;
    if (AllowFlags & 2)
        request["internal"] = true;
    std::string body;
    try {
        body = request.dump();
    } catch (const std::exception& e) {
        // Keys that are not UTF-8 cannot be put into the request; nothing is sent.
        LogProduct("-> Invalid request data (%s)", FlattenLines(e.what()).c_str());
        return false;
    }
    // The digest covers the hour and the exact body text, so the body must be posted unchanged. It
    // is computed once, and all attempts send the same token.
    const std::string token = Md5OfString(HourStamp() + body);

    std::unique_ptr<HttpClient> client;
    try {
        client = std::make_unique<HttpClient>();
        client->SetCaFile(CaFile);
        client->SetUserAgent(Config.ProductName + "/" + Config.VersionText);
        LogProduct("Create HTTP Client: OK");
    } catch (const std::exception& e) {
        LogProduct("Create HTTP Client: KO (%s)", FlattenLines(e.what()).c_str());
        return false;
    }

    LogProduct("Check for an updated version");
    client->SetContentType("application/json", "utf-8");
    client->SetHeader("token", token);
    std::string answerText;
    bool received = false;
    // Up to three attempts with a second between them. Only a failure that sets retry leads to
    // another round; a socket error leaves it false and ends the check at once.
    for (int attempt = 1; attempt <= 3 && !received; ++attempt) {
        if (attempt > 1)
            DefaultClock().SleepMs(1000);
        bool retry = false;
        answerText.clear();
        try {
            answerText = client->Post(BaseUrl + "update/check", body);
            LogProduct(". attempt %d: OK (Response code: %ld)", attempt, client->StatusCode());
            received = true;
        } catch (const HttpError& e) {
            const std::string message = FlattenLines(e.what());
            if (e.kind == HttpError::Kind::Socket) {
                client->Disconnect();
                LogProduct(". attempt %d: KO (Socket error: %s)", attempt, message.c_str());
            } else if (e.kind == HttpError::Kind::Protocol) {
                LogProduct(". attempt %d: KO (HTTP error: %s)", attempt, message.c_str());
                // A 4xx status means the request itself was refused, and the same body would be
                // refused again. Other statuses, such as 503, may pass and are tried again.
                retry = e.status < 400 || e.status > 499;
            } else {
                LogProduct(". attempt %d: KO (Exception: %s)", attempt, message.c_str());
                retry = true;
            }
        } catch (const std::exception& e) {
            LogProduct(". attempt %d: KO (Exception: %s)", attempt, FlattenLines(e.what()).c_str());
            retry = true;
        } catch (...) {
            LogProduct(". attempt %d: KO (Unknown exception)", attempt);
            retry = true;
        }
        if (!received && !retry)
            return false;
        // Tested after each attempt, so a terminated updater neither sleeps for another round nor
        // goes on to the download.
        if (IsTerminated())
            return false;
    }
    if (!received)
        return false;

    // 204 is "No Content": the check succeeded and there is no body to parse, so this must come
    // before ParseAnswer.
    if (client->StatusCode() == 204) {
        LogProduct("-> No update available");
        return true;
    }
    const auto answer = ParseAnswer(answerText);
    if (!answer) {
        LogProduct("-> Invalid response format");
        return false;
    }
    const TSwVersion remote(answer->version, answer->version, answer->revision);
    LogProduct("-> Updated version available\n   . version: %s\n   . file name: %s\n   . file size: %" PRId64
               "\n   . hash: %s",
               remote.FullText().c_str(), answer->fileName.c_str(), answer->fileSize, answer->hash.c_str());
    if (!IsPlainInstallerName(answer->fileName)) {
        LogProduct("-> Invalid file name");
        return false;
    }

    // Refused before the transfer: a size no installer has, or one the disk cannot take.
    if (answer->fileSize > kMaxInstallerBytes) {
        LogProduct("-> File too large (%" PRId64 " bytes, at most %" PRId64 ")", answer->fileSize, kMaxInstallerBytes);
        return false;
    }
    // -1 stands for unknown. If the free space cannot be found out, the download goes ahead and a
    // full disk shows up as a write error instead.
    int64_t freeBytes = -1;
    if (FreeSpace) {
        freeBytes = FreeSpace(RepositoryDir);
    } else {
        std::error_code spaceError;
        const fs::space_info space = fs::space(RepositoryDir, spaceError);
        if (!spaceError)
            freeBytes = static_cast<int64_t>(space.available);
    }
    // The reserve is added on top of the announced size, so the download cannot use up the last of
    // the disk.
    if (freeBytes >= 0 && freeBytes < answer->fileSize + kFreeSpaceReserve) {
        LogProduct("-> Not enough free space (%" PRId64 " bytes free, %" PRId64 " needed)", freeBytes,
                   answer->fileSize + kFreeSpaceReserve);
        return false;
    }

    LogProduct("Download %s", answer->fileName.c_str());
    // Into a temporary name first: the store only ever holds files that passed both checks.
    const std::string finalPath = CombinePath(RepositoryDir, answer->fileName);
    const std::string partPath = CombinePath(RepositoryDir, "." + answer->fileName + ".part");
    std::ofstream file(partPath, std::ios::binary | std::ios::trunc);
    if (!file) {
        LogProduct("-> Download error (Exception: %s)", ("cannot create " + partPath).c_str());
        return false;
    }
    // The token for the download comes from the answer to the check, so it is read before the
    // headers are reset and the next request is made.
    const std::string downloadToken = client->ResponseHeader("token");
    client->ResetHeaders();
    client->SetHeader("token", downloadToken);
    client->SetProgress([this, &client](int64_t count, int64_t length, bool chunked) {
        return DownloadWork(*client, count, length, chunked);
    });
    Status = 100;

    int64_t downloaded = 0;
    bool overflow = false;
    // Closes the part file before removing it and returns false, so each error path can simply
    // return fail(). A failing removal is ignored, since the check has failed already.
    auto fail = [&] {
        file.close();
        std::error_code ec;
        fs::remove(partPath, ec);
        return false;
    };
    try {
        client->Get(BaseUrl + "update/download", [&](const char* data, size_t size) {
            downloaded += static_cast<int64_t>(size);
            if (downloaded > answer->fileSize) {
                overflow = true;  // never more than announced
                return false;
            }
            file.write(data, static_cast<std::streamsize>(size));
            return static_cast<bool>(file);
        });
    } catch (const std::exception& e) {
        // When the callback stopped the transfer for excess data, the exception is only its echo.
        // Control falls through to the size comparison, which must fail because downloaded is then
        // above the announced size.
        if (!overflow) {
            LogProduct("-> Download error (Exception: %s)", FlattenLines(e.what()).c_str());
            return fail();
        }
    } catch (...) {
        LogProduct("-> Unknown Exception");
        return fail();
    }
    // Closing writes out what is still buffered, so the stream is tested only afterwards; a disk
    // that fills up at the last block is noticed here.
    file.close();
    if (!file) {
        LogProduct("-> Download error (Exception: %s)", "write error");
        return fail();
    }
    LogProduct("-> Downloaded %" PRId64 " bytes, expected %" PRId64, downloaded, answer->fileSize);
    if (downloaded != answer->fileSize) {
        LogProduct("-> File size is wrong");
        return fail();
    }
    if (Md5OfFile(partPath) != answer->hash) {
        LogProduct("-> File is corrupted");
        return fail();
    }
    std::error_code ec;
    // Both names lie in the same folder, so this is a rename within one file system and no copy. A
    // file already under the final name is replaced.
    fs::rename(partPath, finalPath, ec);
    if (ec) {
        LogProduct("-> Download error (Exception: %s)", ec.message().c_str());
        return fail();
    }
    IniFile index;
    const std::string indexPath = CombinePath(RepositoryDir, "contents.ini");
    index.Load(indexPath);
    // The installer's file name is the section and its digest the "Hash" key. The entry is made
    // only after the rename, so the index does not name a file that never arrived.
    if (!index.WriteString(answer->fileName, "Hash", answer->hash) || !index.Save(indexPath)) {
        // An installer the index does not vouch for would only be purged by the next scan.
        fs::remove(finalPath, ec);
        LogProduct("-> Unable to update index file %s", indexPath.c_str());
        return false;
    }
    LogProduct("-> Installer downloaded successfully, index file updated");

    const std::string notes = "relnotes_" + remote.FullText() + ".html";
    const std::string notesPath = CombinePath(RepositoryDir, notes);
    LogProduct("Saving release notes");
    bool saved = false;
    if (!answer->releaseNotes.empty()) {
        // UTF-8 as received: the notes are HTML and may hold any character.
        std::ofstream out(notesPath, std::ios::binary | std::ios::trunc);
        out << answer->releaseNotes;
        out.close();
        saved = static_cast<bool>(out);
    }
    // Notes are an extra: failing to write them leaves the result true. The removal clears a
    // half-written file, or one left from an earlier download of the same version.
    if (saved) {
        LogProduct("-> Release notes in %s", notes.c_str());
    } else {
        fs::remove(notesPath, ec);
        LogProduct("-> No release notes");
    }
    return true;
}
