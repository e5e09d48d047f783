#include "network_address.h"

#include <gtest/gtest.h>

TEST(NetworkAddress, TypedAddressesAreReadOrRefusedWithTheirReason) {
    struct Case {
        const char* typed;
        int defaultPort;
        AddressError error;
        const char* server;  // Text() when read
    };
    const Case cases[] = {
        {"192.168.1.5", 5555, AddressError::kNone, "192.168.1.5:5555"},
        {"  192.168.1.5:40123 ", 5555, AddressError::kNone, "192.168.1.5:40123"},
        {"phone.lan:5556", 5555, AddressError::kNone, "phone.lan:5556"},
        {"[fe80::1]:5555", 5555, AddressError::kNone, "[fe80::1]:5555"},
        {"[fe80::1]", 5555, AddressError::kNone, "[fe80::1]:5555"},
        {"", 5555, AddressError::kEmpty, ""},
        {"   ", 5555, AddressError::kEmpty, ""},
        {"192.168.1.5:", 5555, AddressError::kMalformed, ""},
        {":5555", 5555, AddressError::kMalformed, ""},
        {"192.168.1.256", 5555, AddressError::kMalformed, ""},
        {"192.168.1", 5555, AddressError::kMalformed, ""},
        {"fe80::1", 5555, AddressError::kMalformed, ""},  // bare IPv6: port unclear
        {"[fe80::1", 5555, AddressError::kMalformed, ""},
        {"192.168.1.5:55a", 5555, AddressError::kMalformed, ""},
        {"192.168.1.5 5555", 5555, AddressError::kMalformed, ""},
        {"host:connect:x", 5555, AddressError::kMalformed, ""},  // would change the request
        {"手机:5555", 5555, AddressError::kMalformed, ""},
        {"192.168.1.5:0", 5555, AddressError::kPortOutOfRange, ""},
        {"192.168.1.5:65536", 5555, AddressError::kPortOutOfRange, ""},
        {"192.168.1.5:99999999999", 5555, AddressError::kPortOutOfRange, ""},
        {"192.168.1.5", 0, AddressError::kMalformed, ""},  // pairing: port required
        {"192.168.1.5:37099", 0, AddressError::kNone, "192.168.1.5:37099"},
    };
    for (const Case& c : cases) {
        NetworkAddress address;
        EXPECT_EQ(ParseNetworkAddress(c.typed, c.defaultPort, &address), c.error) << c.typed;
        if (c.error == AddressError::kNone) {
            EXPECT_EQ(address.Text(), c.server) << c.typed;
        }
    }
}

TEST(NetworkAddress, PairingCodeIsSixDigitsAndRequestsAreFramedAsTheServerTakesThem) {
    EXPECT_TRUE(IsPairingCode("012345"));
    for (const char* bad : {"", "12345", "1234567", "12 456", "12345a", "１２３４５６"})
        EXPECT_FALSE(IsPairingCode(bad)) << bad;

    NetworkAddress address{"10.0.0.7", 37099};
    EXPECT_EQ(ConnectService(address), "host:connect:10.0.0.7:37099");
    EXPECT_EQ(DisconnectService(address), "host:disconnect:10.0.0.7:37099");
    EXPECT_EQ(PairService(address, "482913"), "host:pair:482913:10.0.0.7:37099");
}

TEST(NetworkAddress, ServerAnswersAreToldApart) {
    struct Case {
        const char* answer;
        NetworkReply reply;
    };
    const Case cases[] = {
        {"connected to 10.0.0.7:5555", NetworkReply::kConnected},
        {"already connected to 10.0.0.7:5555", NetworkReply::kAlreadyConnected},
        {"disconnected 10.0.0.7:5555", NetworkReply::kDisconnected},
        {"Successfully paired to 10.0.0.7:37099 [guid=adb-1A2B-xyz]", NetworkReply::kPaired},
        {"failed to connect to '10.0.0.7:5555': Connection refused", NetworkReply::kRefused},
        {"cannot connect to 10.0.0.7:5555: No connection could be made because the target "
         "machine actively refused it. (10061)",
         NetworkReply::kRefused},
        {"cannot connect to 10.0.0.9:5555: A connection attempt failed because the connected "
         "party did not properly respond after a period of time (10060)",
         NetworkReply::kUnreachable},
        {"failed to connect to 10.0.0.9:5555: Connection timed out", NetworkReply::kUnreachable},
        {"unable to connect to 10.9.9.9:5555: No route to host", NetworkReply::kUnreachable},
        {"failed to resolve host: 'phone.lan': Name or service not known",
         NetworkReply::kUnknownHost},
        {"failed to authenticate to 10.0.0.7:5555", NetworkReply::kUnauthorized},
        {"no such device '10.0.0.7:5555'", NetworkReply::kNotConnected},
        {"Failed: Wrong password or connection was dropped.", NetworkReply::kWrongCode},
        {"unknown host service", NetworkReply::kUnsupported},
        {"Failed: Unable to start pairing client.", NetworkReply::kOther},
        {"", NetworkReply::kOther},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyNetworkReply(c.answer), c.reply) << c.answer;
}
