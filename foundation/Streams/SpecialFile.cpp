// The buffered stream: buffering, push-back, read limit, tee stream and line
// reading over the raw operations of a subclass.
#include "foundation/Streams/Streams.h"

#include "foundation/System/Memory.h"

#include <algorithm>
#include <cstring>

namespace {

// Finish uses this both as the size of its stack buffer and as the count that tells a full piece
// from the last one.
constexpr uint32_t kFinishPiece = 128;

} // namespace

// ---- TFile: nothing is defined ----

StatusCode TFile::Read(uint32_t, uint32_t* outCount, void*)
{
    // The count is cleared even though nothing is defined, so a caller that looks only at the
    // count sees no transfer.
    if (outCount != nullptr) *outCount = 0;
    return kStatusNotDefined;
}

StatusCode TFile::Write(uint32_t, uint32_t* outCount, const void*)
{
    if (outCount != nullptr) *outCount = 0;
    return kStatusNotDefined;
}

StatusCode TFile::Seek(int32_t, int32_t)
{
    return kStatusNotDefined;
}

StatusCode TFile::Tell(uint32_t*)
{
    return kStatusNotDefined;
}

// ---- SpecialFile: raw defaults ----

StatusCode SpecialFile::RawRead(uint32_t, uint32_t* outCount, void*)
{
    // Success with no bytes is how a raw read reports the end of data: both read loops stop on a
    // count of 0.
    if (outCount != nullptr) *outCount = 0;
    return kStatusOk;
}

StatusCode SpecialFile::RawWrite(uint32_t, uint32_t* outCount, const void*)
{
    if (outCount != nullptr) *outCount = 0;
    return kStatusOk;
}

StatusCode SpecialFile::RawSeek(int32_t, int32_t)
{
    return kStatusNotDefined;
}

StatusCode SpecialFile::RawLength(uint32_t*)
{
    // Open takes this answer as a length of 0, so a subclass without a known length still opens.
    return kStatusNotDefined;
}

StatusCode SpecialFile::RawClose()
{
    return kStatusOk;
}

StatusCode SpecialFile::RawOpen(const FileSpec& spec, int32_t)
{
    spec_ = spec;
    return kStatusOk;
}

StatusCode SpecialFile::EnsureOpen()
{
    return kStatusOk;
}

// ---- set-up, buffer and closing ----

SpecialFile::~SpecialFile()
{
    // A subclass closes its runtime stream in its own destructor; this is the
    // last resort for one that did not.
    if (fileStream_ != nullptr) std::fclose(fileStream_);
    // Bytes still waiting in the buffer are not written here; a writer has to call Flush or Close
    // before destruction.
    ReleaseBuffer();
}

void SpecialFile::ReleaseBuffer()
{
    // A block handed in by the caller of SetBuffer stays the caller's; only one allocated there is
    // freed.
    if (ownsBuffer_) MemDispose(buffer_);
    buffer_ = nullptr;
    bufferSize_ = 0;
    bufferIndex_ = 0;
    bufferCount_ = 0;
    ownsBuffer_ = false;
}

void SpecialFile::SetSpec(const FileSpec& spec)
{
    // Closing comes before the buffer is released, because Close still has to flush pending bytes
    // to the old file.
    if (fileStream_ != nullptr) CloseOnce();
    ReleaseBuffer();
    FileSpec kept = spec; // spec may be our own reference
    spec_ = kept;
    fileStream_ = nullptr;
    mode_ = 0;
    pushedBack_ = 0;
    pushedBackPending_ = false;
    position_ = 0;
    length_ = 0;
    readLimit_ = kNoReadLimit;
    tee_ = nullptr;
    callback_ = nullptr;
    callbackContext_ = nullptr;
    flags_ = 0;
    directWrite_ = false;
}

StatusCode SpecialFile::Open(int32_t mode)
{
    mode_ = mode;
    position_ = 0;
    bufferIndex_ = 0;
    bufferCount_ = 0;
    pushedBackPending_ = false;
    StatusCode status = RawOpen(spec_, mode);
    if (status == kStatusOk) {
        uint32_t length = 0;
        length_ = RawLength(&length) == kStatusOk ? length : 0;
    }
    return status;
}

// Size 0 makes the stream unbuffered. A null block makes the stream allocate and own one, while a
// given block must outlive its use here. The old buffer is dropped without a flush, so flush
// pending writes first.
StatusCode SpecialFile::SetBuffer(void* block, uint32_t size)
{
    ReleaseBuffer();
    if (size == 0) return kStatusOk;
    if (block == nullptr) {
        block = MemAllocFixed(size);
        if (block == nullptr) return kStatusOutOfMemory;
        ownsBuffer_ = true;
    }
    buffer_ = static_cast<unsigned char*>(block);
    bufferSize_ = size;
    return kStatusOk;
}

StatusCode SpecialFile::Flush()
{
    // In read mode the buffer holds fetched bytes, not pending ones; writing or dropping them
    // would damage the stream.
    if (IsReadMode()) return kStatusOk;
    StatusCode status = kStatusOk;
    if (buffer_ != nullptr && bufferCount_ > 0) status = RawWrite(bufferCount_, nullptr, buffer_);
    // The buffer is emptied even when RawWrite failed, so the same bytes are not tried again by a
    // later flush.
    bufferIndex_ = 0;
    bufferCount_ = 0;
    return status;
}

// The flush has to precede RawClose, which ends access to the file. kFlagClosed lets RawClose run
// once even if it fails, and a flush error takes precedence over a close error.
StatusCode SpecialFile::Close()
{
    StatusCode status = kStatusOk;
    if (!IsReadMode()) status = Flush();
    if ((flags_ & kFlagClosed) == 0) {
        StatusCode closed = RawClose();
        flags_ |= kFlagClosed;
        if (status == kStatusOk) status = closed;
    }
    return status;
}

StatusCode SpecialFile::CloseOnce()
{
    return Close();
}

StatusCode SpecialFile::GetLength(uint32_t* outLength) const
{
    if (outLength == nullptr) return kStatusIllegalArgument;
    *outLength = length_;
    return kStatusOk;
}

StatusCode SpecialFile::Tell(uint32_t* outPosition)
{
    if (outPosition == nullptr) return kStatusIllegalArgument;
    *outPosition = position_;
    return kStatusOk;
}

// ---- reading ----

uint32_t SpecialFile::BytesBeforeReadLimit() const
{
    // UINT32_MAX leaves any requested count uncut. With a limit of 100 and position 96, 4 bytes
    // remain.
    if (readLimit_ == kNoReadLimit) return UINT32_MAX;
    return position_ < readLimit_ ? readLimit_ - position_ : 0;
}

// Copies from the buffer, refilling it from RawRead; a refill that brings
// nothing marks the end of data. Answers the bytes delivered.
uint32_t SpecialFile::ReadBuffered(uint32_t count, unsigned char* out)
{
    uint32_t delivered = 0;
    while (delivered < count) {
        if (bufferIndex_ < bufferCount_) {
            // With a 512-byte buffer just refilled and 600 bytes wanted, this copies 512, then a
            // refill supplies the other 88.
            uint32_t n = std::min(count - delivered, bufferCount_ - bufferIndex_);
            std::memcpy(out + delivered, buffer_ + bufferIndex_, n);
            bufferIndex_ += n;
            delivered += n;
            continue;
        }
        uint32_t got = 0;
        RawRead(bufferSize_, &got, buffer_);
        bufferIndex_ = 0;
        bufferCount_ = std::min(got, bufferSize_);
        if (bufferCount_ == 0) {
            flags_ |= kFlagEnd;
            break;
        }
    }
    return delivered;
}

// Reads straight into the caller's buffer; a failure or a read that brings
// nothing marks the end of data.
StatusCode SpecialFile::ReadUnbuffered(uint32_t count, unsigned char* out, uint32_t* outDelivered)
{
    uint32_t delivered = 0;
    StatusCode status = kStatusOk;
    // A raw read may bring less than asked, so the rest is requested again until it is complete. A
    // count of 0 skips the loop and marks no end.
    while (delivered < count) {
        uint32_t got = 0;
        status = RawRead(count - delivered, &got, out + delivered);
        delivered += std::min(got, count - delivered);
        if (status != kStatusOk || got == 0) {
            flags_ |= kFlagEnd;
            break;
        }
    }
    *outDelivered = delivered;
    return status;
}

StatusCode SpecialFile::Read(uint32_t count, uint32_t* outCount, void* buffer)
{
    if (outCount != nullptr) *outCount = 0;
    if (callback_ != nullptr) {
        StreamCallback callback = callback_;
        // Cleared before the call, so the callback runs once and may itself read from this stream
        // without being entered again.
        callback_ = nullptr;
        callback(callbackContext_);
    }
    // Position 0 also occurs after seeking back to the start, so an EnsureOpen override must
    // tolerate repeated calls.
    if (position_ == 0) {
        StatusCode status = EnsureOpen();
        if (status != kStatusOk) return status;
    }
    // At the read limit the count becomes 0: the read then succeeds with no bytes and does not set
    // the end flag.
    count = std::min(count, BytesBeforeReadLimit());
    if ((flags_ & (kFlagClosed | kFlagEnd)) != 0) return kStatusUnexpectedEof;
    if (count > 0 && buffer == nullptr) return kStatusIllegalArgument;

    auto* out = static_cast<unsigned char*>(buffer);
    uint32_t delivered = 0;
    // The pushed-back byte counts towards the request: of 10 bytes wanted, 1 comes from here and 9
    // from the buffer or raw layer. A read of 0 bytes leaves it pending.
    if (pushedBackPending_ && count > 0) {
        out[0] = pushedBack_;
        pushedBackPending_ = false;
        delivered = 1;
    }
    StatusCode status = kStatusOk;
    if (buffer_ != nullptr) {
        delivered += ReadBuffered(count - delivered, out + delivered);
    } else {
        uint32_t got = 0;
        status = ReadUnbuffered(count - delivered, out + delivered, &got);
        delivered += got;
    }

    position_ += delivered;
    if (outCount != nullptr) *outCount = delivered;
    if (delivered == 0 && (flags_ & kFlagEnd) != 0 && (flags_ & kFlagAutoClose) != 0) CloseOnce();
    if (tee_ != nullptr && delivered > 0) tee_->Write(delivered, nullptr, buffer);
    return status;
}

// Answers 0 to 255, or -1 when no byte came; the count decides, not the status, so -1 covers the
// end, the read limit and failures alike.
int SpecialFile::GetChar()
{
    unsigned char byte = 0;
    uint32_t got = 0;
    Read(1, &got, &byte);
    return got == 1 ? byte : -1;
}

StatusCode SpecialFile::ReadLine(char* buffer, uint32_t size, uint32_t* outCount)
{
    if (outCount != nullptr) *outCount = 0;
    if (size == 0) return kStatusBufferTooSmall;
    if (buffer == nullptr) return kStatusIllegalArgument;

    uint32_t stored = 0;
    StatusCode status = kStatusOk;
    for (;;) {
        // Tested before reading, so no byte is lost: with size 4, "abcd" gives "abc" and
        // kStatusBufferTooSmall, and the next call starts at "d". One place stays free for the
        // NUL.
        if (stored == size - 1) {
            status = kStatusBufferTooSmall;
            break;
        }
        int byte = GetChar();
        if (byte < 0) {
            // A last line without a line end still succeeds; only a call that finds nothing at all
            // reports the end.
            if (stored == 0) status = kStatusUnexpectedEof;
            break;
        }
        if (byte == '\r' || byte == '\n') {
            // The other line-end character belongs to this line end.
            int next = GetChar();
            // CR LF and LF CR each count as one line end, while LF LF is two: the second LF is
            // pushed back and yields an empty line.
            int partner = byte == '\r' ? '\n' : '\r';
            if (next >= 0 && next != partner) Unget(static_cast<uint8_t>(next));
            break;
        }
        buffer[stored++] = static_cast<char>(byte);
    }
    buffer[stored] = '\0';
    if (outCount != nullptr) *outCount = stored;
    return status;
}

// There is a single slot, so a second call before the next read replaces the first byte. At least
// one byte must have been read, as the position steps back. The tee drops its copy because the
// next Read sends the byte again.
StatusCode SpecialFile::Unget(uint8_t byte)
{
    pushedBack_ = byte;
    pushedBackPending_ = true;
    --position_;
    if (tee_ != nullptr) tee_->UnreadByte();
    return kStatusOk;
}

StatusCode SpecialFile::Finish()
{
    if (IsReadMode()) {
        unsigned char scrap[kFinishPiece];
        uint32_t got = 0;
        // Draining through Read also feeds the tee. With 300 bytes left the pieces are 128, 128
        // and 44, and the short one ends the loop.
        while (Read(kFinishPiece, &got, scrap) == kStatusOk && got == kFinishPiece) {
        }
    } else {
        Flush();
    }
    return kStatusOk;
}

// ---- writing ----

// Copies into the buffer after the pending bytes, flushing it whenever it is
// full (in read mode the full buffer is only emptied).
StatusCode SpecialFile::WriteBuffered(uint32_t count, const unsigned char* data, uint32_t* outAccepted)
{
    uint32_t accepted = 0;
    StatusCode status = kStatusOk;
    while (accepted < count && status == kStatusOk) {
        uint32_t room = bufferCount_ < bufferSize_ ? bufferSize_ - bufferCount_ : 0;
        uint32_t n = std::min(count - accepted, room);
        std::memcpy(buffer_ + bufferCount_, data + accepted, n);
        bufferCount_ += n;
        accepted += n;
        if (bufferCount_ >= bufferSize_) {
            status = Flush();
            // Flush returns early in read mode without emptying the buffer; without these resets
            // the room would stay 0 and the loop would never end.
            bufferIndex_ = 0;
            bufferCount_ = 0;
        }
    }
    *outAccepted = accepted;
    return status;
}

StatusCode SpecialFile::Write(uint32_t count, uint32_t* outCount, const void* data)
{
    if (outCount != nullptr) *outCount = 0;
    if (position_ == 0) {
        StatusCode status = EnsureOpen();
        if (status != kStatusOk) return status;
    }
    if (count > 0 && data == nullptr) return kStatusIllegalArgument;

    uint32_t written = 0;
    StatusCode status;
    if (buffer_ == nullptr || directWrite_) {
        status = RawWrite(count, &written, data);
        written = std::min(written, count);
    } else {
        status = WriteBuffered(count, static_cast<const unsigned char*>(data), &written);
    }

    if (outCount != nullptr) *outCount = written;
    position_ += written;
    // Overwriting inside the stream keeps the length: 5 bytes written at position 10 of 100 leave
    // it at 100.
    if (position_ > length_) length_ = position_;
    if (tee_ != nullptr && written > 0) tee_->Write(written, nullptr, data);
    return status;
}

StatusCode SpecialFile::UnreadByte()
{
    // Only a byte still in the buffer can be taken back; once a flush has passed it to RawWrite,
    // this fails.
    if (buffer_ == nullptr || bufferCount_ == 0) return kStatusFileManagerError;
    if (length_ == position_) --length_;
    --bufferCount_;
    --position_;
    if (bufferIndex_ > bufferCount_) bufferIndex_ = bufferCount_;
    if (tee_ != nullptr) tee_->UnreadByte();
    return kStatusOk;
}

// ---- seeking ----

StatusCode SpecialFile::Seek(int32_t offset, int32_t origin)
{
    uint32_t target;
    switch (origin) {
    case kSeekFromStart: target = static_cast<uint32_t>(offset); break;
    // The offset counts backwards from the end: with length 100, an offset of 10 gives 90.
    case kSeekFromEnd: target = length_ - static_cast<uint32_t>(offset); break;
    case kSeekFromCurrent: target = position_ + static_cast<uint32_t>(offset); break;
    default: return kStatusIllegalArgument;
    }

    if (buffer_ != nullptr && IsReadMode()) {
        // The stream position of the first buffered byte; a pushed-back byte
        // stands one before the next buffered one.
        uint32_t bufferStart = position_ + (pushedBackPending_ ? 1u : 0u) - bufferIndex_;
        // A target before the buffer wraps to a huge unsigned value, so one comparison rejects
        // both sides. At position 100 with index 100 the buffer starts at 0: target 40 only moves
        // the index, whereas 600 in a 512-byte buffer needs a raw seek.
        uint32_t offsetInBuffer = target - bufferStart;
        if (offsetInBuffer < bufferCount_) {
            bufferIndex_ = offsetInBuffer;
        } else {
            // The raw position differs from ours by the unread buffered bytes,
            // so the raw layer is asked for the target itself.
            StatusCode status = RawSeek(static_cast<int32_t>(target), kSeekFromStart);
            if (status != kStatusOk) return status;
            bufferIndex_ = 0;
            bufferCount_ = 0;
        }
    } else {
        // Pending bytes belong at the old position, so they are written before the raw layer
        // moves.
        StatusCode status = Flush();
        if (status != kStatusOk) return status;
        status = RawSeek(static_cast<int32_t>(target), kSeekFromStart);
        if (status != kStatusOk) return status;
    }

    position_ = target;
    // Without this, reads after a seek away from the end would keep answering
    // kStatusUnexpectedEof.
    flags_ &= ~kFlagEnd;
    pushedBackPending_ = false;
    return kStatusOk;
}
