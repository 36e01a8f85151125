// The seven C entry points of the plug-in colour-matching module, as the
// module exports them and the transform front end binds them by name.
#pragma once
#include <cstdint>

class FileSpec;

extern "C" {
// A new instance; null when memory is short.
using IccCmmNewInstanceProc = void* (*)();
// Releases *instance and sets it to null.
using IccCmmDeleteInstanceProc = void (*)(void** instance);
// Adds a profile read through its file reference; 0 when added.
using IccCmmAddProfileProc = int32_t (*)(void* instance, const FileSpec* file, int32_t intent, int32_t flag);
// Links the added profiles; 0 when ready.
using IccCmmPrepareProc = int32_t (*)(void* instance);
// One colour, every channel 0..1 in the engine's encoding, converted in
// place (input and output may be one array of at least ten doubles).
using IccCmmApplyProc = void (*)(void* instance, const double* input, double* output);
using IccCmmSpaceProc = uint32_t (*)(void* instance);
}

inline constexpr const char* kIccCmmNewInstanceName = "iccCMM_NewInstance";
inline constexpr const char* kIccCmmDeleteInstanceName = "iccCMM_DeleteInstance";
inline constexpr const char* kIccCmmAddProfileName = "iccCMM_AddProfile";
inline constexpr const char* kIccCmmPrepareName = "iccCMM_PrepareForComputation";
inline constexpr const char* kIccCmmApplyName = "iccCMM_ApplyProfiles";
inline constexpr const char* kIccCmmSourceSpaceName = "iccCMM_GetSourceSpace";
inline constexpr const char* kIccCmmDestSpaceName = "iccCMM_GetDestSpace";
// The module's file, looked for in the program folder, then in "Modules".
inline constexpr const char* kIccCmmModuleName = "libsampleICCCmm.so";
// AddProfile's flag: 1 lets the module optimise, 0 keeps the full pipeline.
inline constexpr int32_t kIccCmmFlagOptimise = 1;

