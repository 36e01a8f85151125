// The PDF export component over the chart generator.
#include "charts/PDFExport.h"

#include <memory>
#include <new>

#include "charts/Generator/TestchartGenerator.h"
#include "foundation/Objects/ComponentManager.h"

namespace {

// Handed to the generator as a plain integer percentage, so 20 means 20 percent.
constexpr int32_t kPdfPatchSizePercent = 20;

} // namespace

StatusCode PDFExport::Export(FileSpec path, const ColorDataSet* set)
{
    try {
        auto generator = std::make_unique<TTestchartGeneratorOOAPI>();
        generator->SetPatches(set, nullptr);
        generator->SetInstrument(kTCInstrumentGeneric);
        generator->SetOutputFormat(kTCFormatPdf);
        generator->SetPatchSizePercent(kPdfPatchSizePercent);
        // SetPatches reports 0 in each case, so this run is where missing patches or an empty path
        // come back as a status.
        return generator->GenerateAllPages(path);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
}

StatusCode PDFExport::Release()
{
    // The destructor is protected, so holders of the interface end the object here and must not
    // touch it afterwards.
    delete this;
    return kStatusOk;
}

void* PDFExportCreate(const char*)
{
    // Converting to the interface pointer first matters, because a void pointer may only be cast
    // back to the type it came from.
    PdfExportInterface* component = new (std::nothrow) PDFExport();
    return component;
}

StatusCode RegisterPDFExport()
{
    return ComponentRegister(kPdfExportComponentName, kPdfExportCategory, PDFExportCreate);
}
