// The page state and list copy shared by every paint canvas, and the base
// document sequence Open, WritePage, Close.
#include "charts/Canvases/PaintCanvas.h"

#include <new>

TPaintCanvas::~TPaintCanvas() = default;

StatusCode TPaintCanvas::Init(double width, double height, const TTCPatchList* list)
{
    width_ = width;
    height_ = height;
    list_.reset();
    if (list == nullptr) return kStatusOk;
    try {
        auto copy = std::make_unique<TTCPatchList>(*list);
        // A copy that could not get its rows is no copy: drawing reports it.
        if (copy->IsCopyOf(*list)) list_ = std::move(copy);
    } catch (const std::bad_alloc&) {
    }
    return kStatusOk;
}

StatusCode TPaintCanvas::WriteDocument(const char* path)
{
    StatusCode status = Open(path);
    if (status == kStatusOk) status = WritePage();
    if (status == kStatusOk) status = Close();
    return status;
}

StatusCode TPaintCanvas::Open(const char*)
{
    open_ = true;
    return kStatusOk;
}

StatusCode TPaintCanvas::WritePage()
{
    if (!open_) return kStatusStdLibError;
    ++pageCount_;
    return kStatusOk;
}

StatusCode TPaintCanvas::Close()
{
    open_ = false;
    pageCount_ = 0;
    return kStatusOk;
}
