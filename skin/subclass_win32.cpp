/*
 * Loads comctl32 on the first call and looks up its three subclassing functions by name, once per
 * process. When the library or any one function is missing, all three pointers are null, so
 * checking set alone shows whether the others exist.
 */
#include "subclass_win32.h"

namespace skin {

namespace {

template <typename Function>
Function Find(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

Subclassing Load() {
    Subclassing found;
    HMODULE module = LoadLibraryA("comctl32.dll");  // kept for the life of the process
    if (!module) return found;
    found.set = Find<decltype(found.set)>(module, "SetWindowSubclass");
    found.call_next = Find<decltype(found.call_next)>(module, "DefSubclassProc");
    found.remove = Find<decltype(found.remove)>(module, "RemoveWindowSubclass");
    if (!found.set || !found.call_next || !found.remove) return Subclassing{};
    return found;
}

}  // namespace

const Subclassing& Comctl32Subclassing() {
    static const Subclassing loaded = Load();  // thread-safe once
    return loaded;
}

}  // namespace skin
