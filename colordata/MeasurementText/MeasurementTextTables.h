// The fixed vocabulary of the measurement text writer: the column names of
// the colour spaces that have their own, and the header attributes written
// after the multicolour keys, in the order the writer puts them.
#pragma once
#include <cstdint>
#include <string_view>

#include "colorimetry/Spaces/ColorTypes.h"

// The column names of one colour space, one per channel.
struct MeasurementFieldNames {
    ColorDataType space;
    int32_t count;
    const char* names[4];
};

inline constexpr int32_t kMeasurementFieldNameCount = 9;
extern const MeasurementFieldNames kMeasurementFieldNames[kMeasurementFieldNameCount];

// Spectral columns: 36 bands from 380 nm in steps of 10 nm.
inline constexpr int32_t kMeasurementSpectralFirst = 380;
inline constexpr int32_t kMeasurementSpectralStep = 10;
// The largest value a reflectance spectrum holds as a fraction where the
// text states no scale (SPECTRAL_NORM): optical brighteners lift paper white
// a little above 1, while percent values (a white of about 90) lie far
// beyond. The writer states the scale of spectra beyond it.
inline constexpr double kMeasurementMaxReflectance = 1.5;

// The multicolour channel keys, written before "KELMCOPTIONS" when it exists.
inline constexpr int32_t kMeasurementChannelKeyCount = 10;
extern const char* const kMeasurementChannelKeys[kMeasurementChannelKeyCount];

// The attributes written, each when present, after the multicolour keys.
inline constexpr int32_t kMeasurementTrailingKeyCount = 9;
extern const char* const kMeasurementTrailingKeys[kMeasurementTrailingKeyCount];

// The attribute that keeps the identifier line of a text read (its first
// token alone on the first line), written back as the first line when the
// set names no chart format. The blank keeps it apart from every keyword.
inline constexpr const char* kMeasurementIdentifierAttribute = "FILE IDENTIFIER";
// The identifier written where a set has neither a chart format nor an
// identifier of its own: every reader of the format wants one first.
inline constexpr const char* kMeasurementDefaultIdentifier = "CGATS.17";

// ArgyllCMS's chart and measurement files (identifier CTI1, CTI2 or CTI3)
// hold RGB device values in percent, 100 being full signal, where the
// program's RGB runs to 255: read from such a text they are scaled up, and
// written to a text that keeps its identifier they are scaled back. A text
// with an RGB value above 100 holds no percent (a scanner chart's reference
// on the scale of 255): it is read and written as it stands, which the
// attribute below notes on the set. Their spectra (SPEC_ columns) are
// percent too where no SPECTRAL_NORM says otherwise.
inline constexpr bool MeasurementIsArgyllIdentifier(std::string_view identifier)
{
    return identifier == "CTI1" || identifier == "CTI2" || identifier == "CTI3";
}
// ArgyllCMS's spectrum files (a light, a filter), whose spectra are written
// as its measurement files write them.
inline constexpr bool MeasurementIsArgyllSpectrumIdentifier(std::string_view identifier)
{
    return identifier == "SPECT";
}
// ArgyllCMS's files that hold no measurement data (calibration curves, a
// gamut's surface): the reader refuses them rather than take their columns
// for patches.
inline constexpr bool MeasurementIsArgyllNonMeasurementIdentifier(std::string_view identifier)
{
    return identifier == "CAL" || identifier == "GAMUT";
}
inline constexpr double kMeasurementRgbMaximum = 255.0;
inline constexpr double kMeasurementPercentMaximum = 100.0;
inline constexpr const char* kMeasurementRgbAsWrittenAttribute = "RGB NOT PERCENT";

// Attributes that keep how the text read named its sample IDs, so that a
// saved set names them the same way (the blanks keep them apart from
// keywords): the sample ID column's name when it was "SAMPLE_ID", and "1"
// when the sample IDs were text, which the patch names then carry (empty
// once a patch stands twice: the names are then names only, and the IDs
// number the places).
inline constexpr const char* kMeasurementSampleFieldAttribute = "SAMPLE ID FIELD";
inline constexpr const char* kMeasurementTextIdsAttribute = "SAMPLE ID TEXT";
// The name column's name when it was "SAMPLE_LOC" (ArgyllCMS's patch
// locations, which its chart reader needs under that name).
inline constexpr const char* kMeasurementNameFieldAttribute = "SAMPLE NAME FIELD";

// The tables that follow the first one in the text (ArgyllCMS's density
// extremes and device combinations of a chart), kept as written so that a
// saved set carries them after its own.
inline constexpr const char* kMeasurementFollowingTablesAttribute = "FOLLOWING TABLES";

// The colours of each row as the text wrote them: a first line naming the
// group the set's colours were read from ("XYZ" or "LAB"), then one line
// "<sample number>\t<X Y Z>\t<L a b>" per row (each group "-" when
// absent). A patch whose colour is still the one read is written with the
// numbers read, in the decimals they had, rather than a conversion of the
// other group rounded to two decimals.
inline constexpr const char* kMeasurementColoursAsWrittenAttribute = "COLOURS AS WRITTEN";

// Attributes that note what the reader did not keep of a text's spectra (see
// DataSetSpectraReducedOnRead, DataSetSpectraBesideColors and
// DataSetSpectraNotRead): the text's spectral sampling when the set holds it
// reduced to its 36 bands, the sampling of spectra beside the colours read,
// and the status that says why those spectra were not read.
inline constexpr const char* kMeasurementSpectraReducedAttribute = "SPECTRA REDUCED FROM";
inline constexpr const char* kMeasurementSpectraBesideAttribute = "SPECTRA BESIDE COLOURS";
inline constexpr const char* kMeasurementSpectraNotReadAttribute = "SPECTRA NOT READ";
