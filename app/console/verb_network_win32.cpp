// quomapk connect | disconnect | pair: phones on the network, through the server.
// A typed address or code that cannot be used is refused before anything is sent.
#include "console_phones_win32.h"
#include "console_status.h"
#include "console_verbs.h"
#include "network_phone.h"
#include "network_phone_tips.h"

namespace {

bool Succeeded(NetworkReply reply) {
    return reply == NetworkReply::kConnected || reply == NetworkReply::kAlreadyConnected ||
           reply == NetworkReply::kDisconnected || reply == NetworkReply::kPaired;
}

int Report(NetworkRequest request, const NetworkAnswer& answer, const NetworkAddress& address,
           ConsoleOutput& output) {
    if (!answer.serverAnswered) {
        output.Err(std::string(kNetworkNoServerTip) + "\n");
        return kStatusNoPhone;
    }
    const std::string sentence = NetworkAnswerTip(request, answer.reply, answer.text, address);
    if (Succeeded(answer.reply)) {
        output.Out(sentence + "\n");
        return kStatusOk;
    }
    output.Err(sentence + "\n");
    // Connected, but not yet allowed on the phone: no usable phone, as with USB.
    return answer.reply == NetworkReply::kUnauthorized ? kStatusNoPhone : kStatusFailed;
}

// True when the operand could be read; else says what to mend.
bool Usable(const char* wrong, ConsoleOutput& output) {
    if (!wrong) return true;
    output.Err(std::string("quomapk: ") + wrong + "\n");
    return false;
}

}  // namespace

int RunConnect(const ConsoleCommand& command, ConsoleOutput& output) {
    NetworkAddress address;
    if (!Usable(ReadPhoneAddress(command.operands[0], &address), output)) return kStatusUsage;
    if (!ServerReady(output)) return kStatusNoPhone;
    const bool connect = command.verb == ConsoleVerb::kConnect;
    const NetworkAnswer answer =
        connect ? ConnectNetworkPhone(address) : DisconnectNetworkPhone(address);
    return Report(connect ? NetworkRequest::kConnect : NetworkRequest::kDisconnect, answer, address,
                  output);
}

int RunPair(const ConsoleCommand& command, ConsoleOutput& output) {
    NetworkAddress address;
    if (!Usable(ReadPairingAddress(command.operands[0], &address), output)) return kStatusUsage;
    const std::string& code = command.operands[1];
    if (!Usable(IsPairingCode(code) ? nullptr : kPairingCodeTip, output)) return kStatusUsage;
    if (!ServerReady(output)) return kStatusNoPhone;
    return Report(NetworkRequest::kPair, PairNetworkPhone(address, code), address, output);
}
