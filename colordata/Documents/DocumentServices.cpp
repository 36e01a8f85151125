// The hooks through which colour documents reach the file dialogs and the
// image layer, and the product name they see.
#include "colordata/Documents/DocumentServices.h"

#include <string>

#include "foundation/System/SysUtils.h"

namespace {

DocumentFileDialog installedDialog = nullptr;
const DocumentImageOps* installedImageOps = nullptr;
// Kept apart from the string so that an empty name can be set and still differs from no name.
bool productNameSet = false;
std::string productName;

} // namespace

void DocumentSetFileDialog(DocumentFileDialog dialog) { installedDialog = dialog; }

StatusCode DocumentRunFileDialog(FileSpec* path, const char* title, int32_t count, const int32_t* kinds,
                                 int32_t* chosenKind, int32_t save)
{
    // Tested before the arguments, so without a dialog even a null path answers
    // kStatusComponentMissing.
    if (installedDialog == nullptr) return kStatusComponentMissing;
    if (path == nullptr || kinds == nullptr || count < 1) return kStatusIllegalArgument;
    return installedDialog(path, title, count, kinds, chosenKind, save);
}

StatusCode DocumentChooseFile(FileSpec* path, int32_t kind)
{
    const int32_t kinds[2] = {kind, kDocFileAll};
    // For kDocFileAll the count is 1, since both entries are then the same and would be offered
    // twice.
    return DocumentRunFileDialog(path, nullptr, kind == kDocFileAll ? 1 : 2, kinds, nullptr, 0);
}

void DocumentSetImageOps(const DocumentImageOps* ops) { installedImageOps = ops; }

const DocumentImageOps* DocumentGetImageOps() { return installedImageOps; }

const char* DocumentGetProductName()
{
    // The pointer to a set name holds only until the next DocumentSetProductName.
    return productNameSet ? productName.c_str() : SysGetProductName();
}

void DocumentSetProductName(const char* name)
{
    productNameSet = name != nullptr;
    // A std::string must not be assigned a null pointer, hence the empty text.
    productName = name != nullptr ? name : "";
}
