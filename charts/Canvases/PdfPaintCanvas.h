// The PDF canvas: the recorded elements of each page become a content stream
// of a PDF 1.3 file that is assembled in memory and saved in one piece when
// the document is closed. Colours come from the patch list as RGB or CMYK
// fill colours; texts are Helvetica in WinAnsiEncoding.
#pragma once
#include <string>

#include "charts/Canvases/VectorPaintCanvas.h"
#include "foundation/Files/FileTypes.h"

class TPdfPaintCanvas : public TVectorPaintCanvas {
public:
    // Init, then the title (UTF-8, at most 1023 bytes; null or "" for none)
    // and the compression flag. 20704 for a list that is neither 'RGB ' nor
    // 'CMYK': its colours could not be written.
    StatusCode Setup(double width, double height, const TTCPatchList* list, const char* title, bool compress);

    // Starts a new file in memory: head, information, resources and font.
    StatusCode Open(const char* path) override;
    // Adds a content stream of the elements recorded so far; 20003 and
    // nothing added when a number of it (a colour, a place) is not finite.
    StatusCode WritePage() override;
    // Completes the file and saves it safely; nothing reaches the disk before.
    // 20003 and nothing saved for a page size that is not finite.
    StatusCode Close() override;
    int32_t FileTypeId() const override { return kFileTypePdf; }

    // The file assembled so far (for tests).
    const std::string& FileBytes() const { return file_; }

private:
    // Records the object's offset, then appends its bytes.
    void AppendObject(const std::string& bytes);
    // The page's content stream; false when a number of it is not finite.
    bool PageContent(std::string* content) const;

    std::string path_;
    std::string file_;
    std::string xref_;
    std::string title_;
    bool compress_ = false;
};
