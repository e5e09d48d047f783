// Against the real ADB server (Debian's adb), started on a private port by the
// test harness, with no device attached.
#include <gtest/gtest.h>

#include <string>

#include "adb_client.h"
#include "sysdeps.h"

// The version reply is read in two four-byte pieces. Each buffer's fifth byte stays zero, so each
// piece can be compared as a C string and parsed with base 16.
TEST(AdbClientReal, Version_ReadsFourHexDigits) {
    unique_fd fd(open_service("host:version"));
    ASSERT_TRUE(fd.ok()) << last_error_text();
    char length[5] = {}, version[5] = {};
    ASSERT_EQ(read_exact(fd.get(), length, 4), 0);
    EXPECT_STREQ(length, "0004");
    ASSERT_EQ(read_exact(fd.get(), version, 4), 0);
    EXPECT_GE(std::stoi(version, nullptr, 16), 0x1f);
}

// has_value separates a failed request from a server that lists no devices, which comes back as
// empty text.
TEST(AdbClientReal, Devices_EmptyListWithoutPhones) {
    auto text = read_device_text();
    ASSERT_TRUE(text.has_value()) << last_error_text();
    EXPECT_EQ(*text, "");
}

TEST(AdbClientReal, StartServer_ReturnsZeroWithoutConnection) {
    EXPECT_EQ(server_request("host:start-server"), 0);
    EXPECT_EQ(probe_server(), 0);
}

TEST(AdbClientReal, UnknownSerial_CarriesServersFailText) {
    // The refusal text is the server's own reply to the request below, kept for last_error_text.
    set_transport_serial("no-such-phone");
    EXPECT_EQ(server_request("shell:getprop ro.product.model"), -1);
    EXPECT_STREQ(last_error_text(), "device 'no-such-phone' not found");
}
