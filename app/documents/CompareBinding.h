// The binding point of Compare (command 1128): a document window lets the
// user pick another document window of the same colour type and patch count
// and opens the statistics window over both main sets. The statistics windows
// install the operation at start-up; until they do, Compare is not enabled and
// answers 20005.
#pragma once
#include "foundation/System/StatusCode.h"

class TVSColorDialog;

// Runs Compare for the window the command came to (the front colour-document
// window); its status is the command's.
using CompareWithDocumentHandler = StatusCode (*)(TVSColorDialog* window);

// Installs the operation; null removes it.
void DocumentSetCompareHandler(CompareWithDocumentHandler handler);
// The installed operation, or null.
CompareWithDocumentHandler DocumentGetCompareHandler();
