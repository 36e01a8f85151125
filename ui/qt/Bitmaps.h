// The Qt side of display bitmaps: a bitmap is a QImage, a device-independent
// one in 24-bit blue-green-red with padded rows, a compatible one in the
// screen's 32-bit form. Bitmap resources are PNG files among the resources
// ("BITMAP", from resources/pictures/), decoded by Qt.
#pragma once
#include "foundation/Resources/Resources.h"
#include "foundation/System/StatusCode.h"
#include "ui/Windows/Bitmaps.h"

#include <QImage>
#include <QRegion>

#include <cstdint>

struct UiBitmapRecord {
    QImage image;
};

// The image of a bitmap; null for none.
const QImage* UiBitmapImage(UiBitmap bitmap);
// The bitmap resource of a name decoded; 20001 when there is none, 20203 when
// it cannot be decoded.
StatusCode UiLoadBitmapResource(const char* name, ResModule module, QImage* out);

// Kept with the port: the window a context draws into (null for a screen),
// and the clipping of the current port (false: none).
UiWindow UiWindowOfDC(UiDC context);
bool UiPortClip(QRegion* out);
