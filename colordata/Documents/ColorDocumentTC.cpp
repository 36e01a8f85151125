// The measurement-data document: a main data set and a second set of device
// values for the same patches; patch access, loading and saving.
#include "colordata/Documents/ColorDocument.h"
#include "colordata/Documents/ColorDocumentInternal.h"

#include <memory>

#include "colordata/MeasurementText/CxfExchange.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextTables.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorTags.h"

namespace {

bool IsSpectral(const ColorDataSet* set) { return DataSetGetColorSpace(set) == kColorSpkt; }

// A file the document remembers: true, with the file when asked, when there
// is one.
bool RememberedFile(const FileSpec& kept, FileSpec* file)
{
    // Filled in even when the answer is false, so the caller's variable never keeps an older path.
    if (file != nullptr) *file = kept;
    return kept.Path()[0] != '\0';
}

// Colours read from an ArgyllCMS measurement that holds spectra beside them.
bool ArgyllSpectraBesideColours(const ColorDataSet* set)
{
    return DataSetSpectraBesideColors(set, nullptr) &&
           MeasurementIsArgyllIdentifier(DataSetGetAttribute(set, kMeasurementIdentifierAttribute, ""));
}

} // namespace

// Spectra and colorimetric values are measurements, so the device values of the same patches are a
// separate set worth loading. In other spaces the main set holds no measurement, and LoadFile
// looks for a companion in another way.
bool DocumentHasDeviceCompanion(const ColorDataSet* set)
{
    const ColorDataType space = DataSetGetColorSpace(set);
    return space == kColorSpkt || ColorIsColorimetric(space);
}

THandleTC::~THandleTC()
{
    DataSetFree(set_);
    DataSetFree(second_);
}

// The status is reported on success as well as on failure, and a failed load returns null after
// releasing the document, so the caller has nothing to free.
THandleTC* THandleTC::OpenFile(const FileSpec* path, StatusCode* outStatus)
{
    auto* document = new THandleTC;
    const StatusCode status = document->SetPathAndLoad(path);
    if (outStatus != nullptr) *outStatus = status;
    if (status != kStatusOk) {
        document->Release();
        return nullptr;
    }
    return document;
}

THandleColor* THandleTC::NewInstance() const { return new THandleTC; }

THandleColor* THandleTC::Clone() const
{
    // Both copies stay in owning pointers until both exist, so if one fails the other is freed.
    DocumentSetPtr main(set_ != nullptr ? DataSetClone(set_) : nullptr);
    DocumentSetPtr second(second_ != nullptr ? DataSetClone(second_) : nullptr);
    // A missing copy is an error only where there was a set to copy; an empty document clones to
    // an empty one.
    if ((set_ != nullptr && main == nullptr) || (second_ != nullptr && second == nullptr)) return nullptr;
    auto* copy = new THandleTC;
    copy->SetPath(&path_);
    copy->SetDataSet(main.release());
    copy->SetSecondDataSet(second.release());
    // Without these two the clone would no longer know that a save over its source file affects
    // the spectra there.
    copy->spectraReducedFrom_ = spectraReducedFrom_;
    copy->spectraNotReadFrom_ = spectraNotReadFrom_;
    copy->SetModified(IsModified());
    return copy;
}

// Here b is the row length and c the patch count; the first argument is not used. Create(0, 5, 20,
// space) makes 20 patches in rows of 5.
StatusCode THandleTC::Create(int32_t, int32_t b, int32_t c, ColorDataType colorSpace)
{
    // An impossible count is refused before memory is asked for, and the present set stays.
    const StatusCode status = DataSetCheckPatchCount(c);
    if (status != kStatusOk) return status;
    ColorDataSet* set = DataSetCreate(colorSpace, c, b);
    if (set == nullptr) return kStatusOutOfMemory;
    return SetDataSet(set);
}

ColorDataType THandleTC::GetColorDataType() const { return DataSetGetColorSpace(set_); }

StatusCode THandleTC::SetColorDataType(ColorDataType colorSpace)
{
    // Asking for the space already in use is no change, so it doesn't set the changed mark.
    if (colorSpace == GetColorDataType()) return kStatusOk;
    SetModified(1);
    return DataSetRetag(set_, colorSpace);
}

int32_t THandleTC::GetCount() const { return DataSetGetCount(set_); }

// Width and height are those of the chart's grid, not of the filled part: 18 patches with a row
// length of 5 give 4 x 5, with two places empty. Image export walks this whole grid.
int32_t THandleTC::GetWidth() const
{
    return set_ != nullptr ? DataSetGetLayoutSize(set_->patchCount, set_->rowLength).width : 0;
}

int32_t THandleTC::GetHeight() const
{
    return set_ != nullptr ? DataSetGetLayoutSize(set_->patchCount, set_->rowLength).height : 0;
}

StatusCode THandleTC::GetColor(int32_t index, double* values) const
{
    // Spectral values are not a colour; they are read with GetSpectrum, which in turn refuses sets
    // that are not spectral.
    if (IsSpectral(set_)) return kStatusIllegalColorType;
    return DataSetGetColor(set_, index, values);
}

StatusCode THandleTC::SetColor(int32_t index, ColorValue value)
{
    SetModified(1);
    if (IsSpectral(set_)) return kStatusIllegalColorType;
    // Only the numbers are passed on, not the type that came with them, so they must already be in
    // the space of the set.
    return DataSetSetColor(set_, index, value.values);
}

StatusCode THandleTC::GetPatchName(int32_t index, char* text, size_t length) const
{
    if (text == nullptr || length == 0) return kStatusIllegalArgument;
    // Terminated before the set is looked at, so a document without data answers with an empty
    // name and success.
    text[0] = '\0';
    if (set_ == nullptr) return kStatusOk;
    int32_t flag = 0;
    DataSetMakePatchLabel(set_, set_->patchCount, index, set_->rowLength, text, length, &flag);
    return kStatusOk;
}

StatusCode THandleTC::SetPatchName(int32_t index, const char* text) { return DataSetSetPatchName(set_, index, text); }

StatusCode THandleTC::GetSpectrum(int32_t index, double* values) const
{
    if (!IsSpectral(set_)) return kStatusIllegalColorType;
    return DataSetGetValues(set_, index, values);
}

StatusCode THandleTC::SetSpectrum(int32_t index, const double* values)
{
    SetModified(1);
    if (!IsSpectral(set_)) return kStatusIllegalColorType;
    return DataSetSetValues(set_, index, values);
}

int32_t THandleTC::IndexFromPosition(int32_t x, int32_t y) const
{
    // The range is tested before narrowing to 16 bits: an x of 65536 would otherwise become 0 and
    // name a patch in the first column.
    if (set_ == nullptr || x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return -1;
    return DataSetIndexFromPosition(set_->patchCount, set_->rowLength, {int16_t(x), int16_t(y)});
}

LayoutPosition THandleTC::PositionFromIndex(int32_t index) const
{
    // Without a set the answer looks like an ordinary position, so a caller that must tell the two
    // apart checks for data first.
    if (set_ == nullptr) return {0, 0};
    return DataSetPositionFromIndex(set_->patchCount, set_->rowLength, index);
}

StatusCode THandleTC::Load()
{
    const StatusCode status = LoadFile();
    // After a failed load the mark stays, because LoadFile then leaves the old data in place.
    if (status == kStatusOk) SetModified(0);
    return status;
}

StatusCode THandleTC::Open(const FileSpec* path)
{
    if (path != nullptr) {
        // LoadFile takes its file from path_, so the path must be set first. A given path is
        // loaded without asking; otherwise the dialog works on a copy and cancelling changes
        // nothing.
        SetPath(path);
        return Load();
    }
    FileSpec chosen = path_;
    const StatusCode status = DocumentChooseFile(&chosen, kDocFileAll);
    if (status != kStatusOk) return status;
    SetPath(&chosen);
    return Load();
}

StatusCode THandleTC::Save()
{
    if (set_ == nullptr) return kStatusCancelled;
    // Written beside the target and renamed over it only when complete.
    const StatusCode status = DataSetSaveFile(set_, second_, path_.Path());
    if (status == kStatusOk) SetModified(0);
    // Written over the file they were reduced from, the spectra are that
    // file's now; written over the file whose spectra were not read, that
    // file holds none any more. Written there under another spelling of its
    // path (a link, "dir/../") too: the question before writing knows the
    // file by the same test.
    if (status == kStatusOk && DocumentSameFile(path_.Path(), spectraReducedFrom_.Path()))
        SetSpectraReducedFrom(nullptr);
    if (status == kStatusOk && DocumentSameFile(path_.Path(), spectraNotReadFrom_.Path()))
        SetSpectraNotReadFrom(nullptr);
    return status;
}

StatusCode THandleTC::SaveAs(const FileSpec* path)
{
    if (set_ == nullptr) return kStatusCancelled;
    // The dialog edits this copy, so cancelling it leaves the document's own path alone.
    FileSpec target = path != nullptr ? *path : path_;
    if (path == nullptr) {
        const int32_t kinds[2] = {kDocFileMeasurement, kDocFileAll};
        const StatusCode status = DocumentRunFileDialog(&target, nullptr, 2, kinds, nullptr, 1);
        if (status != kStatusOk) return status;
    }
    return SaveAt(target);
}

ColorDataSet* THandleTC::GetDataSet() const { return set_; }

// The document owns the set from here on and frees the one before; passing the set it already
// holds is allowed and frees nothing. The second set and the remembered spectra files are not
// touched, so a caller that brings in new data replaces them itself, as LoadFile does.
StatusCode THandleTC::SetDataSet(ColorDataSet* set)
{
    if (set != set_) DataSetFree(set_);
    set_ = set;
    // Must always follow set_, or data_ would point at a freed set.
    data_ = set;
    return kStatusOk;
}

ColorDataSet* THandleTC::GetSecondDataSet() const { return second_; }

// Ownership works as in SetDataSet, and null simply drops the device values.
StatusCode THandleTC::SetSecondDataSet(ColorDataSet* set)
{
    if (set != second_) DataSetFree(second_);
    second_ = set;
    return kStatusOk;
}

// Everything is read into local owners first and handed to the document only at the end, so a file
// that fails to load leaves the sets held so far intact.
StatusCode THandleTC::LoadFile()
{
    const CxfModeScope keepMode;
    const char* path = path_.Path();
    ColorDataSet* loaded = nullptr;
    // Lab is asked for first. If the file can't give it, as with plain device values, the second
    // attempt passes 0 in place of a space.
    StatusCode status = DataSetLoadAnyFile(path, kColorLab, true, false, &loaded);
    // Placed after the first read on purpose: that read uses the mode in force before, while the
    // retry, the spectra and the device values are all read after this call.
    CxfSetMode(1);
    if (status != kStatusOk) {
        DataSetFree(loaded);
        loaded = nullptr;
        status = DataSetLoadAnyFile(path, 0, true, false, &loaded);
    }
    DocumentSetPtr main(loaded);
    if (status != kStatusOk) return status;
    // ArgyllCMS's measurements hold the colours of their spectra beside
    // them, and its tools take the spectra: such a file opens with its
    // spectra, which its save writes back with those colours.
    if (ArgyllSpectraBesideColours(main.get())) {
        // A second read of the same file, this time for the spectra. If it fails, the colours
        // already loaded stay the main set and the load still succeeds.
        ColorDataSet* spectra = nullptr;
        if (DataSetLoadAnyFile(path, kColorSpkt, true, false, &spectra) == kStatusOk && spectra != nullptr)
            main.reset(spectra);
        else
            DataSetFree(spectra);
    }

    DocumentSetPtr device;
    ColorDataSet* deviceSet = nullptr;
    // Decided on the final main set, after spectra may have replaced the colours. In both branches
    // a failure to read device values only leaves the second set empty.
    if (DocumentHasDeviceCompanion(main.get())) {
        if (DataSetLoadDeviceFile(path, 0, true, false, &deviceSet) == kStatusOk) device.reset(deviceSet);
        else DataSetFree(deviceSet);
    } else if (DataSetLoadDeviceFileBeside(path, main->colorSpace, true, false, &deviceSet) == kStatusOk) {
        // Colours converted to device values of another kind (a chart shown
        // as RGB or CMY) keep the device values the chart was printed with.
        device.reset(deviceSet);
    }
    SetDataSet(main.release());
    // The device values of an earlier file do not belong to this one.
    SetSecondDataSet(device.release());
    // These ask the new set, so they must follow SetDataSet. Passing null when the answer is no
    // also clears what was remembered for an earlier file.
    SetSpectraReducedFrom(DataSetSpectraReducedOnRead(set_, nullptr) ? &path_ : nullptr);
    SetSpectraNotReadFrom(DataSetSpectraBesideColors(set_, nullptr) ? &path_ : nullptr);
    return kStatusOk;
}

bool THandleTC::GetSpectraReducedFrom(FileSpec* file) const { return RememberedFile(spectraReducedFrom_, file); }

void THandleTC::SetSpectraReducedFrom(const FileSpec* file)
{
    // Null forgets the file: an empty path is what RememberedFile takes as none.
    spectraReducedFrom_ = file != nullptr ? *file : FileSpec{};
}

bool THandleTC::GetSpectraNotReadFrom(FileSpec* file) const { return RememberedFile(spectraNotReadFrom_, file); }

void THandleTC::SetSpectraNotReadFrom(const FileSpec* file)
{
    spectraNotReadFrom_ = file != nullptr ? *file : FileSpec{};
}

// The second set is optional: without one the call succeeds and secondValues is left as the caller
// had it. A spectral main set is refused by GetColor before the second is read.
StatusCode THandleTC::GetColorPair(int32_t index, double* values, double* secondValues) const
{
    const StatusCode status = GetColor(index, values);
    if (status != kStatusOk || second_ == nullptr) return status;
    return DataSetGetColor(second_, index, secondValues);
}

StatusCode THandleTC::SetColorPair(int32_t index, ColorValue value, const double* secondValues)
{
    // The main set goes first, and the second is written only if that worked, so a refused index
    // or space can't change the device values alone.
    const StatusCode status = SetColor(index, value);
    if (status != kStatusOk || second_ == nullptr) return status;
    return DataSetSetColor(second_, index, secondValues);
}

// Reads the stored values without the test for spectra, so it also serves spectral documents,
// which GetColorPair turns away. The second set is still read as colours.
StatusCode THandleTC::GetValuesPair(int32_t index, double* values, double* secondValues) const
{
    const StatusCode status = DataSetGetValues(set_, index, values);
    if (status != kStatusOk) return status;
    return DataSetGetColor(second_, index, secondValues);
}

StatusCode THandleTC::SetValuesPair(int32_t index, const double* values, const double* secondValues)
{
    // As in SetColorPair, a failure here returns before the second set is written.
    const StatusCode status = DataSetSetValues(set_, index, values);
    if (status != kStatusOk) return status;
    return DataSetSetColor(second_, index, secondValues);
}
