/*
 * Asks the local ADB server to connect, disconnect or pair a phone on the network, one service
 * request per call, each with its own answer limit. AskServer needs probe_server to succeed, opens
 * the service, and reads a framed reply of at most kMaxNetworkAnswer bytes, which
 * ClassifyNetworkReply turns into a NetworkReply.
 */
#include "adb_client.h"
#include "network_phone.h"
#include "sysdeps.h"

namespace {

// Longer answers are not the server's: a stranger on its port.
constexpr int kMaxNetworkAnswer = 1024;

NetworkAnswer AskServer(const std::string& service, int answerLimitMs) {
    NetworkAnswer answer;
    if (probe_server() != 0) return answer;
    const int fd = open_service(service.c_str(), answerLimitMs);
    // -2 from open_service leaves serverAnswered false, as when the probe fails.
    if (fd == -2) return answer;
    answer.serverAnswered = true;
    // Any other negative descriptor is a refusal from the server: it counts as an answer, and its
    // error text is classified like a reply.
    if (fd < 0) {
        answer.text = last_error_text();
        answer.reply = ClassifyNetworkReply(answer.text);
        return answer;
    }
    unique_fd connection(fd);
    // A reply that cannot be read becomes empty text, which is then classified.
    answer.text = read_framed_text(fd, kMaxNetworkAnswer).value_or("");
    answer.reply = ClassifyNetworkReply(answer.text);
    return answer;
}

}  // namespace

NetworkAnswer ConnectNetworkPhone(const NetworkAddress& address) {
    return AskServer(ConnectService(address), kConnectAnswerLimitMs);
}

NetworkAnswer DisconnectNetworkPhone(const NetworkAddress& address) {
    return AskServer(DisconnectService(address), kServerAnswerLimitMs);
}

NetworkAnswer PairNetworkPhone(const NetworkAddress& address, const std::string& code) {
    return AskServer(PairService(address, code), kPairAnswerLimitMs);
}
