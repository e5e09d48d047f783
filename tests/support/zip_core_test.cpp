// The format core on archives built in memory, and its small rules.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "zip_archive.h"
#include "zip_entry_fields.h"
#include "zip_extract.h"
#include "zip_paths.h"
#include "zip_test_util.h"

using ziptest::FileTime;

namespace {

// Appends little-endian fields, each {value, size in bytes}.
void Put(std::string& s, std::initializer_list<std::pair<unsigned, int>> fields) {
    for (const auto& [value, size] : fields) {
        for (int i = 0; i < size; ++i) s += static_cast<char>(value >> (8 * i) & 0xff);
    }
}

// One stored entry "a.txt" holding "abc", with the given comment length and bytes in front.
std::string SmallArchive(size_t commentLength, size_t prepended = 0) {
    const unsigned crc = 0x352441c2;  // CRC-32 of "abc"
    std::string zip(prepended, 'x');
    // clang-format off
    // Local header: signature, version, flags, method, time, CRC, sizes, name and extra length.
    Put(zip, {{0x04034b50, 4}, {20, 2}, {0, 2}, {0, 2}, {0, 4}, {crc, 4}, {3, 4}, {3, 4},
              {5, 2}, {0, 2}});
    zip += "a.txtabc";
    const unsigned central = static_cast<unsigned>(zip.size() - prepended);
    // Central record: as above plus made-by, comment, disk, attributes and local offset.
    Put(zip, {{0x02014b50, 4}, {20, 2}, {20, 2}, {0, 2}, {0, 2}, {0, 4}, {crc, 4}, {3, 4},
              {3, 4}, {5, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0x81a40000, 4}, {0, 4}});
    zip += "a.txt";
    const unsigned centralSize = static_cast<unsigned>(zip.size() - prepended) - central;
    // End record: disks, entry counts, directory size and offset, comment length.
    Put(zip, {{0x06054b50, 4}, {0, 2}, {0, 2}, {1, 2}, {1, 2}, {centralSize, 4}, {central, 4},
              {static_cast<unsigned>(commentLength), 2}});
    // clang-format on
    zip.append(commentLength, 'c');
    return zip;
}

ZipResult OpenInMemory(const std::string& bytes, std::unique_ptr<ZipReader>* reader) {
    auto source = std::make_unique<MemorySource>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                 bytes.size());
    *reader = std::make_unique<ZipReader>(std::move(source), "");
    return (*reader)->Open();
}

// The end record is searched 1028 bytes at a time, each block overlapping the last by
// four: wherever the comment puts the signature, including across block seams, it is found.
TEST(ZipCore, EndRecordFound_ForEveryCommentLengthAroundBlockSeams) {
    for (size_t seam : {1028u, 2052u, 3076u, 65535u}) {
        for (size_t comment = seam - 30; comment <= seam - 15 && comment <= 65513; ++comment) {
            SCOPED_TRACE(comment);
            std::unique_ptr<ZipReader> reader;
            ASSERT_EQ(kZipOk, OpenInMemory(SmallArchive(comment, 100), &reader));
            int index = -1;
            ZipEntryInfo info;
            EXPECT_EQ(kZipOk, reader->Find("A.TXT", &index, &info));
            reader->OpenEntry();
            uint8_t out[8];
            ASSERT_EQ(3, reader->ReadEntry(out, sizeof out));
            EXPECT_EQ("abc", std::string(reinterpret_cast<char*>(out), 3));
        }
    }
    std::unique_ptr<ZipReader> reader;
    EXPECT_EQ(kZipReadFailed, OpenInMemory(SmallArchive(65514, 100), &reader));
    EXPECT_EQ(kZipReadFailed, OpenInMemory(SmallArchive(0).substr(0, 20), &reader));
}

// Names come from the directory alone: a damaged local header does not stop them, a
// damaged directory record does.
TEST(ZipCore, ListNames_ReadsTheDirectoryOnly) {
    const std::string sound = SmallArchive(0, 7);
    std::string badLocal = sound;
    badLocal[7] = 'X';  // the local header's signature
    std::string badCentral = sound;
    badCentral[badCentral.find("PK\x01\x02")] = 'X';
    const struct {
        const std::string* bytes;
        bool listed;
    } cases[] = {{&sound, true}, {&badLocal, true}, {&badCentral, false}};
    for (const auto& c : cases) {
        std::unique_ptr<ZipReader> reader;
        ASSERT_EQ(kZipOk, OpenInMemory(*c.bytes, &reader));
        std::vector<std::string> names;
        EXPECT_EQ(c.listed, reader->ListNames(&names));
        if (c.listed) {
            EXPECT_EQ(std::vector<std::string>{"a.txt"}, names);
        }
    }
}

// Remembers what an extraction did instead of touching the disk.
class RecordingTarget : public ExtractTarget {
public:
    class File : public ExtractFile {
    public:
        explicit File(std::string* data) : data_(data) {}
        bool Write(const uint8_t* data, uint32_t length) override {
            data_->append(reinterpret_cast<const char*>(data), length);
            return true;
        }
        void SetTimes(const ZipEntryInfo&) override {}

    private:
        std::string* data_;
    };
    bool MakeDirectory(const std::string&) override { return true; }
    std::unique_ptr<ExtractFile> CreateOutput(const std::string&, uint32_t) override {
        ++created;
        return std::make_unique<File>(&written);
    }
    void RemoveOutput(const std::string&) override { ++removed; }
    int created = 0;
    int removed = 0;
    std::string written;
};

// A caller's limit refuses an entry by its recorded size before any file is made.
TEST(ZipCore, OutputLimit_RefusesARecordedSizeAboveItBeforeWriting) {
    const struct {
        uint64_t limit;
        ZipResult result;
        int created;
        const char* written;
    } cases[] = {
        {2, kZipEntryTooLarge, 0, ""},
        {3, kZipOk, 1, "abc"},
        {kZipNoOutputLimit, kZipOk, 1, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        std::unique_ptr<ZipReader> reader;
        ASSERT_EQ(kZipOk, OpenInMemory(SmallArchive(0), &reader));
        RecordingTarget target;
        EXPECT_EQ(c.result, ExtractEntry(*reader, 0, "a.txt", target, c.limit));
        EXPECT_EQ(c.created, target.created);
        EXPECT_EQ(c.written, target.written);
        EXPECT_EQ(0, target.removed);
    }
}

TEST(ZipCore, StaysInside_RefusesNamesThatClimbOut) {
    for (const char* name : {"res/", "a/b/c/", "", "a..b/", ".hidden/", "a/./b/", "x.. y/"}) {
        EXPECT_TRUE(zip::StaysInside(name)) << name;
    }
    for (const char* name : {"../", "..", "a/../../b/", "a\\..\\..\\b\\", "/etc/", "\\win\\",
                             "C:/x/", "C:x", "a/b:c/", "a/.../", "a/.. /", "a/. ./", "..\\"}) {
        EXPECT_FALSE(zip::StaysInside(name)) << name;
    }
}

TEST(ZipCore, FileTimeFromDos_PlainCalendarTime) {
    auto dos = [](unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
        return ((y - 1980) << 25 | mo << 21 | d << 16) | (h << 11 | mi << 5 | s / 2);
    };
    const long long epoch = 315532800;  // 1980-01-01, also what an invalid date gives
    EXPECT_EQ(FileTime(epoch), zip::FileTimeFromDos(dos(1980, 1, 1, 0, 0, 0)));
    EXPECT_EQ(FileTime(1577934246), zip::FileTimeFromDos(dos(2020, 1, 2, 3, 4, 6)));
    EXPECT_EQ(FileTime(951782400), zip::FileTimeFromDos(dos(2000, 2, 29, 0, 0, 0)));
    EXPECT_EQ(FileTime(4354819198LL), zip::FileTimeFromDos(dos(2107, 12, 31, 23, 59, 58)));
    for (unsigned bad :
         {dos(2021, 0, 1, 0, 0, 0), dos(2021, 13, 1, 0, 0, 0), dos(2021, 2, 29, 0, 0, 0),
          dos(2021, 4, 31, 0, 0, 0), dos(2021, 1, 0, 0, 0, 0), dos(2021, 1, 1, 24, 0, 0),
          dos(2021, 1, 1, 0, 60, 0), dos(2021, 1, 1, 0, 0, 60)}) {
        EXPECT_EQ(FileTime(epoch), zip::FileTimeFromDos(bad)) << std::hex << bad;
    }
}

TEST(ZipCore, AttributesFromExternal_DosAndUnixBits) {
    const struct {
        unsigned external, attributes;
    } cases[] = {
        {0, 0x81},                      // nothing known: normal and read-only
        {0x81a40000, 0x80},             // Unix -rw-r--r--
        {0x81240000, 0x81},             // Unix -r--r--r--
        {0x41ed0010, 0x90},             // Unix drwxr-xr-x, DOS directory
        {0x00000010 | 1u << 23, 0x90},  // DOS directory
        {1u << 30 | 1u << 23, 0x90},    // Unix directory bit alone
        {0x27 | 1u << 23, 0xa7},        // DOS archive, system, hidden, read-only
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.attributes, zip::AttributesFromExternal(c.external)) << std::hex << c.external;
    }
}

}  // namespace
