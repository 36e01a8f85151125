// Named curves for the curve plots: x/y points with a colour, a line style
// and a marker. A curve registers itself in one process-wide list of at most
// 100 curves, and every open plot draws the registered curves in list order.
#pragma once
#include "foundation/System/StatusCode.h"
#include "ui/Windows/UiTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// The process-wide list holds at most this many curves; Register answers it
// when full.
inline constexpr int32_t kCurveListLimit = 100;

enum : int32_t { kCurveLineSolid = 0, kCurveLineDashed = 1, kCurveLineDotted = 2, kCurveLineNone = 3 };
enum : int32_t { kCurveMarkDot = 0, kCurveMarkCross = 1, kCurveMarkCircle = 2, kCurveMarkNone = 3 };

class TCurveObject {
public:
    TCurveObject() = default;
    TCurveObject(const TCurveObject&) = delete;
    TCurveObject& operator=(const TCurveObject&) = delete;
    // Unregisters the curve.
    virtual ~TCurveObject();

    virtual const char* GetName();
    // The text, or, when another registered curve already has it, the text
    // followed by " 1", " 2" ... until the name is free.
    virtual void SetName(const char* text);
    virtual int32_t GetCount();
    // Growing keeps the existing values (new ones 0); shrinking keeps the arrays.
    virtual void SetCount(int32_t count);
    // 0 outside the points.
    virtual double GetX(int32_t index);
    virtual double GetY(int32_t index);
    // Ignored outside the points.
    virtual void SetX(int32_t index, double value);
    virtual void SetY(int32_t index, double value);
    virtual void SetPoint(int32_t index, double x, double y);
    virtual void SetColorIndex(int32_t index);
    virtual int32_t GetColorIndex();
    // Colour index 0 with this colour.
    virtual void SetRGBColor(const GfxColor* color);
    // GetCurveColor of a non-zero index, else the RGB colour.
    virtual GfxColor GetColor();
    virtual void SetLineStyle(int32_t style);
    virtual int32_t GetLineStyle();
    virtual void SetMarker(int32_t marker);
    virtual int32_t GetMarker();
    // The curve's list position, appending it when absent; a full list
    // answers kCurveListLimit and does not register.
    virtual int32_t Register();
    // Removes the curve, closing the gap; its former position (the count
    // when it was not registered).
    virtual int32_t Unregister();
    // Every open curve plot refills its curve list and redraws.
    virtual void RedrawAllPlots();

    // The first registered curve with that name; null for none.
    static TCurveObject* FindByName(const char* text);
    static int32_t RegisteredCount();
    // The curve at a list position; null outside the list.
    static TCurveObject* Registered(int32_t position);

private:
    std::string name_;
    int32_t count_ = 0;
    std::vector<double> x_, y_;
    int32_t colorIndex_ = 1;
    GfxColor rgb_{};
    int32_t lineStyle_ = kCurveLineSolid;
    int32_t marker_ = kCurveMarkNone;
};
