// Display colours: the display profile lookup's fallbacks, and the shared
// Lab-to-display match and precalculated table checked against LittleCMS 2
// converting the same Lab colours and pixels to the same display profile.
#include "tests/ui/UiTestSupport.h"
#include "support/TempFolder.h"

#include "colordata/Documents/ColorDocument.h"
#include "foundation/System/Memory.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Settings/SettingsStore.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Engine/IccPrecalc.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageDocumentServices.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Windows/DisplayProfile.h"
#include "ui/qt/Bitmaps.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the display colour path from the profile setting through to rendered bitmap bytes. Each
// test that needs a display profile points the settings at a temporary home, builds a dialog and
// asks it for the display transform before using its match or table. The accuracy tests convert
// the same Lab values through the dialog and through LittleCMS, then measure the gap in codes and
// in dE00, with limits only on colours inside the display's gamut. The remaining rendering tests
// cover refused input and exact byte layout. The transform is shared between dialogs, so it is
// reset around each test and before each profile in a loop.
const std::string kColord = "/usr/share/color/icc/colord/";

// A private settings home whose "Monitor Profile" names a file (or nothing).
class MonitorSetting {
public:
    explicit MonitorSetting(const std::string& profile)
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Tells an unset variable from one set to an empty string, so that the destructor can
        // restore either state exactly.
        hadOld_ = old != nullptr;
        // The text is copied before setenv runs, because the pointer from getenv need not stay
        // valid once the variable changes.
        if (hadOld_) old_ = old;
        // The variable must change before the list is saved below, otherwise the setting would go
        // to the real user's settings home.
        setenv("XDG_CONFIG_HOME", folder_.File("").c_str(), 1);
        // With an empty name the private home stays without a setting, which lets a test reach the
        // default profile name.
        if (profile.empty()) return;
        PropertyList* list = PListCreate();
        PListSetString(list, "Monitor Profile", profile.c_str());
        EXPECT_EQ(RegSavePList(list, RegKey{kRegCurrentUser, "Software\\Kelo\\Common"}, nullptr), kStatusOk);
        PListFree(list, true);
    }
    // The body of a destructor runs before its members are destroyed, so the old settings home is
    // back in place before folder_ goes away.
    ~MonitorSetting()
    {
        if (hadOld_)
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

private:
    TempFolder folder_;
    bool hadOld_ = false;
    std::string old_;
};

struct Stats {
    int maxCode = 0;
    double maxDeltaE = 0;
    double meanDeltaE = 0;
};

// Differences of two RGB byte triples of the display profile, as 8-bit codes
// and as CIEDE2000 of their colours.
class RgbComparer {
public:
    explicit RgbComparer(const std::string& profile)
    {
        cmsHPROFILE display = cmsOpenProfileFromFile(profile.c_str(), "r");
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        // Both triples go through this one relative colorimetric transform, whatever intent
        // produced them, so equal bytes give a difference of exactly 0. The transform stays usable
        // after the two profiles are closed.
        toLab_ = cmsCreateTransform(display, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        cmsCloseProfile(display);
        cmsCloseProfile(lab);
    }
    ~RgbComparer() { cmsDeleteTransform(toLab_); }
    // Takes one pixel from each engine and updates the figures at once, so stats can be read after
    // any number of calls.
    void Add(const uint8_t* ours, const uint8_t* theirs)
    {
        // The bytes widen to int before the subtraction, so the sign is kept: 200, 10, 7 against
        // 203, 9, 7 gives differences of 3, 1 and 0, and a maximum of 3.
        for (int c = 0; c < 3; ++c) stats.maxCode = std::max(stats.maxCode, std::abs(ours[c] - theirs[c]));
        cmsCIELab a, b;
        cmsDoTransform(toLab_, ours, &a, 1);
        cmsDoTransform(toLab_, theirs, &b, 1);
        const double e = cmsCIE2000DeltaE(&a, &b, 1, 1, 1);
        stats.maxDeltaE = std::max(stats.maxDeltaE, e);
        sum_ += e;
        // The count rises before the division, so the first sample divides by 1. Differences of
        // 0.2 and 0.4 give a mean of 0.2, then 0.3.
        stats.meanDeltaE = sum_ / ++count_;
    }
    Stats stats;

private:
    cmsHTRANSFORM toLab_;
    double sum_ = 0;
    int count_ = 0;
};

// LittleCMS's Lab (D50) to the display, at the profile's header intent, which
// the shared match takes.
cmsHTRANSFORM LabToDisplay(const std::string& profile, cmsUInt32Number inputFormat)
{
    cmsHPROFILE display = cmsOpenProfileFromFile(profile.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const cmsUInt32Number intent = cmsGetHeaderRenderingIntent(display);
    cmsHTRANSFORM transform = cmsCreateTransform(lab, inputFormat, display, TYPE_RGB_8, intent, 0);
    cmsCloseProfile(display);
    cmsCloseProfile(lab);
    return transform;
}

// Whether a Lab colour lies inside the display's gamut: LittleCMS's
// floating-point transforms to the display and back return it within 0.5
// dE76. Outside it the two engines clip differently, which is no fault of
// either.
class GamutTest {
public:
    explicit GamutTest(const std::string& profile)
    {
        cmsHPROFILE display = cmsOpenProfileFromFile(profile.c_str(), "r");
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        const cmsUInt32Number intent = cmsGetHeaderRenderingIntent(display);
        // Doubles at both ends and no optimisation keep 8-bit rounding out of the round trip, so
        // what is left is mainly the effect of clipping.
        forward_ = cmsCreateTransform(lab, TYPE_Lab_DBL, display, TYPE_RGB_DBL, intent, cmsFLAGS_NOOPTIMIZE);
        backward_ = cmsCreateTransform(display, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, intent, cmsFLAGS_NOOPTIMIZE);
        cmsCloseProfile(display);
        cmsCloseProfile(lab);
    }
    ~GamutTest()
    {
        cmsDeleteTransform(forward_);
        cmsDeleteTransform(backward_);
    }
    bool Inside(const cmsCIELab& lab) const
    {
        double rgb[3];
        cmsCIELab back;
        cmsDoTransform(forward_, &lab, rgb, 1);
        // Floating-point transforms can return values below 0 or above 1. Without the clamp such a
        // colour could convert back unharmed and count as inside; with it, 1.2 becomes 1.0 and
        // comes back as a different Lab colour.
        for (double& v : rgb) v = std::clamp(v, 0.0, 1.0);
        cmsDoTransform(backward_, rgb, &back, 1);
        return cmsDeltaE(&lab, &back) < 0.5;
    }

private:
    cmsHTRANSFORM forward_;
    cmsHTRANSFORM backward_;
};

// Lab colours inside the usual gamut of the display profiles, L* 5 to 95.
std::vector<cmsCIELab> LabSamples()
{
    std::vector<cmsCIELab> samples;
    // Ten steps of L* by nine of a* and nine of b* make 810 colours. Some still fall outside a
    // given display's gamut, mainly at the dark and light ends, so callers filter them with
    // GamutTest.
    for (int L = 5; L <= 95; L += 10)
        for (int a = -40; a <= 40; a += 10)
            for (int b = -40; b <= 40; b += 10) samples.push_back(cmsCIELab{double(L), double(a), double(b)});
    return samples;
}

class DisplayTransform : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The transform is static state that outlives a dialog. Clearing it here and in TearDown
        // keeps a profile loaded by one test from answering in another.
        TBasicColorDlg::ResetSharedDisplayTransform();
        ImageInstallDocumentImageOps();
    }
    void TearDown() override { TBasicColorDlg::ResetSharedDisplayTransform(); }
};

} // namespace

TEST_F(DisplayTransform, ProfileNameFallsBackToSettingThenDefault)
{
    char name[kDisplayProfileNameSize] = {};
    {
        // The block ends this setting's life before the next one starts, so the two private homes
        // never nest.
        MonitorSetting none("");
        EXPECT_EQ(GetDisplayProfileName(name, -1), kStatusOk);
        EXPECT_STREQ(name, "DisplayProfile.icc");
    }
    {
        MonitorSetting set(kColord + "sRGB.icc");
        EXPECT_EQ(GetDisplayProfileName(name, -1), kStatusOk);
        EXPECT_EQ(name, kColord + "sRGB.icc");
        // The Adobe lookup fails while the general lookup succeeds, which shows that the name
        // above came from the setting.
        EXPECT_NE(ReadAdobeMonitorProfile(name), kStatusOk);
    }
    // A setting longer than the buffer is not read: the default stands.
    MonitorSetting tooLong("/" + std::string(kDisplayProfileNameSize, 'x'));
    EXPECT_EQ(ReadMonitorProfileSetting(name), kStatusBufferTooSmall);
    // The buffer is reused from the calls above, so the lookup has to write the default name over
    // whatever they left in it.
    EXPECT_EQ(GetDisplayProfileName(name, -1), kStatusOk);
    EXPECT_STREQ(name, "DisplayProfile.icc");
}

TEST_F(DisplayTransform, MissingDisplayProfileLeavesPlainConversion)
{
    // With no setting the lookup falls back to the default name, and the test relies on no usable
    // profile being found under it.
    MonitorSetting none("");
    TBasicColorDlg dialog;
    EXPECT_NE(dialog.GetDisplayTransform(), kStatusOk);
    EXPECT_EQ(dialog.GetDisplayMatch(), nullptr);
    // Lab grey 50 through plain conversion still gives a grey.
    const double grey[kColorValueChannels] = {50, 0, 0};
    uint8_t rgb[3] = {};
    ASSERT_EQ(dialog.ColorToRGB(kColorLab, grey, rgb), kStatusOk);
    // Only the equality of the channels is checked, so the test does not depend on the exact grey
    // the plain conversion chooses.
    EXPECT_EQ(rgb[0], rgb[1]);
    EXPECT_EQ(rgb[1], rgb[2]);
}

// The tolerances found inside the gamut: at most 1 code apart from LittleCMS
// for sRGB and Adobe RGB, which near black is up to 1.4 dE00 (mean 0.3).
TEST_F(DisplayTransform, ColorToRGBThroughSharedMatchAgreesWithLittleCMS)
{
    for (const char* file : {"sRGB.icc", "AdobeRGB1998.icc"}) {
        SCOPED_TRACE(file);
        // SetUp runs once per test and not once per pass, so without this reset the second profile
        // could be compared against the first one's transform.
        TBasicColorDlg::ResetSharedDisplayTransform();
        const std::string profile = kColord + file;
        MonitorSetting setting(profile);
        TBasicColorDlg dialog;
        ASSERT_EQ(dialog.GetDisplayTransform(), kStatusOk);
        // Comparing pointers shows that the dialog uses the shared match itself and not an equal
        // copy.
        ASSERT_EQ(dialog.GetDisplayMatch(), TBasicColorDlg::SharedDisplayMatch());
        cmsHTRANSFORM reference = LabToDisplay(profile, TYPE_Lab_DBL);
        // Two tallies run side by side: compare takes only in-gamut colours and carries the
        // limits, while all takes every sample and is only printed.
        RgbComparer compare(profile), all(profile);
        const GamutTest gamut(profile);
        for (const cmsCIELab& lab : LabSamples()) {
            const double values[kColorValueChannels] = {lab.L, lab.a, lab.b};
            uint8_t ours[3] = {}, theirs[3] = {};
            ASSERT_EQ(dialog.ColorToRGB(kColorLab, values, ours), kStatusOk);
            cmsDoTransform(reference, &lab, theirs, 1);
            all.Add(ours, theirs);
            if (gamut.Inside(lab)) compare.Add(ours, theirs);
        }
        cmsDeleteTransform(reference);
        std::printf("ColorToRGB vs LittleCMS, %s, in gamut: max %d codes, dE00 mean %.3f max %.3f; all samples: "
                    "max %d codes, dE00 mean %.3f max %.3f\n",
                    file, compare.stats.maxCode, compare.stats.meanDeltaE, compare.stats.maxDeltaE, all.stats.maxCode,
                    all.stats.meanDeltaE, all.stats.maxDeltaE);
        // The limits sit just above the figures noted over the test, mean 0.3 and maximum 1.4, to
        // leave a little room for rounding.
        EXPECT_LE(compare.stats.maxCode, 1);
        EXPECT_LE(compare.stats.meanDeltaE, 0.4);
        EXPECT_LE(compare.stats.maxDeltaE, 1.5);
    }
}

// The shared table has 8-bit entries on a 17-point grid: inside the gamut
// mean 0.5 dE00, and up to 3.6 dE00 (some 30 codes in a channel near 0) where
// grid nodes beyond the gamut edge were clipped.
TEST_F(DisplayTransform, LabPictureThroughSharedPrecalcAgreesWithLittleCMS)
{
    for (const char* file : {"sRGB.icc", "AdobeRGB1998.icc"}) {
        SCOPED_TRACE(file);
        TBasicColorDlg::ResetSharedDisplayTransform();
        const std::string profile = kColord + file;
        MonitorSetting setting(profile);
        // A 64 x 48 Lab picture: L* over rows, a* and b* over columns.
        auto* document = new THandlePict();
        // Create takes the width first, whereas ImageBufferAllocate in the later tests takes the
        // height first.
        ASSERT_EQ(document->Create(64, 48, 0, kColorLab), kStatusOk);
        ImageBuffer* image = document->GetImage();
        // The lock is held until the comparison is finished, because the same bytes are later fed
        // to LittleCMS.
        auto* bytes = static_cast<uint8_t*>(ImageBufferLock(image));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t* px = bytes + 3 * (y * 64 + x);
                // The last row gives 10 + 47 * 5 = 245, so L* stays within a byte.
                px[0] = uint8_t(10 + y * 5);
                // The column splits into x % 8 for a* and x / 8 for b*, so 64 columns hold every
                // pair of 8 by 8 values. Column 19 gives 80 + 3 * 12 = 116 and 80 + 2 * 12 = 104,
                // that is a* -12 and b* -24.
                px[1] = uint8_t(128 - 48 + (x % 8) * 12);
                px[2] = uint8_t(128 - 48 + (x / 8) * 12);
            }
        TViewColorDlg view;
        view.SetDocument(document);
        ASSERT_EQ(view.Create(0, nullptr, 0), kStatusOk);
        ProcessEvents();
        // The shared table is looked for only after the window has been created and its events
        // processed.
        ASSERT_NE(TViewColorDlg::SharedDisplayPrecalc(), nullptr);
        ASSERT_EQ(view.GetDisplayPrecalc(), TViewColorDlg::SharedDisplayPrecalc());
        const QImage* rendered = UiBitmapImage(view.GetImageBitmap());
        ASSERT_NE(rendered, nullptr);
        ASSERT_EQ(rendered->width(), 64);
        cmsHTRANSFORM reference = LabToDisplay(profile, TYPE_Lab_8);
        RgbComparer compare(profile), all(profile);
        const GamutTest gamut(profile);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb pixel = rendered->pixel(x, y);
                // Reading the channels by name keeps the comparison independent of the bitmap's
                // blue, green, red byte order.
                const uint8_t ours[3] = {uint8_t(qRed(pixel)), uint8_t(qGreen(pixel)), uint8_t(qBlue(pixel))};
                uint8_t theirs[3] = {};
                const uint8_t* px = bytes + 3 * (y * 64 + x);
                cmsDoTransform(reference, px, theirs, 1);
                all.Add(ours, theirs);
                // The bytes are decoded to real Lab for the gamut test: 0 to 255 becomes L* 0 to
                // 100, and 128 is the zero of a* and b*, so 116 becomes -12.
                if (gamut.Inside(cmsCIELab{px[0] * 100.0 / 255, px[1] - 128.0, px[2] - 128.0})) compare.Add(ours, theirs);
            }
        ImageBufferUnlock(image);
        cmsDeleteTransform(reference);
        std::printf("Lab picture through the precalculation vs LittleCMS, %s, in gamut: max %d codes, dE00 mean %.3f "
                    "max %.3f; all pixels: max %d codes, dE00 mean %.3f max %.3f\n",
                    file, compare.stats.maxCode, compare.stats.meanDeltaE, compare.stats.maxDeltaE, all.stats.maxCode,
                    all.stats.meanDeltaE, all.stats.maxDeltaE);
        // The code difference is printed but has no limit here, since clipped grid nodes can move
        // a channel near 0 by some 30 codes with little visible effect.
        EXPECT_LE(compare.stats.meanDeltaE, 0.6);
        EXPECT_LE(compare.stats.maxDeltaE, 4.0);
        // The window is closed and its events are handled while the view and the setting still
        // exist, before the next pass resets the shared transform.
        view.Close();
        ProcessEvents();
    }
}

TEST_F(DisplayTransform, RenderingRefusesPicturesOutsideTheTablesSpace)
{
    MonitorSetting setting(kColord + "sRGB.icc");
    TViewColorDlg view;
    // This comes first so that the table passed to the renderer below exists, leaving the RGB
    // colour space as the reason for the refusal.
    ASSERT_EQ(view.GetDisplayTransform(), kStatusOk);
    ImageBuffer* rgb = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&rgb, 2, 2, 0, kColorRGB, 8), kStatusOk);
    // A failed ASSERT returns from the test at once, so the buffer needs an owner to be freed on
    // that path too.
    std::unique_ptr<ImageBuffer, ImageBufferDeleter> owner(rgb);
    // A non-null marker that is never dereferenced. It shows that a refused call sets the output
    // to null instead of leaving it untouched.
    UiBitmap bitmap = reinterpret_cast<UiBitmap>(1);
    EXPECT_EQ(ImageBufferRenderBitmap(rgb, view.GetDisplayPrecalc(), nullptr, &bitmap), kStatusIllegalArgument);
    EXPECT_EQ(bitmap, nullptr);
}

TEST_F(DisplayTransform, SixteenBitPictureMeetsTheEightBitTableWithItsHighBytes)
{
    MonitorSetting setting(kColord + "sRGB.icc");
    TViewColorDlg view;
    ASSERT_EQ(view.GetDisplayTransform(), kStatusOk);
    const uint8_t lab8[6] = {200, 100, 160, 60, 140, 90};
    ImageBuffer* narrow = nullptr;
    ImageBuffer* wide = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&narrow, 1, 2, 0, kColorLab, 8), kStatusOk);
    ASSERT_EQ(ImageBufferAllocate(&wide, 1, 2, 0, kColorLab, 16), kStatusOk);
    std::unique_ptr<ImageBuffer, ImageBufferDeleter> narrowOwner(narrow), wideOwner(wide);
    std::copy(lab8, lab8 + 6, static_cast<uint8_t*>(ImageBufferLock(narrow)));
    auto* words = static_cast<uint16_t*>(ImageBufferLock(wide));
    // Multiplying by 257 puts the same value in both bytes: 200 becomes 51400, or 0xC8C8. The high
    // byte therefore equals the 8-bit sample, and both pictures must render alike.
    for (int i = 0; i < 6; ++i) words[i] = uint16_t(lab8[i] * 257);
    ImageBufferUnlock(narrow);
    ImageBufferUnlock(wide);
    UiBitmap a = nullptr, b = nullptr;
    ASSERT_EQ(ImageBufferRenderBitmap(narrow, view.GetDisplayPrecalc(), nullptr, &a), kStatusOk);
    ASSERT_EQ(ImageBufferRenderBitmap(wide, view.GetDisplayPrecalc(), nullptr, &b), kStatusOk);
    for (int x = 0; x < 2; ++x) EXPECT_EQ(UiBitmapImage(a)->pixel(x, 0), UiBitmapImage(b)->pixel(x, 0));
    BitmapDelete(a);
    BitmapDelete(b);
}

// Every layout a picture can meet the tables in, against the table applied to
// the whole picture at once and packed by hand: blue, green, red of the high
// bytes, rows padded with 255. The widths give each amount of padding, and
// the last picture is large enough to go through in several steps of rows.
TEST_F(DisplayTransform, PictureRenderedThroughATableKeepsEveryByte)
{
    MonitorSetting setting(kColord + "sRGB.icc");
    TViewColorDlg view;
    ASSERT_EQ(view.GetDisplayTransform(), kStatusOk);
    IccPrecalc* wideTable = nullptr;
    ASSERT_EQ(IccNewPrecalc(view.GetDisplayMatch(), IccSetPrecalcFlag(IccSetPrecalcFlag(0, 2, 1), 3, 6), &wideTable),
              kStatusOk);
    // Declared after the view, so the table is freed before the view whose match it was built
    // from.
    const std::unique_ptr<IccPrecalc, decltype(&IccFreePrecalc)> wideOwner(wideTable, IccFreePrecalc);
    // The fixed seed makes every run use the same bytes, while the engine carries on from case to
    // case so that the pictures differ.
    std::mt19937 engine(7);
    std::uniform_int_distribution<int> byte(0, 255);
    struct Size {
        int32_t width, height;
    };
    for (const IccPrecalc* table : {static_cast<const IccPrecalc*>(view.GetDisplayPrecalc()),
                                    static_cast<const IccPrecalc*>(wideTable)}) {
        LutInfo info{};
        ASSERT_EQ(LutGetInfo(table->lut, &info), kStatusOk);
        // The width is read back from the table itself, so the expectations below follow what was
        // really built.
        const int32_t tableBits = info.entrySize == 1 ? 8 : 16;
        for (int32_t bits : {8, 16})
            for (int32_t extra : {0, 1})
                for (const Size size : {Size{1, 3}, Size{2, 2}, Size{3, 1}, Size{5, 4}, Size{130, 140}}) {
                    SCOPED_TRACE(testing::Message() << "table " << tableBits << " bits, picture " << bits << " bits, "
                                                    << extra << " extra, " << size.width << " x " << size.height);
                    ImageBuffer* picture = nullptr;
                    ASSERT_EQ(ImageBufferAllocate(&picture, size.height, size.width, extra, kColorLab, bits),
                              kStatusOk);
                    const std::unique_ptr<ImageBuffer, ImageBufferDeleter> pictureOwner(picture);
                    const size_t bytes = ImageBufferByteSize(picture);
                    auto* data = static_cast<uint8_t*>(ImageBufferLock(picture));
                    // Random bytes fill the whole buffer, including any extra channel, so an extra
                    // sample leaking into the colours would show up.
                    for (size_t i = 0; i < bytes; ++i) data[i] = uint8_t(byte(engine));
                    UiBitmap rendered = nullptr;
                    const StatusCode status = ImageBufferRenderBitmap(picture, table, nullptr, &rendered);
                    // An 8-bit picture has no low bytes to offer a 16-bit table, so this pairing
                    // must be refused without a bitmap. The other three pairings go on to the byte
                    // comparison.
                    if (tableBits == 16 && bits == 8) {
                        EXPECT_EQ(status, kStatusNotDefined);
                        EXPECT_EQ(rendered, nullptr);
                        continue;
                    }
                    ASSERT_EQ(status, kStatusOk);
                    const std::unique_ptr<UiBitmapRecord, decltype(&BitmapDelete)> renderedOwner(rendered,
                                                                                                 BitmapDelete);
                    // The picture as the table's samples: a 16-bit one meets an 8-bit table as its high bytes.
                    std::vector<uint8_t> input(data, data + bytes);
                    // Only a 16-bit picture with an 8-bit table gets here, as the opposite
                    // mismatch was left above.
                    if (bits != tableBits) {
                        input.resize(bytes / 2);
                        // Samples are stored low byte first, so the odd offsets hold the high
                        // bytes: 0x1234 lies in memory as 34 12 and yields 12.
                        for (size_t i = 0; i < input.size(); ++i) input[i] = data[2 * i + 1];
                    }
                    const int32_t sample = tableBits / 8;
                    const size_t pixels = size_t(size.width) * size.height;
                    // The output has three channels per pixel even when the input carries an extra
                    // one, at one or two bytes each.
                    std::vector<uint8_t> rgb(pixels * 3 * sample);
                    ASSERT_EQ(IccApplyPrecalc(table, int32_t(pixels), input.data(), rgb.data(), extra, 0, nullptr,
                                              nullptr),
                              kStatusOk);
                    const QImage* image = UiBitmapImage(rendered);
                    ASSERT_EQ(image->width(), size.width);
                    ASSERT_EQ(image->height(), size.height);
                    // Rounds the row up to a multiple of 4: width 5 needs 15 bytes and gets 16,
                    // width 130 needs 390 and gets 392.
                    const int rowBytes = (3 * size.width + 3) / 4 * 4;
                    ASSERT_EQ(image->bytesPerLine(), rowBytes);
                    for (int32_t y = 0; y < size.height; ++y) {
                        // Filling with 255 first leaves the right value in the padding, since the
                        // loop below writes only the pixel bytes.
                        std::vector<uint8_t> expected(size_t(rowBytes), 255);
                        // The term 2 - c turns red, green, blue into blue, green, red, and sample
                        // - 1 picks the high byte. For width 5, a 16-bit table, y 1, x 2 and c 0,
                        // byte 6 of the row comes from ((5 + 2) * 3 + 2) * 2 + 1 = 47, the high
                        // byte of that pixel's blue.
                        for (int32_t x = 0; x < size.width; ++x)
                            for (int c = 0; c < 3; ++c)
                                expected[size_t(3 * x + c)] =
                                    rgb[((size_t(y) * size.width + x) * 3 + size_t(2 - c)) * sample + sample - 1];
                        const uint8_t* line = image->constScanLine(y);
                        // The whole line is compared, so stray bytes in the padding fail the test
                        // just as wrong colours do.
                        ASSERT_EQ(std::vector<uint8_t>(line, line + rowBytes), expected) << "row " << y;
                    }
                }
    }
}
