// The mappings on the gamut core: the default mapping (lightness compression
// and chroma bisection in CIELAB), the same in CIECAM02 Jab, the nearest gamut
// colour, and the chroma-plus mapping that compresses chroma toward a
// lightness target taken from the gamut's cusp at each hue.
#pragma once
#include "colordata/Mesh/SimplexMesh.h"
#include "gamut/GamutCore.h"
#include "gamut/GamutMapping.h"

class TDefaultGamutMapping : public TKelGamutMapping {
public:
    GamutCore* core = nullptr;  // owned

    TDefaultGamutMapping() = default;
    ~TDefaultGamutMapping() override;
    // The second phase of construction: the core; 21002 without memory.
    StatusCode Init();

    StatusCode Prepare() override;
    StatusCode MapColor(const ColorValue* in, ColorValue* out, ColorValue* inCopy) override;
    double GetTypeNumber() override { return 3.0; }
    bool CapabilityA() override { return true; }
};

class TDefaultGamutMappingInCIECAM : public TDefaultGamutMapping {
public:
    StatusCode Prepare() override;
    double GetTypeNumber() override { return 3.5; }
};

class TMinDeltaEMapping : public TDefaultGamutMappingInCIECAM {
public:
    StatusCode MapColor(const ColorValue* in, ColorValue* out, ColorValue* inCopy) override;
    double GetTypeNumber() override { return 2.0; }
};

class TChromaPlusGamutMapping : public TDefaultGamutMapping {
public:
    // The strictness as set (by parameter or constructor); Prepare derives the
    // scaled value it maps with from it each time.
    double lightnessStrictnessSetting = 0.3;
    double lightnessStrictness = 0.3;
    double hueCorrection = 1.0;
    double mappingTolerance = 1.0;
    ColorValue lightPoint{{}, kColorLab};
    ColorValue darkPoint{{}, kColorLab};
    uint8_t handleConcaveGamuts = 1;
    ColorDataSet* labGamut = nullptr;  // owned
    SimplexMesh* mesh = nullptr;       // owned
    ColorDataSet* cuspTable = nullptr; // owned, 'LCh ' sorted by hue
    // The lightnesses between which the grey axis lies in the gamut (a
    // press's paper and black are tinted, and the axis leaves the gamut
    // short of them): where a near grey's compression ends.
    double greyAxisBottom = 0.0;
    double greyAxisTop = 100.0;

    ~TChromaPlusGamutMapping() override;
    StatusCode Prepare() override;
    StatusCode MapColor(const ColorValue* in, ColorValue* out, ColorValue* inCopy) override;
    double GetTypeNumber() override { return 4.0; }

    virtual double LightnessWeight(double x);
    virtual double TargetLightness(const double* lch);
    virtual double CorrectHue(double hue, double b);
    virtual StatusCode CompressColor(const double* lab, double x, double* result);
    virtual StatusCode DistanceToGamut(const double* lab, double* nearest, double* distance);
    virtual StatusCode InterpolateCuspTable(double hue, double* out, ColorDataSet* table);
    virtual StatusCode GetCusp(double hue, double* out);

protected:
    // Leaves the mapping without gamut: colours then pass unchanged.
    void FreeGamut();
};
