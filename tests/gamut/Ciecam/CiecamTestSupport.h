// Gamuts for the CIECAM mapping tests: measured charts with their device
// values and an sRGB cube made with LittleCMS.
#pragma once
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

#include "colordata/DataSetTestSupport.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "gamut/Ciecam/CiecamMapping.h"

// Ends ownership through Release() instead of delete. std::unique_ptr calls its deleter only for a
// non-null pointer, so the null check matters only when the functor is called directly.
struct MappingRelease {
    void operator()(TGamutMapping* mapping) const
    {
        if (mapping != nullptr) mapping->Release();
    }
};
using CiecamPtr = std::unique_ptr<TCIECAMGamutMapping, MappingRelease>;

// The cast yields an empty pointer when the created mapping is not a TCIECAMGamutMapping, or when
// there is none, so callers test the result before using it.
inline CiecamPtr NewCiecam(const char* name = "CIECAM02 GamutMapping")
{
    return CiecamPtr(dynamic_cast<TCIECAMGamutMapping*>(GamutMappingCreate(name)));
}

// Two parallel sets: patch i of device holds the device values that belong to patch i of colors.
// Both pointers may be null, and colors may be set while device is not.
struct Chart {
    DataSetPtr colors;
    DataSetPtr device;
};

// The chart's Lab colours and its device values; empty when the file is missing.
inline Chart LoadChart(const char* path, ColorDataType deviceSpace)
{
    Chart chart;
    ColorDataSet* lab = nullptr;
    ColorDataSet* device = nullptr;
    if (DataSetLoadAnyFile(path, kColorLab, false, false, &lab) != kStatusOk) return chart;
    chart.colors.reset(lab);
    // A file whose Lab colours load but whose device values do not still gives a chart, with
    // device left null. Tests that need both have to check both pointers.
    if (DataSetLoadDeviceFile(path, deviceSpace, false, false, &device) == kStatusOk) chart.device.reset(device);
    return chart;
}

// An n x n x n RGB cube (0..255) and its Lab colours through sRGB.icc.
inline Chart SrgbCube(int n)
{
    // n must be at least 2, since the grid step divides by n - 1. If neither profile path opens,
    // both sets stay null.
    Chart chart;
    cmsHPROFILE rgb = cmsOpenProfileFromFile("/usr/share/color/icc/colord/sRGB.icc", "r");
    if (rgb == nullptr) rgb = cmsOpenProfileFromFile("/usr/share/color/icc/sRGB.icc", "r");
    if (rgb == nullptr) return chart;
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM transform = cmsCreateTransform(rgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    // LittleCMS no longer needs the profiles once the transform has been created, so they can be
    // closed before the first colour is converted.
    cmsCloseProfile(rgb);
    cmsCloseProfile(lab);
    chart.colors.reset(CiecamEmptySet(kColorLab, n * n * n));
    chart.device.reset(CiecamEmptySet(kColorRGB, n * n * n));
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                // LittleCMS takes RGB doubles from 0 to 1, while the device set holds 0 to 255.
                // With n = 5, grid index 1 is 0.25 for the transform and 63.75 in the set.
                const double in[3] = {double(r) / (n - 1), double(g) / (n - 1), double(b) / (n - 1)};
                double out[kColorValueChannels] = {};
                double device[kColorValueChannels] = {in[0] * 255, in[1] * 255, in[2] * 255};
                cmsDoTransform(transform, in, out, 1);
                // Both sets grow in the same pass, which keeps colour and device value at the same
                // index.
                DataSetAddPatch(chart.colors.get(), out);
                DataSetAddPatch(chart.device.get(), device);
            }
    cmsDeleteTransform(transform);
    return chart;
}

inline bool RowFinite(const double* row)
{
    for (int k = 0; k < kHueTableEntries; ++k)
        if (!std::isfinite(row[k])) return false;
    return true;
}

inline bool TablesFinite(const TCIECAMGamutMapping& m)
{
    for (const HueTable* t : {&m.gamutTable, &m.referenceCornerTable, &m.cornerCandidateTable, &m.greyCornerTable, &m.targetTable})
        if (!RowFinite(t->base) || !RowFinite(t->lightness) || !RowFinite(t->colourfulness)) return false;
    return true;
}

// A small sRGB gamut keeps the parameter tests quick.
inline Chart SmallGamut() { return SrgbCube(5); }

inline CiecamPtr PreparedOn(const Chart& chart, std::initializer_list<std::pair<const char*, const char*>> settings = {},
                            const char* name = "CIECAM02 GamutMapping", StatusCode expected = kStatusOk)
{
    CiecamPtr m = NewCiecam(name);
    // EXPECT rather than ASSERT, because a gtest ASSERT can only return from a void function; the
    // explicit return then stops the null pointer from being used.
    EXPECT_NE(m, nullptr);
    if (m == nullptr) return m;
    m->SetGamut(chart.colors.get());
    if (chart.device) m->SetGamutDeviceData(chart.device.get());
    // Settings are applied in list order, after the gamut and before Prepare(). The mapping is
    // returned even when Prepare() gives another status than expected, so tests can inspect it
    // after an intended failure.
    for (const auto& [key, value] : settings) m->SetParameter(key, value);
    EXPECT_EQ(m->Prepare(), expected);
    return m;
}
