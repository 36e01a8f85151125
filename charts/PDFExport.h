// The "PDFExport" component: the colour document's PDF export creates it by
// name and hands it its main data set and the chosen file; it writes the
// patches as a generic grid chart, one PDF file per page.
#pragma once
#include "colordata/Documents/PdfExport.h"

inline constexpr const char* kPdfExportCategory = "Vadivozuza";

class PDFExport : public PdfExportInterface {
public:
    PDFExport() = default;
    // Generic painter, PDF output, patches of 20 percent, no title.
    StatusCode Export(FileSpec path, const ColorDataSet* set) override;
    StatusCode Release() override;

protected:
    ~PDFExport() override = default;
};

// A new PDFExport for the component manager (as its interface).
void* PDFExportCreate(const char* name);
// Registers "PDFExport" in the category "Vadivozuza".
StatusCode RegisterPDFExport();
