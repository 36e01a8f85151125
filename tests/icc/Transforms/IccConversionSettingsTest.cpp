// Conversion settings: their list form and its defaults, the engine kind
// from engine and quality, and the matches and transforms made from them.
#include "colordata/Documents/DocumentServices.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Transforms/IccConversionSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Checks conversion settings from three sides: as a struct that is reset, written to a property
// list and read back; as numbers that pick an engine kind or an intent; and as the input from
// which matches and transforms are built. The tests that need settings start from Initialised(),
// set a few slots by hand and pass the struct to the call under test. Slots run from source to
// destination, and a slot takes part in a chain only when its valid flag is set. Tests that open
// real profiles skip themselves when those are not installed.
const std::string kSettingsIcc = "/usr/share/color/icc/";
const std::string kSettingsCmyk = kSettingsIcc + "ghostscript/default_cmyk.icc";
const std::string kSettingsSrgb = kSettingsIcc + "sRGB.icc";

bool SettingsExists(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) std::fclose(file);
    return file != nullptr;
}

// The deleter lets a list be released even when a failed ASSERT leaves the test early.
struct ListFree {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
using SettingsList = std::unique_ptr<PropertyList, ListFree>;

// The braces matter: IccInitConversionSettings leaves the paths as they are, so the value
// initialisation is what makes them empty here.
IccConversionSettings Initialised()
{
    IccConversionSettings settings{};
    IccInitConversionSettings(&settings, 0, 0);
    return settings;
}

} // namespace

TEST(IccConversionSettings, InitialisationKeepsThePaths)
{
    IccConversionSettings settings{};
    // Every value set here differs from what initialisation gives, so the checks below tell a
    // reset field from an untouched one.
    PathSet(&settings.profiles[0], "/kept.icc");
    settings.valid[1] = 1;
    settings.intents[4] = 3;
    settings.engine = 6;
    IccInitConversionSettings(&settings, kColorGray, kColorCMYK);
    EXPECT_STREQ(settings.profiles[0].Path(), "/kept.icc");
    for (int slot = 0; slot < kIccSettingsSlots; ++slot) {
        EXPECT_EQ(settings.valid[slot], 0);
        EXPECT_EQ(settings.intents[slot], 0);
    }
    EXPECT_EQ(settings.quality, 1);
    EXPECT_EQ(settings.engine, 1);
    EXPECT_EQ(settings.dataFormat, 1);
    EXPECT_EQ(settings.sourceOverride, 0u);
    EXPECT_EQ(settings.documentSource, kColorGray);
    EXPECT_EQ(settings.documentDest, kColorCMYK);
}

TEST(IccConversionSettings, ListRoundTripAndDefaults)
{
    IccConversionSettings written = Initialised();
    PathSet(&written.profiles[0], "/a/source.icc");
    PathSet(&written.profiles[2], "/a/dest.icc");
    written.valid[0] = written.valid[2] = 1;
    written.intents[0] = 4;
    written.intents[1] = 2;
    written.intents[2] = 3;  // not stored
    written.quality = 0;
    written.engine = 6;
    written.dataFormat = 0;
    SettingsList list(PListCreate());
    ASSERT_EQ(IccWriteConversionSettings(&written, list.get()), kStatusOk);
    // Intent 2 was set to 3 above, yet its key must be absent. Asking with the default -7 shows
    // this, since -7 comes back only when no such integer is stored.
    EXPECT_EQ(PListGetList(list.get(), "Rendering2"), nullptr);
    EXPECT_EQ(PListGetInt(list.get(), "Rendering2", -7), -7);

    IccConversionSettings read = Initialised();
    ASSERT_EQ(IccReadConversionSettings(&read, list.get()), kStatusOk);
    EXPECT_STREQ(read.profiles[0].Path(), "/a/source.icc");
    EXPECT_STREQ(read.profiles[1].Path(), "");
    EXPECT_STREQ(read.profiles[2].Path(), "/a/dest.icc");
    EXPECT_EQ(read.valid[0], 1);
    EXPECT_EQ(read.valid[1], 0);
    EXPECT_EQ(read.valid[2], 1);
    EXPECT_EQ(read.intents[0], 4);
    EXPECT_EQ(read.intents[1], 2);
    EXPECT_EQ(read.intents[2], 0);
    EXPECT_EQ(read.quality, 0);
    EXPECT_EQ(read.engine, 6);
    EXPECT_EQ(read.dataFormat, 0);

    // An empty list gives the defaults; a missing "ValidN" keeps the flag.
    IccConversionSettings fromEmpty = read;
    // The copy starts with quality 0, engine 6, data format 0 and intent 4, so the defaults found
    // afterwards must come from the read and are not leftovers. The valid flags 1, 0, 1 carry over
    // instead.
    SettingsList empty(PListCreate());
    ASSERT_EQ(IccReadConversionSettings(&fromEmpty, empty.get()), kStatusOk);
    EXPECT_EQ(fromEmpty.intents[0], 0);
    EXPECT_EQ(fromEmpty.quality, 1);
    EXPECT_EQ(fromEmpty.engine, 1);
    EXPECT_EQ(fromEmpty.dataFormat, 1);
    EXPECT_STREQ(fromEmpty.profiles[0].Path(), "");
    EXPECT_EQ(fromEmpty.valid[0], 1);
    EXPECT_EQ(fromEmpty.valid[1], 0);
    EXPECT_EQ(fromEmpty.valid[2], 1);

    EXPECT_EQ(IccWriteConversionSettings(nullptr, list.get()), kStatusIllegalArgument);
    EXPECT_EQ(IccReadConversionSettings(&read, nullptr), kStatusIllegalArgument);
}

TEST(IccConversionSettings, AStoredPathTooLongForItsSlotLeavesTheSlot)
{
    IccConversionSettings settings = Initialised();
    PathSet(&settings.profiles[1], "/before.icc");
    SettingsList list(PListCreate());
    PListSetString(list.get(), "Profile0", "/first.icc");
    // The slash and 1023 letters make 1024 characters, 1025 bytes with the terminating zero. The
    // bad path sits in the middle slot so that Profile2 shows whether reading goes on after it.
    PListSetString(list.get(), "Profile1", ("/" + std::string(1023, 'p')).c_str());
    PListSetString(list.get(), "Profile2", "/last.icc");
    PListSetBool(list.get(), "Valid1", true);
    PListSetInt(list.get(), "Engine", 3);
    EXPECT_EQ(IccReadConversionSettings(&settings, list.get()), kStatusBufferTooSmall);
    EXPECT_STREQ(settings.profiles[1].Path(), "/before.icc");
    // The other keys are read all the same.
    EXPECT_STREQ(settings.profiles[0].Path(), "/first.icc");
    EXPECT_STREQ(settings.profiles[2].Path(), "/last.icc");
    // The flag is taken from the list although the path was refused, so after this error slot 1 is
    // marked valid while still holding its earlier path.
    EXPECT_EQ(settings.valid[1], 1);
    EXPECT_EQ(settings.engine, 3);
}

TEST(IccConversionSettings, EngineKindAndChooserIntent)
{
    const struct {
        int32_t engine, quality;
        // Quality changes the kind only for engines 1 and 6: engine 1 gives 4 at quality 1 and 1
        // at quality 0, engine 6 gives 7 and 6. Engines 3 and 4 give their own number either way.
        IccEngineKind kind;
    } kinds[] = {{1, 1, 4}, {1, 0, 1}, {3, 1, 3}, {3, 0, 3}, {6, 1, 7}, {6, 0, 6}, {4, 1, 4}, {4, 0, 4}};
    for (const auto& k : kinds) {
        IccConversionSettings settings = Initialised();
        settings.engine = k.engine;
        settings.quality = k.quality;
        EXPECT_EQ(IccKindFromSettings(&settings), k.kind) << k.engine << "/" << k.quality;
    }
    // Items 1..5 are intents 0..4.
    const struct {
        int32_t item;
        // The intent is the item less one, so item 3 gives 2. Items outside 1..5, here -1, 0 and
        // 6, fall back to intent 0.
        int16_t intent;
    } chooser[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 0}};
    for (const auto& c : chooser) EXPECT_EQ(IccIntentFromChooser(c.item), c.intent) << c.item;
}

TEST(IccConversionSettings, MatchesAndTransformsFromTheValidSlots)
{
    if (!SettingsExists(kSettingsCmyk) || !SettingsExists(kSettingsSrgb)) GTEST_SKIP() << "sRGB.icc or libgs-common is not installed";
    IccConversionSettings settings = Initialised();
    PathSet(&settings.profiles[0], kSettingsSrgb);
    PathSet(&settings.profiles[1], "/no/such/proof.icc");  // not valid: never opened
    PathSet(&settings.profiles[2], kSettingsCmyk);
    settings.valid[0] = settings.valid[2] = 1;

    IccMatch* match = nullptr;
    ASSERT_EQ(IccOpenConversionMatch(&settings, &match), kStatusOk);
    ASSERT_NE(match, nullptr);
    // The ends of the match come from the first and last valid slots, 0 and 2; the slot between
    // them is passed over.
    EXPECT_EQ(IccGetMatchSourceSpace(match), kColorRGB);
    EXPECT_EQ(IccGetMatchDestSpace(match), kColorCMYK);
    IccFreeMatch(match);

    const struct {
        int32_t engine, quality;
        IccEngineKind kind;
    } cases[] = {{1, 1, kIccEngineMatch}, {1, 0, kIccEnginePrecalc}, {3, 1, kIccEngineSystem}, {3, 0, kIccEngineSystem}};
    for (const auto& c : cases) {
        settings.engine = c.engine;
        settings.quality = c.quality;
        IccTrafo* trafo = nullptr;
        // An ASSERT, because the next line reads through the pointer.
        ASSERT_EQ(IccNewTrafoFromSettings(&settings, &trafo), kStatusOk) << c.engine << "/" << c.quality;
        EXPECT_EQ(trafo->kind, c.kind);
        EXPECT_EQ(IccGetTrafoSourceSpace(trafo), kColorRGB);
        EXPECT_EQ(IccGetTrafoDestSpace(trafo), kColorCMYK);
        IccFreeTrafo(trafo);
    }

    // A valid slot whose profile is missing fails, and nothing is handed out.
    settings.valid[1] = 1;
    // A non-null start value, never dereferenced, makes the null check below meaningful: the
    // pointer can be null afterwards only if the failing call cleared it.
    match = reinterpret_cast<IccMatch*>(&settings);
    EXPECT_NE(IccOpenConversionMatch(&settings, &match), kStatusOk);
    EXPECT_EQ(match, nullptr);
    IccTrafo* trafo = reinterpret_cast<IccTrafo*>(&settings);
    EXPECT_NE(IccNewTrafoFromSettings(&settings, &trafo), kStatusOk);
    EXPECT_EQ(trafo, nullptr);
    // No valid slot at all.
    IccConversionSettings none = Initialised();
    EXPECT_EQ(IccNewTrafoFromSettings(&none, &trafo), kStatusIllegalArgument);
}

// The profile comes from the file dialog; its status (cancel) ends the call.
TEST(IccConversionSettings, ChooseProfileMatchAsksForOneProfile)
{
    if (!SettingsExists(kSettingsCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    // The dialog lambda captures nothing, so it can reach the answer only because this is static.
    static std::string answer;
    DocumentSetFileDialog([](FileSpec* path, const char*, int32_t, const int32_t*, int32_t*, int32_t save) {
        // An empty answer plays the user cancelling. A save dialog is refused too, so the call
        // succeeds only if it asks to open a file. The braces give both returns the same type,
        // which the lambda's deduced return type requires.
        if (save != 0 || answer.empty()) return StatusCode{kStatusCancelled};
        return PathSet(path, answer);
    });
    IccMatch* match = reinterpret_cast<IccMatch*>(&match);
    // Being static, the answer would still hold the path from an earlier round when the test is
    // repeated in one process.
    answer.clear();
    EXPECT_EQ(IccChooseProfileMatch(kColorCMYK, kColorLab, 0, 1, &match), kStatusCancelled);
    EXPECT_EQ(match, nullptr);
    answer = kSettingsCmyk;
    ASSERT_EQ(IccChooseProfileMatch(kColorCMYK, kColorLab, 0, 1, &match), kStatusOk);
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(IccGetMatchSourceSpace(match), kColorCMYK);
    EXPECT_EQ(IccGetMatchDestSpace(match), kColorLab);
    IccFreeMatch(match);
    // The dialog hook outlives this test, so it is taken out again before other tests run.
    DocumentSetFileDialog(nullptr);
}
