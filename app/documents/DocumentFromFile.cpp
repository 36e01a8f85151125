// A file becomes a document by trying the routes in turn: the chart read-out
// when Alt is held, a picture, then a measurement data set for the file types
// that can hold one.
#include "app/documents/DocumentFromFile.h"

#include "app/SettingsDialog.h"
#include "charts/ChartReadout.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "foundation/Files/FileTypes.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/LogChannels.h"
#include "foundation/System/SysUtils.h"
#include "foundation/Text/StrUtils.h"
#include "ui/Windows/MainObj.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

struct DocumentRelease {
    void operator()(THandleColor* document) const
    {
        if (document != nullptr) document->Release();
    }
};
using DocumentPtr = std::unique_ptr<THandleColor, DocumentRelease>;

struct SetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetFree>;

THandleColor* Fail(StatusCode status, StatusCode* outStatus)
{
    if (outStatus != nullptr) *outStatus = status;
    return nullptr;
}

// The picture at the document size limit, or null with its status.
DocumentPtr LoadPicture(const FileSpec* path, StatusCode* status)
{
    DocumentPtr picture(new (std::nothrow) THandlePict);
    if (picture == nullptr) {
        *status = kStatusOutOfMemory;
        return nullptr;
    }
    const int32_t size = DocumentImageMaxSize();
    picture->SetLoadSize(size, size);
    *status = picture->SetPathAndLoad(path);
    if (*status != kStatusOk) picture.reset();
    return picture;
}

// The chart read-out: a set of the size the user gives, each patch the
// average of its cell of the scanned picture. A picture that cannot be read
// gives its status and no document, never a set of zeros.
THandleColor* ReadOutChart(const FileSpec* path, StatusCode* outStatus)
{
    int32_t count = 0, rowLength = 0;
    StatusCode status = UiSelectRowCol(&count, &rowLength, nullptr);
    if (status != kStatusOk) return Fail(status, outStatus);
    SetPtr set(DataSetCreate(kColorRGB, count, rowLength));
    if (set == nullptr) return Fail(kStatusOutOfMemory, outStatus);

    DocumentPtr picture = LoadPicture(path, &status);
    if (picture == nullptr) return Fail(status, outStatus);
    status = DataSetRetag(set.get(), picture->GetColorDataType());
    if (status == kStatusOk) status = ChartReadoutFromImage(picture.get(), set.get());
    if (status != kStatusOk) return Fail(status, outStatus);

    DocumentPtr document(new (std::nothrow) THandleTC);
    if (document == nullptr) return Fail(kStatusOutOfMemory, outStatus);
    status = document->SetDataSet(set.release());
    if (status != kStatusOk) return Fail(status, outStatus);
    if (outStatus != nullptr) *outStatus = kStatusOk;
    return document.release();
}

} // namespace

int32_t DocumentImageMaxSize()
{
    return static_cast<int32_t>(PListGetInt(UiMainPrefs(), kPrefImageMaxWidth, kDefaultImageMaxWidth));
}

THandleColor* NewDocumentFromFile(const FileSpec* path, StatusCode* outStatus)
{
    if (path == nullptr) return Fail(kStatusIllegalArgument, outStatus);
    if (SysIsAltKeyDown()) return ReadOutChart(path, outStatus);

    StatusCode status = kStatusOk;
    if (DocumentPtr picture = LoadPicture(path, &status)) {
        if (outStatus != nullptr) *outStatus = kStatusOk;
        NotePictureOpened(picture.get());
        return picture.release();
    }

    int32_t type = kFileTypeUnknown;
    status = FileTypeDetect(path->Path(), &type);
    if (status != kStatusOk) return Fail(status, outStatus);
    if (type != kFileTypeText && type != kFileTypeCxf && type != kFileTypeUnknown)
        return Fail(kStatusFileFormat, outStatus);
    THandleTC* document = THandleTC::OpenFile(path, &status);
    if (document == nullptr) return Fail(status, outStatus);
    if (outStatus != nullptr) *outStatus = kStatusOk;
    NoteDataSetOpened(document);
    return document;
}

std::string ReducedPictureText(int32_t number, const THandleColor* document, const char* path)
{
    const auto* picture = dynamic_cast<const THandlePict*>(document);
    int32_t fileWidth = 0, fileHeight = 0;
    if (picture == nullptr || !picture->GetReducedFrom(&fileWidth, &fileHeight)) return {};
    char text[2048];
    std::snprintf(text, sizeof text, LangGetString(number), PathGetFileName(path), int(picture->GetWidth()),
                  int(picture->GetHeight()), int(fileWidth), int(fileHeight));
    return text;
}

void DocumentLogLine(std::string line)
{
    // Through the log channel, as every other log text goes: the log window
    // shows it, and a run without a user prints it too.
    line += '\n';
    LogWrite(0, line.c_str());
}

namespace {

// A language text about the spectra of the file that a data set document
// does not hold in full (marked gives that file, noted the sampling of its
// spectra), filled with the file name of path and the band count, first and
// last wavelength; empty for any other document.
std::string SpectraText(int32_t number, const THandleColor* document, const char* path,
                        bool (THandleTC::*marked)(FileSpec*) const,
                        bool (*noted)(const ColorDataSet*, MeasurementSpectralSampling*))
{
    const auto* data = dynamic_cast<const THandleTC*>(document);
    MeasurementSpectralSampling sampling;
    if (data == nullptr || !(data->*marked)(nullptr) || !noted(data->GetDataSet(), &sampling)) return {};
    char text[2048];
    std::snprintf(text, sizeof text, LangGetString(number), PathGetFileName(path), int(sampling.count),
                  int(sampling.first), int(sampling.last));
    return text;
}

} // namespace

std::string ReducedSpectraText(int32_t number, const THandleColor* document, const char* path)
{
    return SpectraText(number, document, path, &THandleTC::GetSpectraReducedFrom, DataSetSpectraReducedOnRead);
}

std::string UnreadSpectraText(int32_t number, const THandleColor* document, const char* path)
{
    return SpectraText(number, document, path, &THandleTC::GetSpectraNotReadFrom, DataSetSpectraBesideColors);
}

void NoteDataSetOpened(const THandleColor* document)
{
    const auto* data = dynamic_cast<const THandleTC*>(document);
    if (data == nullptr) return;
    FileSpec path;
    data->GetPath(&path);
    const std::string reduced = ReducedSpectraText(kTextSpectraOpenedReduced, data, path.Path());
    if (!reduced.empty()) DocumentLogLine(reduced);
    const StatusCode notRead = DataSetSpectraNotRead(data->GetDataSet());
    if (notRead == kStatusOk) {
        // Spectra beside the colours, left out only because the document
        // holds the colours.
        const std::string unread = UnreadSpectraText(kTextSpectraBesideNotRead, data, path.Path());
        if (!unread.empty()) DocumentLogLine(unread);
        return;
    }
    char text[4096];
    std::snprintf(text, sizeof text, LangGetString(kTextSpectraNotRead), PathGetFileName(path.Path()),
                  LangGetString(notRead));
    DocumentLogLine(text);
}

void NoteDataSetSaved(const THandleColor* document, const char* path)
{
    const auto* data = dynamic_cast<const THandleTC*>(document);
    if (data == nullptr || path == nullptr) return;
    const std::vector<std::string> changed = DataSetNamesChangedInText(data->GetDataSet());
    if (changed.empty()) return;
    // The names as the set holds them, on the one line of the log.
    std::string names;
    for (const std::string& name : changed) {
        if (!names.empty()) names += "; ";
        for (char c : name) names += c == '\r' || c == '\n' ? ' ' : c;
    }
    DocumentLogLine(
        StrPrintf(LangGetString(kTextNamesSavedChanged), PathGetFileName(path), int(changed.size()), names.c_str()));
}

void NotePictureOpened(const THandleColor* document)
{
    if (document == nullptr) return;
    FileSpec path;
    document->GetPath(&path);
    const std::string line = ReducedPictureText(kTextPictureOpenedReduced, document, path.Path());
    if (!line.empty()) DocumentLogLine(line);
}
