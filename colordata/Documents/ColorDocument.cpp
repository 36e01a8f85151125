// The behaviour every colour document shares: path, modified flag, the
// default answers of the operations a class does not support, patch names
// from positions and the copying of colours between documents of different
// grid sizes.
#include "colordata/Documents/ColorDocument.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/DataSetPoints.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "foundation/Resources/Languages.h"

namespace {

// Gives a colour document its default behaviour, in which larger operations are built on small
// virtual ones: the count comes from width and height, a patch name from the position, a reload
// from Load. A subclass that overrides only the small ones therefore gets the rest to match.
// Constructor and destructor keep a shared set of live addresses, which DocumentIsLive consults.
// The colour checks run over the main and the second set, testing quickly first and looking for
// the patch to name only after a refusal.
constexpr int32_t kUntitledMessage = 1103;

} // namespace

namespace {

// Holds bare addresses and owns none of them. The set is built on the first call, so a document
// constructed during another source file's static initialisation finds it ready.
std::unordered_set<const void*>& LiveDocuments()
{
    // Never destroyed, so documents that outlive static destruction can leave.
    static auto* documents = new std::unordered_set<const void*>;
    return *documents;
}

} // namespace

bool DocumentSameFile(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) return false;
    std::error_code error;
    // The error_code overload answers false for a missing file instead of throwing, and the text
    // then decides: with neither file present, "a.txt" and "dir/../a.txt" count as different.
    if (std::filesystem::equivalent(a, b, error)) return true;
    return std::strcmp(a, b) == 0;
}

THandleColor::THandleColor()
{
    PathSet(&path_, LangGetString(kUntitledMessage));
    LiveDocuments().insert(this);
}

// Runs after the subclass destructor, so DocumentIsLive still answers true while the subclass
// frees its data.
THandleColor::~THandleColor() { LiveDocuments().erase(this); }

bool DocumentIsLive(const void* document)
{
    // Only the address is compared and nothing is read through it, so a pointer to a deleted
    // document may be asked about. An address that a later document reuses counts as live again.
    return document != nullptr && LiveDocuments().count(document) != 0;
}

bool DocumentValuesFinite(const THandleColor* document)
{
    return document == nullptr ||
           (DataSetHoldsFiniteValues(document->GetDataSet()) && DataSetHoldsFiniteValues(document->GetSecondDataSet()));
}

bool DocumentValuesPlausible(const THandleColor* document)
{
    return document == nullptr || (DataSetHoldsPlausibleColours(document->GetDataSet()) &&
                                   DataSetHoldsPlausibleColours(document->GetSecondDataSet()));
}

StatusCode DocumentCheckColours(const THandleColor* document)
{
    // Also catches a null document, which the loop below would dereference.
    if (DocumentValuesPlausible(document)) return kStatusOk;
    for (const ColorDataSet* set : {document->GetDataSet(), document->GetSecondDataSet()})
        if (const StatusCode status = DataSetCheckColours(set, kStatusMathOutOfRange); status != kStatusOk)
            return status;
    // Reached when the quick test refused but neither set reported a patch; the refusal stands,
    // without a patch from this loop.
    return kStatusMathOutOfRange;
}

StatusCode DocumentCheckPatchColour(const THandleColor* document, int32_t index, ColorDataType code,
                                    const double* values)
{
    if (document == nullptr) return kStatusOk;
    const ColorDataSet* set = document->GetDataSet();
    if (ColorIsPlausible(code, values, DataSetColorScale(set))) return kStatusOk;
    // The subject needs a label lookup and a new string, so it is built only for a refusal.
    return ColorCheckPlausible(DocumentPatchSubject(document, index), code, values, DataSetColorScale(set));
}

std::string DocumentPatchSubject(const THandleColor* document, int32_t index)
{
    const ColorDataSet* set = document != nullptr ? document->GetDataSet() : nullptr;
    char label[256] = "";
    if (set != nullptr && index >= 0 && index < DataSetGetCount(set)) DataSetGetPatchLabel(set, index, label, sizeof label);
    return ColorPatchSubject(index, label);
}

// The document must come from new, and no pointer to it may be used afterwards.
void THandleColor::Release() { delete this; }

THandleColor* THandleColor::Clone() const { return nullptr; }

StatusCode THandleColor::Create(int32_t, int32_t, int32_t, ColorDataType) { return kStatusNotDefined; }

void* THandleColor::GetData() const { return data_; }

void THandleColor::SetModified(int32_t flag) { modified_ = flag; }

int32_t THandleColor::IsModified() const { return modified_; }

ColorDataType THandleColor::GetColorDataType() const { return 0; }

StatusCode THandleColor::SetColorDataType(ColorDataType colorSpace)
{
    // Asking for the type the document already has succeeds without a change; the virtual getter
    // makes this the subclass's own type.
    return colorSpace == GetColorDataType() ? kStatusOk : kStatusIllegalColorType;
}

int32_t THandleColor::GetCount() const { return GetWidth() * GetHeight(); }

int32_t THandleColor::GetWidth() const { return 0; }

int32_t THandleColor::GetHeight() const { return 0; }

StatusCode THandleColor::GetColor(int32_t, double*) const { return kStatusNotDefined; }

StatusCode THandleColor::SetColor(int32_t, ColorValue) { return kStatusNotDefined; }

StatusCode THandleColor::GetPatchName(int32_t index, char* text, size_t length) const
{
    if (text == nullptr || length == 0) return kStatusIllegalArgument;
    const LayoutPosition position = PositionFromIndex(index);
    // A short buffer truncates the name and still yields success: position 3, 2 gives "(3/2)", but
    // "(3/" when length is 4.
    std::snprintf(text, length, "(%hd/%hd)", position.x, position.y);
    return kStatusOk;
}

// Reports success although the name is dropped, where SetColor and SetSpectrum refuse, so copying
// names to a document that keeps none does not stop the copy.
StatusCode THandleColor::SetPatchName(int32_t, const char*) { return kStatusOk; }

StatusCode THandleColor::GetSpectrum(int32_t, double*) const { return kStatusNotDefined; }

StatusCode THandleColor::SetSpectrum(int32_t, const double*) { return kStatusNotDefined; }

int32_t THandleColor::IndexFromPosition(int32_t, int32_t) const { return 0; }

LayoutPosition THandleColor::PositionFromIndex(int32_t) const { return {0, 0}; }

void THandleColor::GetPath(FileSpec* path) const
{
    if (path != nullptr) *path = path_;
}

void THandleColor::SetPath(const FileSpec* path)
{
    if (path != nullptr) path_ = *path;
}

StatusCode THandleColor::SaveAt(const FileSpec& target)
{
    const FileSpec before = path_;
    SetPath(&target);
    const StatusCode status = Save();
    // Save takes no target, so the path had to change before the call and is put back here on
    // failure.
    if (status != kStatusOk) SetPath(&before);
    return status;
}

StatusCode THandleColor::SetPathAndLoad(const FileSpec* path)
{
    // SetPath ignores null, so a null path loads again from the current one.
    SetPath(path);
    return Load();
}

StatusCode THandleColor::Load() { return kStatusNotDefined; }

StatusCode THandleColor::Open(const FileSpec*) { return kStatusNotDefined; }

StatusCode THandleColor::Reload() { return Load(); }

StatusCode THandleColor::Save() { return kStatusNotDefined; }

StatusCode THandleColor::SaveAs(const FileSpec*) { return kStatusNotDefined; }

StatusCode THandleColor::ExportAs(int32_t, const FileSpec*) { return kStatusNotDefined; }

StatusCode THandleColor::GetExportKinds(int32_t*, int32_t*) { return kStatusNotDefined; }

ColorDataSet* THandleColor::GetDataSet() const { return nullptr; }

StatusCode THandleColor::SetDataSet(ColorDataSet*) { return kStatusNotDefined; }

ColorDataSet* THandleColor::GetSecondDataSet() const { return nullptr; }

StatusCode THandleColor::SetSecondDataSet(ColorDataSet*) { return kStatusNotDefined; }

ImageBuffer* THandleColor::GetImage() const { return nullptr; }

StatusCode THandleColor::SetImage(ImageBuffer*) { return kStatusNotDefined; }

StatusCode THandleColor::SetLoadSize(int32_t, int32_t) { return kStatusNotDefined; }

// Walks the patches of the destination, so each gets one source colour, without averaging, and
// source patches may be skipped or repeated. A failure stops the copy and leaves the patches
// already written.
StatusCode THandleColor::CopyColorsTo(THandleColor* other) const
{
    if (other == nullptr) return kStatusIllegalArgument;
    const int32_t count = other->GetCount();
    if (count <= 0) return kStatusOk;
    const int64_t width = GetWidth();
    const int64_t height = GetHeight();
    const int64_t otherWidth = other->GetWidth();
    const int64_t otherHeight = other->GetHeight();
    // A document with patches but no grid has no positions to scale by.
    if (otherWidth <= 0 || otherHeight <= 0) return kStatusIllegalArgument;
    for (int32_t i = 0; i < count; ++i) {
        const LayoutPosition position = other->PositionFromIndex(i);
        // The 64-bit width keeps the product from overflowing, and multiplying before dividing
        // keeps the fraction. From 6 columns to 3, places 0, 1, 2 read columns 0, 2, 4; from 2 to
        // 4, places 0 to 3 read 0, 0, 1, 1.
        const auto x = int32_t(position.x * width / otherWidth);
        const auto y = int32_t(position.y * height / otherHeight);
        ColorValue colour{};
        // The values carry the source's colour type; whether the destination accepts it is left to
        // its SetColor.
        colour.type = GetColorDataType();
        StatusCode status = GetColor(IndexFromPosition(x, y), colour.values);
        if (status == kStatusOk) status = other->SetColor(i, colour);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode ChooseProfileFile(FileSpec* path)
{
    return DocumentChooseFile(path, kDocFileProfile);
}
