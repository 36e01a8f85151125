// An output profile of n inks (2 to 15) made with LittleCMS, for tests that
// need a device space of more channels than CMYK: no such profile is
// installed. The separation is made up but smooth, and every ink takes part
// in the dark colours, so a lost channel shows.
#pragma once
#include <lcms2.h>

#include <cmath>
#include <initializer_list>
#include <string>

namespace ink_profile {

struct Cargo {
    int inks;
};

// Lab (in LittleCMS's 16-bit encoding) to inks: darker and more chromatic
// colours take more of every ink, each ink in its own proportion.
inline cmsInt32Number LabToInks(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const int inks = static_cast<const Cargo*>(cargo)->inks;
    const double dark = 1.0 - in[0] / 65535.0, a = std::fabs(in[1] / 65535.0 - 0.5), b = std::fabs(in[2] / 65535.0 - 0.5);
    for (int i = 0; i < inks; ++i) {
        const double v = dark * (0.3 + 0.05 * i) + a * (i % 3) * 0.5 + b * ((i + 1) % 3) * 0.5;
        out[i] = static_cast<cmsUInt16Number>(std::fmin(v, 1.0) * 65535 + 0.5);
    }
    return 1;
}

// Inks to Lab: the mean ink darkens, two pairs of inks tint.
inline cmsInt32Number InksToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const int inks = static_cast<const Cargo*>(cargo)->inks;
    double sum = 0;
    for (int i = 0; i < inks; ++i) sum += in[i] / 65535.0;
    out[0] = static_cast<cmsUInt16Number>((1.0 - sum / inks) * 65535 + 0.5);
    out[1] = static_cast<cmsUInt16Number>((0.5 + (in[0] - in[1]) / 65535.0 * 0.2) * 65535 + 0.5);
    out[2] = static_cast<cmsUInt16Number>((0.5 + (in[2] - in[inks - 1]) / 65535.0 * 0.2) * 65535 + 0.5);
    return 1;
}

} // namespace ink_profile

// Writes a version-2 output profile of the inks to the path; false when
// LittleCMS could not make or save it.
inline bool WriteTestInkProfile(const std::string& path, int inks)
{
    static const cmsColorSpaceSignature kSpaces[] = {
        cmsSig2colorData,  cmsSig3colorData,  cmsSig4colorData,  cmsSig5colorData,  cmsSig6colorData,
        cmsSig7colorData,  cmsSig8colorData,  cmsSig9colorData,  cmsSig10colorData, cmsSig11colorData,
        cmsSig12colorData, cmsSig13colorData, cmsSig14colorData, cmsSig15colorData};
    if (inks < 2 || inks > 15) return false;
    ink_profile::Cargo cargo{inks};
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    if (profile == nullptr) return false;
    cmsSetProfileVersion(profile, 2.4);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, kSpaces[inks - 2]);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* toInks = cmsPipelineAlloc(nullptr, 3, static_cast<cmsUInt32Number>(inks));
    cmsPipeline* toLab = cmsPipelineAlloc(nullptr, static_cast<cmsUInt32Number>(inks), 3);
    // Few grid points on the ink side keep a profile of many inks small.
    cmsStage* separation = cmsStageAllocCLut16bit(nullptr, 9, 3, static_cast<cmsUInt32Number>(inks), nullptr);
    cmsStage* colour = cmsStageAllocCLut16bit(nullptr, inks > 8 ? 2 : 3, static_cast<cmsUInt32Number>(inks), 3, nullptr);
    bool made = toInks != nullptr && toLab != nullptr && separation != nullptr && colour != nullptr &&
                cmsStageSampleCLut16bit(separation, ink_profile::LabToInks, &cargo, 0) &&
                cmsStageSampleCLut16bit(colour, ink_profile::InksToLab, &cargo, 0);
    if (made) {
        cmsPipelineInsertStage(toInks, cmsAT_END, separation);
        cmsPipelineInsertStage(toLab, cmsAT_END, colour);
        separation = colour = nullptr;
    }
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    made = made && text != nullptr && cmsMLUsetASCII(text, "en", "US", "Test inks") &&
           cmsWriteTag(profile, cmsSigProfileDescriptionTag, text) && cmsWriteTag(profile, cmsSigCopyrightTag, text) &&
           cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    for (cmsTagSignature tag : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag})
        made = made && cmsWriteTag(profile, tag, toInks);
    for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag})
        made = made && cmsWriteTag(profile, tag, toLab);
    made = made && cmsSaveProfileToFile(profile, path.c_str());
    if (text != nullptr) cmsMLUfree(text);
    if (separation != nullptr) cmsStageFree(separation);
    if (colour != nullptr) cmsStageFree(colour);
    if (toInks != nullptr) cmsPipelineFree(toInks);
    if (toLab != nullptr) cmsPipelineFree(toLab);
    cmsCloseProfile(profile);
    return made;
}
