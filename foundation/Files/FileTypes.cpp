// Recognising a file's type from its first bytes and its extension, and the
// lookups of the file-type table by code.
#include "foundation/Files/FileTypes.h"

#include "foundation/Files/PathNames.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Streams/FileStream.h"
#include "foundation/Text/StrUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The text after the last dot of the path's file-name part; null without a dot.
const char* ExtensionOf(const char* path)
{
    const char* dot = std::strrchr(PathGetFileName(path), '.');
    return dot != nullptr ? dot + 1 : nullptr;
}

bool ExtensionIs(const char* extension, const char* wanted)
{
    return extension != nullptr && StrCompareNoCase(extension, wanted) == 0;
}

const FileTypeRow* FirstRowWithCode(int32_t code)
{
    size_t count = 0;
    const FileTypeRow* rows = FileTypeTable(&count);
    for (size_t i = 0; i < count; ++i)
        if (rows[i].code == code) return &rows[i];
    return nullptr;
}

// The bytes read, zero-filled up to the full sniff size, so that a test of a
// byte beyond those read sees 0 as it would in a cleared buffer.
struct Sniff {
    unsigned char bytes[kFileTypeSniffSize] = {};
    size_t count = 0;
    const char* extension = nullptr;

    std::string_view Text() const { return {reinterpret_cast<const char*>(bytes), count}; }
    bool BeginsWith(std::string_view prefix) const { return Text().substr(0, prefix.size()) == prefix; }
};

bool IsEps(const Sniff& s)
{
    if (ExtensionIs(s.extension, "eps")) return true;
    if (ExtensionIs(s.extension, "ps")) return false;
    if (s.BeginsWith("\xC5\xD0\xD3\xC6")) return true;
    const std::string_view text = s.Text();
    const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
    return firstLine.find("%!PS-Adobe") != std::string_view::npos &&
           firstLine.find("EPSF") != std::string_view::npos;
}

bool IsPostScript(const Sniff& s)
{
    if (ExtensionIs(s.extension, "ps") || ExtensionIs(s.extension, "prn")) return true;
    if (ExtensionIs(s.extension, "eps")) return false;
    return s.BeginsWith("%!");
}

bool IsPict(const Sniff& s)
{
    for (size_t i = 0; i < s.count; ++i)
        if (s.bytes[i] != 0) return false;
    return true;
}

bool IsCxf(const Sniff& s)
{
    const size_t xml = s.Text().find("xml");
    const size_t cxf = s.Text().find("CXF");
    return xml != std::string_view::npos && cxf != std::string_view::npos && xml < cxf;
}

bool IsXml(const Sniff& s)
{
    if (s.Text().find("<?xml") == std::string_view::npos) return false;
    return s.Text().find("CXF", s.Text().find("xml")) == std::string_view::npos;
}

// A Scitex CT file starts with an 80-byte name field and "CT" after it. The
// name is one padded field, never several lines; a measurement text can hold
// "CT" at the same place (the "SPECTRAL" of a keyword on its second line), and
// it must not be taken for a picture.
bool IsScitexCt(const Sniff& s)
{
    if (s.count <= 81 || s.bytes[80] != 'C' || s.bytes[81] != 'T') return false;
    for (size_t i = 0; i < 80; ++i)
        if (s.bytes[i] == '\n' || s.bytes[i] == '\r') return false;
    return true;
}

int32_t CodeFromSniff(const Sniff& s, const char* path)
{
    const unsigned char* b = s.bytes;
    if (s.count >= 4 && (s.BeginsWith(std::string_view("II*\0", 4)) || s.BeginsWith(std::string_view("MM\0*", 4))))
        return kFileTypeTiff;
    if (IsEps(s)) return kFileTypeEps;
    if (IsPostScript(s)) return kFileTypePostScript;
    if (ExtensionIs(s.extension, "pdf") || s.BeginsWith("%PDF")) return kFileTypePdf;
    if (s.count > 3 && s.BeginsWith("\xFF\xD8\xFF")) return kFileTypeJpeg;
    if (IsPict(s)) return kFileTypePict;
    if (s.count > 35 && std::memcmp(b + 36, "acsp", 4) == 0) return kFileTypeIccProfile;
    if (IsScitexCt(s)) return kFileTypeScitexCt;
    if (s.BeginsWith("\x89PNG")) return kFileTypePng;
    if (s.count > 8 && (s.BeginsWith("BM") || s.BeginsWith("MB")) && b[6] == 0 && b[7] == 0 && b[8] == 0 &&
        b[9] == 0)
        return kFileTypeBmp;
    if (s.count > 5 && s.BeginsWith("GIF")) return kFileTypeGif;
    if (IsCxf(s)) return kFileTypeCxf;
    if (IsXml(s)) return kFileTypeXml;
    return FileTypeFromExtension(path);
}

} // namespace

int32_t FileTypeFromContent(const unsigned char* bytes, size_t count, const char* path)
{
    Sniff sniff;
    sniff.count = bytes != nullptr ? std::min(count, kFileTypeSniffSize) : 0;
    if (sniff.count > 0) std::memcpy(sniff.bytes, bytes, sniff.count);
    sniff.extension = ExtensionOf(path);
    return CodeFromSniff(sniff, path);
}

StatusCode FileTypeDetect(const char* path, int32_t* outCode)
{
    if (outCode == nullptr) return kStatusIllegalArgument;
    *outCode = FileTypeFromExtension(path);
    if (path == nullptr || path[0] == '\0') return kStatusFileCannotOpen;
    // Taken only when it is a regular file: a named pipe or a device would
    // otherwise hold the caller until someone writes.
    FILE* stream = nullptr;
    const StatusCode opened = FileOpen(path, kFileModeRead, &stream);
    if (opened != kStatusOk) return opened;
    unsigned char bytes[kFileTypeSniffSize];
    const size_t count = std::fread(bytes, 1, sizeof bytes, stream);
    std::fclose(stream);
    if (count == 0) return kStatusFileReadFailed;
    *outCode = FileTypeFromContent(bytes, count, path);
    return kStatusOk;
}

int32_t FileTypeFromExtension(const char* path)
{
    const char* extension = ExtensionOf(path);
    if (extension == nullptr) return kFileTypeUnknown;
    std::string lower = extension;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    size_t count = 0;
    const FileTypeRow* rows = FileTypeTable(&count);
    for (size_t i = 0; i < count; ++i)
        if (lower == rows[i].extension) return rows[i].code;
    return kFileTypeUnknown;
}

StatusCode FileTypeGetMacCodes(int32_t code, uint32_t* outType, uint32_t* outCreator, const char** outExtension)
{
    const FileTypeRow* row = FirstRowWithCode(code);
    if (row == nullptr) return kStatusUnknownFileFormat;
    if (outType != nullptr) *outType = row->macType;
    if (outCreator != nullptr) *outCreator = row->macCreator;
    if (outExtension != nullptr) *outExtension = row->extension;
    return kStatusOk;
}

StatusCode PathSetExtensionForType(char* name, int32_t code, bool replace, size_t size)
{
    const FileTypeRow* row = FirstRowWithCode(code);
    const std::string extension = std::string(".") + (row != nullptr ? row->extension : "");
    return PathSetExtension(name, extension.c_str(), replace, size);
}
