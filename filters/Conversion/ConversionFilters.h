// Two filters that convert a whole document into another colour space and
// have no window of their own (each runs once when attached and goes away).
// TICCEnginePI converts through ICC profiles the user picks: measurement
// documents patch by patch, pictures in one pass over the image. TModePI
// relabels the data with another colour space (command 1114) or converts the
// values (1116); multicolour data with colorant descriptions reaches the
// colorimetric spaces through the colorant mixing prediction.
#pragma once
#include "filters/FilterDialog.h"
#include "icc/Transforms/IccConversionSettings.h"
#include "imageio/ImageProgress.h"

#include <cstdint>

struct ColorDataSet;
struct IccTrafo;
struct ImageBuffer;

// Pictures of at least this many pixels show the progress display while the
// image is converted.
inline constexpr int64_t kIccEngineProgressPixels = 100001;

// The sample size a picture is converted with: its own, so that it keeps its
// depth (8-bit samples for pictures of one byte a sample, 16-bit for deeper
// ones).
int32_t IccPictureDataFormat(const ImageBuffer* picture);
// A picture converted in one pass into a new image (*out, handed out on
// success only) through a front-end transform made for its samples, with the
// progress display from kIccEngineProgressPixels on: the way the ICC Profile
// Conversion converts a picture.
StatusCode IccConvertPicture(IccTrafo* trafo, ImageBuffer* picture, ImageBuffer** out);
// The same through conversion settings (with their overrides), whose
// transform is made for the picture's samples: a saved ICC transform
// converts a picture as the dialog does.
StatusCode IccConvertPictureBySettings(const IccConversionSettings* settings, ImageBuffer* picture,
                                       ImageBuffer** out);

class TICCEnginePI : public TFilterDialog {
public:
    ~TICCEnginePI() override;

    // Asks for the profiles (its cancel ends the preparation with 20002) and
    // builds the transform; nothing is touched before both succeeded.
    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode TransformColor(double* values) override;
    // A picture is converted in one pass into a new image with samples of
    // its own size (the transform was built for them).
    StatusCode Run(FilterIORecord* record) override;

    const IccConversionSettings& Settings() const { return settings_; }
    IccTrafo* Trafo() const { return trafo_; }

private:
    void FreeTrafo();

    IccTrafo* trafo_ = nullptr;
    IccConversionSettings settings_{};
};

// The mode-change commands: 1114 relabels, 1116 converts.
inline constexpr int32_t kModeRelabel = 1114;
inline constexpr int32_t kModeConvert = 1116;

class TModePI : public TFilterDialog {
public:
    TModePI(int32_t command, ColorDataType target);
    ~TModePI() override;

    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode TransformColor(double* values) override;
    StatusCode AfterRun(FilterIORecord* record) override;

    const ColorDataSet* InkSet() const { return inks_; }

private:
    void FreeInks();

    ColorDataType target_;
    int32_t command_;
    ColorDataSet* inks_ = nullptr;
};

TFilterDialog* NewICCEngineFilter(int32_t command, intptr_t argument);
TFilterDialog* NewModeFilter(int32_t command, intptr_t argument);
