/*
 * Checks how a Debian package's control data becomes version information, and which packages are
 * refused. The first test feeds control text straight to the parser; the others build packages in
 * a fresh directory and read them back through the package reader, the general version lookup and
 * the version class, which have to agree. Damaged packages are made by altering the bytes of a
 * good one, ambiguous ones by running tar and ar through the shell.
 */
#include "../update/UpdaterSupport.h"
#include "DebPackage.h"
#include "SwVersion.h"

#include <gtest/gtest.h>

namespace {

using namespace updtest;

TEST(DebControl, ParsesTheFirstParagraph)
{
    struct Case {
        const char* text;
        bool valid;
        const char* field;
        const char* value;
    };
    // Blank lines before the first paragraph are skipped and the next blank line ends it. Values
    // lose surrounding blanks and the carriage return; continuation lines lose their leading space
    // and are joined with newlines. One malformed line, or no field at all, makes the whole result
    // empty.
    const Case cases[] = {
        {"Package: jek\nVersion: 1.2.3.4-5\n", true, "Version", "1.2.3.4-5"},
        {"Package:jek  \r\n", true, "Package", "jek"},
        {"\n\nPackage: jek\nDescription: short\n more\n .\n", true, "Description", "short\nmore\n."},
        {"Package: jek\n\nPackage: second\n", true, "Package", "jek"},
        {"# comment\nPackage: jek\n", true, "Package", "jek"},
        {"", false, "", ""},
        {" continuation first\n", false, "", ""},
        {"no colon here\n", false, "", ""},
        {": empty name\n", false, "", ""},
        {"Two words: x\n", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto fields = ParseDebControl(c.text);
        // Has to stop the test on a mismatch, because the lookup below dereferences the result.
        ASSERT_EQ(fields.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(fields->at(c.field), c.value);
        }
    }
}

TEST(DebControl, VersionDataOfAPackage)
{
    const std::string dir = testfiles::FreshDir();
    struct Case {
        const char* version;
        const char* product;  // FixedProductVersion, format 1
        const char* revision;
    };
    // Only four numeric parts plus a numeric revision count as a version. Otherwise version and
    // revision are both empty, while the internal name and package name can still be read.
    const Case cases[] = {
        {"1.2.3.4-55", "1.02.03.04", "55"},
        {"2:1.2.3.0-7", "1.02.03.00", "7"},  // an epoch is ignored
        {"1.2.3-7", "", ""},                 // not four parts
        {"1.2.3.4", "", ""},                 // no revision
        {"1.2.3.4-x1", "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The numbered names keep each package; p0.deb, from the first case, is read again at the
        // end.
        const std::string path = dir + "/p" + std::to_string(n++) + ".deb";
        BuildDeb(path, Fields(c.version, "JEK;CFG"));
        EXPECT_EQ(GetVersionInfo(path, "FixedProductVersion", 1), c.product);
        EXPECT_EQ(GetVersionInfo(path, "FixedFileVersion", 1), c.product);
        EXPECT_EQ(GetVersionInfo(path, "ProductRevision", 0), c.revision);
        EXPECT_EQ(GetVersionInfo(path, "InternalName", 0), "JEK;CFG");
        EXPECT_EQ(GetVersionInfo(path, "Package", 0), "jek-configurator");
    }
    // Field names in any case, as control files allow.
    const auto block =
        DebVersionBlock(*ParseDebControl("package: p\nVERSION: 1.2.3.4-9\njek-internal-name: JEK;CFG\n"));
    ASSERT_TRUE(block && block->ProductVersion);
    EXPECT_EQ(*block->ProductVersion, (std::array<uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(block->Strings.at("ProductRevision"), "9");
    EXPECT_EQ(block->Strings.at("InternalName"), "JEK;CFG");
    EXPECT_EQ(block->Strings.at("Package"), "p");

    const TSwVersion version(dir + "/p0.deb");
    EXPECT_EQ(version.FullText(), "1.02.03.04-55");
    EXPECT_EQ(version.Text, "1.02.03.04");
}

TEST(DebControl, DamagedPackagesGiveNoFields)
{
    const std::string dir = testfiles::FreshDir();
    BuildDeb(dir + "/good.deb", Fields("1.2.3.4-5"));
    const std::string bytes = testfiles::ReadFile(dir + "/good.deb");
    // The undamaged package must read both ways first, so that the failures below can be put down
    // to the damage.
    ASSERT_TRUE(ReadDebControl(dir + "/good.deb"));
    ASSERT_TRUE(ReadDebControlBytes(bytes));
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string wrongFirst = bytes;
    // The new name has the same 13 characters, so all offsets stay right and only the name is
    // wrong.
    wrongFirst.replace(wrongFirst.find("debian-binary"), 13, "debian-binarx");
    // An ar archive starts with 8 bytes of magic and a 60-byte member header, so 40 bytes end
    // inside the first header.
    const Case cases[] = {
        {"empty", ""},
        {"cut in the header", bytes.substr(0, 40)},
        {"cut in the control member", bytes.substr(0, 200)},
        {"not an archive", std::string(500, 'x')},
        {"first member renamed", wrongFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ReadDebControlBytes(c.bytes, &error));
        EXPECT_FALSE(error.empty());
        testfiles::WriteFile(dir + "/bad.deb", c.bytes);
        EXPECT_EQ(GetVersionInfo(dir + "/bad.deb", "InternalName", 0), "");
        // A version of 0 stands for a package without a readable version.
        EXPECT_EQ(TSwVersion(dir + "/bad.deb").Version, 0u);
    }
    EXPECT_FALSE(ReadDebControl(dir + "/missing.deb"));
}

// The installer reads the first control file of a package; one with two, or with a linked one,
// could show this reader another identity than the installer: it is not a valid package.
TEST(DebControl, AmbiguousControlMembersMakeThePackageInvalid)
{
    const std::string dir = testfiles::FreshDir();
    const std::string ours = dir + "/ours";
    const std::string theirs = dir + "/theirs";
    testfiles::WriteFile(ours + "/control",
                         "Package: jek-configurator\nVersion: 1.2.3.4-5\nJek-Internal-Name: JEK;CFG\n");
    testfiles::WriteFile(theirs + "/control", "Package: coreutils\nVersion: 9.9-1\n");
    testfiles::WriteFile(dir + "/debian-binary", "2.0\n");
    testfiles::WriteFile(dir + "/data/payload", "x");
    ASSERT_EQ(Shell("cd '" + dir + "/data' && tar czf ../data.tar.gz payload"), 0);
    struct Case {
        const char* name;
        std::string control;  // builds control.tar.gz in dir
        int members = 1;      // control.tar.gz members in the package
    };
    const std::string tar = "tar --owner=0 --group=0 -czf '" + dir + "/control.tar.gz' ";
    // Each -C changes the folder for the names after it, which lets one archive hold two files
    // under the same name. For the hard link, tar stores ./other as the file and ./control as a
    // link to it, since both are one file on disk.
    const Case cases[] = {
        {"one control", tar + "-C '" + ours + "' ./control"},
        {"two control entries", tar + "-C '" + ours + "' ./control -C '" + theirs + "' ./control"},
        {"a second one without ./", tar + "-C '" + ours + "' ./control -C '" + theirs + "' control"},
        {"symbolic link",
         "ln -sfn '" + theirs + "/control' '" + dir + "/link/control' && " + tar + "-C '" + dir + "/link' ./control"},
        {"hard link",
         "ln -f '" + ours + "/control' '" + ours + "/other' && " + tar + "-C '" + ours + "' ./other ./control"},
        {"two control members", tar + "-C '" + ours + "' ./control", 2},
    };
    // The installer's extractor folds "." parts and repeated slashes: each spelling below names the
    // control file too, and a second entry under it makes the package ambiguous.
    const auto spelled = [&](const std::string& name) {
        // The pattern matches the bare name only, so our ./control keeps its name and the other
        // entry is renamed. -P stops tar from stripping a leading slash or a "../" part. Commas
        // delimit the expression, so a spelling may not contain one.
        return tar + "-C '" + ours + "' ./control -P --transform 's,^control$," + name + ",' -C '" + theirs +
               "' control";
    };
    const char* spellings[] = {"/./control", ".//./control", "././control", "//control", "./control/.", "a/../control"};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const char* name : spellings)
        all.push_back({name, spelled(name)});
    // Alone, an odd spelling is still the control file.
    all.push_back({"one control", tar + "-P --transform 's,^control$,/./control,' -C '" + ours + "' control"});
    // Must exist before the loop, because the symbolic link case creates its link in it.
    std::filesystem::create_directories(dir + "/link");
    for (const auto& c : all) {
        SCOPED_TRACE(c.name);
        // Without this, a package could be built from the previous case's archive.
        std::filesystem::remove(dir + "/control.tar.gz");
        ASSERT_EQ(Shell(c.control + " 2>/dev/null"), 0);
        const std::string deb = dir + "/p.deb";
        // ar's q appends to an existing archive, so an old package would pass its members on to
        // the next case. It also adds a repeated name twice, which the case with two control
        // members needs.
        std::filesystem::remove(deb);
        std::string members = "debian-binary control.tar.gz";
        if (c.members == 2)
            members += " control.tar.gz";
        ASSERT_EQ(Shell("cd '" + dir + "' && ar qc p.deb " + members + " data.tar.gz"), 0);
        std::string error;
        const auto fields = ReadDebControl(deb, &error);
        // The case name decides the expected verdict: a further valid case has to be called
        // exactly "one control".
        const bool valid = std::string_view(c.name) == "one control";
        EXPECT_EQ(fields.has_value(), valid) << error;
        EXPECT_EQ(GetVersionInfo(deb, "InternalName", 0), valid ? "JEK;CFG" : "");
    }
}

}  // namespace
