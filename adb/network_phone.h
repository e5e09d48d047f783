// Connect, disconnect and pair phones on the network through the local server.
#pragma once
#include <string>

#include "network_address.h"

struct NetworkAnswer {
    bool serverAnswered = false;  // false: no server answered, none could be started
    NetworkReply reply = NetworkReply::kOther;
    std::string text;  // the server's own words (its refusal's too)
};

// How long the server may take: it tries the phone itself before it answers
// (a connect waits up to 10 s on an address that does not answer).
constexpr int kConnectAnswerLimitMs = 20000;
constexpr int kPairAnswerLimitMs = 30000;

NetworkAnswer ConnectNetworkPhone(const NetworkAddress& address);
NetworkAnswer DisconnectNetworkPhone(const NetworkAddress& address);
NetworkAnswer PairNetworkPhone(const NetworkAddress& address, const std::string& code);
