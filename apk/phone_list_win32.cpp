#include <windows.h>

#include "apk_info.h"
#include "install_remedy.h"
#include "phone_replies.h"
#include "text_codec.h"
#include "timeline.h"

namespace {

const char kModelRequest[] = "shell:getprop ro.product.model";

// Holds `lock` for one operation when the 1 ms try succeeds.
class PhoneListLock {
public:
    explicit PhoneListLock(ApkInfo& info) : info_(info), held_(info.TryTakeLock()) {}
    ~PhoneListLock() {
        if (held_) info_.ReleaseLock();
    }
    PhoneListLock(const PhoneListLock&) = delete;
    PhoneListLock& operator=(const PhoneListLock&) = delete;
    bool held() const { return held_; }

private:
    ApkInfo& info_;
    bool held_;
};

}  // namespace

bool ApkInfo::TryTakeLock() {
    // Only a timeout means busy; any other outcome counts as taken.
    if (WaitForSingleObject(lock.Get(), 1) == WAIT_TIMEOUT) return false;
    ResetEvent(lock.Get());
    return true;
}

void ApkInfo::ReleaseLock() { SetEvent(lock.Get()); }

std::string ApkInfo::AdbShell(const std::string& serial, const std::string& service) {
    std::lock_guard<std::mutex> one(adbMutex_);
    return ShellBeside(serial, service, CommandTime::kQuery);
}

void ApkInfo::AdbCleanUp(const std::string& serial, const std::string& service) {
    std::lock_guard<std::mutex> one(adbMutex_);
    ShellBeside(serial, service, CommandTime::kCleanup);
}

std::string ApkInfo::AdbInstall(const std::string& serial, const std::string& localPath,
                                bool internal, const PushProgress& progress) {
    std::lock_guard<std::mutex> one(adbMutex_);
    return adb.Install(serial, localPath, internal, progress);
}

std::string ApkInfo::AdbInstallSession(const std::string& serial,
                                       const std::vector<SessionApk>& apks, bool internal,
                                       const PushProgress& progress,
                                       const std::function<void()>& beforeCommit) {
    std::lock_guard<std::mutex> one(adbMutex_);
    return adb.InstallSession(serial, apks, internal, progress, beforeCommit);
}

bool ApkInfo::AdbPushFile(const std::string& serial, const std::string& localPath,
                          const std::string& phonePath, const PushProgress& progress) {
    std::lock_guard<std::mutex> one(adbMutex_);
    return adb.PushFile(serial, localPath, phonePath, progress);
}

std::vector<DeviceEntry> ApkInfo::AdbListDevices() {
    std::lock_guard<std::mutex> one(adbMutex_);
    TimelineMark("> devices");
    std::vector<DeviceEntry> devices = adb.ListDevices();
    TimelineMark("< devices");
    return devices;
}

void ApkInfo::ClearPhones() {
    std::lock_guard<std::mutex> list(phonesMutex_);
    currentPhone.reset();
    phones.clear();
}

void ApkInfo::AppendPhone(const std::shared_ptr<PhoneEntry>& entry) {
    std::lock_guard<std::mutex> list(phonesMutex_);
    phones.push_back(entry);
}

PhoneList ApkInfo::CopyPhones() const {
    std::lock_guard<std::mutex> list(phonesMutex_);
    return phones;
}

bool ApkInfo::TryListSerials(std::vector<std::string>* serials) {
    std::unique_lock<std::mutex> one(adbMutex_, std::try_to_lock);
    if (!one.owns_lock()) return false;
    serials->clear();
    for (const DeviceEntry& device : adb.ListDevices()) serials->push_back(device.serial);
    return true;
}

bool ApkInfo::ServerAnswered() {
    std::lock_guard<std::mutex> one(adbMutex_);
    return adb.ServerAnswered();
}

PortHolder ApkInfo::FindPortHolder() {
    std::lock_guard<std::mutex> one(adbMutex_);
    return FindForeignPortHolder();
}

void ApkInfo::OnInstallWaits(std::function<void()> late) {
    std::lock_guard<std::mutex> one(adbMutex_);
    adb.onInstallWaits = std::move(late);
}

std::vector<DeviceState> ApkInfo::LastDeviceStates() {
    std::lock_guard<std::mutex> one(adbMutex_);
    return adb.LastStates();
}

bool ApkInfo::RefreshPhones() {
    PhoneListLock held(*this);
    if (!held.held()) return true;
    ClearPhones();
    std::vector<DeviceEntry> devices = AdbListDevices();
    KeepProfilesOf(devices);
    if (devices.empty()) return false;
    for (const DeviceEntry& device : devices) {
        auto entry = std::make_shared<PhoneEntry>();
        entry->serial = device.serial;
        entry->model = AdbShell(entry->serial, kModelRequest);
        AppendPhone(entry);
    }
    return true;
}

bool ApkInfo::SelectPhone(unsigned index) {
    PhoneListLock held(*this);
    if (!held.held()) return false;
    if (index >= phones.size()) return false;
    currentPhone = phones[index];
    return true;
}

std::string ApkInfo::CurrentSerial() {
    PhoneListLock held(*this);
    if (!held.held() || !currentPhone) return "";
    return currentPhone->serial;
}

std::string ApkInfo::CurrentModel() {
    PhoneListLock held(*this);
    if (!held.held() || !currentPhone) return "";
    return currentPhone->model;
}

void ApkInfo::QueryInstalledState() {
    // The name comes from the file; only a well-formed one may reach the phone's shell.
    if (!IsValidPackageName(packageName)) {
        installState = apkPath.empty() ? kStateUnknown : kStateNotInstalled;
        return;
    }
    const std::string serial = CurrentSerial();
    std::string reply;
    {
        std::lock_guard<std::mutex> one(adbMutex_);
        // The reading may ask before the phone search does: the server is then made
        // sure of here (started when none runs). When none answered, asking would only
        // wait out the limits again (a program that holds the port and never answers
        // holds us a minute).
        if (!adb.ServerChecked()) adb.EnsureServer();
        if (adb.ServerAnswered())
            reply = ShellBeside(serial, InstalledVersionRequest(packageName), CommandTime::kQuery);
    }
    if (!reply.empty()) reply = Utf8ToAnsi(reply.data(), reply.size());
    installState = InstalledStateFromReply(reply, versionCode, !apkPath.empty());
}

std::string ApkInfo::ShellBeside(const std::string& serial, const std::string& service,
                                 CommandTime time) {
    TimelineMark(("> " + service).c_str());
    std::string reply = adb.Shell(serial, service, time);
    TimelineMark(("< " + service).c_str());
    return reply;
}

void ApkInfo::SetInstallOptions(const InstallOptions& options) {
    std::lock_guard<std::mutex> one(adbMutex_);
    adb.SetInstallOptions(options);
}

bool ApkInfo::UninstallFromPhone(const std::string& serial) {
    // The name comes from the file; only a well-formed one may reach the phone's shell.
    if (!IsValidPackageName(packageName)) return false;
    std::lock_guard<std::mutex> one(adbMutex_);
    TimelineMark(("> " + UninstallRequest(packageName)).c_str());
    return adb.UninstallPackage(serial, packageName);
}

int ApkInfo::PhoneSdk(const std::string& serial) {
    return ReadSdkLevel(AdbShell(serial, kSdkLevelRequest));
}
