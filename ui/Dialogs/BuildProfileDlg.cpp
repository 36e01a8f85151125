// The test-profile builder: fields to tags, the colorants scaled onto the D50
// white, curves from a count and a gamma, and tables with an empty grid.
#include "ui/Dialogs/BuildProfileDlg.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/Files/FileTypes.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Numerics/Arithmetic/NumFixedPoint.h"
#include "foundation/Numerics/Arithmetic/NumQuantize.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Profile/IccTagWrite.h"
#include "icc/Transforms/IccDeviceLink.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/MainObj.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Each tick box is an even item and its first text field is the odd item after it, so the code
// reaches a field by adding 1. Two boxes rule three fields each: 10 the colorants in 11, 13 and
// 15, and 18 the curves in 19, 21 and 23.
enum : int16_t {
    kItemCopyright = 2,
    kItemDescription = 4,
    kItemWhite = 6,
    kItemBlack = 8,
    kItemColorants = 10,
    kItemGrayTrc = 16,
    kItemRgbTrc = 18,
    kItemA2B0 = 24,
    kItemB2A0 = 30,
    kItemGamut = 36,
    kItemLastCheck = 36,
    kItemSave = 38,
    kItemHeader = 39,
};

// The header text: device class, colour space and PCS, four characters each.
constexpr size_t kHeaderLength = 12;
// The sRGB curve has this many entries (x = 0, 0.02, ..., 1).
constexpr uint32_t kSrgbEntries = 51;

struct InitialText {
    int16_t item;
    const char* text;
};

// The header text keeps its trailing blank: a signature takes four characters, and without the
// blank the text would have 11 and Build would refuse it.
constexpr InitialText kInitialTexts[] = {
    {kItemHeader, "prtrCMYKLab "},
    {5, "test profile"},
    {7, "96.42 100.00 82.49"},
    {9, "0.00 0.00 0.00"},
    {11, "38.69 20.73 1.25"},
    {13, "32.51 68.05 8.39"},
    {15, "25.21 11.21 72.85"},
    {17, "1 2.2"},
    {19, "1 2.2"},
    {21, "1 2.2"},
    {23, "1 2.2"},
    {25, "0 2"},
    {27, "0 2"},
    {29, "0 2"},
    {31, "0 2"},
    {33, "0 2"},
    {35, "0 2"},
    {37, "0 2"},
};

// Packs four characters with the first in the highest byte, so "prtr" gives 0x70727472. The
// uint8_t casts keep a character above 127 from spreading its sign into the other bytes. The
// caller must provide four readable characters; Build ensures this by its length check.
IccSignature SignatureAt(const char* text)
{
    return (IccSignature(uint8_t(text[0])) << 24) | (IccSignature(uint8_t(text[1])) << 16) |
           (IccSignature(uint8_t(text[2])) << 8) | IccSignature(uint8_t(text[3]));
}

// The sRGB transfer function at x.
double SrgbToLinear(double x)
{
    // The two factors are 1/12.92 and 1/1.055. In steps of 0.02, the entries at 0 and 0.02 take
    // the straight part and those from 0.04 on take the power.
    return x <= 0.03928 ? x * 0.07739938080495357 : std::pow((x + 0.055) * 0.9478672985781991, 2.4);
}

// The first failure of several steps.
void KeepFirst(StatusCode* first, StatusCode status)
{
    if (*first == kStatusOk) *first = status;
}

} // namespace

TBuildProfileDlg::TBuildProfileDlg() { SetDialogNumber(kBuildProfileDialog); }

TBuildProfileDlg::~TBuildProfileDlg()
{
    if (profile_ != nullptr) IccFreeProfile(profile_);
}

StatusCode TBuildProfileDlg::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    for (const InitialText& initial : kInitialTexts) SetItemText(initial.item, initial.text);
    char copyright[256] = "";
    PListCopyString(UiMainPrefs(), kBuildProfileCopyrightKey, copyright, sizeof copyright, kIccDeviceLinkCopyright);
    SetItemText(3, copyright);
    // checks_ holds the state of the boxes and the controls only show it. If the same object is
    // opened again, its former ticks come back, while the texts start afresh.
    for (int16_t item = 2; item <= kItemLastCheck; item += 2) SetItemValue(item, IsChecked(item) ? 1 : 0);
    return status;
}

StatusCode TBuildProfileDlg::Close()
{
    if (profile_ != nullptr) IccFreeProfile(profile_);
    // The dialog owns the profile. Clearing the pointer after each free keeps the destructor or a
    // later Build from freeing it twice.
    profile_ = nullptr;
    return TDialog::Close();
}

bool TBuildProfileDlg::IsChecked(int16_t item) const
{
    if (item < 2 || item > kItemLastCheck || item % 2 != 0) return false;
    // Items 2 to 36 map to indexes 0 to 17; the test above keeps odd and foreign item numbers out
    // of the array.
    return checks_[item / 2 - 1] != 0;
}

StatusCode TBuildProfileDlg::ItemHit(TKelEvent*, int16_t item)
{
    if (item >= 2 && item <= kItemLastCheck && item % 2 == 0) {
        int32_t& state = checks_[item / 2 - 1];
        state = state != 0 ? 0 : 1;
        SetItemValue(item, state);
        return kStatusOk;
    }
    if (item == kItemSave) return Build();
    return kStatusOk;
}

StatusCode TBuildProfileDlg::Build()
{
    char header[64] = "";
    GetItemText(kItemHeader, header, sizeof header);
    // Checked before the save dialog opens, so that a bad header does not cost the user a file
    // choice. SignatureAt reads offsets 0, 4 and 8 and relies on these 12 characters.
    if (std::strlen(header) != kHeaderLength) return kStatusIllegalArgument;

    char path[kPathBufferSize] = "New profile";
    StatusCode status = UiGetSaveFileName(path, "", kFileTypeIccProfile, GetWindow(), nullptr);
    if (status != kStatusOk) return status;
    FileSpec file;
    status = PathSet(&file, path);
    if (status != kStatusOk) return status;
    if (profile_ != nullptr) IccFreeProfile(profile_);
    profile_ = nullptr;
    status = IccNewProfileWithHeader(&profile_, &file, IccSig("APPL"), SignatureAt(header), SignatureAt(header + 4),
                                     SignatureAt(header + 8), 0);
    StatusCode tags = kStatusOk;
    if (status == kStatusOk) {
        // The save follows whatever WriteTags answers, and its status is kept apart so that a
        // failed save outranks a failed tag in the result.
        tags = WriteTags();
        status = IccUpdateProfile(profile_);
    }
    if (profile_ != nullptr) IccFreeProfile(profile_);
    profile_ = nullptr;
    return status != kStatusOk ? status : tags;
}

StatusCode TBuildProfileDlg::WriteTags()
{
    IccHeader header{};
    // Read back for the colour space and PCS, which decide the channel counts of the tables below.
    IccGetHeader(profile_, &header);
    StatusCode first = kStatusOk;
    char text[kDlgTextLimit];
    if (IsChecked(kItemCopyright)) {
        GetItemText(3, text, sizeof text);
        KeepFirst(&first, IccWriteCprtTag(profile_, text));
    }
    if (IsChecked(kItemDescription)) {
        GetItemText(5, text, sizeof text);
        KeepFirst(&first, IccWriteDescTag(profile_, text));
    }
    const struct {
        int16_t item;
        IccSignature tag;
    } points[] = {{kItemWhite, IccSig("wtpt")}, {kItemBlack, IccSig("bkpt")}};
    for (const auto& point : points) {
        if (!IsChecked(point.item)) continue;
        double xyz[3] = {};
        // GetItemNumber answers 20002 for an unreadable field, the code that also means Cancel and
        // that UiShowError passes over in silence. It is replaced by kStatusIllegalArgument so
        // that the user gets to see the failure.
        StatusCode status = GetItemNumber(int16_t(point.item + 1), 3, xyz);
        if (status == kStatusOk) status = IccWriteXYZTag(profile_, point.tag, xyz[0], xyz[1], xyz[2]);
        else status = kStatusIllegalArgument;
        KeepFirst(&first, status);
    }
    if (IsChecked(kItemColorants)) KeepFirst(&first, WriteColorants());

    const struct {
        int16_t check;
        int16_t field;
        IccSignature tag;
    } curves[] = {{kItemGrayTrc, 17, IccSig("kTRC")},
                  {kItemRgbTrc, 19, IccSig("rTRC")},
                  {kItemRgbTrc, 21, IccSig("gTRC")},
                  {kItemRgbTrc, 23, IccSig("bTRC")}};
    for (const auto& curve : curves) {
        if (!IsChecked(curve.check)) continue;
        double numbers[2] = {};
        StatusCode status = kStatusIllegalArgument;
        // The bound comes before the cast because converting a double outside the int32_t range is
        // undefined. A fraction is cut off: "2.9 2.2" gives a count of 2.
        if (GetItemNumber(curve.field, 2, numbers) == kStatusOk && std::fabs(numbers[0]) < 2147483647.0)
            status = WriteTrc(curve.tag, int32_t(numbers[0]), numbers[1]);
        KeepFirst(&first, status);
    }

    // A2B tables run from the colour space to the PCS, B2A tables the other way, and the gamut
    // table from the PCS to kColorNrm1.
    const IccSignature space = header.colorSpace, pcs = header.pcs;
    const struct {
        int16_t check;
        IccSignature tag;
        IccSignature input;
        IccSignature output;
    } tables[] = {
        {kItemA2B0, IccSig("A2B0"), space, pcs},         {kItemA2B0 + 2, IccSig("A2B1"), space, pcs},
        {kItemA2B0 + 4, IccSig("A2B2"), space, pcs},     {kItemB2A0, IccSig("B2A0"), pcs, space},
        {kItemB2A0 + 2, IccSig("B2A1"), pcs, space},     {kItemB2A0 + 4, IccSig("B2A2"), pcs, space},
        {kItemGamut, IccSig("gamt"), pcs, kColorNrm1},
    };
    for (const auto& table : tables) {
        if (!IsChecked(table.check)) continue;
        double numbers[2] = {};
        StatusCode status = kStatusIllegalArgument;
        // The first number is the entries and the second the grid, both held within uint32_t
        // before the casts.
        if (GetItemNumber(int16_t(table.check + 1), 2, numbers) == kStatusOk && numbers[0] >= 0 &&
            numbers[0] < 4294967296.0 && numbers[1] >= 0 && numbers[1] < 4294967296.0)
            status = WriteLut(table.tag, table.input, table.output, uint32_t(numbers[0]), uint32_t(numbers[1]));
        KeepFirst(&first, status);
    }
    return first;
}

// Scales X, Y and Z separately so that the three colorants add up to the white. The initial texts
// sum to 96.41, 99.99 and 82.49, so X is multiplied by 96.42/96.41 and Z by 1. All fields are read
// before the first tag is written, so one unreadable field leaves out all three.
StatusCode TBuildProfileDlg::WriteColorants()
{
    double colorants[3][3] = {};
    for (int k = 0; k < 3; ++k) {
        if (GetItemNumber(int16_t(11 + 2 * k), 3, colorants[k]) != kStatusOk) return kStatusIllegalArgument;
        // Negative values become 0, so they cannot cancel out others in the sum.
        NumVecClamp(3, colorants[k], 0.0, 200.0, colorants[k]);
    }
    // Fixed here; the text of the white point field has no influence on the scaling.
    const double white[3] = {96.42, 100.0, 82.49};
    double sum[3] = {};
    NumVecAdd(3, colorants[0], colorants[1], sum);
    NumVecAdd(3, sum, colorants[2], sum);
    // Colorants without any X, Y or Z cannot be scaled onto the white.
    for (double s : sum)
        if (!(s > 0)) return kStatusIllegalArgument;
    double factors[3] = {};
    NumVecDivide(3, white, sum, factors);
    const IccSignature tags[3] = {IccSig("rXYZ"), IccSig("gXYZ"), IccSig("bXYZ")};
    StatusCode first = kStatusOk;
    for (int k = 0; k < 3; ++k) {
        NumVecMultiply(3, colorants[k], factors, colorants[k]);
        KeepFirst(&first, IccWriteXYZTag(profile_, tags[k], colorants[k][0], colorants[k][1], colorants[k][2]));
    }
    return first;
}

StatusCode TBuildProfileDlg::WriteTrc(IccSignature signature, int32_t count, double gamma)
{
    // Below -1 no curve is defined.
    if (count < -1) return kStatusIllegalArgument;
    std::vector<uint16_t> entries;
    // A typed count can ask for nearly 4 GB of entries, so a failed allocation becomes a status.
    // Count 0 passes through with no entries and reaches the tag writer as a null pointer.
    try {
        if (count == -1) {
            entries.resize(kSrgbEntries);
            for (uint32_t j = 0; j < kSrgbEntries; ++j) entries[j] = NumQuantize16(SrgbToLinear(0.02 * j), 0, 1);
        } else if (count == 1) {
            // A single entry is the exponent itself as an 8.8 fixed-point number, not a point of
            // the curve.
            entries.push_back(NumDoubleToFixed8(gamma));
        } else if (count >= 2) {
            // Dividing by count - 1 makes the last entry stand for x = 1, and a count of at least
            // 2 keeps the divisor above zero. Count 3 with gamma 2.2 gives about 0, 0.218 and 1
            // before quantizing.
            entries.resize(size_t(count));
            for (int32_t j = 0; j < count; ++j)
                entries[size_t(j)] = NumQuantize16(std::pow(double(j) / double(count - 1), gamma), 0, 1);
        }
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    return IccWriteCurveTag(profile_, signature, uint32_t(entries.size()), entries.empty() ? nullptr : entries.data());
}

StatusCode TBuildProfileDlg::WriteLut(IccSignature signature, IccSignature inputSpace, IccSignature outputSpace,
                                      uint32_t entries, uint32_t grid)
{
    // The low byte is taken first and the limit applied after: 258 gives 2 points, 200 gives 33.
    uint32_t points = grid & 0xFF;
    if (points > kBuildProfileMaxGrid) points = kBuildProfileMaxGrid;
    // outputs x points^inputs words; a grid that could not be stored in a tag
    // is refused before it is allocated.
    const int inputs = ColorGetChannelCount(inputSpace), outputs = ColorGetChannelCount(outputSpace);
    // CMYK to Lab with 33 points needs 3 x 33^4 = 3557763 words. Testing after each factor keeps
    // the product far below the 64-bit limit, and zero points end the loop with no words.
    uint64_t words = uint64_t(outputs);
    for (int k = 0; k < inputs && words != 0; ++k) {
        words *= points;
        if (words > UINT32_MAX / 2) return kStatusIllegalArgument;
    }
    std::vector<uint16_t> clut;
    try {
        // The extra word keeps the vector from being empty, so data() points to storage even for a
        // grid without points.
        clut.assign(size_t(words) + 1, 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    return IccWriteLutTag(profile_, signature, inputSpace, nullptr, outputSpace, nullptr, nullptr, points, entries,
                          clut.data());
}
