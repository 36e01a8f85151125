// The rotation drag of 3-D views, with inertia.
#include "ui/Displays/Rotate3DView.h"

#include "foundation/Numerics/Matrices/NumVector3.h"
#include "foundation/System/PlatformServices.h"
#include "foundation/System/SysUtils.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/DialogLoop.h"
#include "ui/Windows/Gfx.h"

#include <algorithm>
#include <cmath>

namespace {

// A movement younger than this at the release starts the inertia.
constexpr uint64_t kInertiaWindowMs = 50;
constexpr uint32_t kInertiaStepMs = 50;
// 45 degrees per second: the fraction of a half turn per millisecond.
constexpr double kInertiaSpeed = 0.00025;

void Normalise(double* v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0)
        for (int i = 0; i < 3; ++i) v[i] /= length;
}

// out = a * b for row-major 3 x 3 matrices; out may not be a or b.
void Multiply(const double* a, const double* b, double* out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}

// R2 (about a2 by -fy half turns) * R1 (about a1 by fx half turns) * base.
void Turn(const double* a1, const double* a2, double fx, double fy, const double* base, double* out)
{
    double r1[9], r2[9], both[9];
    NumRotationMatrix(r1, a1, fx * 180.0);
    NumRotationMatrix(r2, a2, -fy * 180.0);
    Multiply(r2, r1, both);
    Multiply(both, base, out);
}

} // namespace

StatusCode Rotate3DView(TDialog* dialog, const GfxRect* viewRect, NumCamera* camera, uint32_t flags,
                        const GfxRect* paintRect)
{
    if (paintRect == nullptr) paintRect = viewRect;
    if (dialog == nullptr || camera == nullptr) return kStatusIllegalArgument;
    // The window stays referenced, and whatever acts on it while the view
    // turns (its commands, a drop) ends the turning first: once asked, the
    // loop no longer touches the camera, which that action may free.
    const TDialogLoop loop(dialog, DialogLoopKind::kLoopEndsOnAction);
    double eye[3], target[3], start[9];
    StatusCode status = NumCameraGet(camera, eye, target, nullptr, start);
    if (status != kStatusOk) return status;
    double a1[3] = {0, 0, 1}, a2[3] = {0, 0, 1};
    if ((flags & kRotateFixedAxis) == 0) {
        const double v[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
        const double z[3] = {0, 0, 1};
        double vz[3];
        NumCross3(v, z, vz);
        NumCross3(v, vz, a2);
        NumCross3(a2, v, a1);
        Normalise(a1);
        Normalise(a2);
    }
    const GfxRect rect = viewRect != nullptr ? *viewRect : GfxRect{};
    const double width = std::max(1, rect.right - rect.left), height = std::max(1, rect.bottom - rect.top);
    GfxPoint first = 0;
    GfxGetMouse(&first);
    GfxPoint last = first;
    double fx = 0, fy = 0;
    uint64_t lastMove = Platform().TickCount();
    while (UiIsMouseDown() && dialog->IsOpen() && !loop.EndRequested()) {
        GfxPoint now = 0;
        GfxGetMouse(&now);
        if (now == last) continue;
        last = now;
        fx = (flags & kRotateFixedAxis) != 0 ? 0.0 : (GfxPointH(now) - GfxPointH(first)) / width;
        fy = (GfxPointV(now) - GfxPointV(first)) / height;
        double rotation[9];
        Turn(a1, a2, fx, fy, start, rotation);
        NumCameraSet(camera, nullptr, nullptr, 0, rotation);
        if (paintRect != nullptr) dialog->InvalidateRect(paintRect);
        lastMove = Platform().TickCount();
    }
    if ((flags & kRotateInertia) == 0 || loop.EndRequested() || Platform().TickCount() - lastMove >= kInertiaWindowMs ||
        fx * fx + fy * fy <= 1.2e-6)
        return status;
    const double length = std::hypot(fx, fy);
    fx /= length;
    fy /= length;
    uint64_t previous = Platform().TickCount();
    while (dialog->IsOpen()) {
        SysSleep(kInertiaStepMs);
        if (UiIsMouseDown() || !dialog->IsOpen() || loop.EndRequested()) break;
        const uint64_t now = Platform().TickCount();
        const double f = double(now - previous) * kInertiaSpeed;
        previous = now;
        double current[9], rotation[9];
        status = NumCameraGet(camera, nullptr, nullptr, nullptr, current);
        if (status != kStatusOk) return status;
        Turn(a1, a2, f * fx, f * fy, current, rotation);
        NumCameraSet(camera, nullptr, nullptr, 0, rotation);
        if (paintRect != nullptr) dialog->InvalidateRect(paintRect);
    }
    while (dialog->IsOpen() && UiIsMouseDown()) KelBroadcastIdle();
    return status;
}
