// The light-source and observer choosers on the combo boxes of the controls'
// test dialog, with the per-user light-source folders in a scratch data home.
#include "tests/ui/UiTestSupport.h"

#include "colordata/DataSet/DataSet.h"
#include "foundation/Files/Shortcuts.h"
#include "foundation/System/SysUtils.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Choosers/LightSourceChooser.h"
#include "ui/Windows/UiHooks.h"

#include <QComboBox>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Drives the two choosers through their public calls and checks the item texts, the selected item
// number and the returned status. A test that lists light sources first points XDG_DATA_HOME at a
// scratch folder, then opens the dialog, then attaches the chooser, whose fill reads the folders.
// Helpers write small measurement files into that folder, so the expected list can be built from
// the fixed built-in names plus what the test added. Item numbers count from 1 and include
// separators. Locals are destroyed in reverse order, so the chooser goes before the dialog closes,
// and the folder is removed last.
enum : int16_t { kLightSource = 12, kObserver = 13 };

// A scratch $XDG_DATA_HOME for the test's lifetime.
struct DataHome {
    std::string home;
    std::string previous;
    // Tells an unset variable from one set to nothing, so that the destructor can put back exactly
    // the state it found.
    bool hadPrevious = false;
    DataHome()
    {
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/vt-datahome-XXXXXX";
        home = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            // Copied before setenv runs, since getenv's pointer may not outlive a change to the
            // same variable.
            previous = old;
            hadPrevious = true;
        }
        setenv("XDG_DATA_HOME", home.c_str(), 1);
    }
    ~DataHome()
    {
        if (hadPrevious)
            setenv("XDG_DATA_HOME", previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // Shortcuts in here are symbolic links; remove_all deletes the links themselves and does
        // not follow them to their targets.
        std::filesystem::remove_all(home);
    }
    // The path of one of the per-user folders, by its index in kLightSourceFolders. It creates
    // nothing: tests rely on a folder being absent until they or the chooser make it.
    std::string LightSources(int which = 0) const
    {
        return home + "/Kelo/" + SysGetProductName() + "/" + kLightSourceFolders[which];
    }
};

// A light-source file: emission spectra, one row per name, each flat at
// its level.
std::string EmissionText(const std::vector<std::pair<std::string, double>>& rows, bool emission = true)
{
    std::string text = emission ? "ILLUMINATION_NAME\t\"Emission\"\r\n" : "";
    text += "BEGIN_DATA_FORMAT\r\nSampleID SAMPLE_NAME";
    // One column per 10 nm from 380 to 730, which makes 36. The rows below write kSpectrumBands
    // values, so the two counts must agree or the rows would not fit the format line.
    for (int nm = 380; nm <= 730; nm += 10) text += " SPECTRAL_NM_" + std::to_string(nm);
    text += "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
    int id = 1;
    for (const auto& [name, level] : rows) {
        // Fields are separated by blanks, so a name must not contain one. An underscore stands in
        // for it: the tests write Booth_D50 and find "Booth D50" in the list.
        text += std::to_string(id++) + " " + name;
        for (int band = 0; band < kSpectrumBands; ++band) text += " " + std::to_string(level);
        text += "\r\n";
    }
    return text + "END_DATA\r\n";
}

// A measurement file of colours only: no light source.
std::string LabText()
{
    return "BEGIN_DATA_FORMAT\r\nSampleID SAMPLE_NAME LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\n"
           "BEGIN_DATA\r\n1 Ink 50 10 -10\r\nEND_DATA\r\n";
}

// Makes the parent folders first, because ofstream creates none. Binary mode keeps the line ends
// as given, and the temporary stream is closed at the end of its statement, so the file is
// complete on return.
void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A spectrum with the same value in every band. Two of them are equal exactly when their levels
// are, which lets a test choose between a known and a new light source by one number.
Spectrum Flat(double level)
{
    Spectrum spectrum;
    spectrum.fill(level);
    return spectrum;
}

// Keeps the host dialog open for the test's scope. Declare it before the chooser that attaches to
// it. The destructor runs the events that closing left pending while the dialog object still
// exists.
struct ChooserDialog {
    RecordingDialog dialog{902};
    ChooserDialog() { EXPECT_EQ(dialog.Create(0, nullptr, 0), kStatusOk); }
    ~ChooserDialog()
    {
        dialog.Close();
        ProcessEvents();
    }
};

// Reads the list back as text, entry 1 first. A text that starts with a dash is cut to "-", so
// expectations need not know how long a separator is; a light source must therefore not have such
// a name here.
std::vector<std::string> Items(TChooser& chooser)
{
    std::vector<std::string> items;
    char text[256];
    for (int32_t entry = 1; entry <= chooser.Count(); ++entry) {
        chooser.GetItemText(entry, text, sizeof text);
        items.push_back(text[0] == '-' ? "-" : text);
    }
    return items;
}

// In list order, which the tests rely on for item numbers: D50 is 1, F7 is 6 and A is 8. Whatever
// a test adds starts at item 9.
const std::vector<std::string> kBuiltIns = {
    "D50", "D65", "C (6774K)", "Cool White Fluorescent F2 (CWF)", "Narrow Band Fluorescent F11 (TL84)",
    "Fluorescent F7 (6500K)", "Fluorescent F8 (5000K)", "Incandescent Illuminant A (2856K)",
};

} // namespace

// Also checks selecting by spectrum and by name, and what an empty selection gives.
TEST(LightSourceChooser, FreshListHoldsTheBuiltInsAndSelectsD50)
{
    DataHome home;
    ChooserDialog open;
    TIlluminationChooser chooser;
    ASSERT_EQ(chooser.Attach(&open.dialog, kLightSource), kStatusOk);
    EXPECT_EQ(Items(chooser), kBuiltIns);
    EXPECT_EQ(chooser.GetSelection(), 1);
    Spectrum spectrum{};
    char name[64];
    ASSERT_EQ(chooser.GetSelectedSpectrumAndName(&spectrum, name, sizeof name), kStatusOk);
    EXPECT_STREQ(name, "D50");
    EXPECT_EQ(spectrum, kIlluminantD50);
    // Each built-in carries its own spectrum.
    const Spectrum* spectra[] = {&kIlluminantD50, &kIlluminantD65, &kIlluminantC,  &kIlluminantF2,
                                 &kIlluminantF11, &kIlluminantF7,  &kIlluminantF8, &kIlluminantA};
    // Entries count from 1 but the array from 0, hence the entry - 1. The order of the array must
    // follow kBuiltIns.
    for (int32_t entry = 1; entry <= 8; ++entry) {
        EXPECT_EQ(chooser.SelectBySpectrum(spectra[entry - 1]), kStatusOk);
        EXPECT_EQ(chooser.GetSelection(), entry);
    }
    EXPECT_EQ(chooser.SelectByName("Fluorescent F7 (6500K)"), kStatusOk);
    EXPECT_EQ(chooser.GetSelection(), 6);
    // The whole name has to match; a part of it finds nothing.
    EXPECT_EQ(chooser.SelectByName("F7"), kStatusCancelled);
    // Item 0 means no selection, which is reported as an illegal argument, unlike a separator or
    // "Open...", which give kStatusCancelled.
    chooser.SetSelection(0);
    EXPECT_EQ(chooser.GetSelectedSpectrum(&spectrum), kStatusIllegalArgument);
}

TEST(LightSourceChooser, AddingFindsEqualEntriesAndNumbersOthers)
{
    DataHome home;
    ChooserDialog open;
    TIlluminationChooser chooser;
    ASSERT_EQ(chooser.Attach(&open.dialog, kLightSource), kStatusOk);
    int32_t number = 0;
    // Name and spectrum both match a built-in, so its number comes back and the list stays at
    // eight.
    EXPECT_EQ(chooser.AddLightSource("D65", &kIlluminantD65, &number), kStatusOk);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(chooser.EntryCount(), 8);
    const Spectrum other = Flat(50.0);
    // The name is taken by another spectrum, so the entry is added under a numbered name. It is
    // item 9 in the list but Entry(8), since Entry counts from 0.
    EXPECT_EQ(chooser.AddLightSource("D65", &other, &number), kStatusOk);
    EXPECT_EQ(number, 9);
    EXPECT_EQ(*chooser.Entry(8).name, "D65 - 1");
    // The same request again finds the entry that was renamed to "D65 - 1" and does not make a
    // "D65 - 2".
    EXPECT_EQ(chooser.AddLightSource("D65", &other, &number), kStatusOk);
    EXPECT_EQ(number, 9);
    const Spectrum third = Flat(60.0);
    EXPECT_EQ(chooser.AddLightSource("D65", &third, &number), kStatusOk);
    EXPECT_EQ(*chooser.Entry(9).name, "D65 - 2");

    // At most 100 entries.
    for (int32_t i = chooser.EntryCount(); i < kLightSourceEntryLimit; ++i) {
        // Ten entries exist at the start, so the levels run from 110 to 199. They differ from one
        // another and from the 50 and 60 above, so no call ends in finding an equal entry.
        const Spectrum level = Flat(100.0 + i);
        ASSERT_EQ(chooser.AddLightSource(("L" + std::to_string(i)).c_str(), &level, nullptr), kStatusOk);
    }
    const Spectrum last = Flat(999.0);
    EXPECT_EQ(chooser.AddLightSource("one too many", &last, &number), kStatusChartPatchCount);
    EXPECT_EQ(chooser.EntryCount(), kLightSourceEntryLimit);
}

// The constructor's true adds "Open..." to the list. Names from several files and folders are
// merged into one sorted block after it.
TEST(LightSourceChooser, FolderEntriesFollowSorted)
{
    DataHome home;
    WriteFile(home.LightSources() + "/lamps.txt", EmissionText({{"Zulu", 30.0}, {"Alpha", 40.0}}));
    WriteFile(home.LightSources() + "/more.txt", EmissionText({{"Mike", 50.0}}));
    // Spectra without the emission mark are light sources too (the file
    // lies among them); colours only, not readable, a dangling shortcut:
    // all passed over.
    WriteFile(home.LightSources() + "/unmarked.txt", EmissionText({{"Paper", 0.9}}, false));
    WriteFile(home.LightSources() + "/colours.txt", LabText());
    WriteFile(home.LightSources() + "/garbage.txt", "no measurement text");
    ASSERT_EQ(symlink((home.home + "/gone.txt").c_str(), (home.LightSources() + "/gone.txt.LNK").c_str()), 0);
    // A shortcut to a file elsewhere is followed.
    WriteFile(home.home + "/elsewhere/far.txt", EmissionText({{"Bravo", 60.0}}));
    // symlink does not create folders, so this one must exist first.
    std::filesystem::create_directories(home.LightSources(2));
    ASSERT_EQ(symlink((home.home + "/elsewhere/far.txt").c_str(), (home.LightSources(2) + "/far.txt.LNK").c_str()),
              0);

    ChooserDialog open;
    TIlluminationChooser chooser(true);
    ASSERT_EQ(chooser.Attach(&open.dialog, kLightSource), kStatusOk);
    std::vector<std::string> expected = kBuiltIns;
    // Items 9 to 11 are the separator, "Open..." and a second separator; the sorted names take 12
    // to 16, whichever file they came from.
    for (const char* item : {"-", "Open...", "-", "Alpha", "Bravo", "Mike", "Paper", "Zulu"}) expected.push_back(item);
    EXPECT_EQ(Items(chooser), expected);
    EXPECT_EQ(chooser.GetSelection(), 1);
    chooser.SetSelection(10);
    EXPECT_TRUE(chooser.IsOpenEntrySelected());
    Spectrum spectrum{};
    EXPECT_EQ(chooser.GetSelectedSpectrum(&spectrum), kStatusCancelled);
    // A separator gives the same status as "Open...", so IsOpenEntrySelected is what tells the two
    // apart.
    chooser.SetSelection(9);
    EXPECT_EQ(chooser.GetSelectedSpectrum(&spectrum), kStatusCancelled);
    EXPECT_FALSE(chooser.IsOpenEntrySelected());
    ASSERT_EQ(chooser.SelectByName("Mike"), kStatusOk);
    ASSERT_EQ(chooser.GetSelectedSpectrum(&spectrum), kStatusOk);
    EXPECT_EQ(spectrum, Flat(50.0));

    // With a file dialog but nothing in the folders, the list ends at "Open...".
    std::filesystem::remove_all(home.home + "/Kelo");
    // Reads the folders again, so the entries whose files are gone leave the list.
    chooser.FitDropDown();
    // Keeps the eight built-ins, one separator and "Open..."; the second separator goes with the
    // names it set apart.
    expected.resize(10);
    EXPECT_EQ(Items(chooser), expected);
}

// colord's illuminants in a light-source folder: CIE A (columns SPEC_300000
// ... at 1 nm, placed by the header's grid) and CIE D93 (relative power up
// to 1.556, no emission mark) are both listed, A with the CIE's A, each by
// its file's name (their one patch has no name of its own).
TEST(LightSourceChooser, ColordIlluminantsInAFolderAreListed)
{
    const std::string colord = "/usr/share/colord/illuminant/";
    if (!std::filesystem::exists(colord + "CIE-A.sp")) GTEST_SKIP() << "colord-data is not installed";
    DataHome home;
    std::filesystem::create_directories(home.LightSources());
    std::filesystem::copy_file(colord + "CIE-A.sp", home.LightSources() + "/CIE-A.sp");
    std::filesystem::copy_file(colord + "CIE-D93.sp", home.LightSources() + "/CIE-D93.sp");
    ChooserDialog open;
    TIlluminationChooser chooser(true);
    ASSERT_EQ(chooser.Attach(&open.dialog, kLightSource), kStatusOk);
    const std::vector<std::string> items = Items(chooser);
    // Five more than the built-ins: separator, "Open...", separator and the two files. An
    // assertion, because the next line steps back two items from the end.
    ASSERT_EQ(items.size(), kBuiltIns.size() + 5) << items.back();
    EXPECT_EQ(std::vector<std::string>(items.end() - 2, items.end()), (std::vector<std::string>{"CIE-A", "CIE-D93"}));
    // 8 + 4 = 12, the first item after the second separator, which is CIE-A.
    chooser.SetSelection(int32_t(kBuiltIns.size()) + 4);
    Spectrum a{};
    ASSERT_EQ(chooser.GetSelectedSpectrum(&a), kStatusOk);
    // Band 18 is 380 + 180 = 560 nm. Both curves are scaled to agree there, so only their shape is
    // compared, within 0.2 percent of the reference value.
    for (int band = 0; band < kSpectrumBands; ++band)
        EXPECT_NEAR(a[size_t(band)] * kIlluminantA[18] / a[18], kIlluminantA[size_t(band)],
                    2e-3 * kIlluminantA[size_t(band)])
            << 380 + 10 * band << " nm";
}

TEST(LightSourceChooser, OpenedFileIsAddedAndRemembered)
{
    DataHome home;
    const std::string file = home.home + "/picked/booth.txt";
    WriteFile(file, EmissionText({{"Booth_D50", 70.0}, {"Booth_A", 80.0}}));
    ChooserDialog open;
    TIlluminationChooser chooser(true);
    ASSERT_EQ(chooser.Attach(&open.dialog, kLightSource), kStatusOk);

    // Static because the hook below captures nothing and could not reach an ordinary local. Its
    // value outlives a run of the test, so it is assigned separately.
    static std::string chosen;
    chosen = file;
    // Answers in place of a real file dialog: it gives the chosen path, or reports a cancel when
    // the path is empty. The earlier hook is put back at the end of the test.
    UiFileDialogHook previous = UiSetFileDialogHook([](const UiFileDialogRequest&, UiFileDialogAnswer* answer) {
        answer->path = chosen;
        return !chosen.empty();
    });
    ASSERT_EQ(chooser.OpenFile(nullptr), kStatusOk);
    std::vector<std::string> expected = kBuiltIns;
    // Freshly added entries stand in the file's order, and the first of them, item 12, is
    // selected. The refill further down sorts them, which puts Booth A first.
    for (const char* item : {"-", "Open...", "-", "Booth D50", "Booth A"}) expected.push_back(item);
    EXPECT_EQ(Items(chooser), expected);
    EXPECT_EQ(chooser.GetSelection(), 12);
    // With no light-source folder yet, the shortcut goes to the last one.
    char target[1024];
    ASSERT_EQ(ShellLinkResolve((home.LightSources(4) + "/booth.txt.LNK").c_str(), target, nullptr), kStatusOk);
    EXPECT_EQ(target, file);
    // So the next fill lists the file's light sources.
    chooser.FitDropDown();
    expected = kBuiltIns;
    for (const char* item : {"-", "Open...", "-", "Booth A", "Booth D50"}) expected.push_back(item);
    EXPECT_EQ(Items(chooser), expected);

    // The same file again adds nothing new; a file without spectra gives
    // 20704 and goes back to the first entry.
    EXPECT_EQ(chooser.AddFromFile(file.c_str()), kStatusOk);
    // Eight built-ins, three items for "Open..." and its separators, and the two booths.
    EXPECT_EQ(chooser.Count(), 13);
    // Once one exists, the first existing folder takes the shortcuts.
    std::filesystem::create_directories(home.LightSources(1));
    EXPECT_EQ(chooser.StoreLightSourceFile(file.c_str()), kStatusOk);
    EXPECT_EQ(ShellLinkResolve((home.LightSources(1) + "/booth.txt.LNK").c_str(), target, nullptr), kStatusOk);
    const std::string colours = home.home + "/picked/colours.txt";
    WriteFile(colours, LabText());
    // Moves the selection off item 1, so that the return to it after the failure can be seen.
    chooser.SetSelection(5);
    EXPECT_EQ(chooser.AddFromFile(colours.c_str()), kStatusIllegalColorType);
    EXPECT_EQ(chooser.GetSelection(), 1);
    // A light-source file without the emission mark is taken as emission:
    // chosen as illumination, it is one.
    const std::string unmarked = home.home + "/picked/lamp.txt";
    WriteFile(unmarked, EmissionText({{"Lamp", 42.0}}, false));
    EXPECT_EQ(chooser.AddFromFile(unmarked.c_str()), kStatusOk);
    ASSERT_EQ(chooser.SelectByName("Lamp"), kStatusOk);
    Spectrum lamp{};
    ASSERT_EQ(chooser.GetSelectedSpectrum(&lamp), kStatusOk);
    EXPECT_EQ(lamp, Flat(42.0));
    // A cancelled dialog leaves "Open..." for the first entry.
    chosen.clear();
    chooser.SetSelection(10);
    EXPECT_EQ(chooser.OpenFile(nullptr), kStatusCancelled);
    EXPECT_EQ(chooser.GetSelection(), 1);
    UiSetFileDialogHook(previous);
}

TEST(LightSourceChooser, DataSetsSelectAndAdd)
{
    DataHome home;
    ChooserDialog open;
    TIlluminationChooser chooser;
    ASSERT_EQ(chooser.Attach(&open.dialog, kLightSource), kStatusOk);
    ColorDataSet* lab = DataSetCreate(kColorLab, 1, 0);
    // Starts as true to show that the failing call itself sets it to false.
    bool added = true;
    EXPECT_EQ(chooser.AddFromDataSet(lab, &added), kStatusIllegalColorType);
    EXPECT_FALSE(added);

    ColorDataSet* set = DataSetCreate(kColorSpkt, 2, 0);
    const Spectrum first = Flat(11.0), second = Flat(12.0);
    DataSetSetValues(set, 0, first.data());
    DataSetSetValues(set, 1, second.data());
    DataSetSetPatchName(set, 0, "Lamp 1");
    DataSetSetPatchName(set, 1, "Lamp 2");
    ASSERT_EQ(chooser.AddFromDataSet(set, &added), kStatusOk);
    EXPECT_TRUE(added);
    std::vector<std::string> expected = kBuiltIns;
    // This chooser has no "Open...", so one separator at item 9 precedes the lamps at 10 and 11.
    // The first one added gets selected.
    for (const char* item : {"-", "Lamp 1", "Lamp 2"}) expected.push_back(item);
    EXPECT_EQ(Items(chooser), expected);
    EXPECT_EQ(chooser.GetSelection(), 10);
    // Nothing new: no separator, the first entry.
    ASSERT_EQ(chooser.AddFromDataSet(set, &added), kStatusOk);
    EXPECT_FALSE(added);
    // Still 8 + 1 + 2: both patches were found by name and spectrum.
    EXPECT_EQ(chooser.Count(), 11);
    EXPECT_EQ(chooser.GetSelection(), 1);

    // The set's illumination name picks the entry.
    DataSetSetAttribute(set, "ILLUMINATION_NAME", "Lamp 2");
    EXPECT_EQ(chooser.SelectFromDataSet(set), kStatusOk);
    EXPECT_EQ(chooser.GetSelection(), 11);
    DataSetSetAttribute(set, "ILLUMINATION_NAME", "");
    EXPECT_EQ(chooser.SelectFromDataSet(set), kStatusOk);
    EXPECT_EQ(chooser.GetSelection(), 11);

    // "Emission" resets the list to the one equal-energy entry.
    DataSetSetAttribute(set, "ILLUMINATION_NAME", "Emission");
    EXPECT_EQ(chooser.SelectFromDataSet(set), kStatusOk);
    // The built-ins and the lamps are gone, so item numbers from before no longer hold.
    EXPECT_EQ(Items(chooser), std::vector<std::string>{"Emission"});
    Spectrum spectrum{};
    ASSERT_EQ(chooser.GetSelectedSpectrum(&spectrum), kStatusOk);
    EXPECT_EQ(spectrum, kIlluminantE);

    // Too many patches for the list.
    ColorDataSet* many = DataSetCreate(kColorSpkt, 100, 0);
    EXPECT_EQ(chooser.AddFromDataSet(many, &added), kStatusChartPatchCount);
    DataSetFree(many);
    DataSetFree(set);
    DataSetFree(lab);
}

// Needs no scratch data home, as the list is just the two angles. The first is the fallback for a
// text or an observer that matches neither.
TEST(LightSourceChooser, ObserverAngles)
{
    ChooserDialog open;
    TObserverAngleChooser chooser;
    ASSERT_EQ(chooser.Attach(&open.dialog, kObserver), kStatusOk);
    EXPECT_EQ(Items(chooser), (std::vector<std::string>{"2°", "10°"}));
    EXPECT_EQ(chooser.GetSelection(), 1);
    // Compares addresses: the chooser hands out the shared constant itself.
    EXPECT_EQ(chooser.GetObserver(), &kObserver2Degree);
    struct Case {
        const char* text;
        int32_t item;
        const char* back;
    } cases[] = {{"10", 2, "10"}, {"2", 1, "2"}, {"10°", 1, "2"}, {"", 1, "2"}};
    for (const Case& c : cases) {
        EXPECT_EQ(chooser.SelectByText(c.text), kStatusOk);
        EXPECT_EQ(chooser.GetSelection(), c.item) << c.text;
        EXPECT_STREQ(chooser.GetText(), c.back);
    }
    EXPECT_EQ(chooser.SelectByText(nullptr), kStatusIllegalArgument);
    EXPECT_EQ(chooser.SelectObserver(&kObserver10Degree), kStatusOk);
    EXPECT_EQ(chooser.GetObserver(), &kObserver10Degree);
    // Takes its z from another observer, so it equals neither entry. Item 2 is selected
    // beforehand, which makes the fall to item 1 visible.
    const SpectralObserver copy{kObserver10Degree.x, kObserver10Degree.y, kObserverEstevez.z};
    EXPECT_EQ(chooser.SelectObserver(&copy), kStatusOk);
    EXPECT_EQ(chooser.GetSelection(), 1);
    EXPECT_EQ(chooser.SelectObserver(nullptr), kStatusIllegalArgument);

    ColorDataSet* set = DataSetCreate(kColorLab, 1, 0);
    chooser.SetSelection(2);
    // The set has no OBSERVER_ANGLE yet, so the selection stays where it was.
    EXPECT_EQ(chooser.SelectFromDataSet(set), kStatusOk);
    EXPECT_EQ(chooser.GetSelection(), 2);
    DataSetSetAttribute(set, "OBSERVER_ANGLE", "2");
    EXPECT_EQ(chooser.SelectFromDataSet(set), kStatusOk);
    EXPECT_EQ(chooser.GetSelection(), 1);
    DataSetFree(set);
}
