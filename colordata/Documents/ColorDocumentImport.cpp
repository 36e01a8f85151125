// Filling a measurement-data document from elsewhere: patches appended from
// another measurement file, an empty set shaped like another set, and the
// measurement data embedded in an ICC profile.
#include "colordata/Documents/ColorDocument.h"
#include "colordata/Documents/ColorDocumentInternal.h"

#include <memory>

#include "colordata/DataSet/DataSetChooseAndLoad.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/FileTypes.h"

namespace {


// The one answer of FileTypeDetect that ImportFromProfile goes on with; a file of another type
// ends in kStatusFileFormat before a loader sees it.
constexpr int32_t kFileTypeProfile = 4;

} // namespace

StatusCode THandleTC::ImportAppend()
{
    // Patches read from another file have no device values of this chart.
    if (DocumentHasDeviceValues(this)) return kStatusIllegalColorType;
    ColorDataSet* chosen = nullptr;
    // The result is wrapped before the status is looked at, so a set handed out along with a
    // failure is freed too.
    StatusCode status = DataSetChooseAndLoad(nullptr, 0, false, false, &chosen);
    DocumentSetPtr loaded(chosen);
    if (status != kStatusOk) return status;
    const ColorDataType space = GetColorDataType();
    if (loaded->colorSpace != space) {
        // Values can be converted only between colorimetric spaces; where either side is something
        // else, the two spaces must already be equal.
        if (!ColorIsColorimetric(space) || !ColorIsColorimetric(loaded->colorSpace)) return kStatusIllegalColorType;
        status = DataSetConvertWith(loaded.get(), space, nullptr);
        if (status != kStatusOk) return status;
    }
    const int32_t count = DataSetGetCount(loaded.get());
    // Room first: a set that would grow past its limit stays as it was.
    status = DataSetGrow(set_, count);
    if (status != kStatusOk) return status;
    // Marked before the loop, because a loop that stops halfway has already changed the set.
    SetModified(1);
    // The patches go over with all their channels, so spectra survive too.
    const int32_t first = DataSetGetCount(set_);
    for (int32_t i = 0; i < count && status == kStatusOk; ++i) {
        // Values lie patch after patch, channelCount to each: with 36 channels, patch 5 starts at
        // value 180. Widening to size_t first keeps the product from overflowing 32 bits.
        status = DataSetAddPatchValues(set_, DataSetGetValueArray(loaded.get()) + size_t(i) * size_t(loaded->channelCount));
    }
    // Runs after a failed loop as well, so patches that did get in are numbered from the first
    // added index on.
    DataSetNumberAddedPatches(set_, first);
    return status;
}

StatusCode THandleTC::CreateFromDataSet(const ColorDataSet* set, ColorDataType colorSpace)
{
    if (set == nullptr) return kStatusIllegalArgument;
    const int32_t count = set->patchCount;
    const LayoutSize size = DataSetGetLayoutSize(count, set->rowLength);
    // A plain grid is one the patches fill completely. With a row length of 5, 20 patches make 4 x
    // 5 places and pass; 18 patches need the same 20 places and fail, so they are created with row
    // length 0 and marked as measured patch by patch.
    const bool plainGrid = count == int32_t(size.height) * int32_t(size.width) &&
                           DataSetIsKnownLayout(count, set->rowLength) == 0;
    DocumentSetPtr created(DataSetCreate(colorSpace, count, plainGrid ? size.height : 0));
    if (created == nullptr) return kStatusOutOfMemory;
    StatusCode status = kStatusOk;
    if (!plainGrid) status = DataSetSetAttribute(created.get(), "Measurement_mode", "patch");
    if (status == kStatusOk) status = DataSetCopyPatchInfo(set, created.get());
    if (status != kStatusOk) return status;
    // The document takes ownership only here, so each failure above leaves its present set alone.
    return SetDataSet(created.release());
}

StatusCode THandleTC::ImportFromProfile(const FileSpec* path)
{
    if (path != nullptr) {
        SetPath(path);
    } else {
        FileSpec chosen = path_;
        const StatusCode status = ChooseProfileFile(&chosen);
        if (status != kStatusOk) return status;
        // Detection and both loaders read path_, so it has to be set before them.
        SetPath(&chosen);
    }
    int32_t type = -1;
    StatusCode status = FileTypeDetect(path_.Path(), &type);
    if (status != kStatusOk) return status;
    if (type != kFileTypeProfile) return kStatusFileFormat;

    ColorDataSet* loaded = nullptr;
    status = DataSetLoadFromProfile(&path_, kColorLab, true, false, &loaded);
    if (status != kStatusOk) {
        // The pointer is reused for the second attempt, so whatever the Lab attempt left is freed
        // first.
        DataSetFree(loaded);
        loaded = nullptr;
        status = DataSetLoadFromProfile(&path_, 0, true, false, &loaded);
    }
    DocumentSetPtr main(loaded);
    if (status != kStatusOk) return status;
    DocumentSetPtr device;
    if (DocumentHasDeviceCompanion(main.get())) {
        ColorDataSet* deviceSet = nullptr;
        // Device values are optional: if they can't be read, the import still succeeds with an
        // empty second set.
        if (DataSetLoadDeviceFromProfile(&path_, 0, true, false, &deviceSet) == kStatusOk) device.reset(deviceSet);
        else DataSetFree(deviceSet);
    }
    SetDataSet(main.release());
    // Called even with null, which drops the device values of the data held before.
    SetSecondDataSet(device.release());
    return kStatusOk;
}
