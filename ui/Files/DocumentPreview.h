// The preview of a colour document: its patches as a grid fitted into a
// rectangle of a window, with the rest of the rectangle erased.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"
#include "ui/Windows/Bitmaps.h"
#include "ui/Windows/UiTypes.h"

// The set's grid (one pixel per patch, as DocumentDrawPreview lays it out) as
// a display bitmap for the window, owned by the caller; the rectangle is
// where it will be drawn. 20003 without out pointer or set.
StatusCode DocumentDrawInWindow(const ColorDataSet* set, UiWindow window, const GfxRect* rect, UiBitmap* out,
                                int32_t strip, int32_t orientation);

// Draws the set's grid (one cell per patch, a strip >= 0 showing at most 17
// places of every row, the orientation flag turning it) stretched without
// smoothing into the largest rectangle of the grid's aspect centred in rect,
// and erases the margins around it. Without a set the rectangle is erased.
// 20002 when no window is given (the drawing then goes to the current port);
// otherwise 0 or the status of building the image.
StatusCode DocumentDrawPreview(const ColorDataSet* set, UiWindow window, const GfxRect* rect, int32_t strip,
                               int32_t orientation);
