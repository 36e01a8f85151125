// Separation settings beyond the core: the built-in presets, reading the
// fields back, the display name, the "Separation" property list (also as
// text under a decimal-comma locale), the CMYK reduction and the channel
// display colours.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "tests/colorimetry/SepTestSupport.h"
#include "colorimetry/Separation/SepSettings.h"

namespace {

struct SepListDeleter {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
using List = std::unique_ptr<PropertyList, SepListDeleter>;

std::string Name(const SepSettings* s, int32_t detail)
{
    char text[kSepNameSize];
    std::snprintf(text, sizeof text, "not emptied");
    SepGetSettingsName(s, text, detail);
    return text;
}

struct Fields {
    int16_t method;
    double StartK, WidthK, maxima[4];
};

Fields GetFields(const SepSettings* s)
{
    Fields f = {};
    EXPECT_EQ(SepGetSettings(s, &f.method, &f.StartK, &f.WidthK, f.maxima, nullptr, nullptr, nullptr), 0);
    return f;
}

// The list written as property-list text and read back from that text.
List ThroughText(const PropertyList* list)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    EXPECT_EQ(PListWriteToStream(list, stream), 0);
    std::fclose(stream);
    List back(PListCreate());
    EXPECT_EQ(PListReadFromMemory(back.get(), buffer, uint32_t(size)), 0) << buffer;
    std::free(buffer);
    return back;
}

// Settings read from the "Separation" list of a property-list text; null
// (with a failure recorded) when the text or the list does not read.
Settings ReadSettingsText(const char* text)
{
    List list(PListCreate());
    Settings s(SepNewSettings());
    if (PListReadFromMemory(list.get(), text, uint32_t(std::strlen(text))) != 0 ||
        SepReadSettings(s.get(), list.get()) != 0) {
        ADD_FAILURE() << "not read: " << text;
        return nullptr;
    }
    return s;
}

// LC_ALL set to a decimal-comma locale for the life of the object.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() : previous_(std::setlocale(LC_ALL, nullptr))
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
            if (std::setlocale(LC_ALL, name) != nullptr) {
                active_ = true;
                break;
            }
    }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

TEST(SepPresets, LoadAndFind)
{
    const struct {
        int16_t method;
        double StartK, maxima[4];
    } expected[kSepPresetCount] = {
        {kSepGCR2, 0, {90, 70, 65, 95}},    {kSepUCR, 60, {100, 100, 100, 100}},
        {kSepGCR4, 5, {60, 45, 40, 95}},    {kSepGCR4, 40, {55, 60, 45, 100}},
        {kSepGCR3, 40, {100, 100, 100, 100}}, {kSepGCR4, 0, {100, 100, 100, 85}},
        {kSepMaxK, 5, {100, 100, 100, 100}}, {kSepGCR2, 0, {40, 60, 60, 100}},
    };
    for (int16_t i = 0; i < kSepPresetCount; ++i) {
        SCOPED_TRACE(i);
        Settings s(SepNewSettings());
        ASSERT_EQ(SepLoadPreset(s.get(), i), 0);
        const Fields f = GetFields(s.get());
        EXPECT_EQ(f.method, expected[i].method);
        EXPECT_EQ(f.StartK, expected[i].StartK);
        EXPECT_EQ(f.WidthK, 1.0);
        double total = 0;
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(f.maxima[c], expected[i].maxima[c]);
            total += f.maxima[c];
        }
        // Loading runs the ink-limit analysis: only totals below 400 need it.
        EXPECT_EQ(s->inkLimit.analysed, total < 400 ? 1 : 0);
        EXPECT_EQ(SepFindPreset(s.get()), i);
    }

    // Preset 1 ("UCR", total 400) is never analysed, preset 0 (total 320) is.
    Settings s(SepNewSettings());
    SepLoadPreset(s.get(), 1);
    EXPECT_EQ(s->inkLimit.analysed, 0);
    SepLoadPreset(s.get(), 0);
    EXPECT_EQ(s->inkLimit.analysed, 1);

    // Bad indices: above 7 is an error, a negative index leaves all as it was.
    EXPECT_EQ(SepLoadPreset(s.get(), 8), kStatusIllegalArgument);
    EXPECT_EQ(SepLoadPreset(nullptr, 0), kStatusIllegalArgument);
    EXPECT_EQ(SepLoadPreset(s.get(), -1), 0);
    EXPECT_EQ(GetFields(s.get()).maxima[1], 70.0);
    EXPECT_EQ(SepFindPreset(nullptr), -1);
}

TEST(SepPresets, FindIgnoresBlackStartAndWidthButNotMethodOrMaxima)
{
    const struct {
        int16_t method;
        double StartK, WidthK, maxima[4];
        int16_t found;
    } cases[] = {
        {kSepGCR3, 10, 0.3, {100, 100, 100, 100}, 4},   // preset 4 with another start and width
        {kSepGCR3, 40, 1, {101, 101, 101, 101}, 4},     // squared differences sum to 4
        {kSepGCR3, 40, 1, {101, 101, 101, 99}, 4},
        {kSepGCR3, 40, 1, {101, 101, 102, 100}, -1},    // 1 + 1 + 4 = 6
        {kSepGCR3, 40, 1, {100, 100, 100, 97.7}, -1},   // 2.3^2 = 5.29
        {kSepGCR3, 40, 1, {100, 100, 100, 97.77}, 4},   // 2.23^2 = 4.97
        {kSepGCR1, 40, 1, {100, 100, 100, 100}, -1},    // no preset uses GCR1
        {kSepGCR4, 0, 1, {60, 45, 40, 95}, 2},          // the first GCR4 preset that is near
        {kSepGCR2, 0, 1, {40, 60, 60, 100}, 7},
    };
    for (const auto& c : cases) {
        Settings s = MakeSettings(c.method, c.StartK, c.WidthK, c.maxima[0], c.maxima[1], c.maxima[2], c.maxima[3]);
        EXPECT_EQ(SepFindPreset(s.get()), c.found) << c.method << " " << c.maxima[2] << " " << c.maxima[3];
    }
}

TEST(SepSettingsFields, EveryOutputIsOptional)
{
    Settings s = MakeSettings(kSepTriplexCYK, 12.5, 0.25, 80, 70, 60, 50);
    const Fields f = GetFields(s.get());
    EXPECT_EQ(f.method, kSepTriplexCYK);
    EXPECT_EQ(f.StartK, 12.5);
    EXPECT_EQ(f.WidthK, 0.25);
    EXPECT_EQ(f.maxima[0], 80.0);
    EXPECT_EQ(f.maxima[3], 50.0);

    double width = 0;
    int16_t n = 7;
    EXPECT_EQ(SepGetSettings(s.get(), nullptr, nullptr, &width, nullptr, &n, nullptr, nullptr), 0);
    EXPECT_EQ(width, 0.25);
    EXPECT_EQ(n, 0);  // no curve
    EXPECT_EQ(SepGetSettings(nullptr, nullptr, nullptr, &width, nullptr, &n, nullptr, nullptr),
              kStatusIllegalArgument);
}

TEST(SepSettingsName, MethodAndNumbers)
{
    Settings simple(SepNewSettings());
    EXPECT_EQ(Name(simple.get(), 0), "Simple-0-100-400");
    EXPECT_EQ(Name(simple.get(), 1), "Simple-0-100-100/100/100/100");

    const struct {
        int16_t method;
        double StartK, WidthK, maxima[4];
        const char *brief, *detailed;
    } cases[] = {
        {kSepNoK, 0, 1, {80, 70, 60, 90}, "NoK-210", "NoK-210"},
        {kSepGCR2, 0, 1, {90, 70, 65, 95}, "GCR2-0-100-320", "GCR2-0-100-90/70/65/95"},
        // Numbers are cut toward zero; the width is read with a half percent
        // added, so 0.5 gives 50 and 0.995 gives 99.
        {kSepMaxK, 5.9, 0.5, {99.9, 100, 100, 100}, "MaxK-5-50-399", "MaxK-5-50-99/100/100/100"},
        {kSepTriplexMYK, 0, 0.995, {100, 100, 100, 100}, "TriplexMYK-0-99-400", "TriplexMYK-0-99-100/100/100/100"},
        {kSepTest3, 0, 1, {0, 0, 0, 0}, "Test3-0-100-0", "Test3-0-100-0/0/0/0"},
        {20, 0, 1, {100, 100, 100, 100}, "Untitled-0-100-400", "Untitled-0-100-100/100/100/100"},
        {-1, 0, 1, {100, 100, 100, 100}, "Untitled-0-100-400", "Untitled-0-100-100/100/100/100"},
        // Numbers beyond the integer range are held at its ends.
        {kSepPS, 1e300, 1, {-1e300, 0, 0, 0}, "PS-2147483647-100--2147483648",
         "PS-2147483647-100--2147483648/0/0/0"},
    };
    for (const auto& c : cases) {
        Settings s = MakeSettings(c.method, c.StartK, c.WidthK, c.maxima[0], c.maxima[1], c.maxima[2], c.maxima[3]);
        EXPECT_EQ(Name(s.get(), 0), c.brief);
        EXPECT_EQ(Name(s.get(), 1), c.detailed);
    }
    EXPECT_EQ(Name(nullptr, 1), "");
}

TEST(SepSettingsStore, WrittenInOrderAndReadBack)
{
    Settings s = MakeSettings(kSepGCR4, 37.5, 0.8, 90.25, 70, 65, 95.125);
    List list(PListCreate());
    PListSetInt(list.get(), "Other", 1);
    ASSERT_EQ(SepWriteSettings(s.get(), list.get()), 0);
    const PropertyList* section = PListGetList(list.get(), "Separation");
    ASSERT_NE(section, nullptr);
    const char* keys[] = {"SepID", "StartK", "WidthK", "MaxC", "MaxM", "MaxY", "MaxK", "MaxCMYK"};
    ASSERT_EQ(section->count, 8);
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(PListGetNameAt(section, i), keys[i]);
    EXPECT_EQ(PListGetInt(section, "SepID", -1), kSepGCR4);
    EXPECT_EQ(PListGetReal(section, "MaxCMYK", 0), 90.25 + 70 + 65 + 95.125);

    // Writing again reuses the section.
    ASSERT_EQ(SepWriteSettings(s.get(), list.get()), 0);
    EXPECT_EQ(PListGetList(list.get(), "Separation"), section);
    EXPECT_EQ(section->count, 8);

    Settings back(SepNewSettings());
    ASSERT_EQ(SepReadSettings(back.get(), list.get()), 0);
    const Fields f = GetFields(back.get()), g = GetFields(s.get());
    EXPECT_EQ(f.method, g.method);
    EXPECT_EQ(f.StartK, g.StartK);
    EXPECT_EQ(f.WidthK, g.WidthK);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(f.maxima[c], g.maxima[c]);
    // Reading leaves the ink-limit analysis to the caller: the new record's
    // (a total of 400, none) stays although the values read would need one.
    EXPECT_EQ(back->inkLimit.analysed, 0);

    EXPECT_EQ(SepWriteSettings(nullptr, list.get()), kStatusCancelled);
    EXPECT_EQ(SepWriteSettings(s.get(), nullptr), kStatusCancelled);
}

TEST(SepSettingsStore, MissingKeysTakeTheirDefaults)
{
    const struct {
        const char* text;
        int16_t method;
        double StartK, WidthK, maxima[4];
    } cases[] = {
        {"Separation = {\n}\n", kSepGCR3, 0, 1, {265 / 3.0, 265 / 3.0, 265 / 3.0, 95}},
        // The chromatic maxima share what the total leaves beside the black.
        {"Separation = {\nMaxCMYK = \"300\"\nMaxK = \"90\"\nMaxM = \"10\"\n}\n", kSepGCR3, 0, 1, {70, 10, 70, 90}},
        {"Separation = {\nMaxCMYK = \"50\"\nSepID = 2\nStartK = \"4.5\"\n}\n", kSepTC40, 4.5, 1, {0, 0, 0, 95}},
        {"Separation = {\nSepID = \"16\"\nWidthK = \"0.5\"\nMaxC = \"1e2\"\n}\n", kSepNoK, 0, 0.5,
         {100, 265 / 3.0, 265 / 3.0, 95}},
        // A number that is not finite counts as missing.
        {"Separation = {\nStartK = \"nan\"\nWidthK = \"inf\"\nMaxCMYK = \"-inf\"\nMaxC = \"nan\"\nMaxK = \"inf\"\n}\n",
         kSepGCR3, 0, 1, {265 / 3.0, 265 / 3.0, 265 / 3.0, 95}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Settings s = ReadSettingsText(c.text);
        ASSERT_NE(s, nullptr);
        const Fields f = GetFields(s.get());
        EXPECT_EQ(f.method, c.method);
        EXPECT_EQ(f.StartK, c.StartK);
        EXPECT_EQ(f.WidthK, c.WidthK);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(f.maxima[i], c.maxima[i], 1e-12) << i;
    }

    // Without the section nothing changes.
    Settings s = MakeSettings(kSepMaxK, 5, 1, 1, 2, 3, 4);
    List empty(PListCreate());
    PListSetReal(empty.get(), "MaxK", 50);
    EXPECT_EQ(SepReadSettings(s.get(), empty.get()), kStatusCancelled);
    EXPECT_EQ(SepReadSettings(s.get(), nullptr), kStatusCancelled);
    EXPECT_EQ(SepReadSettings(nullptr, empty.get()), kStatusCancelled);
    EXPECT_EQ(GetFields(s.get()).maxima[3], 4.0);
}

TEST(SepSettingsStore, ValuesBeyondTheirRangesAreHeldToThem)
{
    // Huge or negative maxima once made every separated ink NaN or negative.
    const struct {
        const char* text;
        double StartK, WidthK, maxima[4];
    } cases[] = {
        {"Separation = {\nStartK = \"-5\"\nWidthK = \"2.5\"\nMaxC = \"120\"\nMaxM = \"-1\"\nMaxY = \"1e300\"\n"
         "MaxK = \"-3.1e241\"\n}\n",
         0, 1, {100, 0, 100, 0}},
        {"Separation = {\nStartK = \"1e30\"\nWidthK = \"-0.5\"\nMaxK = \"-3.1e21\"\n}\n", 100, 0, {100, 100, 100, 0}},
        // A total far beyond 400 leaves the chromatic maxima at full ink.
        {"Separation = {\nMaxCMYK = \"1e308\"\nMaxK = \"100.5\"\n}\n", 0, 1, {100, 100, 100, 100}},
        // Values within their ranges stay exactly as written.
        {"Separation = {\nStartK = \"97.5\"\nWidthK = \"0\"\nMaxC = \"0\"\nMaxM = \"100\"\nMaxY = \"33.25\"\n"
         "MaxK = \"99.875\"\n}\n",
         97.5, 0, {0, 100, 33.25, 99.875}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Settings s = ReadSettingsText(c.text);
        ASSERT_NE(s, nullptr);
        const Fields f = GetFields(s.get());
        EXPECT_EQ(f.StartK, c.StartK);
        EXPECT_EQ(f.WidthK, c.WidthK);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(f.maxima[i], c.maxima[i]) << i;
        for (int16_t method : {kSepSimple, kSepGCR1, kSepGCR4, kSepMaxK}) {
            s->method = method;
            for (double grey = 0; grey <= 100; grey += 12.5) {
                double inks[4];
                SepSeparateColor(s.get(), grey, grey, grey, inks);
                for (double ink : inks) {
                    EXPECT_GE(ink, 0.0) << method << " " << grey;
                    EXPECT_LE(ink, 100.0) << method << " " << grey;
                }
            }
        }
    }
}

TEST(SepSettingsStore, TextRoundTripIgnoresTheDesktopLocale)
{
    DecimalCommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    std::mt19937 engine(11);
    std::uniform_real_distribution<double> value(0.0, 100.0);
    for (int round = 0; round < 50; ++round) {
        Settings s = MakeSettings(int16_t(round % 20), value(engine), value(engine) / 100, value(engine),
                                  value(engine), value(engine), value(engine));
        List list(PListCreate());
        ASSERT_EQ(SepWriteSettings(s.get(), list.get()), 0);
        List back = ThroughText(list.get());
        Settings read(SepNewSettings());
        ASSERT_EQ(SepReadSettings(read.get(), back.get()), 0);
        const Fields f = GetFields(read.get()), g = GetFields(s.get());
        ASSERT_EQ(f.method, g.method);
        ASSERT_EQ(f.StartK, g.StartK);
        ASSERT_EQ(f.WidthK, g.WidthK);
        for (int c = 0; c < 4; ++c) ASSERT_EQ(f.maxima[c], g.maxima[c]);
        ASSERT_EQ(Name(read.get(), 1), Name(s.get(), 1));
    }
}

TEST(SepReduceCmyk, DefaultsLeaveASeparatedColourAlone)
{
    // The filter's defaults (100, 300, 400) undo nothing that SepCmyToCmyk made.
    std::mt19937 engine(3);
    std::uniform_real_distribution<double> ink(0.0, 100.0);
    int checked = 0;
    for (int i = 0; i < 5000; ++i) {
        double cmyk[4], reduced[4];
        SepCmyToCmyk(ink(engine), ink(engine), ink(engine), ink(engine), cmyk);
        if (cmyk[0] <= 0 || cmyk[1] <= 0 || cmyk[2] <= 0 || cmyk[0] >= 100 || cmyk[1] >= 100 || cmyk[2] >= 100)
            continue;
        SepReduceCmyk(cmyk[0], cmyk[1], cmyk[2], cmyk[3], 100, 300, 400, reduced);
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(reduced[c], cmyk[c], 1e-9);
        ++checked;
    }
    EXPECT_GT(checked, 500);
}

TEST(SepReduceCmyk, NewLimits)
{
    const struct {
        double in[4], maxK, maxCMY, maxCMYK, out[4];
    } cases[] = {
        // Grey 50 folds to 40; with chromatic maxima of 50 each and no black,
        // g = 4, w = 0.45 and each ink 45.
        {{50, 50, 50, 0}, 100, 150, 400, {45, 45, 45, 0}},
        // The total caps the chromatic share before maxCMY does: the same.
        {{50, 50, 50, 0}, 100, 300, 250, {45, 45, 45, 0}},
        // Black is scaled by maxK / 100 and the chromatic inks make up for
        // the black taken away: 80 black folds to grey 64, which is then
        // separated with 40 black into 320/7 of each ink.
        {{0, 0, 0, 80}, 50, 300, 400, {320 / 7.0, 320 / 7.0, 320 / 7.0, 40}},
        // Nothing left for the chromatic inks beside the black.
        {{0, 0, 0, 0}, 100, 300, 50, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        double out[4];
        SepReduceCmyk(c.in[0], c.in[1], c.in[2], c.in[3], c.maxK, c.maxCMY, c.maxCMYK, out);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-9) << i;
    }

    // Under a tight total the black stays and every ink stays within 0..100.
    double out[4];
    SepReduceCmyk(90, 80, 70, 60, 80, 240, 260, out);
    EXPECT_NEAR(out[3], 48.0, 1e-12);
    for (double v : out) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 100.0);
    }
}

TEST(SepChannelColors, ByColourSpaceAndChannel)
{
    const struct {
        ColorDataType space;
        int32_t channel;
        uint8_t rgb[3];
    } cases[] = {
        {kColorCMYK, 0, {0, 255, 255}},    {kColorCMYK, 1, {255, 0, 255}},   {kColorCMYK, 2, {255, 255, 0}},
        {kColorCMYK, 3, {0, 0, 0}},        {kColorCMYK, 4, {212, 208, 200}}, {kColorRGB, 0, {255, 0, 0}},
        {kColorRGB, 1, {0, 255, 0}},       {kColorRGB, 2, {0, 0, 255}},      {kColorRGB, 3, {212, 208, 200}},
        {kColorLab, 0, {128, 128, 128}},   {kColorLab, 1, {255, 0, 255}},    {kColorLab, 2, {255, 255, 0}},
        {kColorLab, 3, {212, 208, 200}},   {kColorGray, 0, {128, 128, 128}}, {kColorGray, 1, {212, 208, 200}},
        {kColorHSV, 0, {212, 208, 200}},   {kColorCMY, 0, {212, 208, 200}},  {kColorCMYK, -1, {212, 208, 200}},
    };
    for (const auto& c : cases) {
        const SepChannelColor color = GetChannelColor(c.space, c.channel);
        EXPECT_EQ(color.red, c.rgb[0]) << c.space << " " << c.channel;
        EXPECT_EQ(color.green, c.rgb[1]) << c.space << " " << c.channel;
        EXPECT_EQ(color.blue, c.rgb[2]) << c.space << " " << c.channel;
    }
}

}  // namespace
