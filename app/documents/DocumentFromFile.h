// How a file becomes a colour document: a scanned chart read out into a new
// data set (Alt held), a picture, or a measurement data set. ICC profiles are
// the opener's own business (DocumentFunctions.h).
#pragma once
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>
#include <string>

class THandleColor;

// A new document for the file (the caller's), or null. outStatus (may be
// null) receives why there is none: the chosen size's cancel, the picture's
// status of a read-out whose picture cannot be read, 21002 without memory,
// 20203 for a file of a type that holds no document, the status of reading a
// data set from a file that may hold one (20203 for text that holds none), or
// the type detection's failure. With Alt held the user gives the chart size
// and the patch colours are read from the picture. The log says what a
// document opened does not hold of its file (NotePictureOpened,
// NoteDataSetOpened).
THandleColor* NewDocumentFromFile(const FileSpec* path, StatusCode* outStatus = nullptr);

// The largest picture size (both directions) a document is loaded with: the
// preference "ImageMaxWidth", 800 by default.
int32_t DocumentImageMaxSize();

// Language texts about pictures read reduced and saved.
enum : int32_t {
    kTextPictureOpenedReduced = 1140,
    kTextPictureReplaceFull = 1141,
    kTextPictureSavedReduced = 1142,
    kTextReplaceFile = 1143,
    kTextPictureSampleBits = 1147,
};

// Language texts about data sets whose spectra were not all read.
enum : int32_t {
    kTextSpectraOpenedReduced = 1144,
    kTextSpectraReplaceFull = 1145,
    kTextSpectraNotRead = 1146,
    kTextSpectraBesideNotRead = 1148,
    kTextSpectraBesideReplace = 1149,
};

// Language text about a data set saved with patch names changed.
enum : int32_t {
    kTextNamesSavedChanged = 1150,
};

// Language texts about device values: a reading refused by a chart whose
// patches have them, and device values that a measurement file cannot hold
// beside colours of their own kind.
enum : int32_t {
    kTextReadingWithoutDeviceValues = 1171,
    kTextDeviceValuesLeftOut = 1172,
};

// Writes a line to log channel 0, which the log window shows (the line end
// is added).
void DocumentLogLine(std::string line);

// A language text about a picture read reduced, its format filled with the
// file name of path, the picture's width and height and the width and height
// of the file it was reduced from; empty for any other document.
std::string ReducedPictureText(int32_t number, const THandleColor* document, const char* path);
// The log line that a picture was read reduced to fit the document size
// limit, with the file's name and both sizes; nothing for other documents.
void NotePictureOpened(const THandleColor* document);

// A language text about a data set whose spectra were read reduced to the 36
// bands, its format filled with the file name of path and the band count,
// first and last wavelength of the file it was reduced from; empty for any
// other document.
std::string ReducedSpectraText(int32_t number, const THandleColor* document, const char* path);
// A language text about a data set opened with its colours from a file that
// holds spectra beside them, its format filled with the file name of path and
// the band count, first and last wavelength of those spectra; empty for any
// other document.
std::string UnreadSpectraText(int32_t number, const THandleColor* document, const char* path);
// The log lines about a data set just opened from its file: spectra reduced
// to the 36 bands, with the file's and the kept range and spacing, and
// spectra beside the colours that were not read, with why or with their
// range and band count; nothing for other documents.
void NoteDataSetOpened(const THandleColor* document);
// The log line that the data set of document was saved to path with patch
// names changed, as the measurement text must change them
// (DataSetNamesChangedInText), naming each; nothing when every name was
// written as it is, or for other documents.
void NoteDataSetSaved(const THandleColor* document, const char* path);
