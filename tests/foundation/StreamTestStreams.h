// Small SpecialFile subclasses for tests: a sink that collects what is
// written, and a seekable source over a text whose raw seeks can be made to
// fail.
#pragma once
#include "foundation/Streams/Streams.h"

#include <algorithm>
#include <cstring>
#include <string>

// Collects every byte that reaches RawWrite.
class StringSinkFile : public SpecialFile {
public:
    StatusCode RawWrite(uint32_t count, uint32_t* outCount, const void* data) override
    {
        bytes.append(static_cast<const char*>(data), count);
        ++rawWrites;
        if (outCount != nullptr) *outCount = count;
        return kStatusOk;
    }
    StatusCode RawClose() override
    {
        ++rawCloses;
        return kStatusOk;
    }

    std::string bytes;
    int rawWrites = 0;
    int rawCloses = 0;
};

// Reads a text from a raw position that RawSeek moves (origin 0 only); a seek
// beyond the text, or any seek while failSeeks is set, answers 3002.
class SeekableTextFile : public SpecialFile {
public:
    explicit SeekableTextFile(std::string text) : text_(std::move(text)) {}

    StatusCode RawRead(uint32_t count, uint32_t* outCount, void* buffer) override
    {
        uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(text_.size()) - rawPosition_);
        std::memcpy(buffer, text_.data() + rawPosition_, n);
        rawPosition_ += n;
        if (outCount != nullptr) *outCount = n;
        return kStatusOk;
    }
    StatusCode RawSeek(int32_t offset, int32_t origin) override
    {
        ++rawSeeks;
        if (failSeeks || origin != kSeekFromStart || offset < 0 || static_cast<size_t>(offset) > text_.size())
            return kStatusFileSeekFailed;
        rawPosition_ = static_cast<uint32_t>(offset);
        return kStatusOk;
    }
    StatusCode RawLength(uint32_t* outLength) override
    {
        *outLength = static_cast<uint32_t>(text_.size());
        return kStatusOk;
    }

    bool failSeeks = false;
    int rawSeeks = 0;

private:
    std::string text_;
    uint32_t rawPosition_ = 0;
};
