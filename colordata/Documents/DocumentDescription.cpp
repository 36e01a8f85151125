// What a filter's result takes over from its source: a filter computes new
// values, while the description of the data (the header of the file it was
// read from, the size of the picture it was reduced from) stays the
// source's unless the filter sets its own.
#include "colordata/Documents/ColorDocument.h"

#include "foundation/PropertyLists/PropertyList.h"

namespace {

// Every text attribute of the source that the destination does not have.
void AddMissingAttributes(const ColorDataSet* source, ColorDataSet* destination)
{
    if (source == nullptr || destination == nullptr || source == destination || source->attributes == nullptr)
        return;
    const PropertyList* attributes = source->attributes;
    for (int32_t i = 0; i < attributes->count; ++i) {
        const char* key = PListGetNameAt(attributes, i);
        if (key == nullptr || PListGetKindAt(attributes, i) != kPListString) continue;
        if (destination->attributes != nullptr && PListHasKey(destination->attributes, key)) continue;
        DataSetSetAttribute(destination, key, reinterpret_cast<const char*>(PListGetValueAt(attributes, i)));
    }
}

// The file whose spectra the source does not hold in full. Spectra computed
// from a reduction are a reduction too; colours made of them are no longer
// the file's spectra.
void KeepSpectraLeftInFile(const THandleColor* source, THandleColor* result)
{
    const auto* data = dynamic_cast<const THandleTC*>(source);
    auto* resultData = dynamic_cast<THandleTC*>(result);
    FileSpec file;
    if (data == nullptr || resultData == nullptr) return;
    if (data->GetSpectraReducedFrom(&file) && result->GetColorDataType() == kColorSpkt)
        resultData->SetSpectraReducedFrom(&file);
    // Whatever a filter makes of colours, the spectra its source left in the
    // file are not in the result either.
    if (data->GetSpectraNotReadFrom(&file)) resultData->SetSpectraNotReadFrom(&file);
}

} // namespace

void DocumentKeepDescription(const THandleColor* source, THandleColor* result)
{
    if (source == nullptr || result == nullptr || source == result) return;
    AddMissingAttributes(source->GetDataSet(), result->GetDataSet());
    KeepSpectraLeftInFile(source, result);
    const auto* picture = dynamic_cast<const THandlePict*>(source);
    auto* resultPicture = dynamic_cast<THandlePict*>(result);
    int32_t width = 0, height = 0;
    FileSpec file;
    if (picture == nullptr || resultPicture == nullptr || !picture->GetReducedFrom(&width, &height, &file)) return;
    if (result->GetWidth() == source->GetWidth() && result->GetHeight() == source->GetHeight())
        resultPicture->SetReducedFrom(width, height, &file);
}
