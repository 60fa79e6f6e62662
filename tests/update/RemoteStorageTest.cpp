/*
 * Runs the updater's server check against a local HTTPS service, a Python process that answers
 * from a scenario file and records what it was asked. The suite set-up makes the certificates,
 * starts the service and learns its port; the tests share all three. A test first writes its
 * scenario, then points an updater at the service and calls CheckRemoteStorage, or Run for a whole
 * cycle. Afterwards it compares the result, the log, the files in the store and the recorded
 * requests with what it expects. The scenario must be in place before the updater connects,
 * because writing it also discards the earlier record.
 */
#include "Clock.h"
#include "IniFile.h"
#include "Md5.h"
#include "SoftwareUpdater.h"
#include "TestFolder.h"
#include "UpdaterSupport.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace {

using namespace updtest;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// One loopback HTTPS update service for the suite, with a test CA made now.
class RemoteStorageTest : public UpdaterFixture {
protected:
    static void SetUpTestSuite()
    {
        // One folder per test program run: CTest runs the tests of this suite side by side.
        pki = TestFolder("RemoteStorageTest.pki." + std::to_string(::getpid())).string();
        // Process numbers are reused, so a folder of this name may be left from an aborted run.
        std::filesystem::remove_all(pki);
        std::filesystem::create_directories(pki);
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string script = "cd '" + pki +
                                   "' && "
                                   "for ca in ca other; do openssl req -x509" +
                                   ec +
                                   " -keyout $ca.key -out $ca.pem -days 2"
                                   " -subj \"/CN=JEK test $ca\" -addext basicConstraints=critical,CA:TRUE"
                                   " -addext keyUsage=critical,keyCertSign || exit 1; done && "
                                   "openssl req" +
                                   ec +
                                   " -keyout server.key -out server.csr -subj /CN=127.0.0.1 && "
                                   "printf 'subjectAltName=IP:127.0.0.1\\nextendedKeyUsage=serverAuth\\n' > ext.cnf && "
                                   "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
                                   " -extfile ext.cnf -out server.pem";
        // The commands are chained with && and the loop exits on error, so one failing step gives
        // a non-zero status here. A failed assertion merely leaves this function, with port still
        // empty; SetUp asserts on that.
        ASSERT_EQ(Shell("(" + script + ") >/dev/null 2>&1"), 0);
        testfiles::WriteFile(pki + "/scenario.json", "{}");
        server = new Child({"/usr/bin/python3", std::string(JEK_SOURCE_DIR) + "/tests/update/peers/update_server.py",
                            pki + "/server.pem", pki + "/server.key", pki + "/scenario.json"});
        // The first line the server prints is its port number, so no fixed port is needed and
        // parallel runs do not collide.
        port = server->ReadLine(20000);
        ASSERT_FALSE(port.empty());
    }
    static void TearDownTestSuite()
    {
        // Null is fine here, as when the set-up stopped before the server was started. The folder
        // goes last because the server works with files in it.
        delete server;  // its input ends: it stops
        server = nullptr;
        std::filesystem::remove_all(pki);
    }
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        ASSERT_FALSE(port.empty());
        installer.clear();
        // Ends at 5010 bytes: 10 lines of 18, 90 of 19 and 156 of 20. Each line has its own
        // number, so a lost or repeated part changes the content and not just the length.
        for (int i = 0; installer.size() < 5000; ++i)
            installer += "installer block " + std::to_string(i) + "\n";
    }

    // Replaces what the service answers and starts a new record of requests. The id joins the test
    // name and a counter, so two scenarios of equal content still differ.
    void Scenario(const json& s)
    {
        json copy = s;
        copy["id"] = ::testing::UnitTest::GetInstance()->current_test_info()->name() + std::to_string(++serial);
        // Written beside the real file and renamed over it: the running server sees either the old
        // scenario or the new one, never half of one.
        testfiles::WriteFile(pki + "/scenario.json.new", copy.dump());
        std::filesystem::rename(pki + "/scenario.json.new", pki + "/scenario.json");
        std::filesystem::remove(pki + "/scenario.json.requests");
    }
    // One JSON object per line, in the order recorded since the last Scenario call. When nothing
    // was asked there is no file, the stream fails to open and the result is empty.
    std::vector<json> Requests() const
    {
        std::vector<json> result;
        std::ifstream in(pki + "/scenario.json.requests");
        std::string line;
        while (std::getline(in, line))
            result.push_back(json::parse(line));
        return result;
    }
    // A complete answer offering the current installer, so a test that changes installer must do
    // so before calling this. The size is sent as text here, while some cases replace it with a
    // number; both forms have to be understood.
    json Good(const std::string& fileName = "jekcfg_1.2.0.deb") const
    {
        std::string hash = Md5OfString(installer);
        for (char& c : hash)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));  // either case is accepted
        return {{"status", 200},
                {"token", "dl-token-42"},
                {"json",
                 {{"availableVersion", "1.2.0"},
                  {"revision", 77},
                  {"filename", fileName},
                  {"hash", hash},
                  {"filesize", std::to_string(installer.size())},
                  {"releaseNotes", "<p>Neu: \xC3\xA9l\xC3\xA9ments</p>"}}}};
    }
    // The scenario is JSON text, which cannot carry the arbitrary bytes of a package. Byte 0xC3
    // becomes "c3"; the unsigned type keeps such a byte from giving a negative index.
    std::string Hex(const std::string& bytes) const
    {
        static const char* digits = "0123456789abcdef";
        std::string hex;
        for (const unsigned char c : bytes) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }
    // A store that already holds an installer of an earlier cycle.
    void Prefill()
    {
        // Package, index entry and notes give a failing download something to damage: the caller
        // compares the store before and after.
        BuildDeb(store + "/old.deb", Fields("1.1.0.0-3"));
        IniFile index;
        index.WriteString("old.deb", "Hash", Md5OfFile(store + "/old.deb"));
        index.Save(store + "/contents.ini");
        testfiles::WriteFile(store + "/relnotes_1.01.00.00-3.html", "<p>old</p>");
    }
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    // Static, as the suite set-up runs before any fixture object exists and each test gets a new
    // object.
    static inline std::string pki;
    static inline Child* server = nullptr;
    static inline std::string port;
    std::string installer;
    int serial = 0;
};

TEST_F(RemoteStorageTest, EveryAnswerOfTheServiceGivesItsOutcome)
{
    // Conditions on the updater's side, as opposed to the answers of the service.
    enum class Setup { None, ClosedPort, WrongCa, WrongHost, WrongHour, StopWhenHalfDone, DiskAlmostFull };
    struct Case {
        const char* name;
        // One entry per attempt; a single entry serves every attempt, so "500 three times" needs
        // to list its answer once.
        std::function<json()> check;  // the sequence of check answers
        const char* mode;
        Setup setup;
        bool result;
        int attempts;
        std::string logLine;
        bool stored;  // the installer arrived in the store
    };
    const auto good = [this] { return json::array({Good()}); };
    // A null value removes the member instead of sending a JSON null. Anything else replaces it
    // with its own JSON type.
    const auto with = [this](const char* member, json value) {
        json answer = Good();
        if (value.is_null())
            answer["json"].erase(member);
        else
            answer["json"][member] = value;
        return json::array({answer});
    };
    const std::string size = std::to_string(installer.size());
    // The attempts column states the retry rule: status 500 and failures while setting up the
    // connection's encryption, or a redirect to plain HTTP, are tried up to three times. Status
    // 403 or 404, a refused connection and an unusable answer end the check at the first attempt.
    // The oversized row announces 300 * 1024 * 1024 = 314572800 bytes, above the limit of
    // 268435456, though the service would send just the small installer.
    const Case cases[] = {
        {"204",
         [] {
             return json::array({{{"status", 204}}});
         },
         "plain", Setup::None, true, 1, "-> No update available", false},
        {"200", good, "plain", Setup::None, true, 1, "-> Installer downloaded successfully, index file updated", true},
        {"500 three times",
         [] {
             return json::array({{{"status", 500}}});
         },
         "plain", Setup::None, false, 3, ". attempt 3: KO (HTTP error: HTTP/1.1 500)", false},
        {"500 then 200",
         [this] {
             return json::array({{{"status", 500}}, Good()});
         },
         "plain", Setup::None, true, 2, "-> Release notes in relnotes_1.02.00.00-77.html", true},
        {"404",
         [] {
             return json::array({{{"status", 404}}});
         },
         "plain", Setup::None, false, 1, ". attempt 1: KO (HTTP error: HTTP/1.1 404)", false},
        {"closed port", good, "plain", Setup::ClosedPort, false, 1, ". attempt 1: KO (Socket error: ", false},
        {"malformed JSON",
         [] {
             return json::array({{{"status", 200}, {"body", "{\"availableVersion\": "}}});
         },
         "plain", Setup::None, false, 1, "-> Invalid response format", false},
        {"31-digit hash", [&] { return with("hash", std::string(31, 'a')); }, "plain", Setup::None, false, 1,
         "-> Invalid response format", false},
        {"hash not hexadecimal", [&] { return with("hash", std::string(31, 'a') + "g"); }, "plain", Setup::None, false,
         1, "-> Invalid response format", false},
        {"no file name", [&] { return with("filename", nullptr); }, "plain", Setup::None, false, 1,
         "-> Invalid response format", false},
        {"size one more", [&] { return with("filesize", installer.size() + 1); }, "plain", Setup::None, false, 1,
         "-> Downloaded " + size + " bytes, expected " + std::to_string(installer.size() + 1) + "\n", false},
        {"size one less", [&] { return with("filesize", installer.size() - 1); }, "plain", Setup::None, false, 1,
         "-> File size is wrong", false},
        {"wrong hash", [&] { return with("hash", std::string(32, 'f')); }, "plain", Setup::None, false, 1,
         "-> File is corrupted", false},
        {"chunked", good, "chunked", Setup::None, true, 1, "-> Installer downloaded successfully", true},
        {"slow download stopped", good, "slow", Setup::StopWhenHalfDone, false, 1,
         "-> Download error (Exception: transfer cancelled)", false},
        {"traversal file name", [&] { return with("filename", "../../evil.deb"); }, "plain", Setup::None, false, 1,
         "-> Invalid file name", false},
        {"folder in file name", [&] { return with("filename", "sub/x.deb"); }, "plain", Setup::None, false, 1,
         "-> Invalid file name", false},
        {"token of another hour", good, "plain", Setup::WrongHour, false, 1,
         ". attempt 1: KO (HTTP error: HTTP/1.1 403)", false},
        {"wrong CA", good, "plain", Setup::WrongCa, false, 3, ". attempt 3: KO (Exception: ", false},
        {"host name not in the certificate", good, "plain", Setup::WrongHost, false, 3,
         ". attempt 3: KO (Exception: ", false},
        {"more than announced", good, "flood", Setup::None, false, 1, "-> File size is wrong", false},
        {"oversized download", [&] { return with("filesize", std::to_string(300LL * 1024 * 1024)); }, "plain",
         Setup::None, false, 1, "-> File too large (314572800 bytes, at most 268435456)", false},
        {"disk almost full", good, "plain", Setup::DiskAlmostFull, false, 1, "-> Not enough free space (", false},
        {"redirect to plain HTTP",
         [] {
             return json::array({{{"status", 302}, {"location", "http://127.0.0.1:" + port + "/update/check"}}});
         },
         "plain", Setup::None, false, 3, ". attempt 3: KO (Exception: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A store of its own for each row, so a file stored by one cannot satisfy or disturb the
        // next.
        store = dir + "/" + c.name;
        Config.SwUpdateDir = store;
        CreateFolders(store);
        Prefill();
        const auto before = Snapshot(store);
        Scenario({{"check", c.check()}, {"download", {{"hex", Hex(installer)}, {"mode", c.mode}}}});

        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        // The wall time has to be close to the real one: with the updater's clock three hours back
        // the service answers 403. Pauses between attempts pass on this clock, so the retries cost
        // no real waiting.
        FakeClock clock(0, c.setup == Setup::WrongHour ? now - 3 * 3600 : now);
        SetDefaultClock(&clock);
        TSoftwareUpdater updater(nullptr, true);
        ASSERT_TRUE(updater.GatherProductInfo());
        // Run is bypassed, so the log, the address and the authority file are set by hand before
        // the check.
        updater.ProductLog = std::make_unique<TLogFile>(store + "/swupdlog.txt", 0, 0, false);
        updater.BaseUrl = std::string(c.setup == Setup::WrongHost ? "https://localhost:" : "https://127.0.0.1:") +
                          (c.setup == Setup::ClosedPort ? std::string("1") : port) + "/";
        updater.CaFile = pki + (c.setup == Setup::WrongCa ? "/other.pem" : "/ca.pem");
        // Status shows progress as 100 plus the percentage, so this asks for the stop at the first
        // percentage reported, 101 for instance, without waiting for half the file.
        if (c.setup == Setup::StopWhenHalfDone)
            updater.Terminated = [&updater] { return updater.Status > 100; };
        // Room for exactly the file is still refused, which shows that the updater wants a reserve
        // beyond it.
        if (c.setup == Setup::DiskAlmostFull)
            updater.FreeSpace = [this](const std::string&) { return static_cast<int64_t>(installer.size()); };
        const bool result = updater.CheckRemoteStorage();
        // The clock is local to this pass of the loop, so the global pointer to it must be cleared
        // before the pass ends.
        SetDefaultClock(nullptr);

        const std::string log = Log();
        EXPECT_EQ(result, c.result) << log;
        EXPECT_EQ(Count(log, ". attempt "), c.attempts) << log;
        // One pause of 1000 ms between attempts and none after the last: three attempts give 2000,
        // a single one 0.
        EXPECT_EQ(clock.Elapsed(), 1000 * (c.attempts - 1));
        EXPECT_THAT(log, HasSubstr(c.logLine));
        // Reading stops soon after the announced size.
        std::smatch sizes;
        // Applies to rows whose log names both sizes. The slack is 1 MiB for data already on its
        // way: 5010 read against 5011 announced passes easily.
        if (std::regex_search(log, sizes, std::regex("-> Downloaded ([0-9]+) bytes, expected ([0-9]+)"))) {
            EXPECT_LT(std::stoll(sizes[1]), std::stoll(sizes[2]) + (1 << 20));
        }
        // The blank after "Download" matters, since it keeps a "Downloaded" line from matching.
        if (c.setup == Setup::DiskAlmostFull || std::string_view(c.name) == "oversized download") {
            EXPECT_THAT(log, Not(HasSubstr("Download "))) << "refused before the transfer";
        }
        const auto after = Snapshot(store);
        // Covers the 204 row too, which succeeds without storing anything. The store must be
        // exactly as it was, old package, index and notes included.
        if (!c.stored) {
            EXPECT_EQ(after, before);
            EXPECT_FALSE(FileExists(dir + "/evil.deb"));
            continue;
        }
        EXPECT_EQ(after.at("jekcfg_1.2.0.deb"), installer);
        IniFile index;
        ASSERT_TRUE(index.Load(store + "/contents.ini"));
        // The service sent the digest in capitals, yet the index holds it as Md5OfString writes
        // it. The entry of the old package must survive the update of the index.
        EXPECT_EQ(index.ReadString("jekcfg_1.2.0.deb", "Hash"), Md5OfString(installer));
        EXPECT_EQ(index.ReadString("old.deb", "Hash"), Md5OfFile(store + "/old.deb"));
        EXPECT_EQ(after.at("relnotes_1.02.00.00-77.html"), "<p>Neu: \xC3\xA9l\xC3\xA9ments</p>");
        EXPECT_EQ(updater.Status, std::string(c.mode) == "chunked" ? 100 : 200);  // no percentage without a length
        EXPECT_THAT(log,
                    HasSubstr("-> Updated version available\n" + std::string(16, ' ') + "   . version: 1.02.00.00-77"));
    }
}

TEST_F(RemoteStorageTest, RequestsCarryTheBodyTokenAndHeaders)
{
    // With flags 0 the two members are absent from the body, not sent as false. The body is
    // compared as text, so the order of its members counts as well.
    for (const uint32_t flags : {0u, 3u}) {
        SCOPED_TRACE(flags);
        Scenario({{"check", json::array({Good()})}, {"download", {{"hex", Hex(installer)}}}});
        Config.AllowFlags = flags;
        TSoftwareUpdater updater(nullptr, true);
        ASSERT_TRUE(updater.GatherProductInfo());
        updater.BaseUrl = "https://127.0.0.1:" + port + "/";
        updater.CaFile = pki + "/ca.pem";
        // No scan of the store has run, so the second pass still reports the running version,
        // although the first pass already stored 1.2.0.
        ASSERT_TRUE(updater.CheckRemoteStorage());
        const auto requests = Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0]["path"], "/update/check");
        EXPECT_EQ(requests[0]["agent"], "JEK Configurator/1.00.00");
        EXPECT_EQ(requests[0]["type"], "application/json; charset=utf-8");
        EXPECT_EQ(requests[0]["body"],
                  flags ? R"({"publisherName":"JEK","productName":"CFG","latestVersion":"1.00.00.00","revision":")" +
                              std::to_string(JEK_REVISION) + R"(","preRelease":true,"internal":true})"
                        : R"({"publisherName":"JEK","productName":"CFG","latestVersion":"1.00.00.00","revision":")" +
                              std::to_string(JEK_REVISION) + R"("})");
        EXPECT_EQ(requests[1]["path"], "/update/download");
        EXPECT_EQ(requests[1]["token"], "dl-token-42");
        EXPECT_TRUE(requests[1]["agent"].is_null());  // the check's headers no longer apply
    }
}

TEST_F(RemoteStorageTest, EmptyReleaseNotesRemoveAnOlderFileOfThatVersion)
{
    json answer = Good();
    answer["json"]["releaseNotes"] = "";
    answer["json"].erase("revision");
    Scenario({{"check", json::array({answer})}, {"download", {{"hex", Hex(installer)}}}});
    testfiles::WriteFile(store + "/relnotes_1.02.00.00-0.html", "stale");
    TSoftwareUpdater updater(nullptr, true);
    ASSERT_TRUE(updater.GatherProductInfo());
    updater.ProductLog = std::make_unique<TLogFile>(store + "/swupdlog.txt", 0, 0, false);
    updater.BaseUrl = "https://127.0.0.1:" + port + "/";
    updater.CaFile = pki + "/ca.pem";
    ASSERT_TRUE(updater.CheckRemoteStorage());
    EXPECT_FALSE(FileExists(store + "/relnotes_1.02.00.00-0.html"));
    EXPECT_THAT(Log(), HasSubstr("-> No release notes"));
}

TEST_F(RemoteStorageTest, KeysThatAreNotUtf8EndTheCheckNotTheProgram)
{
    Scenario({{"check", json::array({Good()})}, {"download", {{"hex", Hex(installer)}}}});
    // Run takes the server from the configuration, so the address goes there and not into BaseUrl.
    MachineValue("UpdateServer", "https://127.0.0.1:" + port + "/");
    // The escape ends before G, which is no hexadecimal digit. Byte 0xFF never occurs in UTF-8 and
    // the JSON library throws when asked to write it; Run has to turn that into a failed check,
    // before any request is sent.
    Config.ProductKey = "C\xFFG";
    TSoftwareUpdater updater(nullptr, true);
    updater.CaFile = pki + "/ca.pem";
    updater.Run();
    EXPECT_EQ(updater.RemoteResult, 2);
    EXPECT_EQ(updater.Status, 2);
    EXPECT_EQ(updater.Request(), 0);
    EXPECT_THAT(Log(), HasSubstr("-> Invalid request data ("));
    EXPECT_TRUE(Requests().empty());
}

TEST_F(RemoteStorageTest, AnIndexThatCannotBeWrittenFailsTheDownload)
{
    Scenario({{"check", json::array({Good()})}, {"download", {{"hex", Hex(installer)}}}});
    // A folder under the index's name makes writing fail even for root, whom file permissions
    // would not stop.
    std::filesystem::create_directory(store + "/contents.ini");
    TSoftwareUpdater updater(nullptr, true);
    ASSERT_TRUE(updater.GatherProductInfo());
    updater.ProductLog = std::make_unique<TLogFile>(store + "/swupdlog.txt", 0, 0, false);
    updater.BaseUrl = "https://127.0.0.1:" + port + "/";
    updater.CaFile = pki + "/ca.pem";
    EXPECT_FALSE(updater.CheckRemoteStorage());
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("-> Unable to update index file " + store + "/contents.ini"));
    EXPECT_THAT(log, Not(HasSubstr("index file updated")));
    // The exact set of names also rules out release notes and a partly written download.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(store))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"contents.ini", "swupdlog.txt"}));  // no installer, no leftover
}

TEST_F(RemoteStorageTest, ACycleDownloadsAndPublishesANewerPackage)
{
    // A real package this time, because Run scans the store after the download and reads the
    // version from the file. It must agree with the 1.2.0 and revision 77 of the answer.
    BuildDeb(dir + "/new.deb", Fields("1.2.0.0-77"));
    installer = testfiles::ReadFile(dir + "/new.deb");
    Scenario({{"check", json::array({Good("jekcfg_1.2.0_all.deb")})}, {"download", {{"hex", Hex(installer)}}}});
    MachineValue("UpdateServer", "https://127.0.0.1:" + port);  // the missing "/" is added
    TSoftwareUpdater updater(nullptr, true);
    updater.CaFile = pki + "/ca.pem";
    updater.Run();
    // 1 means that an installer was fetched, and Status 4 that the scan then found a newer one in
    // the store.
    EXPECT_EQ(updater.RemoteResult, 1);
    EXPECT_EQ(updater.Status, 4);
    EXPECT_EQ(updater.GetAvailableVersion(2), "1.02.00.00-77");
    EXPECT_EQ(updater.GetReleaseNotesFile(), store + "/relnotes_1.02.00.00-77.html");

    // The next cycle asks with the version it already holds and is told there is nothing newer.
    Scenario({{"check", json::array({{{"status", 204}}})}});
    // The first cycle used up its request and no day has passed, so a second check must be asked
    // for. Its 204 leaves Status at 4, since the package is still in the store.
    updater.SetRequest(2, 0);
    updater.Run();
    EXPECT_EQ(updater.Status, 4);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0]["body"].get<std::string>(), HasSubstr(R"("latestVersion":"1.02.00.00","revision":"77")"));
}

}  // namespace
