// Stand-ins for the services colour documents reach through hooks: a file
// dialog that gives scripted answers and records what it was asked, and an
// in-memory image layer whose writer stores a small text form (or fails on
// demand). Tests install them with the scopes below and get the hooks back
// uninstalled when the scope ends.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "colordata/Documents/DocumentServices.h"
#include "colorimetry/Spaces/ColorTags.h"

namespace document_test {

struct DialogAnswer {
    StatusCode status = kStatusOk;
    std::string path;
    int32_t kind = -1;
};

struct DialogCall {
    std::vector<int32_t> kinds;
    int32_t save = 0;
    std::string suggested;
};

inline std::deque<DialogAnswer> dialogAnswers;
inline std::vector<DialogCall> dialogCalls;

inline StatusCode ScriptedDialog(FileSpec* path, const char*, int32_t count, const int32_t* kinds,
                                 int32_t* chosenKind, int32_t save)
{
    dialogCalls.push_back({std::vector<int32_t>(kinds, kinds + count), save, path->Path()});
    if (dialogAnswers.empty()) return kStatusCancelled;
    const DialogAnswer answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (answer.status != kStatusOk) return answer.status;
    PathSet(path, answer.path.c_str());
    if (chosenKind != nullptr) *chosenKind = answer.kind;
    return kStatusOk;
}

class ScriptedDialogScope {
public:
    explicit ScriptedDialogScope(std::vector<DialogAnswer> answers = {})
    {
        dialogAnswers.assign(answers.begin(), answers.end());
        dialogCalls.clear();
        DocumentSetFileDialog(ScriptedDialog);
    }
    ~ScriptedDialogScope() { DocumentSetFileDialog(nullptr); }
};

// The fake image: samples as bytes (16-bit images two per sample, native).
struct FakeImage {
    int32_t width = 0;
    int32_t height = 0;
    ColorDataType space = 0;
    int32_t extra = 0;
    int32_t bits = 8;
    double resolution = 0;
    int32_t unit = 0;
    std::vector<uint8_t> samples;

    size_t PixelBytes() const
    {
        return size_t(ColorGetChannelCount(space) + extra) * (bits == 16 ? 2u : 1u);
    }
};

inline bool failWrites = false;        // the writer stops halfway with 3004
inline int32_t liveImages = 0;         // created and not yet freed
inline std::vector<std::string> reads; // "full" or "scaled WxH" per read

inline FakeImage* AsFake(const ImageBuffer* image)
{
    return reinterpret_cast<FakeImage*>(const_cast<ImageBuffer*>(image));
}

inline ImageBuffer* NewFake(int32_t width, int32_t height, ColorDataType space, int32_t extra, int32_t bits)
{
    auto* image = new FakeImage{width, height, space, extra, bits, 0, 0, {}};
    image->samples.assign(image->PixelBytes() * size_t(width) * size_t(height), 0);
    ++liveImages;
    return reinterpret_cast<ImageBuffer*>(image);
}

// The text form: "FAKEIMG w h space extra bits" and the samples in hex.
inline std::string FakeImageText(const FakeImage& image)
{
    std::string text = "FAKEIMG " + std::to_string(image.width) + " " + std::to_string(image.height) + " " +
                       std::to_string(image.space) + " " + std::to_string(image.extra) + " " +
                       std::to_string(image.bits) + "\n";
    char hex[3];
    for (uint8_t sample : image.samples) {
        std::snprintf(hex, sizeof hex, "%02x", sample);
        text += hex;
    }
    return text;
}

inline const DocumentImageOps kFakeImageOps = {
    [](int32_t width, int32_t height, ColorDataType space, int32_t bits) {
        return width < 1 || height < 1 ? nullptr : NewFake(width, height, space, 0, bits);
    },
    [](ImageBuffer* image) {
        if (image == nullptr) return;
        --liveImages;
        delete AsFake(image);
    },
    [](const ImageBuffer* image) {
        ++liveImages;
        return reinterpret_cast<ImageBuffer*>(new FakeImage(*AsFake(image)));
    },
    [](const ImageBuffer* image, DocumentImageInfo* info) {
        const FakeImage* fake = AsFake(image);
        *info = {fake->width, fake->height, fake->space, fake->extra, fake->bits};
    },
    [](ImageBuffer* image, ColorDataType space) { AsFake(image)->space = space; },
    [](ImageBuffer* image, double resolution, int32_t unit) {
        AsFake(image)->resolution = resolution;
        AsFake(image)->unit = unit;
    },
    [](const ImageBuffer* image, int32_t row, int32_t column, void* samples) -> StatusCode {
        const FakeImage* fake = AsFake(image);
        const size_t at = (size_t(row) * size_t(fake->width) + size_t(column)) * fake->PixelBytes();
        std::copy_n(fake->samples.begin() + long(at), fake->PixelBytes(), static_cast<uint8_t*>(samples));
        return kStatusOk;
    },
    [](ImageBuffer* image, int32_t row, int32_t column, const void* samples) -> StatusCode {
        FakeImage* fake = AsFake(image);
        const size_t at = (size_t(row) * size_t(fake->width) + size_t(column)) * fake->PixelBytes();
        std::copy_n(static_cast<const uint8_t*>(samples), fake->PixelBytes(), fake->samples.begin() + long(at));
        return kStatusOk;
    },
    // Reading makes a 2 x 3 RGB image; a file that is not ours is 20203.
    [](const FileSpec*, ImageBuffer** out) -> StatusCode {
        reads.push_back("full");
        *out = NewFake(2, 3, kColorRGB, 0, 8);
        return kStatusOk;
    },
    [](const FileSpec*, ImageBuffer** out, int32_t width, int32_t height) -> StatusCode {
        reads.push_back("scaled " + std::to_string(width) + "x" + std::to_string(height));
        *out = NewFake(1, 1, kColorRGB, 0, 8);
        return kStatusOk;
    },
    [](const FileSpec* file, const ImageBuffer* image, int32_t kind) -> StatusCode {
        if (kind != 0) return kStatusNotDefined;
        FILE* stream = std::fopen(file->Path(), "wb");
        if (stream == nullptr) return kStatusFileCannotOpen;
        const std::string text = FakeImageText(*AsFake(image));
        const size_t half = failWrites ? text.size() / 2 : text.size();
        std::fwrite(text.data(), 1, half, stream);
        std::fclose(stream);
        return failWrites ? kStatusFileWriteFailed : kStatusOk;
    },
    // Every file holds the 2 x 3 image that reading makes.
    [](const FileSpec*, int32_t* width, int32_t* height) -> StatusCode {
        *width = 2;
        *height = 3;
        return kStatusOk;
    },
};

class FakeImageScope {
public:
    FakeImageScope()
    {
        failWrites = false;
        reads.clear();
        DocumentSetImageOps(&kFakeImageOps);
    }
    ~FakeImageScope() { DocumentSetImageOps(nullptr); }
};

class ProductNameScope {
public:
    explicit ProductNameScope(const char* name) { DocumentSetProductName(name); }
    ~ProductNameScope() { DocumentSetProductName(nullptr); }
};

} // namespace document_test
