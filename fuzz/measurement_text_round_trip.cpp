// Fuzz target for the measurement text writer: whatever set the reader makes
// of arbitrary bytes is written and read back, and must come back with the
// same colour space, patch count, sample numbers, names and emission block.
// Set through a script or an import, names and header values hold any bytes,
// as they do here.
// A name or header value that breaks the written text's tokens shows here.
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/Memory.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

std::string Label(const ColorDataSet* set, int32_t index)
{
    const char* name = set->patches[index].name;
    std::string label(name != nullptr ? std::strlen(name) + 1 : 64, '\0');
    DataSetGetPatchLabel(set, index, label.data(), label.size());
    label.resize(std::strlen(label.c_str()));
    // A token holds no line end: line ends come back as blanks, and a label
    // has no trailing blanks; a double quote comes back as a single one, the
    // form every reader of the format takes. Everything else comes back as it
    // was.
    for (char& c : label) c = (c == '\r' || c == '\n') ? ' ' : c == '"' ? '\'' : c;
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return label;
}

// Colorimetric sets are written as XYZ and Lab and may come back as either.
void CheckSame(const ColorDataSet* original, const ColorDataSet* read)
{
    if (ColorIsColorimetric(original->colorSpace)) {
        Check(ColorIsColorimetric(read->colorSpace) != 0);
    } else {
        Check(read->colorSpace == original->colorSpace);
    }
    Check(read->patchCount == original->patchCount);
    for (int32_t i = 0; i < original->patchCount; ++i) {
        Check(read->patches[i].sampleNumber == original->patches[i].sampleNumber);
        Check(Label(read, i) == Label(original, i));
    }
    Check((read->emission != nullptr) == (original->emission != nullptr));
    if (original->emission != nullptr) CheckSame(original->emission, read->emission);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    ColorDataSet* set = nullptr;
    if (DataSetParseTextAs(reinterpret_cast<const char*>(data), size, 0, true, false, &set) != kStatusOk) return 0;
    char* text = DataSetToTextCRLF(set, nullptr);
    Check(text != nullptr);
    ColorDataSet* read = nullptr;
    // Without the post-read rules: a CMYK set whose small values round to 0
    // must not turn into another space.
    const StatusCode status = DataSetParseText(text, std::strlen(text), set->colorSpace, true, false, &read);
    MemDispose(text);
    Check(status == kStatusOk);
    CheckSame(set, read);
    DataSetFree(read);
    DataSetFree(set);
    return 0;
}
