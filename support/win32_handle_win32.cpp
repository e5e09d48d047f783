/*
 * Both null and INVALID_HANDLE_VALUE are stored as null.
 */
#include <windows.h>

#include "win32_handle.h"

void Win32Handle::Reset(void* handle) {
    if (handle_) CloseHandle(handle_);
    handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}
