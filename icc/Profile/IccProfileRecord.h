// The layout of a profile handle and the container's internal steps. Only the
// container, the byte-order conversion and their tests use it; everything else
// goes through IccProfile.h.
#pragma once
#include "icc/Profile/IccProfile.h"

// One tag-table entry; an unused entry holds kIccUnsetSignature, 0, 0.
struct IccTagEntry {
    IccSignature signature;
    uint32_t offset;
    uint32_t size;
};

inline constexpr uint32_t kIccProfileHasFile = 1u;   // a file reference is set
inline constexpr uint32_t kIccProfileModified = 2u;  // changed since opening or saving

// One fixed memory block, zero-filled at creation.
struct IccProfile {
    FileSpec file;           // where the profile came from or will be saved to
    uint32_t tagCount;       // used entries of the table (0..100)
    uint32_t profileSize;    // header size after opening, end of the last tag after a layout
    uint32_t flags;          // kIccProfileHasFile, kIccProfileModified
    IccHeader header;        // host byte order
    IccTagEntry tags[kIccMaxTags];
    void* tagData[kIccMaxTags]; // host-order data, or null while not loaded
};

// Loads the data of entry index (and of the entries sharing it) from the file.
StatusCode IccLoadTag(IccProfile* profile, uint32_t index);
// Loads every entry in table order, stopping at the first failure.
StatusCode IccLoadAllTags(IccProfile* profile);
// The first other entry that shares the stored data of entry index (same
// offset, not 0, and same size), or the tag count when none does; -1 for null.
int32_t IccFindSharedTag(const IccProfile* profile, uint32_t index);
// True when entries a and b stand for one stored element.
bool IccEntriesShareData(const IccTagEntry& a, const IccTagEntry& b);
// Gives every entry its offset in a saved file (table order, 4-byte padding,
// shared blocks once) and sets the profile size. 5067 beyond 4 GB.
StatusCode IccLayoutTags(IccProfile* profile);
// The index of the first entry with that signature, or -1.
int32_t IccFindTagIndex(const IccProfile* profile, IccSignature signature);
