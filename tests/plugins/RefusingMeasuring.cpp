// An instrument library that refuses every interface version, for the
// program's start-up tests.
#include "foundation/StatusCode.h"

#include <cstdint>

class ComponentManager;
class TKelObject;

extern "C" __attribute__((visibility("default"))) StatusCode AttachMeasuringLib(TKelObject*, int16_t,
                                                                                 ComponentManager*)
{
    return kStatusLibraryTooOld;
}
