#include "bundle_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_value.h"
#include "split_choice.h"

namespace {

std::vector<std::string> Splits(const BundleLayout& layout) {
    std::vector<std::string> names;
    for (const BundleSplit& split : layout.splits) names.push_back(split.entry + "=" + split.split);
    return names;
}

std::vector<std::string> Names(const std::vector<BundleSplit>& splits) {
    std::vector<std::string> names;
    for (const BundleSplit& split : splits)
        names.push_back(split.split.empty() ? "base" : split.split);
    return names;
}

TEST(BundleLayout, KindOf_ByExtensionOnly) {
    EXPECT_EQ(BundleKindOf("Z:\\d\\Game.XAPK"), BundleKind::kXapk);
    EXPECT_EQ(BundleKindOf("a.apks"), BundleKind::kApks);
    EXPECT_EQ(BundleKindOf("C:\\x.y\\a.apkm"), BundleKind::kApkm);
    EXPECT_EQ(BundleKindOf("a.apk"), BundleKind::kNone);
    EXPECT_EQ(BundleKindOf("a.apks.zip"), BundleKind::kNone);
}

TEST(BundleLayout, KindOfEntries_TellsApksFromBundlesWhateverTheName) {
    using Names = std::vector<std::string>;
    const struct {
        Names names;
        bool told;
        BundleKind kind;
    } kCases[] = {
        {{"META-INF/MANIFEST.MF", "AndroidManifest.xml", "classes.dex"}, true, BundleKind::kNone},
        // An APK that carries a file named like a bundle's manifest is still an APK.
        {{"manifest.json", "AndroidManifest.xml"}, true, BundleKind::kNone},
        {{"manifest.json", "app.apk", "Android/obb/a.b/main.1.a.b.obb"}, true, BundleKind::kXapk},
        {{"info.json", "base.apk", "split_config.en.apk"}, true, BundleKind::kApkm},
        {{"toc.pb", "splits/base-master.apk"}, true, BundleKind::kApks},
        {{"standalones/standalone-x86.apk"}, true, BundleKind::kApks},
        {{"base.apk", "split_config.en.apk"}, true, BundleKind::kApks},
        {{"readme.txt", "data.bin"}, false, BundleKind::kNone},
        {{}, false, BundleKind::kNone},
    };
    for (const auto& c : kCases) {
        BundleKind kind = BundleKind::kNone;
        const bool told = BundleKindOfEntries(c.names, &kind);
        const std::string first = c.names.empty() ? "(none)" : c.names.front();
        EXPECT_EQ(told, c.told) << first;
        if (told) {
            EXPECT_EQ(kind, c.kind) << first;
        }
    }
}

TEST(BundleLayout, SplitNameOfFile_EachStoresSpelling) {
    const struct {
        const char* file;
        const char* split;
    } kCases[] = {
        {"base-master.apk", ""},
        {"universal.apk", ""},
        {"base.apk", ""},
        {"base-xxhdpi.apk", "config.xxhdpi"},
        {"base-arm64_v8a.apk", "config.arm64_v8a"},
        {"feature1-master.apk", "feature1"},
        {"feature1-zh.apk", "feature1.config.zh"},
        {"split_config.arm64_v8a.apk", "config.arm64_v8a"},
        {"split_feature.apk", "feature"},
        {"config.zh.apk", "config.zh"},
    };
    for (const auto& c : kCases) EXPECT_EQ(SplitNameOfFile(c.file), c.split) << c.file;
}

TEST(BundleLayout, Apks_SplitsFolderOnly_BaseFirst) {
    const std::vector<BundleEntry> entries = {
        {"toc.pb", 10},
        {"splits/base-xxhdpi.apk", 3},
        {"splits/base-master.apk", 100},
        {"splits/base-zh.apk", 2},
        {"standalones/standalone-arm64_v8a_xxhdpi.apk", 200},
    };
    BundleLayout layout;
    ASSERT_EQ(ReadBundleLayout(BundleKind::kApks, entries, "", &layout), BundleProblem::kNone);
    EXPECT_EQ(Splits(layout), (std::vector<std::string>{
                                  "splits/base-master.apk=", "splits/base-xxhdpi.apk=config.xxhdpi",
                                  "splits/base-zh.apk=config.zh"}));
    EXPECT_EQ(layout.splits[0].size, 100u);
}

TEST(BundleLayout, Xapk_ManifestNamesSplitsAndExpansions) {
    const std::vector<BundleEntry> entries = {
        {"manifest.json", 1},
        {"icon.png", 1},
        {"com.a.b.apk", 50},
        {"config.zh.apk", 5},
        {"Android/obb/com.a.b/main.3.com.a.b.obb", 7000},
    };
    const std::string manifest = R"({"xapk_version": 2, "package_name": "com.a.b",
        "version_code": "3", "split_apks": [{"file": "config.zh.apk", "id": "config.zh"},
        {"file": "com.a.b.apk", "id": "base"}],
        "expansions": [{"file": "Android/obb/com.a.b/main.3.com.a.b.obb",
        "install_location": "EXTERNAL_STORAGE",
        "install_path": "Android/obb/com.a.b/main.3.com.a.b.obb"}]})";
    BundleLayout layout;
    ASSERT_EQ(ReadBundleLayout(BundleKind::kXapk, entries, manifest, &layout),
              BundleProblem::kNone);
    EXPECT_EQ(Splits(layout),
              (std::vector<std::string>{"com.a.b.apk=", "config.zh.apk=config.zh"}));
    ASSERT_EQ(layout.expansions.size(), 1u);
    EXPECT_EQ(layout.expansions[0].phonePath, "Android/obb/com.a.b/main.3.com.a.b.obb");
    EXPECT_EQ(layout.expansions[0].size, 7000u);
    EXPECT_EQ(layout.package, "com.a.b");
    EXPECT_EQ(layout.versionCode, "3");
}

TEST(BundleLayout, Xapk_SingleApkIsTheBase) {
    BundleLayout layout;
    ASSERT_EQ(ReadBundleLayout(BundleKind::kXapk, {{"manifest.json", 1}, {"com.a.b.apk", 9}},
                               R"({"package_name":"com.a.b","version_code":3})", &layout),
              BundleProblem::kNone);
    EXPECT_EQ(Splits(layout), (std::vector<std::string>{"com.a.b.apk="}));
    EXPECT_EQ(layout.versionCode, "3");
}

TEST(BundleLayout, Problems_OneTablePerFault) {
    const std::string obb = R"(, "expansions": [{"file": "main.obb", "install_path": ")";
    const struct {
        BundleKind kind;
        std::vector<BundleEntry> entries;
        std::string manifest;
        BundleProblem problem;
    } kCases[] = {
        {BundleKind::kApks, {{"splits/base-zh.apk", 1}}, "", BundleProblem::kNoBase},
        {BundleKind::kApkm,
         {{"info.json", 1}, {"split_config.zh.apk", 1}},
         "",
         BundleProblem::kNoBase},
        {BundleKind::kApkm, {{"base.apk", 1}, {"..\\x.apk", 1}}, "", BundleProblem::kUnsafeName},
        {BundleKind::kXapk, {{"a.apk", 1}}, "not json", BundleProblem::kUnreadable},
        {BundleKind::kXapk,
         {{"a.apk", 1}},
         R"({"split_apks":[{"file":"b.apk","id":"base"}]})",
         BundleProblem::kUnreadable},
        {BundleKind::kXapk,
         {{"a.apk", 1}},
         R"({"split_apks":[{"file":"../a.apk","id":"base"}]})",
         BundleProblem::kUnsafeName},
        {BundleKind::kXapk,
         {{"a.apk", 1}, {"main.obb", 1}},
         R"({"package_name":"com.a.b")" + obb + R"(Android/obb/com.a.b/../../../x"}]})",
         BundleProblem::kUnsafeName},
        {BundleKind::kXapk,
         {{"a.apk", 1}, {"main.obb", 1}},
         R"({"package_name":"com.a.b")" + obb + R"(Android/obb/com.other/main.obb"}]})",
         BundleProblem::kUnsafeName},
        {BundleKind::kXapk,
         {{"a.apk", 1}, {"main.obb", 1}},
         R"({"package_name":"a;rm")" + obb + R"(Android/obb/a;rm/main.obb"}]})",
         BundleProblem::kUnsafeName},
        // Zip bombs: 2 MiB that inflate to 2 GiB, an OBB likewise, and more than any
        // real APK even at an honest ratio.
        {BundleKind::kApks,
         {{"splits/base-master.apk", 2ull << 30, 0, 2u << 20}},
         "",
         BundleProblem::kOversized},
        {BundleKind::kXapk,
         {{"a.apk", 1}, {"main.obb", 1ull << 30, 1, 1u << 20}},
         R"({"package_name":"com.a.b")" + obb + R"(Android/obb/com.a.b/main.obb"}]})",
         BundleProblem::kOversized},
        {BundleKind::kApks,
         {{"splits/base-master.apk", 3584ull << 20, 0, 3500ull << 20}},
         "",
         BundleProblem::kOversized},
        // Within the bounds: a small file at any ratio, a large one at an APK's.
        {BundleKind::kApks,
         {{"splits/base-master.apk", 1u << 20, 0, 1},
          {"splits/base-zh.apk", 500u << 20, 1, 480u << 20}},
         "",
         BundleProblem::kNone},
        // An entry the bundle does not take out is not held to the bounds.
        {BundleKind::kApks,
         {{"splits/base-master.apk", 9}, {"notes.txt", 2ull << 30, 1, 1}},
         "",
         BundleProblem::kNone},
    };
    for (const auto& c : kCases) {
        BundleLayout layout;
        EXPECT_EQ(ReadBundleLayout(c.kind, c.entries, c.manifest, &layout), c.problem)
            << c.manifest << " " << c.entries[0].name;
    }
}

TEST(BundleLayout, UniversalOrStandalonesOnly_HaveABaseToInstall) {
    BundleLayout universal;
    ASSERT_EQ(
        ReadBundleLayout(BundleKind::kApks, {{"toc.pb", 1}, {"universal.apk", 9}}, "", &universal),
        BundleProblem::kNone);
    EXPECT_EQ(Splits(universal), (std::vector<std::string>{"universal.apk="}));
    EXPECT_FALSE(universal.standalones);

    BundleLayout standalones;
    ASSERT_EQ(ReadBundleLayout(BundleKind::kApks,
                               {{"toc.pb", 1},
                                {"standalones/standalone-armeabi_v7a_hdpi.apk", 9},
                                {"standalones/standalone-x86.apk", 8}},
                               "", &standalones),
              BundleProblem::kNone);
    EXPECT_TRUE(standalones.standalones);
    EXPECT_EQ(Splits(standalones),
              (std::vector<std::string>{"standalones/standalone-armeabi_v7a_hdpi.apk=",
                                        "standalones/standalone-x86.apk="}));
}

TEST(BundleLayout, LeavesFreeSpace_KeepsAMargin) {
    const uint64_t mib = 1u << 20;
    const struct {
        uint64_t available, bytes;
        bool fits;
    } kCases[] = {
        {10240 * mib, 1024 * mib, true},
        {kFreeSpaceMargin + 100 * mib, 100 * mib, true},
        {kFreeSpaceMargin + 100 * mib, 101 * mib, false},
        {1024 * mib, 1000 * mib, false},  // would fill the disk to 24 MiB
        {100 * mib, 0, false},
        {UINT64_MAX, UINT64_MAX - 1, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(LeavesFreeSpace(c.available, c.bytes), c.fits) << c.available << " " << c.bytes;
}

const std::vector<BundleSplit> kSplits = {
    {"b", "", 1},
    {"1", "config.arm64_v8a", 1},
    {"2", "config.armeabi_v7a", 1},
    {"3", "config.x86", 1},
    {"4", "config.mdpi", 1},
    {"5", "config.xxhdpi_v4", 1},
    {"6", "config.xhdpi", 1},
    {"7", "config.zh", 1},
    {"8", "config.en", 1},
    {"9", "feature", 1},
    {"10", "feature.config.armeabi_v7a", 1},
    {"11", "feature.config.hdpi", 1},
};

TEST(SplitChoice, KeepsWhatThePhoneUses) {
    const struct {
        PhoneTraits phone;
        std::vector<std::string> chosen;
    } kCases[] = {
        // A current phone: its first ABI, the nearest density (440 -> xxhdpi), every language.
        {{{"arm64_v8a", "armeabi_v7a", "armeabi"}, 440},
         {"base", "config.arm64_v8a", "config.xxhdpi_v4", "config.zh", "config.en", "feature",
          "feature.config.armeabi_v7a", "feature.config.hdpi"}},
        // 400 lies between xhdpi (320) and xxhdpi (480): a tie goes to the higher one.
        {{{"armeabi_v7a"}, 400},
         {"base", "config.armeabi_v7a", "config.xxhdpi_v4", "config.zh", "config.en", "feature",
          "feature.config.armeabi_v7a", "feature.config.hdpi"}},
        {{{"x86_64", "x86"}, 160},
         {"base", "config.x86", "config.mdpi", "config.zh", "config.en", "feature",
          "feature.config.hdpi"}},
        // Nothing known: the package manager picks among all.
        {{{}, 0},
         {"base", "config.arm64_v8a", "config.armeabi_v7a", "config.x86", "config.mdpi",
          "config.xxhdpi_v4", "config.xhdpi", "config.zh", "config.en", "feature",
          "feature.config.armeabi_v7a", "feature.config.hdpi"}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Names(ChooseSplits(kSplits, c.phone)), c.chosen)
            << c.phone.density << " " << c.phone.abis.size();
    }
}

TEST(SplitChoice, ChooseApks_NoModuleMayLackCodeForThePhonesProcessor) {
    BundleLayout layout;
    layout.splits = kSplits;
    const struct {
        PhoneTraits phone;
        bool fits;
    } kCases[] = {
        {{{"arm64_v8a", "armeabi_v7a"}, 440}, true},
        {{{}, 0}, true},  // unknown: the package manager decides
        {{{"mips"}, 160}, false},
        // The base has x86 code, the feature only ARM code.
        {{{"x86_64", "x86"}, 160}, false},
    };
    for (const auto& c : kCases) {
        std::vector<BundleSplit> apks;
        EXPECT_EQ(ChooseApks(layout, c.phone, &apks), c.fits) << c.phone.abis.size();
        EXPECT_EQ(apks.empty(), !c.fits);
    }
}

TEST(SplitChoice, ChooseApks_OneStandaloneForThePhone) {
    BundleLayout layout;
    layout.standalones = true;
    for (const char* name :
         {"standalone-armeabi_v7a_hdpi.apk", "standalone-armeabi_v7a_xxhdpi.apk",
          "standalone-arm64_v8a_xxhdpi.apk", "standalone-x86_64.apk", "standalone-x86.apk"})
        layout.splits.push_back({std::string("standalones/") + name, "", 1});
    const struct {
        PhoneTraits phone;
        const char* chosen;  // null: none fits
    } kCases[] = {
        {{{"arm64_v8a", "armeabi_v7a"}, 440}, "standalones/standalone-arm64_v8a_xxhdpi.apk"},
        {{{"armeabi_v7a", "armeabi"}, 240}, "standalones/standalone-armeabi_v7a_hdpi.apk"},
        {{{"armeabi_v7a"}, 480}, "standalones/standalone-armeabi_v7a_xxhdpi.apk"},
        {{{"x86"}, 320}, "standalones/standalone-x86.apk"},
        {{{}, 0}, "standalones/standalone-armeabi_v7a_hdpi.apk"},
        {{{"mips"}, 160}, nullptr},
    };
    for (const auto& c : kCases) {
        std::vector<BundleSplit> apks;
        const bool fits = ChooseApks(layout, c.phone, &apks);
        ASSERT_EQ(fits, c.chosen != nullptr) << c.phone.abis.size();
        if (!fits) continue;
        ASSERT_EQ(apks.size(), 1u);
        EXPECT_EQ(apks[0].entry, c.chosen);
    }
}

TEST(SplitChoice, ReadPhoneTraits_FromGetpropReplies) {
    PhoneTraits modern = ReadPhoneTraits("arm64-v8a,armeabi-v7a,armeabi\n", "", "440\n");
    EXPECT_EQ(modern.abis, (std::vector<std::string>{"arm64_v8a", "armeabi_v7a", "armeabi"}));
    EXPECT_EQ(modern.density, 440);
    // Before Android 5: no list, one ABI; CR LF from an old shell.
    PhoneTraits old = ReadPhoneTraits("\r\n", "armeabi-v7a\r\n", "240\r\n");
    EXPECT_EQ(old.abis, (std::vector<std::string>{"armeabi_v7a"}));
    EXPECT_EQ(old.density, 240);
    PhoneTraits none = ReadPhoneTraits("", "/system/bin/sh: getprop: not found\n", "abc\n");
    EXPECT_TRUE(none.abis.empty());
    EXPECT_EQ(none.density, 0);
}

TEST(JsonValue, Parse_ValuesEscapesAndFaults) {
    JsonValue value;
    ASSERT_TRUE(
        ParseJson("\xEF\xBB\xBF{\"a\": [1, -2.5e3, true, false, null],"
                  " \"s\": \"x\\\"\\u4e2d\\ud83d\\ude00\", \"o\": {}}",
                  &value));
    EXPECT_EQ(value["a"].items.size(), 5u);
    EXPECT_EQ(value["a"].items[1].Scalar(), "-2.5e3");
    EXPECT_TRUE(value["a"].items[2].boolean);
    EXPECT_FALSE(value["a"].items[3].boolean);
    EXPECT_EQ(value["s"].Scalar(), "x\"\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(value["missing"]["deeper"].Scalar(), "");
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "\"open", "{} x", "{\"a\" 1}"})
        EXPECT_FALSE(ParseJson(bad, &value)) << bad;
    EXPECT_FALSE(ParseJson(std::string(100, '[') + std::string(100, ']'), &value));
}

}  // namespace
