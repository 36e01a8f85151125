// The LT transforms: the abstract transform of vectors with its dimension
// check, the identity, and the abstract colour transform that works on
// LTColor values, vectors and encoded pixels.
#pragma once
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "colorimetry/LT/LTColor.h"
#include "colorimetry/LT/LTObject.h"

class LTTrafo : public LTObject {
public:
    // Input dimension, 0 for any.
    virtual uint32_t GetSrcDim() const = 0;
    // Output dimension, 0 for the same as the input.
    virtual uint32_t GetDstDim() const = 0;
    // The output dimension for an input of dimension d; 20107 of the
    // transform module when d is 0 or differs from a fixed input dimension.
    virtual LTStatus Check(uint32_t d, uint32_t* outputDim) const;
    // Transforms the vector in place.
    virtual LTStatus Apply(LTVector& vector) = 0;
    // 0 when the transform can be applied.
    virtual LTStatus IsReady() const = 0;
    // Room for an extension interface; none of the classes here has one.
    virtual void* Reserved() { return nullptr; }
};

class LTIdentTrafo : public LTTrafo {
public:
    uint32_t GetSrcDim() const override { return 0; }
    uint32_t GetDstDim() const override { return 0; }
    LTStatus Apply(LTVector&) override { return 0; }
    LTStatus IsReady() const override { return 0; }
};

class LTColorTrafo : public LTTrafo {
public:
    // The vector as a colour of the source code, through ApplyColor.
    LTStatus Apply(LTVector& vector) override;

    // Source code, 0 for any.
    virtual ColorDataType GetSrcSpace() const = 0;
    // Destination code, 0 when none is fixed.
    virtual ColorDataType GetDstSpace() const = 0;
    // The code of the output for an input of that code.
    virtual ColorDataType GetDstSpaceFor(ColorDataType) const { return GetDstSpace(); }
    // The class's own work; out may be in.
    virtual LTStatus ApplyColor(const LTColor& in, LTColor& out) = 0;
    // n pixels of the code, one byte (or word) per channel, into pixels of
    // GetDstSpaceFor(code). Stops at the first failure and returns it.
    virtual LTStatus ApplyBytes(ColorDataType code, uint32_t n, const uint8_t* source, uint8_t* destination);
    virtual LTStatus ApplyWords(ColorDataType code, uint32_t n, const uint16_t* source, uint16_t* destination);

private:
    template <typename Sample>
    LTStatus ApplyPixels(ColorDataType code, uint32_t n, const Sample* source, Sample* destination);
};
