// The numbers the engine's stage kernels share: word scales, the legacy Lab
// encoding of version-2 LUT tags, and the version-4 perceptual black. Kept
// in one place so each can be checked once.
#pragma once
#include <cstdint>

inline constexpr double kIccInverseWord = 0.000015259021896696422;  // 1 / 65535
// One XYZ word on the scale where Y = 100 is 32767.99 (0..199.997 over 0..65535).
inline constexpr double kIccInverseXyzWord = 0.000030517586022735946;
// Version-2 Lab in 'mft1'/'mft2' tags: L = 100 is 0xFF00, so a version-4
// word divided by 65535 x 257 / 256 gives the tag's encoding, and back.
inline constexpr double kIccLegacyLabFactor = 65790.99609375;         // 65535 x 257 / 256
inline constexpr double kIccLegacyLabClamp = 0.9961089494163424;      // 256 / 257
inline constexpr uint16_t kIccLabNeutralWord = 32896;                 // a* = b* = 0
// The D50 white as XYZ words.
inline constexpr double kIccD50XyzWords[3] = {31594.89742346135, 32767.991519872798, 27030.31620474307};

// The version-4 perceptual reference black on the D50 scale (Y = 100), and
// the per-component factors 1 - black / white and their inverses.
inline constexpr double kIccEnginePerceptualBlack[3] = {0.336, 0.34731, 0.287};
inline constexpr double kIccToVersion4BlackScale[3] = {0.9965152457996266, 0.9965269, 0.9965207903988362};
inline constexpr double kIccToVersion2BlackScale[3] = {1.0034969401773448, 1.0034852044636227,
                                                       1.0034913567631352};
