// The multicolour filters and the optimiser on the real test-chart window:
// separation of FOGRA39L into seven channels, rows from a dropped file, the
// prediction and sensitivity checks from the colorant fields, the smoothness
// check against a reference chart, and the optimiser's levels.
#include "DocumentTestSupport.h"

#include "app/documents/FilterBindings.h"
#include "app/documents/FilterRegistry.h"
#include "colordata/Documents/DocumentServices.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "filters/Multicolour/MCSeparationPI.h"
#include "filters/Multicolour/MultiColorFilters.h"
#include "filters/Multicolour/OptimizerPI.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "support/DecimalCommaLocale.h"
#include "support/FileDialogAnswer.h"
#include "support/TempFolder.h"
#include "ui/Files/DocumentFileDialog.h"
#include "ui/Windows/MainObj.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

const char kMcFogra39[] = "/usr/share/color/icc/FOGRA39L.ti3";
const char kMcTR002[] = "/usr/share/color/icc/TR002.ti3";
const char* const kMcClasses[] = {"TMCSeparationPI", "TMultiColor2CIEPI", "TCheckSensitivityPI", "TCheckSmoothnessPI",
                                "TOptimizerPI"};

// Lets McSet own a set from the C-style data set API, so a test that stops early at a failed
// ASSERT still frees its sets.
struct McSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using McSet = std::unique_ptr<ColorDataSet, McSetDeleter>;

// Loads one colour space of a measurement file. A failed load and a set that comes back in another
// space both end as null, so callers test only the pointer. The fixture calls it twice on the same
// file, once for the device values and once for Lab.
McSet McLoad(const char* path, ColorDataType space)
{
    ColorDataSet* set = nullptr;
    if (DataSetLoadAnyFile(path, space, false, false, &set) != kStatusOk || DataSetGetColorSpace(set) != space) {
        DataSetFree(set);
        return nullptr;
    }
    return McSet(set);
}

// Moves the set into a new document: release() gives up ownership here, so the caller's McSet is
// empty afterwards. A test that still needs its values must pass a clone.
THandleTC* McDocumentOf(McSet set)
{
    auto* document = new THandleTC;
    document->SetDataSet(set.release());
    document->SetModified(0);
    return document;
}

std::string McText(TDialog* dialog, int16_t item)
{
    char text[1024] = {};
    dialog->GetItemText(item, text, sizeof text);
    return text;
}

// Writes a colour the way a user would type it into a field. snprintf follows the C locale's
// decimal separator, so tests build these texts before a DecimalCommaLocale comes into scope.
// Values are rounded to two decimals, which matters where a test later compares against the
// measured colour with a 1e-6 tolerance.
std::string McLabText(const std::array<double, 3>& lab)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", lab[0], lab[1], lab[2]);
    return text;
}

class MulticolourFilters : public DocumentFixture {
protected:
    // The chart is loaded only if the file is there; otherwise cmyk and lab stay null and the
    // tests that need them skip through NEED_FOGRA. Preferences are cleared before any filter is
    // made, so that rows or fields stored earlier cannot leak in.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallFilterBindings();
        UiInstallDocumentFileDialog();
        ClearPrefs();
        if (std::filesystem::exists(kMcFogra39)) {
            cmyk = McLoad(kMcFogra39, kColorCMYK);
            lab = McLoad(kMcFogra39, kColorLab);
        }
    }
    // Undoes SetUp's bindings and file dialog first. The references taken in Attach are given back
    // only after the base fixture has torn down, so the filter pointers stay valid for as long as
    // its windows may use them.
    void TearDown() override
    {
        for (const char* name : kMcClasses) FilterRegistryBind(name, nullptr);
        DocumentSetFileDialog(nullptr);
        DocumentFixture::TearDown();
        for (TFilterDialog* filter : held) filter->Release();
        ClearPrefs();
    }
    // Removes the entries whose name starts with "MC", the prefix shared by the separation and
    // colorant keys written below. Other preferences are left alone.
    static void ClearPrefs()
    {
        PropertyList* prefs = UiMainPrefs();
        if (prefs == nullptr) return;
        // Counts down because removing an entry shifts the ones behind it; counting up would skip
        // the neighbour of each removed entry.
        for (int32_t i = prefs->count - 1; i >= 0; --i) {
            const char* name = PListGetNameAt(prefs, i);
            if (name != nullptr && std::strncmp(name, "MC", 2) == 0) PListRemoveAt(prefs, i, true);
        }
    }
    // Takes an extra reference before the window sees the filter. Tests read the filter after a
    // failed attach or after Close, and this reference keeps the object alive until TearDown. The
    // attach status goes out through the optional pointer, so the filter itself can be returned
    // with its own type.
    template <class Filter>
    Filter* Attach(TTestChartDialog* window, Filter* filter, StatusCode* status = nullptr)
    {
        filter->Retain();
        held.push_back(filter);
        const StatusCode result = window->AttachFilter(filter, true);
        if (status != nullptr) *status = result;
        return filter;
    }
    // Feeds a one-file drop through OnDropFiles, with the record's address carried as the event's
    // integer parameter. No status comes back this way, so tests that need one call
    // HandleDroppedFile directly.
    void Drop(TDialog* dialog, const std::string& path)
    {
        TKelEvent event;
        event.kind = kKelEventDropFiles;
        auto* record = new KelFileDrop;
        record->x = record->y = 10;
        record->paths.push_back(path);
        event.SetParameter(reinterpret_cast<intptr_t>(record));
        dialog->OnDropFiles(&event);
    }
    // The FOGRA39L patch of these CMYK values.
    int32_t FograIndex(std::array<double, 4> values) const
    {
        // Compares the four values exactly, without tolerance, and returns the lowest matching
        // index if the chart repeats a patch. The result is -1 for a combination the chart does
        // not have.
        for (int32_t i = 0; i < DataSetGetCount(cmyk.get()); ++i) {
            double v[10] = {};
            DataSetGetColor(cmyk.get(), i, v);
            if (std::equal(values.begin(), values.end(), v)) return i;
        }
        return -1;
    }
    // Finds the row in cmyk and reads the same row in lab. This works because both sets come from
    // the same file and so share their patch order. The combination asked for must be on the
    // chart.
    std::array<double, 3> FograLab(std::array<double, 4> values) const
    {
        double v[10] = {};
        DataSetGetColor(lab.get(), FograIndex(values), v);
        return {v[0], v[1], v[2]};
    }
    // Channel 0 to 3 stands for C, M, Y, K: Solid(1) looks up 0, 100, 0, 0 and returns the
    // measured Lab of full magenta.
    std::array<double, 3> Solid(int channel) const
    {
        std::array<double, 4> values{};
        values[channel] = 100;
        return FograLab(values);
    }
    // Ticks the row and stores its colour under a pair of keys, for row 4 MCSepUseColor4 and
    // MCSepColor4. Tests call it before they construct the filter, which then comes up with these
    // rows.
    void SetSeparationRow(int32_t row, const std::string& text)
    {
        char key[32];
        std::snprintf(key, sizeof key, "MCSepUseColor%d", row);
        PListSetBool(UiMainPrefs(), key, true);
        std::snprintf(key, sizeof key, "MCSepColor%d", row);
        PListSetString(UiMainPrefs(), key, text.c_str());
    }
    // Unlike a separation row, a colorant field has no tick of its own. Field 0 appears as dialog
    // item 6, field 1 as item 7 and so on, and the prediction and sensitivity filters both read
    // these keys.
    void SetColorantField(int32_t field, const std::string& text)
    {
        char key[32];
        std::snprintf(key, sizeof key, "MCMultiColor%d", field);
        PListSetString(UiMainPrefs(), key, text.c_str());
    }
    // Separation rows: FOGRA39's C, M, Y, then the black row and made-up
    // orange, green and violet.
    void SevenRows()
    {
        // Needs the chart loaded. Rows 0 to 6 end up used and row 7 is not, which gives seven
        // channels with the black at index 3.
        for (int c = 0; c < 3; ++c) SetSeparationRow(c, McLabText(Solid(c)));
        SetSeparationRow(3, "");
        SetSeparationRow(4, "62 52 68");
        SetSeparationRow(5, "55 -68 30");
        SetSeparationRow(6, "32 38 -58");
    }

    TempFolder folder;
    // Holds one reference per attached filter; TearDown releases them.
    std::vector<TFilterDialog*> held;
    McSet cmyk, lab;
};

// A macro, not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper and the test would run on with null sets.
#define NEED_FOGRA()                                                                                                  \
    if (cmyk == nullptr || lab == nullptr) GTEST_SKIP() << kMcFogra39 << " is not installed"

// Checks both halves of the wiring: the registry can construct a filter for the command, and a
// window with an open chart offers that command.
TEST_F(MulticolourFilters, EveryCommandIsBoundAndEnabled)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(12, 4));
    for (int32_t command : {1411, 1435, 1436, 1450, 1451}) {
        EXPECT_NE(FilterRegistryConstructor(command), nullptr) << command;
        TKelEvent event;
        event.SetCommandCode(static_cast<int16_t>(command));
        EXPECT_TRUE(window->IsCommandEnabled(&event)) << command;
    }
}

// ---- separation ------------------------------------------------------------------------

TEST_F(MulticolourFilters, FograIntoSevenChannelsKeepsItsBlack)
{
    NEED_FOGRA();
    SevenRows();
    // The document gets a clone because cmyk is still needed below, as the input each result patch
    // is compared with.
    TTestChartDialog* window = OpenWindowOn(McDocumentOf(McSet(DataSetClone(cmyk.get()))));
    StatusCode status = kStatusOk;
    auto* filter = Attach(window, new TMCSeparationPI, &status);
    EXPECT_EQ(status, kStatusCancelled); // opens disabled
    for (int32_t row = 0; row < 8; ++row) EXPECT_EQ(filter->IsRowUsed(row), row < 7) << row;
    // Item 4 is the switch that enables the filter. Turning it on runs the filter at once, and the
    // status returned is that of the run.
    ASSERT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColor7CLR);
    ASSERT_EQ(result->GetCount(), DataSetGetCount(cmyk.get()));
    // Counts patches whose three added channels together exceed 1. Without this count, a
    // separation that left orange, green and violet empty would pass the range and black checks.
    int extra = 0;
    for (int32_t i = 0; i < result->GetCount(); ++i) {
        double out[10] = {}, in[10] = {};
        result->GetColor(i, out);
        DataSetGetColor(cmyk.get(), i, in);
        for (int k = 0; k < 7; ++k) {
            EXPECT_GE(out[k], 0) << i;
            EXPECT_LE(out[k], 100 + 1e-9) << i;
        }
        EXPECT_EQ(out[3], in[3]) << i; // black passes through at its row
        if (out[4] + out[5] + out[6] > 1) ++extra;
    }
    EXPECT_GT(extra, 100); // saturated patches reach the extra inks
    // The preferences now hold the rows and the space.
    EXPECT_EQ(PListGetInt(UiMainPrefs(), kMCColorSpaceKey, 0), 1);
    EXPECT_STREQ(PListGetString(UiMainPrefs(), "MCSepColor4", ""), "62 52 68");
}

TEST_F(MulticolourFilters, ADroppedFileFillsTheRowsAndAPaleOneIsBlack)
{
    // Nine patches: the first eight fill the rows; the grey has chroma 3.
    McSet colours(DataSetCreate(kColorLab, 9, 9));
    // The fourth colour, 30 2 2, has chroma sqrt(8), about 2.8, and is taken as the black. The
    // ninth has no row to go to and must be ignored.
    const double rows[9][3] = {{55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {30, 2, 2},    {62, 52, 68},
                               {55, -68, 30},  {32, 38, -58}, {47, 68, 48}, {25, 20, -45}};
    for (int i = 0; i < 9; ++i) DataSetSetValues(colours.get(), i, rows[i]);
    const std::string path = folder.File("colorants.txt");
    ASSERT_EQ(DataSetSaveFile(colours.get(), nullptr, path.c_str()), kStatusOk);

    McSet device(DataSetCreate(kColorCMYK, 20, 5));
    for (int i = 0; i < 20; ++i) {
        const double values[10] = {5.0 * i, 50, 100 - 5.0 * i, 20};
        DataSetSetColor(device.get(), i, values);
    }
    TTestChartDialog* window = OpenWindowOn(McDocumentOf(std::move(device)));
    auto* filter = Attach(window, new TMCSeparationPI);
    // Active before the drop, so the file must be read and the row texts written with decimal
    // points even though the locale uses a comma.
    const DecimalCommaLocale german;
    Drop(filter, path);
    // Row r has its tick at item 6 + r and its text at item 14 + r, so item 17 is row 3, the
    // black, and item 21 is row 7. Each number is padded to eight characters with two decimals,
    // hence the leading spaces.
    EXPECT_EQ(McText(filter, 14), "   55.00  -37.00  -50.00");
    EXPECT_EQ(McText(filter, 17), "");
    EXPECT_EQ(McText(filter, 21), "   47.00   68.00   48.00");
    for (int32_t row = 0; row < 8; ++row) {
        EXPECT_TRUE(filter->IsRowUsed(row)) << row;
        EXPECT_EQ(filter->GetItemValue(static_cast<int16_t>(6 + row)), 1) << row;
    }
    // Seven colorants and a black: eight channels, the black fourth.
    ASSERT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColor8CLR);
    double out[10] = {};
    window->GetDocument()->GetColor(0, out);
    EXPECT_EQ(out[3], 20); // the document's K

    // A shorter file unticks the rows it does not reach; a file that is no
    // data set unticks them all.
    McSet three(DataSetCreate(kColorLab, 3, 3));
    for (int i = 0; i < 3; ++i) DataSetSetValues(three.get(), i, rows[i]);
    ASSERT_EQ(DataSetSaveFile(three.get(), nullptr, path.c_str()), kStatusOk);
    // The same path now holds three colours. The five rows ticked by the first drop must be
    // cleared, or they would keep adding channels from the old file.
    Drop(filter, path);
    for (int32_t row = 0; row < 8; ++row) EXPECT_EQ(filter->IsRowUsed(row), row < 3) << row;
    const std::string junk = folder.Write("junk.txt", "no measurement here\n");
    EXPECT_NE(filter->HandleDroppedFile(nullptr, junk.c_str()), kStatusOk);
    for (int32_t row = 0; row < 8; ++row) EXPECT_FALSE(filter->IsRowUsed(row)) << row;
}

TEST_F(MulticolourFilters, SeparationEdgeCases)
{
    const double device[4][10] = {{40, 40, 40}, {30, 10, 10}, {0, 100, 100}, {100, 0, 100}};
    auto document = [&](ColorDataType space) {
        McSet set(DataSetCreate(space, 4, 4));
        for (int i = 0; i < 4; ++i) DataSetSetColor(set.get(), i, device[i]);
        return McDocumentOf(std::move(set));
    };
    // C, M, Y as device colours with orange: '4CLR'.
    SetSeparationRow(0, "100 0 0");
    SetSeparationRow(1, "0 100 0");
    SetSeparationRow(2, "0 0 100");
    SetSeparationRow(4, "0 50.5 100");
    PListSetInt(UiMainPrefs(), kMCColorSpaceKey, 2);
    const DecimalCommaLocale german;
    TTestChartDialog* window = OpenWindowOn(document(kColorCMY));
    auto* filter = Attach(window, new TMCSeparationPI);
    ASSERT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColor4CLR);
    // The orange sits in preference row 4 but at index 3 of the model: row 3 is unused, and the
    // used rows are packed together. The exact 50.5 also shows that the text was read with a
    // decimal point under the comma locale.
    EXPECT_EQ(filter->GetModel()->colours[3][1], 50.5);
    double out[10] = {};
    result->GetColor(0, out); // a neutral grey: C, M, Y alone
    EXPECT_EQ(std::vector<double>(out, out + 4), std::vector<double>({40, 40, 40, 0}));
    result->GetColor(1, out); // inside the CMY chord: no orange
    EXPECT_NEAR(out[0], 30, 1e-9);
    EXPECT_EQ(out[3], 0);
    // The patch is 0 100 100 and the orange 0 50.5 100. Full orange supplies all of the yellow and
    // 50.5 of the magenta, which leaves 49.5 for magenta and nothing for cyan or yellow.
    result->GetColor(2, out); // red: orange and magenta
    EXPECT_GT(out[3], 50);
    EXPECT_NEAR(out[0] + out[2], 0, 1e-9);

    // Unticking rows until two colorants are left fails before anything runs.
    ASSERT_EQ(filter->ItemHit(nullptr, 10), kStatusOk); // orange off: '3CLR'
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColor3CLR);
    // Item 8 is row 2, and two colorants are too few. After the failure the window shows the
    // source document again, not the previous 3CLR result.
    EXPECT_EQ(filter->ItemHit(nullptr, 8), kStatusIllegalArgument); // yellow off
    EXPECT_FALSE(window->ShowsFilterResult());
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorCMY);

    // A text that does not hold three numbers fails as well.
    ASSERT_EQ(filter->ItemHit(nullptr, 8), kStatusOk);
    filter->SetItemText(15, "0 100");
    EXPECT_EQ(filter->Apply(), kStatusIllegalArgument);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorCMY);
}

TEST_F(MulticolourFilters, ABlackRowCountsAsAChannelOfItsOwn)
{
    // C, M, Y, black and two extra colorants: '6CLR'; with a row left unused
    // before the black, the black still follows the used rows.
    SetSeparationRow(0, "100 0 0");
    SetSeparationRow(1, "0 100 0");
    SetSeparationRow(2, "0 0 100");
    SetSeparationRow(4, "");
    SetSeparationRow(5, "0 50 100");
    SetSeparationRow(6, "100 0 100");
    PListSetInt(UiMainPrefs(), kMCColorSpaceKey, 2);
    McSet set(DataSetCreate(kColorCMYK, 1, 1));
    const double values[10] = {10, 20, 30, 45};
    DataSetSetColor(set.get(), 0, values);
    TTestChartDialog* window = OpenWindowOn(McDocumentOf(std::move(set)));
    auto* filter = Attach(window, new TMCSeparationPI);
    ASSERT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColor6CLR);
    ASSERT_NE(filter->GetModel(), nullptr);
    // Row 3 is not ticked, so the black of row 4 comes after three used rows and takes position 3.
    // The position counts used rows, not row numbers, and the document's K of 45 must arrive in
    // that channel.
    EXPECT_EQ(filter->GetModel()->blackPosition, 3);
    double out[10] = {};
    window->GetDocument()->GetColor(0, out);
    EXPECT_EQ(out[3], 45);
}

// ---- prediction and sensitivity ------------------------------------------------------------

TEST_F(MulticolourFilters, PredictionOfFograFromItsSolids)
{
    NEED_FOGRA();
    for (int c = 0; c < 4; ++c) SetColorantField(c, McLabText(Solid(c)));
    // Kept as text before the comma locale starts, so the field can be compared with it character
    // for character.
    const std::string cyan = McLabText(Solid(0));
    TTestChartDialog* window = OpenWindowOn(McDocumentOf(McSet(DataSetClone(cmyk.get()))));
    StatusCode status = kStatusCancelled;
    // The fields are read as the C locale does, whatever the desktop's.
    const DecimalCommaLocale german;
    ASSERT_TRUE(german.active());
    auto* filter = Attach(window, new TMultiColor2CIEPI, &status);
    ASSERT_EQ(status, kStatusOk); // runs as it opens
    EXPECT_EQ(McText(filter, 6), cyan);
    char title[64];
    filter->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "MultiColorConversion");
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorLab);
    // The D50 white on the scale where Y is 100. It stands for the unprinted paper in the expected
    // values.
    const double d50[3] = {96.42, 100, 82.49};
    for (int c = 0; c < 4; ++c) {
        std::array<double, 4> solid{};
        solid[c] = 100;
        const auto measured = Solid(c);
        double xyz[3] = {measured[0], measured[1], measured[2]};
        ColorConvertCIE(kColorLab, xyz, kColorXYZ, xyz);
        // A full solid is still expected to show half a percent of white, mixed in XYZ and not in
        // Lab. A solid with Y = 20 should come out at 0.995 * 20 + 0.005 * 100 = 20.4.
        for (int k = 0; k < 3; ++k) xyz[k] = 0.995 * xyz[k] + 0.005 * d50[k];
        ColorConvertCIE(kColorXYZ, xyz, kColorLab, xyz);
        double out[10] = {};
        result->GetColor(FograIndex(solid), out);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], xyz[k], 1e-6) << c;
    }
    double paper[10] = {};
    result->GetColor(FograIndex({0, 0, 0, 0}), paper);
    // The unprinted patch is predicted as the D50 white itself, Lab 100 0 0, and not as the paper
    // measured on the chart.
    EXPECT_NEAR(paper[0], 100, 1e-9);
    EXPECT_NEAR(paper[1], 0, 1e-9);
    EXPECT_NEAR(paper[2], 0, 1e-9);
    // The predictor lives only for the run.
    EXPECT_EQ(filter->GetPredictor(), nullptr);
}

TEST_F(MulticolourFilters, AFieldThatDoesNotParseFailsAndTheDocumentKeepsItsDevices)
{
    SetColorantField(0, "55 -37 -50");
    // Only two numbers, in a field the three-channel CMY document needs.
    SetColorantField(1, "48 74");
    SetColorantField(2, "89 -5 93");
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(9, 3, kColorCMY));
    StatusCode status = kStatusOk;
    auto* prediction = Attach(window, new TMultiColor2CIEPI, &status);
    EXPECT_EQ(status, kStatusIllegalArgument);
    EXPECT_EQ(prediction->GetPredictor(), nullptr);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorCMY);
    // Closes the first filter and lets the event loop run before the second one is attached to the
    // same window. The reference in held keeps the pointer valid meanwhile.
    prediction->Close();
    QCoreApplication::processEvents();
    auto* sensitivity = Attach(window, new TCheckSensitivityPI, &status);
    EXPECT_EQ(status, kStatusIllegalArgument);
    EXPECT_EQ(sensitivity->GetColorants(), nullptr);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorCMY);
}

TEST_F(MulticolourFilters, DroppedFilesFillTheColorantFields)
{
    McSet spectra(DataSetCreate(kColorSpkt, 2, 2));
    double row[36];
    // The 36 values rise from 0.1 in steps of 0.02. Each is written six characters wide with three
    // decimals, so the first 18 characters of the field cover three of them.
    for (int b = 0; b < 36; ++b) row[b] = 0.1 + 0.02 * b;
    DataSetSetValues(spectra.get(), 0, row);
    DataSetSetValues(spectra.get(), 1, row);
    const std::string spectral = folder.File("spectra.txt");
    ASSERT_EQ(DataSetSaveFile(spectra.get(), nullptr, spectral.c_str()), kStatusOk);
    McSet colours(DataSetCreate(kColorLab, 12, 12));
    for (int i = 0; i < 12; ++i) {
        // Every patch differs, so a field tells which patch filled it: patch 9 gives 59, 5 * (9 %
        // 4) = 5 and 7.5, patch 7 gives 57, 15 and 7.5. Twelve patches are more than either filter
        // takes.
        const double lab[3] = {50.0 + i, 5.0 * (i % 4), 7.5};
        DataSetSetValues(colours.get(), i, lab);
    }
    const std::string labPath = folder.File("lab.txt");
    ASSERT_EQ(DataSetSaveFile(colours.get(), nullptr, labPath.c_str()), kStatusOk);

    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(9, 3, kColorCMY));
    auto* prediction = Attach(window, new TMultiColor2CIEPI);
    const DecimalCommaLocale german;
    Drop(prediction, spectral);
    EXPECT_EQ(McText(prediction, 6).substr(0, 18), " 0.100 0.120 0.140");
    EXPECT_EQ(McText(prediction, 8), "0 0 0"); // two patches: the rest untouched
    Drop(prediction, labPath);
    EXPECT_EQ(McText(prediction, 6), "   50.00    0.00    7.50");
    EXPECT_EQ(McText(prediction, 15), "   59.00    5.00    7.50"); // ten fields
    EXPECT_EQ(prediction->HandleDroppedFile(nullptr, folder.Write("junk.txt", "nothing\n").c_str()),
              kStatusFileFormat);
    prediction->Close();
    QCoreApplication::processEvents();

    auto* sensitivity = Attach(window, new TCheckSensitivityPI);
    char title[64];
    sensitivity->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Sensitivity: MultiColorConversion");
    // Empties all ten fields first. Item 14 is the ninth field, and finding it still empty after
    // the drop proves that only eight were written.
    for (int16_t item = 6; item < 16; ++item) sensitivity->SetItemText(item, "");
    Drop(sensitivity, labPath);
    EXPECT_EQ(McText(sensitivity, 13), "   57.00   15.00    7.50"); // eight fields
    EXPECT_EQ(McText(sensitivity, 14), "");
}

TEST_F(MulticolourFilters, SensitivityIsZeroWhereNoChannelExceedsOnePercent)
{
    NEED_FOGRA();
    for (int c = 0; c < 4; ++c) SetColorantField(c, McLabText(Solid(c)));
    TTestChartDialog* window = OpenWindowOn(McDocumentOf(McSet(DataSetClone(cmyk.get()))));
    StatusCode status = kStatusCancelled;
    auto* filter = Attach(window, new TCheckSensitivityPI, &status);
    ASSERT_EQ(status, kStatusOk);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorGray);
    int zeros = 0;
    for (int32_t i = 0; i < result->GetCount(); ++i) {
        double in[10] = {}, out[10] = {};
        DataSetGetColor(cmyk.get(), i, in);
        result->GetColor(i, out);
        EXPECT_GE(out[0], 0) << i;
        // The threshold includes 1 itself: a patch whose largest channel is exactly 1 must give
        // exactly zero, and anything above must give more. The count of zeros below makes sure the
        // first branch was taken at all.
        if (std::max({in[0], in[1], in[2], in[3]}) <= 1) {
            EXPECT_EQ(out[0], 0) << i;
            ++zeros;
        } else {
            EXPECT_GT(out[0], 0) << i;
        }
    }
    EXPECT_GT(zeros, 0);
    EXPECT_EQ(filter->GetColorants(), nullptr);
}

// ---- smoothness -------------------------------------------------------------------------------

TEST_F(MulticolourFilters, SmoothnessAgainstTheMeasuredChart)
{
    NEED_FOGRA();
    TTestChartDialog* window = OpenWindowOn(McDocumentOf(McSet(DataSetClone(cmyk.get()))));
    {
        const FileDialogAnswer cancel("");
        StatusCode status = kStatusOk;
        auto* filter = Attach(window, new TCheckSmoothnessPI, &status);
        EXPECT_EQ(status, kStatusCancelled);
        EXPECT_EQ(filter->GetReference(), nullptr);
        filter->Close();
        QCoreApplication::processEvents();
    }
    const FileDialogAnswer chosen(kMcFogra39);
    auto* filter = Attach(window, new TCheckSmoothnessPI);
    ASSERT_NE(filter->GetReference(), nullptr);
    ASSERT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorGray);
    // By hand for one patch: its nearest other patch in Lab.
    const int32_t i = 100;
    // Searches all patches by squared Lab distance, leaving out the patch itself, which would win
    // with distance zero. On a tie the lower index stays, because the comparison is strict.
    double labI[10] = {};
    DataSetGetColor(lab.get(), i, labI);
    int32_t nearest = -1;
    double best = 1e300;
    for (int32_t j = 0; j < DataSetGetCount(lab.get()); ++j) {
        if (j == i) continue;
        double v[10] = {};
        DataSetGetColor(lab.get(), j, v);
        const double d = (v[0] - labI[0]) * (v[0] - labI[0]) + (v[1] - labI[1]) * (v[1] - labI[1]) +
                         (v[2] - labI[2]) * (v[2] - labI[2]);
        if (d < best) {
            best = d;
            nearest = j;
        }
    }
    double a[10] = {}, b[10] = {}, out[10] = {};
    DataSetGetColor(cmyk.get(), i, a);
    DataSetGetColor(cmyk.get(), nearest, b);
    double jump = 0;
    for (int k = 0; k < 4; ++k) jump += (a[k] - b[k]) * (a[k] - b[k]);
    result->GetColor(i, out);
    // The mean squared device difference over four channels, divided by the squared Lab distance
    // but never by less than 1. A neighbour 10 away in one channel gives 100 / 4 = 25; at a
    // squared distance of 5 the result is 5, at 0.25 it stays 25.
    EXPECT_NEAR(out[0], jump / 4 / std::max(best, 1.0), 1e-9);
    // The reference came back unchanged.
    double after[10] = {};
    DataSetGetColor(filter->GetReference(), i, after);
    EXPECT_EQ(after[0], labI[0]);
}

TEST_F(MulticolourFilters, SmoothnessAgainstAChartOfOtherPatchesFailsAndKeepsTheSource)
{
    NEED_FOGRA();
    if (!std::filesystem::exists(kMcTR002)) GTEST_SKIP() << kMcTR002 << " is not installed";
    TTestChartDialog* window = OpenWindowOn(McDocumentOf(McSet(DataSetClone(cmyk.get()))));
    const FileDialogAnswer chosen(kMcTR002);
    auto* filter = Attach(window, new TCheckSmoothnessPI);
    ASSERT_NE(filter->GetReference(), nullptr);
    EXPECT_EQ(DataSetGetCount(filter->GetReference()), 928);
    // Choosing the chart succeeds; the differing patch count is found only when the filter runs.
    // The source must then be shown unchanged, which patch 5 samples below.
    EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusChartPatchCount);
    EXPECT_FALSE(window->ShowsFilterResult());
    THandleColor* document = window->GetDocument();
    EXPECT_EQ(document->GetColorDataType(), kColorCMYK);
    EXPECT_EQ(document->GetCount(), DataSetGetCount(cmyk.get()));
    double v[10] = {}, expected[10] = {};
    document->GetColor(5, v);
    DataSetGetColor(cmyk.get(), 5, expected);
    EXPECT_EQ(std::vector<double>(v, v + 4), std::vector<double>(expected, expected + 4));
}

// ---- the optimiser -----------------------------------------------------------------------------

class Optimizer : public MulticolourFilters {
protected:
    // Types the strengths into fields 11 to 16 and enables the filter.
    StatusCode Run(TOptimizerPI* filter, const std::array<double, 6>& strengths)
    {
        for (int k = 0; k < 6; ++k) filter->SetItemText(static_cast<int16_t>(11 + k), std::to_string(strengths[k]).c_str());
        // Item 4 is a switch, so hitting it on an enabled filter would turn it off. An enabled
        // filter is therefore applied again directly, and tests can call Run several times in a
        // row.
        return filter->IsEnabled() ? filter->Apply() : filter->ItemHit(nullptr, 4);
    }
    static double Green(const OptimizerModel& model, const double* point)
    {
        // OptimizerApply overwrites its argument, so the point is copied and the model's own black
        // and white points stay as they are.
        double values[10] = {point[0], point[1], point[2]};
        OptimizerApply(&model, kColorRGB, values);
        return values[1];
    }
};

TEST_F(Optimizer, FullLightnessCorrectionStretchesGreenToTheEnds)
{
    NEED_FOGRA();
    TTestChartDialog* window = OpenWindowOn(McDocumentOf(McSet(DataSetClone(lab.get()))));
    auto* filter = Attach(window, new TOptimizerPI);
    EXPECT_EQ(McText(filter, 11), "100.00");
    ASSERT_EQ(Run(filter, {100, 0, 0, 0, 100, 0}), kStatusOk);
    ASSERT_TRUE(window->ShowsFilterResult());
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);
    const OptimizerModel& model = filter->GetModel();
    EXPECT_EQ(model.sampleCount, DataSetGetCount(lab.get()));
    // The model's darkest point must land on 0 and its lightest on 255 in green, the two ends of
    // the RGB range.
    EXPECT_NEAR(Green(model, model.blackPoint), 0, 1e-9);
    EXPECT_NEAR(Green(model, model.whitePoint), 255, 1e-9);
    // The darkest patch got darker, the paper lighter.
    double before[10] = {}, after[10] = {};
    const int32_t paper = FograIndex({0, 0, 0, 0}), black = FograIndex({100, 100, 100, 100});
    DataSetGetColor(lab.get(), paper, before);
    window->GetDocument()->GetColor(paper, after);
    EXPECT_GT(after[0], before[0]);
    DataSetGetColor(lab.get(), black, before);
    window->GetDocument()->GetColor(black, after);
    EXPECT_LT(after[0], before[0]);
}

TEST_F(Optimizer, StrengthsAndTheirLimits)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(300, 20));
    auto* filter = Attach(window, new TOptimizerPI);
    // With the third and fourth strengths at zero no curve is left: all bases are 1 and the
    // correction is a straight stretch.
    ASSERT_EQ(Run(filter, {100, 100, 0, 0, 100, 100}), kStatusOk);
    for (double base : filter->GetModel().bases) EXPECT_EQ(base, 1); // a linear stretch
    // A strength of 101 is still accepted but held at the limit, so the model stores 1, the same
    // as for 100. At 102 the run is refused and the earlier result is withdrawn.
    ASSERT_EQ(Run(filter, {101, 101, 101, 101, 101, 101}), kStatusOk);
    for (double s : filter->GetModel().strengths) EXPECT_EQ(s, 1);
    THandleColor* shown = window->GetDocument();
    EXPECT_EQ(Run(filter, {102, 100, 100, 100, 100, 100}), kStatusIllegalArgument);
    EXPECT_FALSE(window->ShowsFilterResult());
    (void)shown;
}

TEST_F(Optimizer, FlatAndBlackDocumentsGiveFiniteColours)
{
    // In a document of one colour the darkest and lightest points coincide, so a stretch between
    // them has no span to divide by. Zero adds the case where the colour itself is black.
    for (double grey : {128.0, 0.0}) {
        McSet set(DataSetCreate(kColorRGB, 50, 10));
        const double values[10] = {grey, grey, grey};
        for (int i = 0; i < 50; ++i) DataSetSetColor(set.get(), i, values);
        TTestChartDialog* window = OpenWindowOn(McDocumentOf(std::move(set)));
        auto* filter = Attach(window, new TOptimizerPI);
        ASSERT_EQ(Run(filter, {100, 100, 100, 100, 100, 100}), kStatusOk);
        for (int32_t i = 0; i < window->GetDocument()->GetCount(); ++i) {
            double out[10] = {};
            window->GetDocument()->GetColor(i, out);
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(std::isfinite(out[k])) << grey;
                EXPECT_GE(out[k], 0);
                EXPECT_LE(out[k], 255);
            }
        }
    }
}

TEST_F(Optimizer, LargeSourcesAreSampledAndTheTuningIsKept)
{
    // Large enough to make the optimiser thin out its samples: taking every second of the 25000
    // colours leaves 12500.
    McSet set(DataSetCreate(kColorRGB, 25000, 250));
    for (int i = 0; i < 25000; ++i) {
        const double values[10] = {i % 256 * 1.0, (i / 7) % 256 * 1.0, (i / 3) % 256 * 1.0};
        DataSetSetColor(set.get(), i, values);
    }
    TTestChartDialog* window = OpenWindowOn(McDocumentOf(std::move(set)));
    auto* filter = Attach(window, new TOptimizerPI);
    // Items 17 and 18 follow the six strengths and are parameters 6 and 7. They go into the global
    // tuning, not only into this filter.
    filter->SetItemText(17, "2.2");
    filter->SetItemText(18, "40");
    ASSERT_EQ(Run(filter, {100, 100, 100, 100, 100, 100}), kStatusOk);
    EXPECT_EQ(filter->GetModel().sampleCount, 12500); // every second colour
    // Fields are read as single-precision numbers.
    EXPECT_NEAR(OptimizerGlobalTuning().curveExponent, 2.2, 1e-6);
    // The field is a percentage: 40 is stored as 0.4. Since 40 is exact in single precision, the
    // tolerance can be tighter than for 2.2, which is not.
    EXPECT_NEAR(OptimizerGlobalTuning().targetBalance, 0.4, 1e-8);
    // The next optimiser starts from them.
    TOptimizerPI next;
    EXPECT_NEAR(next.GetParameter(6), 2.2, 1e-6);
    EXPECT_NEAR(next.GetParameter(7), 40, 1e-6);
    // The tuning is shared by the whole process and ClearPrefs does not touch it, so it is set
    // back to its defaults here for the tests that follow.
    OptimizerGlobalTuning() = OptimizerTuning{};
}

} // namespace
