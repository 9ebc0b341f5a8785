/*
 * Checks where a library may be loaded from, how path strings are told apart, and how heap text
 * helpers treat short and empty input. The folder tests share a fixture that puts copies of
 * testbed libraries in a temporary folder and makes it the current one, so a load that searched
 * there would find its file and fail the test. The other tests need no setup.
 */
#include <gtest/gtest.h>

#include <string>

#include "CModuleOwner.h"
#include "DriverRegistrySwitch.h"
#include "HeapText.h"
#include "SafeLibraryLoad.h"
#include "TestSupport.h"

using std::wstring;

namespace {

// The current folder holds a library; it is restored at the end.
class CurrentFolderLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before any step that can fail, because gtest runs TearDown even after a fatal
        // failure in SetUp.
        GetCurrentDirectoryW(MAX_PATH, m_previous);
        ASSERT_TRUE(CopyFileW((klvtest::TestbedDir() + L"\\driver\\klvgolink.dll").c_str(),
                              m_dir.File(L"klvcwdprobe.dll").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW((klvtest::TestbedDir() + L"\\driver\\drvinfo1.dll").c_str(),
                              m_dir.File(L"drvinfo1.DLL").c_str(), FALSE));
        ASSERT_TRUE(SetCurrentDirectoryW(m_dir.Path().c_str()));
    }
    // Runs before the members are destroyed, so the process has already left the temporary folder
    // when m_dir goes; Windows does not remove a folder that is a process's current one.
    void TearDown() override { SetCurrentDirectoryW(m_previous); }

    klvtest::ScopedTempDir m_dir;
    WCHAR m_previous[MAX_PATH] = {};
};

}  // namespace

TEST_F(CurrentFolderLibrary, NeverLoadedByBareOrRelativeName) {
    EXPECT_EQ(LoadLibrarySafely(L"klvcwdprobe.dll"), nullptr);
    EXPECT_EQ(LoadLibrarySafely(L".\\klvcwdprobe.dll"), nullptr);
    EXPECT_EQ(LoadLibrarySafely(L"sub\\klvcwdprobe.dll"), nullptr);
    // The same copy loads by its full path, so the refusals above come from the form of the name
    // and not from a bad file.
    EXPECT_TRUE(CModuleOwner(LoadLibrarySafely(m_dir.File(L"klvcwdprobe.dll").c_str())).IsLoaded());
    EXPECT_TRUE(CModuleOwner(LoadLibrarySafely(L"version.dll")).IsLoaded());
    // A driver that is not installed has no driver folder: the registry library beside the
    // current folder is not taken.
    EXPECT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_DRIVER, L"KLV Not Installed"), -1);
    EXPECT_FALSE(IsDriverRegistryEnabled());
}

// A library loaded by its full path takes its dependencies from beside it, never from the current
// folder (klvdepuser.dll imports klvdeplib.dll).
TEST_F(CurrentFolderLibrary, DependenciesOfAFullPathAreNotTakenFromTheCurrentFolder) {
    const wstring probeDir = klvtest::TestbedDir() + L"\\depprobe";
    klvtest::ScopedTempDir alone;
    ASSERT_TRUE(CopyFileW((probeDir + L"\\klvdepuser.dll").c_str(), alone.File(L"klvdepuser.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((probeDir + L"\\klvdeplib.dll").c_str(), m_dir.File(L"klvdeplib.dll").c_str(), FALSE));

    EXPECT_FALSE(CModuleOwner(alone.File(L"klvdepuser.dll").c_str()).IsLoaded());
    EXPECT_TRUE(CModuleOwner((probeDir + L"\\klvdepuser.dll").c_str()).IsLoaded()) << "beside it, it is found";
}

TEST(SafeLibraryLoad, PathForms) {
    EXPECT_TRUE(IsFullPath(L"C:\\x\\y.dll"));
    EXPECT_TRUE(IsFullPath(L"\\\\server\\share\\y.dll"));
    // A path with no drive depends on the current drive, and "C:y.dll" on the current folder of
    // drive C, so neither counts as full.
    EXPECT_FALSE(IsFullPath(L"\\x\\y.dll"));
    EXPECT_FALSE(IsFullPath(L"C:y.dll"));
    EXPECT_FALSE(IsFullPath(nullptr));
    EXPECT_TRUE(IsBareFileName(L"y.dll"));
    EXPECT_FALSE(IsBareFileName(L".\\y.dll"));
    EXPECT_FALSE(IsBareFileName(L".."));
    EXPECT_FALSE(IsBareFileName(L""));
}

TEST(HeapText, CopiesAndLengths) {
    EXPECT_EQ(BoundedWideLength(nullptr), 0u);
    EXPECT_EQ(BoundedWideLength(L""), 0u);
    EXPECT_EQ(BoundedWideLength(L"abc"), 3u);
    // Text of one character gives null instead of a copy, as "x" does for CHeapWideText below.
    EXPECT_EQ(HeapWideDup(L"a"), nullptr);
    EXPECT_EQ(HeapAllocZero(0), nullptr);
    CHeapWideText copy(L"Software\\Zorva");
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_EQ(wstring(copy.Get()), L"Software\\Zorva");
    CHeapWideText none(L"x");
    EXPECT_EQ(none.Get(), nullptr);
    HeapFreeBlock(nullptr);
}
