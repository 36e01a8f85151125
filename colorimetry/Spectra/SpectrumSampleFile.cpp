// The sample file "Spc.txt" of the spectral colour model: named spectra
// between "BEGIN_DATA" and "END_DATA", read from the program folder into a
// caller's table together with each spectrum's XYZ.

#include <cstdio>
#include <memory>
#include <string>

#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Streams/FileStream.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/System/SysUtils.h"

namespace {

constexpr const char* kSampleFileName = "Spc.txt";
// Tokens keep at most this many characters; a longer one matches no keyword
// and is no number.
constexpr size_t kTokenMax = 255;

// The folder set for the sample file; empty means the program folder.
std::string g_sampleFolder;

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

StatusCode SampleFolder(std::string* folder)
{
    if (!g_sampleFolder.empty()) {
        *folder = g_sampleFolder;
        return kStatusOk;
    }
    char buffer[kPathBufferSize];
    const StatusCode status = SysGetExeFolder(buffer, sizeof buffer);
    if (status == kStatusOk) *folder = buffer;
    return status;
}

// Blank, TAB, LF, VT, FF and CR separate tokens.
bool IsBlank(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The next whitespace-separated token; false at the end of the file.
// *tooLong tells whether characters beyond kTokenMax were dropped.
bool ReadToken(FILE* file, std::string* token, bool* tooLong)
{
    token->clear();
    *tooLong = false;
    int c = fgetc(file);
    while (IsBlank(c)) c = fgetc(file);
    while (c != EOF && !IsBlank(c)) {
        if (token->size() < kTokenMax)
            token->push_back(char(c));
        else
            *tooLong = true;
        c = fgetc(file);
    }
    return !token->empty();
}

bool ReadKeyword(FILE* file, std::string* token)
{
    bool tooLong;
    if (!ReadToken(file, token, &tooLong)) return false;
    if (tooLong) token->clear();
    return true;
}

// A number read as single precision, the way "%f" reads it, in the C
// locale; the whole token must be the number, and a finite one.
bool ReadNumber(FILE* file, double* value)
{
    std::string token;
    bool tooLong;
    if (!ReadToken(file, &token, &tooLong) || tooLong) return false;
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+') ++first;
    float number = 0.0f;
    const auto [end, error] = StrReadFiniteReal(first, last, &number);
    if (error != std::errc() || end != last) return false;
    *value = number;
    return true;
}

bool ReadSpectrum(FILE* file, Spectrum* spectrum)
{
    for (double& sample : *spectrum)
        if (!ReadNumber(file, &sample)) return false;
    return true;
}

}  // namespace

void SpectrumSetSampleFolder(const char* folder)
{
    g_sampleFolder = folder ? folder : "";
}

StatusCode SpectrumLoadSampleFile(Spectrum* spectra, double* xyz, int32_t* count)
{
    if (!spectra || !xyz || !count) return kStatusColorIllegalArgument;
    const int32_t capacity = *count;
    *count = 0;
    std::string folder;
    const StatusCode folderStatus = SampleFolder(&folder);
    if (folderStatus != kStatusOk) return folderStatus;
    const std::string path = FileFindInFolder(folder, kSampleFileName);
    FILE* opened = nullptr;
    if (path.empty() || FileOpen(path.c_str(), kFileModeRead, &opened) != kStatusOk)
        return kStatusFileNotFound;
    FilePtr file(opened);

    std::string token;
    bool begun = false;
    while (!begun && ReadKeyword(file.get(), &token)) begun = token == "BEGIN_DATA";
    if (!begun) return kStatusOk;

    bool xyzFailed = false;
    int32_t stored = 0;
    while (stored < capacity) {
        if (!ReadKeyword(file.get(), &token) || token == "END_DATA") break;
        Spectrum spectrum;
        if (!ReadSpectrum(file.get(), &spectrum)) break;
        spectra[stored] = spectrum;
        if (SpectrumToXYZ(&spectrum, nullptr, nullptr, xyz + 3 * stored) != kStatusOk) xyzFailed = true;
        ++stored;
    }
    *count = stored;
    return xyzFailed ? kStatusFileFormat : kStatusOk;
}
