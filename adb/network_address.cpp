#include "network_address.h"

#include <cctype>

#include "ascii_text.h"

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Letters, digits, dots, hyphens and underscores: a name or an IPv4 address. Anything
// else (a colon, a space, a control character) would change the server's request.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    if (host.front() == '.' || host.front() == '-') return false;
    for (char c : host) {
        const bool allowed =
            std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        if (!allowed) return false;
    }
    // Digits and dots only: then it has to be a whole IPv4 address.
    bool numeric = true;
    for (char c : host) numeric = numeric && (c == '.' || (c >= '0' && c <= '9'));
    if (!numeric) return true;
    int parts = 0;
    size_t start = 0;
    while (start <= host.size()) {
        size_t dot = host.find('.', start);
        if (dot == std::string_view::npos) dot = host.size();
        std::string_view part = host.substr(start, dot - start);
        if (!AllDigits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
        ++parts;
        start = dot + 1;
    }
    return parts == 4;
}

bool IsIpv6Text(std::string_view host) {
    if (host.size() < 2 || host.size() > 45) return false;
    for (char c : host) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return host.find(':') != std::string_view::npos;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

std::string NetworkAddress::Text() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

AddressError ParseNetworkAddress(std::string_view text, int defaultPort, NetworkAddress* address) {
    text = Trimmed(text);
    if (text.empty()) return AddressError::kEmpty;
    std::string_view host;
    std::string_view port;
    bool hasPort = false;
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return AddressError::kMalformed;
        host = text.substr(1, close - 1);
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return AddressError::kMalformed;
            port = rest.substr(1);
            hasPort = true;
        }
        if (!IsIpv6Text(host)) return AddressError::kMalformed;
    } else {
        const size_t colon = text.find(':');
        // A second colon: a bare IPv6 address, whose port cannot be told apart.
        if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos)
            return AddressError::kMalformed;
        host = text.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = text.substr(colon + 1);
            hasPort = true;
        }
        if (!IsHostName(host)) return AddressError::kMalformed;
    }
    int number = defaultPort;
    if (hasPort) {
        if (!AllDigits(port)) return AddressError::kMalformed;
        if (port.size() > 5) return AddressError::kPortOutOfRange;
        number = std::stoi(std::string(port));
    } else if (defaultPort == 0) {
        return AddressError::kMalformed;
    }
    if (number < 1 || number > 65535) return AddressError::kPortOutOfRange;
    address->host = std::string(host);
    address->port = number;
    return AddressError::kNone;
}

bool IsPairingCode(std::string_view code) { return code.size() == 6 && AllDigits(code); }

std::string ConnectService(const NetworkAddress& address) {
    return "host:connect:" + address.Text();
}

std::string DisconnectService(const NetworkAddress& address) {
    return "host:disconnect:" + address.Text();
}

std::string PairService(const NetworkAddress& address, const std::string& code) {
    return "host:pair:" + code + ":" + address.Text();
}

NetworkReply ClassifyNetworkReply(std::string_view answer) {
    const std::string text = AsciiLower(std::string(answer));
    if (Contains(text, "unknown host service")) return NetworkReply::kUnsupported;
    if (Contains(text, "authenticate") || Contains(text, "unauthorized"))
        return NetworkReply::kUnauthorized;
    if (Contains(text, "resolve")) return NetworkReply::kUnknownHost;
    if (Contains(text, "refused") || Contains(text, "10061")) return NetworkReply::kRefused;
    if (Contains(text, "timed out") || Contains(text, "10060") || Contains(text, "unreachable") ||
        Contains(text, "no route") || Contains(text, "10065") || Contains(text, "10051"))
        return NetworkReply::kUnreachable;
    if (Contains(text, "wrong password") || Contains(text, "connection was dropped"))
        return NetworkReply::kWrongCode;
    if (Contains(text, "no such device")) return NetworkReply::kNotConnected;
    if (StartsWith(text, "already connected")) return NetworkReply::kAlreadyConnected;
    if (StartsWith(text, "connected to")) return NetworkReply::kConnected;
    if (StartsWith(text, "disconnected")) return NetworkReply::kDisconnected;
    if (StartsWith(text, "successfully paired")) return NetworkReply::kPaired;
    return NetworkReply::kOther;
}
