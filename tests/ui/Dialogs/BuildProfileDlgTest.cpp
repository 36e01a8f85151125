// The test-profile builder: the header text, the save dialog, each kind of
// tag as LittleCMS (and ArgyllCMS's iccdump) reads the saved profile, tags
// that fail without stopping the others, and its look.
#include "tests/ui/UiTestSupport.h"

#include "support/TempFolder.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "foundation/Files/FileSpec.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Profile/IccProfile.h"
#include "ui/Dialogs/BuildProfileDlg.h"
#include "ui/Files/FileDialogs.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Opens the profile builder, ticks tags, fills in their fields, saves to a temporary file and
// reads the result back with LittleCMS, iccdump and the program's own ICC engine. Apart from the
// save button and the header field, the items named here are tick boxes; the field with a box's
// parameters has the next number, as 25 for kA2B0, while the colorants use 11, 13 and 15 and the
// RGB curves 19, 21 and 23. A SaveAnswer has to be alive when a save is asked for, since it
// supplies the path. The fixture's readers open the file afresh, so they see what was saved last.
enum : int16_t {
    kCopyright = 2,
    kDescription = 4,
    kWhite = 6,
    kBlack = 8,
    kColorants = 10,
    kGrayTrc = 16,
    kRgbTrc = 18,
    kA2B0 = 24,
    kA2B1 = 26,
    kB2A0 = 30,
    kGamut = 36,
    kSave = 38,
    kHeader = 39,
};

// Answers the save dialog with a path (an empty one cancels) and keeps the request.
struct SaveAnswer {
    // The answer lives in static members, so a newer object overwrites the path and requests of an
    // older one. Tests with several cases therefore make one per pass and let it go before the
    // next.
    explicit SaveAnswer(std::string chosen) : previous(UiSetFileDialogHook(Answer))
    {
        path = std::move(chosen);
        requests.clear();
    }
    ~SaveAnswer() { UiSetFileDialogHook(previous); }
    static bool Answer(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
    {
        // Recorded before the path is looked at, so a cancelled dialog still counts as a request.
        requests.push_back(request);
        if (path.empty()) return false;
        answer->path = path;
        return true;
    }
    // Static because the hook is a plain function and is given no object to find its data in.
    static std::string path;
    static std::vector<UiFileDialogRequest> requests;
    UiFileDialogHook previous;
};
std::string SaveAnswer::path;
std::vector<UiFileDialogRequest> SaveAnswer::requests;

// A LittleCMS profile handle is a void pointer. unique_ptr does not call its deleter on null, so a
// profile that failed to open needs no special case.
struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using LcmsProfile = std::unique_ptr<void, ProfileClose>;

class BuildProfile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk); }
    // A save leaves the dialog open, so most tests rely on this to close it. Pending events run
    // before the dialog member is destroyed.
    void TearDown() override
    {
        if (dialog.IsOpen()) dialog.Close();
        ProcessEvents();
    }
    // The boxes start unticked, so the saved profile holds just the tags named here.
    void Tick(std::initializer_list<int16_t> items)
    {
        for (int16_t item : items) ASSERT_EQ(dialog.ItemHit(nullptr, item), kStatusOk) << item;
    }
    StatusCode Save() { return dialog.ItemHit(nullptr, kSave); }
    // Null when the file is missing or is not a profile.
    LcmsProfile Saved() { return LcmsProfile(cmsOpenProfileFromFile(file.c_str(), "r")); }
    std::set<std::string> Tags()
    {
        std::set<std::string> tags;
        LcmsProfile profile = Saved();
        if (!profile) return tags;
        for (cmsInt32Number i = 0; i < cmsGetTagCount(profile.get()); ++i) {
            // A signature packs four characters with the first in the highest byte: 0x77747074 is
            // "wtpt".
            const cmsTagSignature s = cmsGetTagSignature(profile.get(), cmsUInt32Number(i));
            tags.insert({char(s >> 24), char(s >> 16), char(s >> 8), char(s)});
        }
        return tags;
    }
    std::vector<uint8_t> RawTag(const char* tag)
    {
        LcmsProfile profile = Saved();
        // Packs the name the other way round, "A2B0" becoming 0x41324230. The step through uint8_t
        // keeps a negative char from spreading into the higher bytes.
        const cmsTagSignature s = cmsTagSignature((uint32_t(uint8_t(tag[0])) << 24) | (uint32_t(uint8_t(tag[1])) << 16) |
                                                  (uint32_t(uint8_t(tag[2])) << 8) | uint8_t(tag[3]));
        // Without a buffer the call returns only the size, which is 0 for an absent tag; the
        // second call fetches the bytes, including the type and reserved word at the front.
        std::vector<uint8_t> raw(size_t(cmsReadRawTag(profile.get(), s, nullptr, 0)));
        if (!raw.empty()) cmsReadRawTag(profile.get(), s, raw.data(), cmsUInt32Number(raw.size()));
        return raw;
    }
    std::array<double, 3> XYZTag(cmsTagSignature signature)
    {
        LcmsProfile profile = Saved();
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), signature));
        // No comparison with NAN holds, so an absent tag fails the caller's checks instead of
        // passing as zero.
        if (xyz == nullptr) return {NAN, NAN, NAN};
        // Brings the values to the scale typed in the dialog, where the white has Y = 100.
        return {xyz->X * 100, xyz->Y * 100, xyz->Z * 100};
    }

    // Must stay above file, whose initial value is made from it.
    TempFolder folder;
    std::string file = folder.File("built.icc");
    TBuildProfileDlg dialog;
};

// ---- the header and the save dialog ----------------------------------------

TEST_F(BuildProfile, TheHeaderNeedsTwelveCharacters)
{
    SaveAnswer answer(file);
    // Twelve characters are four each for the device class, the colour space and the connection
    // space. The cases have 11, 13 and 0, so both a short and a long header are refused.
    for (const char* header : {"prtrCMYKLab", "prtrCMYKLab  ", ""}) {
        dialog.SetItemText(kHeader, header);
        EXPECT_EQ(Save(), kStatusIllegalArgument) << '"' << header << '"';
    }
    // The header is checked before a path is asked for.
    EXPECT_TRUE(SaveAnswer::requests.empty());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(BuildProfile, ACancelledSaveWritesNothing)
{
    SaveAnswer answer("");
    EXPECT_EQ(Save(), kStatusCancelled);
    ASSERT_EQ(SaveAnswer::requests.size(), 1u);
    EXPECT_TRUE(SaveAnswer::requests[0].save);
    EXPECT_EQ(SaveAnswer::requests[0].fileName, "New profile");
    EXPECT_EQ(SaveAnswer::requests[0].owner, dialog.GetWindow());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(BuildProfile, TheDefaultsMakeAVersion24PrinterProfile)
{
    SaveAnswer answer(file);
    Tick({kCopyright, kDescription, kWhite, kBlack});
    ASSERT_EQ(Save(), kStatusOk);
    LcmsProfile profile = Saved();
    ASSERT_TRUE(profile);
    EXPECT_EQ(cmsGetDeviceClass(profile.get()), cmsSigOutputClass);
    EXPECT_EQ(cmsGetColorSpace(profile.get()), cmsSigCmykData);
    EXPECT_EQ(cmsGetPCS(profile.get()), cmsSigLabData);
    // The encoded version 2.4: the major number is in the top byte, the minor in the next four
    // bits.
    EXPECT_EQ(cmsGetEncodedICCversion(profile.get()), 0x02400000u);
    char text[256] = {};
    cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", text, sizeof text);
    EXPECT_STREQ(text, "test profile");
    cmsGetProfileInfoASCII(profile.get(), cmsInfoCopyright, "en", "US", text, sizeof text);
    EXPECT_STREQ(text, "No copyright, use freely.");
    const auto white = XYZTag(cmsSigMediaWhitePointTag);
    // The D50 white times 100. The tolerance is one step of the file's 1/65536 fixed-point numbers
    // on that scale, about 0.0015.
    const double expected[3] = {96.42, 100.0, 82.49};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(white[size_t(k)], expected[k], 100.0 / 65536) << k;
    EXPECT_EQ(XYZTag(cmsSigMediaBlackPointTag)[1], 0);
    // The profile is saved and let go; the dialog stays open for the next.
    EXPECT_TRUE(dialog.IsOpen());
}

// ---- colorants and curves ---------------------------------------------------

TEST_F(BuildProfile, ColorantsAreScaledOntoTheD50White)
{
    // The first row adds up to 96.42, 100 and 82.49 and must come back as typed. The defaults add
    // up to 96.41 and 99.99 in X and Y, so they have to be adjusted. In the third, 300 counts as
    // 200, and the X sum of 257.72 is brought down to 96.42.
    const struct {
        const char *r, *g, *b;
        bool unchanged;
    } cases[] = {
        {"43.60 22.25 1.39", "38.51 71.69 9.71", "14.31 6.06 71.39", true}, // already summing to D50
        {"38.69 20.73 1.25", "32.51 68.05 8.39", "25.21 11.21 72.85", false}, // the defaults
        {"300 20 1", "32.51 68.05 8.39", "25.21 11.21 72.85", false},       // clamped to 200 first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        SaveAnswer answer(file);
        TBuildProfileDlg built;
        ASSERT_EQ(built.Create(0, nullptr, 0), kStatusOk);
        built.ItemHit(nullptr, kColorants);
        built.SetItemText(11, c.r);
        built.SetItemText(13, c.g);
        built.SetItemText(15, c.b);
        ASSERT_EQ(built.ItemHit(nullptr, kSave), kStatusOk);
        built.Close();
        const auto r = XYZTag(cmsSigRedColorantTag), g = XYZTag(cmsSigGreenColorantTag), b = XYZTag(cmsSigBlueColorantTag);
        const double white[3] = {96.42, 100.0, 82.49};
        // Three values, each rounded to s15Fixed16.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[size_t(k)] + g[size_t(k)] + b[size_t(k)], white[k], 3 * 100.0 / 65536 / 2);
        double typed[3] = {};
        std::sscanf(c.r, "%lf %lf %lf", &typed[0], &typed[1], &typed[2]);
        // Only colorants that already add up to the white can be compared with what was typed.
        if (c.unchanged) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[size_t(k)], typed[k], 100.0 / 65536 / 2);
        }
    }
}

TEST_F(BuildProfile, ColorantsWithoutAnyLightFailOnlyTheirTags)
{
    SaveAnswer answer(file);
    Tick({kWhite, kColorants});
    // X is 0 in all three, so no factor can bring their sum to 96.42.
    for (int16_t item : {11, 13, 15}) dialog.SetItemText(item, "0 50 50");
    EXPECT_EQ(Save(), kStatusIllegalArgument);
    // The save reports the failure, yet the file is written with the tags that could be built.
    EXPECT_EQ(Tags(), (std::set<std::string>{"wtpt"}));
}

TEST_F(BuildProfile, CurvesFromCountAndGamma)
{
    SaveAnswer answer(file);
    Tick({kGrayTrc, kRgbTrc});
    // The first number is the count of entries, the second the gamma. A count of 0 gives the
    // identity, whatever the gamma.
    dialog.SetItemText(17, "0 2.2");
    // A count of -1 asks for the sRGB curve, stored as a table of 51 entries.
    dialog.SetItemText(19, "-1 0");
    dialog.SetItemText(21, "1 2.2");
    dialog.SetItemText(23, "256 1.8");
    ASSERT_EQ(Save(), kStatusOk);
    // The identity: type, reserved word and a count of 0.
    EXPECT_EQ(RawTag("kTRC").size(), 12u);

    const std::vector<uint8_t> srgb = RawTag("rTRC");
    // Twelve bytes of type, reserved word and count, then two bytes per entry: 114 in all.
    ASSERT_EQ(srgb.size(), 12u + 2 * 51);
    // The last entry is 65535, so full input gives full output.
    EXPECT_EQ(srgb[srgb.size() - 2], 0xFF);
    EXPECT_EQ(srgb[srgb.size() - 1], 0xFF);

    LcmsProfile profile = Saved();
    ASSERT_TRUE(profile);
    const auto* red = static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), cmsSigRedTRCTag));
    const auto* green = static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), cmsSigGreenTRCTag));
    const auto* blue = static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), cmsSigBlueTRCTag));
    ASSERT_TRUE(red && green && blue);
    // Each entry is the function rounded to 16 bits; LittleCMS evaluates the
    // 16-bit table in single precision, which adds half a step.
    for (int j = 0; j <= 50; ++j) {
        // 51 entries span 0 to 1 in steps of 0.02, so each x falls on an entry and needs no
        // interpolation.
        const double x = 0.02 * j;
        // Only the entries at 0 and 0.02 lie on the straight part; 0.04 is already above the limit
        // of 0.03928.
        const double expected = x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        // Entries are stored high byte first, entry j starting at byte 12 + 2j.
        const double entry = (srgb[size_t(12 + 2 * j)] << 8 | srgb[size_t(13 + 2 * j)]) / 65535.0;
        EXPECT_NEAR(entry, expected, 0.5 / 65535 + 1e-12) << x;
        EXPECT_NEAR(cmsEvalToneCurveFloat(red, cmsFloat32Number(x)), expected, 1.5 / 65535) << x;
    }
    // One entry is the gamma in u8Fixed8: 2.2 is stored as 563/256.
    for (double x : {0.1, 0.5, 0.9}) {
        // 2.2 * 256 is 563.2, which rounds to 563, so the curve is compared with a gamma of about
        // 2.1992 and not with 2.2.
        EXPECT_NEAR(cmsEvalToneCurveFloat(green, cmsFloat32Number(x)), std::pow(x, 563.0 / 256), 1.0 / 65535) << x;
        // This curve is a table of 256 entries read between its points, hence the wider tolerance.
        EXPECT_NEAR(cmsEvalToneCurveFloat(blue, cmsFloat32Number(x)), std::pow(x, 1.8), 2.0 / 65535) << x;
    }
}

TEST_F(BuildProfile, ACountBelowMinusOneFailsThatCurveOnly)
{
    SaveAnswer answer(file);
    Tick({kGrayTrc, kDescription});
    dialog.SetItemText(17, "-2 2.2");
    EXPECT_EQ(Save(), kStatusIllegalArgument);
    EXPECT_EQ(Tags(), (std::set<std::string>{"desc"}));
}

// ---- tables ------------------------------------------------------------------

TEST_F(BuildProfile, TablesHaveAnEmptyGridOfAtMost33Points)
{
    SaveAnswer answer(file);
    Tick({kA2B0, kA2B1, kB2A0, kGamut});
    // The first number is the entries of the curves around the grid, the second the grid points
    // per channel.
    dialog.SetItemText(25, "0 40");
    dialog.SetItemText(27, "0 2");
    dialog.SetItemText(31, "2056 3");
    dialog.SetItemText(37, "0 2");
    ASSERT_EQ(Save(), kStatusOk);
    const std::vector<uint8_t> a2b0 = RawTag("A2B0");
    ASSERT_GT(a2b0.size(), 11u);
    EXPECT_EQ(std::string(a2b0.begin(), a2b0.begin() + 4), "mft2");
    // In this table type, byte 8 holds the input channels, byte 9 the output channels and byte 10
    // the grid points.
    EXPECT_EQ(a2b0[8], 4);   // CMYK in
    EXPECT_EQ(a2b0[9], 3);   // Lab out
    EXPECT_EQ(a2b0[10], 33); // 40 asked
    const std::vector<uint8_t> b2a0 = RawTag("B2A0");
    ASSERT_GT(b2a0.size(), 51u);
    // B2A runs the other way, so the channel counts are swapped.
    EXPECT_EQ(b2a0[8], 3);
    EXPECT_EQ(b2a0[9], 4);
    EXPECT_EQ(b2a0[10], 3);
    // Bytes 48 and 49 hold the input curves' entries, high byte first; 2056 is 8 * 257.
    EXPECT_EQ(b2a0[48] << 8 | b2a0[49], 2056); // entries for a Lab input: multiples of 257
    const std::vector<uint8_t> gamut = RawTag("gamt");
    ASSERT_GT(gamut.size(), 10u);
    // A gamut table answers with a single channel.
    EXPECT_EQ(gamut[9], 1);
    // The grid is zero throughout.
    LcmsProfile profile = Saved();
    LcmsProfile lab(cmsCreateLab4Profile(nullptr));
    // The perceptual intent selects A2B0. Without optimisation LittleCMS goes through the table
    // itself and not through a simplified copy of the pipeline.
    cmsHTRANSFORM toLab = cmsCreateTransform(profile.get(), TYPE_CMYK_16, lab.get(), TYPE_Lab_DBL, INTENT_PERCEPTUAL,
                                             cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(toLab, nullptr);
    const cmsUInt16Number cmyk[4] = {10000, 20000, 30000, 40000};
    cmsCIELab out{};
    cmsDoTransform(toLab, cmyk, &out, 1);
    // Only L is checked: a stored 0 means L = 0, but for a and b it is the low end of their range
    // and not neutral.
    EXPECT_NEAR(out.L, 0, 1e-9);
    cmsDeleteTransform(toLab);
}

TEST_F(BuildProfile, AFailingTableDoesNotStopTheOtherTags)
{
    const struct {
        const char* header;
        const char* table;
    } cases[] = {
        {"prtrspktLab ", "0 2"}, // a space with too many channels for a table
        {"prtrCMYKLab ", "0 1"}, // a grid below 2
        {"prtrCMYKLab ", "0"},   // an unreadable field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " " + c.table);
        // Without this, a save that wrote nothing would leave the previous case's file to be read
        // as this one's.
        std::filesystem::remove(file);
        SaveAnswer answer(file);
        TBuildProfileDlg built;
        ASSERT_EQ(built.Create(0, nullptr, 0), kStatusOk);
        for (int16_t item : {kA2B0, kDescription, kWhite}) built.ItemHit(nullptr, item);
        built.SetItemText(kHeader, c.header);
        built.SetItemText(25, c.table);
        EXPECT_EQ(built.ItemHit(nullptr, kSave), kStatusIllegalArgument);
        built.Close();
        // The description and white point are saved although the table failed, and A2B0 is absent
        // rather than empty.
        EXPECT_EQ(Tags(), (std::set<std::string>{"desc", "wtpt"}));
    }
}

// ---- a display profile through two engines -----------------------------------

TEST_F(BuildProfile, ArgyllListsExactlyTheTickedTags)
{
    // iccdump is an outside program, so the test is skipped where it is not found.
    if (std::system("command -v iccdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "iccdump (ArgyllCMS) is not installed";
    SaveAnswer answer(file);
    dialog.SetItemText(kHeader, "mntrRGB XYZ ");
    Tick({kDescription, kWhite, kColorants, kRgbTrc});
    ASSERT_EQ(Save(), kStatusOk);
    const std::string listing = folder.File("dump.txt");
    ASSERT_EQ(std::system(("iccdump -v3 '" + file + "' > '" + listing + "' 2>&1").c_str()), 0);
    std::set<std::string> listed;
    std::istringstream in(folder.Read("dump.txt"));
    std::string line;
    // Each tag is listed as "sig      'desc'".
    while (std::getline(in, line)) {
        const size_t at = line.find("sig ");
        // When "sig " is absent, at is npos and this search finds nothing either. Otherwise the
        // closing quote must stand five places after the opening one, which admits names of
        // exactly four characters.
        const size_t quote = line.find('\'', at);
        if (at != std::string::npos && quote != std::string::npos && quote + 5 < line.size() && line[quote + 5] == '\'')
            listed.insert(line.substr(quote + 1, 4));
    }
    // Four ticks give eight tags, since the colorants and the RGB curves stand for three each.
    EXPECT_EQ(listed, (std::set<std::string>{"desc", "wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"}));
}

TEST_F(BuildProfile, ADisplayProfileConvertsAsInLittleCms)
{
    SaveAnswer answer(file);
    dialog.SetItemText(kHeader, "mntrRGB XYZ ");
    Tick({kDescription, kWhite, kColorants, kRgbTrc});
    dialog.SetItemText(19, "-1 0");
    dialog.SetItemText(21, "1 2.2");
    dialog.SetItemText(23, "1024 1.8");
    ASSERT_EQ(Save(), kStatusOk);

    // An RGB grid of 9 steps per channel in 16 bits.
    std::vector<uint16_t> rgb;
    // The steps are 0, 8192 and so on up to 57344; the ninth would be 65536 and is held at 65535.
    // That makes 729 pixels.
    for (int r = 0; r < 9; ++r)
        for (int g = 0; g < 9; ++g)
            for (int b = 0; b < 9; ++b)
                for (int v : {r, g, b}) rgb.push_back(uint16_t(std::min(65535, v * 8192)));
    const size_t pixels = rgb.size() / 3;

    LcmsProfile profile = Saved();
    ASSERT_TRUE(profile);
    LcmsProfile lab(cmsCreateLab4Profile(nullptr));
    // The reference: LittleCMS turns the same pixels into Lab through the saved profile, with its
    // Lab profile as the destination.
    cmsHTRANSFORM theirs = cmsCreateTransform(profile.get(), TYPE_RGB_16, lab.get(), TYPE_Lab_DBL,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(theirs, nullptr);
    std::vector<cmsCIELab> reference(pixels);
    cmsDoTransform(theirs, rgb.data(), reference.data(), cmsUInt32Number(pixels));
    cmsDeleteTransform(theirs);

    FileSpec spec;
    ASSERT_EQ(PathSet(&spec, file.c_str()), kStatusOk);
    // Frees the match even when an ASSERT below leaves the test early.
    std::unique_ptr<IccMatch, StatusCode (*)(IccMatch*)> match(IccNewMatch(), IccFreeMatch);
    ASSERT_EQ(IccLinkProfileFiles(match.get(), 0, kColorLab, 1, &spec, nullptr), kStatusOk);
    std::vector<uint16_t> ours(pixels * 3);
    ASSERT_EQ(IccApplyMatchPixels(match.get(), nullptr, rgb.data(), ours.data(), int32_t(pixels), 3, 3, 0, 0, 2),
              kStatusOk);
    double sum = 0, worst = 0;
    for (size_t p = 0; p < pixels; ++p) {
        double v[3] = {};
        // Turns the 16-bit codes back into Lab numbers, so that both engines are compared on the
        // same scale.
        ColorDecode16Scaled(kColorLab, &ours[3 * p], v);
        const cmsCIELab mine{v[0], v[1], v[2]};
        // CIEDE2000 with all three weights at 1.
        const double d = cmsCIE2000DeltaE(&mine, &reference[p], 1, 1, 1);
        sum += d;
        worst = std::max(worst, d);
    }
    std::printf("built mntr RGB profile, ours against LittleCMS: dE00 mean %.4f, max %.4f\n", sum / double(pixels), worst);
    // The mean catches a small drift over the whole grid, the maximum a single colour that goes
    // astray.
    EXPECT_LE(sum / double(pixels), 0.02);
    EXPECT_LE(worst, 0.2);
}

TEST_F(BuildProfile, LooksAsStored)
{
    dialog.Show();
    QWidget* window = WindowWidgetOf(&dialog);
    // TearDown still runs after a skip, so the dialog is closed there.
    if (window->devicePixelRatioF() != 1.0) GTEST_SKIP() << "the stored screenshot is at scale 1";
    // Lets pending layout and paint events run before the window is compared pixel by pixel.
    ProcessEvents();
    EXPECT_EQ(DifferingPixelsFromStored(window, VANTARIS_SOURCE_DIR "/tests/ui/data/600.png"), 0);
}

} // namespace
