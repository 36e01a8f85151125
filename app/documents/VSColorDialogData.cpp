// The colour-document window's document commands: open, save, export and
// revert, the clipboard, new documents, and adding patches and data sets.
// Every change keeps the content from before it as the filter source, so that
// Undo brings it back.
#include "app/documents/VSColorDialog.h"

#include "app/documents/CompareBinding.h"
#include "app/documents/DocumentFromFile.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/FileTypes.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/StatusDetail.h"
#include "imageio/ImageBuffer.h"
#include "ui/Windows/MainObj.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <string>
#include <vector>

namespace {

struct SetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetFree>;

struct DocumentRelease {
    void operator()(THandleColor* document) const
    {
        if (document != nullptr) document->Release();
    }
};
using DocumentPtr = std::unique_ptr<THandleColor, DocumentRelease>;

constexpr const char* kUntitledName = "Untitled";

// Appends the source's patches (values and labels) to the destination; 20704
// when their colour spaces differ.
StatusCode AppendPatches(ColorDataSet* destination, const ColorDataSet* source)
{
    if (DataSetGetColorSpace(destination) != DataSetGetColorSpace(source)) return kStatusIllegalColorType;
    const int32_t count = DataSetGetCount(source);
    StatusCode status = DataSetGrow(destination, count);
    if (status != kStatusOk) return status;
    const int32_t channels = ColorGetChannelCount(DataSetGetColorSpace(source));
    std::vector<double> values(std::max<int32_t>(channels, kColorValueChannels));
    const int32_t rowLength = DataSetGetRowLength(source);
    for (int32_t i = 0; i < count && status == kStatusOk; ++i) {
        status = DataSetGetValues(source, i, values.data());
        if (status == kStatusOk) status = DataSetAddPatchValues(destination, values.data());
        // A patch without a name keeps its layout label, without the blanks
        // that pad it to the layout's width: they are no part of the name,
        // and a text sample ID would keep them.
        char label[256] = "";
        int32_t madeUp = 0;
        DataSetMakePatchLabel(source, count, i, rowLength, label, sizeof label, &madeUp);
        for (size_t end = std::strlen(label); madeUp != 0 && end > 0 && label[end - 1] == ' ';) label[--end] = '\0';
        if (status == kStatusOk) status = DataSetSetPatchName(destination, DataSetGetCount(destination) - 1, label);
    }
    return status;
}

// The reader takes CMYK columns without black for CMY values and black
// alone for grey ones, so patches copied from a chart of CMYK device values
// come back so when none of them has black (or any other ink). For a chart
// of CMYK values they are its own kind with the other inks at zero.
StatusCode CmyOrGreyAsCmyk(ColorDataType source, ColorValue value, ColorDataType destination, double* out)
{
    if (destination != kColorCMYK || out == nullptr) return kStatusIllegalArgument;
    if (source == kColorCMY) {
        for (int c = 0; c < 3; ++c) out[c] = value.values[c];
        out[3] = 0;
    } else if (source == kColorGray) {
        out[0] = out[1] = out[2] = 0;
        out[3] = value.values[0];
    } else {
        return kStatusIllegalArgument;
    }
    return kStatusOk;
}

// The device values as CMYK when the reader made CMY or grey of them
// (CmyOrGreyAsCmyk); null for any other kind.
SetPtr DeviceValuesAsCmyk(const ColorDataSet* values)
{
    const ColorDataType given = DataSetGetColorSpace(values);
    if (given != kColorCMY && given != kColorGray) return nullptr;
    SetPtr widened(DataSetClone(values));
    if (widened == nullptr || DataSetConvertWith(widened.get(), kColorCMYK, CmyOrGreyAsCmyk) != kStatusOk)
        return nullptr;
    return widened;
}

} // namespace

StatusCode TVSColorDialog::OpenDocument()
{
    // Opening replaces the shown document: a modified one is asked about.
    if (AskSaveBeforeClose(this) == 0) return kStatusCancelled;
    DocumentPtr document(new (std::nothrow) THandleTC);
    if (document == nullptr) return kStatusOutOfMemory;
    TSelectDstSrcFileDialog* chooser = OpenDialog();
    StatusCode status = chooser->ChooseOpenFile(GetWindow());
    if (status != kStatusOk) return status;
    FileSpec file;
    status = PathSet(&file, chooser->GetPath());
    if (status == kStatusOk) status = document->Open(&file);
    if (status != kStatusOk) {
        UiNoteFileError(status, chooser->GetPath());
        return status;
    }
    NoteDataSetOpened(document.get());
    SetTitle(PathGetFileName(chooser->GetPath()));
    return SetDocument(document.release());
}

namespace {

// A save starts beside the document's own file; a document without one
// starts in the folder last used.
void StartBesideDocument(TSelectFileBase* chooser, const THandleColor* document)
{
    FileSpec file;
    document->GetPath(&file);
    const std::string path = file.Path();
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) chooser->SetFolder(path.substr(0, slash + 1).c_str());
}

// Whether the document is a data set that lives in a measurement-text file of
// its own, whatever its extension (.dat, .cie, none): a file the program
// opens as text (by its name, or by content of no other format), not a
// profile, CXF file or picture that a data set was only read from.
bool LivesInMeasurementText(const THandleColor* document)
{
    if (dynamic_cast<const THandleTC*>(document) == nullptr) return false;
    FileSpec file;
    document->GetPath(&file);
    if (PathGetFileName(file.Path()) == file.Path()) return false;
    int32_t type = kFileTypeUnknown;
    if (FileTypeDetect(file.Path(), &type) != kStatusOk) return false;
    return type == kFileTypeText || type == kFileTypeUnknown;
}

} // namespace

// ---- pictures

namespace {

// The formats pictures are written in, as the save dialog offers them.
constexpr int32_t kPictureSaveTypes[] = {0, 2};

TSelectSaveAsDialog* PictureSaveDialog()
{
    static TSelectSaveAsDialog* dialog = [] {
        auto* chooser = new TSelectSaveAsDialog;
        chooser->Setup("", LangGetString(kTextSaveAsTitle), 2, kPictureSaveTypes, kPictureSaveTypes[0], nullptr,
                       nullptr, "PictureSaveAs", UiMainPrefs());
        return chooser;
    }();
    dialog->SetPrefs("PictureSaveAs", UiMainPrefs());
    return dialog;
}

// Pictures are written with 8 bits per sample, and the writers refuse any
// other picture with "Function not defined" (20005), which says nothing of
// why: the alert of that refusal and the log say it in words.
void ExplainPictureRefusal(const THandleColor* document, StatusCode status, const char* path)
{
    const ImageBuffer* image = document != nullptr ? document->GetImage() : nullptr;
    if (status != kStatusNotDefined || image == nullptr || image->bitsPerSample == 8 || path == nullptr) return;
    char text[2048];
    std::snprintf(text, sizeof text, LangGetString(kTextPictureSampleBits), PathGetFileName(path),
                  int(image->bitsPerSample));
    UiNoteFileErrorReason(status, path, text);
    DocumentLogLine(text);
}

} // namespace

StatusCode TVSColorDialog::ConfirmPictureSave(const char* path, bool renamed)
{
    const auto* picture = dynamic_cast<const THandlePict*>(document_);
    if (picture == nullptr) return kStatusOk;
    // The name the file dialog asked about is not the one written to.
    if (renamed && FileExists(path)) {
        char question[2048];
        std::snprintf(question, sizeof question, LangGetString(kTextReplaceFile), PathGetFileName(path));
        if (UiMessageBox(question, 3, "", GetWindow(), 0, 4) != kStatusOk) return kStatusCancelled;
    }
    // A reduced picture saved over the file it came from would replace the
    // full picture for good.
    FileSpec original;
    if (!picture->GetReducedFrom(nullptr, nullptr, &original) || !DocumentSameFile(path, original.Path()))
        return kStatusOk;
    const std::string question = ReducedPictureText(kTextPictureReplaceFull, picture, path);
    return UiMessageBox(question.c_str(), 3, "", GetWindow(), 0, 4) == kStatusOk ? StatusCode{kStatusOk}
                                                                                 : StatusCode{kStatusCancelled};
}

StatusCode TVSColorDialog::ConfirmDataSetSave(const char* path)
{
    // Spectra reduced on reading, saved over the file they came from, would
    // replace the file's spectra for good; so would colours saved over the
    // file whose spectra beside them were not read.
    const auto* data = dynamic_cast<const THandleTC*>(document_);
    if (data == nullptr) return kStatusOk;
    FileSpec original;
    std::string question;
    if (data->GetSpectraReducedFrom(&original) && DocumentSameFile(path, original.Path()))
        question = ReducedSpectraText(kTextSpectraReplaceFull, data, path);
    else if (data->GetSpectraNotReadFrom(&original) && DocumentSameFile(path, original.Path()))
        question = UnreadSpectraText(kTextSpectraBesideReplace, data, path);
    if (question.empty()) return kStatusOk;
    return UiMessageBox(question.c_str(), 3, "", GetWindow(), 0, 4) == kStatusOk ? StatusCode{kStatusOk}
                                                                                 : StatusCode{kStatusCancelled};
}

StatusCode TVSColorDialog::ConfirmDeviceValuesLeftOut(const char* path)
{
    // The measurement text holds one group of columns per kind of values:
    // device values of the colours' own kind (a conversion's CMYK beside the
    // CMYK the chart was printed with) would be lost without a word.
    const auto* data = dynamic_cast<const THandleTC*>(document_);
    if (data == nullptr || !DataSetTextLeavesOutDeviceValues(data->GetDataSet(), data->GetSecondDataSet()))
        return kStatusOk;
    char kind[8] = "";
    ColorTagToText(DataSetGetColorSpace(data->GetSecondDataSet()), kind);
    char question[2048];
    std::snprintf(question, sizeof question, LangGetString(kTextDeviceValuesLeftOut), PathGetFileName(path), kind);
    return UiMessageBox(question, 3, "", GetWindow(), 0, 4) == kStatusOk ? StatusCode{kStatusOk}
                                                                         : StatusCode{kStatusCancelled};
}

void TVSColorDialog::NotePictureSaved(const char* path)
{
    const std::string line = ReducedPictureText(kTextPictureSavedReduced, document_, path);
    if (!line.empty()) DocumentLogLine(line);
}

// A picture is saved in the format its type choice names, under a name with
// that format's extension, and a reduced one says so.
StatusCode TVSColorDialog::SavePicture(const char* name, std::string* target)
{
    target->clear();
    TSelectSaveAsDialog* chooser = PictureSaveDialog();
    chooser->SetPath(name);
    StartBesideDocument(chooser, document_);
    StatusCode status = chooser->Choose();
    if (status != kStatusOk) return status;
    std::string& path = *target;
    status = PictureSavePath(chooser->GetPath(), chooser->GetType(), &path);
    if (status != kStatusOk) path = chooser->GetPath();
    if (status == kStatusOk) status = ConfirmPictureSave(path.c_str(), path != chooser->GetPath());
    FileSpec file;
    if (status == kStatusOk) status = PathSet(&file, path);
    if (status == kStatusOk) status = document_->SaveAs(&file);
    if (status == kStatusOk) NotePictureSaved(path.c_str());
    ExplainPictureRefusal(document_, status, path.c_str());
    return status;
}

StatusCode TVSColorDialog::SavePictureAs(std::string* target)
{
    FileSpec pathBefore;
    document_->GetPath(&pathBefore);
    const bool wasModified = document_->IsModified() != 0;
    char title[kDlgTextLimit] = "";
    GetTitle(title, sizeof title);
    return FollowSavedFile(FollowWrite(SavePicture(title, target), pathBefore, wasModified));
}

StatusCode TVSColorDialog::FollowWrite(StatusCode status, const FileSpec& pathBefore, bool wasModified)
{
    SyncModified();
    if (status != kStatusOk || document_ == nullptr || source_ == nullptr) return status;
    // The kept copy of the file written to no longer holds what that file
    // does, unless the content written was the file's own already.
    FileSpec written, kept;
    document_->GetPath(&written);
    source_->GetPath(&kept);
    if (!DocumentSameFile(kept.Path(), written.Path())) return status;
    if (wasModified || !DocumentSameFile(pathBefore.Path(), written.Path())) source_->SetModified(1);
    return status;
}

StatusCode TVSColorDialog::SaveDocument()
{
    if (document_ == nullptr) return kStatusOk;
    // Pictures and data sets alike live in the file saved to from now on.
    std::string target;
    if (document_->GetImage() != nullptr) return SavePictureAs(&target);
    FileSpec pathBefore;
    document_->GetPath(&pathBefore);
    const bool wasModified = document_->IsModified() != 0;
    char title[kDlgTextLimit] = "";
    GetTitle(title, sizeof title);
    TSelectDstSrcFileDialog* chooser = SaveDialog();
    StartBesideDocument(chooser, document_);
    StatusCode status = chooser->ChooseSaveFileAs(title);
    if (status != kStatusOk) return status;
    FileSpec file;
    status = PathSet(&file, chooser->GetPath());
    if (status == kStatusOk) status = ConfirmDataSetSave(chooser->GetPath());
    if (status == kStatusOk) status = ConfirmDeviceValuesLeftOut(chooser->GetPath());
    if (status == kStatusOk) status = document_->SaveAs(&file);
    status = FollowWrite(status, pathBefore, wasModified);
    if (status == kStatusOk) NoteDataSetSaved(document_, chooser->GetPath());
    return FollowSavedFile(status);
}

StatusCode TVSColorDialog::SaveDocumentAs(const char* path)
{
    std::string target;
    return SaveDocumentAs(path, &target);
}

StatusCode TVSColorDialog::SaveDocumentAs(const char* path, std::string* target)
{
    return ExportDocument(path, false, target);
}

StatusCode TVSColorDialog::SaveBeforeClose(std::string* target) { return ExportDocument(nullptr, true, target); }

StatusCode TVSColorDialog::ChooseExport(TSelectSaveAsDialog* chooser, bool asSave)
{
    int32_t kinds[4] = {};
    int32_t count = 4;
    const StatusCode status = document_->GetExportKinds(&count, kinds);
    if (status != kStatusOk) return status;
    if (count < 1) return kStatusNotDefined;
    char title[kDlgTextLimit] = "";
    GetTitle(title, sizeof title);
    // A save comes in the document's own form, measurement text (the first
    // kind), under the name Save as proposes.
    chooser->SetTypeList(std::min<int32_t>(count, 4), kinds, kinds[0], asSave);
    chooser->SetPath(title);
    StartBesideDocument(chooser, document_);
    if (!asSave) return chooser->Choose();
    // The measurement text a data set lives in is written over under its own
    // name: meas.dat stays meas.dat, not a new meas.txt beside the old data.
    return LivesInMeasurementText(document_) ? chooser->ChooseKeepingName() : chooser->ChooseKeepingExtension();
}

StatusCode TVSColorDialog::ExportDocument(const char* path, bool asSave, std::string* target)
{
    TSelectSaveAsDialog* chooser = ExportDialog();
    target->clear();
    if (path != nullptr) {
        *target = path;
    } else {
        if (document_ == nullptr) return kStatusOk;
        // Pictures are written in the picture formats, as Save as writes them.
        if (document_->GetImage() != nullptr) return SavePictureAs(target);
        const StatusCode status = ChooseExport(chooser, asSave);
        if (status != kStatusOk) return status;
        *target = chooser->GetPath();
    }
    if (document_ == nullptr) return kStatusOk;
    const int32_t kind = chooser->GetType();
    // A picture's export is a save in a picture format; a data set's is a
    // save only as measurement text, any other form is a copy beside it.
    const bool copy = document_->GetImage() == nullptr && DocumentExportWritesCopy(kind);
    FileSpec pathBefore;
    document_->GetPath(&pathBefore);
    const bool wasModified = document_->IsModified() != 0;
    FileSpec file;
    StatusCode status = PathSet(&file, *target);
    if (status == kStatusOk) status = ConfirmPictureSave(target->c_str(), false);
    if (status == kStatusOk) status = ConfirmDataSetSave(target->c_str());
    if (status == kStatusOk && !copy) status = ConfirmDeviceValuesLeftOut(target->c_str());
    if (status == kStatusOk) status = document_->ExportAs(kind, &file);
    if (copy) SyncModified();
    else FollowWrite(status, pathBefore, wasModified);
    if (status == kStatusOk) NotePictureSaved(target->c_str());
    if (status == kStatusOk && !copy) NoteDataSetSaved(document_, target->c_str());
    ExplainPictureRefusal(document_, status, target->c_str());
    // Written whole (measurement text, a picture in its own form), the
    // document lives in that file from now on, its mark cleared: the title
    // names it, so that nobody takes the window for the file it came from,
    // whose changes a quit would then not ask about.
    if (!copy) return FollowSavedFile(status);
    return status;
}

// After Save as, or an export that moved the document, it lives in the file
// written, so the title, which Comparing and the window lists show, names it.
// An export that writes a copy in another form leaves the title alone.
StatusCode TVSColorDialog::FollowSavedFile(StatusCode status)
{
    if (status != kStatusOk || document_ == nullptr) return status;
    FileSpec file;
    document_->GetPath(&file);
    if (file.Path()[0] == '\0') return status;
    SetTitle(PathGetFileName(file.Path()));
    // The comparisons list the window by its title.
    DocumentNoteContentChanged(this);
    return status;
}

StatusCode TVSColorDialog::Revert()
{
    if (document_ == nullptr) return kStatusOk;
    StatusCode status = KeepFilterSource();
    if (status != kStatusOk) return status;
    status = document_->Load();
    SyncModified();
    Rebuild();
    return status;
}

StatusCode TVSColorDialog::CopyToClipboard()
{
    if (document_ == nullptr) return kStatusOk;
    return DataSetCopyToClipboard(document_->GetDataSet(), document_->GetSecondDataSet());
}

StatusCode TVSColorDialog::CopyAndClear()
{
    const StatusCode status = CopyToClipboard();
    return status != kStatusOk ? status : ClearDocument();
}

bool TVSColorDialog::ShowsPicture() const
{
    return document_ != nullptr && document_->GetCount() >= 1 && document_->GetDataSet() == nullptr;
}

StatusCode TVSColorDialog::PasteFromClipboard()
{
    ColorDataSet* second = nullptr;
    StatusCode parsed = kStatusOk;
    StatusForgetDetail();
    SetPtr main(DataSetPasteFromClipboard(&second, &parsed));
    SetPtr secondSet(second);
    if (main == nullptr) {
        // Text that is no measurement text pastes nothing, as ever; one that
        // holds a colour that is no colour is refused as a typed one is,
        // naming it.
        const std::string refused = StatusDetailOf(parsed);
        if (refused.empty()) return kStatusCancelled;
        StatusNoteDetail(kStatusMathOutOfRange, refused);
        return kStatusMathOutOfRange;
    }
    // Refused before the picture is kept for Undo, which it would replace.
    if (ShowsPicture()) return kStatusPictureTakesNoPatches;
    const StatusCode status = KeepFilterSource();
    if (status != kStatusOk) return status;
    return InsertDataSets(main.get(), secondSet.get());
}

StatusCode TVSColorDialog::ClearDocument()
{
    const StatusCode status = KeepFilterSource();
    if (status != kStatusOk) return status;
    // An empty view answers 20002, but the content was cleared as asked.
    SetDocument(nullptr);
    return kStatusOk;
}

StatusCode TVSColorDialog::ShowUntitled(ColorDataSet* set, ColorDataSet* second)
{
    SetPtr main(set), secondSet(second);
    DocumentPtr document(new (std::nothrow) THandleTC);
    if (document == nullptr) return kStatusOutOfMemory;
    document->SetDataSet(main.release());
    if (secondSet != nullptr) document->SetSecondDataSet(secondSet.release());
    SetDocument(document.release());
    // New content that no file holds yet.
    SetModified(true);
    Rebuild();
    return SetTitle(kUntitledName);
}

StatusCode TVSColorDialog::NewDocument()
{
    // New Patches is a patch command: a picture's window keeps its picture,
    // which black patches titled "Untitled" would replace (File > New opens
    // patches of their own).
    if (ShowsPicture()) return kStatusPictureTakesNoPatches;
    int32_t count = 0, rowLength = 0;
    StatusCode status = UiSelectRowCol(&count, &rowLength, GetWindow());
    if (status != kStatusOk) return status;
    if (count < 1 || rowLength < 1) return kStatusIllegalArgument;
    // Create refuses a count beyond a set's limit, naming it.
    DocumentPtr document(new (std::nothrow) THandleTC);
    if (document == nullptr) return kStatusOutOfMemory;
    status = document->Create((count + rowLength - 1) / rowLength, rowLength, count, kColorRGB);
    if (status != kStatusOk) return status;
    status = KeepFilterSource();
    if (status != kStatusOk) return status;
    SetDocument(document.release());
    SetModified(true);
    Rebuild();
    return SetTitle(kUntitledName);
}

StatusCode TVSColorDialog::AddRemovePatches(int32_t n)
{
    if (n > 0) {
        const ColorDataType space = document_ != nullptr ? document_->GetColorDataType() : kColorRGB;
        SetPtr set(DataSetCreate(space, n, 0));
        if (set == nullptr) return kStatusOutOfMemory;
        return InsertDataSets(set.get(), nullptr);
    }
    if (n == 0) return kStatusOk;
    ColorDataSet* set = document_ != nullptr ? document_->GetDataSet() : nullptr;
    if (set == nullptr || DataSetGetCount(set) < 1) return kStatusCancelled;
    StatusCode status = KeepFilterSource();
    if (status != kStatusOk) return status;
    // The patches left keep their device values.
    std::vector<int32_t> kept(size_t(std::max<int32_t>(0, DataSetGetCount(set) + n)));
    std::iota(kept.begin(), kept.end(), 0);
    status = DocumentRearrangePatches(document_, kept);
    SetModified(true);
    Rebuild();
    return status;
}

StatusCode TVSColorDialog::InsertDataSets(const ColorDataSet* set, const ColorDataSet* second)
{
    if (set == nullptr) return kStatusCancelled;
    if (document_ == nullptr || document_->GetCount() < 1) {
        SetPtr main(DataSetClone(set));
        SetPtr secondSet(second != nullptr ? DataSetClone(second) : nullptr);
        if (main == nullptr || (second != nullptr && secondSet == nullptr)) return kStatusOutOfMemory;
        return ShowUntitled(main.release(), secondSet.release());
    }
    // Patches pasted or added into a picture would go nowhere: a success
    // that changes nothing lets a script go on as if they were there.
    if (ShowsPicture()) return kStatusPictureTakesNoPatches;
    const ColorDataSet* shownMain = document_->GetDataSet();
    const ColorDataSet* shownSecond = document_->GetSecondDataSet();

    // The result is built on clones, so that a failure leaves the document as
    // it was.
    SetPtr main(DataSetClone(shownMain));
    SetPtr secondSet(shownSecond != nullptr ? DataSetClone(shownSecond) : nullptr);
    if (main == nullptr || (shownSecond != nullptr && secondSet == nullptr)) return kStatusOutOfMemory;
    StatusCode status = DataSetCheckPatchCount(int64_t(DataSetGetCount(shownMain)) + DataSetGetCount(set));
    // The patches added take the set out of a standard chart's form: the
    // device values the chart gave its patches go on as a set of their own.
    ColorDataSet* chartDevice = nullptr;
    if (status == kStatusOk && secondSet == nullptr) status = DocumentChartDeviceValues(document_, &chartDevice);
    if (chartDevice != nullptr) secondSet.reset(chartDevice);
    if (status != kStatusOk) return status;
    // Colours of another kind are refused as such, before anything else.
    if (DataSetGetColorSpace(set) != DataSetGetColorSpace(shownMain)) return kStatusIllegalColorType;
    // Device values come one row per patch, of the kind the document's
    // patches have, or the patches would take another patch's. Patches
    // without them are refused for that reason, in words that say so.
    if (secondSet != nullptr) {
        SetPtr widened;
        if (second != nullptr && DataSetGetColorSpace(secondSet.get()) == kColorCMYK &&
            (widened = DeviceValuesAsCmyk(second)) != nullptr)
            second = widened.get();
        const bool carried = second != nullptr && DataSetGetCount(second) == DataSetGetCount(set) &&
                             DataSetGetColorSpace(second) == DataSetGetColorSpace(secondSet.get());
        if (carried) status = AppendPatches(secondSet.get(), second);
        else if (DocumentHasDeviceValues(document_)) status = kStatusPatchesLackDeviceValues;
        else status = kStatusIllegalColorType;
    }
    const int32_t added = DataSetGetCount(main.get());
    if (status == kStatusOk) status = AppendPatches(main.get(), set);
    // The patches added are colours on the document's scale, as typed ones
    // are (a light's colours pasted among a print's would be none).
    if (status == kStatusOk) status = DataSetCheckColours(main.get(), kStatusMathOutOfRange, added);
    if (status == kStatusOk) DataSetNumberAddedPatches(main.get(), added);
    if (status == kStatusOk) status = DataSetSetAttribute(main.get(), "FORMAT", "");
    // The patches added are a change of their own for Undo.
    if (status == kStatusOk) status = KeepFilterSource();
    if (status != kStatusOk) return status;
    status = document_->SetDataSet(main.release());
    if (status == kStatusOk && secondSet != nullptr) status = document_->SetSecondDataSet(secondSet.release());
    SetModified(true);
    Rebuild();
    return status;
}

StatusCode TVSColorDialog::AddColor(ColorDataType space, const double* values, int32_t count)
{
    if (values == nullptr || count < ColorGetChannelCount(space)) return kStatusIllegalArgument;
    if (document_ != nullptr && document_->GetCount() >= 1) {
        if (ShowsPicture()) return kStatusPictureTakesNoPatches;
        ColorDataSet* set = document_->GetDataSet();
        if (DataSetGetColorSpace(set) != space) return kStatusIllegalColorType;
        // A colour measured on its own has no device values: in a chart
        // whose patches have them (a set of its own, or in a standard chart's
        // form the chart's values its sample number names) it would be a
        // patch without, which no save can write whole.
        // The spot measurement window says so in words of its own.
        if (DocumentHasDeviceValues(document_)) return kStatusIllegalColorType;
        StatusCode status = DataSetCheckPatchCount(int64_t(DataSetGetCount(set)) + 1);
        // The colour added is a change of its own for Undo.
        if (status == kStatusOk) status = KeepFilterSource();
        if (status == kStatusOk) status = DataSetGrow(set, 1);
        if (status == kStatusOk) status = DataSetAddPatchValues(set, values);
        if (status == kStatusOk) DataSetNumberAddedPatches(set, DataSetGetCount(set) - 1);
        SetModified(true);
        Rebuild();
        return status;
    }
    SetPtr set(DataSetCreate(space, 1, 0));
    if (set == nullptr) return kStatusOutOfMemory;
    const StatusCode status = DataSetSetValues(set.get(), 0, values);
    if (status != kStatusOk) return status;
    return ShowUntitled(set.release(), nullptr);
}
