// What a filter may ask of the document window it is linked to beyond the
// link commands. The windows live above the filters, so the program installs
// these operations at start; an operation that is not installed answers
// 20005. The table grows at its end as filters need more of the window.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

class TKelObject;
class THandleColor;

struct FilterDocumentWindowOps {
    // Sets or clears the selection mark of one patch of the window and
    // redraws it; 20002 for an index outside the document.
    StatusCode (*setPatchSelected)(TKelObject* window, int32_t index, bool on);
    // Shows a document (taken over; released on failure) in a new test-chart
    // window with the title.
    StatusCode (*openPatchListWindow)(THandleColor* document, const char* title);
};

// Installs the operations (null: none) and answers the previous ones.
const FilterDocumentWindowOps* FilterSetDocumentWindowOps(const FilterDocumentWindowOps* ops);
const FilterDocumentWindowOps* FilterGetDocumentWindowOps();

// The window's setPatchSelected; 20005 when it is not installed, 20003
// without a window.
StatusCode FilterSetPatchSelected(TKelObject* window, int32_t index, bool on);

// The window's openPatchListWindow; 20005 when it is not installed (the
// document is then released, as on any failure), 20003 without a document.
StatusCode FilterOpenPatchListWindow(THandleColor* document, const char* title);
