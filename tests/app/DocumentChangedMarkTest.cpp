// Whether a document window still knows that its content holds unsaved
// changes after the window swapped in another copy of it: a filter dialog
// cancelled (its button, Escape, its close box), Undo and Redo, New Patches,
// Clear, and Save As followed by Undo. Closing must ask whenever the content
// shown is not what was last opened or saved.
#include "DocumentTestSupport.h"

#include "app/documents/DocumentFromFile.h"
#include "app/documents/FilterBindings.h"
#include "app/documents/FilterRegistry.h"
#include "filters/FilterDialog.h"
#include "filters/GenericFilterDialog.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "support/TempFolder.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/UiHooks.h"
#include "ui/qt/WindowRegistry.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace changed_mark {

constexpr const char* kAskSave = "Do you wish to save changes before closing?";

void ProcessEvents()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

StatusCode Send(TKelObject* window, int32_t command, intptr_t argument = 0)
{
    return KelSendCommandTo(window, static_cast<int16_t>(command), argument);
}

bool Enabled(TKelObject* window, int32_t command)
{
    TKelEvent event;
    event.SetCommandCode(static_cast<int16_t>(command));
    return window->IsCommandEnabled(&event);
}

// Every value of every patch (every pixel of a picture).
std::vector<double> Content(THandleColor* document)
{
    std::vector<double> all;
    if (document == nullptr) return all;
    for (int32_t i = 0; i < document->GetCount(); ++i) {
        double values[10] = {};
        document->GetColor(i, values);
        all.insert(all.end(), values, values + 10);
    }
    all.push_back(document->GetColorDataType());
    return all;
}

// Whether closing the window asks about unsaved changes; the question is
// answered Cancel, so the window stays open.
bool CloseAsks(TVSColorDialog* window)
{
    MessageBoxes::shown.clear();
    MessageBoxes::answer = UiButton::Cancel;
    const StatusCode status = Send(window, 404);
    bool asked = false;
    for (const UiMessageBoxRequest& box : MessageBoxes::shown) asked |= box.text.rfind(kAskSave, 0) == 0;
    EXPECT_EQ(asked, status == kStatusCancelled);
    EXPECT_EQ(asked, window->IsOpen());
    return asked;
}

// Whether closing would ask, without closing.
bool WouldAsk(TVSColorDialog* window)
{
    MessageBoxes::shown.clear();
    MessageBoxes::answer = UiButton::Cancel;
    const int32_t mayClose = window->AskSaveBeforeClose(nullptr);
    bool asked = false;
    for (const UiMessageBoxRequest& box : MessageBoxes::shown) asked |= box.text.rfind(kAskSave, 0) == 0;
    EXPECT_EQ(asked, mayClose == 0);
    return asked;
}

// File dialogs that filters open are cancelled; the save dialog writes to
// the path the test sets.
struct FileChoice {
    FileChoice() : previous(UiSetFileDialogHook(Answer)) { path.clear(); }
    ~FileChoice() { UiSetFileDialogHook(previous); }
    static bool Answer(const UiFileDialogRequest&, UiFileDialogAnswer* answer)
    {
        if (path.empty()) return false;
        answer->path = path;
        answer->filterIndex = 0;
        return true;
    }
    static inline std::string path;
    UiFileDialogHook previous;
};

// The user's own change: one patch edited.
void EditOnePatch(TVSColorDialog* window)
{
    THandleColor* document = window->GetDocument();
    double values[10] = {};
    document->GetColor(1, values);
    ColorValue value{};
    value.type = document->GetColorDataType();
    for (int c = 0; c < 10; ++c) value.values[c] = values[c];
    value.values[0] = value.values[0] > 50 ? value.values[0] - 20 : value.values[0] + 20;
    ASSERT_EQ(document->SetColor(1, value), kStatusOk);
    window->SetModified(true);
}

class DocumentChangedMark : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallFilterBindings();
    }
    ModalScript modals; // modal dialogs that filters open are cancelled
    FileChoice files;
    TempFolder folder;
};

// How a filter dialog is cancelled.
enum class Dismiss { CancelButton, Escape, CloseBox };

void DismissFilter(TFilterDialog* filter, Dismiss how)
{
    QWidget* widget = UiWidgetOfHandle(filter->GetWindow());
    ASSERT_NE(widget, nullptr);
    switch (how) {
    case Dismiss::CancelButton: filter->ItemHit(nullptr, 2); break;
    case Dismiss::Escape: QTest::keyClick(widget, Qt::Key_Escape); break;
    case Dismiss::CloseBox: widget->close(); break;
    }
    ProcessEvents();
}

class DocumentChangedMarkCancel : public DocumentChangedMark, public ::testing::WithParamInterface<Dismiss> {};

// Every filter the registry binds that opens a dialog, on a changed picture
// and on a changed data set, previewed where the filter previews, then
// cancelled: the content from before the dialog, still marked changed, and
// closing the window asks.
TEST_P(DocumentChangedMarkCancel, KeepsTheContentAndItsMark)
{
    struct Document {
        const char* name;
        THandleColor* (*make)();
    };
    const Document documents[] = {
        {"picture", [] { return static_cast<THandleColor*>(MakeSmallPicture()); }},
        {"data set", [] { return static_cast<THandleColor*>(MakeLabDocument(20, 5)); }},
    };
    std::vector<std::string> covered;
    for (const Document& kind : documents) {
        for (const RegistryFilterCommand& command : RegistryFilterCommands()) {
            const std::string what = std::string(kind.name) + ", " + command.name;
            SCOPED_TRACE(what);
            TTestChartDialog* window = OpenWindowOn(kind.make(), kind.name);
            ASSERT_NE(window, nullptr);
            EditOnePatch(window);
            const std::vector<double> before = Content(window->GetDocument());
            TFilterDialog* filter = OpenRegistryFilter(window, command);
            if (filter == nullptr) {
                CloseAllDocumentWindows();
                continue;
            }
            // The preview, where the filter waits for "Enable".
            auto* generic = dynamic_cast<TCGenericFilterDialog*>(filter);
            if (generic != nullptr && !generic->IsEnabled()) generic->ItemHit(nullptr, 4);
            ProcessEvents();
            DismissFilter(filter, GetParam());
            EXPECT_EQ(window->GetFilter(), nullptr);
            ASSERT_NE(window->GetDocument(), nullptr);
            EXPECT_EQ(Content(window->GetDocument()), before);
            EXPECT_EQ(window->GetDocument()->IsModified(), 1);
            EXPECT_TRUE(CloseAsks(window));
            CloseAllDocumentWindows();
            covered.push_back(what);
        }
    }
    // The table reaches the dialogs the faults were seen with.
    for (const char* seen : {"picture, TChangeTypePI 1417/2", "data set, TCGamutMapDialog 1406/0",
                             "data set, TCalcPI 1414/0"})
        EXPECT_NE(std::find(covered.begin(), covered.end(), seen), covered.end()) << seen;
}

INSTANTIATE_TEST_SUITE_P(Ways, DocumentChangedMarkCancel,
                         ::testing::Values(Dismiss::CancelButton, Dismiss::Escape, Dismiss::CloseBox),
                         [](const ::testing::TestParamInfo<Dismiss>& info) {
                             switch (info.param) {
                             case Dismiss::CancelButton: return std::string("CancelButton");
                             case Dismiss::Escape: return std::string("Escape");
                             case Dismiss::CloseBox: return std::string("CloseBox");
                             }
                             return std::string();
                         });

// ---- sequences of changes, undo and saving ------------------------------------

// Whether the document's content is other than what its file holds; a
// document that was never saved always is.
bool DiffersFromFile(THandleColor* document)
{
    FileSpec path;
    document->GetPath(&path);
    if (!std::filesystem::is_regular_file(path.Path())) return true;
    StatusCode status = kStatusOk;
    THandleColor* onDisk = NewDocumentFromFile(&path, &status);
    if (onDisk == nullptr) return true;
    const std::vector<double> file = Content(onDisk), shown = Content(document);
    onDisk->Release();
    if (file.size() != shown.size()) return true;
    for (size_t i = 0; i < file.size(); ++i)
        if (std::fabs(file[i] - shown[i]) > 1e-3) return true;
    return false;
}

// The title a document's window should show: its file's name, or "Untitled".
std::string ExpectedTitle(THandleColor* document)
{
    FileSpec path;
    document->GetPath(&path);
    if (!std::filesystem::is_regular_file(path.Path())) return "Untitled";
    return PathGetFileName(path.Path());
}

enum class Step { Formula, ModeXYZ, Undo, NewPatches, StandardChart, SaveOver, SaveElsewhere, Clear };

const char* StepName(Step step)
{
    switch (step) {
    case Step::Formula: return "UPN Calculation, OK";
    case Step::ModeXYZ: return "Mode XYZ";
    case Step::Undo: return "Undo";
    case Step::NewPatches: return "New Patches";
    case Step::StandardChart: return "Testchart Standard";
    case Step::SaveOver: return "Save As over the file";
    case Step::SaveElsewhere: return "Save As another file";
    case Step::Clear: return "Clear";
    }
    return "";
}

class DocumentChangedMarkSequences : public DocumentChangedMark {
protected:
    // A window over a data set or a picture opened from a file of its own.
    TTestChartDialog* OpenFromFile(bool picture)
    {
        THandleColor* made = picture ? static_cast<THandleColor*>(MakeSmallPicture()) : MakeLabDocument(20, 5);
        const std::string path = folder.File(picture ? "picture.tif" : "chart.txt");
        FileSpec file;
        EXPECT_EQ(PathSet(&file, path), kStatusOk);
        EXPECT_EQ(made->SaveAs(&file), kStatusOk);
        made->Release();
        THandleColor* document = NewDocumentFromFile(&file);
        EXPECT_NE(document, nullptr);
        return document != nullptr ? OpenWindowOn(document, PathGetFileName(path.c_str())) : nullptr;
    }
    // Carries the step out; false (with the failure noted) when it could not.
    bool Do(TTestChartDialog* window, Step step)
    {
        StatusCode status = kStatusOk;
        switch (step) {
        case Step::Formula: {
            status = Send(window, 1414);
            TFilterDialog* filter = window->GetFilter();
            if (status != kStatusOk || filter == nullptr) break;
            // The first channel halved.
            const char letter = ColorGetChannelLetter(window->GetDocument()->GetColorDataType(), 0);
            filter->SetItemText(15, (std::string(1, letter) + " 2 /").c_str());
            status = filter->ItemHit(nullptr, 1);
            ProcessEvents();
            EXPECT_EQ(window->GetFilter(), nullptr);
            break;
        }
        case Step::ModeXYZ: status = Send(window, 1116, kColorXYZ); break;
        case Step::Undo:
            EXPECT_TRUE(Enabled(window, cmdEditUndo));
            status = Enabled(window, cmdEditUndo) ? Send(window, cmdEditUndo) : StatusCode{kStatusCancelled};
            break;
        case Step::NewPatches:
            ModalScript::answers = {ModalScript::RowCol(5, 2)};
            status = Send(window, 1507);
            break;
        case Step::StandardChart: status = Send(window, 1419, 0); break;
        case Step::SaveOver:
        case Step::SaveElsewhere: {
            FileSpec path;
            window->GetDocument()->GetPath(&path);
            FileChoice::path = path.Path();
            if (step == Step::SaveElsewhere) FileChoice::path.insert(FileChoice::path.rfind('.'), "-2");
            status = Send(window, 205);
            FileChoice::path.clear();
            break;
        }
        case Step::Clear: status = Send(window, 304); break;
        }
        ProcessEvents();
        EXPECT_EQ(status, kStatusOk);
        return status == kStatusOk;
    }
};

TEST_F(DocumentChangedMarkSequences, TheMarkSaysWhetherTheContentIsWhatItsFileHolds)
{
    using S = Step;
    // asks: per step, whether closing asks afterwards ('1') or not ('0'):
    // whether the content shown (or cleared) is other than its file's.
    struct Sequence {
        const char* name;
        bool picture;
        std::vector<Step> steps;
        std::string asks;
    };
    const Sequence sequences[] = {
        {"data set: filter, undo, redo", false, {S::Formula, S::Undo, S::Undo}, "101"},
        {"picture: filter, undo, redo", true, {S::Formula, S::Undo, S::Undo}, "101"},
        {"new chart: standard layout, filter, undo, redo", false,
         {S::NewPatches, S::StandardChart, S::Formula, S::Undo, S::Undo}, "11111"},
        {"mode, filter, undo", false, {S::ModeXYZ, S::Formula, S::Undo}, "111"},
        {"filter, mode, undo", false, {S::Formula, S::ModeXYZ, S::Undo}, "111"},
        {"data set: filter, save over the file, undo, redo", false, {S::Formula, S::SaveOver, S::Undo, S::Undo},
         "1010"},
        {"picture: filter, save over the file, undo, redo", true, {S::Formula, S::SaveOver, S::Undo, S::Undo},
         "1010"},
        {"filter, save as another file, undo, redo", false, {S::Formula, S::SaveElsewhere, S::Undo, S::Undo},
         "1000"},
        {"filter, new patches, undo", false, {S::Formula, S::NewPatches, S::Undo}, "111"},
        {"filter, clear, undo", false, {S::Formula, S::Clear, S::Undo}, "111"},
        {"picture: clear, undo", true, {S::Clear, S::Undo}, "00"},
    };
    for (const Sequence& sequence : sequences) {
        ASSERT_EQ(sequence.steps.size(), sequence.asks.size()) << sequence.name;
        TTestChartDialog* window = OpenFromFile(sequence.picture);
        ASSERT_NE(window, nullptr);
        std::string done = sequence.name;
        std::vector<double> cleared;
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step step = sequence.steps[i];
            const bool asks = sequence.asks[i] == '1';
            done += std::string(" | ") + StepName(step);
            SCOPED_TRACE(done);
            if (step == Step::Clear) cleared = Content(window->GetDocument());
            if (!Do(window, step)) break;
            THandleColor* document = window->GetDocument();
            if (document == nullptr) {
                // Cleared: Undo brings the content back, and closing asks
                // when that content held changes.
                EXPECT_TRUE(Enabled(window, cmdEditUndo));
                EXPECT_EQ(WouldAsk(window), asks);
                continue;
            }
            if (step == Step::Undo && !cleared.empty()) {
                EXPECT_EQ(Content(document), cleared);
            }
            cleared.clear();
            EXPECT_EQ(DiffersFromFile(document), asks);
            EXPECT_EQ(document->IsModified() != 0, asks);
            EXPECT_EQ(TitleOf(window), ExpectedTitle(document));
            EXPECT_EQ(WouldAsk(window), asks);
        }
        CloseAllDocumentWindows();
    }
}

// The changes of a cleared window are what closing it asks about: Yes
// saves them (the cleared content), No lets them go with the window.
TEST_F(DocumentChangedMarkSequences, ClosingAClearedWindowOffersToSaveWhatItCleared)
{
    for (const UiButton answer : {UiButton::Yes, UiButton::No}) {
        TTestChartDialog* window = OpenFromFile(false);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Do(window, Step::Formula));
        const std::vector<double> changed = Content(window->GetDocument());
        ASSERT_TRUE(Do(window, Step::Clear));
        const std::string saved = folder.File("cleared.txt");
        FileChoice::path = saved;
        MessageBoxes::shown.clear();
        MessageBoxes::answer = answer;
        EXPECT_EQ(Send(window, 404), kStatusOk);
        FileChoice::path.clear();
        ASSERT_EQ(MessageBoxes::shown.size(), 1u);
        EXPECT_EQ(MessageBoxes::shown[0].text.rfind(kAskSave, 0), 0u);
        EXPECT_FALSE(window->IsOpen());
        EXPECT_EQ(std::filesystem::exists(saved), answer == UiButton::Yes);
        if (answer == UiButton::Yes) {
            FileSpec path;
            ASSERT_EQ(PathSet(&path, saved), kStatusOk);
            THandleColor* written = NewDocumentFromFile(&path);
            ASSERT_NE(written, nullptr);
            EXPECT_EQ(Content(written), changed);
            written->Release();
            std::filesystem::remove(saved);
        }
        CloseAllDocumentWindows();
    }
}

} // namespace changed_mark
