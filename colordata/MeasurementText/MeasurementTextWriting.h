// Composing measurement text into a growable buffer, shared by the writer's
// entry points. Not for use outside colordata/.
#pragma once
#include <string>

#include "colordata/DataSet/DataSet.h"

// Appends the text of set (see DataSetToText) with CR line ends to out; false
// when it cannot be written (a failed colour conversion, a second set that is
// too short). Throws std::bad_alloc without memory.
bool MeasurementTextCompose(const ColorDataSet* set, const ColorDataSet* second, bool emission, std::string& out);
