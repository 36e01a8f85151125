// A filter saved as a property-list text: the "Type" of its transform and the
// transform's own keys, read back later by the class registry.
#include "filters/FilterDialog.h"

#include "colorimetry/LT/LTTrafoRegistry.h"
#include "foundation/Files/FileTypes.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Files/FileDialogs.h"

#include <memory>

namespace {

struct ListFree {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};

} // namespace

StatusCode TFilterDialog::SaveFilter()
{
    std::unique_ptr<PropertyList, ListFree> list(PListCreate());
    if (list == nullptr) return kStatusOutOfMemory;
    StatusCode status = ReadParameters();
    if (status != kStatusOk) return status;
    LTColorTrafo* trafo = GetTrafo();
    if (trafo == nullptr) return kStatusCancelled;
    char path[1024] = "";
    status = UiGetSaveFileName(path, "", kFileTypeText, window_, nullptr);
    if (status != kStatusOk) return status;
    // An LT status carries its module above the message number.
    const LTStatus written = WriteTrafoToTree(trafo, list.get());
    if (written != 0) return static_cast<StatusCode>(written & 0xffffff);
    // The writer replaces an old file only once the new one is complete.
    return PListWriteToFile(list.get(), path);
}
