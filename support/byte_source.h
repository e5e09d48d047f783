// Where the ZIP reader takes its bytes from: a file on disk, or memory in tests and
// the fuzzer. Keeping the format code behind this lets it build without windows.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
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
