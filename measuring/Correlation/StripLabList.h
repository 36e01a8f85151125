// The Lab lists of strip correlation: at most 100 Lab triples with a count,
// where a triple whose L is exactly -1000 stands for a patch that was not
// read. Lists live on the stack; nothing here allocates.
#pragma once
#include <array>
#include <cstdint>

inline constexpr int32_t kLvListCapacity = 100;
inline constexpr double kLvMissingL = -1000.0;

using LvLab = std::array<double, 3>;

inline constexpr LvLab kLvMissing = {kLvMissingL, kLvMissingL, kLvMissingL};
inline constexpr LvLab kLvWhite = {100.0, 0.0, 0.0};
inline constexpr LvLab kLvBlack = {0.0, 0.0, 0.0};

struct LvLabList {
    int32_t count = 0;
    std::array<LvLab, kLvListCapacity> items{};
};

inline bool LvIsMissing(const LvLab& lab)
{
    return lab[0] == kLvMissingL;
}

// The colour difference used throughout: Delta E 94 of two Lab triples.
double LvDistance(const LvLab& a, const LvLab& b);
// At least one entry, and neither the first nor the last is missing.
bool LvBothEndsPresent(const LvLabList& list);
bool LvNoneMissing(const LvLabList& list);
// Every missing entry becomes white (100, 0, 0).
void LvFillMissing(LvLabList& list);
// Nearer to white (100, 0, 0) than to black, and the other way round; a
// colour as far from both is neither.
bool LvNearerWhite(const LvLab& lab);
bool LvNearerBlack(const LvLab& lab);

// List operations. The copies take at most kLvListCapacity entries; an
// insertion into a full list or at an index outside 0..count does nothing,
// nor does a removal outside 0..count - 1.
void LvCopy(const LvLab* from, int32_t count, LvLabList& to);
void LvRemoveAt(LvLabList& list, int32_t index);
void LvInsertAt(LvLabList& list, int32_t index, const LvLab& lab);
void LvReverse(LvLabList& list);
