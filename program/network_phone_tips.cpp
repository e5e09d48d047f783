#include "network_phone_tips.h"

const char kPairingCodeTip[] = "配对码应为手机上显示的6位数字";
const char kNetworkNoServerTip[] = "无法连接ADB服务，也无法启动它";

namespace {

const char kPairingAddressTip[] =
    "配对请填写手机“使用配对码配对设备”中显示的IP地址和端口，例如 192.168.1.5:37099";

const char* AddressErrorTip(AddressError error) {
    switch (error) {
        case AddressError::kNone:
            return nullptr;
        case AddressError::kEmpty:
            return "请输入手机的IP地址，例如 192.168.1.5 或 192.168.1.5:5555";
        case AddressError::kMalformed:
            return "地址格式不对，请输入 IP地址:端口，例如 192.168.1.5:5555";
        case AddressError::kPortOutOfRange:
            return "端口应在1到65535之间";
    }
    return nullptr;
}

std::string HeadOf(NetworkRequest request) {
    switch (request) {
        case NetworkRequest::kConnect:
            return "连接失败";
        case NetworkRequest::kDisconnect:
            return "断开失败";
        case NetworkRequest::kPair:
            return "配对失败";
    }
    return "失败";
}

}  // namespace

const char* ReadPhoneAddress(std::string_view text, NetworkAddress* address) {
    return AddressErrorTip(ParseNetworkAddress(text, kDefaultPhonePort, address));
}

const char* ReadPairingAddress(std::string_view text, NetworkAddress* address) {
    const AddressError error = ParseNetworkAddress(text, 0, address);
    NetworkAddress withDefault;
    // Well formed but for its port: the pairing port is a new one each time.
    if (error == AddressError::kMalformed &&
        ParseNetworkAddress(text, kDefaultPhonePort, &withDefault) == AddressError::kNone)
        return kPairingAddressTip;
    return AddressErrorTip(error);
}

std::string NetworkAnswerTip(NetworkRequest request, NetworkReply reply, const std::string& answer,
                             const NetworkAddress& address) {
    const std::string where = address.Text();
    switch (reply) {
        case NetworkReply::kConnected:
            return "已连接到" + where + "，手机将出现在设备列表中";
        case NetworkReply::kAlreadyConnected:
            return where + "已经连接";
        case NetworkReply::kDisconnected:
            return "已断开" + where;
        case NetworkReply::kPaired:
            // The pairing port is not the debugging port: the phone shows both.
            return "已与" + where + "配对，请用手机“无线调试”页面上的IP地址和端口连接";
        case NetworkReply::kRefused:
            return HeadOf(request) + "：" + where + "拒绝连接，请在手机上打开无线调试，并核对端口";
        case NetworkReply::kUnreachable:
            return HeadOf(request) + "：" + where + "没有回应，请确认手机和电脑在同一网络";
        case NetworkReply::kUnknownHost:
            return HeadOf(request) + "：找不到" + address.host + "，请核对地址";
        case NetworkReply::kUnauthorized:
            return "已连接，但手机还没有允许这台电脑调试：请在手机上点“允许”";
        case NetworkReply::kNotConnected:
            return where + "没有连接，无需断开";
        case NetworkReply::kWrongCode:
            return "配对失败：配对码不对或连接中断，请在手机上重新获取配对码";
        case NetworkReply::kUnsupported:
            return HeadOf(request) + "：电脑上的ADB服务版本太旧，不支持这项操作";
        case NetworkReply::kOther:
            break;
    }
    if (answer.empty()) return HeadOf(request) + "：ADB服务没有回答";
    return HeadOf(request) + "：" + answer;
}

const char* ReadNetworkPhoneForm(std::string_view address, std::string_view code,
                                 NetworkPhoneForm* form) {
    while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
    while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
    const bool pair = !code.empty();
    const char* wrong = pair ? ReadPairingAddress(address, &form->address)
                             : ReadPhoneAddress(address, &form->address);
    if (wrong) return wrong;
    if (pair && !IsPairingCode(code)) return kPairingCodeTip;
    form->request = pair ? NetworkRequest::kPair : NetworkRequest::kConnect;
    form->code = std::string(code);
    return nullptr;
}
