// The PDF chart export component that the chart layer registers with the
// component manager. Colour documents create it by name for the PDF export
// kind; without it that export answers 21524.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"

inline constexpr const char* kPdfExportComponentName = "PDFExport";

class PdfExportInterface {
public:
    PdfExportInterface() = default;
    PdfExportInterface(const PdfExportInterface&) = delete;
    PdfExportInterface& operator=(const PdfExportInterface&) = delete;
    // Writes the set's patches as a PDF test chart at the path (further
    // pages get names derived from it).
    virtual StatusCode Export(FileSpec path, const ColorDataSet* set) = 0;
    // Destroys the object; called once after every use.
    virtual StatusCode Release() = 0;

protected:
    virtual ~PdfExportInterface() = default;
};
