// The permission list: risky permissions first, the ordinary ones on request.
#include "main_window.h"
#include "split_text.h"

namespace {

const char kSeparator[] = "_QUOM_PERMMISSON_";
const char kNoRiskyPermission[] = "未发现危险权限";

// Appends the pieces from the last to the first, each an item made from the
// list's current template with the piece on its text line.
void AppendReversed(SkinSurface& skin, SkinRef list, const std::vector<std::string>& pieces) {
    for (size_t i = pieces.size(); i-- > 0;) {
        int position = skin.InsertItem(list, skin.GetItemCount(list), "", kSkinTrue);
        SkinRef item = skin.GetListItem(list, position);
        skin.SetText(skin.GetChild(item, 0), pieces[i].c_str());
    }
}

}  // namespace

void CquomApkInstallerDlg::FillRiskyPermissions() {
    SkinRef itemTemplate = skin_->FindControl(kSkinAnyKind, "UifPermissionRisk", root, kSkinTrue);
    skin_->SetItemTemplate(listPermission, itemTemplate);
    std::vector<std::string> pieces = SplitText(apkInfo->riskyPermissionText, kSeparator);
    if (pieces.empty()) pieces.push_back(kNoRiskyPermission);
    AppendReversed(*skin_, listPermission, pieces);
    skin_->EndUpdate(listPermission);
}

void CquomApkInstallerDlg::ShowAllPermissions() {
    if (reading_) return;  // the texts are being replaced
    SkinRef itemTemplate = skin_->FindControl(kSkinAnyKind, "UifPermission", root, kSkinTrue);
    skin_->SetItemTemplate(listPermission, itemTemplate);
    int risky = static_cast<int>(SplitText(apkInfo->riskyPermissionText, kSeparator).size());
    int shown = skin_->GetItemCount(listPermission);
    // More items than risky ones (the single "none" item aside): already appended.
    if (shown != 1 && risky < shown) return;
    AppendReversed(*skin_, listPermission, SplitText(apkInfo->permissionText, kSeparator));
    skin_->EndUpdate(listPermission);
}
