// The skin layer: opens the two skin files, draws the skinned windows and reports
// clicks. Windows drive their controls only through the abstract SkinSurface, so a
// test can put a recording fake in place of the real skin.
//
// Conventions of every operation:
//  - Texts go in as narrow ANSI text (the system code page) and are shown as UTF-16.
//  - A SkinBool is a 16-bit flag: kSkinTrue (-1) or kSkinFalse (0); any nonzero
//    value counts as true.
//  - A null or stale reference is ignored: setters do nothing, getters return 0/null.
//  - A reference stays valid as long as its window (list items: until ClearItems);
//    attaching a window again gives it new references. References are never reused.
//  - Call the skin from the thread that owns the windows.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
// Portable code can name the window types without windows.h (same spelling as STRICT).
typedef struct HWND__* HWND;
typedef struct HBITMAP__* HBITMAP;
#endif

// Messages that the skin posts to the window it is attached to (or to a popup's owner).
// wParam: the clicked control's reference, exactly as FindControl returned it.
constexpr unsigned UM_CONTROL_CLICKED = 1028;
// wParam: the id that AddMenuItem (or the skin file) gave the chosen popup item.
constexpr unsigned UM_MENU_ITEM = 5152;

// Kind code for FindControl: a control of any kind. No other code is defined.
constexpr int kSkinAnyKind = 90000;

using SkinBool = std::int16_t;
constexpr SkinBool kSkinTrue = -1;
constexpr SkinBool kSkinFalse = 0;

// Opaque reference to one control of a skinned window (an id, not an address).
struct SkinControl;
using SkinRef = SkinControl*;

struct SkinPoint {
    int x;
    int y;
};

class SkinSurface {
public:
    virtual ~SkinSurface() = default;

    // Binds the skin window `windowName` to `hwnd`: sizes its client area to the
    // skin's size and from then on draws it and reports its clicks. Returns the root.
    virtual SkinRef AttachWindow(const char* windowName, HWND hwnd) = 0;
    // Finds the control `name` under `parent`; searchBelow false looks only at its
    // direct children. kind must be kSkinAnyKind.
    virtual SkinRef FindControl(int kind, const char* name, SkinRef parent,
                                SkinBool searchBelow) = 0;

    virtual void SetText(SkinRef control, const char* text) = 0;
    virtual void SetEnabled(SkinRef control, SkinBool enabled, SkinBool redraw) = 0;
    virtual void SetVisible(SkinRef control, SkinBool visible, SkinBool redraw,
                            SkinBool reserved) = 0;
    // Shows a copy of the bitmap (the caller may delete it); null clears the picture.
    virtual void SetImage(SkinRef picture, HBITMAP bitmap) = 0;
    // 1 when checked, else 0.
    virtual int GetChecked(SkinRef checkbox) = 0;
    virtual void SetChecked(SkinRef checkbox, int state) = 0;
    // The control's bottom-left corner in client coordinates: where a popup that
    // belongs to it opens, just below it.
    virtual SkinPoint GetPosition(SkinRef control) = 0;
    // Redraws a root now; for a popup there is nothing to redraw.
    virtual void Refresh(SkinRef rootOrPopup) = 0;

    // Lists. Items are copies of the template; child 0 of an item is its text line.
    virtual void ClearItems(SkinRef list) = 0;
    virtual void SetItemTemplate(SkinRef list, SkinRef itemTemplate) = 0;
    virtual std::int16_t GetItemCount(SkinRef list) = 0;
    // Inserts a copy of the template at `position` (clamped to the count), with
    // `text` on its text line; returns the item's position, or -1.
    virtual int InsertItem(SkinRef list, int position, const char* text, SkinBool visible) = 0;
    virtual SkinRef GetListItem(SkinRef list, int position) = 0;
    virtual SkinRef GetChild(SkinRef item, int position) = 0;
    // Ends a batch of inserts: lays out the items and redraws.
    virtual void EndUpdate(SkinRef list) = 0;

    // Popups. Their items come from the skin file or from AddMenuItem.
    virtual void AttachPopup(SkinRef popup, SkinRef ownerRoot) = 0;
    virtual int GetMenuItemCount(SkinRef popup) = 0;
    // The popup shows `text`, or `secondText` when `text` is empty (both, separated,
    // when both are given). checked puts a mark before the item, disabled greys it;
    // the two numbers are reserved (pass 0).
    virtual void AddMenuItem(SkinRef popup, int id, const char* text, const char* secondText,
                             int reserved1, int reserved2, SkinBool checked, SkinBool disabled) = 0;
    virtual void RemoveMenuItem(SkinRef popup, int position, SkinBool redraw) = 0;
    // Opens the popup with its top-left corner at the screen point (mode 1, the only
    // mode) and returns when it closes; a chosen item posts UM_MENU_ITEM to `owner`.
    virtual void PopupAt(SkinRef popup, int mode, int screenX, int screenY, HWND owner) = 0;
};

// The skin handle is the real surface.
using SkinHandle = SkinSurface*;

// Opens the layout file (.dui) and the resource file (.skn); relative names are
// resolved beside the program. The three numbers are reserved (pass 0). Returns
// null when a file is missing or malformed. When the environment variable
// QUOM_SKIN_TRACE names a file, every state change is appended to it as a line
// "name<TAB>operation<TAB>value" (UTF-8), and every control found as "name<TAB>Rect<TAB>x,y,w,h".
SkinHandle OpenSkinA(const char* duiFile, const char* sknFile, int reserved1, int reserved2,
                     int reserved3);

// Closes the skin; the windows that it still draws fall back to plain windows.
void CloseSkin(SkinHandle skin);
