// The ring filters and the compensation of a measured calibration chart
// against the reference chart of its size.
#include "filters/Charts/CalibrationFilters.h"

#include "colordata/Charts/CalibrationCompensation.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "filters/Charts/CalibrationBorder.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Resources/Resources.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <memory>
#include <new>

namespace {

// Documents are given up through Release, so the reference chart and the working copies below go
// on each way out of their function.
struct DocumentRelease {
    void operator()(THandleColor* document) const { document->Release(); }
};
using DocumentPtr = std::unique_ptr<THandleColor, DocumentRelease>;

// The destination starts as a copy of the source.
StatusCode CloneSource(FilterIORecord* record)
{
    // A destination that the record already holds is kept and worked on as it stands; a clone is
    // made just for an empty one.
    if (record->destination != nullptr) return kStatusOk;
    record->destination = record->source->Clone();
    return record->destination != nullptr ? StatusCode{kStatusOk} : StatusCode{kStatusOutOfMemory};
}

} // namespace

// ---- TCalibrationPatchesPI

TCalibrationPatchesPI::TCalibrationPatchesPI(int32_t mode) : mode_(mode) {}

// The ring functions change their document in place, so they are given the destination and not the
// source. An unknown mode is refused after the clone is made, so the record then already has a
// destination.
StatusCode TCalibrationPatchesPI::CreateDestination(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    const StatusCode status = CloneSource(record);
    if (status != kStatusOk) return status;
    if (mode_ == kCalibrationAdd) return AddCalibrationBorder(record->destination);
    if (mode_ == kCalibrationRemove) return RemoveCalibrationBorder(record->destination);
    return kStatusIllegalArgument;
}

// The whole work is done in CreateDestination.
StatusCode TCalibrationPatchesPI::Run(FilterIORecord*) { return kStatusOk; }

// ---- TCCompensationPI

TCCompensationPI::TCCompensationPI(int32_t options) : options_(options) {}

void TCCompensationPI::OpenProgress()
{
    // The scale is set when the window did open; a failure to open it is not reported and does not
    // stop the compensation.
    if (UiOpenProgress(false) == kStatusOk) UiProgressSetMaximum(100);
}

void TCCompensationPI::ShowProgressText(int32_t textNumber) { UiProgressSetText(LangGetString(textNumber)); }

void TCCompensationPI::CloseProgress() { UiCloseProgress(); }

// Compensate has several early returns. Keeping them in a method of their own lets each one pass
// through CloseProgress here, with its status unchanged.
StatusCode TCCompensationPI::CreateDestination(FilterIORecord* record)
{
    OpenProgress();
    ShowProgressText(kTextPreparingData);
    const StatusCode status = Compensate(record);
    CloseProgress();
    return status;
}

StatusCode TCCompensationPI::Compensate(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    StatusCode status = CloneSource(record);
    if (status != kStatusOk) return status;
    ShowProgressText(kTextAnalyzingPatches);
    status = CompensateCalibrationChart(record->destination);
    if (status != kStatusOk) return status;
    ShowProgressText(kTextCorrectingPatches);
    // The ring goes last because the reference chart is chosen by the full size. A 26 x 20 chart
    // without its ring is 24 x 18, code 2418, which has no reference.
    if ((options_ & kCompensationRemoveRing) == 0) return kStatusOk;
    status = RemoveCalibrationBorder(record->destination);
    if (status == kStatusOk) ShowProgressText(kTextRemovingPatches);
    return status;
}

StatusCode TCCompensationPI::Run(FilterIORecord*) { return kStatusOk; }

// ---- the compensation

const char* CalibrationReferenceName(int32_t sizeCode)
{
    if (sizeCode == kCalibrationChart2620) return kCalibrationReference2620;
    if (sizeCode == kCalibrationChart3727) return kCalibrationReference3727;
    return nullptr;
}

StatusCode CompensateCalibrationChart(THandleColor* document)
{
    if (document == nullptr) return kStatusIllegalArgument;
    // Columns x 100 + rows: a chart of 37 x 27 gives 3727. The size is tested before a resource is
    // loaded or the document is changed.
    const char* name = CalibrationReferenceName(document->GetWidth() * 100 + document->GetHeight());
    if (name == nullptr) return kStatusNoCalibrationReference;
    ColorDataSet* set = DataSetLoadResource(nullptr, kResKindText, name, kColorCMYK, true);
    if (set == nullptr) return kStatusFileNotFound;
    DocumentPtr reference(new (std::nothrow) THandleTC);
    if (reference == nullptr) {
        // No document has taken the set yet, so it is freed here. Once it has been passed to
        // SetDataSet, this function no longer frees it.
        DataSetFree(set);
        return kStatusOutOfMemory;
    }
    StatusCode status = reference->SetDataSet(set);
    if (status != kStatusOk) return status;
    // The compensation reads and writes L*, a*, b*: other colorimetric data
    // is compensated in Lab and given back in its own space.
    const ColorDataType type = document->GetColorDataType();
    ColorDataSet* measured = document->GetDataSet();
    if (type != kColorLab) {
        // Nothing has been converted at this point, so a refused document keeps its values.
        if (ColorIsColorimetric(type) == 0 || measured == nullptr) return kStatusIllegalColorType;
        // Converts the document's own set in place. The original type was read beforehand, as it
        // is needed for the way back.
        status = DataSetConvertWith(measured, kColorLab, nullptr);
        if (status != kStatusOk) return status;
    }
    // Copied after the conversion, so the measured copy holds Lab as well. The compensation gets
    // the copies beside the originals, and the document itself is its last argument.
    DocumentPtr referenceCopy(reference->Clone());
    DocumentPtr measuredCopy(document->Clone());
    // Sets the status without returning, because a converted document must still get back to its
    // own space below.
    if (referenceCopy == nullptr || measuredCopy == nullptr) status = kStatusOutOfMemory;
    TCalibrationCompensation compensation;
    if (status == kStatusOk) status = compensation.Run(reference.get(), measuredCopy.get(), referenceCopy.get(), document);
    if (type == kColorLab) return status;
    // Runs after a failed compensation too, so that the document does not stay in Lab. The
    // compensation's failure is reported before one of this conversion.
    const StatusCode back = DataSetConvertWith(measured, type, nullptr);
    return status != kStatusOk ? status : back;
}

// The same test of type and data set as in CompensateCalibrationChart, so the two must change
// together. The size is not looked at: a Lab chart of another size passes here and still gets
// 20809 there.
bool CalibrationCompensationReads(const THandleColor* document)
{
    if (document == nullptr) return false;
    const ColorDataType type = document->GetColorDataType();
    return type == kColorLab || (ColorIsColorimetric(type) != 0 && document->GetDataSet() != nullptr);
}

// The mode is not checked here; CreateDestination refuses an unknown one. The result is null when
// memory runs out.
TFilterDialog* NewCalibrationPatchesFilter(int32_t, intptr_t mode)
{
    return new (std::nothrow) TCalibrationPatchesPI(static_cast<int32_t>(mode));
}

TFilterDialog* NewCompensationFilter(int32_t, intptr_t options)
{
    return new (std::nothrow) TCCompensationPI(static_cast<int32_t>(options));
}
