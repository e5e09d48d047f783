// Owns one Win32 kernel handle and closes it when the owner goes, so that every
// path out of a function closes what it opened. Kept free of windows.h.
#pragma once

class Win32Handle {
public:
    Win32Handle() = default;
    explicit Win32Handle(void* handle) { Reset(handle); }
    ~Win32Handle() { Reset(); }
    Win32Handle(const Win32Handle&) = delete;
    Win32Handle& operator=(const Win32Handle&) = delete;
    Win32Handle(Win32Handle&& other) noexcept : handle_(other.Release()) {}
    Win32Handle& operator=(Win32Handle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    void* Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void* Release() {
        void* handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    // Closes the handle held (if any) and takes the given one; INVALID_HANDLE_VALUE
    // counts as none.
    void Reset(void* handle = nullptr);

private:
    void* handle_ = nullptr;
};
