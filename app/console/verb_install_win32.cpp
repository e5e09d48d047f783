// quomapk install: the window's install on one phone, or on every listed phone.
#include <string>
#include <vector>

#include "apk_info.h"
#include "console_phones_win32.h"
#include "console_status.h"
#include "console_system_win32.h"
#include "console_verbs.h"
#include "install_remedies.h"
#include "outcome_tips.h"
#include "phone_tips.h"
#include "precheck_tips.h"
#include "push_meter_win32.h"

namespace {

const char kInstallingTip[] = "正在安装软件...";

// The option that allows what a refusal offers, when it was not given.
const char* RemedyOptionHint(Remedy remedy) {
    switch (remedy) {
        case Remedy::kReinstall:
            return "加 --reinstall 可先卸载手机上的此软件再安装（此软件在手机上的数据将被删除）";
        case Remedy::kDowngrade:
            return "加 --downgrade 可降级安装";
        case Remedy::kAllowLowTarget:
            return "加 --allow-low-target 可解除Android 14对旧版软件的限制";
        default:
            return nullptr;
    }
}

// The phones to install on, by position in the list; empty after saying why not.
std::vector<size_t> PickPhones(const ConsoleCommand& command, const PhoneList& phones,
                               const std::vector<DeviceState>& states, ConsoleOutput& output) {
    std::vector<size_t> picked;
    if (phones.empty()) {
        output.Err(std::string(PhoneTroubleTip(TroubleOf(states))) + "\n");
        return picked;
    }
    if (command.all) {
        for (size_t i = 0; i < phones.size(); ++i) picked.push_back(i);
        return picked;
    }
    if (!command.serial.empty()) {
        for (size_t i = 0; i < phones.size(); ++i) {
            if (phones[i]->serial == command.serial) picked.push_back(i);
        }
        if (picked.empty()) {
            output.Err("设备列表中没有 " + command.serial + "，已连接的手机：\n" +
                       PhoneLines(phones));
        }
        return picked;
    }
    // With several phones the window shows which one is chosen; a script cannot
    // see that, so it must say which (or all).
    if (phones.size() > 1) {
        output.Err("连接了多台手机，请用 --serial 指定一台，或用 --all 安装到每一台：\n" +
                   PhoneLines(phones));
        return picked;
    }
    picked.push_back(0);
    return picked;
}

}  // namespace

int RunInstall(const ConsoleCommand& command, ConsoleOutput& output) {
    const std::string& apk = command.operands[0];
    if (!FileReadable(apk)) {
        output.Err("找不到文件，或无法读取：" + apk + "\n");
        return kStatusFailed;
    }
    if (!ServerReady(output)) return kStatusNoPhone;

    ApkInfo info;
    // The file is installed from where it lies: unlike the window, no copy is made.
    info.apkPath = apk;
    // aapt reads each APK of a bundle before it goes, to refuse a mixed bundle.
    info.toolPath = command.aaptPath.empty() ? ProgramFolder() + "aapt.exe" : command.aaptPath;
    // The checks before sending use what aapt reads (system levels, native code), and
    // uninstalling needs the package's name.
    info.ReadBadging();
    info.RefreshPhones();
    const PhoneList phones = info.CopyPhones();
    const std::vector<size_t> picked =
        PickPhones(command, phones, info.LastDeviceStates(), output);
    if (picked.empty()) return kStatusNoPhone;

    // Said on its own line: the push meter has ended its own by then.
    info.OnInstallWaits([&output] { output.Err(std::string(kConfirmOnPhoneTip) + "\n"); });
    RemedyRun run;
    run.allowed.reinstall = command.reinstall;
    run.allowed.downgrade = command.downgrade;
    run.allowed.lowTarget = command.lowTarget;
    int status = kStatusOk;
    for (size_t index : picked) {
        const PhoneEntry& phone = *phones[index];
        output.Err(std::string(kInstallingTip) + " " + PhoneName(phone) + "\n");
        int outcome = 0;
        Remedy offered = Remedy::kNone;
        bool asTestBuild = false;
        run.trying = [&output, &asTestBuild](Remedy remedy) {
            asTestBuild = asTestBuild || remedy == Remedy::kTestBuild;
            output.Err(std::string(RemedyNotice(remedy)) + "\n");
        };
        {
            PushMeter meter(output);
            outcome = InstallWithRemedies(
                info, command.sdCard, phone.serial,
                [&meter](uint64_t sent, uint64_t total) { meter.Show(sent, total); }, run,
                &offered);
        }
        const std::string sentence = outcome == 1 && asTestBuild
                                         ? std::string(kInstalledAsTestBuildTip)
                                         : InstallOutcomeSentence(outcome, info.LastCheck());
        output.Out(PhoneName(phone) + "：" + sentence + "\n");
        const char* hint = Allows(run.allowed, offered) ? nullptr : RemedyOptionHint(offered);
        if (hint) output.Err(std::string(hint) + "\n");
        // The first failure decides the exit status; --all still goes on to the rest.
        if (status == kStatusOk) status = InstallExitStatus(outcome);
    }
    return status;
}
