/*
 * Turns two open colour documents, chosen by window title, into tone curves that are drawn or
 * saved. Painting compares the listed titles with the object chain and rebuilds both lists when
 * they differ. A choice is kept only as a title: ReadSelectedDocuments looks it up again and
 * stores the two data set pointers, which enable Doit and feed Export. Export fits and draws the
 * graph itself, and gives the other curve types to a writer function together with a file that
 * takes effect only on commit.
 */
#include "charts/Curves/TC2CurvesDialog.h"

#include "charts/Curves/TC2CurvesWriters.h"
#include "colordata/Curves/CurveSetFit.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Separation/SepSettings.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/AtomicFile.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Objects/ObjectChain.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Displays/CurveObject.h"
#include "ui/Displays/GraphicDialog.h"
#include "ui/Files/FileDialogs.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Item numbers link both ends: OnInitDialog attaches the choosers by them, and ItemHit receives
// them back.
enum : int16_t {
    kItemDoit = 1,
    kItemDevice = 3,
    kItemCIE = 5,
    kItemCurveType = 7,
};

constexpr const char* kNothing = "(nothing)";
// The order must follow kTC2CurvesGraph to kTC2CurvesLinearization, because Export reads the
// selected entry number as the curve type. Entries count from 1, so "Text format" is entry 2,
// which is kTC2CurvesText.
constexpr const char* kCurveTypes[] = {"Graph", "Text format", "PostScript Transfer Functions", "Linearization"};
constexpr const char* kProposedName = "LinearizationData.txt";
constexpr int32_t kTextFileKind = 5;
// Titles as the choosers list them and as windows are looked up by: one
// size for both, so that every listed title finds its window again.
constexpr size_t kTitleSize = kDlgTextLimit;
constexpr int32_t kGraphSteps = 100;

// The titles of the open colour-document windows in chain order.
std::vector<std::string> DocumentTitles()
{
    std::vector<std::string> titles;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* window = dynamic_cast<TBasicColorDlg*>(object);
        if (window == nullptr) continue;
        char title[kTitleSize] = "";
        window->GetTitle(title, sizeof title);
        titles.emplace_back(title);
    }
    // The placeholder keeps the list from being empty, so that selecting entry 1 in
    // RefreshDocumentLists has an entry to select.
    if (titles.empty()) titles.emplace_back(kNothing);
    return titles;
}

// Reads the entries back through a buffer of the same size as DocumentTitles uses, so that the two
// vectors can be compared entry by entry.
std::vector<std::string> ListedTitles(TChooser& chooser)
{
    std::vector<std::string> titles;
    for (int32_t entry = 1; entry <= chooser.Count(); ++entry) {
        char title[kTitleSize] = "";
        chooser.GetItemText(entry, title, sizeof title);
        titles.emplace_back(title);
    }
    return titles;
}

// The data set of the document window whose title the chooser shows.
ColorDataSet* SelectedDataSet(TChooser& chooser)
{
    char title[kTitleSize] = "";
    if (chooser.GetItemText(chooser.GetSelection(), title, sizeof title) != kStatusOk) return nullptr;
    // The lookup covers dialogs of every kind; the cast turns away a match that is no
    // colour-document window, which then counts as a missing document.
    auto* window = dynamic_cast<TBasicColorDlg*>(TTC2CurvesDialog::FindDialogByTitle(title));
    THandleColor* document = window != nullptr ? window->GetDocument() : nullptr;
    return document != nullptr ? document->GetDataSet() : nullptr;
}

using CurvesWriter = StatusCode (*)(FILE*, ColorDataSet*, ColorDataSet*);

// Null stands for a type without a file format. Export handles the graph before it asks here, and
// for any other null it ends without opening a file.
CurvesWriter WriterOf(int32_t curveType)
{
    switch (curveType) {
    case kTC2CurvesText: return TC2CurvesWriteText;
    case kTC2CurvesPostScript: return TC2CurvesWritePostScript;
    case kTC2CurvesLinearization: return TC2CurvesWriteLinearization;
    default: return nullptr;
    }
}

} // namespace

TTC2CurvesDialog::TTC2CurvesDialog()
{
    SetDialogNumber(kTC2CurvesDialog);
    AddFlags(kDlgCloseEnabled);
}

StatusCode TTC2CurvesDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    // The choosers must be attached before RefreshDocumentLists, which reads and fills the two
    // document choosers. The base class's status is held back and returned at the end; it does not
    // stop the setup.
    deviceChooser_.Attach(this, kItemDevice);
    cieChooser_.Attach(this, kItemCIE);
    curveTypeChooser_.Attach(this, kItemCurveType);
    RefreshDocumentLists();
    for (const char* text : kCurveTypes) curveTypeChooser_.AddItem(text);
    curveTypeChooser_.SetSelection(kTC2CurvesGraph);
    return status;
}

StatusCode TTC2CurvesDialog::OnPaint(TKelEvent* event)
{
    const StatusCode status = TDialog::OnPaint(event);
    // Windows opened, closed or renamed since the last painting enter the lists here.
    if (IsOpen()) RefreshDocumentLists();
    return status;
}

void TTC2CurvesDialog::RefreshDocumentLists()
{
    const std::vector<std::string> titles = DocumentTitles();
    // Rebuilding an unchanged list would throw away what the user chose
    // since the last painting.
    if (titles == ListedTitles(deviceChooser_) && titles == ListedTitles(cieChooser_)) return;
    // Both lists are rebuilt even when only one differs, so that they hold the same titles in the
    // same order.
    deviceChooser_.Clear();
    cieChooser_.Clear();
    for (const std::string& title : titles) {
        deviceChooser_.AddItem(title.c_str());
        cieChooser_.AddItem(title.c_str());
    }
    deviceChooser_.SetSelection(1);
    cieChooser_.SetSelection(titles.size() >= 2 ? 2 : 1);
    // New choices that find their documents make Doit usable again, as a
    // choice made by the user does.
    if (ReadSelectedDocuments() == kStatusOk) SetItemEnabled(kItemDoit, true);
}

TDialog* TTC2CurvesDialog::FindDialogByTitle(const char* title)
{
    if (title == nullptr) return nullptr;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* dialog = dynamic_cast<TDialog*>(object);
        if (dialog == nullptr) continue;
        char text[kTitleSize] = "";
        dialog->GetTitle(text, sizeof text);
        // The comparison is exact and case-sensitive, and the first match in chain order ends the
        // search.
        if (std::strcmp(text, title) == 0) return dialog;
    }
    return nullptr;
}

// Both members are assigned even when one lookup fails, so a missing document leaves null and not
// the pointer of an earlier choice. The pointers are only borrowed from the documents, so they are
// to be read anew before use.
StatusCode TTC2CurvesDialog::ReadSelectedDocuments()
{
    deviceSet_ = SelectedDataSet(deviceChooser_);
    cieSet_ = SelectedDataSet(cieChooser_);
    return deviceSet_ != nullptr && cieSet_ != nullptr ? kStatusOk : kStatusIllegalArgument;
}

StatusCode TTC2CurvesDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemDoit:
        return Export();
    case kItemDevice:
    case kItemCIE:
        // The status decides both ways: a choice that finds its document can enable Doit, and a
        // title whose window is gone disables it.
        SetItemEnabled(kItemDoit, ReadSelectedDocuments() == kStatusOk);
        return kStatusOk;
    default:
        return TDialog::ItemHit(event, item);
    }
}

StatusCode TTC2CurvesDialog::Export()
{
    // A window may have closed since the choice was made, so the stored pointers are renewed
    // before anything uses them.
    StatusCode status = ReadSelectedDocuments();
    if (status != kStatusOk) return status;
    const int32_t curveType = curveTypeChooser_.GetSelection();
    if (curveType == kTC2CurvesGraph) {
        auto curves = std::make_unique<CurveSet>();
        status = CurvesFitFromDataSets(deviceSet_, cieSet_, curves.get());
        if (status != kStatusOk) return status;
        // The curve set lives only until this return; the graph keeps the points computed from it,
        // not the set.
        return TC2CurvesDrawGraph(curves.get(), deviceSet_->colorSpace);
    }
    const CurvesWriter writer = WriterOf(curveType);
    if (writer == nullptr) return kStatusOk;
    AtomicFile file;
    char path[kPathBufferSize] = "";
    std::snprintf(path, sizeof path, "%s", kProposedName);
    status = UiCreateFileForWriting(&file, path, nullptr, kTextFileKind, GetWindow(), nullptr);
    // Cancelling is sorted out before the general failure test, because it is a decision of the
    // user and not an error to report.
    if (status == kStatusCancelled) return kStatusOk;
    if (status != kStatusOk) return status;
    status = writer(file.Stream(), deviceSet_, cieSet_);
    // Without a commit the save is abandoned: no new or partial file.
    return status == kStatusOk ? file.Commit() : status;
}

StatusCode TC2CurvesDrawGraph(const CurveSet* curves, ColorDataType space)
{
    // Only the presence of the graph window is checked here; all drawing goes through the curve
    // objects.
    TGraphicDialog* graph = TGraphicDialog::GetInstance();
    if (graph == nullptr) return kStatusOutOfMemory;
    const int16_t channels = ColorGetChannelCount(space);
    TCurveObject* drawn = nullptr;
    for (int16_t k = 0; k < channels; ++k) {
        char buffer[kColorChannelNameSize] = {};
        const char* channel = ColorGetChannelName(space, k, buffer);
        const std::string name = std::string(channel != nullptr ? channel : "") + " Gradation";
        // The name is the key for reuse: a second graph of the same space finds these objects and
        // overwrites their colour and points instead of adding more curves.
        TCurveObject* curve = TCurveObject::FindByName(name.c_str());
        if (curve == nullptr) {
            curve = new (std::nothrow) TCurveObject;
            if (curve == nullptr) return kStatusOutOfMemory;
            curve->SetName(name.c_str());
            if (curve->Register() == kCurveListLimit) {
                // A curve that the full list refused is reachable from nowhere else, so it is
                // deleted here. A registered one stays in the list and must not be.
                delete curve;
                return kStatusOutOfMemory;
            }
        }
        const SepChannelColor colour = GetChannelColor(space, k);
        const GfxColor rgb{colour.red, colour.green, colour.blue};
        curve->SetRGBColor(&rgb);
        const double low = ColorGetChannelMin(space, k);
        const double high = ColorGetChannelMax(space, k);
        // One more than the steps, since d runs from 0 to 100 and both ends of the range get a
        // point.
        curve->SetCount(kGraphSteps + 1);
        for (int32_t d = 0; d <= kGraphSteps; ++d) {
            const double x = low + d * (high - low) / kGraphSteps;
            double y = 0;
            const StatusCode status = CurvesEvaluateInverse(curves, space, k, x, &y);
            if (status != kStatusOk) return status;
            // x stays in channel units while y becomes a fraction of the range. For a channel of 0
            // to 255, step 20 lies at x = 51, and an inverse value of 102 is plotted as 0.4.
            curve->SetPoint(d, x, (y - low) / (high - low));
        }
        drawn = curve;
    }
    // One redraw after all channels are filled serves every curve. A space without channels leaves
    // the pointer null and nothing to redraw.
    if (drawn != nullptr) drawn->RedrawAllPlots();
    return kStatusOk;
}
