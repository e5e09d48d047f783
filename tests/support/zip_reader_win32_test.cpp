// What UnzipItemToFile leaves on a Windows disk: the entry's attributes and times.
#include <gtest/gtest.h>
#include <windows.h>

#include "test_env.h"
#include "zip_reader.h"
#include "zip_test_util.h"

using ziptest::Archive;
using ziptest::FileTime;
using ziptest::OpenedArchive;

namespace {

unsigned long long Value(const FILETIME& t) {
    return static_cast<unsigned long long>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

TEST(ZipReaderWin32, ExtractedFile_CarriesEntryTimes) {
    const std::string out = testenv::ScratchDir("zip_times") + "\\times.txt";
    OpenedArchive archive(Archive("python.zip"));
    ASSERT_EQ(kZipOk, archive.result);
    ASSERT_EQ(kZipOk, UnzipItemToFile(archive.reader, 4, out.c_str()));  // ut_all_three.txt
    HANDLE file =
        CreateFileA(out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    FILETIME creation, access, modification;
    ASSERT_TRUE(GetFileTime(file, &creation, &access, &modification));
    CloseHandle(file);
    EXPECT_EQ(FileTime(1000000000), Value(modification));
    EXPECT_EQ(FileTime(1100000000), Value(access));
    // Wine keeps no creation time on a Linux file system; Windows does.
    if (!GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) {
        EXPECT_EQ(FileTime(1200000000), Value(creation));
    }
}

// An entry without attributes is written read-only, so writing it again over itself
// cannot create the file.
TEST(ZipReaderWin32, ZeroAttributes_ReadOnlyFileThatCannotBeReplaced) {
    const std::string out = testenv::ScratchDir("zip_read_only") + "\\zero.txt";
    OpenedArchive archive(Archive("python.zip"));
    ASSERT_EQ(kZipOk, archive.result);
    ASSERT_EQ(kZipOk, UnzipItemToFile(archive.reader, 6, out.c_str()));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY),
              GetFileAttributesA(out.c_str()) & FILE_ATTRIBUTE_READONLY);

    // Wine run by root opens read-only files for writing all the same (the Unix
    // permission check does not apply to root); Windows refuses.
    HANDLE probe = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool writableAnyway = probe != INVALID_HANDLE_VALUE;
    if (writableAnyway) CloseHandle(probe);
    if (!writableAnyway) {
        EXPECT_EQ(kZipCannotOpenFile, UnzipItemToFile(archive.reader, 6, out.c_str()));
    }
    SetFileAttributesA(out.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (writableAnyway) GTEST_SKIP() << "this system lets read-only files be written";
}

}  // namespace
