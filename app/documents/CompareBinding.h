// The binding points of the statistics windows in the document windows.
// Compare (command 1128): a document window lets the user pick another
// document window of the same colour type and patch count and opens the
// statistics window over both main sets. A changed content: the comparisons
// that show a document window's set follow it. The statistics windows install
// both operations at start-up; until they do, Compare is not enabled and
// answers 20005, and a change reaches no comparison.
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

// Told of a document window whose content changed, whatever changed it (a
// filter's run, an edit, a data tool, a script), and of one that closed.
using DocumentChangeFollower = void (*)(TVSColorDialog* window);

// Installs the operation; null removes it.
void DocumentSetChangeFollower(DocumentChangeFollower follower);
// Tells the installed operation, if any, that the window's content changed.
void DocumentNoteContentChanged(TVSColorDialog* window);
