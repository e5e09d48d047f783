// Default-installer file association: the stored setting "bAPKInstaller", shown
// by the checkbox "CheckDefaultInstaller" and changed by a click on it.
#include "apk_association_win32.h"
#include "main_window.h"
#include "registry_key_win32.h"

namespace {

const char kSettingKey[] = "SOFTWARE\\ZRK\\quomAPKInstaller";
const char kSettingValue[] = "bAPKInstaller";

}  // namespace

void CquomApkInstallerDlg::ApplyDefaultInstallerSetting() {
    DWORD value = 1;  // missing, or not a REG_DWORD: the program is the default opener
    RegistryKey key;
    if (key.OpenOrCreate(HKEY_CURRENT_USER, kSettingKey)) {
        key.ReadDword(kSettingValue, &value);
        key.WriteDword(kSettingValue, value);  // so the first run stores 1
        key.Close();
    }
    if (value == 0) SetFileAssociation(false);
    // What the user sees is what is stored.
    if (skin()) skin()->SetChecked(checkDefaultInstaller, value != 0 ? 1 : 0);
}

void CquomApkInstallerDlg::OnDefaultInstallerToggled() {
    if (!skin()) return;
    bool on = skin()->GetChecked(checkDefaultInstaller) == 1;
    RegistryKey key;
    if (key.OpenOrCreate(HKEY_CURRENT_USER, kSettingKey)) {
        key.WriteDword(kSettingValue, on ? 1 : 0);
        key.Close();
    }
    SetFileAssociation(on);
}
