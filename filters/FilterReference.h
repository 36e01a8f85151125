// The measured reference chart that some filters ask for when they open: a
// measurement file the user picks, which must hold colours of one space.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"

// Asks for the file and reads it in the space. On success *outSet holds the
// new set (the caller's). A cancelled choice gives its status, a file that
// yields no set 20719, a set of another space 20704; *outSet is then null.
StatusCode FilterChooseReference(ColorDataType space, ColorDataSet** outSet);
