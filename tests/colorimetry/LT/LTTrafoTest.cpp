// LT transforms: the dimension check, formulas over vectors and over named
// colour channels, conversion to a fixed code (spectra included), the black
// and white point mapping, the pixel forms, reference counting, and the
// class registry with the property-list form of every serialisable class.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/LT/LTColorTrafos.h"
#include "colorimetry/LT/LTConvertColor.h"
#include "colorimetry/LT/LTTrafoRegistry.h"
#include "colorimetry/LT/LTUPNTrafo.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/PropertyLists/PropertyList.h"

namespace {

// Lets ListPtr own a tree from PListCreate. A failing ASSERT returns from the test at once, and
// the tree is freed on that path too.
struct ListDeleter {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
using ListPtr = std::unique_ptr<PropertyList, ListDeleter>;

// Transforms are reference counted, so the pointer gives back its one reference instead of calling
// delete. A new object starts with a count of 1, so a pointer fresh from new or from
// CreateTrafoFromTree is wrapped without an AddRef.
struct TrafoReleaser {
    void operator()(LTObject* object) const
    {
        if (object) object->Release();
    }
};
using TrafoPtr = std::unique_ptr<LTTrafo, TrafoReleaser>;

LTColor Colour(ColorDataType code, std::initializer_list<double> values)
{
    LTColor colour;
    // EXPECT rather than ASSERT: the ASSERT macros contain a plain return and only compile in
    // functions that return void. A refused value list therefore marks the test as failed but
    // still hands back the colour.
    EXPECT_EQ(colour.SetColorVarArgs(code, values), 0);
    return colour;
}

// Copies the components so that whole results can be compared with ==. That comparison is exact,
// so tests with rounding in them look at single components with EXPECT_NEAR instead.
std::vector<double> Values(const LTVector& v)
{
    return std::vector<double>(v.GetData(), v.GetData() + v.GetCount());
}

// Reads a formula back as a string. 300 characters hold the longest accepted text, 255 plus its
// terminator, so nothing is cut here. The buffer starts uninitialised, so this relies on
// GetFormula terminating it even for an unset formula or an index out of range.
std::string Formula(const LTUPNTrafo& trafo, uint32_t i)
{
    char buffer[300];
    trafo.GetFormula(i, buffer, sizeof buffer);
    return buffer;
}

// Sink for PListWriter, with the target string as context. The data is taken by count and needs no
// terminator, and outCount is optional. Reporting the full count and returning 0 tells the writer
// that everything was taken.
StatusCode AppendToString(void* context, uint32_t count, uint32_t* outCount, const void* data)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), count);
    if (outCount != nullptr) *outCount = count;
    return 0;
}

// The tree as property-list text.
std::string TreeText(const PropertyList* tree)
{
    std::string text;
    PListWriter writer;
    writer.write = AppendToString;
    writer.context = &text;
    // PListForEach hands the items of the tree to PListWriteItem, which gets the writer as its
    // context and sends its text on to AppendToString.
    EXPECT_EQ(PListForEach(tree, PListWriteItem, &writer), 0);
    return text;
}

// Tests that create transforms by class name need the registry filled first. SetUp runs before
// each test of the fixture, so RegisterTrafoClasses has to return 0 on repeated calls in one
// process as well. A failure here keeps the test body from running.
class LTTrafoClasses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(RegisterTrafoClasses(), 0); }
};

}  // namespace

TEST(LTTrafo, CheckTheInputDimension)
{
    LTIdentTrafo ident;
    // 99 is a value that no check here yields, so reading 3 afterwards proves that Check wrote the
    // output dimension.
    uint32_t o = 99;
    EXPECT_EQ(ident.Check(3, &o), 0);
    EXPECT_EQ(o, 3u);
    // The identity has no fixed size and takes 3 components here and 2 below, but an empty input
    // is refused.
    EXPECT_EQ(ident.Check(0, &o), kLTTrafoDimMismatch);
    LTVector v;
    v.SetList({1, 2});
    EXPECT_EQ(ident.Apply(v), 0);
    EXPECT_EQ(Values(v), (std::vector<double>{1, 2}));

    LTUPNTrafo sum;
    sum.SetSrcDim(2);
    // The dimension has to be set before the formula, since SetDstDim drops the formulas already
    // there.
    sum.SetDstDim(1);
    ASSERT_EQ(sum.SetFormula(0, "x0 x1 +"), 0);
    EXPECT_EQ(sum.GetDstDim(), 1u);
    EXPECT_EQ(sum.Check(2, &o), 0);
    EXPECT_EQ(o, 1u);
    EXPECT_EQ(sum.Check(3, &o), kLTTrafoDimMismatch);
    EXPECT_EQ(o, 1u);
    v.SetList({2, 3});
    // Apply works in place and may change the length: {2, 3} goes in, x0 and x1 are pushed, +
    // leaves 5, and v comes back with one component.
    ASSERT_EQ(sum.Apply(v), 0);
    EXPECT_EQ(Values(v), (std::vector<double>{5}));
    // A vector shorter than the input is refused, not read past its end.
    v.SetList({2});
    EXPECT_EQ(sum.Apply(v), kLTTrafoDimMismatch);
}

TEST(LTUPNTrafo, FormulasAndVariables)
{
    LTUPNTrafo trafo;
    trafo.SetSrcDim(1);
    trafo.SetDstDim(2);
    trafo.SetFormula(0, "x0 2 *");
    LTVector v;
    v.SetList({3});
    // Output 1 has no formula: the empty stack reports 20003.
    EXPECT_EQ(trafo.Apply(v), kStatusIllegalArgument);
    trafo.SetFormula(1, "x0 k +");
    // The input is set again before each call because Apply overwrites v. The test makes no
    // assumption about what a failed call leaves in it.
    v.SetList({3});
    EXPECT_EQ(trafo.Apply(v), kStatusKeywordNotFound);  // k is unknown
    ASSERT_EQ(trafo.SetVariable("k", 10), 0);
    v.SetList({3});
    // With x0 = 3 and k = 10 the outputs are 3 * 2 = 6 and 3 + 10 = 13. With x0 = 4 below they are
    // 8 and 14, without k being set again.
    ASSERT_EQ(trafo.Apply(v), 0);
    EXPECT_EQ(Values(v), (std::vector<double>{6, 13}));
    // Variables stay until Reset.
    v.SetList({4});
    ASSERT_EQ(trafo.Apply(v), 0);
    EXPECT_EQ(Values(v), (std::vector<double>{8, 14}));
    trafo.Reset();
    v.SetList({4});
    // The status shows what Reset keeps. Had the formulas gone too, output 0 would fail with
    // kStatusIllegalArgument as at the start; instead the evaluation gets as far as the missing k.
    EXPECT_EQ(trafo.Apply(v), kStatusKeywordNotFound);
}

TEST(LTUPNTrafo, FormulaLimits)
{
    LTUPNTrafo trafo;
    trafo.SetDstDim(2);
    // 255 characters is the longest formula accepted; one more is refused as a whole, not cut.
    const std::string longest(255, '1'), tooLong(256, '1');
    EXPECT_EQ(trafo.SetFormula(0, longest.c_str()), 0);
    EXPECT_EQ(trafo.SetFormula(1, tooLong.c_str()), kStatusIllegalArgument);
    // Indices count from 0, so with two outputs index 2 is already out of range.
    EXPECT_EQ(trafo.SetFormula(2, "1"), kStatusIllegalArgument);
    EXPECT_EQ(Formula(trafo, 0), longest);
    // A refused text leaves the formula unset, and reading an unset formula or an index out of
    // range gives an empty string.
    EXPECT_EQ(Formula(trafo, 1), "");
    EXPECT_EQ(Formula(trafo, 7), "");
    // Cut to the buffer, terminated.
    trafo.SetFormula(1, "x0 x1 +");
    // Room for three characters and the terminator, so "x0 x1 +" comes back as "x0 ".
    char small[4];
    trafo.GetFormula(1, small, sizeof small);
    EXPECT_STREQ(small, "x0 ");
    // A null text unsets; a new output dimension drops every formula.
    trafo.SetFormula(1, nullptr);
    EXPECT_EQ(Formula(trafo, 1), "");
    trafo.SetDstDim(3);
    EXPECT_EQ(Formula(trafo, 0), "");
    EXPECT_EQ(trafo.SetDstDim(LTUPNTrafo::kMaxDimension + 1), kLTTrafoIllegalArgument);
    // A refused dimension changes nothing: the 3 set before stays.
    EXPECT_EQ(trafo.GetDstDim(), 3u);
}

// The colour form wraps an LTUPNTrafo whose inputs can be named either by the channel letters of
// the source code or by x0, x1 and so on. The two colour codes set its dimensions, so they come
// before the formulas.
TEST(LTUPNColorTrafo, FormulasOverChannelLetters)
{
    LTUPNColorTrafo trafo;
    EXPECT_EQ(trafo.IsReady(), kLTColorTrafoNoCode);
    ASSERT_EQ(trafo.SetSrcSpace(kColorLab), 0);
    ASSERT_EQ(trafo.SetDstSpace(kColorLab), 0);
    EXPECT_EQ(trafo.SetSrcSpace(0), kLTColorTrafoNoCode);
    // The transform is still ready, so the refused code 0 did not replace the Lab set before it.
    EXPECT_EQ(trafo.IsReady(), 0);
    // A pointer to the transform inside, not a new reference: it is not released here, and it
    // stays usable after the change of destination below.
    LTUPNTrafo* formulas = trafo.GetUPNTrafo();
    formulas->SetFormula(0, "L");
    formulas->SetFormula(1, "a 2 *");
    formulas->SetFormula(2, "x2");
    const LTColor in = Colour(kColorLab, {50, 10, -20});
    LTColor out;
    ASSERT_EQ(trafo.ApplyColor(in, out), 0);
    EXPECT_EQ(out.GetColorSpace(), kColorLab);
    // L is passed on as 50, a is doubled from 10 to 20, and x2 is the third channel b, -20.
    EXPECT_EQ(Values(out), (std::vector<double>{50, 20, -20}));
    EXPECT_EQ(trafo.GetSrcDim(), 3u);

    // Lab to CMYK: four outputs with the destination code.
    ASSERT_EQ(trafo.SetDstSpace(kColorCMYK), 0);
    // The new destination has four channels, so all four formulas are set anew. Only K uses the
    // input: 100 - 50 = 50.
    for (uint32_t i = 0; i < 4; ++i) formulas->SetFormula(i, i == 3 ? "100 L -" : "0");
    LTVector v(in);
    // The plain vector form carries no code, so the components are read as channels of the source
    // space that was set, here Lab.
    ASSERT_EQ(trafo.Apply(v), 0);
    EXPECT_EQ(Values(v), (std::vector<double>{0, 0, 0, 50}));
}

TEST(LTConvertColor, FollowsTheConversionHub)
{
    const LTColor lab = Colour(kColorLab, {50, 0, 0});
    LTColor out;
    ASSERT_EQ(LTConvertColor(kColorLab, lab, out), 0);
    EXPECT_EQ(out.GetColorSpace(), kColorLab);
    EXPECT_EQ(Values(out), (std::vector<double>{50, 0, 0}));

    // Equal to ColorConvert for pairs of codes.
    const struct {
        ColorDataType from, to;
        std::initializer_list<double> values;
    } cases[] = {{kColorLab, kColorXYZ, {41.5, 30.2, 20.1}}, {kColorXYZ, kColorLCh, {20, 30, 40}},
                 {kColorLab, kColorCMYK, {60, -20, 30}}, {kColorRGB, kColorLab, {200, 30, 90}},
                 {kColorCMYK, kColorLuv, {10, 80, 20, 5}}};
    // ColorConvert serves as the reference. The components are compared without a tolerance, so
    // both ways have to do the same arithmetic in the same order.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        const LTColor in = Colour(c.from, c.values);
        ColorValue value = {};
        in.GetColorValue(value.values);
        double expected[10];
        ASSERT_EQ(ColorConvert(c.from, value, c.to, expected), 0);
        ASSERT_EQ(LTConvertColor(c.to, in, out), 0);
        EXPECT_EQ(out.GetColorSpace(), c.to);
        // Fatal, because the loop below indexes expected by this count.
        ASSERT_EQ(out.GetCount(), uint32_t(ColorGetChannelCount(c.to)));
        for (uint32_t i = 0; i < out.GetCount(); ++i) EXPECT_EQ(out.GetData()[i], expected[i]);
    }

    // Into and out of a spectrum.
    ASSERT_EQ(LTConvertColor(kColorSpkt, Colour(kColorLab, {60, 20, 10}), out), 0);
    EXPECT_EQ(out.GetColorSpace(), kColorSpkt);
    // Guards the copy of 36 components into the spectrum below.
    ASSERT_EQ(out.GetCount(), 36u);
    Spectrum spectrum;
    std::copy(out.GetData(), out.GetData() + 36, spectrum.begin());
    ColorValue expected = {};
    // The reference is computed from the 36 bands, not taken from the Lab colour the spectrum was
    // made from. A spectrum built for a colour need not give back exactly {60, 20, 10}, while two
    // evaluations of the same bands must agree exactly.
    ASSERT_EQ(SpectrumToColorValue(&spectrum, kColorLab, &expected), 0);
    LTColor back;
    ASSERT_EQ(LTConvertColor(kColorLab, out, back), 0);
    EXPECT_EQ(back.GetColorSpace(), kColorLab);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.GetData()[i], expected.values[i]);

    // No destination: nothing converted, the copy handed out.
    EXPECT_EQ(LTConvertColor(0, lab, out), kLTColorTrafoNoCode);
    EXPECT_EQ(out.GetColorSpace(), kColorLab);
}

TEST(LTDefaultColorTrafo, CodesAndPixels)
{
    LTDefaultColorTrafo trafo;
    EXPECT_EQ(trafo.IsReady(), kLTColorTrafoNoCode);
    EXPECT_EQ(trafo.SetDstSpace(0), kLTColorTrafoNoCode);
    EXPECT_EQ(trafo.GetSrcDim(), 0u);
    ASSERT_EQ(trafo.SetSrcSpace(kColorLab), 0);
    ASSERT_EQ(trafo.SetDstSpace(kColorCMYK), 0);
    EXPECT_EQ(trafo.IsReady(), 0);
    EXPECT_EQ(trafo.GetSrcDim(), 3u);
    EXPECT_EQ(trafo.GetDstDim(), 4u);

    // Three Lab pixels into CMYK pixels, each as decode, convert, encode.
    const double labs[3][3] = {{50, 0, 0}, {80, -30, 60}, {20, 40, -50}};
    // Three pixels of three Lab channels take 9 elements, and three of four CMYK channels take 12.
    // Hence the steps of 3 * p and 4 * p below.
    uint8_t source[9], destination[12], expected[12];
    uint16_t wordsIn[9], wordsOut[12], expectedWords[12];
    for (int p = 0; p < 3; ++p) {
        ColorEncode8(kColorLab, labs[p], source + 3 * p);
        ColorEncode16Scaled(kColorLab, labs[p], wordsIn + 3 * p);
        LTColor colour, converted;
        // The code has to be set before FromBytes and FromWords: they are given no channel count
        // or encoding, so both have to come from the colour itself.
        colour.SetColorSpace(kColorLab);
        // The expected pixel starts from the encoded bytes, not from labs[p]. Encoding rounds, so
        // converting the unrounded numbers could end one step away from what ApplyBytes gives.
        colour.FromBytes(source + 3 * p);
        LTConvertColor(kColorCMYK, colour, converted);
        converted.ToBytes(expected + 4 * p);
        // The 16-bit pixel is decoded on its own, since its finer steps can lead to a different
        // colour than the 8-bit one.
        colour.FromWords(wordsIn + 3 * p);
        LTConvertColor(kColorCMYK, colour, converted);
        converted.ToWords(expectedWords + 4 * p);
    }
    ASSERT_EQ(trafo.ApplyBytes(kColorLab, 3, source, destination), 0);
    ASSERT_EQ(trafo.ApplyWords(kColorLab, 3, wordsIn, wordsOut), 0);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(destination[i], expected[i]) << i;
        EXPECT_EQ(wordsOut[i], expectedWords[i]) << i;
    }

    // Spectra cannot be encoded: the first pixel fails and nothing is written.
    trafo.SetDstSpace(kColorSpkt);
    // A marker value, so that a write by the refused call would show.
    std::fill(destination, destination + 12, 0xAB);
    // Setting the spectral destination is not what fails; the error appears only when a converted
    // pixel has to be encoded.
    EXPECT_EQ(trafo.ApplyBytes(kColorLab, 3, source, destination), kLTColorNotDefined);
    EXPECT_EQ(destination[0], 0xAB);
}

// A new mapping has Lab {100, 0, 0} as both whites and {0, 0, 0} as both blacks, so source and
// destination ranges are the same. The colour still goes through the computation and back to its
// own space, which is why the comparison allows 1e-9.
TEST(LTCIEBlackWhiteTrafo, DefaultIsTheIdentity)
{
    LTCIEBlackWhiteTrafo trafo;
    const std::vector<LTColor> colours = {Colour(kColorLab, {50, 20, -30}), Colour(kColorLab, {100, 0, 0}),
                                          Colour(kColorXYZ, {20, 30, 40}), Colour(kColorLCh, {60, 40, 200}),
                                          Colour(kColorLuv, {60, 20, 30})};
    for (const LTColor& in : colours) {
        SCOPED_TRACE(in.GetColorSpace());
        LTColor out;
        ASSERT_EQ(trafo.ApplyColor(in, out), 0);
        EXPECT_EQ(out.GetColorSpace(), in.GetColorSpace());
        for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(out.GetData()[i], in.GetData()[i], 1e-9);
    }
    EXPECT_EQ(trafo.GetDstSpaceFor(kColorLab), kColorLab);
    // The mapping returns a colour in the space it came in, but only for spaces it can handle. For
    // CMYK it answers kColorNone.
    EXPECT_EQ(trafo.GetDstSpaceFor(kColorCMYK), kColorNone);
}

TEST(LTCIEBlackWhiteTrafo, MapsBlackAndWhitePointsAndReportsFailures)
{
    LTCIEBlackWhiteTrafo trafo;
    // A paper white of L 95 and a black of L 5 go to the full range.
    trafo.SetSrcWhite(Colour(kColorLab, {95, 0, 0}));
    trafo.SetSrcBlack(Colour(kColorLab, {5, 0, 0}));
    LTColor out;
    // Only the source points are set, so the destination keeps its defaults: L 95 lands on 100
    // and, below, L 5 lands on 0.
    ASSERT_EQ(trafo.ApplyColor(Colour(kColorLab, {95, 0, 0}), out), 0);
    EXPECT_NEAR(out.GetData()[0], 100.0, 1e-9);
    EXPECT_NEAR(out.GetData()[1], 0.0, 1e-9);
    ASSERT_EQ(trafo.ApplyColor(Colour(kColorLab, {5, 0, 0}), out), 0);
    EXPECT_NEAR(out.GetData()[0], 0.0, 1e-9);
    LTColor got;
    trafo.GetSrcWhite(got);
    // The getter gives the point back exactly as it was set, in Lab and without rounding.
    EXPECT_EQ(Values(got), (std::vector<double>{95, 0, 0}));

    // A colour without code is taken as XYZ.
    LTColor plain;
    // SetList gives numbers without a colour code. These are the XYZ values of the D50 white,
    // which the default mapping leaves in place, so Y stays 100 and the result carries no code
    // either.
    plain.SetList({96.42, 100, 82.49});
    LTCIEBlackWhiteTrafo identity;
    ASSERT_EQ(identity.ApplyColor(plain, out), 0);
    EXPECT_EQ(out.GetColorSpace(), kColorNone);
    EXPECT_NEAR(out.GetData()[1], 100.0, 1e-9);

    // A colour the hub cannot convert is reported, not passed as success.
    LTColor untyped;
    untyped.SetColorVarArgs(ColorDataType(5), {1, 2, 3, 4, 5});
    EXPECT_NE(identity.ApplyColor(untyped, out), 0);
    // A point that cannot be converted shows up when a colour is mapped, so callers have to check
    // the status of ApplyColor and not only that of the setter.
    trafo.SetDstWhite(untyped);
    EXPECT_NE(trafo.ApplyColor(Colour(kColorLab, {50, 0, 0}), out), 0);
}

// Points that are no colours (not finite, overflowed, far outside any
// lightness or opponent range, also given in XYZ), and a source white equal
// to its black on an axis, are refused by the mapping itself: nothing is
// written, whichever way the points were set.
TEST(LTCIEBlackWhiteTrafo, RefusesPointsThatAreNoColours)
{
    using Setter = LTStatus (LTCIEBlackWhiteTrafo::*)(const LTColor&);
    const LTStatus outOfRange = LTMakeStatus(kLTModuleColorTrafo, kStatusMathOutOfRange);
    // The singular case sets a black of L 100, which is the default white, and leaves no range to
    // scale from. The axes meant are not those of Lab: the default points share a = 0 and b = 0
    // and still map.
    const LTStatus singular = LTMakeStatus(kLTModuleColorTrafo, kStatusMathSingular);
    const double nan = std::nan("");
    const struct {
        const char* name;
        Setter set;
        LTColor point;
        LTStatus expected;
    } cases[] = {
        {"old white -1e300", &LTCIEBlackWhiteTrafo::SetSrcWhite, Colour(kColorLab, {-1e300, 0, 0}), outOfRange},
        {"new white 1e300", &LTCIEBlackWhiteTrafo::SetDstWhite, Colour(kColorLab, {1e300, 0, 0}), outOfRange},
        {"old black NaN", &LTCIEBlackWhiteTrafo::SetSrcBlack, Colour(kColorLab, {0, nan, 0}), outOfRange},
        {"new black infinite", &LTCIEBlackWhiteTrafo::SetDstBlack, Colour(kColorLab, {0, 0, HUGE_VAL}), outOfRange},
        {"old white L 1e30", &LTCIEBlackWhiteTrafo::SetSrcWhite, Colour(kColorLab, {1e30, 0, 0}), outOfRange},
        {"old white a 1e4", &LTCIEBlackWhiteTrafo::SetSrcWhite, Colour(kColorLab, {95, 1e4, 0}), outOfRange},
        {"new white L -300", &LTCIEBlackWhiteTrafo::SetDstWhite, Colour(kColorLab, {-300, 0, 0}), outOfRange},
        {"new white XYZ Y 1e6", &LTCIEBlackWhiteTrafo::SetDstWhite, Colour(kColorXYZ, {96.42, 1e6, 82.49}), outOfRange},
        // Whites no light has: black, a luminance below any light's, one
        // without Z.
        {"old white black", &LTCIEBlackWhiteTrafo::SetSrcWhite, Colour(kColorLab, {0, 0, 0}), outOfRange},
        {"new white XYZ 1e-300", &LTCIEBlackWhiteTrafo::SetDstWhite, Colour(kColorXYZ, {1e-300, 1e-300, 1e-300}),
         outOfRange},
        {"new white XYZ 1e300", &LTCIEBlackWhiteTrafo::SetDstWhite, Colour(kColorXYZ, {1e300, 1e300, 1e300}),
         outOfRange},
        {"old white without Z", &LTCIEBlackWhiteTrafo::SetSrcWhite, Colour(kColorXYZ, {96.42, 100, 0}), outOfRange},
        {"old black on the old white", &LTCIEBlackWhiteTrafo::SetSrcBlack, Colour(kColorLab, {100, 0, 0}), singular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new transform for each case, so that exactly one point differs from the defaults and
        // the status can only come from that point.
        LTCIEBlackWhiteTrafo trafo;
        // The setters accept even NaN and infinity and return 0. The points are judged in
        // ApplyColor, which also covers pairs that are only wrong together.
        ASSERT_EQ((trafo.*c.set)(c.point), 0);
        // A marker that no mapping would yield here, to show that a refused call leaves the output
        // alone.
        LTColor out = Colour(kColorLab, {-7, -7, -7});
        EXPECT_EQ(trafo.ApplyColor(Colour(kColorLab, {50, 10, -10}), out), c.expected);
        EXPECT_EQ(Values(out), (std::vector<double>{-7, -7, -7}));
    }
    // Wide but possible points still map: a paper white of L 120 onto L 100.
    LTCIEBlackWhiteTrafo bright;
    bright.SetSrcWhite(Colour(kColorLab, {120, 0, 0}));
    LTColor out;
    ASSERT_EQ(bright.ApplyColor(Colour(kColorLab, {120, 0, 0}), out), 0);
    EXPECT_NEAR(out.GetData()[0], 100, 1e-9);
    // Whites of any real level are whites: a display of 12 cd/m2 and a lamp
    // of 3649 cd/m2 (L* 369) each map onto the D50 white.
    for (const LTColor& white : {Colour(kColorXYZ, {11.4, 12, 13.1}), Colour(kColorXYZ, {3649.44, 3649.16, 3650.37})}) {
        SCOPED_TRACE(white.GetData()[1]);
        LTCIEBlackWhiteTrafo level;
        ASSERT_EQ(level.SetSrcWhite(white), 0);
        ASSERT_EQ(level.SetSrcBlack(Colour(kColorXYZ, {0, 0, 0})), 0);
        ASSERT_EQ(level.SetDstWhite(Colour(kColorXYZ, {96.42, 100, 82.49})), 0);
        ASSERT_EQ(level.SetDstBlack(Colour(kColorXYZ, {0, 0, 0})), 0);
        ASSERT_EQ(level.ApplyColor(white, out), 0);
        // Component 1 is the luminance Y only while the result is in XYZ, so the space is checked
        // first. Both whites, with Y 12 and Y 3649.16, have to arrive at Y 100.
        ASSERT_EQ(out.GetColorSpace(), kColorXYZ);
        EXPECT_NEAR(out.GetData()[1], 100, 1e-9);
    }
}

// Reading a saved mapping stops at the first key that fails, whatever the
// later keys hold, and a refused reading keeps the points the transform had.
TEST_F(LTTrafoClasses, BlackWhiteReadingReportsTheFirstFailingKeyAndKeepsThePoints)
{
    // The status for text that does not read as three numbers. The word nan fails in this way,
    // whereas 1e300 reads as a number and is then refused for its range.
    const LTStatus unread = kLTVectorIllegalArgument;
    const LTStatus outOfRange = LTMakeStatus(kLTModuleColorTrafo, kStatusMathOutOfRange);
    const LTStatus singular = LTMakeStatus(kLTModuleColorTrafo, kStatusMathSingular);
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> items;
        LTStatus expected;
    } cases[] = {
        {"two numbers in the first key", {{"SrcWhite", "95 0"}, {"SrcBlack", "2 0 0"}, {"DstWhite", "100 0 0"},
                                          {"DstBlack", "0 0 0"}}, unread},
        {"two numbers in the third key", {{"SrcWhite", "95 0 0"}, {"DstWhite", "99"}, {"DstBlack", "1 0 0"}}, unread},
        {"a word", {{"SrcBlack", "zero 0 0"}, {"DstBlack", "0 0 0"}}, unread},
        {"old white -1e300", {{"SrcWhite", "-1e300 0 0"}, {"DstBlack", "0 0 0"}}, outOfRange},
        {"new white 1e300", {{"DstWhite", "1e300 0 0"}}, outOfRange},
        {"old black nan", {{"SrcBlack", "nan 0 0"}}, unread},
        {"new black 1e30", {{"DstBlack", "0 1e30 0"}}, outOfRange},
        {"old white equal to the old black", {{"SrcWhite", "50 0 0"}, {"SrcBlack", "50 0 0"}}, singular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LTCIEBlackWhiteTrafo trafo;
        // Differs from the default white, so the checks below would notice both a point taken from
        // the tree and a fall back to the defaults.
        ASSERT_EQ(trafo.SetSrcWhite(Colour(kColorLab, {95, 0, -2})), 0);
        ListPtr tree(PListCreate());
        PListSetString(tree.get(), "Type", "LTCIEBlackWhiteTrafo");
        // Keys left out of a case are simply absent from the tree. In the singular case each point
        // is valid alone, so that refusal needs both to have been read.
        for (const auto& [key, value] : c.items) PListSetString(tree.get(), key, value);
        EXPECT_EQ(trafo.Read(tree.get()), c.expected);
        LTColor white, black, newWhite, newBlack;
        trafo.GetSrcWhite(white);
        trafo.GetSrcBlack(black);
        trafo.GetDstWhite(newWhite);
        trafo.GetDstBlack(newBlack);
        EXPECT_EQ(Values(white), (std::vector<double>{95, 0, -2}));
        EXPECT_EQ(Values(black), (std::vector<double>{0, 0, 0}));
        EXPECT_EQ(Values(newWhite), (std::vector<double>{100, 0, 0}));
        EXPECT_EQ(Values(newBlack), (std::vector<double>{0, 0, 0}));
        // Creating from the same tree gives no object at all, so a caller does not receive a
        // mapping with only some of its points read.
        EXPECT_EQ(CreateTrafoFromTree(tree.get()), nullptr);
    }
}

TEST(LTObject, LastReleaseDeletes)
{
    // Static because a local struct cannot use the ordinary local variables of the function around
    // it.
    static int destroyed = 0;
    struct Probe : LTIdentTrafo {
        ~Probe() override { ++destroyed; }
    };
    // Held through the base class on purpose: the delete inside Release has to reach the Probe
    // destructor through the virtual one.
    LTTrafo* probe = new Probe;
    EXPECT_EQ(probe->GetReferenceCount(), 1);
    // The count is now 2, so the first Release leaves the object alive and the second destroys it.
    probe->AddRef();
    probe->Release();
    EXPECT_EQ(destroyed, 0);
    probe->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(LTTrafoClasses, RegisteredInTheirCategories)
{
    const struct {
        const char* name;
        const char* category;
    } cases[] = {{"LTIdentTrafo", "LTTrafo"}, {"LTUPNTrafo", "Trafo"}, {"LTDefaultColorTrafo", "ColorTrafo"},
                 {"LTCIEBlackWhiteTrafo", "ColorTrafo"}, {"LTUPNColorTrafo", "ColorTrafo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool found = false;
        // ComponentGetAt returns null behind the last entry of the category, which ends the loop.
        for (int32_t i = 0; const char* name = ComponentGetAt(c.category, i); ++i)
            found = found || std::string(name) == c.name;
        EXPECT_TRUE(found);
        // The registry hands out a void pointer, and casting it back is only valid to the type it
        // was made from, which is LTObject. LTTrafo is therefore reached by the dynamic_cast below
        // and not by casting directly.
        LTObject* object = static_cast<LTObject*>(ComponentCreate(c.name));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetReferenceCount(), 1);
        EXPECT_NE(dynamic_cast<LTTrafo*>(object), nullptr);
        object->Release();
    }
}

TEST_F(LTTrafoClasses, TreeKeysAsWritten)
{
    LTDefaultColorTrafo trafo;
    trafo.SetSrcSpace(kColorLab);
    trafo.SetDstSpace(kColorCMYK);
    ListPtr tree(PListCreate());
    ASSERT_EQ(WriteTrafoToTree(&trafo, tree.get()), 0);
    EXPECT_STREQ(PListGetString(tree.get(), "Type", ""), "LTDefaultColorTrafo");
    // Colour codes are written as tags of four characters, so Lab is padded with a space.
    EXPECT_STREQ(PListGetString(tree.get(), "SrcSpace", ""), "Lab ");
    EXPECT_STREQ(PListGetString(tree.get(), "DstSpace", ""), "CMYK");

    LTUPNTrafo upn;
    upn.SetSrcDim(2);
    upn.SetDstDim(3);
    upn.SetFormula(1, "x0 x1 *");
    ListPtr upnTree(PListCreate());
    ASSERT_EQ(WriteTrafoToTree(&upn, upnTree.get()), 0);
    EXPECT_EQ(PListGetKind(upnTree.get(), "SrcDim"), kPListInt);
    EXPECT_EQ(PListGetInt(upnTree.get(), "DstDim", 0), 3);
    // The keys count from 1 while the indices count from 0: formula 1 is stored as Text2. Formula
    // 0 was not set, so Text1 is absent rather than empty.
    EXPECT_FALSE(PListHasKey(upnTree.get(), "Text1"));
    EXPECT_STREQ(PListGetString(upnTree.get(), "Text2", ""), "x0 x1 *");

    LTCIEBlackWhiteTrafo blackWhite;
    ListPtr bwTree(PListCreate());
    ASSERT_EQ(WriteTrafoToTree(&blackWhite, bwTree.get()), 0);
    // A point is written as three numbers, each seven characters wide with two decimals. Anything
    // finer than 0.01 is lost in the property list.
    EXPECT_STREQ(PListGetString(bwTree.get(), "SrcWhite", ""), " 100.00   0.00   0.00");
    EXPECT_STREQ(PListGetString(bwTree.get(), "DstBlack", ""), "   0.00   0.00   0.00");

    LTIdentTrafo ident;
    // The identity is registered and can be created by name, but it has no property-list form.
    EXPECT_EQ(WriteTrafoToTree(&ident, tree.get()), kStatusNotDefined);
}

namespace {

// Every serialisable class with members that differ from a new object's.
std::vector<TrafoPtr> SampleTrafos()
{
    std::vector<TrafoPtr> trafos;
    auto* upn = new LTUPNTrafo;
    upn->SetSrcDim(3);
    upn->SetDstDim(2);
    upn->SetFormula(0, "x0 x1 + 0.5 *");
    upn->SetFormula(1, "x2 2 pow");
    trafos.emplace_back(upn);
    auto* conversion = new LTDefaultColorTrafo;
    conversion->SetSrcSpace(kColorLab);
    conversion->SetDstSpace(kColorXYZ);
    trafos.emplace_back(conversion);
    auto* blackWhite = new LTCIEBlackWhiteTrafo;
    // The numbers have at most two decimals, so they survive the written form unchanged. A value
    // such as 95.251 would come back different and break the exact comparisons of the round trip.
    blackWhite->SetSrcWhite(Colour(kColorLab, {95.25, 0.5, -1.75}));
    blackWhite->SetSrcBlack(Colour(kColorLab, {4.5, 0.25, 0.5}));
    blackWhite->SetDstBlack(Colour(kColorLab, {2, 0, 0}));
    trafos.emplace_back(blackWhite);
    auto* formulas = new LTUPNColorTrafo;
    formulas->SetSrcSpace(kColorLab);
    formulas->SetDstSpace(kColorLCh);
    formulas->GetUPNTrafo()->SetFormula(0, "L 0.9 *");
    // The chroma from a and b: for a = 20 and b = -30 this is the square root of 400 + 900, about
    // 36.06.
    formulas->GetUPNTrafo()->SetFormula(1, "a a * b b * + sqrt");
    formulas->GetUPNTrafo()->SetFormula(2, "x2 abs");
    trafos.emplace_back(formulas);
    return trafos;
}

// The transform applied to a few inputs.
std::vector<std::vector<double>> Results(LTTrafo* trafo)
{
    std::vector<std::vector<double>> results;
    for (const auto& input : {std::vector<double>{50, 20, -30}, std::vector<double>{90, -5, 60}}) {
        LTVector v;
        // A fixed length of 3 suits every sample, as each takes three components. The vector is
        // new for each input because Apply overwrites it and the plain formula sample shortens it
        // to two.
        v.Set(3, input.data());
        EXPECT_EQ(trafo->Apply(v), 0);
        results.push_back(Values(v));
    }
    return results;
}

}  // namespace

TEST_F(LTTrafoClasses, EveryClassComesBackEqualThroughTreeAndText)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, since the string setlocale returns may be overwritten by the next call.
    const std::string saved = previous ? previous : "C";
    // The German locale writes a decimal comma. Numbers in the property list have to keep their
    // point there, both when written and when read, or 95.25 would not come back.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // A system without this locale skips that round instead of failing.
        if (std::setlocale(LC_ALL, locale) == nullptr) continue;
        for (TrafoPtr& trafo : SampleTrafos()) {
            ListPtr tree(PListCreate());
            ASSERT_EQ(WriteTrafoToTree(trafo.get(), tree.get()), 0);
            SCOPED_TRACE(std::string(locale) + " " + PListGetString(tree.get(), "Type", ""));

            // Straight from the tree.
            TrafoPtr copy(CreateTrafoFromTree(tree.get()));
            ASSERT_NE(copy, nullptr);
            ListPtr again(PListCreate());
            ASSERT_EQ(WriteTrafoToTree(copy.get(), again.get()), 0);
            // The trees are compared by their text, which covers keys, values and order together.
            EXPECT_EQ(TreeText(again.get()), TreeText(tree.get()));
            EXPECT_EQ(Results(copy.get()), Results(trafo.get()));

            // Through the text writer and reader.
            const std::string text = TreeText(tree.get());
            ListPtr read(PListCreate());
            ASSERT_EQ(PListReadFromMemory(read.get(), text.data(), uint32_t(text.size())), 0);
            TrafoPtr fromText(CreateTrafoFromTree(read.get()));
            ASSERT_NE(fromText, nullptr);
            EXPECT_EQ(Results(fromText.get()), Results(trafo.get()));
            ListPtr third(PListCreate());
            ASSERT_EQ(WriteTrafoToTree(fromText.get(), third.get()), 0);
            // Writing what was read gives the same text again, so repeated saving does not let the
            // values drift.
            EXPECT_EQ(TreeText(third.get()), text);
        }
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(LTTrafoClasses, TreesThatGiveNoTransform)
{
    // Static, so that the lambda can count without a capture; only a lambda without captures
    // converts to a plain function pointer.
    static int32_t otherCreated = 0;
    ComponentRegister("LTTestNotATrafo", "SomethingElse", [](const char*) -> void* {
        ++otherCreated;
        return nullptr;
    });
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> items;
    } cases[] = {
        {"no type", {{"SrcSpace", "Lab "}}},
        {"unknown class", {{"Type", "LTNoSuchTrafo"}}},
        {"not serialisable", {{"Type", "LTIdentTrafo"}}},
        {"component of another category", {{"Type", "LTTestNotATrafo"}}},
        {"point that does not read", {{"Type", "LTCIEBlackWhiteTrafo"}, {"SrcWhite", "100 zero"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListPtr tree(PListCreate());
        for (const auto& [key, value] : c.items) PListSetString(tree.get(), key, value);
        EXPECT_EQ(CreateTrafoFromTree(tree.get()), nullptr);
    }
    // The category is checked before anything is created: the foreign factory was not called once.
    // A null result alone would not show this, because that factory returns null itself.
    EXPECT_EQ(otherCreated, 0);
    EXPECT_EQ(CreateTrafoFromTree(nullptr), nullptr);
}

TEST_F(LTTrafoClasses, PartialTrees)
{
    // A formula transform without its nested list: ready, but no formula.
    ListPtr tree(PListCreate());
    PListSetString(tree.get(), "Type", "LTUPNColorTrafo");
    // Written without the padding here and with it in the next line; both read as the same code.
    PListSetString(tree.get(), "SrcSpace", "Lab");
    PListSetString(tree.get(), "DstSpace", "Lab ");
    TrafoPtr trafo(CreateTrafoFromTree(tree.get()));
    ASSERT_NE(trafo, nullptr);
    // IsReady looks at the colour codes only. The missing formulas show up in Apply, where the
    // empty stack is reported.
    EXPECT_EQ(trafo->IsReady(), 0);
    LTVector v;
    v.SetList({50, 0, 0});
    EXPECT_EQ(trafo->Apply(v), kStatusIllegalArgument);

    // Without source code the reading ends: the transform is not ready.
    ListPtr bare(PListCreate());
    PListSetString(bare.get(), "Type", "LTUPNColorTrafo");
    TrafoPtr unready(CreateTrafoFromTree(bare.get()));
    // An object comes back although it cannot be used yet, so a caller has to ask IsReady as well
    // as test for null.
    ASSERT_NE(unready, nullptr);
    EXPECT_EQ(unready->IsReady(), kLTColorTrafoNoCode);

    // Dimensions beyond the calculator's reach and overlong formulas are
    // refused while reading.
    ListPtr huge(PListCreate());
    PListSetString(huge.get(), "Type", "LTUPNTrafo");
    PListSetInt(huge.get(), "SrcDim", 2);
    PListSetInt(huge.get(), "DstDim", 2000000000);
    TrafoPtr bounded(CreateTrafoFromTree(huge.get()));
    ASSERT_NE(bounded, nullptr);
    // The refused dimension leaves the 0 of a new object, and reading goes on, so the caller still
    // gets a transform.
    EXPECT_EQ(bounded->GetDstDim(), 0u);
    PListSetInt(huge.get(), "DstDim", 1);
    // 300 characters exceed the limit of 255. Unlike a black or white point that does not read, an
    // overlong formula does not stop the creation; it is just left unset.
    PListSetString(huge.get(), "Text1", std::string(300, '1').c_str());
    TrafoPtr unset(CreateTrafoFromTree(huge.get()));
    ASSERT_NE(unset, nullptr);
    EXPECT_EQ(Formula(*dynamic_cast<LTUPNTrafo*>(unset.get()), 0), "");
}

TEST(LTTags, TextForms)
{
    // Four characters of the tag and the terminator.
    char text[5];
    EXPECT_STREQ(LTTagToText(kColorLab, text), "Lab ");
    EXPECT_STREQ(LTTagToText(kColorCMYK, text), "CMYK");
    const struct {
        const char* text;
        ColorDataType code;
    } cases[] = {{"Lab ", kColorLab}, {"Lab", kColorLab}, {"CMYK", kColorCMYK}, {"", 0}, {"CMYKX", 0}, {nullptr, 0}};
    // Reading accepts a tag with or without its padding. Empty text, null and more than four
    // characters give 0, which the transforms refuse as a colour code.
    for (const auto& c : cases) EXPECT_EQ(LTTagFromText(c.text), c.code) << (c.text ? c.text : "null");
    EXPECT_EQ(LTGetChannelCount(kColorSpkt), 36);
}
