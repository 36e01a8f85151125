// The document functions of the shell: opening a file as documents by its
// type, a new untitled document, a colour document in a new test-chart
// window, and the measurement data an ICC profile carries opened as
// documents (its parameter list in a values window). DocumentInstallReceivers
// makes them the shell's opener and new-document receiver.
#pragma once
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"
#include "icc/Profile/IccProfile.h"

class THandleColor;

// Opens the file: an ICC profile as its data documents, anything else as the
// document NewDocumentFromFile makes, a file with no document as a command
// script.
StatusCode OpenDocumentFile(const FileSpec* file);
// A new document with an empty 'RGB ' data set in a window titled "Untitled".
StatusCode NewUntitledDocument();
// Shows the document (taken over; released on failure) in a new test-chart
// window with the title; 21002 without memory.
StatusCode OpenPatchListWindow(THandleColor* document, const char* title);
// The data sets of a profile's 'CIED' (with 'DevD' as second set), 'DevD'
// and 'targ' tags in windows of their own, and its 'Pmtr' parameter list in
// a values window. A profile without them opens nothing and gives 0; the
// log says that it holds no data to open.
StatusCode OpenProfileAsDocuments(const FileSpec* file);
// The data set of the tag (with that of the second tag, 0 for none, as its
// second set) in a window titled "<tag> - <file name>"; 0 and nothing opened
// when the tag holds no data set.
StatusCode OpenProfileDataTag(IccSignature tag, IccProfile* profile, IccSignature secondTag, const char* fileName);

// The command-script step of the opener: the file run as a command script.
// Until the script runner is installed a file answers 20203, as the runner
// does for a file without the script signature.
using DocumentScriptRunner = StatusCode (*)(const FileSpec* file);
void DocumentSetScriptRunner(DocumentScriptRunner runner);

// Installs OpenDocumentFile as the shell's opener, NewUntitledDocument as
// its new-document receiver, and the question whether any document window is
// open.
void DocumentInstallReceivers();
