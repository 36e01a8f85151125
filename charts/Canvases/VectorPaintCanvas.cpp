// Recording the drawing operations of a page as vector elements.
#include "charts/Canvases/VectorPaintCanvas.h"

#include <algorithm>
#include <cstring>
#include <new>

// Keeps a page as a list of elements in the order of the drawing calls, for a writer to read back
// through GetElement. Each drawing method takes a slot from Append and stores its arguments
// unchecked, so whoever reads them has to deal with odd values such as NaN. Append refuses while
// list_ is null, so a canvas needs its patch list before it can record. Init and ClearPage empty
// the list.
StatusCode TVectorGraphicsElement::SetText(const char* newText)
{
    if (newText == nullptr) newText = "";
    const size_t n = std::strlen(newText);
    // The copy is complete before the old text is released, so a failed allocation keeps the old
    // text, and newText may even point into it.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[n + 1]);
    if (copy == nullptr) return kStatusOutOfMemory;
    std::memcpy(copy.get(), newText, n + 1);
    text = std::move(copy);
    return kStatusOk;
}

StatusCode TVectorPaintCanvas::Init(double width, double height, const TTCPatchList* list)
{
    // Emptied before the base class runs, so elements of an earlier page are gone even if its Init
    // fails.
    elements_.clear();
    return TPaintCanvas::Init(width, height, list);
}

StatusCode TVectorPaintCanvas::ClearPage()
{
    // Frees the elements, so pointers obtained from GetElement or Append end here.
    elements_.clear();
    return kStatusOk;
}

TVectorGraphicsElement* TVectorPaintCanvas::Append(int32_t kind, StatusCode* status)
{
    *status = kStatusOutOfMemory;
    if (list_ == nullptr || elements_.size() >= kVectorMaxElements) return nullptr;
    try {
        // Room first, so that the slot below cannot fail half-way.
        if (elements_.size() == elements_.capacity())
            elements_.reserve(std::min<size_t>(std::max<size_t>(64, 2 * elements_.capacity()), kVectorMaxElements));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The slot counts even when its element cannot be made; writing skips it.
    elements_.emplace_back(new (std::nothrow) TVectorGraphicsElement(kind));
    // The canvas keeps ownership. Growing the vector moves only the owning pointers, so the
    // element's address stays valid until the page is emptied.
    TVectorGraphicsElement* element = elements_.back().get();
    if (element != nullptr) *status = kStatusOk;
    return element;
}

StatusCode TVectorPaintCanvas::FrameRect(double x, double y, double width, double height, int32_t style,
                                         uint16_t colour, int32_t flags)
{
    StatusCode status;
    TVectorGraphicsElement* e = Append(kElementFrame, &status);
    if (e == nullptr) return status;
    e->x = x;
    e->y = y;
    e->width = width;
    e->height = height;
    e->style = style;
    e->colour = colour;
    e->flags = flags;
    return kStatusOk;
}

StatusCode TVectorPaintCanvas::FillRect(double x, double y, double width, double height, uint16_t colour,
                                        int32_t flags)
{
    StatusCode status;
    TVectorGraphicsElement* e = Append(kElementFill, &status);
    if (e == nullptr) return status;
    e->x = x;
    e->y = y;
    e->width = width;
    e->height = height;
    // A fill has no line style; the element's style keeps its default of 0.
    e->colour = colour;
    e->flags = flags;
    return kStatusOk;
}

StatusCode TVectorPaintCanvas::DrawText(const char* text, double size, double x, double y, int32_t hAlign,
                                        int32_t vAlign, int32_t orientation, uint16_t colour)
{
    StatusCode status;
    TVectorGraphicsElement* e = Append(kElementText, &status);
    if (e == nullptr) return status;
    e->size = size;
    e->x = x;
    e->y = y;
    e->hAlign = hAlign;
    e->vAlign = vAlign;
    e->orientation = orientation;
    e->colour = colour;
    // If the copy fails, the element stays recorded with a null text, so readers must allow for
    // that.
    return e->SetText(text);
}

StatusCode TVectorPaintCanvas::DrawLine(double x, double y, double length, int32_t vertical, int32_t style,
                                        uint16_t colour, int32_t flags)
{
    StatusCode status;
    TVectorGraphicsElement* e = Append(kElementLine, &status);
    if (e == nullptr) return status;
    e->x = x;
    e->y = y;
    e->length = length;
    // Lines have no field of their own for the direction; it shares orientation with texts, and
    // kind tells which meaning applies.
    e->orientation = vertical;
    e->style = style;
    e->colour = colour;
    e->flags = flags;
    return kStatusOk;
}

StatusCode TVectorPaintCanvas::AllocPage()
{
    // Only the flag changes: elements are allocated one by one as they are recorded.
    pageAllocated_ = true;
    return kStatusOk;
}

StatusCode TVectorPaintCanvas::FreePage()
{
    // The recorded elements survive this; emptying the page is left to ClearPage and Init.
    pageAllocated_ = false;
    return kStatusOk;
}
