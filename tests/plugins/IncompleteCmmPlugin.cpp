// A colour-matching module that lacks one of its seven entry points
// (iccCMM_GetDestSpace): the front end must refuse to bind it.
#include <cstdint>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void* iccCMM_NewInstance()
{
    static int instance;
    return &instance;
}
EXPORT void iccCMM_DeleteInstance(void** instance)
{
    if (instance != nullptr) *instance = nullptr;
}
EXPORT int32_t iccCMM_AddProfile(void*, const void*, int32_t, int32_t)
{
    return 0;
}
EXPORT int32_t iccCMM_PrepareForComputation(void*)
{
    return 0;
}
EXPORT void iccCMM_ApplyProfiles(void*, const double*, double*) {}
EXPORT uint32_t iccCMM_GetSourceSpace(void*)
{
    return 0;
}
