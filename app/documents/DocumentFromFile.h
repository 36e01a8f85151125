// How a file becomes a colour document: a scanned chart read out into a new
// data set (Alt held), a picture, or a measurement data set. ICC profiles are
// the opener's own business (DocumentFunctions.h).
#pragma once
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"

class THandleColor;

// A new document for the file (the caller's), or null. outStatus (may be
// null) receives why there is none: the chosen size's cancel, the picture's
// status of a read-out whose picture cannot be read, 21002 without memory,
// 20203 for a file of a type that holds no document, or the type detection's
// failure. With Alt held the user gives the chart size and the patch colours
// are read from the picture.
THandleColor* NewDocumentFromFile(const FileSpec* path, StatusCode* outStatus = nullptr);

// The largest picture size (both directions) a document is loaded with: the
// preference "ImageMaxWidth", 800 by default.
int32_t DocumentImageMaxSize();
