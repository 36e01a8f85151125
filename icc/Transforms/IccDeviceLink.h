// Device links: an own-engine match sampled on a regular grid into one
// 16-bit CLUT (grid values normalised over each channel's range), and the
// 'link' profile that carries it in an 'mft2' tag 'A2B0'.
#pragma once
#include "foundation/Files/FileSpec.h"
#include "foundation/Numerics/Arithmetic/NumStageChain.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Profile/IccProfile.h"

#include <cstdint>

// Build flags; both act only on four-to-four-channel matches.
inline constexpr uint32_t kIccLinkKeepBlackPoint = 0x10;  // the pure black grid point is copied through
inline constexpr uint32_t kIccLinkKeepBlackAxis = 0x20;   // every K-only grid point is copied through
// The 'cprt' text of the device links the program writes.
inline constexpr const char* kIccDeviceLinkCopyright = "No copyright, use freely.";
inline constexpr uint32_t kIccDeviceLinkTableEntries = 512;

// Receives the fraction done as 0..0xFFFFFFFF; a non-zero answer cancels.
using IccLinkProgress = int (*)(void* userData, uint32_t value);

// The table for a match: 2 x outputs x g^inputs bytes from MemAllocFixed,
// with the grid point of the source's white (RGB full, no ink, Lab L 100)
// holding the destination's white exactly, except at absolute colorimetric;
// the caller's after success (free with MemDispose), null otherwise. 20003
// for a null match or out table; 20703 for a match of other than 3 or 4
// channels on either side or grid points outside 2..255; 20002 when the
// progress callback cancels.
StatusCode IccBuildDeviceLinkClut(IccMatch* match, uint32_t gridPoints, uint16_t** outTable, uint32_t flags,
                                  IccLinkProgress progress, void* progressData, double progressStart,
                                  double progressEnd);
// A zero-filled table for the chain's dimensions; null when it cannot be had
// or its size does not fit 32 bits.
uint16_t* IccAllocClut(const NumStage* chain, uint32_t gridPoints);
// Runs every grid point through the chain (first input slowest) and stores
// the outputs quantised over 0..1.
StatusCode IccFillClut(uint16_t* table, uint32_t gridPoints, const NumStage* chain, uint32_t flags,
                       IccLinkProgress progress, void* progressData, double progressStart, double progressEnd);
// Writes the device link for the match to the file: class 'link', 'cprt',
// 'desc' (the file name), 'A2B0' and 'pseq' of the given profiles.
StatusCode IccWriteDeviceLink(IccMatch* match, uint32_t gridPoints, const FileSpec* file, uint32_t flags,
                              uint32_t renderingIntent, IccProfile* const* profiles, uint32_t count);

// The three stages of the sampling chain. The user data of the first and last
// is a pointer to the ColorDataType of the side, of the middle the match.
StatusCode IccLinkDenormalise(const double* input, double* output, void* space);
StatusCode IccLinkEvaluate(const double* input, double* output, void* match);
StatusCode IccLinkNormalise(const double* input, double* output, void* space);
