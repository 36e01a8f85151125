// The installed Compare operation of the document windows.
#include "app/documents/CompareBinding.h"

namespace {

CompareWithDocumentHandler g_compare = nullptr;

} // namespace

void DocumentSetCompareHandler(CompareWithDocumentHandler handler) { g_compare = handler; }

CompareWithDocumentHandler DocumentGetCompareHandler() { return g_compare; }
