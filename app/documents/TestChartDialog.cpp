// The test-chart window: its commands and their enabling, the bound data
// tools, file drops, the value read-out with its distance, duplicating a
// window and switching to the reference data.
#include "app/documents/TestChartDialog.h"

#include "app/documents/DocumentFromFile.h"
#include "app/documents/FilterRegistry.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/FileTypes.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/System/SysUtils.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Displays/HistogramDisplay.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>

namespace {

// One table serves every test-chart window. As a function-local static it is constructed on first
// use, so a binding made during static initialisation already finds it ready.
std::map<int32_t, TestChartOperation>& Operations()
{
    static std::map<int32_t, TestChartOperation> operations;
    return operations;
}

// The commands whose work other code binds (the data tools).
bool IsBoundCommand(int32_t command)
{
    // DispatchCommand sends these numbers to the bound operations, and IsCommandEnabled checks
    // them for a binding. Through the default of ChangesContentInPlace they also run inside
    // ChangeContent, so a number added here gains that too.
    switch (command) {
    case 1010: case 1113: case 1115: case 1120: case 1121: case 1126: case 1130: case 1131: case 1137:
    case 1138: case 1139: case 1141: case 1502: case 1525:
        return true;
    default:
        return false;
    }
}

// The filter menus' commands; 1449 applies a saved filter without a window.
bool IsFilterCommand(int32_t command)
{
    // 1449 lies inside the range tested next, so it has to be turned away first; otherwise
    // IsCommandEnabled would look for a registered filter constructor for it.
    if (command == 1449) return false;
    return (command >= 1401 && command <= 1452) || command == 1114 || command == 1116 || command == 1127;
}

// The commands that change the shown content in place (the data tools, the
// edit commands, new patches, revert, a saved filter): a failure takes their
// change back whole.
bool ChangesContentInPlace(int32_t command)
{
    switch (command) {
    // 207, 301, 303, 304, 1507 and 1510 have no case in DispatchCommand and go on to the base
    // window; listing them here puts that work inside ChangeContent as well.
    case 207: case 301: case 303: case 304: case 306: case 313: case 1140: case 1449: case 1507: case 1510:
        return true;
    default:
        return IsBoundCommand(command);
    }
}

constexpr int32_t kCmdLogWriteText = 310;

} // namespace

void TestChartBindOperation(int32_t command, TestChartOperation operation)
{
    // Erasing instead of storing null keeps null out of the map, so a null from
    // TestChartGetOperation means exactly that the command is unbound.
    if (operation == nullptr)
        Operations().erase(command);
    else
        Operations()[command] = operation;
}

TestChartOperation TestChartGetOperation(int32_t command)
{
    // The lookup uses find because operator[] would insert an empty entry for each command merely
    // asked about.
    const auto found = Operations().find(command);
    return found == Operations().end() ? nullptr : found->second;
}

double* TTestChartDialog::DistanceReference()
{
    // The initial reference is 100 in the first value and zero in the other nine. The array is
    // shared, so a reference picked in one window changes the distances shown in every other.
    static double reference[kColorValueChannels] = {100};
    return reference;
}

TTestChartDialog::TTestChartDialog() : TVSColorDialog(1) {}

TTestChartDialog::~TTestChartDialog()
{
    // Gives back the holds taken in AddHistogramWindow; the histogram windows themselves are not
    // closed here.
    for (THistogramDisplay* histogram : histograms_) histogram->Release();
}

StatusCode TTestChartDialog::DoCommand(TKelEvent* event, int32_t commandCode)
{
    if (ChangesContentInPlace(commandCode))
        return ChangeContent([&] { return DispatchCommand(event, commandCode); });
    return DispatchCommand(event, commandCode);
}

StatusCode TTestChartDialog::DispatchCommand(TKelEvent* event, int32_t commandCode)
{
    const intptr_t argument = event != nullptr ? event->GetParameter() : 0;
    switch (commandCode) {
    case 43: return RunTestFilter();
    case 44: return TestItem();
    case 208: return Duplicate();
    case 306: return DeleteSelected();
    case 313: return RenameSelected();
    case 400:
        // The marks are matched to the patch count before the base window handles the command.
        FitSelection();
        return TVSColorDialog::DoCommand(event, commandCode);
    case 1110: return UnsupportedCommand();
    case 1140: return SwitchToReference(false);
    // For this command the argument is a pointer to the filter text; without an event it is null.
    case 1449: return ApplySavedFilter(reinterpret_cast<const char*>(argument));
    case 1526: return CopySelection();
    case 1527: return PasteSelection();
    case 1528: return RotateSelection();
    default:
        break;
    }
    if (IsBoundCommand(commandCode)) {
        const TestChartOperation operation = TestChartGetOperation(commandCode);
        // A command with nothing bound reports the same status as UnsupportedCommand instead of
        // falling through to the base window.
        return operation != nullptr ? operation(this, argument) : StatusCode{kStatusNotDefined};
    }
    // 1423 is within the filter range but belongs to the base window, so it is let through to the
    // last line.
    if (IsFilterCommand(commandCode) && commandCode != 1423) return CreateFilter(commandCode, argument);
    return TVSColorDialog::DoCommand(event, commandCode);
}

TestChartState TTestChartDialog::State()
{
    // Without a document the fields keep their defaults, type 0 and false, so commands that need
    // content come out disabled.
    TestChartState state;
    state.filter = GetFilter() != nullptr;
    state.document = document_ != nullptr;
    if (document_ != nullptr) {
        const ColorDataSet* set = document_->GetDataSet();
        state.type = document_->GetColorDataType();
        state.spectral = state.type == kColorSpkt;
        state.mainSet = set != nullptr;
        // The product is taken in 64 bits so that a large picture cannot overflow it. A layout 38
        // wide and 25 high holding 928 patches gives 950, which differs from 928, so it does not
        // count as a full rectangle.
        state.rectangle = int64_t(document_->GetWidth()) * document_->GetHeight() == document_->GetCount();
        state.knownLayout = set != nullptr && DataSetIsKnownLayout(DataSetGetCount(set), DataSetGetRowLength(set)) != 0;
        state.colorimetric = ColorIsColorimetric(state.type) != 0;
        state.reference = document_->GetSecondDataSet() != nullptr;
    }
    state.selected = SelectedCount();
    return state;
}

bool TTestChartDialog::IsCommandEnabled(TKelEvent* event)
{
    // A missing event becomes command 0, which the table does not know, so the base window
    // decides.
    const int32_t command = event != nullptr ? event->GetCommandCode() : 0;
    bool handled = false;
    const bool enabled = TestChartCommandEnabled(command, State(), &handled);
    if (!handled) return TVSColorDialog::IsCommandEnabled(event);
    if (!enabled) return false;
    // Work that is not built yet leaves its command disabled.
    if (IsBoundCommand(command)) return TestChartGetOperation(command) != nullptr;
    // 43 is outside IsFilterCommand but still runs through CreateFilter, so it too needs a
    // registered constructor to be enabled.
    if (IsFilterCommand(command) || command == 43) return FilterRegistryConstructor(command) != nullptr;
    return true;
}

StatusCode TTestChartDialog::OnInitDialog()
{
    const StatusCode status = TVSColorDialog::OnInitDialog();
    AcceptFiles(true);
    return status;
}

StatusCode TTestChartDialog::Close()
{
    // Refused before the base class does anything, so the window stays whole while a rotation is
    // in progress.
    if (rotating_ != 0) return kStatusCancelled;
    return TVSColorDialog::Close();
}

// A window that is rotating its chart refuses to close, so it refuses the quit.
bool TTestChartDialog::AgreeToQuit() { return rotating_ == 0 && TVSColorDialog::AgreeToQuit(); }

StatusCode TTestChartDialog::UnsupportedCommand() { return kStatusNotDefined; }

StatusCode TTestChartDialog::TestItem() { return kStatusOk; }

StatusCode TTestChartDialog::RunTestFilter() { return CreateFilter(43, 0); }

void TTestChartDialog::NoteContentChanged()
{
    TVSColorDialog::NoteContentChanged();
    RefreshInfoWindow();
    // Closed histogram windows are dropped first, so the loop below hands the document to open
    // ones.
    ForgetClosedHistograms();
    for (THistogramDisplay* histogram : histograms_) histogram->SetDocument(document_);
}

void TTestChartDialog::AddHistogramWindow(THistogramDisplay* window)
{
    // Pruning comes before the null test, so a null call still releases closed windows. Duplicates
    // are not filtered: a window added twice is listed twice, with one hold for each entry.
    ForgetClosedHistograms();
    if (window == nullptr) return;
    window->Retain();
    histograms_.push_back(window);
}

void TTestChartDialog::ForgetClosedHistograms()
{
    std::erase_if(histograms_, [](THistogramDisplay* histogram) {
        // The predicate has a side effect: it runs once per entry, so each hold is released
        // exactly when its entry is removed.
        if (DialogIfOpen(histogram) != nullptr) return false;
        histogram->Release();
        return true;
    });
}

std::vector<THistogramDisplay*> TTestChartDialog::HistogramWindows() const
{
    std::vector<THistogramDisplay*> open;
    // Being const, this skips closed windows but leaves their entries and holds for
    // ForgetClosedHistograms.
    for (THistogramDisplay* histogram : histograms_)
        if (DialogIfOpen(histogram) != nullptr) open.push_back(histogram);
    return open;
}

THistogramDisplay* TTestChartDialog::HistogramWindow() const
{
    const std::vector<THistogramDisplay*> open = HistogramWindows();
    return open.empty() ? nullptr : open.back();
}

StatusCode TTestChartDialog::SetDocument(THandleColor* document)
{
    const StatusCode status = TVSColorDialog::SetDocument(document);
    // The marks are fitted after the base call, when the new document's patch count is known, and
    // whatever status that call returned.
    FitSelection();
    return status;
}

StatusCode TTestChartDialog::RunFilter()
{
    const StatusCode status = TVSColorDialog::RunFilter();
    // The marks are cleared once no filter result is on show and the run ended normally or was
    // cancelled. After any other status they stay.
    if (!ShowsFilterResult() && (status == kStatusOk || status == kStatusCancelled)) ClearSelection();
    return status;
}

StatusCode TTestChartDialog::UndoFilter()
{
    const StatusCode status = TVSColorDialog::UndoFilter();
    ClearSelection();
    return status;
}

StatusCode TTestChartDialog::GetPatchValueText(int32_t index, char* text, size_t size)
{
    const StatusCode status = TVSColorDialog::GetPatchValueText(index, text, size);
    if (status != kStatusOk || document_ == nullptr || text == nullptr) return status;
    double values[kColorValueChannels] = {};
    // From here on a failure still returns success: the base text is already complete and merely
    // goes without its distance.
    if (document_->GetColor(index, values) != kStatusOk) return kStatusOk;
    // The clamp keeps the loop within the two arrays, whatever channel count the type reports.
    const int32_t channels = std::min<int32_t>(ColorGetChannelCount(document_->GetColorDataType()), kColorValueChannels);
    const double* reference = DistanceReference();
    double sum = 0;
    // Euclidean distance over the type's channels. With the initial reference, the values 50, 3, 4
    // give the square root of 2500 + 9 + 16, about 50.25.
    for (int32_t c = 0; c < channels; ++c) sum += (values[c] - reference[c]) * (values[c] - reference[c]);
    // A distance beyond the fixed form's range is written as the values are
    // (in exponent form), not as a row of digits wider than the line.
    const double distance = std::sqrt(sum);
    char number[64] = "";
    if (StrFormatReals(1, &distance, "%6.2f", number, sizeof number) != kStatusOk) return kStatusOk;
    const size_t used = std::strlen(text);
    // Appends only if at least one character fits beside the terminator; a longer addition is cut
    // off by snprintf at the end of the buffer.
    if (used + 1 < size) std::snprintf(text + used, size - used, " d=%s", number);
    return kStatusOk;
}

StatusCode TTestChartDialog::EditPatch(bool doubleClick)
{
    StatusCode status = TVSColorDialog::EditPatch(doubleClick);
    if (status != kStatusOk || doubleClick || !UiIsMouseDown() || document_ == nullptr) return status;
    const int32_t index = PatchUnderMouse();
    if (index < 0) return status;
    char text[kDlgTextLimit] = "";
    // Eight bytes are held back so that the "(*)" and the carriage return appended below still
    // fit. The text is built before the Alt branch, so it shows the distance to the previous
    // reference, not to the patch itself.
    GetPatchValueText(index, text, sizeof text - 8);
    if (SysIsAltKeyDown()) {
        double values[kColorValueChannels] = {};
        if (document_->GetColor(index, values) == kStatusOk)
            std::copy(values, values + kColorValueChannels, DistanceReference());
        std::strcat(text, "(*)");
    }
    if (valueItem_ != 0) SetItemText(valueItem_, text);
    std::strcat(text, "\r");
    // The argument points into this function's stack buffer, so it is valid only until the
    // function returns.
    return KelDispatchCommand(nullptr, kCmdLogWriteText, reinterpret_cast<intptr_t>(text));
}

StatusCode TTestChartDialog::HandleDroppedFile(TKelEvent*, const char* path)
{
    if (path == nullptr || path[0] == '\0') return kStatusCancelled;
    if (SysIsKeyDown(kKeyCtrl)) {
        // Device values attached to a measured (spectral or colorimetric)
        // document as its reference data.
        ColorDataSet* set = document_ != nullptr ? document_->GetDataSet() : nullptr;
        const ColorDataType type = document_ != nullptr ? document_->GetColorDataType() : 0;
        // With no measured data to attach to, the drop is ignored without an error.
        if (set == nullptr || (type != kColorSpkt && ColorIsColorimetric(type) == 0)) return kStatusOk;
        ColorDataSet* loaded = nullptr;
        StatusCode status = DataSetLoadAnyFile(path, 0, true, false, &loaded);
        if (status != kStatusOk) return status;
        const ColorDataType loadedType = DataSetGetColorSpace(loaded);
        // The attached set must hold device values, and its count must match so that each measured
        // patch has a counterpart. A refused set still belongs to this function and is freed
        // below.
        if (loadedType == kColorSpkt || ColorIsColorimetric(loadedType) != 0) status = kStatusIllegalColorType;
        else if (DataSetGetCount(loaded) != DataSetGetCount(set)) status = kStatusChartPatchCount;
        if (status != kStatusOk) {
            DataSetFree(loaded);
            return status;
        }
        KeepFilterSource();
        document_->SetSecondDataSet(loaded);
        SetModified(true);
        UpdateFromDocument();
        return kStatusOk;
    }
    int32_t type = kFileTypeUnknown;
    StatusCode status = FileTypeDetect(path, &type);
    if (status != kStatusOk) return status;
    // Profiles are ignored here, before the user is asked about saving.
    if (type == kFileTypeIccProfile) return kStatusOk;
    // The drop replaces the shown document: a modified one is asked about.
    if (AskSaveBeforeClose(this) == 0) return kStatusCancelled;
    FileSpec file;
    status = PathSet(&file, path);
    if (status != kStatusOk) return status;
    // The new document is loaded before the shown one is replaced, so a file that fails to load
    // leaves the window's content as it was.
    THandleColor* document = NewDocumentFromFile(&file, &status);
    // A null document with a good status is turned into a format error, so the caller does not
    // take it for success.
    if (document == nullptr) return status == kStatusOk ? StatusCode{kStatusFileFormat} : status;
    SetDocument(document);
    Rebuild();
    return SetTitle(PathGetFileName(path));
}

StatusCode TTestChartDialog::Duplicate()
{
    if (document_ == nullptr) return kStatusCancelled;
    // The new window gets its own copy of the document; marks, zoom and histogram windows are not
    // carried over. Until SetDocument is called, each failure path has to release the copy.
    THandleColor* copy = document_->Clone();
    if (copy == nullptr) return kStatusOutOfMemory;
    auto* window = new (std::nothrow) TTestChartDialog;
    if (window == nullptr) {
        copy->Release();
        return kStatusOutOfMemory;
    }
    StatusCode status = window->Create(kDlgDeleteWhenClosed, nullptr, 0);
    if (status != kStatusOk) {
        copy->Release();
        window->Release();
        return status;
    }
    window->BringToFront();
    window->SetDocument(copy);
    char title[kDlgTextLimit] = "", next[kDlgTextLimit] = "";
    GetTitle(title, sizeof title);
    // If no numbered name can be formed, the duplicate takes the unchanged title.
    if (PathNextNumberedName(title, next, sizeof next) != kStatusOk) std::snprintf(next, sizeof next, "%s", title);
    return window->SetTitle(next);
}

StatusCode TTestChartDialog::SwitchToReference(bool query)
{
    if (document_ == nullptr || document_->GetDataSet() == nullptr) return kStatusCancelled;
    const ColorDataSet* second = document_->GetSecondDataSet();
    if (second == nullptr) return kStatusCancelled;
    // A query stops here: it tells whether the switch is possible and changes nothing.
    if (query) return kStatusOk;
    // The main set has to be a separate copy, because the reference slot it comes from is emptied
    // below.
    ColorDataSet* copy = DataSetClone(second);
    if (copy == nullptr) return kStatusOutOfMemory;
    StatusCode status = KeepFilterSource();
    if (status != kStatusOk) {
        DataSetFree(copy);
        return status;
    }
    status = document_->SetDataSet(copy);
    // The reference is removed only after the main set has been replaced, so a failure there does
    // not lose it. Afterwards State reports no reference, and 1140 is disabled.
    if (status == kStatusOk) status = document_->SetSecondDataSet(nullptr);
    Rebuild();
    return status;
}
