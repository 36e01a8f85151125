// The binding of the system's colour-management functions, which callers ask
// for before they use them. This system has no such library (LittleCMS takes
// that engine's place in the colour engine), so the binding reports it as not
// available and every wrapper answers as an unbound function does.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

using IcmProfileHandle = void*;
using IcmTransformHandle = void*;

// Binds the colour-management functions; 20005 on this system, every call.
StatusCode IcmBindLibraries();

// Each answers 0 (null for handles): nothing is bound.
IcmProfileHandle IcmOpenColorProfile(const void* profileReference, uint32_t desiredAccess, uint32_t shareMode,
                                     uint32_t creationMode);
int32_t IcmGetColorProfileHeader(IcmProfileHandle profile, void* header);
IcmTransformHandle IcmCreateMultiProfileTransform(const IcmProfileHandle* profiles, uint32_t profileCount,
                                                  const uint32_t* intents, uint32_t intentCount, uint32_t flags,
                                                  uint32_t preferredCmmIndex);
int32_t IcmCloseColorProfile(IcmProfileHandle profile);
int32_t IcmDeleteColorTransform(IcmTransformHandle transform);
int32_t IcmTranslateColors(IcmTransformHandle transform, const void* input, uint32_t count, uint32_t inputType,
                           void* output, uint32_t outputType);
