// Data sets exchanged as measurement text: with the clipboard and from the
// built-in reference sets; and the colorant full tones of a multicolour set.
#include <cstring>
#include <memory>

#include "colordata/Colorants/ColorantList.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/Clipboard.h"
#include "foundation/System/Memory.h"

namespace {

struct FixedBlockDeleter {
    void operator()(char* block) const { MemDispose(block); }
};
using FixedText = std::unique_ptr<char, FixedBlockDeleter>;

}  // namespace

ColorDataSet* DataSetLoadResource(ResModule module, int32_t kind, const char* name, ColorDataType wanted,
                                  bool names)
{
    MemHandle handle = nullptr;
    if (ResLoadNamed(module, kind, name, &handle) != kStatusOk || handle == nullptr) return nullptr;
    const char* text = static_cast<const char*>(MemLock(handle));
    ColorDataSet* set = nullptr;
    if (text != nullptr &&
        DataSetParseTextAs(text, strnlen(text, MemGetSize(handle)), wanted, names, false, &set) != kStatusOk)
        set = nullptr;
    MemDispose(handle);
    return set;
}

StatusCode DataSetCopyToClipboard(const ColorDataSet* set, const ColorDataSet* second)
{
    if (set == nullptr) return kStatusCancelled;
    const FixedText text(DataSetToTextCRLF(set, second));
    if (text == nullptr) return kStatusOk;
    return ClipPut(text.get(), uint32_t(std::strlen(text.get()) + 1), kClipText);
}

ColorDataSet* DataSetPasteFromClipboard(ColorDataSet** second, StatusCode* status)
{
    if (second != nullptr) *second = nullptr;
    if (status != nullptr) *status = kStatusCancelled;
    const FixedText text(ClipGet(kClipText));
    if (text == nullptr) return nullptr;
    const size_t length = std::strlen(text.get());
    ColorDataSet* set = nullptr;
    const StatusCode parsed = DataSetParseTextAs(text.get(), length, 0, true, false, &set);
    if (status != nullptr) *status = parsed;
    if (parsed != kStatusOk) return nullptr;
    if (second == nullptr) return set;
    // The device values are those the text holds beside the colours, found
    // as a file's are: colours that are device values themselves (a
    // picture's RGB) have none of their own kind, which would be a copy of
    // them that a save asks about as if it could not write it.
    const StatusCode device =
        DocumentHasDeviceCompanion(set)
            ? DataSetParseDeviceText(text.get(), length, 0, true, false, second)
            : DataSetParseDeviceTextBeside(text.get(), length, set->colorSpace, true, false, second);
    if (device != kStatusOk) *second = nullptr;
    return set;
}

ColorDataSet* DataSetGetInkLabs(const ColorDataSet* set)
{
    if (set == nullptr || DataSetGetAttribute(set, "KELMCOPTIONS", nullptr) == nullptr) return nullptr;
    const ColorDataType space = set->colorSpace;
    if (space == kColorRGB || space == kColorSpkt || ColorIsColorimetric(space)) return nullptr;
    TColorantList list;
    if (list.InitFromDataSet(set) != kStatusOk) return nullptr;
    ColorDataSet* labs = nullptr;
    if (list.GetInkLabSet(&labs) != kStatusOk) {
        DataSetFree(labs);
        return nullptr;
    }
    return labs;
}
