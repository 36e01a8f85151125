// Building the profiles the program writes itself: the header of a new
// profile, one writer per tag (texts, descriptions, XYZ, curves, profile
// sequences, lookup tables), the text readers that take descriptions out of
// any profile, and the label of a profile file. Every writer fills its tag in
// host order; the container converts to file order when the profile is saved.
#pragma once
#include "colordata/Curves/CurveSet.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "icc/Profile/IccProfile.h"

#include <cstdint>
#include <string>

struct PropertyList;

// The Lab encodings of the table writers: the version-2 file encoding reaches
// past 100 and 127 (L 0..100.390625, a and b -128..127.996 over 0..65535),
// while the CLUT data the program hands over is in the channel-range
// encoding (L 0..100, a and b -128..128; ColorGetChannelMin/Max). The
// version-4 curves end a and b at 127.
inline constexpr double kIccV2LabLTop = 100.390625;
inline constexpr double kIccV2LabABTop = 127.996;
inline constexpr double kIccV4LabABTop = 127.0;

// A profile of header version 0x04000000 or above is written in version-4
// forms; any other, also a null profile, in version-2 forms.
bool IccIsVersion4(const IccProfile* profile);

// Header set-up: a new profile (IccNewProfile) with a complete version-2.4
// header: the given CMM, class, spaces and intent, platform 'MSFT', creator
// 'KELO', the D50 illuminant and the current UTC time.
StatusCode IccNewProfileWithHeader(IccProfile** outProfile, const FileSpec* file, IccSignature cmmType,
                                   IccSignature deviceClass, IccSignature colorSpace, IccSignature pcs,
                                   uint32_t renderingIntent);

// Writers. A null profile gives 20703; each stops at its first failing step.

// Replaces any tag of the signature by a zero-filled one of size bytes whose
// first word is the type.
StatusCode IccCreateTypedTag(IccProfile* profile, IccSignature signature, IccSignature type, uint32_t size);
// A 'text' tag: the text and its terminating zero from byte 8.
StatusCode IccWriteTextTag(IccProfile* profile, IccSignature signature, const char* text);
// An 'mluc' tag of one record, English (UK), each byte widened to a code unit.
StatusCode IccWriteMlucTag(IccProfile* profile, IccSignature signature, const char* text);
// The 'desc' tag: 'mluc' in version 4, the 'desc' structure in version 2
// (ASCII text, empty Unicode part, the ScriptCode part cut to its 67 bytes).
StatusCode IccWriteDescTag(IccProfile* profile, const char* text);
// The 'cprt' tag: 'text' in version 2, 'mluc' in version 4.
StatusCode IccWriteCprtTag(IccProfile* profile, const char* text);
// An 'XYZ ' tag of one value given on the 0..100 scale.
StatusCode IccWriteXYZTag(IccProfile* profile, IccSignature signature, double x, double y, double z);
// A 'curv' tag: count 0 is the identity, 1 a gamma as u8Fixed8, more a table.
StatusCode IccWriteCurveTag(IccProfile* profile, IccSignature signature, uint32_t count, const uint16_t* entries);
// The 'pseq' tag describing count open profiles (their 'dmnd' and 'dmdd'
// tags, or minimal descriptions without them).
StatusCode IccWritePseqTag(IccProfile* profile, IccProfile* const* profiles, uint32_t count);

// Lookup tables. The CLUT data is 16-bit words in host order, the first input
// dimension varying slowest, in the channel-range encoding of each side's
// space. Curve sets may be null (no correction). Grid points outside 2..255,
// and tables whose size does not fit 32 bits, give 20003.

// An 'mft2' tag; a null matrix is the identity. Table entries follow from
// requested: multiples of 257 for a 'Lab ' input, 255k + 1 otherwise.
StatusCode IccWriteLut16Tag(IccProfile* profile, IccSignature signature, ColorDataType inputSpace,
                            const CurveSet* inputCurves, ColorDataType outputSpace, const CurveSet* outputCurves,
                            const int32_t* matrix9, uint32_t gridPoints, uint32_t requestedEntries,
                            const uint16_t* clut);
// An 'mAB ' tag for 'A2B0'..'A2B2', an 'mBA ' tag for every other signature.
// matrix12 is a 3 x 3 matrix and 3 offsets (s15Fixed16) or null; gridPoints
// holds 16 bytes, one per input channel; a null clut leaves the CLUT out.
StatusCode IccWriteLutAtoBTag(IccProfile* profile, IccSignature signature, ColorDataType inputSpace,
                              const CurveSet* inputCurves, ColorDataType outputSpace, const CurveSet* outputCurves,
                              const CurveSet* mCurves, const int32_t* matrix12, const uint8_t* gridPoints,
                              uint32_t requestedEntries, const uint16_t* clut);
// The version's table: 'mft2' in version 2, 'mAB '/'mBA ' in version 4.
StatusCode IccWriteLutTag(IccProfile* profile, IccSignature signature, ColorDataType inputSpace,
                          const CurveSet* inputCurves, ColorDataType outputSpace, const CurveSet* outputCurves,
                          const int32_t* matrix9, uint32_t gridPoints, uint32_t requestedEntries,
                          const uint16_t* clut);

// Readers.

// The text of a 'text', 'desc' or 'mluc' tag, cut to capacity - 1 bytes and
// zero-terminated; every count and offset is bounded by the tag's size. Any
// other type gives an empty text and 0. On failure the destination is empty
// and the status returned; 20003 for a null destination or capacity 0.
StatusCode IccReadTagText(IccProfile* profile, IccSignature signature, char* destination, uint32_t capacity);
inline constexpr uint32_t kIccDescriptionCapacity = 254;
// IccReadTagText of 'desc' into kIccDescriptionCapacity bytes.
StatusCode IccGetProfileDescription(IccProfile* profile, char* destination);
// A 'text' tag parsed as a property list; 20002 for a tag of another type.
StatusCode IccReadTextTagAsPList(PropertyList* list, IccProfile* profile, IccSignature signature);
// Opens the profile for its colour space and makes the label
// "name (ABCD)". Until that succeeds the label is "???" and the space
// 0xFFFFFFFF; a null file gives 0 with those values.
StatusCode IccGetProfileLabel(const FileSpec* file, std::string* label, ColorDataType* outSpace);
// The signature as text, a trailing blank dropped; buffer of at least 5 bytes.
char* IccColorSpaceText(IccSignature signature, char* buffer);
