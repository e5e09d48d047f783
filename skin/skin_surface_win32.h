// The real SkinSurface: the skin handle that OpenSkinA returns. It owns the read
// skin files, the trace and the windows it is attached to.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "skin.h"
#include "skin_tree.h"

namespace skin {

class SkinWindow;

class RealSkin final : public SkinSurface {
public:
    RealSkin(std::shared_ptr<const SkinDoc> doc, std::string tracePath);
    ~RealSkin() override;

    SkinRef AttachWindow(const char* windowName, HWND hwnd) override;
    SkinRef FindControl(int kind, const char* name, SkinRef parent, SkinBool searchBelow) override;
    void SetText(SkinRef control, const char* text) override;
    void SetEnabled(SkinRef control, SkinBool enabled, SkinBool redraw) override;
    void SetVisible(SkinRef control, SkinBool visible, SkinBool redraw, SkinBool reserved) override;
    void SetImage(SkinRef picture, HBITMAP bitmap) override;
    int GetChecked(SkinRef checkbox) override;
    void SetChecked(SkinRef checkbox, int state) override;
    SkinPoint GetPosition(SkinRef control) override;
    void Refresh(SkinRef rootOrPopup) override;
    void ClearItems(SkinRef list) override;
    void SetItemTemplate(SkinRef list, SkinRef itemTemplate) override;
    std::int16_t GetItemCount(SkinRef list) override;
    int InsertItem(SkinRef list, int position, const char* text, SkinBool visible) override;
    SkinRef GetListItem(SkinRef list, int position) override;
    SkinRef GetChild(SkinRef item, int position) override;
    void EndUpdate(SkinRef list) override;
    void AttachPopup(SkinRef popup, SkinRef ownerRoot) override;
    int GetMenuItemCount(SkinRef popup) override;
    void AddMenuItem(SkinRef popup, int id, const char* text, const char* secondText, int reserved1,
                     int reserved2, SkinBool checked, SkinBool disabled) override;
    void RemoveMenuItem(SkinRef popup, int position, SkinBool redraw) override;
    void PopupAt(SkinRef popup, int mode, int screenX, int screenY, HWND owner) override;

    // From the windows: one was destroyed; a popup menu waits for input.
    void Forget(SkinWindow* window);
    void MenuIdle(HWND menuWindow);

private:
    // The element behind a reference and the window that draws it; null when stale.
    std::pair<Element*, SkinWindow*> Resolve(SkinRef ref) const;

    std::shared_ptr<const SkinDoc> doc_;
    Trace trace_;
    IdSource ids_;
    std::vector<SkinWindow*> windows_;
    ULONG_PTR gdiplusToken_ = 0;
    SkinRef openPopup_ = nullptr;  // its item rectangles are traced once
};

// A reference is the element's id, never its address (see IdSource).
inline SkinRef RefOf(const Element* e) {
    return e ? reinterpret_cast<SkinRef>(static_cast<std::uintptr_t>(e->id)) : nullptr;
}

// ANSI text (the system code page) as UTF-16.
std::u16string AnsiToUtf16(const char* text);

}  // namespace skin
