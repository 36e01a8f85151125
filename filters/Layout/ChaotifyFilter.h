// TChaotifyPI ("Chaotify..."): reorders the patches of a chart so that
// similar colours do not follow each other in patch order, which a strip
// reader needs to tell consecutive patches apart. Each step takes the closest
// pair of neighbours and exchanges its first patch with a random patch when
// that moves every affected pair further apart. A patch's stored name and
// device values move with its colour; a label of the layout stays with its
// place.
#pragma once
#include "filters/GenericFilterDialog.h"

#include <cstdint>

struct IccMatch;

inline constexpr int16_t kChaotifyDialog = 872;
// The profile that converts the document's colours to Lab, looked up in the
// per-user data folder, then in the program folder.
inline constexpr const char* kChaotifyProfileName = "Chaotify.icc";
inline constexpr int32_t kChaotifyMaxSteps = 30000;
inline constexpr int32_t kChaotifyMaxAttempts = 30000;

// The index of the smallest of n values; the first one wins ties. 0 for n < 1.
int32_t FindSmallest(const double* values, int32_t n);

class TChaotifyPI : public TCGenericFilterDialog {
public:
    TChaotifyPI();

    // Copies the source, converts it to Lab, then shuffles up to 30000 steps.
    StatusCode Run(FilterIORecord* record) override;
    // One improving exchange: 0 when it made one, 20001 when none was found
    // within 30000 attempts, another status on a failed read or write.
    virtual StatusCode ShuffleStep(THandleColor* destination, THandleColor* lab);

    // Where the profile is looked for (tests point it elsewhere); null
    // returns to the data folders.
    static void SetProfileFolder(const char* folder);

private:
    // The match from the document's type to Lab through the profile, or null
    // after the information box.
    IccMatch* LinkProfile(ColorDataType sourceType);
};

TFilterDialog* NewChaotifyFilter(int32_t command, intptr_t argument);
