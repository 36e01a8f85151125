// The class registry of the LT transforms: their registration with the
// component manager, and transforms written to and created from property
// lists by their "Type".
#pragma once
#include "colorimetry/LT/LTTrafo.h"

struct PropertyList;

// "LTIdentTrafo" in category "LTTrafo", "LTUPNTrafo" in "Trafo", and
// "LTDefaultColorTrafo", "LTCIEBlackWhiteTrafo", "LTUPNColorTrafo" in
// "ColorTrafo"; the status of the last registration.
StatusCode RegisterTrafoClasses();
// A new transform (one reference, the caller's) of the class the tree's
// "Type" names, read from the tree; null for a missing or unknown type, a
// component that is no transform, a class that cannot be serialised, or a
// failed read.
LTTrafo* CreateTrafoFromTree(const PropertyList* tree);
// The transform's Write; 20005 when it cannot be serialised.
LTStatus WriteTrafoToTree(LTTrafo* trafo, PropertyList* tree);
