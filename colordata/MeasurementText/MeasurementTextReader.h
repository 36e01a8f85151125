// Reading measurement text (the CGATS-style format of header keywords, a
// field list and data rows) into a ColorDataSet, with recognition of the
// standard charts by their device values, the rules applied after reading,
// and the loading of data sets from files by their type (measurement text,
// ICC profile, CXF).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "colordata/DataSet/DataSet.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"

// Parses length bytes of measurement text into a new set (*outSet, owned by
// the caller; null on any failure). wanted picks the colour group (0: Lab or
// the file's own); names stores patch names from the name field; scrambled
// lets a text that is not plain be unscrambled (on a copy) first (text in
// UTF-8 counts as plain, whatever share of its bytes lie beyond ASCII). 20003 for
// null arguments or more than 20 classified fields; 20203 for a format error;
// 20704 when a device space was wanted that the text does not hold; 20719
// ("The count of color patches in this test chart file is wrong.") for more
// data rows than a set can hold (kDataSetMaxPatches); 20731 for reflectance
// spectra beyond any reflectance in a text that states no SPECTRAL_NORM
// (percent values without their norm); 21002 without memory. Spectral
// columns (nm380, SPECTRAL_380, SPECTRAL_NM_380, SPEC_380 ...) count at their
// own wavelengths, at any spacing and range, and make the set's 36 bands:
// reflectance at the bands' wavelengths (SpectrumFromSamples), emission (a
// header that says so, or the emission block) as the energy of each band
// (SpectrumFromEmissionSamples); columns that make no spectrum are 20203. What the set does not keep of the
// text's spectra is noted on it (DataSetSpectraReducedOnRead,
// DataSetSpectraNotRead). RGB values of an ArgyllCMS text (identifier CTI1,
// CTI2 or CTI3), which are percent, are read on the program's scale of 255,
// unless one lies beyond 100 (then none is percent); its spectra are percent
// unless SPECTRAL_NORM says otherwise. A text that describes its spectra as
// a spectral power is a light (read as emission). ArgyllCMS's calibration
// and gamut files (CAL, GAMUT) are 20723. A UTF-8 byte-order mark is
// skipped. The set keeps what the writer needs to write the text back as it
// was: the name column SAMPLE_LOC, the tables after the first, and the
// colours as written (MeasurementTextTables.h).
StatusCode DataSetParseText(const char* text, size_t length, ColorDataType wanted, bool names, bool scrambled,
                            ColorDataSet** outSet);
// The spectra of a light source chosen as illumination: the text's spectra
// read as emission whatever its header says (no reflectance bound, the
// energy of each band kept), the set marked as emission (ILLUMINATION_NAME
// "Emission"), patch names kept. The statuses of DataSetParseText with the
// wanted space 'spkt' (20704 for a text without spectra).
StatusCode DataSetParseEmissionText(const char* text, size_t length, ColorDataSet** outSet);
// The same of an open stream, and of a file (or memory range) by reference,
// as DataSetReadStream and DataSetLoadFile read them.
StatusCode DataSetReadEmissionStream(FILE* stream, ColorDataSet** outSet);
StatusCode DataSetLoadEmissionFile(const FileSpec* file, ColorDataSet** outSet);

// How the spectral columns of a text were sampled: the first and the last
// wavelength (nm), the number of columns, and the step between them (0 when
// the steps differ).
struct MeasurementSpectralSampling {
    int32_t first = 0;
    int32_t last = 0;
    int32_t count = 0;
    int32_t step = 0;
};
// What the reader could not keep of a text's spectra, noted on the set it
// made. True, with the text's sampling, when the set's spectra (or those of
// its emission block) are the text's reduced to the 36 bands from 380 to 730
// nm by 10 nm: columns beyond that range or between the bands are gone, so
// that writing the set back would lose them. A text whose columns all lie on
// the 36 bands is no reduction.
bool DataSetSpectraReducedOnRead(const ColorDataSet* set, MeasurementSpectralSampling* sampling);
// True, with the sampling of the text's spectral columns, when the set was
// read with the text's colours (or device values) although the text holds
// spectra beside them: the set has none of those spectra, so that writing it
// back would lose them.
bool DataSetSpectraBesideColors(const ColorDataSet* set, MeasurementSpectralSampling* sampling);
// Why the spectra beside the colours the set was read with were not read:
// 20731 for percent values without SPECTRAL_NORM; 0 when none were left out
// for a reason of their own.
StatusCode DataSetSpectraNotRead(const ColorDataSet* set);

// DataSetParseText, then DataSetNormalizeAfterRead with the wanted space (the
// set is freed when that fails).
StatusCode DataSetParseTextAs(const char* text, size_t length, ColorDataType wanted, bool names, bool scrambled,
                              ColorDataSet** outSet);
// The rules applied to a set just read: a colorimetric set whose patches are
// not all colours on its scale is 20203, the first such patch named in the
// status's detail (DataSetCheckColours); 330 patches in rows of 22 become the
// 288 layout; 'CMYK' without K becomes 'CMY ', 'CMYK' with only K 'GRAY';
// a colorimetric set is converted to a wanted colorimetric space (20203 when
// a value does not come out a finite number); any other wanted space that
// differs from the space as read is 20704.
StatusCode DataSetNormalizeAfterRead(ColorDataSet* set, ColorDataType wanted);
// Tries the 18 device spaces ('CMYK', 'RGB ', 'CMY ', 'GRAY', '2CLR' ...
// 'FCLR') in that order as wanted space and keeps the first that parses and,
// when key is not 0, equals key (another space counts as 20704).
StatusCode DataSetParseDeviceText(const char* text, size_t length, ColorDataType key, bool names, bool scrambled,
                                  ColorDataSet** outSet);
// The device values a text holds beside colours of the device space own
// (RGB converted from the CMYK the chart was printed with): a group of
// another device space, as DataSetLoadDeviceFileBeside reads a file's. 20704
// when the text has none.
StatusCode DataSetParseDeviceTextBeside(const char* text, size_t length, ColorDataType own, bool names,
                                        bool scrambled, ColorDataSet** outSet);

// Converters of the post-read rules (DataSetColorConverter contract): 'CMYK'
// to 'CMY ' keeping C, M, Y, and 'CMYK' to 'GRAY' keeping K. Any other pair
// of spaces is 20003.
StatusCode ConvertCmykToCmy(ColorDataType source, ColorValue value, ColorDataType destination, double* out);
StatusCode ConvertCmykToGray(ColorDataType source, ColorValue value, ColorDataType destination, double* out);

// The whole of an open stream (FileReadAll; 21002 when that fails) parsed
// with DataSetParseTextAs.
StatusCode DataSetReadStream(FILE* stream, ColorDataType wanted, bool names, bool scrambled, ColorDataSet** outSet);
// A file (or memory range) by its reference, read with DataSetReadStream.
// Errors of opening and reading pass through.
StatusCode DataSetLoadFile(const FileSpec* file, ColorDataType wanted, bool names, bool scrambled,
                           ColorDataSet** outSet);
// By the detected file type: an ICC profile through DataSetLoadFromProfile,
// CXF through the CXF component (DataSetImportCxfFile; 20723 when it finds no
// data), anything else as measurement text. A detection error is returned.
StatusCode DataSetLoadAnyFile(const char* path, ColorDataType wanted, bool names, bool scrambled,
                              ColorDataSet** outSet);
// The device data of a file: DataSetLoadAnyFile with the 18 device spaces in
// turn (CXF mode 1 meanwhile) until one loads and, when key is not 0, equals
// key.
StatusCode DataSetLoadDeviceFile(const char* path, ColorDataType key, bool names, bool scrambled,
                                 ColorDataSet** outSet);
// The device values a file holds beside colours that are device values of
// their own kind (own): a chart whose colours were converted to RGB, CMY or
// inks is written with the device values it was printed with, another
// group. The first of the device spaces other than own that loads; 20704
// (and no set) when the file holds none or own is no device space.
StatusCode DataSetLoadDeviceFileBeside(const char* path, ColorDataType own, bool names, bool scrambled,
                                       ColorDataSet** outSet);

// The measurement data of ICC profiles. Profiles belong to a higher layer,
// which installs the reader at start-up (IccInstallDataSetProfileReader);
// without one both functions answer 21524 ("A component is missing.").
struct DataSetProfileReader {
    // The measurement text of the 'targ' (else 'CIED') tag with the post-read
    // rules, else the device text of 'DevD' (key = wanted).
    StatusCode (*loadFromProfile)(const FileSpec* profile, ColorDataType wanted, bool names, bool scrambled,
                                  ColorDataSet** outSet);
    // The device text of 'DevD' (else 'targ').
    StatusCode (*loadDeviceFromProfile)(const FileSpec* profile, ColorDataType key, bool names, bool scrambled,
                                        ColorDataSet** outSet);
};
// Installs the reader (the caller keeps the record alive); null removes it.
void DataSetSetProfileReader(const DataSetProfileReader* reader);
StatusCode DataSetLoadFromProfile(const FileSpec* profile, ColorDataType wanted, bool names, bool scrambled,
                                  ColorDataSet** outSet);
StatusCode DataSetLoadDeviceFromProfile(const FileSpec* profile, ColorDataType key, bool names, bool scrambled,
                                        ColorDataSet** outSet);
