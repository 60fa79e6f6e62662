/*
 * Checks locks held by name as files in the runtime folder, and the loading of shared libraries
 * with symbol lookup. The lock test points the runtime folder at a fresh one first, so that locks
 * of running programs cannot disturb it, and drops that override at its end.
 */
#include "DynLib.h"
#include "Folders.h"
#include "NamedMutex.h"

#include "../fixtures/TestFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(NamedMutex, OneHolderAtATimeUntilClosed)
{
    const std::string dir = testfiles::FreshDir();
    SetFolderOverride(FolderKind::Runtime, dir);
    NamedMutex first, second, other;
    EXPECT_EQ(first.Create("JEK software updating"), NamedMutex::Result::Acquired);
    EXPECT_EQ(second.Create("JEK software updating"), NamedMutex::Result::AlreadyExists);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(other.Create("JEK extra component updating"), NamedMutex::Result::Acquired);
    first.Close();
    // An object that was refused can try again once the holder has closed.
    EXPECT_EQ(second.Create("JEK software updating"), NamedMutex::Result::Acquired);
    // The slash and the blank each become an underscore, so "a/b c" stays one file name.
    EXPECT_EQ(NamedMutex::FilePath("a/b c"), dir + "/a_b_c.lock");

    // Without its folder the lock file cannot be made; that is Failed, not AlreadyExists.
    SetFolderOverride(FolderKind::Runtime, dir + "/missing/folder");
    NamedMutex nowhere;
    EXPECT_EQ(nowhere.Create("x"), NamedMutex::Result::Failed);
    ClearFolderOverrides();
}

TEST(DynLib, LoadsLooksUpAndReportsFailures)
{
    DynLib lib;
    EXPECT_EQ(lib.Symbol("strlen"), nullptr);  // not loaded
    ASSERT_TRUE(lib.Load("libc.so.6")) << lib.Error();
    EXPECT_NE(lib.Symbol("strlen"), nullptr);
    EXPECT_EQ(lib.Symbol("no_such_entry_point"), nullptr);

    const std::string dir = testfiles::FreshDir();
    testfiles::WriteFile(dir + "/fake.so", "not a library");
    // A failed load also ends the earlier one: libc was loaded above, yet Loaded() is false
    // afterwards.
    for (const std::string& path : {dir + "/fake.so", dir + "/missing.so"}) {
        EXPECT_FALSE(lib.Load(path));
        EXPECT_FALSE(lib.Loaded());
        EXPECT_NE(lib.Error().find(path), std::string::npos) << lib.Error();
    }
}

}  // namespace
