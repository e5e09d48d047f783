// The portable half of the usage count: machine id from ipconfig texts, the
// endpoint setting, percent-encoding, URL building and splitting, version text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "http_url.h"
#include "machine_id.h"
#include "test_env.h"
#include "usage_query.h"

namespace {

// Fixtures are read from the source tree in binary mode, so their CR LF line ends are kept.
std::string Fixture(const std::string& name) {
    std::ifstream in(testenv::SourcePath("tests/usage/fixtures/" + name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The expected id is a leading F followed by the adapter's address with each dash written as E, as
// the test at the end of the next case shows for 00-1A-2B-3C-4D-5E.
TEST(MachineId, TakesFirstPhysicalAddress_RecordedIpconfig) {
    // The first of three adapters; the Wi-Fi and tunnel addresses come later.
    EXPECT_EQ(MachineIdFromIpconfig(Fixture("ipconfig_windows7_en.txt"), 0),
              "F00E1AE2BE3CE4DE5E");
}

TEST(MachineId, FallsBackToTickCount_NoPhysicalAddress) {
    struct Case {
        const char* what;
        std::string text;
        uint32_t tick;
        const char* id;
    };
    // The tick fallback is the tick count in uppercase hex, padded with zeros to 12 digits: 123456
    // is 0x1E240, which gives 00000001E240.
    const Case cases[] = {
        // Chinese ipconfig says "物理地址"; Wine's English one says "Physical address".
        {"Chinese ipconfig", Fixture("ipconfig_wine_zh_CN.txt"), 123456, "00000001E240"},
        {"lower-case label", Fixture("ipconfig_wine_en.txt"), 0xFFFFFFFF, "0000FFFFFFFF"},
        {"empty text", "", 0, "000000000000"},
        {"label without colon", "   Physical Address. . . . . \r\n", 0xABC, "000000000ABC"},
        // The colon plus 20 characters is one too few: blank, address, CR.
        {"address at end", "Physical Address: 00-1A-2B-3C-4D-5E\r", 1, "000000000001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MachineIdFromIpconfig(c.text, c.tick), c.id) << c.what;
    }
    // One character more and the address is taken.
    EXPECT_EQ(MachineIdFromIpconfig("Physical Address: 00-1A-2B-3C-4D-5E\r\n", 1),
              "F00E1AE2BE3CE4DE5E");
}

TEST(UsageHost, EnvironmentOverridesDefault_OnlyValidHosts) {
    struct Case {
        const char* environment;
        const char* builtIn;
        const char* host;
    };
    // A non-empty environment value wins over the built-in host, an empty one falls back to it,
    // and an invalid host in either place yields an empty result with no fallback.
    const Case cases[] = {
        {nullptr, "", ""},  // nothing configured: no report
        {nullptr, "count.example.com", "count.example.com"},
        {"", "count.example.com", "count.example.com"},
        {"127.0.0.1:8080", "count.example.com", "127.0.0.1:8080"},
        {"stats.example.org", "", "stats.example.org"},
        // Anything that would change the URL's shape is no host: nothing is sent.
        {"evil.example/x?y=", "count.example.com", ""},
        {"a b", "", ""},
        {"host:0", "", ""},
        {"host:65536", "", ""},
        {"host:80x", "", ""},
        {"user@host", "", ""},
        {"-host", "", ""},
        {nullptr, "bad host", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UsageHostSetting(c.environment, c.builtIn), c.host)
            << (c.environment ? c.environment : "(unset)") << " / " << c.builtIn;
    }
}

TEST(PercentEncode, KeepsUnreserved_EncodesEverythingElse) {
    // Only letters, digits and -._~ stay as they are; every other byte becomes % and two uppercase
    // hex digits, including bytes above 0x7F.
    const std::pair<std::string, std::string> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"Redmi Note 8\r\n", "Redmi%20Note%208%0D%0A"},
        {"a&b=c?d#e%f+g/h:i", "a%26b%3Dc%3Fd%23e%25f%2Bg%2Fh%3Ai"},
        {"\xC8\xFD\xD0\xC7", "%C8%FD%D0%C7"},  // GBK bytes of a model name
        {std::string("a\0b", 3), "a%00b"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PercentEncode(c.first), c.second) << c.first;
}

TEST(UsageUrl, CarriesEncodedValues_EmptyPhoneKeepsKey) {
    EXPECT_EQ(BuildUsageUrl("count.example.com", "F00E1AE2BE3CE4DE5E", "Redmi Note 8\r\n",
                            "1.0.1.1"),
              "http://count.example.com/count.php?module=installapk&id=F00E1AE2BE3CE4DE5E"
              "&phone=Redmi%20Note%208%0D%0A&toolversion=1.0.1.1");
    // An empty phone or version still writes its key, and the order stays module, id, phone,
    // toolversion.
    EXPECT_EQ(BuildUsageUrl("127.0.0.1:8080", "00000001E240", "", ""),
              "http://127.0.0.1:8080/count.php?module=installapk&id=00000001E240"
              "&phone=&toolversion=");
}

TEST(SplitUrl, GivesHostObjectAndPort) {
    struct Case {
        const char* url;
        const char* service;
        const char* host;
        const char* object;
        unsigned port;
    };
    // Without a port, http gives 80 and https 443; a missing path becomes "/", even in front of a
    // query, and a colon inside the query is not read as a port.
    const Case cases[] = {
        {"http://count.example.com/count.php?module=installapk&id=a:b", "http",
         "count.example.com", "/count.php?module=installapk&id=a:b", 80},
        {"http://127.0.0.1:8080/count.php", "http", "127.0.0.1", "/count.php", 8080},
        {"https://secure.example.com/c", "https", "secure.example.com", "/c", 443},
        {"https://secure.example.com:8443", "https", "secure.example.com", "/", 8443},
        {"http://h?x=1", "http", "h", "/?x=1", 80},
    };
    for (const Case& c : cases) {
        HttpUrl parts;
        ASSERT_TRUE(SplitUrl(c.url, &parts)) << c.url;
        EXPECT_EQ(parts.service, c.service) << c.url;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.object, c.object) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
    }
}

TEST(SplitUrl, RejectsOtherServicesAndBadAuthorities) {
    // Rejected: any scheme other than http and https, a missing scheme or host, an empty or
    // out-of-range port, user info, and a blank in the host.
    for (const char* url : {"ftp://h/x", "count.example.com/count.php", "http:///count.php",
                            "http://h:/x", "http://h:99999/x", "http://user:pw@h/x",
                            "http://h h/x", ""}) {
        HttpUrl parts;
        EXPECT_FALSE(SplitUrl(url, &parts)) << url;
    }
}

TEST(FileVersion, WritesFourPartsInFull) {
    // Each argument holds two 16-bit parts, high half first; 0x012C in the low half is printed as
    // 300 and 0xFFFF as 65535.
    EXPECT_EQ(FormatFileVersion(0x00010000, 0x00010001), "1.0.1.1");
    EXPECT_EQ(FormatFileVersion(0x00010000, 0x0001012C), "1.0.1.300");
    EXPECT_EQ(FormatFileVersion(0xFFFF0002, 0x00030004), "65535.2.3.4");
}

}  // namespace
