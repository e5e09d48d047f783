#include "network_phone_dialog.h"

#include <string>

#include "resource.h"

namespace {

// Addresses and codes are ASCII; any other character stays visible as '?', so the
// form's check calls the field malformed instead of reading something else.
std::string FieldText(HWND dialog, int id) {
    wchar_t wide[256] = {};
    GetDlgItemTextW(dialog, id, wide, 256);
    std::string text;
    for (const wchar_t* c = wide; *c; ++c) text += *c < 0x80 ? static_cast<char>(*c) : '?';
    return text;
}

INT_PTR CALLBACK FormProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            if (id != IDOK) return FALSE;
            auto* form = reinterpret_cast<NetworkPhoneForm*>(GetWindowLongPtrW(dialog, DWLP_USER));
            const char* wrong = ReadNetworkPhoneForm(FieldText(dialog, IDC_NETWORK_ADDRESS),
                                                     FieldText(dialog, IDC_PAIRING_CODE), form);
            if (wrong) {
                SetDlgItemTextA(dialog, IDC_NETWORK_ERROR, wrong);
                return TRUE;
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

std::optional<NetworkPhoneForm> AskForNetworkPhone(HWND owner) {
    NetworkPhoneForm form;
    const INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_NETWORK_PHONE), owner,
                        FormProc, reinterpret_cast<LPARAM>(&form));
    if (result != IDOK) return std::nullopt;
    return form;
}
