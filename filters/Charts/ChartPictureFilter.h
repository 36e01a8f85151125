// "Testchart Standard" and "Testchart Strips": a chart document drawn as a
// picture of its patches in one of two fixed pixel layouts, for printing or
// viewing a chart without defining strips. The standard layout puts the
// patches in a grid with dotted guide lines; the strips layout makes each
// column a strip between two black markers, with black lines between light
// patches so that a strip reader can tell them apart. Runs once, no window.
#pragma once
#include "filters/FilterDialog.h"

#include <cstdint>

class THandleColor;

// Layout kinds: the command's argument.
enum : int32_t {
    kChartPictureStandard = 0,
    kChartPictureStrips = 1,
};

class TMakeStripsPI : public TFilterDialog {
public:
    explicit TMakeStripsPI(int32_t kind);

    // The picture of the layout's size in the source's colour type, white
    // with its dotted frame. 20003 for another kind.
    StatusCode CreateDestination(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;

    StatusCode CreateStandard(FilterIORecord* record);
    StatusCode CreateStrips(FilterIORecord* record);
    StatusCode PaintBackground(FilterIORecord* record);
    StatusCode RunStandard(FilterIORecord* record);
    StatusCode RunStrips(FilterIORecord* record);

    int32_t Kind() const { return kind_; }

private:
    StatusCode CreatePicture(FilterIORecord* record, int32_t width, int32_t height);
    // The source colour at (c, r) over the cell whose top-left pixel is given.
    StatusCode PaintCell(FilterIORecord* record, int32_t c, int32_t r, int32_t left, int32_t top);
    StatusCode FillRect(THandleColor* picture, int32_t left, int32_t top, int32_t width, int32_t height,
                        const double* colour);
    // Whether the patches at (c, r) and (c, r + 1) are both light.
    StatusCode BothLight(THandleColor* source, int32_t c, int32_t r, bool* light);

    int32_t kind_;
    double white_[kColorValueChannels] = {};
    double black_[kColorValueChannels] = {};
    double grey_[kColorValueChannels] = {};
    int32_t sourceColumns_ = 0;
    int32_t sourceRows_ = 0;
    int32_t pictureWidth_ = 0;
    int32_t pictureHeight_ = 0;
    int32_t pixelCount_ = 0;
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
};

TFilterDialog* NewMakeStripsFilter(int32_t command, intptr_t kind);
