// The gamut-mapping family: the interface every mapping is used through, the
// common base with its named parameters, target and reference gamuts and
// their corner colours, the factory by name and the registration of the
// mappings offered to the user.
#pragma once
#include <cstdint>

#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"

struct IccMatch;

// An operation that a mapping class does not provide.
inline constexpr StatusCode kStatusGamutNotProvided = 2002;

inline constexpr const char* kGamutMappingCategory = "GamutMapping";

class TGamutMapping {
public:
    // Left for the caller by MapColorToDevice: the size of the colour change
    // and of the device-value change it made.
    double lastColorDelta;
    double lastDeviceDelta;

    virtual ~TGamutMapping() = default;
    virtual void Release();
    virtual StatusCode SetGamut(ColorDataSet* gamut);
    virtual StatusCode SetReferenceGamut(const ColorDataSet* colors, const ColorDataSet* deviceData);
    virtual StatusCode SetIntValue1(int32_t value);
    virtual StatusCode SetIntValue2(int32_t value);
    virtual StatusCode SetAuxiliaryColor(const ColorValue& color);
    virtual StatusCode SetAuxiliaryColorPair(const ColorValue& first, const ColorValue& second);
    virtual StatusCode SetGamutDeviceData(ColorDataSet* deviceData);
    virtual StatusCode SetParameter(const char* name, const char* text);
    virtual const char* GetParameterText(const char* name, const char* defaultText);
    virtual double GetParameter(const char* name, double defaultValue);
    virtual StatusCode Prepare();
    virtual StatusCode MapColor(const ColorValue* in, ColorValue* out, ColorValue* inCopy);
    virtual StatusCode MapColorToDevice(const ColorValue* in, ColorValue* out, double* threeComponents,
                                        ColorDataSet* deviceSet, double* deviceValues, ColorValue* inCopy);
    virtual StatusCode PrecompressColor(void* first, void* second);
    virtual StatusCode ReservedOperation(void* first, void* second, void* third);
    virtual StatusCode ReservedQuery();
    virtual StatusCode SetColorTransform(IccMatch* match);
    virtual StatusCode ConvertThroughTransform(void* first, void* second);
    virtual StatusCode TransformToDevice(void* first, void* second);
    virtual double GetTypeNumber() = 0;
    virtual bool ProvidesDeviceValues();
    virtual bool CapabilityA();
    virtual bool CapabilityB();
    virtual bool CapabilityC();
    virtual ColorDataSet* GetReferenceCornerSet();
    virtual bool HasColorTransform();
    virtual bool CapabilityD();
    virtual bool CapabilityE();
};

class TKelGamutMapping : public TGamutMapping {
public:
    PropertyList* settings = nullptr;
    ColorDataSet* gamut = nullptr;  // borrowed
    int32_t intValue1 = 0;
    int32_t intValue2 = 0;
    ColorDataSet* gamutDeviceData = nullptr;      // borrowed, parallel to gamut
    ColorDataSet* referenceColors = nullptr;      // owned copy
    ColorDataSet* referenceDeviceData = nullptr;  // owned copy
    ColorDataSet* cornerCandidates = nullptr;     // owned
    ColorValue auxiliaryColors[4];
    ColorValue gamutCorners[6];
    ColorValue referenceCorners[6];
    uint8_t gamutCornersFromDevice = 0;
    uint8_t gamutCornersFound = 0;
    ColorDataType gamutDeviceSpace = 0;
    // The status of the last preparation, 20003 before the first: a mapping
    // maps colours only while its last preparation succeeded, and otherwise
    // answers with that status and writes nothing.
    StatusCode preparation = kStatusIllegalArgument;

    TKelGamutMapping();
    ~TKelGamutMapping() override;
    TKelGamutMapping(const TKelGamutMapping&) = delete;
    TKelGamutMapping& operator=(const TKelGamutMapping&) = delete;

    void Release() override;
    StatusCode SetGamut(ColorDataSet* gamutColors) override;
    StatusCode SetReferenceGamut(const ColorDataSet* colors, const ColorDataSet* deviceData) override;
    StatusCode SetIntValue1(int32_t value) override;
    StatusCode SetIntValue2(int32_t value) override;
    StatusCode SetAuxiliaryColorPair(const ColorValue& first, const ColorValue& second) override;
    StatusCode SetGamutDeviceData(ColorDataSet* deviceData) override;
    StatusCode SetParameter(const char* name, const char* text) override;
    const char* GetParameterText(const char* name, const char* defaultText) override;
    double GetParameter(const char* name, double defaultValue) override;

    virtual StatusCode SetReferenceCorners(const ColorValue* corners);
    virtual StatusCode SetReferenceCornersFromComponents(const double* first, const double* second,
                                                         const double* third, ColorDataType type);
    virtual StatusCode SetReferenceCornersFromDataSet(ColorDataSet* set);
    virtual StatusCode ReservedCornerOperation(void* first, void* second);
    virtual StatusCode FindCornerColors(ColorDataType type, ColorDataSet* device, ColorDataSet* colors,
                                        ColorValue* out);
    virtual StatusCode FindReferenceCorners(ColorDataType type);

    // colourInksOnly: a device with more than three inks gives the corners of
    // its first three only (see the comment at the definition).
    StatusCode BuildCornerCandidates(ColorDataType type, bool colourInksOnly = true);
};

// 0 for a colour a mapping may take; 20003 for none, or for numbers that
// are no plausible colour (ColorIsPlausible: not finite, or far beyond any
// colour light or a surface can have). Every mapping refuses such a colour
// before it writes anything: brought into a gamut, it would come out as some
// colour of the gamut (a mid grey, a black) and pass for a mapped one.
StatusCode GamutCheckColour(const ColorValue* colour);

// The cache slots of the six corners in corner order.
inline constexpr int32_t kGamutCornerSlots[6] = {2, 7, 3, 5, 4, 6};

// A new mapping of the named class, null for an unknown name or without memory.
TGamutMapping* GamutMappingCreate(const char* name);
// Registers the mappings offered to the user in category "GamutMapping".
StatusCode GamutMappingRegisterAll();

// The patches of first, then of second, each only when it differs from
// every patch already taken by more than distance; replaces *target.
StatusCode GamutMergeDistinct(const ColorDataSet* first, const ColorDataSet* second, double distance,
                              ColorDataSet** target);
// Bits 1, 2, 4 for CIECAM02 hues in (15, 45), (130, 170), (240, 285).
int32_t GamutHueRegionFlags(const ColorValue& color);
