// LTColor: an LTVector that also carries a colour-space code. While the code
// is not 0 the count equals the code's channel count: a colour resized to
// another count loses its code.
#pragma once
#include <initializer_list>

#include "colorimetry/Spaces/ColorTypes.h"
#include "colorimetry/LT/LTVector.h"

class LTColor : public LTVector {
public:
    LTColor() = default;
    LTColor(const LTColor& other);
    // The code's channel count of values taken from the vector (missing ones
    // 0); code 0 takes the vector as it is.
    LTColor(ColorDataType code, const LTVector& values);
    LTColor& operator=(const LTColor& other);
    ~LTColor() override;

    using LTVector::Assign;
    using LTVector::FromBytes;
    using LTVector::FromWords;
    using LTVector::ToBytes;
    using LTVector::ToWords;

    // Clears the code when n differs from the count and the resize succeeds.
    LTStatus SetCount(uint32_t n) override;

    // SetColorSpace, then one value per channel from the list; 20003 of the
    // colour module (nothing changed) when the list holds fewer.
    virtual LTStatus SetColorVarArgs(ColorDataType code, std::initializer_list<double> values);
    virtual LTStatus SetColor(ColorDataType code, const double* values);
    virtual LTStatus Assign(const LTColor& other);
    // At most ten values into a ten-double array.
    virtual LTStatus GetColorValue(double* out) const;
    // One pixel of the code's encoding (8-bit bytes, or 16-bit words over
    // the full channel range); 20704 of the colour module without a code,
    // 20005 for spectra, which have no pixel encoding.
    virtual LTStatus FromBytes(const uint8_t* bytes);
    virtual LTStatus ToBytes(uint8_t* out) const;
    virtual LTStatus FromWords(const uint16_t* words);
    virtual LTStatus ToWords(uint16_t* out) const;
    virtual ColorDataType GetColorSpace() const;
    // A code other than 0 resizes to its channel count first (a failure is
    // returned and the code is not set); 0 only clears the code.
    virtual LTStatus SetColorSpace(ColorDataType code);
    // The channel limits of the code.
    virtual LTStatus GetRange(ColorDataType code, LTVector& min, LTVector& max) const;

private:
    ColorDataType code_ = kColorNone;
};
