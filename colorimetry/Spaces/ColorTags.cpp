// Properties of the colour-space codes: channel counts, ranges, names,
// letters, the code as text and the polar/Cartesian twins. Everything hot is
// decided by integer comparison of the code, without tables or text.
#include "colorimetry/Spaces/ColorTags.h"

#include <charconv>
#include <cstring>

#include "colorimetry/Spaces/ColorTagTables.h"

namespace {

// The count character's place is held by a zero byte, so a code matches once that byte is masked
// off: the top byte here, the lowest byte for the prefix below.
constexpr ColorDataType kNColorSuffix = ColorMakeTag('\0', 'C', 'L', 'R');
constexpr ColorDataType kMultichannelPrefix = ColorMakeTag('M', 'C', 'H', '\0');

bool IsRawChannelCount(ColorDataType code)
{
    // Such a code is the channel count itself. It cannot collide with a four-character code, whose
    // first character sits in the top byte and makes the number far larger.
    return code >= 1 && code <= 8;
}

// The channel count of '2CLR' ... 'FCLR', else 0.
int NColorChannelCount(ColorDataType code)
{
    if ((code & 0x00FFFFFFu) != kNColorSuffix) return 0;
    const unsigned first = code >> 24;
    // '1' is refused, so '1CLR' is not an n-colour code. Letters carry on after 9: 'A' is 10 and
    // 'F' is 15; lower case does not match.
    if (first >= '2' && first <= '9') return int(first - '0');
    if (first >= 'A' && first <= 'F') return int(first - 'A' + 10);
    return 0;
}

// The channel count of 'MCH2' ... 'MCH8', else 0.
int MultichannelCount(ColorDataType code)
{
    if ((code & 0xFFFFFF00u) != kMultichannelPrefix) return 0;
    const unsigned last = code & 0xFFu;
    return last >= '2' && last <= '8' ? int(last - '0') : 0;
}

// Polar codes: C (channel 1) up to 181, h (channel 2) up to 360, every other
// channel up to the lightness limit.
double PolarChannelMax(int16_t channel, double lightnessMax)
{
    if (channel == 1) return 181.0;
    if (channel == 2) return 360.0;
    return lightnessMax;
}

const ColorChannelTexts* ChannelTextsOf(ColorDataType code)
{
    // Compares whole codes, so n-colour and raw-count codes find no row and the callers number
    // their channels.
    for (size_t i = 0; i < kColorChannelTextsCount; ++i)
        if (kColorChannelTexts[i].code == code) return &kColorChannelTexts[i];
    return nullptr;
}

// The name the code gives a channel, or null when the channel is numbered.
const char* ListedChannelName(ColorDataType code, int16_t channel)
{
    // A negative channel would index in front of the tables.
    if (channel < 0) return nullptr;
    // The code's own count is not checked here: channel 4 of '2CLR' still gives "5". From channel
    // 15 on the result is null, and ColorGetChannelName writes the number itself.
    if (NColorChannelCount(code) != 0 || MultichannelCount(code) != 0)
        return channel < kColorNColorNameCount ? kColorNColorChannelNames[channel] : nullptr;
    const ColorChannelTexts* texts = ChannelTextsOf(code);
    return texts != nullptr && channel < 4 ? texts->names[channel] : nullptr;
}

// The Cartesian and polar forms of one space; each code of the pair has both.
struct TwinCodes {
    ColorDataType cartesian;
    ColorDataType polar;
};

// The pairs are static, so the returned pointer stays valid after the call. Null means the code
// has no twin, which the two public lookups turn into an error status.
const TwinCodes* TwinCodesOf(ColorDataType code)
{
    static constexpr TwinCodes kLab = {kColorLab, kColorLCh};
    static constexpr TwinCodes kLuv = {kColorLuv, kColorLChu};
    static constexpr TwinCodes kJab = {kColorJab2, kColorJMh2};
    switch (code) {
    case kColorLab:
    case kColorLCh:
        return &kLab;
    case kColorLuv:
    case kColorLChu:
        return &kLuv;
    case kColorJab2:
    case kColorJMh2:
        return &kJab;
    default:
        return nullptr;
    }
}

}  // namespace

int16_t ColorGetChannelCount(ColorDataType code)
{
    // Raw counts go first, then the fixed exceptions, then the two patterns. Whatever remains
    // counts as three channels, including codes unknown here, so a new code with another count
    // needs its own case.
    if (IsRawChannelCount(code)) return int16_t(code);
    switch (code) {
    case kColorGray:
    case kColorGrayInverted:
    case kColorNrm1:
        return 1;
    case kColorCMYK:
    case kColorLabK:
    case kColorDens:
    case kColorStat:
    case kColorNrm4:
        return 4;
    case kColorSpkt:
        return kSpectrumBands;
    default:
        break;
    }
    if (int count = NColorChannelCount(code)) return int16_t(count);
    if (int count = MultichannelCount(code)) return int16_t(count);
    return 3;
}

double ColorGetChannelMin(ColorDataType code, int16_t channel)
{
    // ColorGetChannelMax returns the same constant negated for these codes, so the two must change
    // together.
    if (IsRawChannelCount(code)) return kColorUnlimited;
    switch (code) {
    case kColorLab:
    case kColorLabK:
    case kColorLabm:
    case kColorKel:
    case kColorLuv:
    case kColorJab2:
        // Channel 0 is the lightness-like axis and starts at 0; the opponent axes are signed.
        return channel == 0 ? 0.0 : -128.0;
    default:
        return 0.0;
    }
}

double ColorGetChannelMax(ColorDataType code, int16_t channel)
{
    if (IsRawChannelCount(code)) return -kColorUnlimited;
    switch (code) {
    case kColorXYZ:
    case kColorKelx:
        return 199.997;
    case kColorYxy:
        return channel == 0 ? 199.997 : 1.0;
    case kColorLab:
    case kColorLuv:
    case kColorJab2:
    case kColorKel:
        return channel == 0 ? 100.0 : 128.0;
    case kColorLabm:
        return channel == 0 ? 112.22 : 128.0;
    case kColorLCh:
    case kColorLChu:
    case kColorJMh2:
        return PolarChannelMax(channel, 100.0);
    case kColorLChm:
        return PolarChannelMax(channel, 112.22);
    case kColorLabK:
        // Channels 1 and 2 are the opponent axes; lightness and the fourth channel, K, both end at
        // 100.
        return channel == 1 || channel == 2 ? 128.0 : 100.0;
    case kColorRGB:
    case kColorRGBL:
        return 255.0;
    case kColorHSV:
    case kColorHLS:
        return channel == 0 ? 360.0 : 100.0;
    case kColorDens:
        return 4.0;
    case kColorNrm1:
    case kColorNrm3:
    case kColorNrm4:
        return 1.0;
    case kColorSpkt:
        return 200.0;
    default:
        // Also the answer for the codes without a case, such as CMYK, gray and the n-colour codes.
        return 100.0;
    }
}

int ColorIsColorimetric(ColorDataType code)
{
    // ColorFindFault reads exactly three values of a code listed here and converts them to Lab and
    // XYZ, while other codes only have their values checked for being finite. A code added here
    // must therefore have three channels and a conversion.
    switch (code) {
    case kColorXYZ:
    case kColorYxy:
    case kColorLab:
    case kColorLCh:
    case kColorLuv:
    case kColorLChu:
    case kColorLabm:
    case kColorLChm:
    case kColorJab2:
    case kColorJMh2:
    case kColorLMSh:
    case kColorLMSj:
    case kColorRGB2:
    case kColorCie1:
    case kColorKel:
    case kColorKelx:
        return 1;
    default:
        return 0;
    }
}

const char* ColorGetChannelName(ColorDataType code, int16_t channel, char* buffer)
{
    // A listed name is returned as a fixed string and the buffer stays untouched, so callers must
    // use the returned pointer, not the buffer. Channel 3 of Lab has no name and is written to the
    // buffer as "4".
    if (const char* name = ListedChannelName(code, channel)) return name;
    // Without a buffer only listed names can be given; a numbered channel yields null.
    if (buffer == nullptr) return nullptr;
    // At most "-32767": always fits kColorChannelNameSize with its NUL.
    char* end = std::to_chars(buffer, buffer + kColorChannelNameSize - 1, int(channel) + 1).ptr;
    *end = '\0';
    return buffer;
}

char ColorGetChannelLetter(ColorDataType code, int16_t channel)
{
    // N-colour codes have no row, so they take the digits below: channel 0 gives '1', channel 8
    // '9', channel 9 'A' and channel 14 'F', the same characters that ColorNColorTag uses for
    // counts. Channel 16 starts again at '1'.
    const ColorChannelTexts* texts = ChannelTextsOf(code);
    if (texts != nullptr && channel >= 0 && size_t(channel) < std::strlen(texts->letters))
        return texts->letters[channel];
    // The remainder keeps the sign of a negative index.
    const int digit = channel % 16;
    return char(digit < 9 ? '1' + digit : 'A' + (digit - 9));
}

char* ColorTagToText(ColorDataType code, char* buffer)
{
    // The buffer needs at least five bytes, four characters and the NUL.
    if (buffer == nullptr) return nullptr;
    // The top byte comes first. A raw count such as 3 has zero bytes there, so its text reads as
    // empty.
    for (int i = 0; i < 4; ++i) buffer[i] = char((code >> (24 - 8 * i)) & 0xFFu);
    buffer[4] = '\0';
    // Drops the padding that ColorTagFromText adds, so 'XYZ ' reads "XYZ". Only the last character
    // is looked at; earlier spaces stay.
    if (buffer[3] == ' ') buffer[3] = '\0';
    return buffer;
}

ColorDataType ColorTagFromText(const char* text)
{
    ColorDataType code = 0;
    // Once set, no further character is read, so a short text is never read past its NUL and the
    // rest is padded with spaces. Null gives four spaces, not 0, and characters after the fourth
    // are ignored.
    bool ended = text == nullptr;
    for (int i = 0; i < 4; ++i) {
        unsigned char c = ' ';
        if (!ended && text[i] == '\0') ended = true;
        // Unsigned, so that a character above 127 does not sign-extend and overwrite the bytes
        // already shifted in.
        if (!ended) c = static_cast<unsigned char>(text[i]);
        code = (code << 8) | c;
    }
    return code;
}

ColorDataType ColorNColorTag(int16_t channelCount)
{
    // The inverse of NColorChannelCount: 9 gives '9CLR' and 12 gives 'CCLR'. Counts outside 2 to
    // 15 give 0.
    if (channelCount >= 2 && channelCount <= 9)
        return ColorMakeTag(char('0' + channelCount), 'C', 'L', 'R');
    if (channelCount >= 10 && channelCount <= 15)
        return ColorMakeTag(char('A' + channelCount - 10), 'C', 'L', 'R');
    return 0;
}

int ColorIsNColorTag(ColorDataType code)
{
    // The 'MCH' codes are answered with 0, though they too carry a channel count.
    return NColorChannelCount(code) != 0 ? 1 : 0;
}

StatusCode ColorGetPolarTag(ColorDataType code, ColorDataType* twin)
{
    const TwinCodes* twins = TwinCodesOf(code);
    // On this path the output is left as it was, so callers must look at the status before using
    // it. A code that is already polar succeeds and returns itself: both Lab and LCh give LCh.
    if (twins == nullptr) return kStatusIllegalColorType;
    *twin = twins->polar;
    return kStatusOk;
}

StatusCode ColorGetCartesianTag(ColorDataType code, ColorDataType* twin)
{
    const TwinCodes* twins = TwinCodesOf(code);
    // Fails for the same codes as ColorGetPolarTag, since both search the same pairs.
    if (twins == nullptr) return kStatusIllegalColorType;
    *twin = twins->cartesian;
    return kStatusOk;
}
