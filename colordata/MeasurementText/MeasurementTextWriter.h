// Writing a data set as measurement text, the CGATS-style text the reader
// takes back: sets of a standard chart (FORMAT "IS12642" or "ECI2002") in the
// standard's form with the chart's reference CMYK values, every other set in
// the program's own form with its row length and multicolour keys. A set read
// from an ArgyllCMS text is written so that ArgyllCMS reads it back: RGB on
// the text's scale, spectra as SPEC_ columns (percent in its measurement
// files) with their band keywords and the colours COLOR_REP names, grey K as
// GRAY_K, SAMPLE_LOC as quoted text, and the text's further tables after its
// own. Unchanged colours are written with the numbers they were read with.
// The text is built with CR line ends; files and the clipboard get CR LF.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "colordata/Charts/ChartReferences.h"
#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"

// The measurement text of set, with the values of second (null for none) as
// device columns when its colour space differs from the set's. emission != 0
// leaves the header block out (the text of an emission sub-set). A new fixed
// block with CR line ends; free it with MemDispose. Null for a null set, a
// colour conversion that fails, a value to be written that is no finite
// number (a NaN or an infinity, also one made by the conversion to XYZ or
// Lab), a second set whose values are wanted but which has fewer patches than
// the set, or without memory.
char* DataSetToText(const ColorDataSet* set, const ColorDataSet* second, int32_t emission);
// The same text with every CR followed by an LF; null as DataSetToText.
char* DataSetToTextCRLF(const ColorDataSet* set, const ColorDataSet* second);
// Writes the CR LF text to an open stream: 20714 when no text can be made,
// the status of FileWriteString otherwise; 0 for a null set.
StatusCode DataSetWriteStream(const ColorDataSet* set, const ColorDataSet* second, FILE* stream);
// Saves the CR LF text as the file at path, atomically: the old file stays as
// it was unless the whole text was written. 0 and nothing written for a null
// set; 20714 when no text can be made; 20204 when the file cannot be created;
// the write and rename failures of the save.
StatusCode DataSetSaveFile(const ColorDataSet* set, const ColorDataSet* second, const char* path);
// The patch names that the text of set holds changed, each as the set holds
// it: no reader of the format takes a double quote or a line end in a name,
// so a double quote is written as a single quote and a line end as a blank.
// The set's patches first, then those of its emission block; empty when the
// text holds every name as it is.
std::vector<std::string> DataSetNamesChangedInText(const ColorDataSet* set);
// Whether the text of set leaves out the device values that second holds for
// every one of its patches: the text has one group of columns per kind of
// values, so device values of the colours' own kind (CMYK beside CMYK made by
// a conversion) have no columns of their own, and reading the file back
// gives the colours without them. Device values equal to the colours lose
// nothing.
bool DataSetTextLeavesOutDeviceValues(const ColorDataSet* set, const ColorDataSet* second);
// The standard chart whose form the set is written in (FORMAT "IS12642" or
// "ECI2002"), none for every other set. A set of a standard chart that is not
// CMYK keeps no device values of its own: they are the chart's values of each
// patch's sample number.
ChartTable DataSetStandardChart(const ColorDataSet* set);
