// What the colour data layer needs of the engine and the profiles: the match
// runner that DataSetApplyTransform reaches through its hook, and data sets
// read from a profile's text tags.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"
#include "icc/Profile/IccProfile.h"

// Makes DataSetApplyTransform run colours through this layer's engine.
// Called once at start-up (and by tests and tools that convert data sets).
void IccInstallDataSetMatchRunner();

// The measurement text of a 'text' tag (after its 8-byte header) as a new
// set: any space, no patch names. 20002 when the tag is not of type 'text',
// 21002 without memory, errors of the tag container and the reader.
StatusCode DataSetLoadFromTextTag(IccProfile* profile, IccSignature tag, ColorDataSet** outSet);
// The device values of the same text (its first device columns, as the
// device values of a measurement file are read), as a new set.
StatusCode DataSetLoadDeviceFromTextTag(IccProfile* profile, IccSignature tag, ColorDataSet** outSet);
