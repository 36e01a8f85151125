// The vector canvas: a page kept as the list of its drawing operations, in
// centimetres, for writers that describe the page rather than paint it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "charts/Canvases/PaintCanvas.h"

enum : int32_t {
    kElementFrame = 0,
    kElementFill = 1,
    kElementLine = 2,
    kElementText = 3,
};
// A page records at most this many drawing operations.
inline constexpr uint32_t kVectorMaxElements = 100000;

// One recorded drawing operation.
class TVectorGraphicsElement {
public:
    explicit TVectorGraphicsElement(int32_t kind) : kind(kind) {}
    virtual ~TVectorGraphicsElement() = default;
    // A copy of the text (null becomes ""); 21002 without memory.
    StatusCode SetText(const char* newText);

    std::unique_ptr<char[]> text;
    int32_t kind;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double length = 0.0;
    int32_t orientation = 0;  // lines: 1 vertical; texts: the text orientation
    int32_t hAlign = 0;
    int32_t vAlign = kCanvasAlignTop;
    int32_t style = 0;
    double size = 0.0;
    uint16_t colour = 0;
    int32_t flags = 0;
};

class TVectorPaintCanvas : public TPaintCanvas {
public:
    StatusCode Init(double width, double height, const TTCPatchList* list) override;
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

    // Recorded slots; a slot whose element could not be made is null.
    uint32_t GetElementCount() const { return static_cast<uint32_t>(elements_.size()); }
    const TVectorGraphicsElement* GetElement(uint32_t i) const
    {
        return i < elements_.size() ? elements_[i].get() : nullptr;
    }

protected:
    // A new element of the kind in the next slot; null with *status 21002
    // when the page is full, the list is missing or memory is short.
    TVectorGraphicsElement* Append(int32_t kind, StatusCode* status);

    std::vector<std::unique_ptr<TVectorGraphicsElement>> elements_;
};
