/*
 * Streams one entry's data out of a ByteSource. Open copies the entry's placement into counters
 * and, for deflated data, sets up a raw inflater. Each Read clamps the request to the bytes the
 * entry still owes and passes it to ReadStored or ReadDeflated, which both take input through
 * FillInput. A failure at any step sets failed_, and from then on every Read returns -1.
 */
#include "zip_entry_stream.h"

#include <zlib.h>

#include <algorithm>

#include "zip_records.h"

// ready is true only when inflateInit2 succeeded, so the destructor never ends a z_stream that
// zlib did not set up.
struct EntryStream::Inflater {
    z_stream z{};
    bool ready = false;
    ~Inflater() {
        if (ready) inflateEnd(&z);
    }
};

EntryStream::~EntryStream() = default;

std::unique_ptr<EntryStream> EntryStream::Failed() {
    std::unique_ptr<EntryStream> stream(new EntryStream);
    stream->failed_ = true;
    return stream;
}

std::unique_ptr<EntryStream> EntryStream::Open(ByteSource& source,
                                               const EntryPlacement& placement) {
    std::unique_ptr<EntryStream> stream(new EntryStream);
    stream->source_ = &source;
    stream->method_ = placement.method;
    stream->nextOffset_ = placement.dataOffset;
    stream->compressedLeft_ = placement.compressedSize;
    stream->uncompressedLeft_ = placement.uncompressedSize;
    if (placement.method == zip::kMethodDeflated) {
        stream->inflater_ = std::make_unique<Inflater>();
        // Negative window bits: raw deflate data, no zlib header.
        stream->inflater_->ready = inflateInit2(&stream->inflater_->z, -MAX_WBITS) == Z_OK;
        stream->failed_ = !stream->inflater_->ready;
    } else if (placement.method != zip::kMethodStored) {
        stream->failed_ = true;
    }
    return stream;
}

// Refills input_ only once it is used up. After the last compressed byte it returns true with
// nothing buffered, and callers read that empty buffer as the data running out. For 40000
// compressed bytes the refills read 16384, 16384, then 7232.
bool EntryStream::FillInput() {
    if (inputStart_ < inputEnd_ || compressedLeft_ == 0) return true;
    const uint32_t want = std::min(compressedLeft_, kChunkSize);
    if (!source_->ReadExactly(nextOffset_, input_, want)) return false;
    nextOffset_ += want;
    compressedLeft_ -= want;
    inputStart_ = 0;
    inputEnd_ = want;
    return true;
}

int64_t EntryStream::Read(uint8_t* out, uint32_t capacity) {
    if (failed_) return -1;
    if (uncompressedLeft_ == 0 || streamEnded_ || capacity == 0) return 0;
    // Clamping keeps either method from delivering more than the recorded size, whatever the data
    // holds beyond it.
    capacity = std::min(capacity, uncompressedLeft_);
    int64_t produced =
        method_ == zip::kMethodStored ? ReadStored(out, capacity) : ReadDeflated(out, capacity);
    if (produced < 0) {
        failed_ = true;
        return -1;
    }
    uncompressedLeft_ -= static_cast<uint32_t>(produced);
    return produced;
}

int64_t EntryStream::ReadStored(uint8_t* out, uint32_t capacity) {
    if (!FillInput()) return -1;
    const uint32_t n = std::min(capacity, inputEnd_ - inputStart_);
    if (n == 0) return -1;  // the data ran out before the recorded size
    std::copy(input_ + inputStart_, input_ + inputStart_ + n, out);
    inputStart_ += n;
    return n;
}

int64_t EntryStream::ReadDeflated(uint8_t* out, uint32_t capacity) {
    z_stream& z = inflater_->z;
    z.next_out = out;
    z.avail_out = capacity;
    // Keeps inflating while nothing has been written, so a call returns at least one byte unless
    // it ends or fails. Input that inflate left unconsumed stays in input_ for the next call.
    while (z.avail_out == capacity) {
        if (!FillInput()) return -1;
        const uint32_t available = inputEnd_ - inputStart_;
        z.next_in = input_ + inputStart_;
        z.avail_in = available;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const uint32_t consumed = available - z.avail_in;
        inputStart_ += consumed;
        if (rc == Z_STREAM_END) {
            streamEnded_ = true;
            break;
        }
        // Z_BUF_ERROR only means no progress was possible this pass; the check below decides
        // whether that is fatal.
        if (rc != Z_OK && rc != Z_BUF_ERROR) return -1;
        // No progress: the input ran out in mid-stream.
        if (consumed == 0 && z.avail_out == capacity) return -1;
    }
    const uint32_t produced = capacity - z.avail_out;
    // A stream that ends short of the recorded size is damaged.
    if (streamEnded_ && produced < uncompressedLeft_) return -1;
    return produced;
}
