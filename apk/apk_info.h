// ApkInfo: what the last reading of an APK found (through aapt.exe), the permission
// catalogue, the attached phones and the one AdbHelper every phone exchange goes
// through. The main window owns the only instance. Narrow text is the ANSI code page.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adb_helper.h"
#include "permission_catalogue.h"
#include "phone_list.h"
#include "phone_replies.h"
#include "win32_handle.h"

class ApkInfo {
public:
    ApkInfo();
    ApkInfo(const ApkInfo&) = delete;
    ApkInfo& operator=(const ApkInfo&) = delete;

    // Reading one APK (apk_info_win32.cpp).
    void ReadBadging();
    void ExtractIcon(const std::string& destinationPath);
    std::string BuildBadgingCommand() const;
    std::string Utf8ToAnsi(const char* bytes, size_t length) const;

    // The catalogue; the constructor calls both, general table first.
    void LoadAllPermissions();
    void LoadRiskyPermissions();

    // Phones (phone_list_win32.cpp). Operations that take `lock` try for 1 ms and
    // give up with their busy result: true, false, false, "", "".
    bool RefreshPhones();
    void ClearPhones();  // the caller holds `lock`
    PhoneList CopyPhones() const;
    bool SelectPhone(unsigned index);
    std::string CurrentSerial();
    std::string CurrentModel();
    void QueryInstalledState();
    // `progress` hears the push of the APK (bytes sent, size), on the calling thread.
    int InstallWithLocation(bool toSdCard, const std::string& serial,
                            const PushProgress& progress = nullptr);

    // `lock` as the main window takes it: false when busy after 1 ms.
    bool TryTakeLock();
    void ReleaseLock();

    PermissionTable allPermissions;
    PermissionTable riskyPermissions;
    std::string toolPath;
    std::string apkPath;
    std::string label;
    std::string packageName;
    std::string versionName;
    std::string versionCode;
    std::string sdkText;
    std::string sizeText;
    std::string permissionText;
    std::string riskyPermissionText;
    std::string iconPath;
    int installState = kStateUnknown;
    PhoneList phones;
    std::shared_ptr<PhoneEntry> currentPhone;
    Win32Handle lock;  // auto-reset event, signalled when free
    // Reached only through the operations above, which keep its calls from overlapping.
    AdbHelper adb;

private:
    // Every call into `adb` goes through these, one at a time: the device link keeps
    // process-wide state (transport serial, push buffers) that calls must not share.
    std::string AdbShell(const std::string& serial, const std::string& service);
    std::string AdbInstall(const std::string& serial, const std::string& localPath, bool internal,
                           const PushProgress& progress);
    std::vector<DeviceEntry> AdbListDevices();

    void ClearReading();
    void ReadSizeText();
    void AppendPhone(const std::shared_ptr<PhoneEntry>& entry);

    std::mutex adbMutex_;
    // Guards the vector itself so CopyPhones can copy it without `lock`, never
    // waiting on a phone; held only for the copy or one change.
    mutable std::mutex phonesMutex_;
};
