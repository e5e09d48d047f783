// A SkinSurface that records every call as one line ("SetText StaName Appium"),
// so the window's logic can be checked without the real skin.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "skin.h"

class RecordingSurface : public SkinSurface {
public:
    std::vector<std::string> calls;
    std::set<std::string> missing;  // names FindControl does not find
    std::map<std::string, HWND> attached;
    int checkedState = 0;
    int itemCount = 0;

    SkinRef Ref(const std::string& name);
    std::string Name(SkinRef ref) const;
    // Calls recorded since `from` whose text starts with `prefix`.
    std::vector<std::string> Matching(const std::string& prefix, size_t from = 0) const;

    SkinRef AttachWindow(const char* windowName, HWND hwnd) override;
    SkinRef FindControl(int kind, const char* name, SkinRef parent, SkinBool below) override;
    void SetText(SkinRef c, const char* text) override;
    void SetEnabled(SkinRef c, SkinBool enabled, SkinBool) override;
    void SetVisible(SkinRef c, SkinBool visible, SkinBool, SkinBool) override;
    void SetImage(SkinRef c, HBITMAP) override;
    int GetChecked(SkinRef c) override;
    void SetChecked(SkinRef c, int state) override;
    SkinPoint GetPosition(SkinRef c) override;
    void Refresh(SkinRef c) override;
    void ClearItems(SkinRef c) override;
    void SetItemTemplate(SkinRef c, SkinRef t) override;
    std::int16_t GetItemCount(SkinRef c) override;
    int InsertItem(SkinRef c, int position, const char* text, SkinBool) override;
    SkinRef GetListItem(SkinRef c, int position) override;
    SkinRef GetChild(SkinRef item, int position) override;
    void EndUpdate(SkinRef c) override;
    void AttachPopup(SkinRef popup, SkinRef owner) override;
    int GetMenuItemCount(SkinRef popup) override;
    void AddMenuItem(SkinRef popup, int id, const char* text, const char* second, int, int,
                     SkinBool, SkinBool) override;
    void RemoveMenuItem(SkinRef popup, int position, SkinBool) override;
    void PopupAt(SkinRef popup, int mode, int x, int y, HWND owner) override;

private:
    void Record(const std::string& line) { calls.push_back(line); }
    std::map<std::string, std::unique_ptr<int>> refs_;
};
