// Bitmap resources: PNG files among the resources ("BITMAP", from
// resources/pictures/), decoded by Qt.
#pragma once
#include "foundation/StatusCode.h"

#include <QPixmap>

#include <cstdint>

// The bitmap of a resource number (its decimal text) or of a name; 20206
// when there is none, 20203 when it cannot be decoded.
StatusCode UiLoadBitmapResource(int32_t number, const char* name, QPixmap* out);
