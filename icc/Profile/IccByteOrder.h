// Conversion between the big-endian order of ICC files and host order, in
// place: the header, the tag table, and one tag's data by its type. Every count
// and offset inside tag data is checked against the tag's size before any byte
// is touched; on a big-endian host the checks run and nothing is swapped.
#pragma once
#include "foundation/System/StatusCode.h"
#include "icc/Profile/IccProfile.h"

#include <cstdint>

enum class IccSwapDirection {
    FromFile, // the data is in file order and becomes host order
    ToFile,   // the data is in host order and becomes file order
};

// Converts the handle's header (its own inverse); null does nothing.
void IccSwapHeader(IccProfile* profile);
// The same on 128 header bytes anywhere.
void IccSwapHeaderBytes(void* header);
// Reverses the three words of each used entry of the handle's tag table.
void IccSwapTagTable(IccProfile* profile);
// Converts the data of entry tagIndex, its size taken from the table. 5015 when
// the data cannot hold its type signature or a count or offset in it points
// outside the tag: the data is then left as it was. 2001 for a null profile,
// 20003 for a bad index or null data.
StatusCode IccSwapTagData(IccProfile* profile, uint32_t tagIndex, IccSwapDirection direction,
                          void* data);
// The same for size bytes of tag data anywhere.
StatusCode IccSwapTagBytes(IccSwapDirection direction, void* data, uint32_t size);
// Converts one curve element ('curv', 'para', or only the signature of another
// type) of at most available bytes and answers its size rounded up to 4: 12 +
// 2 x count for 'curv', 12 + 4 x parameters for 'para', 8 otherwise. 0 when the
// element does not fit the available bytes; nothing is converted then.
uint32_t IccSwapCurve(IccSwapDirection direction, void* curve, uint32_t available);
