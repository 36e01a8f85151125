// The picture document: an image of the image layer, each pixel a patch.
// Every image operation goes through the hook the image layer installs;
// without it the operations that need one answer 21524.
#include "colordata/Documents/ColorDocument.h"

#include <cstring>
#include <string>
#include <vector>

#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "foundation/Files/AtomicFile.h"
#include "foundation/Files/FileTypes.h"

namespace {

// File types read at a requested size, and the one always read in full.
enum : int32_t { kTypeTiff = 0, kTypeJpeg = 2, kTypePict = 3, kTypeScitex = 12, kTypePng = 15, kTypeEps = 24 };

// These codes go to the image layer's write call, but PictureSavePath also compares them with the
// answer of FileTypeFromExtension and passes them to PathSetExtensionForType. They must therefore
// stay equal to the file type codes for TIFF and JPEG.
constexpr int32_t kImageKindTiff = 0;
constexpr int32_t kImageKindJpeg = 2;

// Room for one pixel of any image: all channels and extra channels.
std::vector<uint8_t> PixelBuffer(const DocumentImageInfo& info)
{
    // Two bytes per sample are reserved whatever the depth, so one buffer serves 8-bit and 16-bit
    // images: three channels and one extra give 8 bytes, of which an 8-bit image uses 4. At least
    // one channel is counted, so data() always points at real storage.
    const int32_t channels = ColorGetChannelCount(info.colorSpace) + info.extraChannels;
    return std::vector<uint8_t>(size_t(channels > 0 ? channels : 1) * 2u);
}

} // namespace

THandlePict::~THandlePict()
{
    // The document owns its image, and the image has to go back to the layer that made it, not to
    // delete.
    if (const DocumentImageOps* ops = DocumentGetImageOps(); ops != nullptr && image_ != nullptr) ops->free(image_);
}

THandlePict* THandlePict::OpenWithSize(const FileSpec* path, int32_t width, int32_t height)
{
    auto* document = new THandlePict;
    // The size must be set before loading, since Load reads it to choose between a scaled and a
    // full read.
    document->SetLoadSize(width, height);
    if (document->SetPathAndLoad(path) != kStatusOk) {
        document->Release();
        return nullptr;
    }
    return document;
}

THandleColor* THandlePict::NewInstance() const { return new THandlePict; }

// The pixels are duplicated before the new document exists, so a failed copy returns null with
// nothing to clean up. What the picture was reduced from is copied as well; without it the clone
// would pass for the full-size file.
THandleColor* THandlePict::Clone() const
{
    ImageBuffer* copy = nullptr;
    if (image_ != nullptr) {
        const DocumentImageOps* ops = DocumentGetImageOps();
        copy = ops != nullptr ? ops->duplicate(image_) : nullptr;
        if (copy == nullptr) return nullptr;
    }
    auto* document = new THandlePict;
    document->SetPath(&path_);
    document->SetImage(copy);
    document->SetReducedFrom(fileWidth_, fileHeight_, &reducedFile_);
    document->SetModified(IsModified());
    return document;
}

// Here a is the width and b the height, unlike THandleTC::Create, which takes its sizes from the
// second and third arguments. The third is ignored, and samples have 8 bits.
StatusCode THandlePict::Create(int32_t a, int32_t b, int32_t, ColorDataType colorSpace)
{
    const DocumentImageOps* ops = DocumentGetImageOps();
    if (ops == nullptr) return kStatusComponentMissing;
    ImageBuffer* image = ops->create(a, b, colorSpace, 8);
    if (image == nullptr) return kStatusOutOfMemory;
    return SetImage(image);
}

// Without an image or a hook the caller gets the structure with its initial values, not an error,
// so methods that need a real image test image_ themselves.
DocumentImageInfo THandlePict::Info() const
{
    DocumentImageInfo info;
    const DocumentImageOps* ops = DocumentGetImageOps();
    if (ops != nullptr && image_ != nullptr) ops->getInfo(image_, &info);
    return info;
}

ColorDataType THandlePict::GetColorDataType() const { return image_ != nullptr ? Info().colorSpace : 0; }

StatusCode THandlePict::SetColorDataType(ColorDataType colorSpace)
{
    const DocumentImageOps* ops = DocumentGetImageOps();
    if (image_ == nullptr || ops == nullptr) return kStatusIllegalArgument;
    // The number of samples per pixel is fixed in the image, so only a space with the same channel
    // count can take over, such as RGB for Lab with three each.
    if (ColorGetChannelCount(colorSpace) != ColorGetChannelCount(Info().colorSpace)) return kStatusIllegalColorType;
    ops->setColorSpace(image_, colorSpace);
    SetModified(1);
    return kStatusOk;
}

int32_t THandlePict::GetWidth() const { return Info().width; }

int32_t THandlePict::GetHeight() const { return Info().height; }

StatusCode THandlePict::GetColor(int32_t index, double* values) const
{
    const DocumentImageOps* ops = DocumentGetImageOps();
    if (ops == nullptr) return kStatusComponentMissing;
    if (image_ == nullptr || values == nullptr) return kStatusIllegalArgument;
    const DocumentImageInfo info = Info();
    // This also guards the divisions below: with a width of 0 the product is 0 and no index
    // passes.
    if (index < 0 || index >= info.width * info.height) return kStatusColorIllegalArgument;
    std::vector<uint8_t> pixel = PixelBuffer(info);
    // Indices run along the rows, and the image layer wants the row first: in a picture 10 wide,
    // index 25 is row 2, column 5.
    StatusCode status = ops->getPixel(image_, index / info.width, index % info.width, pixel.data());
    if (status != kStatusOk) return status;
    // Callers pass room for kColorValueChannels values; channels the image lacks read as 0 and not
    // as leftovers.
    for (int c = 0; c < kColorValueChannels; ++c) values[c] = 0.0;
    if (info.bitsPerSample == 16) return ColorDecode16(info.colorSpace, reinterpret_cast<uint16_t*>(pixel.data()), values);
    return ColorDecode8(info.colorSpace, pixel.data(), values);
}

// The type in the value is not looked at: its numbers are encoded as colours of the image's own
// space, so a caller holding another space converts first, as the image export does with Lab.
StatusCode THandlePict::SetColor(int32_t index, ColorValue value)
{
    const DocumentImageOps* ops = DocumentGetImageOps();
    if (ops == nullptr) return kStatusComponentMissing;
    if (image_ == nullptr) return kStatusIllegalArgument;
    const DocumentImageInfo info = Info();
    if (index < 0 || index >= info.width * info.height) return kStatusColorIllegalArgument;
    const int32_t row = index / info.width;
    const int32_t column = index % info.width;
    // Read first, so that extra channels keep their samples.
    std::vector<uint8_t> pixel = PixelBuffer(info);
    StatusCode status = ops->getPixel(image_, row, column, pixel.data());
    if (status == kStatusOk) {
        // The encoder writes over the colour samples at the front of the buffer just read, in the
        // depth of the image; a depth other than 16 is handled as 8.
        status = info.bitsPerSample == 16
                     ? ColorEncode16(info.colorSpace, value.values, reinterpret_cast<uint16_t*>(pixel.data()))
                     : ColorEncode8(info.colorSpace, value.values, pixel.data());
    }
    if (status == kStatusOk) status = ops->setPixel(image_, row, column, pixel.data());
    // The mark is set only when the pixel was really written, so a refused index or a failed
    // encoding leaves the document unchanged.
    if (status == kStatusOk) SetModified(1);
    return status;
}

int32_t THandlePict::IndexFromPosition(int32_t x, int32_t y) const
{
    if (image_ == nullptr) return -1;
    const DocumentImageInfo info = Info();
    // Computed in 64 bits, so a large y can't wrap round into the valid range before the test
    // below. In a picture 10 wide, x 3 and y 2 give 23.
    const int64_t index = int64_t(y) * info.width + x;
    return index < 0 || index >= int64_t(info.width) * info.height ? -1 : int32_t(index);
}

LayoutPosition THandlePict::PositionFromIndex(int32_t index) const
{
    const DocumentImageInfo info = Info();
    if (index < 0 || image_ == nullptr || info.width <= 0) return {0, 0};
    // The inverse of IndexFromPosition, column first: 23 in a picture 10 wide gives {3, 2}. The
    // width test above keeps both divisions from dividing by 0.
    return {int16_t(index % info.width), int16_t(index / info.width)};
}

StatusCode THandlePict::Load()
{
    int32_t type = -1;
    StatusCode status = FileTypeDetect(path_.Path(), &type);
    if (status != kStatusOk) return status;
    // These types can be read at a requested size. EPS is accepted too but always takes the full
    // read, whatever SetLoadSize was given.
    const bool sizable = type == kTypeTiff || type == kTypeJpeg || type == kTypePict || type == kTypeScitex ||
                         type == kTypePng;
    if (!sizable && type != kTypeEps) return kStatusFileFormat;
    const DocumentImageOps* ops = DocumentGetImageOps();
    if (ops == nullptr) return kStatusComponentMissing;

    ImageBuffer* loaded = nullptr;
    int32_t fileWidth = 0, fileHeight = 0;
    // Both sides must be at least 1 for a scaled read; a single missing side means the full size.
    // The file size stays 0 x 0 on a full read or when it can't be found out, and then no
    // reduction is recorded.
    if (sizable && loadWidth_ >= 1 && loadHeight_ >= 1) {
        // The file's own size tells whether the read was a reduction.
        if (ops->fileSize == nullptr || ops->fileSize(&path_, &fileWidth, &fileHeight) != kStatusOk)
            fileWidth = fileHeight = 0;
        status = ops->readScaled(&path_, &loaded, loadWidth_, loadHeight_);
    } else {
        status = ops->read(&path_, &loaded);
    }
    if (status != kStatusOk) {
        // Only what this read produced is freed.
        ops->free(loaded);
        return status;  // the image held so far stays
    }
    SetImage(loaded);
    const DocumentImageInfo info = Info();
    // One larger side is enough. A 4000 x 3000 file read as 800 x 600 is remembered with its full
    // size; a 640 x 480 file that comes back as 640 x 480 is not, and passing zeros clears the
    // record of an earlier load.
    const bool reduced = fileWidth > info.width || fileHeight > info.height;
    SetReducedFrom(reduced ? fileWidth : 0, reduced ? fileHeight : 0, &path_);
    SetModified(0);
    return kStatusOk;
}

// The given path is only where the dialog starts: the dialog runs in either case, whereas
// THandleTC::Open loads a given path directly. A cancelled dialog leaves path_ as it was.
StatusCode THandlePict::Open(const FileSpec* path)
{
    FileSpec chosen = path != nullptr ? *path : path_;
    const int32_t kinds[2] = {kDocFileImage, kDocFileAll};
    const StatusCode status = DocumentRunFileDialog(&chosen, nullptr, 2, kinds, nullptr, 0);
    if (status != kStatusOk) return status;
    SetPath(&chosen);
    return Load();
}

// Tells from the name alone which format a save writes. A name with no known extension counts as
// TIFF; a known type other than TIFF and JPEG gives -1, which Save turns into an error.
int32_t PictureWriteKindOf(const char* path)
{
    switch (FileTypeFromExtension(path)) {
    case kFileTypeUnknown:
    case kFileTypeTiff:
        return kImageKindTiff;
    case kFileTypeJpeg:
        return kImageKindJpeg;
    default:
        return -1;
    }
}

// Brings a chosen name in line with the chosen format. With JPEG wanted, "chart.jpg" stays,
// "chart.tif" gets the JPEG extension in place of its own, "chart" has one added and "chart.png"
// is refused. The output string is written only on success.
StatusCode PictureSavePath(const char* chosen, int32_t kind, std::string* path)
{
    if (chosen == nullptr || path == nullptr) return kStatusIllegalArgument;
    const int32_t wanted = kind == kImageKindJpeg ? kImageKindJpeg : kImageKindTiff;
    const int32_t named = FileTypeFromExtension(chosen);
    if (named == wanted) {
        *path = chosen;
        return kStatusOk;
    }
    if (named != kFileTypeUnknown && named != kFileTypeTiff && named != kFileTypeJpeg)
        return kStatusPictureFormatNotWritten;
    char name[kPathBufferSize] = "";
    // The extension is edited in a fixed buffer; a name as long as the buffer is refused too,
    // because its terminating zero needs a place.
    if (std::strlen(chosen) >= sizeof name) return kStatusBufferTooSmall;
    std::strcpy(name, chosen);
    // The other picture format's extension is replaced, any other kept.
    const StatusCode status = PathSetExtensionForType(name, wanted, named != kFileTypeUnknown, sizeof name);
    if (status == kStatusOk) *path = name;
    return status;
}

StatusCode THandlePict::Save()
{
    if (image_ == nullptr) return kStatusCancelled;
    const DocumentImageOps* ops = DocumentGetImageOps();
    if (ops == nullptr) return kStatusComponentMissing;
    // A file's content matches its name: never TIFF bytes under ".pdf".
    const int32_t kind = PictureWriteKindOf(path_.Path());
    // Tested before the temporary file is opened, so a refused name touches nothing on disk.
    if (kind < 0) return kStatusPictureFormatNotWritten;
    // The image goes to a temporary file beside the target, which replaces
    // the target only when the whole image was written.
    AtomicFile file;
    StatusCode status = file.Open(path_.Path());
    if (status != kStatusOk) return status;
    FileSpec temporary;
    // The image layer writes by path and not to a stream, so the temporary file is handed over by
    // name and committed with the matching call.
    status = PathSet(&temporary, file.HandOverPath());
    if (status == kStatusOk) status = ops->write(&temporary, image_, kind);
    if (status == kStatusOk) status = file.CommitHandedOver();
    if (status == kStatusOk) SetModified(0);
    // Written over the file it was reduced from, by whatever spelling of its
    // path, the picture is that file's now.
    if (status == kStatusOk && DocumentSameFile(path_.Path(), reducedFile_.Path())) SetReducedFrom(0, 0, nullptr);
    return status;
}

StatusCode THandlePict::SaveAs(const FileSpec* path)
{
    if (image_ == nullptr) return kStatusCancelled;
    FileSpec target = path != nullptr ? *path : path_;
    if (path == nullptr) {
        // The formats a picture is written in, each named in the list.
        const int32_t kinds[2] = {kImageKindTiff, kImageKindJpeg};
        // Preset to TIFF and passed to the dialog, which can change it; PictureSavePath then fits
        // the extension to the result. A path given by the caller skips this step.
        int32_t kind = kImageKindTiff;
        StatusCode status = DocumentRunFileDialog(&target, nullptr, 2, kinds, &kind, 1);
        std::string named;
        if (status == kStatusOk) status = PictureSavePath(target.Path(), kind, &named);
        if (status == kStatusOk) status = PathSet(&target, named.c_str());
        if (status != kStatusOk) return status;
    }
    return SaveAt(target);
}

// The kind is ignored: exporting a picture is the same as saving it under another name.
StatusCode THandlePict::ExportAs(int32_t, const FileSpec* path) { return SaveAs(path); }

ImageBuffer* THandlePict::GetImage() const { return image_; }

// Takes ownership of the image and frees the one held before, except when both are the same, which
// would leave a dangling pointer. The path, the changed mark and the reduction record are left to
// the caller.
StatusCode THandlePict::SetImage(ImageBuffer* image)
{
    if (image != image_ && image_ != nullptr) {
        if (const DocumentImageOps* ops = DocumentGetImageOps()) ops->free(image_);
    }
    image_ = image;
    // Kept equal to image_, so both must change together.
    data_ = image;
    return kStatusOk;
}

// The outputs are filled even when the answer is false; they then hold zeros and an empty file.
bool THandlePict::GetReducedFrom(int32_t* width, int32_t* height, FileSpec* file) const
{
    if (width != nullptr) *width = fileWidth_;
    if (height != nullptr) *height = fileHeight_;
    if (file != nullptr) *file = reducedFile_;
    return fileWidth_ > 0 && fileHeight_ > 0;
}

void THandlePict::SetReducedFrom(int32_t width, int32_t height, const FileSpec* file)
{
    // All or nothing: if a side or the file is missing, all three fields are cleared, so a
    // half-filled record can't arise.
    const bool reduced = width > 0 && height > 0 && file != nullptr;
    fileWidth_ = reduced ? width : 0;
    fileHeight_ = reduced ? height : 0;
    reducedFile_ = reduced ? *file : FileSpec{};
}

// Nothing is read here; the size counts from the next Load on, and a value below 1 on either side
// asks for the full size.
StatusCode THandlePict::SetLoadSize(int32_t width, int32_t height)
{
    loadWidth_ = width;
    loadHeight_ = height;
    return kStatusOk;
}
