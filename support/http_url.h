// URL pieces for the HTTP client: splitting a URL into what WinINet's connect and
// open-request calls take, and percent-encoding of query values.
#pragma once
#include <string>

struct HttpUrl {
    std::string service;  // "http" or "https"
    std::string host;
    std::string object;  // path and query string; "/" when the URL has none
    unsigned port = 0;   // from the URL, else 80 for http and 443 for https
};

// Splits "service://host[:port][/object]". False for other services, user names in
// the URL, an empty host or a port outside 1..65535.
bool SplitUrl(const std::string& url, HttpUrl* parts);

// Every byte except the unreserved characters (letters, digits, "-._~") as %XX, so a
// value cannot end the request line or start another query key.
std::string PercentEncode(const std::string& value);

// True for "host" or "host:port": letters, digits, '.' and '-' (beginning with a
// letter or digit) and an optional port in 1..65535.
bool IsHostAndPort(const std::string& text);
