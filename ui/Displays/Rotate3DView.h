// The mouse-drag loop that turns the camera of a 3-D view: horizontal drags
// turn about one axis, vertical drags about another, half a turn per view
// width or height; optionally the view keeps turning after a quick release.
#pragma once
#include "foundation/Numerics/Geometry/NumCamera.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

// Flag bits: keep turning after the release; turn about (0, 0, 1) alone.
enum : uint32_t { kRotateInertia = 1, kRotateFixedAxis = 2 };

// Turns the camera while the left button is down; 20003 without dialog or
// camera, else the status of reading the camera. The drag is measured
// against the view rectangle; each turn has the area the view paints
// (paintRect, the view rectangle when null) painted anew.
StatusCode Rotate3DView(TDialog* dialog, const GfxRect* viewRect, NumCamera* camera, uint32_t flags,
                        const GfxRect* paintRect = nullptr);
