// Filter streams: read-only buffered streams whose bytes come from another
// stream through a decoding step. GenericFilter holds the source and the end
// state and refuses seeking; ASCIIHexDecode decodes hexadecimal text up to
// the end marker ">".
#pragma once
#include "foundation/Streams/Streams.h"

#include <cstdint>

class GenericFilter : public SpecialFile {
public:
    // An unopened stream over source (not owned), both flags cleared.
    explicit GenericFilter(TFile* source) : source_(source) {}
    ~GenericFilter() override = default;

    // A filter cannot seek: 20005.
    StatusCode RawSeek(int32_t offset, int32_t origin) override;
    StatusCode RawLength(uint32_t* outLength) override;
    // Calls the close hook; answers 0.
    StatusCode RawClose() override;
    // Called when the stream closes; does nothing here.
    virtual void CloseHook() {}

    bool EndSeen() const { return endSeen_ != 0; }
    bool EndOfData() const { return endOfData_ != 0; }

protected:
    int32_t endSeen_ = 0;    // the source's end or an end marker was met
    int32_t endOfData_ = 0;  // a read delivered nothing
    TFile* source_;
};

class ASCIIHexDecode : public GenericFilter {
public:
    // bufferSize is limited to 0..1024 (0 = unbuffered); the stream is ready
    // for reading.
    ASCIIHexDecode(TFile* source, int32_t bufferSize);

    // Pairs of hexadecimal digits become bytes; blanks, tabs, CR and LF are
    // skipped; ">" ends the data (a single digit before it is dropped); any
    // other byte gives 20208 and ends the data. A failed source read ends the data with its
    // status; a source that has no more bytes ends them with 0.
    StatusCode RawRead(uint32_t count, uint32_t* outCount, void* buffer) override;

private:
    uint8_t internal_[1024] = {};
};
