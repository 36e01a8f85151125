// What the two engines over LittleCMS share (the engine kind that stands in
// for the system's colour management, and the plug-in module): reading a
// profile through its file reference, the program's rendering intents in
// LittleCMS's terms, and the colour spaces and pixel formats of a profile
// list. The plug-in module compiles its own copy of IccLcmsBridge.cpp.
#pragma once
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"

#include <lcms2.h>

#include <cstdint>
#include <vector>

inline constexpr StatusCode kIccLcmsProfileRefused = 5001;   // "This ICC profile could not be opened."
inline constexpr StatusCode kIccLcmsIntentRefused = 8001;    // "kelRenderOptInvalid"
inline constexpr uint16_t kIccLcmsIntentBlackPoint = 4;      // relative colorimetric with black-point scaling
inline constexpr uint16_t kIccLcmsIntentOwnEngineOnly = 1028; // a rendering option only the own engine has
inline constexpr uint16_t kIccLcmsHeaderIntent = 0xFFFF;

// The profile's bytes through MemFileOpen (a path or a memory range) into
// LittleCMS. Minus errno (or the open's status) when the file cannot be
// read, 5010 when its header names no known version or space, 5001 when
// LittleCMS refuses the profile.
StatusCode IccLcmsOpenProfile(const FileSpec* file, cmsHPROFILE* outProfile);

// The program's intent for one profile: 0..3 as they are, 4 relative with
// black-point compensation, 0xFFFF the profile's header intent; 1028 is
// refused with 8001.
StatusCode IccLcmsIntent(uint16_t intent, cmsHPROFILE profile, cmsUInt32Number* outIntent, cmsBool* outBpc);

// The input and output colour spaces of a profile list as LittleCMS links
// it: after a device side a profile is used from its device side, after the
// connection space towards its device side; a link always forwards.
void IccLcmsListSpaces(const std::vector<cmsHPROFILE>& profiles, cmsColorSpaceSignature* input,
                       cmsColorSpaceSignature* output);

// A chain of profiles as the engines hand it to LittleCMS. A middle profile
// is passed twice, as the output of the link before it and the input of the
// link after it, but LittleCMS chooses each profile's direction from the
// space before it: the second copy of an abstract profile or a device link
// would apply it a second time, and the second copy of a profile whose
// device space is XYZ or Lab would again be used towards its device side, its
// device values taken for connection-space values. The former is passed
// once; at the latter the chain is cut, into one transform that ends in the
// profile's device values and one that starts from them.
struct IccLcmsChain {
    std::vector<cmsHPROFILE> profiles;
    std::vector<size_t> cuts;  // the indices in profiles where another transform begins
};

// Adds a profile to the chain; secondCopy marks the second copy of a middle
// profile. False when the profile is not added.
bool IccLcmsChainAdd(IccLcmsChain* chain, cmsHPROFILE profile, bool secondCopy);

// The transforms of a chain: the first profile and the count of piece k.
size_t IccLcmsChainPieces(const IccLcmsChain& chain);

void IccLcmsChainPiece(const IccLcmsChain& chain, size_t k, size_t* first, size_t* count);

// The connection space a chain ends in when its last profile is entered from
// its device side, as LittleCMS links the last piece (the first profile of a
// piece, and any profile after device values, from its device side; a link
// or an abstract profile always forwards); 0 when it ends elsewhere.
cmsColorSpaceSignature IccLcmsChainEndsInConnection(const IccLcmsChain& chain);

// LittleCMS applies absolute colorimetric and black-point compensation where
// two profiles meet, so a chain that ends in the connection space of its last
// profile would end media-relative, without them. For those intents such a
// chain ends in LittleCMS's identity profile of that space (D50 white, no
// black point), as its own calculator converts to Lab; version 2, so that no
// intent of its own version applies. *added is the profile added (the caller
// closes it) or null when none is needed; 21002 when it cannot be made.
StatusCode IccLcmsEndWithConnectionSpace(IccLcmsChain* chain, cmsUInt32Number intent, cmsBool bpc,
                                         cmsHPROFILE* added);

// The pixel format of a colour space: bytes 1 or 2 (0 with isFloat for
// doubles) and extra samples that LittleCMS skips.
cmsUInt32Number IccLcmsFormat(uint32_t space, uint32_t bytes, uint32_t extra, bool isFloat);
