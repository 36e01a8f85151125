// A measurement document filled from the 'targ' tag of a profile that
// LittleCMS 2 wrote to a file: Lab values as main set, the CMYK values of the
// same text as second set.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "icc/Profile/IccMeasurementData.h"
#include "support/TempFolder.h"

#if VANTARIS_HAVE_LCMS2
#include <lcms2.h>

namespace {

// Checks the way from measurement text inside a profile to a filled document: the test writes this
// text as a tag, saves the profile, imports the file and compares colours, patch name and path.
// Values follow the column order of the format line, so the Red row reads as CMYK 0 100 100 0 and
// Lab 48 74 52.
const char kTargetText[] =
    "ORIGINATOR \"test\"\r\nBEGIN_DATA_FORMAT\r\n"
    "SAMPLE_ID SAMPLE_NAME CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\n"
    "BEGIN_DATA\r\n1 White 0 0 0 0 95 0 -2\r\n2 Red 0 100 100 0 48 74 52\r\n3 Grey 0 0 0 50 60 0.5 1\r\nEND_DATA\r\n";

TEST(ColorDocumentProfileImport, ReadsTheTargetOfALittleCmsProfile)
{
    TempFolder folder;
    const std::string path = folder.File("target.icc");
    cmsHPROFILE profile = cmsCreateLab4Profile(nullptr);
    ASSERT_NE(profile, nullptr);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", kTargetText);
    ASSERT_TRUE(cmsWriteTag(profile, cmsSigCharTargetTag, mlu));
    // The tag write stored its own copy, so the text can go before the profile is saved.
    cmsMLUfree(mlu);
    ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);

    IccInstallDataSetProfileReader();
    THandleTC document;
    FileSpec spec;
    PathSet(&spec, path.c_str());
    const StatusCode status = document.ImportFromProfile(&spec);
    // Reset before the status is asserted: a failed ASSERT leaves the test at once and would keep
    // the reader installed for later tests.
    DataSetSetProfileReader(nullptr);
    ASSERT_EQ(status, kStatusOk);

    EXPECT_EQ(document.GetColorDataType(), kColorLab);
    ASSERT_EQ(document.GetCount(), 3);
    double lab[10], cmyk[10];
    // Indices count from 0, so 1 is the Red row and 2 the Grey one.
    ASSERT_EQ(document.GetColorPair(1, lab, cmyk), kStatusOk);
    EXPECT_EQ(lab[0], 48);
    EXPECT_EQ(lab[2], 52);
    ASSERT_NE(document.GetSecondDataSet(), nullptr);
    EXPECT_EQ(document.GetSecondDataSet()->colorSpace, kColorCMYK);
    EXPECT_EQ(cmyk[1], 100);
    ASSERT_EQ(document.GetColorPair(2, lab, cmyk), kStatusOk);
    EXPECT_EQ(cmyk[3], 50);
    char name[32];
    document.GetPatchName(2, name, sizeof name);
    EXPECT_STREQ(name, "Grey");
    FileSpec now;
    document.GetPath(&now);
    EXPECT_EQ(std::string(now.Path()), path);
}

} // namespace
#endif
