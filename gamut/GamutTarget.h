// The check every gamut mapping makes on its target gamut before it prepares:
// the target's colours must be plausible colours, and together they must
// span a gamut around the neutral axis. Every mapping moves colours toward a
// grey inside the target (the core and chroma-plus mappings compress toward
// mid grey, the CIECAM mappings clip toward the grey axis), so a target that
// holds absurd numbers, or too few or too flat colours to surround that grey
// (six equal patches, paper and three inks, colours on a plane or a line),
// cannot be mapped into and is refused.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"

// A target gamut that is no gamut: a colour that is not plausible, or colours
// that do not surround mid grey.
inline constexpr StatusCode kStatusGamutTargetUnusable = 2005;

// How far, in CIELAB units, mid grey must lie inside the convex hull of the
// target's colours in every direction.
inline constexpr double kGamutTargetGreyMargin = 2.0;

// 20003 for a missing target or one holding values no geometry can be built
// from (not finite, or beyond the point-set limit); 2005 when a colour is not
// plausible (ColorIsPlausible) or when mid grey (L* halfway between the
// target's darkest and lightest colour, a* = b* = 0) does not lie inside the
// convex hull of the colours by kGamutTargetGreyMargin; else 0.
StatusCode GamutCheckTarget(const ColorDataSet* gamut);
