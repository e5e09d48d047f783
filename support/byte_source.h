// Where the ZIP reader takes its bytes from: a file on disk, or memory in tests and
// the fuzzer. Keeping the format code behind this lets it build without windows.h.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Only a disk file can be searched from its end.
    virtual bool IsSeekable() const = 0;
    // Total size in bytes, or -1 when unknown.
    virtual int64_t Size() = 0;
    // Reads up to length bytes at offset; returns the count read (short at the end) or -1.
    virtual int64_t ReadAt(uint64_t offset, void* buffer, uint32_t length) = 0;

    bool ReadExactly(uint64_t offset, void* buffer, uint32_t length) {
        return ReadAt(offset, buffer, length) == static_cast<int64_t>(length);
    }
};

class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : bytes_(data, data + size) {}
    bool IsSeekable() const override { return true; }
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
    int64_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override {
        if (offset >= bytes_.size()) return 0;
        size_t n = bytes_.size() - static_cast<size_t>(offset);
        if (n > length) n = length;
        std::memcpy(buffer, bytes_.data() + offset, n);
        return static_cast<int64_t>(n);
    }

private:
    std::vector<uint8_t> bytes_;
};

// Keeps what it last read from another source, in two windows. A walk of a central
// directory asks for thousands of small pieces side by side: without them each is a
// system call (under Wine, dearer still); a 3 MB APK's walk took 15 ms that way. A
// jump elsewhere (to an entry's local header) fills the other window, and only a
// little of it, so the walk's window stays and jumps cost no more than before.
class ReadAheadSource : public ByteSource {
public:
    static constexpr uint32_t kWindow = 64 * 1024;
    static constexpr uint32_t kJump = 4 * 1024;

    explicit ReadAheadSource(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)) {}
    bool IsSeekable() const override { return inner_->IsSeekable(); }
    int64_t Size() override { return inner_->Size(); }
    int64_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override {
        // Large reads gain nothing from a window: straight through.
        if (length > kWindow / 2) return inner_->ReadAt(offset, buffer, length);
        Window* window = nullptr;
        for (Window& w : windows_) {
            if (w.Holds(offset, length)) window = &w;
        }
        if (!window) {
            // Read on where a window ends: the walk goes on. Anywhere else: a jump.
            for (Window& w : windows_) {
                if (w.Continues(offset)) window = &w;
            }
            const bool onward = window != nullptr;
            if (!onward) window = &windows_[windows_[0].used < windows_[1].used ? 0 : 1];
            if (!window->Fill(*inner_, offset, std::max(length, onward ? kWindow : kJump)))
                return -1;
        }
        window->used = ++clock_;
        const uint64_t from = offset - window->start;
        const uint64_t count =
            std::min<uint64_t>(length, window->held > from ? window->held - from : 0);
        std::memcpy(buffer, window->bytes.data() + from, static_cast<size_t>(count));
        return static_cast<int64_t>(count);
    }

private:
    struct Window {
        std::vector<uint8_t> bytes;
        uint64_t start = 0;
        uint64_t held = 0;
        uint64_t used = 0;

        bool Holds(uint64_t offset, uint32_t length) const {
            return held > 0 && offset >= start && offset - start + length <= held;
        }
        bool Continues(uint64_t offset) const {
            return held > 0 && offset >= start + held / 2 && offset <= start + held;
        }
        bool Fill(ByteSource& source, uint64_t offset, uint32_t length) {
            bytes.resize(length);
            const int64_t got = source.ReadAt(offset, bytes.data(), length);
            start = offset;
            held = got > 0 ? static_cast<uint64_t>(got) : 0;
            return got >= 0;
        }
    };

    std::unique_ptr<ByteSource> inner_;
    Window windows_[2];
    uint64_t clock_ = 0;
};
