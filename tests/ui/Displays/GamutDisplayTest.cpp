// The gamut display: the curve palette, adding gamuts and their limits, the
// point mapping of the three diagrams, the legend, and dropped ICC profiles
// whose gamut rings are checked against LittleCMS.
#include "tests/ui/UiTestSupport.h"

#include "support/Screenshots.h"
#include "support/TempFolder.h"
#include "tests/icc/IccPackagedProfiles.h"
#include "tests/icc/IccTestBytes.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Objects/KelEvent.h"
#include "ui/Displays/CurveColor.h"
#include "ui/Displays/ICCGamutDisplay.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/DialogWindow.h"

#include <QComboBox>
#include <QWidget>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

const char kGamutStoredShot[] = VANTARIS_SOURCE_DIR "/tests/ui/data/804-srgb.png";
// Ends in a slash because profile names such as "colord/sRGB.icc" are appended to it directly.
const std::string kIccFolder = "/usr/share/color/icc/";
// The diagrams in the chooser's order.
constexpr ColorDataType kDiagramOrder[3] = {kColorLab, kColorLuv, kColorYxy};

// Looks up a name relative to kIccFolder, so tests can skip or report a profile package that is
// not installed.
bool Available(const std::string& name)
{
    // The word struct is needed here, since the function stat hides the type of the same name.
    struct stat info {};
    return stat((kIccFolder + name).c_str(), &info) == 0;
}

// A small Lab set of count patches around a hue circle.
ColorDataSet* LabRing(int32_t count, double chroma)
{
    // The caller owns the returned set; the tests hand it to a SetHolder at once.
    ColorDataSet* set = DataSetCreate(kColorLab, count, 0);
    for (int32_t i = 0; i < count; ++i) {
        // Dividing by count, not count - 1, keeps the last patch from repeating the first. With
        // count 8 and chroma 40, patch 0 has a* 40, b* 0 and patch 2, a quarter turn on, has a* 0,
        // b* 40.
        const double angle = 2 * M_PI * i / count;
        double lab[kColorValueChannels] = {60, chroma * std::cos(angle), chroma * std::sin(angle)};
        DataSetSetColor(set, i, lab);
    }
    return set;
}

// Lets unique_ptr release a set through DataSetFree instead of delete, also when an ASSERT leaves
// the test early.
struct SetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetHolder = std::unique_ptr<ColorDataSet, SetFree>;

// Takes the window-message route of a real drop, unlike the tests that call HandleDroppedFile
// directly. No status comes back, so callers judge the result by the gamut count, which they read
// right after Send returns.
void DropOnGamut(TDialog& dialog, const std::string& path)
{
    // The drop travels as an integer parameter of the message, and nothing here frees it after
    // sending.
    auto* drop = new KelFileDrop;
    drop->paths.push_back(path);
    UiDialogWindowOf(dialog.GetWindow())->Send(kWmDropFiles, reinterpret_cast<uintptr_t>(drop), 0);
}

} // namespace

TEST(GamutDisplay, CurveColorsByIndex)
{
    // Indexes 0 and 1 are both black, 2 to 7 are the colours, and 8 lies past the palette and
    // falls back to black.
    const GfxColor expected[] = {{0, 0, 0},     {0, 0, 0},     {255, 0, 0},   {0, 255, 0}, {0, 0, 255},
                                 {0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {0, 0, 0}};
    for (int32_t index = 0; index < 9; ++index) {
        // Starts from a colour that is not in the table, so an index that leaves the output
        // untouched fails even where black is expected.
        GfxColor color{1, 1, 1};
        GetCurveColor(&color, index);
        EXPECT_EQ(color, expected[index]) << index;
    }
    GfxColor color{1, 1, 1};
    GetCurveColor(&color, -3);
    EXPECT_EQ(color, (GfxColor{0, 0, 0}));
}

TEST(GamutDisplay, AddGamutLimitsKeysAndNames)
{
    TGamutDisplay display;
    SetHolder set(LabRing(8, 40));
    // The address of each element identifies a gamut to the display; the test never sets the
    // values.
    int keys[12];
    EXPECT_EQ(display.AddGamut(nullptr, "none", &keys[0], nullptr), kStatusCancelled);
    const std::string forty(40, 'n');
    EXPECT_EQ(display.AddGamut(set.get(), forty.c_str(), &keys[0], nullptr), kStatusOk);
    // A 40-character name is cut to 28 characters plus three dots, 31 in total, which is also the
    // longest length kept whole below.
    EXPECT_EQ(display.GetGamutName(0), std::string(28, 'n') + "...");
    // The same set is accepted under other keys further down, so it is the repeated key that is
    // refused here, not the repeated data.
    EXPECT_EQ(display.AddGamut(set.get(), "again", &keys[0], nullptr), kStatusCancelled);
    const std::string thirtyOne(31, 'm');
    EXPECT_EQ(display.AddGamut(set.get(), thirtyOne.c_str(), &keys[1], nullptr), kStatusOk);
    EXPECT_EQ(display.GetGamutName(1), thirtyOne);
    // A null name is accepted and reads back as an empty string, not as null.
    EXPECT_EQ(display.AddGamut(set.get(), nullptr, &keys[2], nullptr), kStatusOk);
    EXPECT_STREQ(display.GetGamutName(2), "");
    for (int i = 3; i < kGamutDisplayLimit; ++i) EXPECT_EQ(display.AddGamut(set.get(), "g", &keys[i], nullptr), kStatusOk);
    // This key has not been used yet, so the refusal comes from the full list and not from a
    // duplicate key, and the status differs accordingly.
    EXPECT_EQ(display.AddGamut(set.get(), "eleventh", &keys[10], nullptr), kStatusOutOfMemory);
    EXPECT_EQ(display.GetGamutCount(), kGamutDisplayLimit);
    // The display keeps copies of its own.
    EXPECT_NE(display.GetGamut(0), set.get());
    EXPECT_EQ(DataSetGetCount(display.GetGamut(0)), 8);
    TKelEvent refresh;
    // The refresh command empties the list; it must report itself enabled while gamuts are
    // present.
    refresh.InitCommand(&display, kCmdGamutRefresh, 0);
    EXPECT_TRUE(display.IsCommandEnabled(&refresh));
    EXPECT_EQ(display.DoCommand(&refresh, kCmdGamutRefresh), kStatusOk);
    EXPECT_EQ(display.GetGamutCount(), 0);
}

TEST(GamutDisplay, DiagramsMapColoursIntoTheArea)
{
    TGamutDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    EXPECT_EQ(display.GetDiagram(), kColorLuv);
    char title[64] = {};
    display.GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Gamut View");
    auto* chooser = static_cast<QComboBox*>(ItemWidgetOf(&display, 2));
    ASSERT_EQ(chooser->count(), 3);
    EXPECT_EQ(chooser->itemText(1).toStdString(), "u'v' Diagram");
    EXPECT_EQ(chooser->currentIndex(), 1);
    // Item 1 is the diagram area and item 2 the chooser. The right and bottom of the rectangle are
    // exclusive, so the last pixels are right - 1 and bottom - 1 in the expectations below.
    GfxRect area{};
    display.GetItemRect(1, &area);

    // The colour carries its own type, which may differ from the diagram's: the u'v' case passes
    // an xy colour, so ColorToPoint has to convert it. That case leaves x and y at 0 because the
    // loop works out its expected point.
    struct Case {
        int16_t selection;
        ColorDataType type;
        ColorValue color;
        int32_t x, y;
    } cases[] = {
        // a* -0.5 and b* 0.5 land in the middle; far colours on the edges.
        {1, kColorLab, {{50, -0.5, 0.5}, kColorLab}, (area.left + area.right - 1) / 2, (area.top + area.bottom - 1) / 2},
        {1, kColorLab, {{50, 500, -500}, kColorLab}, area.right - 1, area.bottom - 1},
        {1, kColorLab, {{50, -500, 500}, kColorLab}, area.left, area.top},
        // The xy corners: x 0, y 0 bottom left; x 1, y 1 top right.
        {3, kColorYxy, {{50, 0, 0}, kColorYxy}, area.left, area.bottom - 1},
        {3, kColorYxy, {{50, 1, 1}, kColorYxy}, area.right - 1, area.top},
        // u' = 4x/(-2x + 12y + 3), v' = 9y/(...): x 0.35, y 0.05 gives u' 1.4 / 2.9, v' 0.45 / 2.9.
        {2, kColorLuv, {{50, 0.35, 0.05}, kColorYxy}, 0, 0},
    };
    for (const Case& c : cases) {
        // The selection counts from 1, the combo box from 0. Setting the index in code does not
        // emit activated, so ItemHit is called by hand to make the display read the new choice.
        chooser->setCurrentIndex(c.selection - 1);
        EXPECT_EQ(display.ItemHit(nullptr, 2), kStatusOk);
        EXPECT_EQ(display.GetDiagram(), c.type);
        const GfxPoint point = display.ColorToPoint(c.color);
        if (c.type == kColorLuv) {
            // Both axes span 0 to 0.7, with v' growing upwards. Here u' is 0.483, about 0.69 of
            // the width from the left, and v' is 0.155, about 0.78 of the height from the top.
            const double x = area.left + 1.4 / 2.9 / 0.7 * (area.right - 1 - area.left);
            const double y = area.top + (0.7 - 0.45 / 2.9) / 0.7 * (area.bottom - 1 - area.top);
            EXPECT_NEAR(GfxPointH(point), x, 1.0);
            EXPECT_NEAR(GfxPointV(point), y, 1.0);
        } else {
            EXPECT_NEAR(GfxPointH(point), c.x, 1.0);
            EXPECT_NEAR(GfxPointV(point), c.y, 1.0);
        }
    }
    // Index -1 clears the combo box, and a hit without a selection must be cancelled rather than
    // pick a diagram.
    chooser->setCurrentIndex(-1);
    EXPECT_EQ(display.ItemHit(nullptr, 2), kStatusCancelled);
    display.Close();
    ProcessEvents();
}

TEST(GamutDisplay, SevenGamutsPaintSixAndTheWindowGrows)
{
    TGamutDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    display.Show();
    ProcessEvents();
    SetHolder set(LabRing(12, 30));
    int keys[7];
    GfxRect before{};
    display.GetClientRect(&before);
    // Three legend entries still fit the window as created, so its height must not change yet.
    for (int i = 0; i < 3; ++i) display.AddGamut(set.get(), "g", &keys[i], nullptr);
    GfxRect three{};
    display.GetClientRect(&three);
    EXPECT_EQ(three.bottom, before.bottom);
    for (int i = 3; i < 7; ++i) display.AddGamut(set.get(), "g", &keys[i], nullptr);
    GfxRect seven{}, lastName{};
    display.GetClientRect(&seven);
    // Item 16 is the name of the last gamut added; the grown client area has to reach down to its
    // lower edge.
    display.GetItemRect(16, &lastName);
    EXPECT_GT(seven.bottom, before.bottom);
    EXPECT_GE(seven.bottom, lastName.bottom);
    // Painting directly makes the count below reflect all seven gamuts, of which no more than
    // kGamutDisplayPainted are drawn.
    display.Paint();
    EXPECT_EQ(display.PaintedGamuts(), kGamutDisplayPainted);
    display.Close();
    ProcessEvents();
}

TEST(GamutDisplay, ProfileRingsAgreeWithLittleCms)
{
    // Absolute colorimetric Lab of the ring's device colours, ours against
    // LittleCMS's, for an RGB and two CMYK profiles.
    struct Case {
        std::string name;
        ColorDataType space;
        double tolerance;  // largest Delta E 1976 accepted
    } cases[] = {
        {"colord/sRGB.icc", kColorRGB, 0.05},
        {"ghostscript/default_cmyk.icc", kColorCMYK, 0.1},
        {"ghostscript/ps_cmyk.icc", kColorCMYK, 0.1},
    };
    for (const Case& c : cases) {
        if (!Available(c.name)) {
            // A missing profile counts as a failure here, not a skip, but the loop goes on so the
            // other profiles are still compared.
            ADD_FAILURE() << c.name << " is missing (colord-data, libgs-common)";
            continue;
        }
        FileSpec spec;
        ASSERT_EQ(PathSet(&spec, (kIccFolder + c.name).c_str()), kStatusOk);
        ColorDataSet* ring = nullptr;
        std::string label;
        double white[3] = {};
        bool hasWhite = false;
        ASSERT_EQ(IccGamutRing(&spec, &ring, &label, white, &hasWhite), kStatusOk) << c.name;
        // Takes ownership before the next ASSERT, which could otherwise return and leak the ring.
        SetHolder holder(ring);
        ASSERT_EQ(DataSetGetCount(ring), kGamutRingPatches);

        cmsHPROFILE profile = cmsOpenProfileFromFile((kIccFolder + c.name).c_str(), "r");
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        const bool rgb = c.space == kColorRGB;
        // Without optimisation LittleCMS evaluates the profile's own steps instead of a resampled
        // table, whose interpolation error would count against the tolerance.
        cmsHTRANSFORM transform = cmsCreateTransform(profile, rgb ? TYPE_RGB_DBL : TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                                     INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(transform, nullptr);
        const auto* wtpt = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaWhitePointTag));
        ASSERT_TRUE(hasWhite);
        ASSERT_NE(wtpt, nullptr);
        // The tag stores XYZ with 1 as full scale while ours uses 100, so a Y of 1 is compared
        // with 100.
        EXPECT_NEAR(white[0], wtpt->X * 100, 0.01);
        EXPECT_NEAR(white[1], wtpt->Y * 100, 0.01);
        EXPECT_NEAR(white[2], wtpt->Z * 100, 0.01);
        double worst = 0;
        for (int32_t k = 0; k < kGamutRingPatches; ++k) {
            ColorValue value{};
            // Regenerates the device colour of patch k, so the comparison depends on GamutRingRGB
            // giving the same order in which the ring was filled.
            GamutRingRGB(k, value.values);
            double device[kColorValueChannels] = {};
            ASSERT_EQ(ColorConvert(kColorRGB, value, c.space, device), kStatusOk);
            double in[4] = {device[0], device[1], device[2], device[3]};
            // LittleCMS takes RGB doubles from 0 to 1, but ink doubles in percent, so only RGB is
            // scaled: 255 becomes 1.
            if (rgb)
                for (int i = 0; i < 3; ++i) in[i] /= 255.0;
            cmsCIELab theirs{};
            cmsDoTransform(transform, in, &theirs, 1);
            double ours[kColorValueChannels] = {};
            DataSetGetColor(ring, k, ours);
            // Delta E 1976 is the straight distance in Lab: differences of 0.03, 0.04 and 0 make
            // 0.05.
            const double de = std::hypot(ours[0] - theirs.L, ours[1] - theirs.a, ours[2] - theirs.b);
            worst = std::max(worst, de);
        }
        EXPECT_LE(worst, c.tolerance) << c.name;
        std::printf("%s: largest Delta E76 against LittleCMS %.4f\n", c.name.c_str(), worst);
        cmsDeleteTransform(transform);
        cmsCloseProfile(lab);
        cmsCloseProfile(profile);
    }
}

TEST(GamutDisplay, DroppedProfilesJoinAndLabProfilesAreRefused)
{
    if (!Available("colord/sRGB.icc") || !Available("ghostscript/lab.icc"))
        GTEST_SKIP() << "colord-data or libgs-common is not installed";
    TICCGamutDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    display.Show();
    ProcessEvents();
    // Called directly because the status is wanted: a Lab profile must be refused for its colour
    // type, and the count shows that nothing was added on the way.
    EXPECT_EQ(display.HandleDroppedFile(nullptr, (kIccFolder + "ghostscript/lab.icc").c_str()), kStatusIllegalColorType);
    EXPECT_EQ(display.GetGamutCount(), 0);
    EXPECT_EQ(display.HandleDroppedFile(nullptr, nullptr), kStatusIllegalArgument);
    DropOnGamut(display, kIccFolder + "colord/sRGB.icc");
    ASSERT_EQ(display.GetGamutCount(), 1);
    EXPECT_NE(std::string(display.GetGamutName(0)).find("(RGB"), std::string::npos) << display.GetGamutName(0);
    // Every drop has a key of its own: the same file again is a second gamut.
    DropOnGamut(display, kIccFolder + "colord/sRGB.icc");
    EXPECT_EQ(display.GetGamutCount(), 2);
    display.Close();
    ProcessEvents();
}

// A copy of sRGB whose colorants, white or curve are of a type no reader
// takes is refused when dropped, as every engine refuses it, and no gamut of
// it joins; the undamaged copy joins.
TEST(GamutDisplay, DroppedProfileWithADamagedTagTypeIsRefused)
{
    if (!Available("sRGB.icc")) GTEST_SKIP() << "icc-profiles-free is not installed";
    const std::vector<uint8_t> srgb = ReadBytes(kIccFolder + "sRGB.icc");
    TempFolder folder;
    // Building the string from iterators keeps the zero bytes of the binary profile, which a C
    // string would cut at the first one.
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        return folder.Write(name, std::string(bytes.begin(), bytes.end()));
    };
    TICCGamutDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    display.Show();
    ProcessEvents();
    // The status depends on the tag: a damaged colorant or white is a file format error, a damaged
    // curve an illegal argument.
    const struct {
        char tag[5];
        StatusCode status;
    } cases[] = {{"rXYZ", kStatusFileFormat}, {"wtpt", kStatusFileFormat}, {"gTRC", kStatusIllegalArgument}};
    for (const auto& c : cases) {
        // Each case damages one tag in a fresh copy of the intact bytes, so the failures cannot
        // add up.
        const std::string path = write(std::string(c.tag) + ".icc", WithDamagedTagType(srgb, IccSig(c.tag)));
        EXPECT_EQ(display.HandleDroppedFile(nullptr, path.c_str()), c.status) << c.tag;
        EXPECT_EQ(display.GetGamutCount(), 0) << c.tag;
    }
    // The control case: the same bytes undamaged are accepted by the same display, so the refusals
    // came from the damage and left the display usable.
    EXPECT_EQ(display.HandleDroppedFile(nullptr, write("sRGB.icc", srgb).c_str()), kStatusOk);
    EXPECT_EQ(display.GetGamutCount(), 1);
    display.Close();
    ProcessEvents();
}

TEST(GamutDisplay, DroppedProfileLooksAsStored)
{
    if (!Available("colord/sRGB.icc")) GTEST_SKIP() << "colord-data is not installed";
    TICCGamutDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    display.Show();
    QWidget* window = WindowWidgetOf(&display);
    // At another scale the grabbed image has a different pixel size. The window is closed first
    // because GTEST_SKIP returns from the test.
    if (window->devicePixelRatioF() != 1.0) {
        display.Close();
        GTEST_SKIP() << "the stored screenshot is at scale 1";
    }
    display.SetOutlineMode(kGamutOutlineClosed);
    DropOnGamut(display, kIccFolder + "colord/sRGB.icc");
    // The focus is part of the picture, so it is put on the chooser explicitly to match the stored
    // image.
    display.SetItemFocus(2);
    // This only schedules a repaint; ProcessEvents carries it out before the pixels are compared.
    window->update();
    ProcessEvents();
    EXPECT_EQ(DifferingPixelsFromStored(window, kGamutStoredShot), 0);
    display.Close();
    ProcessEvents();
}

// A diagram chosen in the chooser reaches the screen at once, not only at
// the next resize: the display paints its area over a hidden item.
TEST(GamutDisplay, AChosenDiagramReachesTheScreenAtOnce)
{
    TGamutDisplay display;
    ASSERT_EQ(display.Create(0, nullptr, 0), kStatusOk);
    display.Show();
    SetHolder set(LabRing(24, 60));
    int key = 0;
    ASSERT_EQ(display.AddGamut(set.get(), "ring", &key, nullptr), kStatusOk);
    QWidget* window = WindowWidgetOf(&display);
    // Establishes that the screen is up to date before the first change, so later differences
    // belong to the chooser.
    ASSERT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    auto* chooser = static_cast<QComboBox*>(ItemWidgetOf(&display, 2));
    QImage previous = window->grab().toImage();
    // The display opens on index 1, so this order makes each step a real change, including the
    // last one back to the start.
    for (const int index : {0, 2, 1}) {
        // As the user chooses: the chooser's report reaches the dialog.
        chooser->setCurrentIndex(index);
        // A user's choice emits activated, which setCurrentIndex alone does not.
        emit chooser->activated(index);
        EXPECT_EQ(display.GetDiagram(), kDiagramOrder[index]);
        // Checked before the grab below, which renders the window itself and so could not reveal a
        // stale screen.
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0) << "diagram " << index;
        const QImage shown = window->grab().toImage();
        // Guards the check above against passing trivially: a display that ignored the choice
        // would also have nothing left to repaint.
        EXPECT_NE(shown, previous) << "diagram " << index;
        previous = shown;
    }
    display.Close();
    ProcessEvents();
}
