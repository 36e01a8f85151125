// The EPS/DCS canvas: a raster page written as one DCS 2.0 file, an
// optional DOS EPS header with an RGB TIFF preview, a master section that
// lists the separations, and one 8-bit grey EPS plate per channel of the
// patch list. Drawing goes to the page and, with a preview, to the preview
// page as well.
#pragma once
#include <memory>
#include <string>

#include "charts/Canvases/ImageWriterPaintCanvas.h"
#include "colordata/Colorants/ColorantList.h"

class TDcsPaintCanvas : public TBitmapPaintCanvas {
public:
    TDcsPaintCanvas();
    ~TDcsPaintCanvas() override;

    // The raster set-up; n-colour lists take their channel names and inks
    // from the list's data set. With the preview flag an RGB TIFF page of
    // the same size at 72 dpi is set up beside it (21002 when it cannot be
    // made). The status of the last set-up.
    StatusCode SetupWithPreview(double width, double height, double xResolution, double yResolution,
                                const TTCPatchList* list, int32_t preview);

    StatusCode ClearPage() override;
    StatusCode FrameRect(double x, double y, double width, double height, int32_t style, uint16_t colour,
                         int32_t flags) override;
    StatusCode FillRect(double x, double y, double width, double height, uint16_t colour, int32_t flags) override;
    StatusCode DrawText(const char* text, double size, double x, double y, int32_t hAlign, int32_t vAlign,
                        int32_t orientation, uint16_t colour) override;
    StatusCode DrawLine(double x, double y, double length, int32_t vertical, int32_t style, uint16_t colour,
                        int32_t flags) override;
    StatusCode AllocPage() override;
    StatusCode FreePage() override;

    // Writes the whole file. The bytes go to a temporary file beside the
    // path that replaces it only once everything was written, so a failed
    // write keeps an older file whole. 20003 and no file when a number it
    // would state (resolution, page size in points, an ink's Lab or CMYK)
    // is not finite.
    StatusCode Open(const char* path) override;
    StatusCode WriteDocument(const char* path) override { return Open(path); }
    StatusCode WritePage() override { return kStatusOk; }
    StatusCode Close() override { return kStatusOk; }
    int32_t FileTypeId() const override { return 24; }

    TTiffPaintCanvas* GetPreviewCanvas() const { return preview_.get(); }
    const TColorantList& GetColorantList() const { return colorants_; }
    bool HasPreview() const { return previewFlag_ != 0; }

private:
    bool Mirrors() const { return previewFlag_ != 0 && preview_ != nullptr; }

    std::unique_ptr<TTiffPaintCanvas> preview_;
    TColorantList colorants_;
    int32_t previewFlag_ = 0;
};

// A text as the inside of a PostScript string: '(' ')' '\' get a backslash,
// control bytes, DEL and '#' become three-digit octal escapes, so a name can
// neither end a comment line nor pass for a plate position.
std::string DcsPostScriptString(const char* text);
// A file name for a DSC comment: control bytes and DEL become '?'.
std::string DcsCommentText(const char* text);
