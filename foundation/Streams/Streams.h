// The buffered stream classes that readers and writers of images, page
// descriptions, command scripts and decoders work on. A subclass of
// SpecialFile supplies a few raw operations (a file stream, a memory range,
// another stream to decode); SpecialFile adds buffering, a one-byte push-back,
// line reading, a read limit, a copy of all traffic into a second stream (the
// tee stream) and a one-shot callback before the next read.
//
// Typical use: SetSpec (a file reference), SetBuffer (null, n) for an owned
// buffer, Open (mode), then Read/ReadLine/GetChar or Write, and Close.
#pragma once
#include "foundation/Objects/BasicObject.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>
#include <cstdio>

// Origins of Seek and RawSeek.
inline constexpr int32_t kSeekFromStart = 0;   // the offset itself
inline constexpr int32_t kSeekFromEnd = 1;     // the length minus the offset
inline constexpr int32_t kSeekFromCurrent = 2; // the position plus the offset

// The read limit that means none.
inline constexpr uint32_t kNoReadLimit = 0xFFFFFFFFu;

// The abstract stream: every operation answers 20005 (not defined).
class TFile : public TBasicObject {
public:
    // Reads up to count bytes into buffer and reports how many came.
    virtual StatusCode Read(uint32_t count, uint32_t* outCount, void* buffer);
    // Writes count bytes and reports how many went.
    virtual StatusCode Write(uint32_t count, uint32_t* outCount, const void* data);
    // Moves to a position given by offset and origin (kSeekFrom...).
    virtual StatusCode Seek(int32_t offset, int32_t origin);
    // Reports the position.
    virtual StatusCode Tell(uint32_t* outPosition);
};

// Called with its context before the next Read, once.
using StreamCallback = void (*)(void* context);

// The buffered stream over raw operations. Counts of bytes in out parameters
// may always be null. Positions and lengths are 32-bit.
class SpecialFile : public TFile {
public:
    SpecialFile() = default;
    ~SpecialFile() override;

    // Reads count bytes: a pending pushed-back byte first, then buffered or
    // raw data, limited by the read limit. The end of data shows as a short
    // count with status 0; the next read answers 20207, as does any read
    // after Close. The bytes delivered are also written to the tee stream.
    StatusCode Read(uint32_t count, uint32_t* outCount, void* buffer) override;
    // Writes count bytes through the buffer (flushed whenever full) or
    // straight to RawWrite when unbuffered or direct; raises the length when
    // the position passes it; copies the bytes to the tee stream.
    StatusCode Write(uint32_t count, uint32_t* outCount, const void* data) override;
    // Moves within the buffered bytes when the target lies among them (read
    // mode); otherwise flushes pending writes, drops the buffered bytes and
    // asks RawSeek for the target from the start. A failed raw seek is
    // reported and leaves the stream as it was. Clears the end of data and a
    // pushed-back byte. 20003 for an unknown origin.
    StatusCode Seek(int32_t offset, int32_t origin) override;
    // Reports the position; answers 0.
    StatusCode Tell(uint32_t* outPosition) override;

    // Pushes one byte back: the next Read delivers it first. Steps the
    // position back by one and takes the byte back out of the tee stream.
    virtual StatusCode Unget(uint8_t byte);
    // Read mode: reads and drops the rest in pieces of 128 bytes until a piece
    // comes back short; otherwise flushes. Answers 0.
    virtual StatusCode Finish();

    // The raw operations a subclass supplies. Defaults: RawRead and RawWrite
    // transfer nothing and answer 0; RawSeek and RawLength answer 20005;
    // RawClose and EnsureOpen answer 0; RawOpen only keeps the reference.
    virtual StatusCode RawRead(uint32_t count, uint32_t* outCount, void* buffer);
    virtual StatusCode RawWrite(uint32_t count, uint32_t* outCount, const void* data);
    virtual StatusCode RawSeek(int32_t offset, int32_t origin);
    virtual StatusCode RawLength(uint32_t* outLength);
    virtual StatusCode RawClose();
    virtual StatusCode RawOpen(const FileSpec& spec, int32_t mode);
    // Called by Read and Write at position 0; a failure is returned at once.
    virtual StatusCode EnsureOpen();

    // Returns the stream to its constructed state (closing it first when a
    // file stream is still open, freeing a buffer it owns) and remembers the
    // reference for RawOpen.
    void SetSpec(const FileSpec& spec);
    // Stores the mode (1 read, 2 or 3 write, 4 append), starts at position 0
    // and opens the raw stream; on success takes the length from RawLength.
    // Answers the status of RawOpen.
    StatusCode Open(int32_t mode);
    // Size 0: unbuffered. A given block is used as it is (the caller keeps
    // it); a null block with a size gets an owned block (21002 without
    // memory, the stream then stays unbuffered). Pending bytes are dropped.
    StatusCode SetBuffer(void* block, uint32_t size);
    // Writes the pending bytes through RawWrite (not in read mode) and empties
    // the buffer; answers the RawWrite status.
    StatusCode Flush();
    // Except in read mode flushes; then closes the raw stream once. Answers
    // the first failure.
    StatusCode Close();
    StatusCode CloseOnce();
    // The known length: from RawLength at Open, raised by writes past it.
    StatusCode GetLength(uint32_t* outLength) const;
    // One byte, or -1 at the end or on an error.
    int GetChar();
    // Reads one line into buffer (size bytes with the NUL) without its end:
    // CR, LF, CR LF and LF CR each end one line. 20207 when the data end
    // before the first character, 20215 when size - 1 characters came without
    // a line end (the rest comes with the next call).
    StatusCode ReadLine(char* buffer, uint32_t size, uint32_t* outCount);
    // Takes back the last byte waiting in the write buffer (also in the tee
    // stream); 20201 when unbuffered or nothing is waiting.
    StatusCode UnreadByte();

    // Reading stops at this position; kNoReadLimit for none.
    void SetReadLimit(uint32_t limit) { readLimit_ = limit; }
    // Every byte read from or written to this stream is also written to the
    // tee stream (not owned; null for none).
    void SetTeeStream(SpecialFile* tee) { tee_ = tee; }
    // Called with context before the next Read, then forgotten.
    void SetReadCallback(StreamCallback callback, void* context)
    {
        callback_ = callback;
        callbackContext_ = context;
    }
    // Closes the stream when a read finds nothing more.
    void SetAutoClose(bool on) { SetFlag(kFlagAutoClose, on); }
    // Writes go straight to RawWrite even when a buffer is set.
    void SetDirectWrite(bool on) { directWrite_ = on; }

protected:
    static constexpr uint32_t kFlagClosed = 1u << 0;
    static constexpr uint32_t kFlagEnd = 1u << 1;
    static constexpr uint32_t kFlagAutoClose = 1u << 2;

    // Read mode is mode 1; every other mode (also a stream never opened)
    // counts as writing, so its pending bytes are flushed.
    bool IsReadMode() const { return mode_ == 1; }
    void SetFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }

    unsigned char* buffer_ = nullptr; // null: unbuffered
    uint32_t bufferSize_ = 0;
    uint32_t bufferIndex_ = 0;        // next byte to hand out when reading
    uint32_t bufferCount_ = 0;        // valid bytes (reading) or pending bytes (writing)
    FileSpec spec_;                   // what RawOpen receives
    FILE* fileStream_ = nullptr;      // the runtime stream of SpecialKelFile
    int32_t mode_ = 0;
    uint8_t pushedBack_ = 0;
    bool pushedBackPending_ = false;
    uint32_t position_ = 0;
    uint32_t length_ = 0;
    uint32_t readLimit_ = kNoReadLimit;
    bool ownsBuffer_ = false;
    SpecialFile* tee_ = nullptr;
    StreamCallback callback_ = nullptr;
    void* callbackContext_ = nullptr;
    uint32_t flags_ = 0;              // kFlagClosed, kFlagEnd, kFlagAutoClose
    bool directWrite_ = false;

private:
    uint32_t BytesBeforeReadLimit() const;
    uint32_t ReadBuffered(uint32_t count, unsigned char* out);
    StatusCode ReadUnbuffered(uint32_t count, unsigned char* out, uint32_t* outDelivered);
    StatusCode WriteBuffered(uint32_t count, const unsigned char* data, uint32_t* outAccepted);
    void ReleaseBuffer();
};

// A stream over a runtime file stream opened from the path of its reference.
// The file stream's codes (3002 to 3005) come through.
class SpecialKelFile : public SpecialFile {
public:
    SpecialKelFile() = default;
    // Closes (and so flushes) a stream still open.
    ~SpecialKelFile() override;

    // 20201 without an open stream; 3003 when no byte came.
    StatusCode RawRead(uint32_t count, uint32_t* outCount, void* buffer) override;
    // 20201 without an open stream; otherwise FileWrite.
    StatusCode RawWrite(uint32_t count, uint32_t* outCount, const void* data) override;
    // Origin 0 from the start, 1 to the file length minus the offset, 2 from
    // the current position; other origins do nothing. 20201 without a stream.
    StatusCode RawSeek(int32_t offset, int32_t origin) override;
    // FileGetLength; 20201 without an open stream.
    StatusCode RawLength(uint32_t* outLength) override;
    // Closes the runtime stream; 3004 when buffered data could not be written
    // out at the close.
    StatusCode RawClose() override;
    // FileOpen on the reference's path (a memory descriptor gives 20204).
    StatusCode RawOpen(const FileSpec& spec, int32_t mode) override;
};

// A read stream over a caller's memory range, which is not copied and must
// outlive the stream. A null address reads as an empty range. Open it with
// Open(1) so that seeks within the buffered bytes work; seeks outside them
// answer 20005 (a memory range has no raw seek).
class TMemoryFile : public SpecialFile {
public:
    TMemoryFile(const void* data, uint32_t size) : data_(static_cast<const unsigned char*>(data)), size_(size) {}

    // Copies what is left of the range, up to count; answers 0 also when
    // nothing is left.
    StatusCode RawRead(uint32_t count, uint32_t* outCount, void* buffer) override;

private:
    const unsigned char* data_;
    uint32_t size_;
    uint32_t consumed_ = 0;
};
