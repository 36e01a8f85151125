// Arbitrary fuzz input opened as an ICC profile through a memory file.
#pragma once
#include "foundation/Files/FileSpec.h"
#include "icc/Profile/IccProfile.h"

#include <cstdint>
#include <vector>

// The profile over file's bytes (which must outlive it), or null when the
// bytes are not one or are too large to be worth a run.
inline IccProfile* FuzzOpenProfile(std::vector<uint8_t>& file)
{
    if (file.size() > (1u << 22)) return nullptr;
    FileSpec spec;
    MemFileInitMemory(file.data(), uint32_t(file.size()), &spec);
    IccProfile* profile = nullptr;
    if (IccOpenProfile(&profile, &spec) != kStatusOk) return nullptr;
    return profile;
}
