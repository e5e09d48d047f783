// What the user reads about phones on the network: a typed address or code that
// cannot be used (nothing is sent then), and the server's answer in Chinese. One
// table for the window and quomapk. No operating system needed.
#pragma once
#include <string>

#include "network_address.h"

enum class NetworkRequest { kConnect, kDisconnect, kPair };

// Read a typed address: nullptr when it can be sent, else the sentence that says what
// to mend. A phone's debugging port defaults to 5555; a pairing port must be given.
const char* ReadPhoneAddress(std::string_view text, NetworkAddress* address);
const char* ReadPairingAddress(std::string_view text, NetworkAddress* address);
extern const char kPairingCodeTip[];
// Said when no server answers, and none could be started.
extern const char kNetworkNoServerTip[];

// The server's answer to `request` for `address`. Answers it words in no known way
// are shown as they came, after a Chinese head.
std::string NetworkAnswerTip(NetworkRequest request, NetworkReply reply, const std::string& answer,
                             const NetworkAddress& address);

// What the window's form asks for: an address to connect, or, with a code, a pairing.
struct NetworkPhoneForm {
    NetworkRequest request = NetworkRequest::kConnect;
    NetworkAddress address;
    std::string code;
};

// Reads the form's two fields (the code may be empty). Returns nullptr when they make
// a request, else the sentence that says what to mend; then nothing is to be sent.
const char* ReadNetworkPhoneForm(std::string_view address, std::string_view code,
                                 NetworkPhoneForm* form);
