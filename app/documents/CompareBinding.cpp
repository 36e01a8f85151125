// The installed operations of the statistics windows in the document windows.
#include "app/documents/CompareBinding.h"

namespace {

CompareWithDocumentHandler g_compare = nullptr;
DocumentChangeFollower g_follower = nullptr;

} // namespace

void DocumentSetCompareHandler(CompareWithDocumentHandler handler) { g_compare = handler; }

CompareWithDocumentHandler DocumentGetCompareHandler() { return g_compare; }

void DocumentSetChangeFollower(DocumentChangeFollower follower) { g_follower = follower; }

void DocumentNoteContentChanged(TVSColorDialog* window)
{
    if (g_follower != nullptr && window != nullptr) g_follower(window);
}
