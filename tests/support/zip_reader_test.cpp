// The public ZIP functions on archives that real tools wrote, compared with unzip -p.
#include "zip_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "test_env.h"
#include "zip_archive.h"
#include "zip_test_util.h"

using ziptest::Archive;
using ziptest::FileTime;
using ziptest::OpenedArchive;

namespace {

// Every entry that unzip extracts (zip, zip -0, zip to a pipe, a stub in front with and
// without adjusted offsets, zipfile with data descriptors, a long comment, the real APK)
// comes out byte for byte the same, and is found again under its own name.
TEST(ZipReader, ExtractsLikeUnzip_EveryEntryOfRealArchives) {
    // Every manifest line names one entry of one archive; the same scratch file is overwritten for
    // each entry, so only the current entry's bytes are ever compared.
    const std::string out = testenv::ScratchDir("zip_like_unzip") + "/entry.bin";
    std::map<std::string, std::unique_ptr<OpenedArchive>> opened;
    int compared = 0;
    for (const ziptest::ManifestLine& line : ziptest::Manifest()) {
        SCOPED_TRACE(line.archive + " #" + std::to_string(line.index) + " " + line.name);
        auto& archive = opened[line.archive];
        // Each archive is opened once and kept in the map for its later lines; unique_ptr is
        // needed because OpenedArchive cannot be copied, and the map default-constructs an empty
        // pointer on first lookup.
        if (!archive) archive = std::make_unique<OpenedArchive>(Archive(line.archive));
        ASSERT_EQ(kZipOk, archive->result);
        // The lookup by name is only tried for names under 256 bytes, since longer names come back
        // cut short; those entries are still extracted and compared by index below.
        if (line.name.size() < 256) {
            // The start value -2 differs from both every valid index and the -1 a miss reports, so
            // an index that FindItem never writes shows up as a failure.
            int index = -2;
            ZipEntryInfo info;
            ASSERT_EQ(kZipOk, FindItem(archive->reader, line.name.c_str(), &index, &info));
            EXPECT_EQ(line.index, index);
        }
        ASSERT_EQ(kZipOk, UnzipItemToFile(archive->reader, line.index, out.c_str()));
        const std::string expected = ziptest::ReadBytes(line.expected);
        EXPECT_TRUE(ziptest::ReadBytes(out) == expected) << "differs from unzip -p";
        ++compared;
    }
    // The real APK contributes 121 entries on its own, so a count above that also shows that at
    // least one generated archive was walked.
    EXPECT_GT(compared, 121);  // the APK alone has 121 entries
}

// The names alone, read from the directory in one go, are the entries' whole names,
// long ones too, at their indexes.
TEST(ZipReader, ListNames_GivesEveryEntrysWholeNameAtItsIndex) {
    // Each archive's name list is read once and cached, keyed by archive name, then every manifest
    // line of that archive is checked against it.
    std::map<std::string, std::vector<std::string>> listed;
    for (const ziptest::ManifestLine& line : ziptest::Manifest()) {
        SCOPED_TRACE(line.archive + " #" + std::to_string(line.index));
        auto found = listed.find(line.archive);
        if (found == listed.end()) {
            OpenedArchive archive(Archive(line.archive));
            ASSERT_EQ(kZipOk, archive.result);
            std::vector<std::string> names;
            ASSERT_TRUE(archive.reader->ListNames(&names));
            // The list must hold exactly one name per entry, which is what lets a manifest index
            // address the list directly.
            ASSERT_EQ(static_cast<size_t>(archive.reader->EntryCount()), names.size());
            found = listed.emplace(line.archive, names).first;
        }
        // Checked first so that the subscript on the next line cannot run past the list.
        ASSERT_LT(static_cast<size_t>(line.index), found->second.size());
        EXPECT_EQ(line.name, found->second[line.index]);
    }
}

TEST(ZipReader, OpenFails_WhenNoSoundEndRecord) {
    const struct {
        const char* file;
        ZipResult result;
    } cases[] = {
        {"not_a_zip.bin", kZipReadFailed},
        {"empty_file.bin", kZipReadFailed},
        {"no_entries.zip", kZipReadFailed},        // end record at offset 0
        {"comment_too_long.zip", kZipReadFailed},  // end record beyond 65535 bytes from the end
        {"bad_end_disk.zip", kZipBadEndRecord},
        {"bad_end_offset.zip", kZipBadEndRecord},  // directory would reach past the end record
        {"no_such_file.zip", kZipCannotOpenFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The out-pointer starts as a non-null dummy that is never dereferenced, so the nullptr
        // check below proves that a failed open writes nullptr rather than leaving the old value.
        ZipReader* reader = reinterpret_cast<ZipReader*>(1);
        EXPECT_EQ(c.result, OpenArchive(Archive(c.file).c_str(), &reader));
        EXPECT_EQ(nullptr, reader);
    }
}

TEST(ZipReader, FindItem_IgnoresCaseOfAsciiLettersOnly) {
    OpenedArchive archive(Archive("python.zip"));
    ASSERT_EQ(kZipOk, archive.result);
    int index = -2;
    ZipEntryInfo info;
    EXPECT_EQ(kZipOk, FindItem(archive.reader, "LOWER/CASE.TXT", &index, &info));
    EXPECT_EQ(2, index);
    EXPECT_STREQ("Lower/Case.txt", info.name);

    // None of these differ from a real name by ASCII letter case alone: a backslash for the slash,
    // a name one letter short, an absent name, and a very long run of n's.
    const char* notFound[] = {
        "Lower\\Case.txt", "Lower/Case.tx", "missing.txt",
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
        "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"};
    for (const char* name : notFound) {
        SCOPED_TRACE(name);
        // Filling the struct with 0x55 bytes makes sure the checks below see values that FindItem
        // wrote on the miss, not leftovers from the earlier hit.
        std::memset(&info, 0x55, sizeof info);
        EXPECT_EQ(kZipNotFound, FindItem(archive.reader, name, &index, &info));
        // On a miss the index and the struct's own index are both -1, the attributes are zero and
        // the name is empty.
        EXPECT_EQ(-1, index);
        EXPECT_EQ(-1, info.index);
        EXPECT_EQ(0u, info.attributes);
        EXPECT_STREQ("", info.name);
    }
    // A miss leaves the walk where it was: the next description is still right.
    ASSERT_EQ(kZipOk, GetItem(archive.reader, 1, &info));
    EXPECT_STREQ("deflated.txt", info.name);
}

constexpr long long kDosTime = 1577934246;  // 2020-01-02 03:04:06, the entries' DOS time
constexpr long long kDosEpoch = 315532800;  // 1980-01-01 00:00:00

TEST(ZipReader, GetItem_DescribesEntries) {
    const struct {
        int index;
        const char* name;
        uint32_t attributes;
        // Times are given in Unix seconds and turned into Windows file times with FileTime for the
        // comparison.
        long long modification, access, creation;
    } cases[] = {
        {0, "stored.txt", 0x80, kDosTime, kDosTime, kDosTime},
        {3, "ut_mtime_only.txt", 0x80, 1000000000, kDosTime, kDosTime},
        {4, "ut_all_three.txt", 0x80, 1000000000, 1100000000, 1200000000},
        {5, "ut_before_1970.txt", 0x80, -86400, kDosTime, kDosTime},
        {6, "zero_attributes.txt", 0x81, kDosTime, kDosTime, kDosTime},
        {7, "invalid_dos_date.txt", 0x80, kDosEpoch, kDosEpoch, kDosEpoch},
        {8, "dir/", 0x90, kDosTime, kDosTime, kDosTime},
    };
    OpenedArchive archive(Archive("python.zip"));
    ASSERT_EQ(kZipOk, archive.result);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZipEntryInfo info;
        ASSERT_EQ(kZipOk, GetItem(archive.reader, c.index, &info));
        EXPECT_EQ(c.index, info.index);
        EXPECT_STREQ(c.name, info.name);
        EXPECT_EQ(c.attributes, info.attributes);
        EXPECT_EQ(FileTime(c.modification), info.modificationTime);
        EXPECT_EQ(FileTime(c.access), info.accessTime);
        EXPECT_EQ(FileTime(c.creation), info.creationTime);
    }
    ZipEntryInfo info;
    ASSERT_EQ(kZipOk, GetItem(archive.reader, 0, &info));
    // Entry 0 is stored, so both sizes are the same 1024 bytes.
    EXPECT_EQ(1024, info.uncompressedSize);
    EXPECT_EQ(1024, info.compressedSize);
    ASSERT_EQ(kZipOk, GetItem(archive.reader, 9, &info));
    EXPECT_EQ(std::string(259, 'n'), info.name);  // a 300-byte name is cut to fit

    EXPECT_EQ(kZipLocalHeaderMismatch, GetItem(archive.reader, 11, &info));  // bzip2
    // Index -1 describes the archive instead of an entry: the index field holds the entry count
    // (13 here), the name is empty and the time is zero.
    ASSERT_EQ(kZipOk, GetItem(archive.reader, -1, &info));
    EXPECT_EQ(13, info.index);
    EXPECT_STREQ("", info.name);
    EXPECT_EQ(0u, info.modificationTime);
    // Valid entry indexes run from 0 to 12, so 13 is one past the end; -2 is below the special -1.
    EXPECT_EQ(kZipBadIndex, GetItem(archive.reader, 13, &info));
    EXPECT_EQ(kZipBadIndex, GetItem(archive.reader, -2, &info));
}

TEST(ZipReader, FindItem_UnsupportedMethodIsHeaderMismatch) {
    OpenedArchive archive(Archive("python.zip"));
    int index = -2;
    ZipEntryInfo info;
    EXPECT_EQ(kZipLocalHeaderMismatch, FindItem(archive.reader, "bzip2.bin", &index, &info));
    // Even when the method is unsupported, FindItem still reports where the entry sits.
    EXPECT_EQ(11, index);
}

// Info-ZIP's "UT" field carries modification and access times; creation comes from DOS.
TEST(ZipReader, GetItem_TimesFromZipToolExtraField) {
    OpenedArchive archive(Archive("zip_deflated.zip"));
    int index = -1;
    ZipEntryInfo info;
    ASSERT_EQ(kZipOk, FindItem(archive.reader, "hello.txt", &index, &info));
    // All three times agree here because the UT time and the DOS time name the same instant.
    EXPECT_EQ(FileTime(1623760496), info.modificationTime);
    EXPECT_EQ(FileTime(1623760496), info.accessTime);
    EXPECT_EQ(FileTime(1623760496), info.creationTime);  // DOS time, written in UTC
}

// Each row pairs an archive entry with the result its extraction should give.
TEST(ZipReader, UnzipItemToFile_ReportsDataFaults) {
    const struct {
        const char* archive;
        const char* entry;
        ZipResult result;
    } cases[] = {
        {"truncated.zip", "deflated.txt", kZipDataFailed},         // data ends before its size
        {"encrypted.zip", "secret_deflated.txt", kZipDataFailed},  // read as plain deflate
        {"python.zip", "bad_crc.txt", kZipOk},                     // CRC-32 is not checked
        {"python.zip", "empty.txt", kZipOk},
    };
    const std::string out = testenv::ScratchDir("zip_data_faults") + "/entry.bin";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + c.entry);
        OpenedArchive archive(Archive(c.archive));
        ASSERT_EQ(kZipOk, archive.result);
        int index = -1;
        ZipEntryInfo info;
        // The return value is not checked; only the index matters, and the assertion on the next
        // line catches a missed lookup.
        FindItem(archive.reader, c.entry, &index, &info);
        ASSERT_GE(index, 0);
        EXPECT_EQ(c.result, UnzipItemToFile(archive.reader, index, out.c_str()));
    }
    OpenedArchive archive(Archive("python.zip"));
    // The bzip2 entry that GetItem and FindItem report as a header mismatch fails as a data fault
    // when it is extracted.
    EXPECT_EQ(kZipDataFailed, UnzipItemToFile(archive.reader, 11, out.c_str()));  // bzip2
    EXPECT_EQ(kZipBadIndex, UnzipItemToFile(archive.reader, 13, out.c_str()));
    // Unlike GetItem, extraction takes no -1 for the archive as a whole.
    EXPECT_EQ(kZipBadIndex, UnzipItemToFile(archive.reader, -1, out.c_str()));
}

}  // namespace
