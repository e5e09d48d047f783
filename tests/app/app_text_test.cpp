// The window's portable pieces: permission-text splitting, the icon's file name,
// the outcome sentences and the phone-arrival test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "icon_file_name.h"
#include "icon_header.h"
#include "install_outcome.h"
#include "outcome_tips.h"
#include "phone_change.h"
#include "split_text.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(SplitText, Pieces_NeverEmpty) {
    const std::string sep = "_QUOM_PERMMISSON_";
    struct Case {
        std::string text;
        Pieces pieces;
    } cases[] = {
        {"", {}},
        {"a_QUOM_PERMMISSON_b_QUOM_PERMMISSON_", {"a", "b"}},
        {"_QUOM_PERMMISSON_a", {"a"}},
        {"a_QUOM_PERMMISSON__QUOM_PERMMISSON_b", {"a", "b"}},
        {"_QUOM_PERMMISSON_", {}},
        {"only one", {"only one"}},
        {"a_QUOM_PERMMISSON", {"a_QUOM_PERMMISSON"}},      // a cut separator is text
        {"A_quom_permmisson_b", {"A_quom_permmisson_b"}},  // case counts
    };
    for (const Case& c : cases) EXPECT_EQ(SplitText(c.text, sep), c.pieces) << c.text;
}

// Headers of the formats the decoder takes, declaring width by height.
std::vector<uint8_t> Png(uint32_t w, uint32_t h) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                              0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
    b.insert(b.end(), {8, 6, 0, 0, 0});
    return b;
}

std::vector<uint8_t> Gif(uint16_t w, uint16_t h) {
    return {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
}

std::vector<uint8_t> Bmp(int32_t w, int32_t h) {
    std::vector<uint8_t> b(26, 0);
    b[0] = 'B';
    b[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        b[18 + i] = uint8_t(uint32_t(w) >> (8 * i));
        b[22 + i] = uint8_t(uint32_t(h) >> (8 * i));
    }
    return b;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// SOI, an APP0 segment to skip, then a baseline frame header.
std::vector<uint8_t> Jpeg(uint16_t w, uint16_t h) {
    return {0xFF,       0xD8,
            0xFF,       0xE0,
            0,          4,
            'J',        'F',
            0xFF,       0xC0,
            0,          11,
            8,          uint8_t(h >> 8),
            uint8_t(h), uint8_t(w >> 8),
            uint8_t(w), 3};
}

TEST(IconHeader, HugeDeclaredPictures_AreRefusedBeforeDecoding) {
    struct Case {
        const char* what;
        std::vector<uint8_t> head;
        bool decodable;
    } cases[] = {
        {"png launcher icon", Png(192, 192), true},
        {"png at the limit", Png(kIconSideLimit, kIconSideLimit), true},
        {"png 30000 wide", Png(30000, 16), false},
        {"png of 2^32-1 rows", Png(48, 0xFFFFFFFFu), false},
        {"png without size", Png(0, 48), false},
        {"png cut short", Cut(Png(48, 48), 20), false},
        {"gif", Gif(72, 72), true},
        {"gif huge", Gif(60000, 60000), false},
        {"bmp top-down", Bmp(96, -96), true},
        {"bmp huge", Bmp(100000, 10), false},
        {"jpeg", Jpeg(144, 144), true},
        {"jpeg huge", Jpeg(65000, 65000), false},
        {"webp (not ours to decode)", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IconMayBeDecoded(c.head.data(), c.head.size()), c.decodable) << c.what;
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> jpeg = Jpeg(300, 200);
    ASSERT_TRUE(ReadIconDimensions(jpeg.data(), jpeg.size(), &w, &h));
    EXPECT_EQ(w, 300u);
    EXPECT_EQ(h, 200u);
}

TEST(IconFileName, CraftedNames_StayInTheFolder) {
    const std::string folder = "C:\\Temp\\";
    struct Case {
        std::string package, version, name;
    } cases[] = {
        {"io.appium.settings", "8.0.10", "io.appium.settings8.0.10.png"},
        {"io.x", "8/../..\\..\\pwned", "io.x8__________pwned.png"},
        {"io.x", "..", "io.x__.png"},
        {"io.x", "1.", "io.x1_.png"},  // no ".." before the extension
        {"io.x", "<a>:\"b\"|c?*", "io.x_a___b__c__.png"},
        {"io.x", "1\t2\n3\x7F", "io.x1_2_3_.png"},
        {"", "", ".png"},
        {"con", "", "_con.png"},
        {"COM1", ".x", "_COM1.x.png"},
        {"NUL ", "", "_NUL .png"},
        {"COM10", "", "COM10.png"},
        {"console", "", "console.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IconFileName(folder, c.package, c.version), folder + c.name) << c.version;
    }
}

TEST(IconFileName, DoubleByteCharacters_KeptWhole) {
    // GBK: a trail byte may equal "\" or "|"; it belongs to its character.
    EXPECT_EQ(IconFileName("T\\", "a", "\xB1\x5C\xC4\x7C"), "T\\a\xB1\x5C\xC4\x7C.png");
    // A lead byte with no valid trail byte is not a character.
    EXPECT_EQ(IconFileName("T\\", "a", "\xB1"), "T\\a_.png");
    EXPECT_EQ(IconFileName("T\\", "a", "\xB1/"), "T\\a__.png");
    EXPECT_EQ(IconFileName("T\\", "a", "\x80\xFF"), "T\\a__.png");
}

TEST(IconFileName, LongNames_Cut) {
    std::string name = IconFileName("T\\", std::string(300, 'p'), std::string(300, '\xB1'));
    EXPECT_LE(name.size(), 2 + 120 + 4);
    EXPECT_EQ(name.substr(name.size() - 4), ".png");
    // Cut between characters, never inside one.
    std::string odd = IconFileName("", std::string(119, 'p'), "\xB1\xA1");
    EXPECT_EQ(odd, std::string(119, 'p') + ".png");
}

TEST(InstallOutcomeTip, FixedSentences_ForTheFirstCodes) {
    struct Case {
        InstallOutcome outcome;
        const char* tip;
    } cases[] = {
        {InstallOutcome::Succeeded, "软件安装完成"},
        {InstallOutcome::NoCertificates, "安装失败，APK文件证书信息检测失败"},
        {InstallOutcome::AlreadyExists,
         "安装失败，软件已经存在且证书不匹配，请在安装前卸载已安装版本"},
        {InstallOutcome::NoSpaceLeft, "安装失败，设备空间不足"},
        {InstallOutcome::InsufficientStorage, "安装失败，存储不足"},
        {InstallOutcome::DexoptFailed, "安装失败，DEXOPT失败"},
        {InstallOutcome::Unrecognised, "安装失败，请检查apk文件是否完整或安装位置是否可用"},
    };
    for (const Case& c : cases) EXPECT_STREQ(InstallOutcomeTip(static_cast<int>(c.outcome)), c.tip);
    for (int other : {-1, 2, 1000, 1024, 1025, 99999}) {
        EXPECT_STREQ(InstallOutcomeTip(other), "安装失败，请检查apk文件是否完整或安装位置是否可用");
    }
}

// Bundles: each code has its own sentence; the one of a partial install says it installed.
TEST(InstallOutcomeTip, BundleCodes_OwnSentences) {
    std::vector<std::string> seen = {InstallOutcomeTip(0), InstallOutcomeTip(1)};
    for (int code : {1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1028}) {
        std::string tip = InstallOutcomeTip(code);
        for (const std::string& other : seen) EXPECT_NE(tip, other) << code;
        seen.push_back(tip);
    }
    EXPECT_EQ(std::string(InstallOutcomeTip(1016)).rfind("软件安装完成", 0), 0u);
}

TEST(InstallOutcomeTip, LaterCodes_OwnFailureSentences) {
    const char* general = InstallOutcomeTip(0);
    const char prefix[] = "安装失败，";
    std::vector<std::string> seen;
    for (int code : {1006, 1007, 1008, 1009, 1010, 1011, 1012, 1029}) {
        std::string tip = InstallOutcomeTip(code);
        EXPECT_EQ(tip.compare(0, strlen(prefix), prefix), 0) << code;
        EXPECT_GT(tip.size(), strlen(prefix) + 8) << code;
        EXPECT_NE(tip, general) << code;
        for (const std::string& other : seen) EXPECT_NE(tip, other) << code;
        seen.push_back(tip);
    }
    // The certificate clash of current phones reads as the one of old phones.
    EXPECT_STREQ(InstallOutcomeTip(static_cast<int>(ClassifyInstallReply(
                     "Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: signatures differ]"))),
                 InstallOutcomeTip(static_cast<int>(InstallOutcome::AlreadyExists)));
}

PhoneList Phones(std::vector<std::string> serials) {
    PhoneList list;
    for (const std::string& serial : serials) {
        auto entry = std::make_shared<PhoneEntry>();
        entry->serial = serial;
        list.push_back(entry);
    }
    return list;
}

TEST(PhoneAppeared, ComparesBySerial) {
    struct Case {
        std::vector<std::string> snapshot, current;
        bool appeared;
    } cases[] = {
        {{}, {}, false},
        {{}, {"a"}, true},
        {{"a"}, {}, false},  // mid-refresh: go on waiting
        {{"a"}, {"a"}, false},
        {{"a"}, {"a", "b"}, true},
        {{"a", "b"}, {"b"}, false},
        {{"a", "b"}, {"b", "c"}, true},
        {{"a"}, {"A"}, true},  // exact comparison
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhoneAppeared(Phones(c.snapshot), c.current), c.appeared)
            << c.snapshot.size() << " -> " << c.current.size();
    }
}

}  // namespace
