/*
 * Splits HTTP URLs into a service, host, port and object, checks host names and ports by hand, and
 * percent-encodes values. SplitUrl first fixes the default port from the service, and
 * SplitAuthority then overrides it when the URL names one. IsHostAndPort runs the same authority
 * check on its own and discards the parts.
 */
#include "http_url.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsHostName(const std::string& host) {
    if (host.empty() || !IsAlnum(host[0])) return false;
    for (char c : host) {
        if (!IsAlnum(c) && c != '.' && c != '-') return false;
    }
    return true;
}

bool ParsePort(const std::string& text, unsigned* port) {
    // At most five digits, so the running value stays at or below 99999 and cannot overflow before
    // the range check.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // For example "65536" parses but is refused here, and so is "0".
    if (value == 0 || value > 65535) return false;
    *port = value;
    return true;
}

// "host" or "host:port" into its two parts; the port stays as given when absent.
bool SplitAuthority(const std::string& authority, std::string* host, unsigned* port) {
    std::size_t colon = authority.find(':');
    *host = authority.substr(0, colon);
    // Only letters, digits, '.' and '-' pass, so "user@host" fails here; an empty authority fails
    // too.
    if (!IsHostName(*host)) return false;
    if (colon == std::string::npos) return true;
    return ParsePort(authority.substr(colon + 1), port);
}

}  // namespace

bool SplitUrl(const std::string& url, HttpUrl* parts) {
    std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return false;
    HttpUrl result;
    result.service = url.substr(0, schemeEnd);
    if (result.service == "http") {
        result.port = 80;
    } else if (result.service == "https") {
        result.port = 443;
    } else {
        return false;
    }
    std::size_t hostStart = schemeEnd + 3;
    // With no '/' or '?', hostEnd is npos, and the substr below takes the rest of the URL.
    std::size_t hostEnd = url.find_first_of("/?", hostStart);
    std::string authority = url.substr(hostStart, hostEnd - hostStart);
    if (!SplitAuthority(authority, &result.host, &result.port)) return false;
    // The object is never empty: it is "/" or begins at '/' or '?'.
    result.object = hostEnd == std::string::npos ? "/" : url.substr(hostEnd);
    if (result.object[0] == '?') result.object.insert(0, "/");
    *parts = result;
    return true;
}

std::string PercentEncode(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : value) {
        if (IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(c);
        encoded += '%';
        // High nibble, then low nibble: a blank (0x20) becomes "%20".
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 0x0F];
    }
    return encoded;
}

// The port starts at 0 only to be overwritten or ignored; just the result of the check matters.
bool IsHostAndPort(const std::string& text) {
    std::string host;
    unsigned port = 0;
    return SplitAuthority(text, &host, &port);
}
