// The colour-management binding as it stands on this system: nothing to bind,
// every wrapper answers as for a function that is not bound.
#include "foundation/Plugins/IcmBinding.h"

StatusCode IcmBindLibraries()
{
    return kStatusNotDefined;
}

IcmProfileHandle IcmOpenColorProfile(const void*, uint32_t, uint32_t, uint32_t)
{
    return nullptr;
}

int32_t IcmGetColorProfileHeader(IcmProfileHandle, void*)
{
    return 0;
}

IcmTransformHandle IcmCreateMultiProfileTransform(const IcmProfileHandle*, uint32_t, const uint32_t*, uint32_t,
                                                  uint32_t, uint32_t)
{
    return nullptr;
}

int32_t IcmCloseColorProfile(IcmProfileHandle)
{
    return 0;
}

int32_t IcmDeleteColorTransform(IcmTransformHandle)
{
    return 0;
}

int32_t IcmTranslateColors(IcmTransformHandle, const void*, uint32_t, uint32_t, void*, uint32_t)
{
    return 0;
}
