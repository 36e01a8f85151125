// The serialisable colour transforms: conversion to a fixed code, the linear
// black and white point mapping in XYZ, and formulas over named channels.
#pragma once
#include "colorimetry/LT/LTTrafo.h"
#include "colorimetry/LT/LTUPNTrafo.h"

// Converts every colour to the destination code with LTConvertColor.
class LTDefaultColorTrafo : public LTColorTrafo, public LTSerializeInterface {
public:
    uint32_t GetSrcDim() const override;
    uint32_t GetDstDim() const override;
    // 20704 of the colour-transform module without a destination code.
    LTStatus IsReady() const override;
    ColorDataType GetSrcSpace() const override { return source_; }
    ColorDataType GetDstSpace() const override { return destination_; }
    LTStatus ApplyColor(const LTColor& in, LTColor& out) override;

    // Any code, 0 included.
    virtual LTStatus SetSrcSpace(ColorDataType code);
    // 20704 of the colour-transform module for 0.
    virtual LTStatus SetDstSpace(ColorDataType code);

    LTStatus Write(PropertyList* tree) const override;
    LTStatus Read(const PropertyList* tree) override;

private:
    ColorDataType source_ = kColorNone;
    ColorDataType destination_ = kColorNone;
};

// Per XYZ axis the line through (source black, destination black) and
// (source white, destination white). The four points are colours of any
// code; a colour without code is taken as XYZ.
class LTCIEBlackWhiteTrafo : public LTColorTrafo, public LTSerializeInterface {
public:
    // Blacks 'Lab ' 0/0/0, whites 'Lab ' 100/0/0: the identity.
    LTCIEBlackWhiteTrafo();

    uint32_t GetSrcDim() const override { return 0; }
    uint32_t GetDstDim() const override { return 0; }
    LTStatus IsReady() const override { return 0; }
    ColorDataType GetSrcSpace() const override { return kColorNone; }
    ColorDataType GetDstSpace() const override { return kColorNone; }
    // The input code when it is colorimetric, else 0.
    ColorDataType GetDstSpaceFor(ColorDataType code) const override;
    // The result in the input's code; the first failing conversion. Points
    // that CheckPoints refuses map nothing and give its status.
    LTStatus ApplyColor(const LTColor& in, LTColor& out) override;

    // 0 when the four points can define the mapping: each a plausible colour,
    // the whites plausible whites (ColorIsPlausibleWhite) (else 20109 of the
    // colour-transform module) and the source white apart
    // from the source black on every XYZ axis (else 20104).
    static LTStatus CheckPoints(const LTColor& srcBlack, const LTColor& srcWhite, const LTColor& dstBlack,
                                const LTColor& dstWhite);

    virtual LTStatus SetSrcBlack(const LTColor& colour);
    virtual LTStatus SetDstBlack(const LTColor& colour);
    virtual LTStatus SetSrcWhite(const LTColor& colour);
    virtual LTStatus SetDstWhite(const LTColor& colour);
    virtual LTStatus GetSrcBlack(LTColor& colour) const;
    virtual LTStatus GetDstBlack(LTColor& colour) const;
    virtual LTStatus GetSrcWhite(LTColor& colour) const;
    virtual LTStatus GetDstWhite(LTColor& colour) const;

    // The four points as "%7.2f" values; their codes are not written, a point
    // read back keeps its own code. Reading stops at the first key that fails
    // and refuses points that CheckPoints refuses; either way the transform
    // keeps its points.
    LTStatus Write(PropertyList* tree) const override;
    LTStatus Read(const PropertyList* tree) override;

private:
    LTColor srcBlack_, srcWhite_, dstBlack_, dstWhite_;
};

// Formulas over the source channels: each channel is bound to the
// calculator variable of its letter ("L", "a", "b" ...) and to "x0", "x1" ...
class LTUPNColorTrafo : public LTColorTrafo, public LTSerializeInterface {
public:
    uint32_t GetSrcDim() const override;
    uint32_t GetDstDim() const override;
    // The formulas' readiness once a source code is set; 20704 of the
    // colour-transform module before.
    LTStatus IsReady() const override;
    ColorDataType GetSrcSpace() const override { return source_; }
    ColorDataType GetDstSpace() const override { return destination_; }
    LTStatus ApplyColor(const LTColor& in, LTColor& out) override;

    virtual LTStatus SetVariable(const char* name, double value);
    virtual LTStatus Reset();
    // Each also sets the formulas' input (resp. output) dimension to the
    // code's channel count (the latter clears the formulas); 20704 of the
    // colour-transform module for 0.
    virtual LTStatus SetSrcSpace(ColorDataType code);
    virtual LTStatus SetDstSpace(ColorDataType code);
    virtual LTUPNTrafo* GetUPNTrafo() { return &formulas_; }

    LTStatus Write(PropertyList* tree) const override;
    LTStatus Read(const PropertyList* tree) override;

private:
    ColorDataType source_ = kColorNone;
    ColorDataType destination_ = kColorNone;
    LTUPNTrafo formulas_;
};
