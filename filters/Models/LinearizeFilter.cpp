// The linearisation filter: a curve set from a file, forward or inverse.
#include "filters/Models/LinearizeFilter.h"

#include "foundation/Files/PathLimits.h"
#include "foundation/Files/PathTail.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/MainObj.h"

#include <new>

namespace {

enum : int16_t { kItemFileName = 6, kItemChooseFile = 7, kItemInverse = 8 };

constexpr int32_t kCurveFileKind = 5;

} // namespace

TLinearizePI::TLinearizePI()
{
    SetDialogNumber(kLinearizeDialog);
}

// The status returned is the base class's. A failure to reload the remembered file is dropped, so
// the dialog still opens, with the identity curves and "(None)" as the file name.
StatusCode TLinearizePI::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    const PropertyList* prefs = PListGetList(UiMainPrefs(), kLinearizePrefsList);
    if (prefs != nullptr && PListHasKey(prefs, kLinearizeFileKey)) {
        char path[kPathBufferSize];
        if (PListCopyString(prefs, kLinearizeFileKey, path, sizeof path, "") == kStatusOk) LoadCurves(path);
    }
    AcceptFiles(true);
    SetItemValue(kItemInverse, inverse_);
    return status;
}

// The steps are chained through status: the first failure skips the ones after it and is what the
// caller gets. The curves, the shown name and the preference are updated on either outcome, but
// Apply runs only after a good read.
StatusCode TLinearizePI::LoadCurves(const char* path)
{
    // Filled apart from curves_, so that a read failing midway can't leave a partial set in the
    // member that TransformColor uses.
    CurveSet loaded{};
    StatusCode status = kStatusOk;
    PropertyList* list = PListCreate();
    if (list == nullptr) status = kStatusOutOfMemory;
    if (status == kStatusOk) status = PListReadFromFile(list, path);
    if (status == kStatusOk) status = CurvesLoadFromList(list, &loaded);
    PListFree(list, true);
    // A half-read set is no set: the filter then passes colours unchanged,
    // as "(None)" says.
    if (status == kStatusOk) {
        curves_ = loaded;
    } else {
        curves_ = CurveSet{};
    }
    SetItemText(kItemFileName, status == kStatusOk ? PathGetFileName(path) : "(None)");
    // Stored after a failed read as well, so the next OnInitDialog tries the same path again.
    if (PropertyList* prefs = PListGetOrAddList(UiMainPrefs(), kLinearizePrefsList)) {
        PListSetString(prefs, kLinearizeFileKey, path);
    }
    return status == kStatusOk ? Apply() : status;
}

StatusCode TLinearizePI::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemChooseFile: {
        char path[kPathBufferSize] = "";
        const StatusCode status =
            UiGetOpenFileNameWithTitle(path, "Open Linearization File", kCurveFileKind, GetWindow(), nullptr);
        // A dialog that ends without a file returns here, before LoadCurves, and so leaves the
        // current curves and the remembered path as they were.
        return status != kStatusOk ? status : LoadCurves(path);
    }
    case kItemInverse:
        // The field holds only 0 or 1, and the check box is set from it rather than read, so the
        // two can't drift apart.
        inverse_ = inverse_ != 0 ? 0 : 1;
        SetItemValue(kItemInverse, inverse_);
        return Apply();
    default:
        return TCGenericFilterDialog::ItemHit(event, item);
    }
}

StatusCode TLinearizePI::HandleDroppedFile(TKelEvent*, const char* path) { return LoadCurves(path); }

StatusCode TLinearizePI::ReadParameters() { return kStatusOk; }

StatusCode TLinearizePI::WriteParameters() { return WriteEnableOnly(); }

// Works in place: the same array is input and output. The curves are applied in the space of
// sourceType_, and inverse_ is looked at for each colour, so a toggle takes effect with the next
// run.
StatusCode TLinearizePI::TransformColor(double* values)
{
    return inverse_ != 0 ? CurvesApplyInverse(&curves_, sourceType_, values, values)
                         : CurvesApply(&curves_, sourceType_, values, values);
}

TFilterDialog* NewLinearizeFilter(int32_t, intptr_t) { return new (std::nothrow) TLinearizePI; }
