// Fuzz target for the multicolour keys: arbitrary bytes are read as
// measurement text and a colorant list is built from the set (its options,
// separation and channel keys), its ink Lab set made and its ink limit
// distributed. The same bytes also go straight in as each kind of key text.
// Nothing may crash, leak or hang.
#include "colordata/Colorants/ColorantList.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Separation/SepSettings.h"

#include <cstdint>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

void Exercise(TColorantList& list)
{
    double limits[kColorantListSize];
    list.DistributeInkLimit(limits);
    ColorDataSet* labs = nullptr;
    if (list.GetInkLabSet(&labs) == kStatusOk) {
        Check(labs->patchCount >= 1 && labs->patchCount <= kColorantListSize + 1);
        DataSetFree(labs);
    }
    char name[kSepNameSize];
    list.GetSeparationName(name, sizeof name, 1);
    list.SaveBackup();
    list.RestoreBackup();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const auto* text = reinterpret_cast<const char*>(data);

    ColorDataSet* set = nullptr;
    if (DataSetParseText(text, size, 0, true, false, &set) == kStatusOk) {
        TColorantList list;
        list.InitFromDataSet(set);
        Exercise(list);
        DataSetFree(set);
    }

    const std::string keyText(text, size);
    TColorantList list;
    list.InitForColorDataType(kColor6CLR);
    list.ReadOptionsText(keyText.c_str());
    list.ReadSeparationText(keyText.c_str());
    list.GetColorant(int16_t(size % kColorantListSize))->ReadKeyText(keyText.c_str());
    Exercise(list);
    return 0;
}
