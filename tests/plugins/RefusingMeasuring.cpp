// An instrument library that refuses every interface version, for the
// program's start-up tests.
#include "foundation/System/StatusCode.h"

#include <cstdint>

class ComponentManager;
class TKelObject;

extern "C" __attribute__((visibility("default"))) StatusCode AttachMeasuringLib(TKelObject*, int16_t,
                                                                                 ComponentManager*)
{
    return kStatusLibraryTooOld;
}
