// Popups are native menus: built from the popup's items when it opens, tracked
// modally, and the chosen item's id posted to the owner.
#include <windows.h>

#include <string>
#include <vector>

#include "skin_surface_win32.h"
#include "skin_text.h"
#include "skin_window_win32.h"

namespace skin {

namespace {

// Owns a menu handle for the time a popup is open.
class MenuHandle {
public:
    MenuHandle() : menu_(CreatePopupMenu()) {}
    ~MenuHandle() {
        if (menu_) DestroyMenu(menu_);
    }
    MenuHandle(const MenuHandle&) = delete;
    MenuHandle& operator=(const MenuHandle&) = delete;
    HMENU get() const { return menu_; }

private:
    HMENU menu_;
};

}  // namespace

void RealSkin::PopupAt(SkinRef popup, int, int screenX, int screenY, HWND owner) {
    auto [e, w] = Resolve(popup);
    if (!e || e->kind() != Kind::kPopup || !IsWindow(owner)) return;
    w->Tree().Note(*e, "PopupAt", std::to_string(screenX) + "," + std::to_string(screenY));
    if (e->menu.empty()) return;

    MenuHandle menu;
    if (!menu.get()) return;
    // The skin draws the items itself when the owner is one of its windows.
    SkinWindow* drawer = nullptr;
    for (SkinWindow* candidate : windows_) {
        if (candidate->Hwnd() == owner) drawer = candidate;
    }
    // Command ids are positions + 1: 0 is "nothing chosen", and an item's own id may be 0.
    const std::vector<MenuItem> items = e->menu;
    for (size_t i = 0; i < items.size(); ++i) {
        UINT flags = drawer ? MF_OWNERDRAW : MF_STRING;
        if (items[i].checked) flags |= MF_CHECKED;
        if (items[i].disabled) flags |= MF_GRAYED;
        const auto* text = reinterpret_cast<const wchar_t*>(items[i].text.c_str());
        AppendMenuW(menu.get(), flags, i + 1, drawer ? reinterpret_cast<const wchar_t*>(i) : text);
    }
    if (drawer) drawer->SetOpenMenu(&items);
    openPopup_ = popup;
    // A menu closes properly only when its owner is in front.
    SetForegroundWindow(owner);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenuEx(menu.get(), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON,
                         screenX, screenY, owner, nullptr));
    openPopup_ = nullptr;
    if (drawer && IsWindow(owner)) drawer->SetOpenMenu(nullptr);
    PostMessageW(owner, WM_NULL, 0, 0);
    if (chosen >= 1 && chosen <= items.size()) {
        PostMessageW(owner, UM_MENU_ITEM, static_cast<WPARAM>(items[chosen - 1].id), 0);
    }
}

// Traces where the open popup's items are on the screen, so a test can click one.
void RealSkin::MenuIdle(HWND menuWindow) {
    auto [popup, w] = Resolve(openPopup_);
    openPopup_ = nullptr;
    if (!popup || !trace_.On()) return;
    const HMENU menu =
        reinterpret_cast<HMENU>(SendMessageW(menuWindow, 0x01E1 /*MN_GETHMENU*/, 0, 0));
    for (size_t i = 0; menu && i < popup->menu.size(); ++i) {
        RECT rc;
        if (!GetMenuItemRect(menuWindow, menu, static_cast<UINT>(i), &rc)) continue;
        w->Tree().Note(*popup, "ItemRect",
                       std::to_string(popup->menu[i].id) + ":" + std::to_string(rc.left) + "," +
                           std::to_string(rc.top) + "," + std::to_string(rc.right - rc.left) + "," +
                           std::to_string(rc.bottom - rc.top));
    }
}

}  // namespace skin
