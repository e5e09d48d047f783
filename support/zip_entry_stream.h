// The data of one open entry, produced chunk by chunk: stored bytes are copied,
// deflated ones inflated (raw deflate, 15-bit window). Only one chunk of input is
// held at a time, so an entry of any size streams through a fixed buffer.
#pragma once
#include <cstdint>
#include <memory>

#include "byte_source.h"

struct EntryPlacement {
    uint64_t dataOffset;
    uint16_t method;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
};

class EntryStream {
public:
    static constexpr uint32_t kChunkSize = 16384;

    // A stream made for a failed opening reports the failure at its first Read.
    static std::unique_ptr<EntryStream> Failed();
    static std::unique_ptr<EntryStream> Open(ByteSource& source, const EntryPlacement& placement);
    ~EntryStream();

    // Produces up to capacity bytes: the count, 0 at the end of the entry, -1 on failure
    // (unreadable or corrupt data, or data that ends before the entry's recorded size).
    int64_t Read(uint8_t* out, uint32_t capacity);

private:
    EntryStream() = default;
    bool FillInput();
    int64_t ReadStored(uint8_t* out, uint32_t capacity);
    int64_t ReadDeflated(uint8_t* out, uint32_t capacity);

    ByteSource* source_ = nullptr;
    bool failed_ = false;
    bool streamEnded_ = false;
    uint16_t method_ = 0;
    uint64_t nextOffset_ = 0;
    uint32_t compressedLeft_ = 0;
    uint32_t uncompressedLeft_ = 0;
    uint32_t inputStart_ = 0;
    uint32_t inputEnd_ = 0;
    struct Inflater;
    std::unique_ptr<Inflater> inflater_;
    uint8_t input_[kChunkSize];
};
