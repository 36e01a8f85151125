// The X-Rite answer readers: model choice, the 938 line, labelled XYZ, the
// Swatchbook's Lab and spectral answers and the 528/530 texts, also under a
// German locale.
#include "measuring/XRite/XRiteParse.h"
#include "support/NonFiniteNumberTokens.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

TEST(XRiteParse, ChoosesTheModelOfAnIdentification)
{
    struct Case {
        const char* answer;
        const char* strip;  // XRiteStripModel
        const char* dtp;    // XRiteDtpModel
    };
    // The strip reader knows neither the Swatchbook nor the 528/530 and gives nullptr for them.
    // The other reader prefers these, so "DTP41 firmware, head 530" is a DTP41 to the first and a
    // DTP500 to the second. Without "X-Rite" in the text both give nullptr.
    const Case cases[] = {
        {"X-Rite DTP41 V1.02 <00>", kXRiteDTP41, kXRiteDTP41},
        {"X-Rite DTP51 <00>", kXRiteDTP51, kXRiteDTP51},
        {"X-Rite DTP92 <00>", kXRiteDTP92, kXRiteDTP92},
        {"X-Rite DTP22 <00>", nullptr, kXRiteDTP22},
        {"X-Rite Digital Swatchbook", nullptr, kXRiteDTP22},
        {"X-Rite DTP41 firmware, head 530", kXRiteDTP41, kXRiteDTP500},
        {"X-Rite 528 rev 500", nullptr, kXRiteDTP500},
        {"X-Rite DTP51 and DTP41", kXRiteDTP51, kXRiteDTP51},  // the strip order lets the later test win
        {"X-Rite DTP41 DTP92", kXRiteDTP92, kXRiteDTP92},
        {"DTP41 without the maker", nullptr, nullptr},
        {"X-Rite something else", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // On char pointers EXPECT_EQ compares addresses, so the readers have to return the named
        // constants themselves and not an equal text. It also lets nullptr stand for "no model".
        EXPECT_EQ(XRiteStripModel(c.answer), c.strip) << c.answer;
        EXPECT_EQ(XRiteDtpModel(c.answer), c.dtp) << c.answer;
    }
    EXPECT_EQ(XRiteStripModel(nullptr), nullptr);
}

TEST(XRiteParse, ReadsThreeNumbersBetweenAnyOtherCharacters)
{
    struct Case {
        const char* text;
        StatusCode status;
        double values[3];
    };
    // Anything that cannot belong to a number separates, and reading stops after the third: the
    // "00" of the status token in the second row is ignored. Two lone minus signs form a number
    // that does not read, which fails the line.
    const Case cases[] = {
        {"L=50.5/a=-3.2/b=10.5\r", kStatusOk, {50.5, -3.2, 10.5}},
        {"L 52.10 a -3.20 b 10.50 <00>", kStatusOk, {52.1, -3.2, 10.5}},
        {"52.1,-3.0,10.2", kStatusOk, {52.1, -3.0, 10.2}},
        {"L=50.5/a=-3.2", kStatusMeasureTransmission, {}},
        {"L=50.5/a=--/b=1", kStatusMeasureTransmission, {}},
        {"", kStatusMeasureTransmission, {}},
    };
    for (const Case& c : cases) {
        // The sevens show whether a failed read wrote anything: all three must still be there,
        // even when the first number was good.
        double out[3] = {7, 7, 7};
        EXPECT_EQ(XRiteReadThreeNumbers(c.text, out), c.status) << c.text;
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(out[i], c.status == kStatusOk ? c.values[i] : 7.0) << c.text;
    }
}

// The first flag demands a token after the last value, the second demands the exact labels X, Y
// and Z. A wrong label gives kStatusMeasuringError; a missing token or a bad number gives
// kStatusMeasureTransmission.
TEST(XRiteParse, ReadsLabelledXYZ)
{
    double out[3] = {7, 7, 7};
    EXPECT_EQ(XRiteReadLabelledXYZ("X 12.5 Y 13 Z 14.25 <00>", true, true, out), kStatusOk);
    EXPECT_DOUBLE_EQ(out[0], 12.5);
    EXPECT_DOUBLE_EQ(out[2], 14.25);
    // Without the token after the last value, with lower-case or other
    // labels, with a number that is not one.
    EXPECT_EQ(XRiteReadLabelledXYZ("X 1 Y 2 Z 3", true, false, out), kStatusMeasureTransmission);
    EXPECT_EQ(XRiteReadLabelledXYZ("X 1 Y 2 Z 3", false, true, out), kStatusOk);
    EXPECT_EQ(XRiteReadLabelledXYZ("x 1 Y 2 Z 3", false, true, out), kStatusMeasuringError);
    // The values are nines, so the check at the end would notice if this refused line had been
    // stored.
    EXPECT_EQ(XRiteReadLabelledXYZ("X 9 Y 9 Zz 9", false, true, out), kStatusMeasuringError);
    // The same text that failed two lines above passes once the labels are not checked, and it
    // leaves 1, 2 and 3 in the output.
    EXPECT_EQ(XRiteReadLabelledXYZ("x 1 Y 2 Z 3", false, false, out), kStatusOk);
    EXPECT_EQ(XRiteReadLabelledXYZ("X 1 Y 2b Z 3", false, true, out), kStatusMeasureTransmission);
    EXPECT_EQ(XRiteReadLabelledXYZ("X inf Y 2 Z 3", false, true, out), kStatusMeasureTransmission);
    EXPECT_DOUBLE_EQ(out[0], 1.0);  // the last reading that succeeded
}

// A value that is no finite number, or beyond a double's range, is a broken
// answer for every reader, and the caller's values stay as they were. (The
// three-number reader takes letters for separators, so only the tokens
// without letters are numbers to it.)
TEST(XRiteParse, AnswersWithANonFiniteValueAreRefused)
{
    // A full set of 31 pairs with the placeholder at 440 nm, so that the bad value is the only
    // reason to refuse it.
    std::string pairs;
    for (int i = 0; i < 31; ++i) pairs += std::to_string(400 + 10 * i) + " " + (i == 4 ? "VALUE" : "10") + " ";
    // The template is taken by value, so each call fills a fresh copy and the original can be used
    // for the next token.
    const auto with = [](std::string text, const std::string& token) {
        return text.replace(text.find("VALUE"), 5, token);
    };
    for (const std::string& token : NonFiniteNumberTokens()) {
        SCOPED_TRACE(token);
        double out[3] = {7, 7, 7};
        EXPECT_EQ(XRiteReadLabelledXYZ(with("X 1 Y VALUE Z 3", token).c_str(), false, true, out),
                  kStatusMeasureTransmission);
        EXPECT_EQ(XRiteRead500Lab(with("L* 52,1 a* VALUE b* 10,2", token).c_str(), out), kStatusMeasureTransmission);
        // To this reader a token such as 1e999 would fall apart into two ordinary numbers, and one
        // made of letters would vanish, so neither tests what is meant.
        if (token.find_first_of("aAeEfFiInN") == std::string::npos) {
            EXPECT_EQ(XRiteReadThreeNumbers(with("L=50.5/a=VALUE/b=1", token).c_str(), out),
                      kStatusMeasureTransmission);
        }
        EXPECT_EQ(out[0], 7.0);
        Spectrum spectrum{};
        // The two spectrum readers differ on failure: the first must leave the 0.5, the second
        // must clear everything. The second therefore comes last, as nothing of the fill is left
        // after it.
        spectrum.fill(0.5);
        EXPECT_EQ(XRiteReadSpectrumPairs(with(pairs, token).c_str(), &spectrum), kStatusMeasureTransmission);
        EXPECT_EQ(spectrum[0], 0.5);
        EXPECT_EQ(XRiteRead500Spectrum(with("1 400nm VALUE 410nm <00>", token).c_str(), &spectrum),
                  kStatusMeasureTransmission);
        EXPECT_EQ(spectrum, Spectrum{});
    }
}

// The values rise from 10 to 40 percent over 400 to 700 nm. A wavelength goes to index (nm - 380)
// / 10, so 410 nm with 11 percent is 0.11 at index 3. Indexes 0 and 1 repeat the first value, 33
// to 35 the last.
TEST(XRiteParse, SpreadsTheSwatchbookSpectrum)
{
    std::string text;
    for (int i = 0; i < 31; ++i) text += std::to_string(400 + 10 * i) + " " + std::to_string(10 + i) + " ";
    Spectrum spectrum{};
    ASSERT_EQ(XRiteReadSpectrumPairs((text + "<00>").c_str(), &spectrum), kStatusOk);
    EXPECT_DOUBLE_EQ(spectrum[0], 0.10);
    EXPECT_DOUBLE_EQ(spectrum[2], 0.10);
    EXPECT_DOUBLE_EQ(spectrum[3], 0.11);
    EXPECT_DOUBLE_EQ(spectrum[32], 0.40);
    EXPECT_DOUBLE_EQ(spectrum[35], 0.40);
    Spectrum kept = spectrum;
    // Cuts off the 700 nm pair. Thirty good pairs are not taken as a partial spectrum, and the
    // earlier result stays whole.
    EXPECT_EQ(XRiteReadSpectrumPairs(text.substr(0, text.rfind(" 700")).c_str(), &spectrum),
              kStatusMeasureTransmission);
    EXPECT_EQ(spectrum, kept);
}

TEST(XRiteParse, Reads528LabWithDecimalCommasAndTheDecidedTrailers)
{
    struct Case {
        const char* text;
        StatusCode status;
    };
    // After the third number there may be nothing, the prompt, or a status token with or without
    // the prompt, and the token need not be <00>. Any other word is refused, as are a label
    // without its star and a number with two commas.
    const Case cases[] = {
        {"L* 52,1 a* -3,0 b* 10,2", kStatusOk},
        {"L* 52,1 a* -3,0 b* 10,2\r\n>", kStatusOk},
        {"L* 52,1 a* -3,0 b* 10,2 <00>", kStatusOk},
        {"L* 52.1 a* -3.0 b* 10.2 <1E> >", kStatusOk},
        {"L* 52,1 a* -3,0 b* 10,2 done", kStatusMeasureTransmission},
        {"L 52,1 a* -3,0 b* 10,2", kStatusMeasureTransmission},
        {"L* 52,1 a* -3,0 b*", kStatusMeasureTransmission},
        {"L* 52,1,5 a* -3,0 b* 10,2", kStatusMeasureTransmission},
    };
    for (const Case& c : cases) {
        double out[3] = {7, 7, 7};
        EXPECT_EQ(XRiteRead500Lab(c.text, out), c.status) << c.text;
        if (c.status == kStatusOk) {
            EXPECT_DOUBLE_EQ(out[0], 52.1);
            EXPECT_DOUBLE_EQ(out[1], -3.0);
            EXPECT_DOUBLE_EQ(out[2], 10.2);
        } else {
            EXPECT_DOUBLE_EQ(out[0], 7.0);
        }
    }
}

// Builds an answer in the instrument's form, one pair for every 10 nm. The value is a tenth of the
// wavelength with ",5" behind it, so 400 nm gives "40,5 400nm ", which reads as 0.405. Only
// integers are formatted, so the comma does not depend on the locale.
std::string Spectrum500(int fromNm, int toNm, const char* end = " <00>")
{
    std::string text;
    for (int nm = fromNm; nm <= toNm; nm += 10) {
        char pair[40];
        std::snprintf(pair, sizeof pair, "%d,5 %dnm ", nm / 10, nm);
        text += pair;
    }
    return text + end;
}

TEST(XRiteParse, Reads528SpectraAndFillsTheEnds)
{
    Spectrum spectrum{};
    ASSERT_EQ(XRiteRead500Spectrum(Spectrum500(400, 700).c_str(), &spectrum), kStatusOk);
    EXPECT_DOUBLE_EQ(spectrum[0], 0.405);
    EXPECT_DOUBLE_EQ(spectrum[1], 0.405);
    EXPECT_DOUBLE_EQ(spectrum[2], 0.405);
    EXPECT_DOUBLE_EQ(spectrum[3], 0.415);
    EXPECT_DOUBLE_EQ(spectrum[32], 0.705);
    EXPECT_DOUBLE_EQ(spectrum[33], 0.705);
    EXPECT_DOUBLE_EQ(spectrum[35], 0.705);
    // The full range from 380 to 730 nm fills all 36 places, so nothing is repeated and index 35
    // has its own 73,5 percent. A closing token is not required.
    ASSERT_EQ(XRiteRead500Spectrum(Spectrum500(380, 730, "").c_str(), &spectrum), kStatusOk);
    EXPECT_DOUBLE_EQ(spectrum[35], 0.735);

    // Each fault gives 20711 and a zero spectrum: an off-grid or out-of-range
    // wavelength, a value that is no number, a missing "nm", no pair at all.
    const std::string faults[] = {"1 400nm 2 565nm <00>", "1 400nm 2 740nm", "1 400nm 2 370nm", "x 400nm",
                                  "1 400 <00>",           "1 400nm 2",       "<00>",            "",
                                  "1 400nm 2 410nm >"};
    for (const std::string& text : faults) {
        // Filled with ones so that the zeros found afterwards must have been written by the
        // reader.
        spectrum.fill(1.0);
        EXPECT_EQ(XRiteRead500Spectrum(text.c_str(), &spectrum), kStatusMeasureTransmission) << text;
        EXPECT_EQ(spectrum, Spectrum{}) << text;
    }
}

TEST(XRiteParse, ReadsNumbersInTheCLocaleUnderAGermanDesktop)
{
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    double lab[3] = {};
    EXPECT_EQ(XRiteReadThreeNumbers("L=50.5/a=-3.2/b=10.5", lab), kStatusOk);
    EXPECT_DOUBLE_EQ(lab[0], 50.5);
    double xyz[3] = {};
    EXPECT_EQ(XRiteReadLabelledXYZ("X 12.5 Y 1.5 Z 2.5 <00>", true, true, xyz), kStatusOk);
    EXPECT_DOUBLE_EQ(xyz[0], 12.5);
    // The decimal comma of the 528/530 and the decimal points above are read in the same locale:
    // neither form may depend on the desktop's setting.
    EXPECT_EQ(XRiteRead500Lab("L* 52,1 a* -3,0 b* 10,2", lab), kStatusOk);
    EXPECT_DOUBLE_EQ(lab[0], 52.1);
    std::setlocale(LC_ALL, old.c_str());
}

} // namespace
