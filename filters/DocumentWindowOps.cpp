/*
 * Forwards filters' requests to the functions of one table that g_ops points to; the table is not
 * copied, so it must stay alive while installed.
 */
#include "filters/DocumentWindowOps.h"

#include "colordata/Documents/ColorDocument.h"

namespace {

const FilterDocumentWindowOps* g_ops = nullptr;

} // namespace

const FilterDocumentWindowOps* FilterSetDocumentWindowOps(const FilterDocumentWindowOps* ops)
{
    // The former pointer is handed back so that a caller can reinstall it.
    const FilterDocumentWindowOps* previous = g_ops;
    g_ops = ops;
    return previous;
}

const FilterDocumentWindowOps* FilterGetDocumentWindowOps() { return g_ops; }

StatusCode FilterSetPatchSelected(TKelObject* window, int32_t index, bool on)
{
    if (g_ops == nullptr || g_ops->setPatchSelected == nullptr) return kStatusNotDefined;
    if (window == nullptr) return kStatusIllegalArgument;
    return g_ops->setPatchSelected(window, index, on);
}

StatusCode FilterOpenPatchListWindow(THandleColor* document, const char* title)
{
    if (document == nullptr) return kStatusIllegalArgument;
    if (g_ops == nullptr || g_ops->openPatchListWindow == nullptr) {
        // The caller has already given up its reference, so leaving without this release would
        // leak the document.
        document->Release();
        return kStatusNotDefined;
    }
    return g_ops->openPatchListWindow(document, title);
}
