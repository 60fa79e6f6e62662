/*
 * Checks how firmware packages, zip archives with an XML description, are scanned into a
 * TModuleModels catalogue and how one entry is copied out to a file. Each test works in a folder
 * named after it. Package() builds archives there by running the zip command; tests that need
 * false sizes or thousands of names write the archive in the process, and damaged ones are made by
 * changing the bytes of good ones. The tests then look at the firmware registered on two small
 * models, at the returned problem texts, or at the copy's result and the file it leaves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "../fixtures/TestFiles.h"
#include "FirmwarePackages.h"
#include "ModuleModels.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// The hardware ID is read as decimal unless it starts with 0x, so 13569 means object code 0x3501,
// the meter. The text goes in unescaped, which lets tests add padding or odd nodes.
std::string Description(const std::string& hwId, const std::string& fws)
{
    return "<?xml version=\"1.0\"?>\n<FWZ><HW ID=\"" + hwId + "\">" + fws + "</HW></FWZ>\n";
}

// The ID is a hexadecimal kind, and the version has two decimal digits per byte, so 010203 reads
// as 0x010203.
std::string Fw(const std::string& id, const std::string& version, const std::string& name)
{
    return "<FW ID=\"" + id + "\" FW_VER=\"" + version + "\" NAME=\"" + name + "\"/>";
}

// Builds packages with Info-ZIP's zip in a folder of its own under the build tree.
class FirmwarePackagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = TestFolder(fs::path("firmware") / ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run broken off before TearDown may have left files, and the tests depend on exactly
        // what is in the folder.
        fs::remove_all(root_);
        fs::create_directories(root_ / "stage");
        fs::create_directories(root_ / "packages");
        models_.Log = [this](const std::string& text) { logged_.push_back(text); };
        models_.Load(
            "Type;ModelId;Name;ObjectCode;PickerOrder;Firmware\n"
            "35;3501;Meter;3501;1;11:1.0.0\n"
            "1000;10001;Breaker;6000;2;11:1.0.0\n");
        // The catalogue text gives object codes in hexadecimal. The pointers belong to models_ and
        // are valid only while it keeps the loaded models.
        meter_ = models_.FindByObjectCode(0x3501);
        breaker_ = models_.FindByObjectCode(0x6000);
    }
    void TearDown() override { fs::remove_all(root_); }

    // files: name and content pairs put into the package, in order.
    std::string Package(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                        const std::string& password = "", const std::string& options = "")
    {
        fs::remove_all(root_ / "stage");
        fs::create_directories(root_ / "stage");
        std::string list;
        for (const auto& [file, content] : files) {
            WriteFile(root_ / "stage" / file, content);
            list += " '" + file + "'";
        }
        const fs::path package = root_ / "packages" / name;
        // Running inside the stage folder makes the entries carry bare file names. The order of
        // the list is the order in the archive. An archive that already exists is added to by zip,
        // so a name should be used once per folder.
        const std::string command = "cd '" + (root_ / "stage").string() + "' && zip -q -X " + options + " " +
                                    (password.empty() ? "" : "-P " + password + " ") + "'" + package.string() + "'" +
                                    list;
        // ASSERT cannot be used in a function that returns a value, so a failed zip is recorded
        // and the test goes on.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return package.string();
    }

    std::string Folder() const { return (root_ / "packages").string(); }

    fs::path root_;
    TModuleModels models_;
    std::vector<std::string> logged_;
    TModuleModel* meter_ = nullptr;
    TModuleModel* breaker_ = nullptr;
};

}  // namespace

TEST_F(FirmwarePackagesTest, PlainPackageRegistersItsFiles)
{
    const std::string desc = Description("13569", Fw("11", "010203", "app.bin") + Fw("1A", "000109", "boot.bin"));
    const std::string path =
        Package("meter.fwz", {{"fwz.xml", desc}, {"app.bin", std::string(1234, 'a')}, {"boot.bin", "bb"}});
    EXPECT_TRUE(models_.ScanFirmwarePackages(Folder()).empty());
    const TModuleModel::TFirmware* app = meter_->FindFirmware(0x11);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->Version, 0x010203u);
    EXPECT_EQ(app->Package, path);
    EXPECT_EQ(app->Entry, "app.bin");
    EXPECT_EQ(app->Size, 1234);
    ASSERT_NE(meter_->FindFirmware(0x1A), nullptr);
    EXPECT_EQ(meter_->FindFirmware(0x1A)->Version, 0x000109u);
    EXPECT_EQ(meter_->IsUpToDate(0x11, 0x010203), 1);
    EXPECT_TRUE(breaker_->AvailableFirmware.empty());
}

TEST_F(FirmwarePackagesTest, EncryptedDescriptionIsReadWithThePackagePassword)
{
    // Stored and deflated, with the description's name in capitals.
    Package("stored.fwz", {{"FWZ.XML", Description("0x6000", Fw("11", "020000", "fw.bin"))}, {"fw.bin", "xyz"}},
            kFirmwarePackagePassword, "-0");
    // The 20,000 spaces pack to almost nothing, so the description read is far longer than its
    // data in the archive.
    Package("deflated.fwz",
            {{"fwz.xml", Description("13569", Fw("11", "010203", "app.bin") + std::string(20000, ' '))},
             {"app.bin", std::string(500, 'a')}},
            kFirmwarePackagePassword, "-9");
    const auto problems = models_.ScanFirmwarePackages(Folder());
    // The message part runs only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_NE(breaker_->FindFirmware(0x11), nullptr);
    EXPECT_EQ(breaker_->FindFirmware(0x11)->Version, 0x020000u);
    EXPECT_EQ(breaker_->FindFirmware(0x11)->Size, 3);
    ASSERT_NE(meter_->FindFirmware(0x11), nullptr);
    EXPECT_EQ(meter_->FindFirmware(0x11)->Size, 500);
}

// A scan does not throw on a bad package but returns one text for it, with the file name and the
// reason. The ID 4660 is reported as 1234, its hexadecimal form, and a description padded with 2
// MiB of spaces is refused as unreadable.
TEST_F(FirmwarePackagesTest, BrokenPackagesAreSkippedWithTheirMessage)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* password;
        const char* message;
    } cases[] = {
        {"nodesc.fwz", {{"app.bin", "a"}}, "", "Unable to locate file FWZ.XML"},
        {"nofwz.fwz", {{"fwz.xml", "<X><HW ID=\"13569\"/></X>"}}, "", "<fwz> node not found"},
        {"nohw.fwz", {{"fwz.xml", "<FWZ><FW ID=\"11\"/></FWZ>"}}, "", "<hw> node not found"},
        {"unknown.fwz",
         {{"fwz.xml", Description("4660", Fw("11", "010203", "a.bin"))}, {"a.bin", "a"}},
         "",
         "Object code 1234 is unsupported"},
        {"notnumber.fwz", {{"fwz.xml", Description("meter", "")}}, "", "is not a number"},
        {"badxml.fwz", {{"fwz.xml", "<FWZ><HW ID=\"13569\">"}}, "", "not well-formed"},
        {"otherpw.fwz",
         {{"fwz.xml", Description("13569", Fw("11", "010203", "a.bin"))}, {"a.bin", "a"}},
         "other",
         "FWZ.XML"},
        {"huge.fwz", {{"fwz.xml", Description("13569", std::string(2u << 20, ' '))}}, "", "Error reading XML file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        logged_.clear();
        Package(c.name, c.files, c.password);
        const auto problems = models_.ScanFirmwarePackages(Folder());
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.name), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(c.message), std::string::npos) << problems[0];
        EXPECT_EQ(logged_, problems);
        EXPECT_TRUE(meter_->AvailableFirmware.empty());
    }
}

TEST_F(FirmwarePackagesTest, CorruptArchiveCannotBeOpened)
{
    // The first file has the signature of a zip entry but no directory, the second has no bytes at
    // all; neither stops the scan from reaching the other.
    WriteFile(root_ / "packages" / "corrupt.fwz", "PK\x03\x04 this is not a zip archive");
    WriteFile(root_ / "packages" / "empty.fwz", "");
    const auto problems = models_.ScanFirmwarePackages(Folder());
    ASSERT_EQ(problems.size(), 2u);
    for (const std::string& p : problems)
        EXPECT_NE(p.find("Unable to open .FWZ file"), std::string::npos) << p;
    // Read directly, a package that cannot be opened throws; the scan turns the same kind of
    // failure into a text.
    EXPECT_THROW(models_.ReadFirmwarePackage(Folder() + "/missing.fwz"), std::runtime_error);
}

TEST_F(FirmwarePackagesTest, BadEntriesAreSkippedAndTheOthersKept)
{
    Package("mixed.fwz",
            {{"fwz.xml", Description("13569", Fw("11", "0102", "a.bin") +           // four digits: no version
                                                  Fw("12", "01020x", "a.bin") +     // not digits
                                                  Fw("13", "000000", "a.bin") +     // version 0
                                                  Fw("0", "010203", "a.bin") +      // kind 0
                                                  Fw("zz", "010203", "a.bin") +     // kind not hexadecimal
                                                  Fw("14", "010203", "gone.bin") +  // file missing
                                                  "<OTHER ID=\"15\" FW_VER=\"010203\" NAME=\"a.bin\"/>" +
                                                  Fw("116", "030405", "A.BIN"))},  // kind cut to 16; name in any case
             {"a.bin", "aaaa"}});
    // A skipped entry is no problem of the package, so the scan returns no text although seven of
    // the eight nodes are dropped.
    EXPECT_TRUE(models_.ScanFirmwarePackages(Folder()).empty());
    ASSERT_EQ(meter_->AvailableFirmware.size(), 1u);
    // The ID 116 is hexadecimal 0x116, of which the low byte is kept.
    EXPECT_EQ(meter_->AvailableFirmware[0].Kind, 0x16);
    EXPECT_EQ(meter_->AvailableFirmware[0].Version, 0x030405u);
    EXPECT_EQ(meter_->AvailableFirmware[0].Size, 4);
}

// The order is by byte value, so capitals come first: C.FWZ with 010202, then a.fwz with 010203,
// which replaces it, then b.fwz with the same version, which wins as the later one. The hidden
// file and the .zip carry 090000 and would win if they were read.
TEST_F(FirmwarePackagesTest, ScanReadsOnlyPackagesInSortedOrderAndTheLaterEqualWins)
{
    const std::string desc = Description("13569", Fw("11", "010203", "app.bin"));
    Package("b.fwz", {{"fwz.xml", desc}, {"app.bin", "bb"}});
    Package("a.fwz", {{"fwz.xml", desc}, {"app.bin", "a"}});
    Package("C.FWZ", {{"fwz.xml", Description("13569", Fw("11", "010202", "app.bin"))}, {"app.bin", "ccc"}});
    Package(".hidden.fwz", {{"fwz.xml", Description("13569", Fw("11", "090000", "app.bin"))}, {"app.bin", "h"}});
    Package("other.zip", {{"fwz.xml", Description("13569", Fw("11", "090000", "app.bin"))}, {"app.bin", "o"}});
    fs::create_directories(root_ / "packages" / "dir.fwz");

    EXPECT_EQ(ListFirmwarePackages(Folder()),
              (std::vector<std::string>{Folder() + "/C.FWZ", Folder() + "/a.fwz", Folder() + "/b.fwz"}));
    EXPECT_TRUE(models_.ScanFirmwarePackages(Folder()).empty());
    const TModuleModel::TFirmware* f = meter_->FindFirmware(0x11);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Version, 0x010203u);
    EXPECT_EQ(f->Package, Folder() + "/b.fwz");
    EXPECT_EQ(f->Size, 2);
}

TEST_F(FirmwarePackagesTest, FolderWithoutPackagesLeavesModelsWithoutFirmware)
{
    EXPECT_TRUE(models_.ScanFirmwarePackages(Folder()).empty());
    EXPECT_TRUE(models_.ScanFirmwarePackages(Folder() + "/does-not-exist").empty());
    // -1 means that no firmware of this kind is known to compare with, unlike the 1 for a matching
    // version.
    EXPECT_EQ(meter_->IsUpToDate(0x11, 0x010000), -1);
    EXPECT_EQ(breaker_->IsUpToDate(0x11, 0x010000), -1);
}

// Two decimal digits make one byte: 991000 gives 99, 10 and 0, which is 0x63, 0x0A and 0x00. The
// value 0 stands for no version, so a text with a wrong length, a sign, a space or a letter gives
// 0, and so does a null pointer.
TEST_F(FirmwarePackagesTest, VersionTextIsExactlySixDigits)
{
    struct Case {
        const char* text;
        uint32_t version;
    } cases[] = {
        {"010203", 0x010203}, {"991000", 0x630A00}, {"000001", 1}, {"0102", 0}, {"0102030", 0}, {"01 203", 0}, {"", 0},
        {"-10203", 0},        {"01020a", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFirmwareVersionText(c.text), c.version) << c.text;
    EXPECT_EQ(ParseFirmwareVersionText(nullptr), 0u);
}

namespace {

// A file that cannot be opened gives an empty string.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Half noise, half text: deflate has work to do and the data spans many 4096-byte pieces.
std::string FirmwareImage(size_t size)
{
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        // The fixed start value gives the same bytes on each run, so results repeat. Unsigned
        // arithmetic wraps at 32 bits by definition, and the byte is taken from the upper half,
        // where such a generator's values are less regular.
        x = x * 1103515245u + 12345u;
        s[i] = i % 2 ? static_cast<char>(x >> 16) : static_cast<char>('A' + i % 26);
    }
    return s;
}

}  // namespace

TEST_F(FirmwarePackagesTest, EntryIsCopiedWholePlainOrEncryptedStoredOrDeflated)
{
    // 300001 is 73 pieces of 4096 bytes and 993 bytes more, so the last piece is a partial one.
    const std::string image = FirmwareImage(300001);
    struct Case {
        const char* name;
        const char* password;
        const char* options;
    } cases[] = {
        {"plain-stored", "", "-0"},
        {"plain-deflated", "", "-9"},
        {"encrypted-stored", kFirmwarePackagePassword, "-0"},
        {"encrypted-deflated", kFirmwarePackagePassword, "-6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string package =
            Package(std::string(c.name) + ".fwz", {{"APP.HEX", image}, {"small.hex", "x"}}, c.password, c.options);
        const fs::path target = root_ / "out.hex";
        uint64_t written = 0;
        // The name is found without regard to case; an existing file is replaced.
        WriteFile(target, "old content that is longer than nothing");
        EXPECT_EQ(ExtractPackageEntry(package, "app.hex", target.string(), &written), TEntryCopy::Done);
        EXPECT_EQ(written, image.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print 300,000 bytes.
        EXPECT_TRUE(ReadWhole(target) == image);
        // The target still holds the large image, so left-over bytes after the x would show.
        EXPECT_EQ(ExtractPackageEntry(package, "small.hex", target.string(), &written), TEntryCopy::Done);
        EXPECT_EQ(ReadWhole(target), "x");
    }
}

TEST_F(FirmwarePackagesTest, EntryThatCannotBeCopiedLeavesNoFile)
{
    const std::string image = FirmwareImage(200000);
    const std::string plain = Package("plain.fwz", {{"app.hex", image}}, "", "-0");
    const std::string encrypted = Package("enc.fwz", {{"app.hex", image}}, kFirmwarePackagePassword, "-6");
    const std::string otherPassword = Package("other.fwz", {{"app.hex", image}}, "ABCD", "-6");
    WriteFile(root_ / "packages" / "nozip.fwz", "this is no zip archive at all");
    // A byte changed in the middle of the entry's data: found only by the CRC.
    auto damaged = [&](const std::string& from, const std::string& name) {
        std::string bytes = ReadWhole(from);
        // The archive has a single large entry, so its middle lies in the data, away from the
        // headers. XOR with a value other than 0 changes the byte for certain.
        bytes[bytes.size() / 2] ^= 0x5A;
        WriteFile(root_ / "packages" / name, bytes);
        return (root_ / "packages" / name).string();
    };
    const std::string damagedPlain = damaged(plain, "damaged-plain.fwz");
    const std::string damagedEncrypted = damaged(encrypted, "damaged-enc.fwz");
    // Both headers claim more data than the archive holds: reads run into its end.
    auto stretched = [&](const std::string& from, const std::string& name) {
        std::string bytes = ReadWhole(from);
        auto put32 = [&](size_t at) {
            ASSERT_LE(at + 4, bytes.size());
            // The length is passed because the text starts with zero bytes and would otherwise
            // count as empty. Numbers in a zip header have their least significant byte first.
            bytes.replace(at, 4, "\x00\x00\x00\x10", 4);  // 256 MiB
        };
        ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
        // In the zip format the packed size is at byte 18 of a local header and at byte 20 of a
        // central one. Changing just one would leave the two in disagreement, which a reader may
        // refuse before it reads any data.
        put32(18);
        const size_t central = bytes.find("PK\x01\x02");
        ASSERT_NE(central, std::string::npos);
        put32(central + 20);
        WriteFile(root_ / "packages" / name, bytes);
    };
    stretched(plain, "long-plain.fwz");
    stretched(encrypted, "long-enc.fwz");
    // The archive cut short within the entry: no central directory left.
    WriteFile(root_ / "packages" / "cut.fwz", ReadWhole(plain).substr(0, 100000));

    const fs::path target = root_ / "out.hex";
    struct Case {
        const char* what;
        std::string package, entry, file;
        TEntryCopy expected;
        // The password check is one byte of the zip tool's random header: one package in 256 passes
        // it with any password, and its entry then fails at inflating or at the CRC.
        bool orNotRead = false;
    } cases[] = {
        {"no package", Folder() + "/missing.fwz", "app.hex", target.string(), TEntryCopy::ArchiveNotOpened},
        {"no zip", Folder() + "/nozip.fwz", "app.hex", target.string(), TEntryCopy::ArchiveNotOpened},
        {"cut short", Folder() + "/cut.fwz", "app.hex", target.string(), TEntryCopy::ArchiveNotOpened},
        {"missing entry", plain, "boot.hex", target.string(), TEntryCopy::EntryNotFound},
        {"empty entry name", plain, "", target.string(), TEntryCopy::EntryNotFound},
        {"another password", otherPassword, "app.hex", target.string(), TEntryCopy::EntryNotOpened, true},
        {"damaged plain", damagedPlain, "app.hex", target.string(), TEntryCopy::EntryNotRead},
        {"damaged encrypted", damagedEncrypted, "app.hex", target.string(), TEntryCopy::EntryNotRead},
        {"plain longer than the archive", Folder() + "/long-plain.fwz", "app.hex", target.string(),
         TEntryCopy::EntryNotRead},
        {"encrypted longer than the archive", Folder() + "/long-enc.fwz", "app.hex", target.string(),
         TEntryCopy::EntryNotRead},
        {"no such folder", plain, "app.hex", (root_ / "none" / "out.hex").string(), TEntryCopy::FileNotWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(target, "stale");
        fs::remove(target);
        // Starts at 99 so that the 0 expected below must come from the call, which sets it on
        // failure too.
        uint64_t written = 99;
        const TEntryCopy result = ExtractPackageEntry(c.package, c.entry, c.file, &written);
        EXPECT_TRUE(result == c.expected || (c.orNotRead && result == TEntryCopy::EntryNotRead))
            << "result " << int(result);
        EXPECT_EQ(written, 0u);
        EXPECT_FALSE(fs::exists(c.file));
    }
}

namespace {

// Read system calls of this process so far: what a walk of a zip directory costs in file reads.
long ReadCalls()
{
    // The kernel counts for the whole process, so reads by other threads and of this file itself
    // are in the number. Only the difference of two calls is useful; -1 says the count cannot be
    // had, and the test stops on it.
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
        if (key == "syscr:")
            return value;
    return -1;
}

// A zip of deflated entries whose headers declare the given sizes (and the data's CRC).
struct DeclaredEntry {
    std::string name, data;
    uint64_t declared;
};
void WriteDeclaredZip(const std::string& path, const std::vector<DeclaredEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const DeclaredEntry& e : entries) {
        z_stream z{};
        // Negative window bits give a bare deflate stream without the zlib header, the form a zip
        // entry holds.
        ASSERT_EQ(deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        std::string packed(deflateBound(&z, uLong(e.data.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.data.data()));
        z.avail_in = uInt(e.data.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        packed.resize(z.total_out);
        deflateEnd(&z);
        // The checksum is of the real data, so a false declared size is the only thing wrong with
        // an entry.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size()));
        zip_fileinfo info{};
        // Raw mode stores the bytes as they are given and takes size and checksum from the caller
        // at close; otherwise minizip would count the true size itself.
        ASSERT_EQ(zipOpenNewFileInZip2_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          Z_BEST_SPEED, 1 /* raw */, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, packed.data(), unsigned(packed.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZipRaw64(zip, e.declared, crc), ZIP_OK);
    }
    // The central directory is written here; without it the file does not open as a zip.
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

}  // namespace

TEST_F(FirmwarePackagesTest, ThousandsOfNamedFilesAreFoundInOneWalkOfThePackage)
{
    // A description naming 20,000 files, a hundred of them present: a search per name walks
    // the whole directory every time.
    std::string fws;
    std::vector<std::pair<std::string, std::string>> files;
    // Even numbers name f0, f2 and so on as kind 1A; odd ones name f100001 upward as kind 11,
    // which the package does not hold.
    for (int i = 0; i < 20000; ++i)
        fws += Fw(i % 2 ? "11" : "1A", "010203", "f" + std::to_string(i % 2 ? 100000 + i : i));
    files.push_back({"fwz.xml", Description("13569", fws)});
    for (int i = 0; i < 120; ++i)
        files.push_back({"F" + std::to_string(i), std::string(size_t(i + 1), 'x')});
    const std::string path = (root_ / "packages" / "many.fwz").string();
    testfiles::WriteZip(path, files);

    const long before = ReadCalls();
    ASSERT_GE(before, 0);
    EXPECT_NO_THROW(models_.ReadFirmwarePackage(path));
    const long reads = ReadCalls() - before;
    // One walk of the directory and the description: a few dozen reads, not thousands.
    EXPECT_LT(reads, 400) << reads << " read calls";
    // The names are found without regard to case; the last even name present is f118.
    const TModuleModel::TFirmware* kind1A = meter_->FindFirmware(0x1A);
    ASSERT_NE(kind1A, nullptr);
    // The versions are equal, so each file found replaces the one before and the last stays: F118
    // with 119 bytes. Entry keeps the description's spelling, not the archive's.
    EXPECT_EQ(kind1A->Entry, "f118");
    EXPECT_EQ(kind1A->Size, 119);
    EXPECT_EQ(meter_->FindFirmware(0x11), nullptr) << "no odd name is in the package";
}

TEST_F(FirmwarePackagesTest, ExtractionStopsAtTheDeclaredSizeAndSizesNoFirmwareHasAreRefused)
{
    const fs::path target = root_ / "out.hex";
    // 1,000 bytes declared, 8 MiB inflated: refused once the output passes the declaration.
    const std::string bomb = (root_ / "packages" / "bomb.fwz").string();
    WriteDeclaredZip(bomb, {{"app.hex", std::string(8u << 20, '\0'), 1000}});
    uint64_t written = 0, produced = 0;
    EXPECT_EQ(ExtractPackageEntry(bomb, "app.hex", target.string(), &written, &produced), TEntryCopy::EntryNotRead);
    // One byte past the declared 1000 is enough to tell that the size is false, so output stops at
    // 1001 at most, not at 8 MiB.
    EXPECT_LE(produced, 1001u);
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(fs::exists(target));

    // A file declared larger than any firmware is neither registered nor opened.
    const std::string large = (root_ / "packages" / "large.fwz").string();
    const std::string xml = Description("13569", Fw("11", "010203", "big.hex") + Fw("1A", "010203", "ok.hex"));
    WriteDeclaredZip(large,
                     {{"fwz.xml", xml, xml.size()}, {"big.hex", "big", kMaxFirmwareFileSize + 1}, {"ok.hex", "ok", 2}});
    // An oversized file costs only its own entry; the package is still read and ok.hex registered.
    EXPECT_NO_THROW(models_.ReadFirmwarePackage(large));
    EXPECT_EQ(meter_->FindFirmware(0x11), nullptr);
    ASSERT_NE(meter_->FindFirmware(0x1A), nullptr);
    // Refused on the declared size before anything is inflated, hence EntryNotOpened and 0 bytes
    // produced, where the first archive fails only during reading.
    EXPECT_EQ(ExtractPackageEntry(large, "big.hex", target.string(), &written, &produced), TEntryCopy::EntryNotOpened);
    EXPECT_EQ(produced, 0u);
    EXPECT_EQ(ExtractPackageEntry(large, "ok.hex", target.string(), &written), TEntryCopy::Done);
    EXPECT_EQ(ReadWhole(target), "ok");
}
