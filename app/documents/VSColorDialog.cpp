// The colour-document window: construction, its commands and their enabling,
// activation, closing with the question about unsaved changes, dropped files,
// and editing a patch's values.
#include "app/documents/VSColorDialog.h"

#include "app/documents/DocumentFromFile.h"

#include "app/KVSMainObj.h"
#include "app/documents/CompareBinding.h"
#include "app/documents/FilterRegistry.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/DataSet/DataSet.h"
#include "filters/Charts/CalibrationFilters.h"
#include "filters/FilterDialog.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Text/StrUtils.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Displays/ColorInfoDialog.h"
#include "ui/Displays/SpectralColorDisplay.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/MainObj.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Set on every document window; what it means is the framework's.
constexpr uint32_t kDocumentWindowFlag = 0x400;
constexpr const char* kPrefAskBeforeClose = "AskBeforeClose";

// The file choices every document window shares.
TSelectDstSrcFileDialog* g_openDialog = nullptr;
TSelectDstSrcFileDialog* g_saveDialog = nullptr;
TSelectSaveAsDialog* g_exportDialog = nullptr;

void SetUpSharedDialogs()
{
    if (g_openDialog != nullptr) return;
    PropertyList* prefs = UiMainPrefs();
    const int32_t exportTypes[] = {5, 32, 0};
    g_openDialog = new TSelectDstSrcFileDialog;
    g_openDialog->Setup("", LangGetString(kTextOpenTitle), 0, -1, nullptr, nullptr, "ColorDialogOpen", prefs);
    g_saveDialog = new TSelectDstSrcFileDialog;
    g_saveDialog->Setup(LangGetString(kTextUntitled), LangGetString(kTextSaveAsTitle), 0, 5, nullptr, nullptr,
                        "ColorDialogOpen", prefs);
    g_exportDialog = new TSelectSaveAsDialog;
    g_exportDialog->Setup("Untitled", LangGetString(kTextSaveAsTitle), 3, exportTypes, 5, nullptr, nullptr,
                          "ColorDialogSaveAs", prefs);
}

} // namespace

TVSColorDialog::TVSColorDialog(int32_t patchEditing) : patchEditing_(patchEditing)
{
    AddFlags(kDocumentWindowFlag);
    // The read-out follows the mouse, and clicks on the grid edit patches.
    SetMouseEvents(true);
    SetUpSharedDialogs();
}

TVSColorDialog::~TVSColorDialog()
{
    if (GetFrontColorDialog() == this) AppSetFrontColorDialog(nullptr);
    // A window that goes without closing first leaves no information window
    // showing it either.
    if (THandleColorInfoDlg* info = ColorInfoFindOpen(); info != nullptr && info->GetShownWindow() == this)
        info->Refresh();
}

// The choices store into the preferences of the application object of the
// moment, never a list that may have gone with an earlier one.
TSelectDstSrcFileDialog* TVSColorDialog::OpenDialog()
{
    SetUpSharedDialogs();
    g_openDialog->SetPrefs("ColorDialogOpen", UiMainPrefs());
    return g_openDialog;
}

TSelectDstSrcFileDialog* TVSColorDialog::SaveDialog()
{
    SetUpSharedDialogs();
    g_saveDialog->SetPrefs("ColorDialogOpen", UiMainPrefs());
    return g_saveDialog;
}

TSelectSaveAsDialog* TVSColorDialog::ExportDialog()
{
    SetUpSharedDialogs();
    g_exportDialog->SetPrefs("ColorDialogSaveAs", UiMainPrefs());
    return g_exportDialog;
}

StatusCode TVSColorDialog::DoCommand(TKelEvent* event, int32_t commandCode)
{
    const intptr_t argument = event != nullptr ? event->GetParameter() : 0;
    switch (commandCode) {
    case 200: return OpenDocument();
    case 205: return SaveDocument();
    case 207: return Revert();
    case 213: return SaveDocumentAs(reinterpret_cast<const char*>(argument));
    case 301: return CopyAndClear();
    case 302: return CopyToClipboard();
    case 303: return PasteFromClipboard();
    case 304: return ClearDocument();
    case 1128: return CompareWithDocument();
    case 1423: return AttachRegisteredFilter(commandCode, argument);
    case 1507: return NewDocument();
    case 1510: return AddRemovePatches(static_cast<int32_t>(argument));
    default: return TVSPIColorDlg::DoCommand(event, commandCode);
    }
}

bool TVSColorDialog::IsCommandEnabled(TKelEvent* event)
{
    const bool hasSet = document_ != nullptr && document_->GetDataSet() != nullptr;
    switch (event != nullptr ? event->GetCommandCode() : 0) {
    case 205:
    case 207:
    case 301:
    case 302:
    case 304:
        return document_ != nullptr;
    case 213:
        return hasSet;
    case 200:
    case 303:
    case 1507:
    case 1510:
        return true;
    case 1128:
        return hasSet && DocumentGetCompareHandler() != nullptr;
    case 1423: {
        if (GetFilter() != nullptr || document_ == nullptr || FilterRegistryConstructor(1423) == nullptr) return false;
        if (!CalibrationCompensationReads(document_)) return false;
        const int32_t w = document_->GetWidth(), h = document_->GetHeight();
        return (w == 26 && h == 20) || (w == 37 && h == 27);
    }
    default:
        return TVSPIColorDlg::IsCommandEnabled(event);
    }
}

StatusCode TVSColorDialog::OnInitDialog()
{
    const StatusCode status = TVSPIColorDlg::OnInitDialog();
    OnResize();
    return status;
}

StatusCode TVSColorDialog::OnActivate(TKelEvent* event)
{
    AppSetFrontColorDialog(this);
    RefreshInfoWindow();
    return TVSPIColorDlg::OnActivate(event);
}

StatusCode TVSColorDialog::OnMouseMove(TKelEvent* event)
{
    const StatusCode status = TVSPIColorDlg::OnMouseMove(event);
    SelectPatchAtMouse();
    return status;
}

StatusCode TVSColorDialog::ItemHit(TKelEvent* event, int16_t item)
{
    const StatusCode status = TVSPIColorDlg::ItemHit(event, item);
    if (status != kStatusOk || item != gridItem_ || gridItem_ == 0) return status;
    return EditPatch(event != nullptr && event->IsDoubleClick());
}

TSpectralColorDisplay* TVSColorDialog::SpectralDisplay() const
{
    return DialogIfOpen(spectral_);
}

void TVSColorDialog::ShowSpectrum(int32_t index)
{
    TSpectralColorDisplay* display = SpectralDisplay();
    if (display == nullptr || document_ == nullptr || document_->GetColorDataType() != kColorSpkt) return;
    double values[kSpectrumBands] = {};
    if (DataSetGetValues(document_->GetDataSet(), index, values) == kStatusOk) display->SetSpectrum(values);
}

StatusCode TVSColorDialog::InvalidatePatch(int32_t index)
{
    const StatusCode status = TVSPIColorDlg::InvalidatePatch(index);
    ShowSpectrum(index);
    return status;
}

StatusCode TVSColorDialog::EditPatch(bool doubleClick)
{
    if (document_ == nullptr) return kStatusOk;
    GfxPoint mouse = 0;
    GfxGetMouse(&mouse);
    const int32_t index = PatchAtPoint(GlobalToLocal(mouse));
    if (index < 0) return kStatusOk;
    const ColorDataType space = document_->GetColorDataType();
    // Spectra are shown, not typed.
    if (space == kColorSpkt) {
        if (doubleClick && SpectralDisplay() == nullptr) {
            auto* display = new (std::nothrow) TSpectralColorDisplay;
            if (display == nullptr) return kStatusOutOfMemory;
            const StatusCode status = display->Create(kDlgDeleteWhenClosed, GetWindow(), 0);
            if (status != kStatusOk) {
                delete display;
                return status;
            }
            spectral_ = display;
            BringToFront();
        }
        ShowSpectrum(index);
        return kStatusOk;
    }
    if (!doubleClick || patchEditing_ == 0) return kStatusOk;

    const int32_t channels = ColorGetChannelCount(space);
    double values[kColorValueChannels] = {};
    StatusCode status = document_->GetColor(index, values);
    if (status != kStatusOk) return status;
    char text[kDlgTextLimit] = "";
    status = StrFormatRealsApart(channels, values, "%7.2f", text, sizeof text);
    if (status != kStatusOk) return status;
    status = UiEnterString(text, GetWindow(), sizeof text);
    if (status != kStatusOk) return status;
    double entered[kColorValueChannels] = {};
    // The one reader of typed numbers: exactly one number a channel.
    if (StrReadTypedReals(text, channels, entered) != channels) return kStatusIllegalArgument;
    // Numbers that are no colour on the document's scale (an overflowed or
    // mistyped value) never reach the patch: it could not be shown or saved.
    // The refusal names them.
    status = DocumentCheckPatchColour(document_, index, space, entered);
    if (status != kStatusOk) return status;
    ColorValue colour{};
    colour.type = space;
    for (int32_t c = 0; c < channels; ++c) colour.values[c] = entered[c];
    // The values typed are a change of their own for Undo.
    status = KeepFilterSource();
    if (status != kStatusOk) return status;
    status = document_->SetColor(index, colour);
    if (status != kStatusOk) return status;
    SetModified(true);
    InvalidatePatch(index);
    // The views that follow the whole content (the histogram, the
    // comparisons) take the typed values as they take a filter's.
    return FollowContentChange();
}

int32_t TVSColorDialog::AskSaveBeforeClose(TDialog* owner)
{
    if (owner == nullptr) owner = this;
    if (discardOnClose_) return 1;
    if (PListGetInt(UiMainPrefs(), kPrefAskBeforeClose, 1) == 0) return 1;
    // A cleared window still holds the content it cleared, for Undo: its
    // changes are lost with the window as well. A filter's preview is no
    // change of the document until its OK: the question is about the content
    // from before the filter, which closing gets back.
    const bool previewing = GetFilter() != nullptr;
    const THandleColor* content = document_ != nullptr && !previewing ? document_ : GetFilterSource();
    if (content == nullptr || content->IsModified() == 0) return 1;
    // With several documents open the question must say which one it means.
    char title[kDlgTextLimit] = {};
    GetTitle(title, sizeof title);
    std::string question = LangGetString(kTextAskSave);
    if (title[0] != '\0') question += std::string("\n\n") + title;
    const StatusCode answer =
        UiMessageBox(question.c_str(), 5, LangGetString(kTextUnsavedDocument), owner->GetWindow(), 0, 1);
    if (answer == kStatusGeneralError) { // No
        // A quit may still be refused by another window: the changes stay
        // until the window really closes.
        if (askingForQuit_) discardOnClose_ = true;
        else SetModified(false);
        return 1;
    }
    if (answer == kStatusCancelled) return 0;
    // What is saved is the content with the changes: a cleared one is shown
    // again first, and a preview ends as its Cancel ends it.
    if (previewing) EndFilter();
    if (document_ == nullptr) UndoFilter();
    std::string target;
    // The save's reason for a refusal reaches the alert through the scope.
    UiFileErrorScope fileErrors;
    const StatusCode status = SaveBeforeClose(&target);
    if (status != kStatusOk && status != kStatusCancelled) UiShowFileError(status, target.c_str(), owner->GetWindow());
    // The window closes only when a file holds all of its content: a copy in
    // another form (a picture, a PDF chart) leaves it open and changed.
    return status == kStatusOk && (document_ == nullptr || document_->IsModified() == 0) ? 1 : 0;
}

bool TVSColorDialog::AgreeToQuit()
{
    // A window that a loop holds refuses to close, so it refuses the quit
    // before asking anything.
    if (IsHeldByLoop()) return false;
    askingForQuit_ = true;
    const int32_t answer = AskSaveBeforeClose(this);
    askingForQuit_ = false;
    return answer != 0;
}

void TVSColorDialog::QuitRefused() { discardOnClose_ = false; }

StatusCode TVSColorDialog::Close()
{
    if (AskSaveBeforeClose(this) == 0) return kStatusCancelled;
    if (GetFrontColorDialog() == this) AppSetFrontColorDialog(nullptr);
    const StatusCode status = TVSPIColorDlg::Close();
    // The information window follows the front document: once this one is
    // gone it shows the window that came to the front, or nothing, and its
    // Set no longer reaches a closed window.
    RefreshInfoWindow();
    // A comparison of this window's document shows it no longer.
    if (!IsOpen()) DocumentNoteContentChanged(this);
    return status;
}

StatusCode TVSColorDialog::HandleDroppedFile(TKelEvent*, const char* path)
{
    if (path == nullptr || path[0] == '\0') return kStatusCancelled;
    if (AskSaveBeforeClose(this) == 0) return kStatusCancelled;
    FileSpec file;
    StatusCode status = PathSet(&file, path);
    if (status != kStatusOk) return status;
    THandleTC* document = THandleTC::OpenFile(&file, &status);
    if (document == nullptr) return status;
    NoteDataSetOpened(document);
    SetDocument(document);
    return SetTitle(PathGetFileName(path));
}

StatusCode TVSColorDialog::GetPatchName(int32_t index, char* text, size_t size)
{
    if (document_ == nullptr || document_->GetDataSet() == nullptr)
        return TVSPIColorDlg::GetPatchName(index, text, size);
    if (text == nullptr || size == 0) return kStatusIllegalArgument;
    char name[256] = "";
    document_->GetPatchName(index, name, sizeof name);
    // The name keeps its column of five; one that fills it stands apart from
    // the index as the values stand apart from each other.
    const char* gap = std::strlen(name) >= 5 ? " " : "";
    std::snprintf(text, size, "%-5s%s(%d)", name, gap, static_cast<int>(index));
    return kStatusOk;
}

StatusCode TVSColorDialog::AttachRegisteredFilter(int32_t command, intptr_t argument)
{
    if (GetFilter() != nullptr) return kStatusCancelled;
    TFilterDialog* filter = nullptr;
    bool runNow = true;
    FilterRegistryCreate(command, argument, &filter, &runNow);
    if (filter == nullptr) return kStatusCancelled;
    // An opened filter belongs to the framework, which releases it once it
    // has closed; one that never opened is still the caller's.
    filter->Retain();
    const StatusCode status = AttachFilter(filter, runNow);
    const bool opened = filter->IsOpen() || filter->IsMarkedForDeletion();
    filter->Release();
    if (!opened) filter->Release();
    return status;
}

StatusCode TVSColorDialog::CompareWithDocument()
{
    const CompareWithDocumentHandler compare = DocumentGetCompareHandler();
    return compare != nullptr ? compare(this) : StatusCode{kStatusNotDefined};
}

StatusCode TVSColorDialog::DetachDocument(bool release)
{
    if (release) return SetDocument(nullptr);
    // The caller takes the document over: the window forgets it.
    document_ = nullptr;
    UpdateFromDocument();
    return kStatusOk;
}

// The document-information window belongs to the colour views and reads the
// front document through the framework's front-window hook: it is told here
// to read it again.
StatusCode TVSColorDialog::RefreshInfoWindow()
{
    if (THandleColorInfoDlg* info = ColorInfoFindOpen()) info->Refresh();
    return kStatusOk;
}

StatusCode TVSColorDialog::UpdateFromDocument()
{
    const StatusCode status = TVSPIColorDlg::UpdateFromDocument();
    NoteContentChanged();
    return status;
}

void TVSColorDialog::NoteContentChanged() { DocumentNoteContentChanged(this); }

StatusCode TVSColorDialog::FollowContentChange()
{
    SyncModified();
    Rebuild();
    return kStatusOk;
}

void TVSColorDialog::Rebuild()
{
    EraseGrid();
    // Lays the grid out for the cells the document has now.
    UpdateFromDocument();
    if (IsOpen()) Invalidate();
}
