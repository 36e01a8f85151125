// File-type codes: the table that maps each code to Mac type and creator codes
// and to an extension, recognition of a file's type from its first bytes and
// its extension, and giving a name the extension of a type.
#pragma once
#include "foundation/Files/PathLimits.h"
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>

// The codes that content recognition can give (others come from extensions).
enum : int32_t {
    kFileTypeUnknown = -1,
    kFileTypeTiff = 0,
    kFileTypePostScript = 1,
    kFileTypeJpeg = 2,
    kFileTypePict = 3,
    kFileTypeIccProfile = 4,
    kFileTypeText = 5,
    kFileTypeScitexCt = 12,
    kFileTypePng = 15,
    kFileTypeGif = 17,
    kFileTypeBmp = 18,
    kFileTypePdf = 20,
    kFileTypeEps = 24,
    kFileTypeCxf = 32,
    kFileTypeXml = 35,
};

// The type name of a code is the language message kFileTypeNameBase + code.
inline constexpr int32_t kFileTypeNameBase = 1001;
// How many leading bytes content recognition looks at.
inline constexpr size_t kFileTypeSniffSize = 256;

// One row of the file-type table. Type and creator are four-character codes
// whose big-endian bytes spell them; the extension is lower case without its
// dot ("" where there is none).
struct FileTypeRow {
    int32_t code;
    uint32_t macType;
    uint32_t macCreator;
    const char* extension;
};

// The table, searched from the top; *count receives the number of rows.
const FileTypeRow* FileTypeTable(size_t* count);

// The code of a file from its first 256 bytes, else from its extension. The
// status of opening (20204) or reading (3003) when the file cannot be opened
// or is empty, 20203 for anything that is no regular file (a folder, a named
// pipe, a device), which is never read; the code then comes from the
// extension. 0 when content was read. 20003 for a null out code.
StatusCode FileTypeDetect(const char* path, int32_t* outCode);
// The content test of FileTypeDetect over bytes already read (at most the
// first 256 count); path gives the extension. Falls back to the extension.
int32_t FileTypeFromContent(const unsigned char* bytes, size_t count, const char* path);
// The code of the first row whose extension equals the path's (the text after
// the last dot of the file-name part, lower-cased); -1 when there is no dot or
// no row.
int32_t FileTypeFromExtension(const char* path);
// Type, creator and extension of the first row with the code (each out may
// be null); 21506 when no row has it.
StatusCode FileTypeGetMacCodes(int32_t code, uint32_t* outType, uint32_t* outCreator, const char** outExtension);
// PathSetExtension with "." and the extension of the first row with the code
// ("." alone when no row has it).
StatusCode PathSetExtensionForType(char* name, int32_t code, bool replace, size_t size = kPathBufferSize);
