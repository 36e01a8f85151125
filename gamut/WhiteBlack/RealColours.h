// The real colours, the XYZ that light can have: the convex cone the spectral
// colours of the 2-degree observer span. Its chromaticities lie inside the
// spectral locus and the purple line, so a real colour has no component
// below 0 and a colour without luminance is black. The white and black point
// transformations work on X, Y and Z apart and can leave that cone; their
// results are brought back onto it here.
#pragma once

// Brings an XYZ colour (white Y 100) onto the real colours: one with Y at
// or below 0 becomes black; one outside the cone moves at its own Y toward
// the grey of that Y (D50's chromaticity) until it reaches the cone, so its
// luminance stays and its chromaticity only loses purity. A real colour, and
// one holding a value that is not finite, stays as it is. Returns the largest
// change of a component (0 when nothing moved).
double WhiteBlackBringOntoRealColours(double* xyz);
