// The document-window tests' helpers.
#include "DocumentTestSupport.h"

#include "app/AppReceivers.h"
#include "app/documents/DocumentFromFile.h"
#include "app/documents/DocumentFunctions.h"
#include "app/documents/FilterRegistry.h"
#include "app/shell/ProgramServices.h"
#include "filters/FilterDialog.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Files/PathTail.h"
#include "foundation/System/SysUtils.h"
#include "icc/Transforms/IccDataSetTransfer.h"
#include "icc/Profile/IccMeasurementData.h"
#include "imageio/ImageDocumentServices.h"
#include "ui/Controls/SettingsViewer.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

// Stands in for the user in document tests: it opens documents in windows, finds them, clicks in
// them and closes them again. Modal dialogs are answered by a hook that takes its answers from
// static script state shared by all scripts. Windows are found by walking the program's object
// chain, so a closed window still in the chain has to be filtered out. Mouse helpers first set the
// cursor position in the services object and then send the Qt event. The fixtures install what
// documents need after the base set-up and close the windows before the base tear-down.
std::vector<ModalAnswer> ModalScript::answers;
int32_t ModalScript::runs = 0;

namespace {

int32_t AnswerModal(TDialog* dialog)
{
    ++ModalScript::runs;
    // An empty script means the user cancels: item 2 is hit, and a dialog that stays open after
    // that is closed.
    if (ModalScript::answers.empty()) {
        dialog->ItemHit(nullptr, 2);
        if (dialog->IsOpen()) dialog->Close();
        return kStatusCancelled;
    }
    const ModalAnswer answer = ModalScript::answers.front();
    // The answer is copied and removed before it is played, so a second modal dialog opened by the
    // click below takes the next answer, not this one again.
    ModalScript::answers.erase(ModalScript::answers.begin());
    for (const auto& [item, text] : answer.texts) {
        dialog->SetItemText(item, text.c_str());
        dialog->ItemHit(nullptr, item);
    }
    DialogWindow* window = UiDialogWindowOf(dialog->GetWindow());
    QWidget* button = window != nullptr ? window->ItemWidget(answer.press) : nullptr;
    if (button != nullptr) QTest::mouseClick(button, Qt::LeftButton);
    return 0;
}

} // namespace

// Both Alt codes share one flag, and any key other than Ctrl and Alt reads as up, so the real
// keyboard cannot influence a test.
bool DocumentTestServices::IsKeyDown(int frameworkKeyCode)
{
    if (frameworkKeyCode == kKeyCtrl) return ctrl;
    if (frameworkKeyCode == kKeyAlt || frameworkKeyCode == kKeyAlt2) return alt;
    return false;
}

void DocumentTestServices::CursorPosition(int32_t* x, int32_t* y)
{
    if (!ownMouse) return QtPlatformServices::CursorPosition(x, y);
    *x = mouseX;
    *y = mouseY;
}

// Answers and the run count are static, so they are reset here and leftovers of an earlier script
// cannot answer this one. Scripts must end in reverse order of their creation, because each
// restores the hook it found.
ModalScript::ModalScript() : previous_(UiSetRunModalHook(AnswerModal))
{
    answers.clear();
    runs = 0;
}

ModalScript::~ModalScript() { UiSetRunModalHook(previous_); }

std::vector<TTestChartDialog*> OpenChartWindows()
{
    std::vector<TTestChartDialog*> windows;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* window = dynamic_cast<TTestChartDialog*>(object);
        if (window != nullptr && window->IsOpen() && !window->IsMarkedForDeletion()) windows.push_back(window);
    }
    return windows;
}

void CloseAllDocumentWindows()
{
    // Activations still queued must not reach windows after they closed.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* dialog = dynamic_cast<TDialog*>(object);
        // A closed window must stay in the chain during this loop, which steps on from it;
        // KelPurgeObjects comes only afterwards.
        if (dialog == nullptr || !dialog->IsOpen() || dialog->IsMarkedForDeletion()) continue;
        if (auto* window = dynamic_cast<TVSColorDialog*>(dialog)) {
            // The shown document and the filter's source are both marked unmodified, so that
            // closing finds no changes to ask about.
            if (THandleColor* document = window->GetDocument()) document->SetModified(0);
            if (THandleColor* cleared = window->GetFilterSource()) cleared->SetModified(0);
        }
        if (dynamic_cast<TVSColorDialog*>(dialog) != nullptr || dynamic_cast<TKelValuesDialog*>(dialog) != nullptr)
            dialog->Close();
    }
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    KelPurgeObjects();
    // Qt's processEvents does not deliver deferred deletions by itself, so they are sent
    // explicitly; otherwise widgets could live on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Turns each registry row that has a constructor into one entry per menu argument. Command 1417
// gives two entries, with labels ending in "1417/1" and "1417/2"; a command not in the list gives
// one with argument 0.
std::vector<RegistryFilterCommand> RegistryFilterCommands()
{
    // The arguments of the filter commands whose menu items pass one.
    const std::vector<std::pair<int32_t, intptr_t>> argumentsOf = {{1417, 1}, {1417, 2}};
    int32_t count = 0;
    const FilterRegistryRow* rows = FilterRegistryRows(&count);
    std::vector<RegistryFilterCommand> commands;
    for (int32_t r = 0; r < count; ++r) {
        const FilterRegistryRow& row = rows[r];
        if (FilterRegistryConstructor(row.command) == nullptr) continue;
        std::vector<intptr_t> arguments;
        for (const auto& [command, argument] : argumentsOf)
            if (command == row.command) arguments.push_back(argument);
        if (arguments.empty()) arguments.push_back(0);
        for (const intptr_t argument : arguments)
            commands.push_back({row.command, argument,
                                std::string(row.className) + " " + std::to_string(row.command) + "/" +
                                    std::to_string(argument)});
    }
    return commands;
}

// Gives null when the command is disabled or no filter window results, so callers can skip filters
// that do not apply to the document.
TFilterDialog* OpenRegistryFilter(TTestChartDialog* window, const RegistryFilterCommand& filter)
{
    TKelEvent event;
    event.SetCommandCode(static_cast<int16_t>(filter.command));
    if (!window->IsCommandEnabled(&event)) return nullptr;
    KelSendCommandTo(window, static_cast<int16_t>(filter.command), filter.argument);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    TFilterDialog* opened = window->GetFilter();
    if (opened != nullptr && opened->GetWindow() != nullptr) return opened;
    // The caller gets null and could not close this filter, so it is closed here.
    if (opened != nullptr) opened->Close();
    return nullptr;
}

std::string TitleOf(TDialog* dialog)
{
    char title[1024] = "";
    dialog->GetTitle(title, sizeof title);
    return title;
}

// Colours follow from the index, so tests can predict them: patch 8 is named P8 and holds 18, 1,
// -3. The values are the same whatever space is passed.
THandleTC* MakeLabDocument(int32_t count, int32_t rowLength, ColorDataType space)
{
    auto* document = new THandleTC;
    EXPECT_EQ(document->Create(0, rowLength, count, space), kStatusOk);
    for (int32_t i = 0; i < count; ++i) {
        ColorValue value{};
        value.type = space;
        value.values[0] = 10 + i;
        value.values[1] = i % 7;
        value.values[2] = -(i % 5);
        document->SetColor(i, value);
        document->SetPatchName(i, ("P" + std::to_string(i)).c_str());
    }
    document->SetModified(0);
    return document;
}

THandleTC* MakeChartWithDeviceValues()
{
    constexpr int32_t n = 928;
    THandleTC* document = MakeLabDocument(n, 38);
    ColorDataSet* device = DataSetCreate(kColorCMYK, n, 38);
    for (int32_t i = 0; i < n; ++i) {
        ColorValue value{};
        value.type = kColorLab;
        // 37 and 928 have no common factor, so every patch gets its own value from 10 to just
        // under 90, out of order: patch 1 gets about 13.19, patch 26 about 12.93.
        value.values[0] = 10 + ((i * 37) % n) * 80.0 / n;
        value.values[1] = i % 7;
        value.values[2] = -(i % 5);
        document->SetColor(i, value);
        // The first ink repeats the patch's first colour value, which ties each device row to its
        // patch even after reordering.
        const double cmyk[10] = {value.values[0], 0, 0, 0};
        DataSetSetColor(device, i, cmyk);
    }
    document->SetSecondDataSet(device);
    document->SetModified(0);
    return document;
}

// At most 10 channels may be asked for, the size of the buffer.
std::vector<double> ColorOf(THandleColor* document, int32_t index, int32_t channels)
{
    double values[10] = {};
    document->GetColor(index, values);
    return std::vector<double>(values, values + channels);
}

THandlePict* MakeSmallPicture()
{
    auto* picture = new THandlePict;
    EXPECT_EQ(picture->Create(8, 6, 0, kColorRGB), kStatusOk);
    // 8 x 6 pixels make 48; the last one, 47, gets 235, 5, 114.
    for (int32_t i = 0; i < 48; ++i) {
        ColorValue value{};
        value.type = kColorRGB;
        value.values[0] = (i * 5) % 256;
        value.values[1] = (i * 11) % 256;
        value.values[2] = 255 - (i * 3) % 256;
        picture->SetColor(i, value);
    }
    picture->SetModified(0);
    return picture;
}

TTestChartDialog* OpenWindowOn(THandleColor* document, const char* title)
{
    EXPECT_EQ(OpenPatchListWindow(document, title), kStatusOk);
    const std::vector<TTestChartDialog*> windows = OpenChartWindows();
    EXPECT_FALSE(windows.empty());
    // Takes the last window in chain order as the one just opened.
    TTestChartDialog* window = windows.empty() ? nullptr : windows.back();
    if (window != nullptr) {
        GfxPoint size = GfxMakePoint(600, 480);
        window->Resize(size);
        window->Show();
    }
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return window;
}

// A file that gives no document records a test failure and returns null, so callers should check
// the window before using it.
TTestChartDialog* OpenFileInWindow(const std::string& path)
{
    FileSpec spec;
    EXPECT_EQ(PathSet(&spec, path.c_str()), kStatusOk);
    StatusCode status = kStatusOk;
    THandleColor* document = NewDocumentFromFile(&spec, &status);
    EXPECT_EQ(status, kStatusOk) << path;
    return document != nullptr ? OpenWindowOn(document, PathGetFileName(path.c_str())) : nullptr;
}

GfxPoint PatchCentre(TTestChartDialog* window, int32_t index)
{
    GfxRect rect{};
    EXPECT_EQ(window->GetPatchRect(index, &rect), kStatusOk) << index;
    return GfxMakePoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// Code that polls the cursor sees global coordinates, while the Qt events carry local ones; both
// come from the same patch centre. The override stays on until the fixture's tear-down.
void MouseAt(DocumentTestServices& services, TTestChartDialog* window, int32_t index)
{
    const GfxPoint global = window->LocalToGlobal(PatchCentre(window, index));
    services.ownMouse = true;
    services.mouseX = GfxPointH(global);
    services.mouseY = GfxPointV(global);
}

namespace {

QPoint QtPoint(TTestChartDialog* window, int32_t index)
{
    const GfxPoint local = PatchCentre(window, index);
    return QPoint(GfxPointH(local), GfxPointV(local));
}

} // namespace

// The position is set before the event is sent, so a handler that polls the cursor during the
// press already finds it on this patch. A drag is a press, moves and a release, each with its own
// patch index.
void MousePress(DocumentTestServices& services, TTestChartDialog* window, int32_t index)
{
    MouseAt(services, window, index);
    QTest::mousePress(UiWidgetOfHandle(window->GetWindow()), Qt::LeftButton, Qt::NoModifier, QtPoint(window, index));
}

void MouseMove(DocumentTestServices& services, TTestChartDialog* window, int32_t index)
{
    MouseAt(services, window, index);
    QTest::mouseMove(UiWidgetOfHandle(window->GetWindow()), QtPoint(window, index));
}

void MouseRelease(DocumentTestServices& services, TTestChartDialog* window, int32_t index)
{
    MouseAt(services, window, index);
    QTest::mouseRelease(UiWidgetOfHandle(window->GetWindow()), Qt::LeftButton, Qt::NoModifier,
                        QtPoint(window, index));
}

void DocumentFixture::SetUp()
{
    AppFixture::SetUp();
    ImageInstallDocumentImageOps();
    IccInstallDataSetProfileReader();
    DocumentInstallReceivers();
}

void DocumentFixture::TearDown()
{
    // Windows are closed while the application set up by the base fixture still exists.
    CloseAllDocumentWindows();
    services.ownMouse = false;
    services.ownClock = false;
    AppFixture::TearDown();
}

void MenuDocumentFixture::SetUp()
{
    DocumentFixture::SetUp();
    InstallProgramServices();
    BuildMenus();
    // Any modal dialog a menu command runs is cancelled at once instead of blocking the test. A
    // ModalScript inside a test replaces this hook and puts it back when it ends.
    previousModal_ = UiSetRunModalHook([](TDialog*) { return static_cast<int32_t>(kStatusCancelled); });
}

void MenuDocumentFixture::TearDown()
{
    UiSetRunModalHook(previousModal_);
    DocumentFixture::TearDown();
}
