// What a filter may ask of the document window it is linked to beyond the
// link commands. The windows live above the filters, so the program installs
// these operations at start; an operation that is not installed answers
// 20005. The table grows at its end as filters need more of the window.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

class TKelObject;

struct FilterDocumentWindowOps {
    // Sets or clears the selection mark of one patch of the window and
    // redraws it; 20002 for an index outside the document.
    StatusCode (*setPatchSelected)(TKelObject* window, int32_t index, bool on);
};

// Installs the operations (null: none) and answers the previous ones.
const FilterDocumentWindowOps* FilterSetDocumentWindowOps(const FilterDocumentWindowOps* ops);
const FilterDocumentWindowOps* FilterGetDocumentWindowOps();

// The window's setPatchSelected; 20005 when it is not installed, 20003
// without a window.
StatusCode FilterSetPatchSelected(TKelObject* window, int32_t index, bool on);
