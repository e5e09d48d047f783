#include "phone_tips.h"

const char kConfirmOnPhoneTip[] = "正在等待手机确认，请在手机屏幕上点“继续安装”或“允许”";

std::string PortTakenTip(int port, const std::string& image, unsigned long pid) {
    const std::string head = "ADB端口" + std::to_string(port) + "被其他程序";
    if (image.empty() || pid == 0) return head + "占用，请关闭其他手机助手后重试";
    return head + "(" + image + "，进程号" + std::to_string(pid) + ")占用，请关闭该程序后重试";
}

const char* PhoneTroubleTip(PhoneTrouble trouble) {
    switch (trouble) {
        case PhoneTrouble::kNone:
            return nullptr;
        case PhoneTrouble::kNoPhone:
            return "没找到设备，请连接手机并打开USB调试";
        case PhoneTrouble::kUnauthorized:
            // Without "always allow" the prompt comes back at every connection.
            return "请在手机上允许USB调试：点“允许”，并勾选“始终允许”";
        case PhoneTrouble::kOffline:
            return "手机连接异常(离线)，请拔下数据线后重新插入";
        case PhoneTrouble::kNoPermissions:
            return "电脑无权访问手机，请重新插拔数据线或重装手机驱动";
    }
    return nullptr;
}
