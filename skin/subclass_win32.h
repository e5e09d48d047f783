// Window subclassing through comctl32, which is loaded on the first use instead of
// with the program: loading it registers every common control class, and at start
// that time would come before aapt.exe can be started.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

namespace skin {

struct Subclassing {
    decltype(&::SetWindowSubclass) set = nullptr;
    decltype(&::DefSubclassProc) call_next = nullptr;
    decltype(&::RemoveWindowSubclass) remove = nullptr;
};

// The functions, or all null when comctl32 cannot be loaded.
const Subclassing& Comctl32Subclassing();

}  // namespace skin
