// The colorant list: defaults, channels by colour space, ink limits and
// their distribution, priorities, channel numbers, backups, and the
// multicolour keys of a measurement file: a list written into a set's keys,
// saved as measurement text, read back and rebuilt equal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/colordata/DataSetTestSupport.h"
#include "tests/foundation/PListTestSupport.h"
#include "colordata/Colorants/ColorantList.h"
#include "colordata/Colorants/ColorantTables.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Separation/SepSettings.h"
#include "colorimetry/Spectra/Spectrum.h"

namespace {

// The array parameter takes exactly four characters and the terminator, so a shorter tag has to be
// padded by hand, as in "C*R ", or it does not compile.
constexpr ColorDataType Tag(const char (&text)[5])
{
    return ColorMakeTag(text[0], text[1], text[2], text[3]);
}

std::string ChannelName(const TColorantList& list, int16_t channel)
{
    char text[256];
    list.GetChannelName(channel, text, sizeof text);
    return text;
}

std::vector<std::string> ChannelNames(const TColorantList& list)
{
    std::vector<std::string> names;
    // A colour space can have more channels than the list has colorants, so the loop also stops at
    // the size of the list.
    for (int16_t i = 0; i < list.GetChannelCount() && i < kColorantListSize; ++i)
        names.push_back(ChannelName(list, i));
    return names;
}

std::vector<double> Lab(const TColorantList& list, int16_t channel)
{
    // The buffer has the full width of a colour value, so comparing two results covers the places
    // after L, a and b as well.
    std::vector<double> lab(kColorValueChannels);
    list.GetFullToneLab(channel, lab.data(), 0.0);
    return lab;
}

std::vector<double> Values(const kelVectorG<double>& v)
{
    return std::vector<double>(v.elements, v.elements + v.Size());
}

// The first band is the start value and band 35, the last one, the end value: Ramp(0.2, 0.4) gives
// 0.4 at index 35, which later tests compare exactly.
Spectrum Ramp(double from, double to)
{
    Spectrum s;
    for (int i = 0; i < kSpectrumBands; ++i) s[i] = from + (to - from) * i / (kSpectrumBands - 1);
    return s;
}

struct Fields {
    int16_t method;
    double StartK, WidthK, maxima[4];
};

// GetSeparation hands out a settings object that the caller has to free. The values are copied
// into a plain struct first, so the tests can compare them without holding on to the object. Null
// stands for results that are not wanted.
Fields Separation(const TColorantList& list)
{
    SepSettings* settings = nullptr;
    list.GetSeparation(&settings);
    Fields f = {};
    EXPECT_EQ(SepGetSettings(settings, &f.method, &f.StartK, &f.WidthK, f.maxima, nullptr, nullptr, nullptr), 0);
    SepFreeSettings(settings);
    return f;
}

// Everything the list shows through its operations, compared.
void ExpectEqualLists(const TColorantList& a, const TColorantList& b)
{
    EXPECT_EQ(a.GetColorDataType(), b.GetColorDataType());
    // Fatal, because the loop below asks both lists for the channels counted in the first one.
    // Such a failure ends this helper only, and the calling test goes on.
    ASSERT_EQ(a.GetChannelCount(), b.GetChannelCount());
    EXPECT_EQ(a.GetUseCMYKSeparation(), b.GetUseCMYKSeparation());
    EXPECT_EQ(a.GetInkControl(), b.GetInkControl());
    EXPECT_EQ(a.GetTotalInkLimit(), b.GetTotalInkLimit());
    EXPECT_EQ(a.GetSumOfInkLimits(), b.GetSumOfInkLimits());
    EXPECT_EQ(a.GetEffectiveTotalInkLimit(), b.GetEffectiveTotalInkLimit());
    for (int16_t i = 0; i < a.GetChannelCount(); ++i) {
        // The channel index is added to the message of a failure inside the loop, which would
        // otherwise not tell which channel differs.
        SCOPED_TRACE(i);
        EXPECT_EQ(ChannelName(a, i), ChannelName(b, i));
        EXPECT_EQ(Lab(a, i), Lab(b, i));
        EXPECT_EQ(a.HasInkSpectrum(i), b.HasInkSpectrum(i));
        EXPECT_EQ(Values(a.GetColorant(i)->InkSample()), Values(b.GetColorant(i)->InkSample()));
        EXPECT_EQ(a.GetInkLimit(i), b.GetInkLimit(i));
        EXPECT_EQ(a.GetInkPriority(i), b.GetInkPriority(i));
        EXPECT_EQ(a.IsChannelEnabled(i), b.IsChannelEnabled(i));
        EXPECT_EQ(a.GetChannelNumber(i), b.GetChannelNumber(i));
    }
    EXPECT_STREQ(a.GetPaper().PaperName(), b.GetPaper().PaperName());
    EXPECT_EQ(Values(a.GetPaper().PaperSpectrum()), Values(b.GetPaper().PaperSpectrum()));
    for (int i = 0; i < 2; ++i) {
        double sa[kSpectrumBands], sb[kSpectrumBands];
        char na[100], nb[100];
        ASSERT_EQ(a.GetMetamerismLight(i, sa, na, sizeof na), 0);
        ASSERT_EQ(b.GetMetamerismLight(i, sb, nb, sizeof nb), 0);
        EXPECT_STREQ(na, nb);
        EXPECT_EQ(std::vector<double>(sa, sa + kSpectrumBands), std::vector<double>(sb, sb + kSpectrumBands));
    }
    const Fields fa = Separation(a), fb = Separation(b);
    EXPECT_EQ(fa.method, fb.method);
    EXPECT_EQ(fa.StartK, fb.StartK);
    EXPECT_EQ(fa.WidthK, fb.WidthK);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(fa.maxima[c], fb.maxima[c]);
    // The distribution is computed from limits, lightness, total and separation together, so
    // comparing it checks that the lists also behave alike and do not just show the same fields.
    // Its output needs room for the whole list, whatever the channel count.
    double la[kColorantListSize], lb[kColorantListSize];
    a.DistributeInkLimit(la);
    b.DistributeInkLimit(lb);
    EXPECT_EQ(std::vector<double>(la, la + kColorantListSize), std::vector<double>(lb, lb + kColorantListSize));
}

// ---- Writing the multicolour keys, as the program that made the file did ----

std::string SpectrumText(const double* values)
{
    // Seventeen significant digits are enough to bring a double back unchanged from text. The
    // exact comparisons of spectra after the trip through a file depend on this; a shorter format
    // would make them fail in the last digits.
    std::string text = "[";
    for (int i = 0; i < kSpectrumBands; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", values[i]);
        text += (i ? ", " : "") + std::string(number);
    }
    return text + "]";
}

// Returns void because a fatal assertion can only be used in a function without a result.
void PutReal(PropertyList* list, const char* key, double value)
{
    ASSERT_EQ(PListSetReal(list, key, value), 0);
}

// A property list as one line of key text: double quotes written as single
// quotes, line ends and tabs as blanks.
std::string KeyText(const PropertyList* list)
{
    // The memory stream allocates and grows the buffer itself. Pointer and size are valid only
    // once the stream is flushed or closed, so the text is copied after fclose, and the buffer is
    // then released with free.
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    EXPECT_EQ(PListWriteToStream(list, stream), 0);
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    for (char& c : text) {
        if (c == '"') c = '\'';
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    }
    return text;
}

// Builds the text of the key that holds what belongs to the list as a whole: colour space, paper,
// total limit, ink control and the two lights. ReadOptionsText takes text of the same form.
std::string OptionsText(const TColorantList& list)
{
    ListPtr keys(PListCreate());
    char tag[5];
    PListSetString(keys.get(), "ColorDataType", ColorTagToText(list.GetColorDataType(), tag));
    PListSetString(keys.get(), "Paper", SpectrumText(list.GetPaper().PaperSpectrum().elements).c_str());
    PListSetString(keys.get(), "PaperName", list.GetPaper().PaperName());
    // The stored limit is written, not the effective one. The effective limit is lowered by the
    // sum of the channel limits, so saving it would lose the stored 600 of a list whose inks add
    // up to less.
    PutReal(keys.get(), "TotalInkLimit", list.GetStoredTotalInkLimit());
    PListSetInt(keys.get(), "InkControl", list.GetInkControl());
    for (int i = 0; i < 2; ++i) {
        double spectrum[kSpectrumBands];
        char name[100], key[32];
        list.GetMetamerismLight(i, spectrum, name, sizeof name);
        // Lights are counted from 0 in the list but from 01 in the key names, with two digits.
        // Each one is a nested list with the same InkSample and InkName keys that a channel uses.
        std::snprintf(key, sizeof key, "MinMetamerismLight%.2d", i + 1);
        PropertyList* light = PListGetOrAddList(keys.get(), key);
        PListSetString(light, "InkSample", SpectrumText(spectrum).c_str());
        PListSetString(light, "InkName", name);
    }
    return KeyText(keys.get());
}

std::string ChannelText(const TColorantList& list, int16_t i)
{
    ListPtr keys(PListCreate());
    const TColorant* c = list.GetColorant(i);
    PListSetString(keys.get(), "InkName", c->InkName());
    // An ink is described either by its spectrum or by its full-tone Lab. The Lab is written only
    // when there is no spectrum to derive it from.
    if (c->HasInkSample()) {
        PListSetString(keys.get(), "InkSample", SpectrumText(c->InkSample().elements).c_str());
    } else {
        const std::vector<double> lab = Lab(list, i);
        char text[512];
        // Ten numbers are written: L, a and b with full precision, then seven zeros for the
        // remaining places. The tests use Lab colours with nothing after b, so the zeros lose
        // nothing.
        std::snprintf(text, sizeof text, "%.17g %.17g %.17g %f %f %f %f %f %f %f", lab[0], lab[1], lab[2], 0.0, 0.0,
                      0.0, 0.0, 0.0, 0.0, 0.0);
        PListSetString(keys.get(), "LabFullToneColor", text);
    }
    PutReal(keys.get(), "InkPriority", c->GetInkPriority());
    PutReal(keys.get(), "IndividualInkLimit", c->GetInkLimit());
    return KeyText(keys.get());
}

// The flag that switches separation on is a key of its own beside the settings, which
// SepWriteSettings adds to the same list. SeparationKey shows how the two are read when one of
// them is absent.
std::string SeparationText(const TColorantList& list)
{
    ListPtr keys(PListCreate());
    PListSetBool(keys.get(), "UseCMYKSep", list.GetUseCMYKSeparation());
    SepSettings* settings = nullptr;
    list.GetSeparation(&settings);
    EXPECT_EQ(SepWriteSettings(settings, keys.get()), 0);
    SepFreeSettings(settings);
    return KeyText(keys.get());
}

// Spreads the list over the attributes of a set: one for the options, one for the separation and
// one per channel. Channel keys count from 01, so colorant 3 is stored under KELMCCHANNEL04.
void PutKeys(const TColorantList& list, ColorDataSet* set)
{
    ASSERT_EQ(DataSetSetAttribute(set, "KELMCOPTIONS", OptionsText(list).c_str()), 0);
    ASSERT_EQ(DataSetSetAttribute(set, "KELMCCMYKSEPARATION", SeparationText(list).c_str()), 0);
    for (int16_t i = 0; i < list.GetChannelCount(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "KELMCCHANNEL%.2d", i + 1);
        ASSERT_EQ(DataSetSetAttribute(set, key, ChannelText(list, i).c_str()), 0);
    }
}

// The set saved as measurement text and read back.
DataSetPtr ThroughMeasurementText(const ColorDataSet* set)
{
    // The text comes from the library's own allocator and goes back through MemDispose, not free.
    // If parsing fails, the returned pointer stays null, and RebuildThroughAFile checks for that
    // before using it.
    char* text = DataSetToTextCRLF(set, nullptr);
    EXPECT_NE(text, nullptr);
    ColorDataSet* back = nullptr;
    EXPECT_EQ(DataSetParseText(text, std::strlen(text), set->colorSpace, true, false, &back), 0);
    MemDispose(text);
    return DataSetPtr(back);
}

// ---- Tests ----

TEST(ColorantList, NewListDefaults)
{
    TColorantList list;
    EXPECT_EQ(list.GetStoredTotalInkLimit(), 600.0);
    EXPECT_FALSE(list.GetUseCMYKSeparation());
    EXPECT_EQ(list.GetInkControl(), 0);
    EXPECT_TRUE(list.IsValid());
    for (int16_t i = 0; i < kColorantListSize; ++i) {
        // The loop goes over the whole list although no colour space was set: the colorants exist
        // from the start, with a default name and limit, and choosing a space decides how many of
        // them count as channels.
        EXPECT_EQ(list.GetInkLimit(i), 100.0);
        EXPECT_EQ(list.GetColorant(i)->GetIndex(), i);
        EXPECT_EQ(list.GetColorant(i)->GetOwner(), &list);
        EXPECT_EQ(ChannelName(list, i), "Channel " + std::to_string(i + 1));
    }
    // Valid indices are 0 to 9, so 10 is the first one to give null.
    EXPECT_EQ(list.GetColorant(10), nullptr);
    EXPECT_STREQ(list.GetPaper().PaperName(), "ShinyWhite");
    EXPECT_EQ(Values(list.GetPaper().PaperSpectrum()), std::vector<double>(36, 1.0));

    double spectrum[kSpectrumBands];
    char name[16];
    ASSERT_EQ(list.GetMetamerismLight(0, spectrum, name, sizeof name), 0);
    EXPECT_STREQ(name, "D50");
    EXPECT_EQ(std::vector<double>(spectrum, spectrum + 36),
              std::vector<double>(kIlluminantD50.begin(), kIlluminantD50.end()));
    ASSERT_EQ(list.GetMetamerismLight(7, spectrum, name, sizeof name), 0);  // held to light 2
    EXPECT_STREQ(name, "TL84");
    EXPECT_EQ(spectrum[0], 0.7);
    EXPECT_EQ(spectrum[35], 0.23);

    // The separation of a new list is preset 4.
    SepSettings* settings = nullptr;
    list.GetSeparation(&settings);
    EXPECT_EQ(SepFindPreset(settings), 4);
    SepFreeSettings(settings);
    // Eight bytes hold seven characters and the terminator, so the name must be cut and still be
    // terminated.
    char separation[8];
    list.GetSeparationName(separation, sizeof separation, 0);
    EXPECT_STREQ(separation, "GCR3-40");  // "GCR3-40-100-400" cut to the buffer
}

TEST(ColorantList, ChannelsByColourSpace)
{
    // Channel names follow from the colour space: tags with ink letters and Hexa bring real ink
    // names, while the plain N-colour spaces and CMY keep numbered ones. The expected channel
    // count is the number of names.
    const struct {
        ColorDataType space;
        std::vector<std::string> names;
        bool separation;
        bool nColor, cmykPlus, standard;
    } cases[] = {
        {kColorCMYK, {"Cyan", "Magenta", "Yellow", "Black"}, true, false, false, true},
        {Tag("C*R "), {"Cyan", "Magenta", "Yellow", "Black", "Red"}, true, false, true, false},
        {Tag("C*G "), {"Cyan", "Magenta", "Yellow", "Black", "Green"}, true, false, true, false},
        {Tag("C*B "), {"Cyan", "Magenta", "Yellow", "Black", "Blue"}, true, false, true, false},
        {Tag("C*RG"), {"Cyan", "Magenta", "Yellow", "Black", "Red", "Green"}, true, false, true, true},
        {Tag("C*RB"), {"Cyan", "Magenta", "Yellow", "Black", "Red", "Blue"}, true, false, true, true},
        {Tag("C*GB"), {"Cyan", "Magenta", "Yellow", "Black", "Green", "Blue"}, true, false, true, false},
        {Tag("C*R*"), {"Cyan", "Magenta", "Yellow", "Black", "Red", "Green", "Blue"}, true, false, true, false},
        {Tag("Hexa"),
         {"Hexachrome Cyan", "Hexachrome Magenta", "Hexachrome Yellow", "Hexachrome Black", "Hexachrome Orange",
          "Hexachrome Green"},
         true, false, true, true},
        {kColorRGB, {"Red", "Green", "Blue"}, false, false, false, true},
        {kColorCMY, {"Channel 1", "Channel 2", "Channel 3"}, false, false, false, true},
        {kColor6CLR, {"Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5", "Channel 6"}, false, true,
         false, false},
        {kColor2CLR, {"Channel 1", "Channel 2"}, false, true, false, false},
        {kColorLab, {"Channel 1", "Channel 2", "Channel 3"}, false, false, false, false},
    };
    for (const auto& c : cases) {
        char tag[5];
        SCOPED_TRACE(ColorTagToText(c.space, tag));
        TColorantList list;
        // The list first gets seven named inks with separation. Anything of them that survived the
        // second call, such as a name, a spectrum or the separation flag, would show in the checks
        // below.
        list.InitForColorDataType(Tag("C*R*"));  // something to reset
        list.InitForColorDataType(c.space);
        EXPECT_EQ(list.GetColorDataType(), c.space);
        EXPECT_EQ(list.GetChannelCount(), int16_t(c.names.size()));
        EXPECT_EQ(ChannelNames(list), c.names);
        EXPECT_EQ(list.GetUseCMYKSeparation(), c.separation);
        EXPECT_EQ(list.IsCMYKSeparated(), c.separation);
        EXPECT_EQ(list.IsNColorType(), c.nColor);
        EXPECT_EQ(list.IsCMYKPlusType(), c.cmykPlus);
        EXPECT_EQ(list.IsStandardColorType(), c.standard);
        // Named default inks come with a spectrum and numbered channels do not, so the first name
        // tells which answer to expect.
        EXPECT_EQ(list.AllChannelsHaveSpectra(), c.names[0] != "Channel 1");
        // Channel 3 is the last of the four inks a separation produces, and channel 4 is the first
        // one outside it, even in a list with separation.
        EXPECT_EQ(list.IsSeparationChannel(3), c.separation);
        EXPECT_FALSE(list.IsSeparationChannel(4));
    }
    // 'CMYK' and 'RGB ' take the effective total ink limit.
    TColorantList cmyk, rgb, plus;
    // For CMYK and RGB the default 600 is replaced by what the inks can reach, 400 and 3 * 100 =
    // 300. The CMYK-plus list keeps 600 as stored, and its effective limit is 400 from the
    // separation plus 100 for Red.
    cmyk.InitForColorDataType(kColorCMYK);
    EXPECT_EQ(cmyk.GetStoredTotalInkLimit(), 400.0);  // preset 4's maxima
    rgb.InitForColorDataType(kColorRGB);
    EXPECT_EQ(rgb.GetStoredTotalInkLimit(), 300.0);
    plus.InitForColorDataType(Tag("C*R "));
    EXPECT_EQ(plus.GetStoredTotalInkLimit(), 600.0);
    EXPECT_EQ(plus.GetEffectiveTotalInkLimit(), 500.0);
}

TEST(ColorantList, InkLimits)
{
    // Without separation the total is the sum of enabled, clamped limits,
    // held to 200.
    TColorantList list;
    list.InitForColorDataType(kColor4CLR);
    EXPECT_EQ(list.GetSumOfInkLimits(), 400.0);
    EXPECT_EQ(list.GetTotalInkLimit(), 200.0);
    list.SetInkLimit(0, 150);  // clamped to 100
    list.SetInkLimit(1, 30);
    list.SetChannelEnabled(2, false);
    // Channel 0 counts 100 after clamping, channel 1 counts 30, the disabled channel 2 nothing and
    // channel 3 counts 100: 230 in all. The effective limit is the lower of this sum and the
    // stored 600, so the 200 that holds GetTotalInkLimit does not apply to it.
    EXPECT_EQ(list.GetSumOfInkLimits(), 230.0);
    EXPECT_EQ(list.CountEnabledChannels(), 3);
    EXPECT_EQ(list.GetEffectiveTotalInkLimit(), 230.0);

    // With separation the separation's maxima stand for the first four.
    TColorantList plus;
    plus.InitForColorDataType(Tag("C*RG"));
    SepSettings* settings = SepNewSettings();
    SepLoadPreset(settings, 0);  // 90 + 70 + 65 + 95 = 320
    plus.SetSeparation(settings);
    // The settings are freed right after they are handed over, and the totals below still come
    // from them, so the test relies on the list keeping a copy of its own.
    SepFreeSettings(settings);
    plus.SetInkLimit(0, 10);  // a separation channel: not counted
    plus.SetInkLimit(4, 50);
    EXPECT_EQ(plus.GetTotalInkLimit(), 320.0);
    // The separation gives 320, channel 4 its own 50 and channel 5 its default 100: 470. The limit
    // of 10 on channel 0 has no effect, since that ink is governed by the separation.
    EXPECT_EQ(plus.GetSumOfInkLimits(), 470.0);
    EXPECT_EQ(plus.GetEffectiveTotalInkLimit(), 470.0);  // stored 600
    plus.SetSeparation(nullptr);                         // ignored
    EXPECT_EQ(plus.GetTotalInkLimit(), 320.0);
}

TEST(ColorantList, DistributeInkLimit)
{
    // Four channels with limits 100, a total of 250 and L 30, 60, 90, 20:
    // the darkest two take 100 each, the L 60 channel the remaining 50.
    TColorantList list;
    list.InitForColorDataType(kColor4CLR);
    const double L[4] = {30, 60, 90, 20};
    for (int16_t i = 0; i < 4; ++i) {
        // Lightness decides who is served first, the darkest channel before the others. The values
        // are out of channel order, so an implementation that simply went by index would give a
        // different result.
        const double lab[kColorValueChannels] = {L[i], 0, 0};
        list.SetFullToneLab(i, lab);
    }
    // The total limit is set through the key text. At 250 it lies below the 400 that the four inks
    // add up to, so it becomes the effective limit.
    ASSERT_EQ(list.ReadOptionsText("TotalInkLimit = '250'"), 0);
    EXPECT_EQ(list.GetEffectiveTotalInkLimit(), 250.0);
    double limits[kColorantListSize];
    list.DistributeInkLimit(limits);
    EXPECT_EQ(std::vector<double>(limits, limits + 4), (std::vector<double>{100, 50, 0, 100}));
    for (int i = 4; i < kColorantListSize; ++i) EXPECT_EQ(limits[i], 0.0);

    // Own limits below the budget: the budget shrinks by the own limit.
    list.SetInkLimit(3, 40);
    // Channel 3, the darkest with L 20, now takes only its 40 and leaves 210. Channel 0 takes 100
    // and leaves 110, channel 1 takes 100, and the last 10 go to channel 2, the lightest.
    list.DistributeInkLimit(limits);
    EXPECT_EQ(std::vector<double>(limits, limits + 4), (std::vector<double>{100, 100, 10, 40}));

    // With separation only the black gets the separation's maximum.
    TColorantList cmyk;
    cmyk.InitForColorDataType(kColorCMYK);
    cmyk.DistributeInkLimit(limits);
    // Cyan, magenta and yellow come out as 0 here although their own limits are 100; the
    // separation governs them. The RGB list below gets nothing for its three channels.
    EXPECT_EQ(std::vector<double>(limits, limits + 4), (std::vector<double>{0, 0, 0, 100}));
    TColorantList rgb;
    rgb.InitForColorDataType(kColorRGB);
    rgb.DistributeInkLimit(limits);
    EXPECT_EQ(std::vector<double>(limits, limits + 3), (std::vector<double>{0, 0, 0}));
}

TEST(ColorantList, PrioritiesAndChannelNumbers)
{
    TColorantList list;
    list.InitForColorDataType(Tag("C*RG"));
    // With separation the first four inks share one priority, so setting it on channel 2 sets it
    // on all four. Channel 4 stands alone: it neither takes this value nor passes its own on. The
    // plain list below has no such group.
    list.SetInkPriority(2, 5);
    for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(list.GetInkPriority(i), 5.0);
    EXPECT_EQ(list.GetInkPriority(4), 0.0);
    list.SetInkPriority(4, 7);
    EXPECT_EQ(list.GetInkPriority(0), 5.0);

    TColorantList plain;
    plain.InitForColorDataType(kColor4CLR);
    plain.SetInkPriority(2, 5);
    EXPECT_EQ(plain.GetInkPriority(0), 0.0);
    EXPECT_EQ(plain.GetInkPriority(2), 5.0);

    // Swapping exchanges the channel numbers; the colorants keep their index.
    EXPECT_EQ(plain.SwapChannels(0, 9), kStatusIllegalArgument);
    EXPECT_EQ(plain.SwapChannels(-1, 0), kStatusIllegalArgument);
    ASSERT_EQ(plain.SwapChannels(0, 2), 0);
    EXPECT_EQ(plain.GetChannelNumber(0), 2);
    EXPECT_EQ(plain.GetChannelNumber(2), 0);
    EXPECT_EQ(plain.IndexOfChannelNumber(0), 2);
    // The arguments are channel numbers, not colorant indices. After the first swap number 0
    // belongs to colorant 2, so this call exchanges colorants 2 and 3, and colorant 0 keeps number
    // 2.
    ASSERT_EQ(plain.SwapChannels(0, 3), 0);  // channel number 0 is colorant 2
    EXPECT_EQ(plain.GetChannelNumber(2), 3);
    EXPECT_EQ(plain.GetChannelNumber(3), 0);
    // A number that no colorant carries is returned unchanged, so the result alone does not tell
    // whether a match was found.
    EXPECT_EQ(plain.IndexOfChannelNumber(7), 7);  // none has it

    // A space of more channels than colorants swaps only among the ten.
    TColorantList wide;
    wide.InitForColorDataType(kColorSpkt);
    EXPECT_EQ(wide.SwapChannels(0, 30), kStatusIllegalArgument);
    EXPECT_EQ(wide.IndexOfChannelNumber(30), 30);
}

TEST(ColorantList, BackupAndChannelData)
{
    TColorantList list;
    list.InitForColorDataType(kColor5CLR);
    list.RestoreBackup();  // none yet: nothing happens
    EXPECT_EQ(list.GetChannelCount(), 5);
    list.SetChannelName(4, "Orange 'spot'");
    list.SaveBackup();
    // Switching to RGB changes the space, the channel count and the names, so the restore has to
    // bring back more than a single field.
    list.InitForColorDataType(kColorRGB);
    list.RestoreBackup();
    EXPECT_EQ(list.GetColorDataType(), kColor5CLR);
    // The apostrophes are dropped from the name. Key texts put values between single quotes, where
    // an apostrophe inside a name would end the value early.
    EXPECT_EQ(ChannelName(list, 4), "Orange spot");

    double spectrum[kSpectrumBands];
    // Two different errors: channel 1 exists but has no spectrum yet, while 12 is no channel at
    // all.
    EXPECT_EQ(list.GetInkSpectrum(1, spectrum), kStatusGeneralError);
    EXPECT_EQ(list.GetInkSpectrum(12, spectrum), kStatusIllegalArgument);
    const Spectrum ink = Ramp(0.2, 0.4);
    list.SetInkSpectrum(1, ink.data());
    ASSERT_EQ(list.GetInkSpectrum(1, spectrum), 0);
    EXPECT_EQ(spectrum[35], 0.4);
    EXPECT_TRUE(list.HasInkSpectrum(1));
    EXPECT_FALSE(list.HasInkSpectrum(-1));

    const Spectrum paper = Ramp(0.9, 0.9);
    list.SetPaperSpectrum(1, paper.data());
    double lab[kColorValueChannels];
    list.GetPaperLab(1, lab);
    // The lightness formula L = 116 * cbrt(Y) - 16, which gives about 96.0 for Y = 0.9. A flat
    // reflector is neutral, so a must be close to 0.
    EXPECT_NEAR(lab[0], 100 * std::cbrt(0.9) * 1.16 - 16, 1e-6);  // a flat 0.9 reflector
    EXPECT_NEAR(lab[1], 0.0, 0.1);  // the integrated white is the D50 white to 4 digits

    // The Lab set: every channel's full tone, then the paper.
    ColorDataSet* set = nullptr;
    ASSERT_EQ(list.GetInkLabSet(&set), 0);
    // The caller owns the returned set. Wrapping it at once frees it at the end of the test and
    // lets the raw pointer be reused for the RGB set below.
    DataSetPtr owned(set);
    // Five channels and one more patch for the paper, which comes last at index 5.
    ASSERT_EQ(set->patchCount, 6);
    EXPECT_EQ(set->colorSpace, kColorLab);
    EXPECT_EQ(set->rowLength, 1);
    double values[3];
    DataSetGetValues(set, 0, values);
    EXPECT_EQ(values[0], 50.0);
    DataSetGetValues(set, 5, values);
    // The 0.9 spectrum stored above for paper 1 does not show here: the last patch still has the
    // lightness of the default paper.
    EXPECT_NEAR(values[0], 100.0, 1e-9);  // ShinyWhite
    TColorantList rgb;
    rgb.InitForColorDataType(kColorRGB);
    ASSERT_EQ(rgb.GetInkLabSet(&set), 0);
    DataSetPtr rgbSet(set);
    DataSetGetValues(set, 3, values);
    // In an RGB list the patch after the three channels has lightness 0 instead of the paper
    // white.
    EXPECT_EQ(values[0], 0.0);
}

TEST(ColorantList, InitFromDataSetWithoutKeys)
{
    // Without keys the set's colour space decides alone. Lab and gray are refused. CMY and the
    // N-colour spaces borrow Hexachrome names here, unlike in ChannelsByColourSpace, where
    // InitForColorDataType leaves them numbered. Separation comes on for CMYK and five colours but
    // not for four.
    const struct {
        ColorDataType space;
        StatusCode status;
        std::vector<std::string> names;
        bool separation;
    } cases[] = {
        {kColorLab, kStatusIllegalColorType, {}, false},
        {kColorGray, kStatusIllegalColorType, {}, false},
        {kColorRGB, 0, {"Red", "Green", "Blue"}, false},
        {kColorCMYK, 0, {"Cyan", "Magenta", "Yellow", "Black"}, true},
        {kColorCMY, 0, {"Hexachrome Cyan", "Hexachrome Magenta", "Hexachrome Yellow"}, false},
        {kColor4CLR, 0, {"Hexachrome Cyan", "Hexachrome Magenta", "Hexachrome Yellow", "Hexachrome Black"}, false},
        {kColor5CLR,
         0,
         {"Hexachrome Cyan", "Hexachrome Magenta", "Hexachrome Yellow", "Hexachrome Black", "Hexachrome Orange"},
         true},
    };
    for (const auto& c : cases) {
        DataSetPtr set = MakeSet(c.space, 2);
        TColorantList list;
        EXPECT_EQ(list.InitFromDataSet(set.get()), c.status);
        // After a refusal nothing is expected of the list's content, so the remaining checks are
        // skipped.
        if (c.status != 0) continue;
        EXPECT_EQ(ChannelNames(list), c.names);
        EXPECT_EQ(list.GetUseCMYKSeparation(), c.separation);
    }
    TColorantList list;
    EXPECT_EQ(list.InitFromDataSet(nullptr), kStatusIllegalColorType);
}

TEST(ColorantList, OwnerDecidesWhatAChannelKeyMayChange)
{
    // In an RGB list the ink spectra and limits of a key are not taken; in a
    // CMYK-plus list the limit of a separation channel is not, of a spot
    // channel it is; priorities only under ink control 2.
    const std::string text = "InkSample = '" + SpectrumText(Ramp(0.1, 0.5).data()) +
                             "' IndividualInkLimit = '70' InkPriority = '4' InkName = 'Key'";
    TColorantList rgb;
    rgb.InitForColorDataType(kColorRGB);
    rgb.GetColorant(1)->ReadKeyText(text.c_str());
    // A colorant outside any list supplies the default green spectrum to compare with. Channel 1
    // of the RGB list must still have it after reading the key, while the name from the same key
    // is taken.
    TColorant green;
    green.SetDefaultInk("Green");
    EXPECT_EQ(Values(rgb.GetColorant(1)->InkSample()), Values(green.InkSample()));
    EXPECT_EQ(rgb.GetInkLimit(1), 100.0);
    EXPECT_EQ(ChannelName(rgb, 1), "Key");

    TColorantList plus;
    plus.InitForColorDataType(Tag("C*R "));
    plus.GetColorant(0)->ReadKeyText(text.c_str());
    plus.GetColorant(4)->ReadKeyText(text.c_str());
    EXPECT_EQ(plus.GetInkLimit(0), 100.0);
    EXPECT_EQ(plus.GetInkLimit(4), 70.0);
    // The list starts with ink control 0, so the priority in the text is passed over although the
    // limit beside it was taken. The same text is read again under ink control 2 and then sets it
    // to 4.
    EXPECT_EQ(plus.GetInkPriority(4), 0.0);
    EXPECT_EQ(plus.GetColorant(4)->InkSample()[35], 0.5);
    plus.SetInkControl(2);
    plus.GetColorant(4)->ReadKeyText(text.c_str());
    EXPECT_EQ(plus.GetInkPriority(4), 4.0);
}

// The list's keys put into a set of the space, saved as measurement text,
// read back, and a new list built from the set read.
void RebuildThroughAFile(const TColorantList& original, ColorDataType space, TColorantList* rebuilt)
{
    // The two patches carry no meaning, only the attributes matter. The set has its own plain
    // colour space, such as six colours, while the list's tag travels inside the options key, so
    // the rebuilt list must take its type from there.
    DataSetPtr set = MakeSet(space, 2);
    PutKeys(original, set.get());
    DataSetPtr back = ThroughMeasurementText(set.get());
    ASSERT_NE(back, nullptr);
    // Spectra make the keys far longer than the old fixed buffers.
    ASSERT_GT(std::strlen(DataSetGetAttribute(back.get(), "KELMCOPTIONS", "")), 1500u);
    ASSERT_GT(std::strlen(DataSetGetAttribute(back.get(), "KELMCCHANNEL04", "")), 700u);
    ASSERT_EQ(rebuilt->InitFromDataSet(back.get()), 0);
}

TEST(ColorantList, KeysWrittenToAFileRebuildAnEqualList)
{
    // A six-ink process: CMYK by separation plus a Red and a spot green
    // measured as a spectrum, with a paper and a light of its own.
    TColorantList original;
    original.InitForColorDataType(Tag("C*RG"));
    original.SetInkControl(2);
    // Set on channel 0 but valid for all four separation inks, so the four channel keys carry the
    // same priority.
    original.SetInkPriority(0, 1);
    original.SetInkLimit(4, 85);
    original.SetInkPriority(4, 2);
    const Spectrum green = Ramp(0.05, 0.35);
    original.SetInkSpectrum(5, green.data());
    original.SetChannelName(5, "Spot Green");
    original.SetInkLimit(5, 90.5);
    original.SetInkPriority(5, 3);
    const Spectrum f11 = Ramp(20, 80), paper = Ramp(0.85, 0.92);
    original.SetMetamerismLight(1, f11.data(), "F11");
    SepSettings* settings = SepNewSettings();
    SepLoadPreset(settings, 2);
    original.SetSeparation(settings);
    SepFreeSettings(settings);
    // Paper and total limit go in through the options text, the form that OptionsText writes
    // again, so this path is passed twice before the lists are compared.
    ASSERT_EQ(original.ReadOptionsText(("TotalInkLimit = '310' PaperName = 'Test paper' Paper = '" +
                                        SpectrumText(paper.data()) + "'")
                                           .c_str()),
              0);

    TColorantList rebuilt;
    RebuildThroughAFile(original, kColor6CLR, &rebuilt);
    EXPECT_EQ(rebuilt.GetColorDataType(), Tag("C*RG"));
    EXPECT_EQ(ChannelName(rebuilt, 5), "Spot Green");
    EXPECT_EQ(rebuilt.GetInkLimit(5), 90.5);
    EXPECT_EQ(rebuilt.GetInkPriority(5), 3.0);
    EXPECT_EQ(rebuilt.GetEffectiveTotalInkLimit(), 310.0);
    // The value comes from preset 2, loaded above. A new list starts from preset 4, so 45 shows
    // that the settings were really read from the key.
    EXPECT_EQ(Separation(rebuilt).maxima[1], 45.0);
    ExpectEqualLists(original, rebuilt);

    // A copy is equal as well, and so is a list restored from a backup.
    TColorantList copy;
    copy.CopyFrom(original);
    ExpectEqualLists(copy, rebuilt);
    // The rebuilt list is overwritten with a plain CMYK one between saving and restoring, so the
    // comparison that follows cannot succeed on leftovers.
    rebuilt.SaveBackup();
    rebuilt.InitForColorDataType(kColorCMYK);
    rebuilt.RestoreBackup();
    ExpectEqualLists(original, rebuilt);
}

TEST(ColorantList, KeysOfInksGivenByLabRebuildAnEqualList)
{
    // Seven inks without separation, some known only by their full-tone Lab,
    // with limits of their own.
    TColorantList original;
    original.InitForColorDataType(kColor7CLR);
    const double labs[3][kColorValueChannels] = {{55.5, -37.25, -50}, {48, 74.5, -3.75}, {89.125, -5, 93}};
    // Three kinds of ink are mixed on purpose: channels 0 to 2 known by Lab, channel 3 by its
    // spectrum, and 4 to 6 left at their defaults. ChannelText thus takes both of its branches.
    for (int16_t i = 0; i < 3; ++i) original.SetFullToneLab(i, labs[i]);
    original.SetChannelName(0, "Process Cyan");
    const Spectrum ink = Ramp(0.02, 0.06);
    original.SetInkSpectrum(3, ink.data());
    original.SetChannelName(3, "Black");
    original.SetInkLimit(3, 95);
    original.SetInkLimit(6, 60);

    TColorantList rebuilt;
    RebuildThroughAFile(original, kColor7CLR, &rebuilt);
    EXPECT_EQ(Lab(rebuilt, 1), std::vector<double>(labs[1], labs[1] + kColorValueChannels));
    EXPECT_EQ(ChannelName(rebuilt, 0), "Process Cyan");
    // A default name is written into the key like a chosen one and must come back unchanged.
    EXPECT_EQ(ChannelName(rebuilt, 4), "Channel 5");
    ExpectEqualLists(original, rebuilt);
}

TEST(ColorantList, SeparationKey)
{
    // The separation key turns separation on or off and brings its settings;
    // a missing key text means no separation, from preset 0.
    TColorantList list;
    list.InitForColorDataType(kColor6CLR);
    ASSERT_EQ(list.ReadSeparationText("UseCMYKSep = true Separation = { SepID = 8 StartK = '5' MaxK = '90' "
                                      "MaxCMYK = '300' }"),
              0);
    EXPECT_TRUE(list.GetUseCMYKSeparation());
    EXPECT_EQ(ChannelName(list, 0), "Cyan");  // names reset for separation
    Fields f = Separation(list);
    EXPECT_EQ(f.method, kSepMaxK);
    EXPECT_EQ(f.StartK, 5.0);
    // The text gives no separate limits for cyan, magenta and yellow. They share what the total
    // leaves after black: (300 - 90) / 3 = 70.
    EXPECT_NEAR(f.maxima[0], 70.0, 1e-12);
    EXPECT_EQ(f.maxima[3], 90.0);
    // The settings were analysed for the values read, not for the preset's.
    SepSettings* settings = nullptr;
    list.GetSeparation(&settings);
    // A second object is given the same values directly. The derived fields analysed and factor
    // must agree with it; settings whose values were replaced without a new analysis would still
    // show those of the preset.
    SepSettings* fresh = SepNewSettings();
    SepSetSettings(fresh, kSepMaxK, 5, 1, f.maxima[0], f.maxima[1], f.maxima[2], 90, 0, nullptr, nullptr);
    EXPECT_EQ(settings->inkLimit.analysed, fresh->inkLimit.analysed);
    EXPECT_EQ(settings->inkLimit.factor, fresh->inkLimit.factor);
    SepFreeSettings(settings);
    SepFreeSettings(fresh);

    // A null text is not an error. It switches separation off and loads preset 0, whose magenta
    // maximum is 70, but leaves the names that the earlier call had set.
    ASSERT_EQ(list.ReadSeparationText(nullptr), 0);
    EXPECT_FALSE(list.GetUseCMYKSeparation());
    EXPECT_EQ(ChannelName(list, 0), "Cyan");  // no reset of names
    f = Separation(list);
    EXPECT_EQ(f.method, kSepGCR2);
    EXPECT_EQ(f.maxima[1], 70.0);

    // A key without the "Separation" list keeps the flag's default and
    // separates by preset 0.
    ASSERT_EQ(list.ReadSeparationText("Other = 1"), 0);
    EXPECT_FALSE(list.GetUseCMYKSeparation());
    EXPECT_EQ(Separation(list).maxima[0], 90.0);
}

TEST(ColorantList, LongKeyTextsAreReadWhole)
{
    // Keys after 5000 characters of options and 2000 of separation count.
    const std::string filler = "Comment = '" + std::string(6000, 'c') + "' ";
    TColorantList list;
    list.InitForColorDataType(kColor6CLR);
    ASSERT_EQ(list.ReadOptionsText((filler + "TotalInkLimit = '275' InkControl = 2").c_str()), 0);
    EXPECT_EQ(list.GetStoredTotalInkLimit(), 275.0);
    EXPECT_EQ(list.GetInkControl(), 2);
    ASSERT_EQ(list.ReadSeparationText((filler + "UseCMYKSep = true Separation = { SepID = 16 }").c_str()), 0);
    EXPECT_TRUE(list.GetUseCMYKSeparation());
    EXPECT_EQ(Separation(list).method, kSepNoK);
}

}  // namespace
