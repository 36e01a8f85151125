// The in-memory ICC profile: a handle holding the 128-byte header in host byte
// order, a table of at most 100 tags and each tag's data, loaded from the file
// on first use. Every part of the program that reads or writes a profile goes
// through these operations; files are opened and saved through a FileSpec, so
// a profile may live in a file or in a memory range.
#pragma once
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"
#include "icc/Profile/IccStatus.h"

#include <cstdint>

// A four-character ICC signature, first character in the most significant byte.
using IccSignature = uint32_t;

// IccSig("desc") is the signature of the four characters as written.
constexpr IccSignature IccSig(const char (&text)[5])
{
    return (IccSignature(static_cast<unsigned char>(text[0])) << 24) |
           (IccSignature(static_cast<unsigned char>(text[1])) << 16) |
           (IccSignature(static_cast<unsigned char>(text[2])) << 8) |
           IccSignature(static_cast<unsigned char>(text[3]));
}

inline constexpr uint32_t kIccMaxTags = 100;              // capacity of the tag table
inline constexpr IccSignature kIccUnsetSignature = 0x7FFFFFFFu; // unset header field, unused table entry
inline constexpr IccSignature kIccFileSignature = IccSig("acsp");
inline constexpr uint32_t kIccHeaderSize = 128;
inline constexpr uint32_t kIccTagEntrySize = 12;

// The ICC header with every numeric field in host byte order; on disk the same
// fields are big-endian.
struct IccHeader {
    uint32_t size;             // profile size in bytes
    IccSignature cmmType;
    uint32_t version;          // 0x02400000 is 2.4; 0x04000000 and above is version 4
    IccSignature deviceClass;
    IccSignature colorSpace;   // colour space of the data
    IccSignature pcs;          // profile connection space
    uint16_t dateTime[6];      // year, month, day, hours, minutes, seconds
    IccSignature magic;        // 'acsp'
    IccSignature platform;
    uint32_t flags;
    IccSignature manufacturer;
    IccSignature model;
    uint32_t attributes[2];    // two big-endian words on disk
    uint32_t renderingIntent;  // 0 perceptual, 1 relative, 2 saturation, 3 absolute
    int32_t illuminant[3];     // PCS illuminant X, Y, Z as s15Fixed16
    IccSignature creator;
    uint8_t reserved[44];      // copied unchanged, never converted
};
static_assert(sizeof(IccHeader) == kIccHeaderSize, "the header is 128 bytes");

struct IccProfile;

// Creating, opening, freeing.

// Fills a header with the defaults: unset CMM, class, spaces and platform,
// version 2.1, 'acsp', D50 illuminant, creator 'KELO', the current UTC time.
void IccInitHeader(IccHeader* header);
// A new empty profile (modified, size 128) remembering the file reference when
// one is given. 21002 without memory; 2001 for a null out handle.
StatusCode IccNewProfile(IccProfile** outProfile, const FileSpec* file);
// Opens a profile: reads and checks the header and the tag table, no tag data.
// 5001 when the file cannot be opened, 5010 for 128 bytes or less, 5012 when
// the header's size exceeds the file or cannot hold the tag table, 5013
// without 'acsp' or with more than 100 tags, 5015 when a tag is empty or lies
// outside the profile, or when the tags' distinct data (tags sharing offset
// and size counted once) add up to more than twice the profile's size. 20003 for null arguments. Nothing is returned on failure.
StatusCode IccOpenProfile(IccProfile** outProfile, const FileSpec* file);
// True when the file carries the profile signature 'acsp' where the header
// holds it, whether or not the rest of it can be opened: a profile, perhaps
// a damaged one, rather than some other file.
bool IccIsProfileFile(const FileSpec* file);
// Frees the handle and every loaded tag block (a shared block once); null is 0.
StatusCode IccFreeProfile(IccProfile* profile);

// Tags.

// outFlag becomes true when a tag of that signature exists; 2001 for nulls.
StatusCode IccTagExists(const IccProfile* profile, IccSignature signature, bool* outFlag);
// The tag's data in host order, loaded on first use; null when the tag is
// missing or cannot be loaded.
void* IccGetTag(IccProfile* profile, IccSignature signature);
StatusCode IccGetTagCount(const IccProfile* profile, uint32_t* outCount);
// The tag's size in bytes; 0 for a null profile or a missing tag.
uint32_t IccGetTagSize(const IccProfile* profile, IccSignature signature);
// The tag's type signature (its first four bytes in host order).
StatusCode IccGetTagType(IccProfile* profile, IccSignature signature, IccSignature* outType);
// Copies *ioLength bytes from offset of the tag data. 2001 for a null profile
// or length, 5005 when the tag is missing or cannot be loaded, 5015 unless the
// part lies inside the tag. A null destination only checks that the tag exists.
StatusCode IccReadTagPart(IccProfile* profile, IccSignature signature, uint32_t offset,
                          uint32_t* ioLength, void* destination);
// Without a destination stores the tag's size to *ioLength (when given);
// otherwise copies the first min(*ioLength or the size, size) bytes and stores
// that count to *ioLength. 2001 for a null profile, 5005 when missing.
StatusCode IccReadTag(IccProfile* profile, IccSignature signature, uint32_t* ioLength,
                      void* destination);
// Gives the tag a new zero-filled block of size bytes, appending an entry when
// the tag is missing (21002 when 100 tags are present or without memory).
// Entries sharing the old block share the new one. 20003 for a size of 0.
StatusCode IccAllocTag(IccProfile* profile, IccSignature signature, uint32_t size);
// Copies length bytes into the tag at offset. 5005 when the tag is missing or
// cannot be loaded, 5015 unless the part lies inside the tag; a null source
// does nothing.
StatusCode IccWriteTagPart(IccProfile* profile, IccSignature signature, uint32_t offset,
                           uint32_t length, const void* source);
// Creates the tag with length bytes when missing, then writes data from its
// start (an existing tag must be large enough).
StatusCode IccSetTag(IccProfile* profile, IccSignature signature, uint32_t length, const void* data);
// Removes every entry of that signature; 5005 when there is none.
StatusCode IccDeleteTag(IccProfile* profile, IccSignature signature);

// Header.

StatusCode IccGetHeader(const IccProfile* profile, IccHeader* destination);
// Replaces the header and marks the profile modified; a null source does nothing.
StatusCode IccSetHeader(IccProfile* profile, const IccHeader* source);
IccSignature IccGetDeviceClass(const IccProfile* profile);
// Colour space and PCS, with 'MCHn' reported as 'nCLR'; 0 for a null profile.
IccSignature IccGetColorSpace(const IccProfile* profile);
IccSignature IccGetPCS(const IccProfile* profile);
// The low 16 bits of the header's rendering intent; 0 for a null profile.
uint16_t IccGetRenderingIntent(const IccProfile* profile);
// Sets the header's colour space without marking the profile modified.
IccProfile* IccSetColorSpace(IccProfile* profile, IccSignature signature);
// 'MCH' followed by a character of 0x01-0x39 or 0x41-0x46 becomes that
// character followed by 'CLR'; any other signature is returned unchanged.
IccSignature IccMapMultichannelSig(IccSignature signature);

// Saving.

// Writes the profile: header, tag table, then the tag data in table order,
// each padded to 4 bytes, shared data once. A path is replaced atomically; a
// memory file is written in place. 2001 for nulls; 5067 when a tag cannot be
// loaded, the layout does not fit 32 bits or the file cannot be opened; 5015
// when a tag's data does not fit its type; else the failing write's status.
StatusCode IccSaveProfile(IccProfile* profile, const FileSpec* file);
// Saves a modified profile to its own file reference and clears the mark.
StatusCode IccUpdateProfile(IccProfile* profile);
