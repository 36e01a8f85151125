// An ICC conversion as one of the serialisable colour transforms: it keeps
// conversion settings and the front-end transform made from them, converts
// single colours through it, and stores its settings in a property tree so
// that a saved filter can create it again by name.
#pragma once
#include "colorimetry/LT/LTTrafo.h"
#include "icc/Transforms/IccConversionSettings.h"

inline constexpr const char* kLTICCProfileTrafoName = "LTICCProfileTrafo.1";

class LTICCProfileTrafo : public LTColorTrafo, public LTSerializeInterface {
public:
    // Settings initialised without document spaces, no transform.
    LTICCProfileTrafo();

    // The channel counts of the transform's spaces; 0 without a transform.
    uint32_t GetSrcDim() const override;
    uint32_t GetDstDim() const override;
    // 0 with a transform, else 20704 of the colour-transform module.
    LTStatus IsReady() const override;
    ColorDataType GetSrcSpace() const override;
    ColorDataType GetDstSpace() const override;
    // The colour goes through the transform encoded by the data format (8-bit
    // bytes or 16-bit words over the channel ranges). A colour of another
    // space than the source is refused with 20704 of the colour-transform
    // module, nothing written; another data format gives 20003, a space of
    // more than ten channels on either side 20107.
    LTStatus ApplyColor(const LTColor& in, LTColor& out) override;

    // "Type" and the settings' keys.
    LTStatus Write(PropertyList* tree) const override;
    // Reads the settings afresh and makes the transform; 0 also when that
    // fails, which IsReady then reports.
    LTStatus Read(const PropertyList* tree) override;

    const IccConversionSettings& GetSettings() const { return settings_; }
    const IccTrafo* GetTrafo() const { return trafo_; }

protected:
    ~LTICCProfileTrafo() override;

private:
    IccConversionSettings settings_{};
    IccTrafo* trafo_ = nullptr;
};

// Registers the class as "LTICCProfileTrafo.1" in the category "ColorTrafo".
StatusCode RegisterICCProfileTrafo();
