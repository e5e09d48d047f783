// Folders the reader creates: for directory entries, under the folder that was current
// when the archive was opened, and never outside it; for relative destinations.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "test_env.h"
#include "zip_reader.h"
#include "zip_test_util.h"

namespace fs = std::filesystem;
using ziptest::Archive;
using ziptest::CurrentFolder;
using ziptest::Exists;
using ziptest::OpenedArchive;

namespace {

// Every file and folder under folder, as a path relative to it with forward slashes, such as
// "base/inner/ok".
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        names.insert(fs::relative(item.path(), folder).generic_string());
    }
    return names;
}

TEST(ZipReader, DirectoryEntries_NeverLeaveTheBaseFolder) {
    const std::string scratch = testenv::ScratchDir("zip_traversal");
    fs::create_directories(scratch + "/base");
    // The base folder is the one current when the archive is opened, so it is set first.
    CurrentFolder here(scratch + "/base");
    OpenedArchive archive(Archive("traversal.zip"));
    ASSERT_EQ(kZipOk, archive.result);
    ZipEntryInfo all;
    // Index -1 asks about the archive as a whole. Its index field then gives the entry count the
    // loop runs to.
    ASSERT_EQ(kZipOk, GetItem(archive.reader, -1, &all));
    for (int i = 0; i < all.index; ++i) {
        ZipEntryInfo info;
        ASSERT_EQ(kZipOk, GetItem(archive.reader, i, &info));
        SCOPED_TRACE(info.name);
        const bool inside = std::string(info.name) == "inner/ok/";
        // Only "inner/ok/" stays inside; every other directory entry must be refused. The
        // destination name plays no part for directory entries.
        EXPECT_EQ(inside ? kZipOk : kZipCannotOpenFile,
                  UnzipItemToFile(archive.reader, i, "unused.bin"));
    }
    // Nothing may appear beside base, and no absolute folder may be made.
    EXPECT_EQ((std::set<std::string>{"base", "base/inner", "base/inner/ok"}), Listing(scratch));
    EXPECT_FALSE(Exists(testenv::NativePath("/absolute")));
    EXPECT_FALSE(Exists(testenv::NativePath("/absolute_win")));
}

TEST(ZipReader, DirectoryEntry_CreatedUnderFolderCurrentAtOpen) {
    const std::string scratch = testenv::ScratchDir("zip_base_folder");
    fs::create_directories(scratch + "/opened_here");
    fs::create_directories(scratch + "/moved_on");
    CurrentFolder here(scratch + "/opened_here");
    OpenedArchive archive(Archive("zip_deflated.zip"));
    ASSERT_EQ(kZipOk, archive.result);
    // Moving on after opening shows that the folder comes from the moment of opening, not of
    // extraction.
    fs::current_path(scratch + "/moved_on");
    int index = -1;
    ZipEntryInfo info;
    ASSERT_EQ(kZipOk, FindItem(archive.reader, "res/drawable/", &index, &info));
    EXPECT_EQ(kZipOk, UnzipItemToFile(archive.reader, index, "ignored"));
    EXPECT_TRUE(fs::is_directory(scratch + "/opened_here/res/drawable"));
    EXPECT_TRUE(fs::is_empty(scratch + "/moved_on"));
}

TEST(ZipReader, UnzipItemToFile_MakesFoldersOfRelativeDestinationOnly) {
    const std::string scratch = testenv::ScratchDir("zip_destination");
    CurrentFolder here(scratch);
    OpenedArchive archive(Archive("python.zip"));
    ASSERT_EQ(kZipOk, archive.result);
    // A relative destination has its missing folders outer/inner made under the current folder.
    EXPECT_EQ(kZipOk, UnzipItemToFile(archive.reader, 0, "outer/inner/stored.txt"));
    EXPECT_EQ(ziptest::ReadBytes(Archive("expected/python/0")),
              ziptest::ReadBytes(scratch + "/outer/inner/stored.txt"));

    const std::string absolute = scratch + "/missing/stored.txt";
    // An absolute destination in a missing folder fails and makes no folder.
    EXPECT_EQ(kZipCannotOpenFile, UnzipItemToFile(archive.reader, 0, absolute.c_str()));
    EXPECT_FALSE(Exists(scratch + "/missing"));
}

}  // namespace
