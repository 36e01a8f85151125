// The services of higher layers that colour documents call: the file dialogs
// of the window framework and the image operations of the image layer. Both
// layers sit above the colour data model, so they install their functions
// here at start-up; until they do, every call that needs one answers 21524
// ("A component is missing.") and changes nothing.
#pragma once
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"

// File kinds of the file dialogs (codes of the file-type table).
enum : int32_t {
    kDocFileAll = -1,
    kDocFileTiff = 0,
    kDocFileProfile = 4,
    kDocFileMeasurement = 5,
    kDocFileImage = 6,
    kDocFilePdf = 20,
    kDocFileCxf = 32,
};

// One file dialog. path holds the suggested path on entry and the chosen one
// on success; title may be null (the dialog's own); kinds lists count file
// kinds in the order they are offered; chosenKind (may be null) receives the
// kind the user picked; save != 0 asks for a file to write. 0 on success,
// 20002 when the user cancels, any other status of the dialog.
using DocumentFileDialog = StatusCode (*)(FileSpec* path, const char* title, int32_t count, const int32_t* kinds,
                                          int32_t* chosenKind, int32_t save);
// Installs the dialog; null removes it.
void DocumentSetFileDialog(DocumentFileDialog dialog);
// The installed dialog, or 21524 without one.
StatusCode DocumentRunFileDialog(FileSpec* path, const char* title, int32_t count, const int32_t* kinds,
                                 int32_t* chosenKind, int32_t save);
// The open dialog for one kind: offers that kind and all files (only all
// files for kind -1).
StatusCode DocumentChooseFile(FileSpec* path, int32_t kind);

// The image record of the image layer; documents only hold and pass it.
struct ImageBuffer;

// What documents need to know of an image.
struct DocumentImageInfo {
    int32_t width = 0;
    int32_t height = 0;
    ColorDataType colorSpace = 0;
    int32_t extraChannels = 0;
    int32_t bitsPerSample = 8;  // 8 or 16
};

// Image operations. Pixel samples are one byte (8 bits) or one native 16-bit
// word (16 bits) per channel, colour channels first, then extra channels.
struct DocumentImageOps {
    // A new image of width x height pixels in the space, all samples 0;
    // null without memory.
    ImageBuffer* (*create)(int32_t width, int32_t height, ColorDataType colorSpace, int32_t bitsPerSample);
    void (*free)(ImageBuffer* image);                        // null does nothing
    ImageBuffer* (*duplicate)(const ImageBuffer* image);     // null on failure
    void (*getInfo)(const ImageBuffer* image, DocumentImageInfo* info);
    // Relabels the pixels (numbers unchanged).
    void (*setColorSpace)(ImageBuffer* image, ColorDataType colorSpace);
    void (*setResolution)(ImageBuffer* image, double resolution, int32_t unit);
    StatusCode (*getPixel)(const ImageBuffer* image, int32_t row, int32_t column, void* samples);
    StatusCode (*setPixel)(ImageBuffer* image, int32_t row, int32_t column, const void* samples);
    // A new image owned by the caller, read in full or scaled down to fit
    // maxWidth x maxHeight (aspect kept, never enlarged).
    StatusCode (*read)(const FileSpec* file, ImageBuffer** outImage);
    StatusCode (*readScaled)(const FileSpec* file, ImageBuffer** outImage, int32_t maxWidth, int32_t maxHeight);
    // Writes the image as kind (0 TIFF, 2 JPEG) to exactly the file given.
    StatusCode (*write)(const FileSpec* file, const ImageBuffer* image, int32_t kind);
    // The width and height of the picture in a file, from its header (may be
    // null: the size is then unknown).
    StatusCode (*fileSize)(const FileSpec* file, int32_t* width, int32_t* height);
};
// Installs the operations (the caller keeps the record alive); null removes
// them.
void DocumentSetImageOps(const DocumentImageOps* ops);
// The installed operations, or null.
const DocumentImageOps* DocumentGetImageOps();

// The product name documents see (it decides which export kinds they offer):
// SysGetProductName unless a test has set another; null goes back to it.
const char* DocumentGetProductName();
void DocumentSetProductName(const char* name);
