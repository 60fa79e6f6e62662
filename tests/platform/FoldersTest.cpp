/*
 * Checks folder lookup with and without overrides, and the joining of paths.
 */
#include "Folders.h"

#include <gtest/gtest.h>

TEST(Folders, OverridesReplaceAndRestoreTheRealFolders)
{
    // Read before any override is set, so the last check can show that clearing brings back the
    // same folder.
    const std::string real = KnownFolder(FolderKind::Documents);
    EXPECT_FALSE(real.empty());
    SetFolderOverride(FolderKind::Documents, "/x/Docs");
    // An empty override still counts as one: the lookup returns the empty text, not the real
    // folder.
    SetFolderOverride(FolderKind::LocalAppData, "");
    // The folder and the stem both follow from this one path; the stem loses the ".bin" ending.
    SetFolderOverride(FolderKind::ProgramFile, "/opt/jek/bin/jekcfg.bin");
    EXPECT_EQ(KnownFolder(FolderKind::Documents), "/x/Docs");
    EXPECT_EQ(KnownFolder(FolderKind::LocalAppData), "");
    EXPECT_EQ(ProgramDir(), "/opt/jek/bin");
    EXPECT_EQ(ProgramStem(), "jekcfg");
    ClearFolderOverrides();
    EXPECT_EQ(KnownFolder(FolderKind::Documents), real);
}

TEST(Folders, ProgramFileIsTheRunningProgram)
{
    const std::string program = KnownFolder(FolderKind::ProgramFile);
    EXPECT_TRUE(FileExists(program)) << program;
    // Ties the test to the name of its executable, so renaming that target means changing this
    // text.
    EXPECT_EQ(ProgramStem(), "platform_tests");
    EXPECT_TRUE(FolderExists(ProgramDir()));
}

TEST(Folders, CombinePathJoinsWithOneSeparator)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* expected;
    };
    // An empty folder adds no separator, while an empty name still leaves one at the end.
    const Case cases[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"", "b", "b"}, {"/", "b", "/b"}, {"/a", "", "/a/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CombinePath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
}
