// Phones on the network: the address a user types, the pairing code, the
// server's requests for them and what its answers mean. No operating system needed.
#pragma once
#include <string>
#include <string_view>

// The port a phone listens on after "adb tcpip" and most wireless set-ups.
constexpr int kDefaultPhonePort = 5555;

struct NetworkAddress {
    std::string host;  // a name or an IPv4 address; an IPv6 address without brackets
    int port = 0;
    // "host:port", with brackets around an IPv6 address: the form the server takes.
    std::string Text() const;
};

enum class AddressError { kNone, kEmpty, kMalformed, kPortOutOfRange };

// Reads "HOST", "HOST:PORT" or "[IPv6]:PORT" (spaces around it ignored). Without a
// port, `defaultPort` is taken; 0 means the port must be given (pairing ports are
// random). A host with characters the server's request cannot carry is malformed.
AddressError ParseNetworkAddress(std::string_view text, int defaultPort, NetworkAddress* address);

// Exactly six digits, as the phone's pairing dialog shows.
bool IsPairingCode(std::string_view code);

std::string ConnectService(const NetworkAddress& address);
std::string DisconnectService(const NetworkAddress& address);
std::string PairService(const NetworkAddress& address, const std::string& code);

// What the server's answer to a connect, disconnect or pair request says.
enum class NetworkReply {
    kConnected,
    kAlreadyConnected,
    kDisconnected,
    kPaired,
    kRefused,       // nothing listens there: wireless debugging off, or the wrong port
    kUnreachable,   // no answer: another network, a firewall, a phone asleep
    kUnknownHost,   // the name does not resolve
    kUnauthorized,  // connected, but the phone has not allowed this computer
    kNotConnected,  // a disconnect of an address that was not connected
    kWrongCode,     // pairing refused: wrong code, or the link dropped
    kUnsupported,   // the server does not know the request (older than pairing)
    kOther,
};

NetworkReply ClassifyNetworkReply(std::string_view answer);
