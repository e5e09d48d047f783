#include "recording_surface.h"

SkinRef RecordingSurface::Ref(const std::string& name) {
    auto& slot = refs_[name];
    if (!slot) slot = std::make_unique<int>(0);
    return reinterpret_cast<SkinRef>(slot.get());
}

std::string RecordingSurface::Name(SkinRef ref) const {
    for (const auto& entry : refs_) {
        if (reinterpret_cast<SkinRef>(entry.second.get()) == ref) return entry.first;
    }
    return ref ? "?" : "null";
}

std::vector<std::string> RecordingSurface::Matching(const std::string& prefix, size_t from) const {
    std::vector<std::string> result;
    for (size_t i = from; i < calls.size(); ++i) {
        if (calls[i].compare(0, prefix.size(), prefix) == 0) result.push_back(calls[i]);
    }
    return result;
}

SkinRef RecordingSurface::AttachWindow(const char* windowName, HWND hwnd) {
    Record(std::string("AttachWindow ") + windowName);
    attached[windowName] = hwnd;
    return Ref(windowName);
}

SkinRef RecordingSurface::FindControl(int, const char* name, SkinRef, SkinBool) {
    Record(std::string("FindControl ") + name);
    return missing.count(name) ? nullptr : Ref(name);
}

void RecordingSurface::SetText(SkinRef c, const char* text) {
    Record("SetText " + Name(c) + " " + text);
}
void RecordingSurface::SetEnabled(SkinRef c, SkinBool enabled, SkinBool) {
    Record("SetEnabled " + Name(c) + " " + std::to_string(enabled));
}
void RecordingSurface::SetVisible(SkinRef c, SkinBool visible, SkinBool, SkinBool) {
    Record("SetVisible " + Name(c) + " " + std::to_string(visible));
}
void RecordingSurface::SetImage(SkinRef c, HBITMAP) { Record("SetImage " + Name(c)); }
int RecordingSurface::GetChecked(SkinRef) { return checkedState; }
void RecordingSurface::SetChecked(SkinRef c, int state) {
    checkedState = state;
    Record("SetChecked " + Name(c) + " " + std::to_string(state));
}
SkinPoint RecordingSurface::GetPosition(SkinRef) { return {10, 20}; }
void RecordingSurface::Refresh(SkinRef c) { Record("Refresh " + Name(c)); }
void RecordingSurface::ClearItems(SkinRef c) {
    itemCount = 0;
    Record("ClearItems " + Name(c));
}
void RecordingSurface::SetItemTemplate(SkinRef c, SkinRef t) {
    Record("SetItemTemplate " + Name(c) + " " + Name(t));
}
std::int16_t RecordingSurface::GetItemCount(SkinRef) { return static_cast<std::int16_t>(itemCount); }
int RecordingSurface::InsertItem(SkinRef c, int position, const char* text, SkinBool) {
    Record("InsertItem " + Name(c) + " " + std::to_string(position) + " " + text);
    ++itemCount;
    return position;
}
SkinRef RecordingSurface::GetListItem(SkinRef, int position) {
    return Ref("item" + std::to_string(position));
}
SkinRef RecordingSurface::GetChild(SkinRef item, int position) {
    return Ref(Name(item) + "." + std::to_string(position));
}
void RecordingSurface::EndUpdate(SkinRef c) { Record("EndUpdate " + Name(c)); }
void RecordingSurface::AttachPopup(SkinRef popup, SkinRef owner) {
    Record("AttachPopup " + Name(popup) + " " + Name(owner));
}
int RecordingSurface::GetMenuItemCount(SkinRef) { return 0; }
void RecordingSurface::AddMenuItem(SkinRef popup, int id, const char* text, const char* second,
                                   int, int, SkinBool, SkinBool) {
    Record("AddMenuItem " + Name(popup) + " " + std::to_string(id) + " " + text + "|" + second);
}
void RecordingSurface::RemoveMenuItem(SkinRef popup, int position, SkinBool) {
    Record("RemoveMenuItem " + Name(popup) + " " + std::to_string(position));
}
void RecordingSurface::PopupAt(SkinRef popup, int mode, int x, int y, HWND) {
    Record("PopupAt " + Name(popup) + " " + std::to_string(mode) + " " + std::to_string(x) + "," +
           std::to_string(y));
}
