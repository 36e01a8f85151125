// Shared pieces of the document-window tests: platform services whose Ctrl
// and Alt keys and mouse position the test sets, modal dialogs answered by a
// script, the test-chart windows in the object chain, and small documents.
#pragma once
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/documents/TestChartDialog.h"
#include "colordata/Documents/ColorDocument.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/Windows/UiHooks.h"
#include "ui/qt/QtPlatformServices.h"

#include <functional>
#include <string>
#include <vector>

class TFilterDialog;

// Qt's services with keys, a mouse position and, when it holds one, a clock
// the test holds.
class DocumentTestServices : public QtPlatformServices {
public:
    DocumentTestServices() { PlatformInstall(this); }
    ~DocumentTestServices() override { PlatformInstall(nullptr); }
    bool IsKeyDown(int frameworkKeyCode) override;
    void CursorPosition(int32_t* x, int32_t* y) override;
    uint64_t TickCount() override { return ownClock ? now : QtPlatformServices::TickCount(); }
    bool ctrl = false;
    bool alt = false;
    bool ownMouse = false;
    int32_t mouseX = 0, mouseY = 0;
    bool ownClock = false;
    uint64_t now = 0;
};

// Answers every modal run with the next answer of the script: the texts to
// type into items (item, text) and the item to press. An empty script
// cancels.
struct ModalAnswer {
    std::vector<std::pair<int16_t, std::string>> texts;
    int16_t press = 1;
};
class ModalScript {
public:
    ModalScript();
    ~ModalScript();
    static std::vector<ModalAnswer> answers;
    static int32_t runs;
    // The row/column dialog: columns x rows patches of row length rows.
    static ModalAnswer RowCol(int32_t columns, int32_t rows) { return {{{4, std::to_string(columns)}, {6, std::to_string(rows)}}, 1}; }
    static ModalAnswer Text(const std::string& text) { return {{{4, text}}, 1}; }

private:
    UiRunModalHook previous_;
};

// The lines written to the log window while it lives, which the log
// channels reach as in the program (made after the application object, so
// that it is in its object chain).
class DocumentLogLines : public TKelObject {
public:
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override
    {
        if (commandCode == kCmdLogWriteText) lines.emplace_back(reinterpret_cast<const char*>(event->GetParameter()));
        return kStatusOk;
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& line : lines) all += line;
        return all;
    }
    bool Has(const std::string& part) const { return All().find(part) != std::string::npos; }
    std::vector<std::string> lines;

private:
    LogRoutedToWindow routed_;
};

// The test-chart windows in the object chain that are still open, oldest first.
std::vector<TTestChartDialog*> OpenChartWindows();
// Closes every document window without asking and purges the chain.
void CloseAllDocumentWindows();
std::string TitleOf(TDialog* dialog);

// A Lab document of count patches with row length rowLength: patch i is
// L = 10 + i, a = i % 7, b = -(i % 5), named "P<i>".
THandleTC* MakeLabDocument(int32_t count, int32_t rowLength, ColorDataType space = kColorLab);
// A Lab chart of 928 patches in rows of 38 with CMYK device values whose cyan
// repeats the patch's L*, so that every patch shows whether its device values
// travelled with it. L* is scrambled so that a sort moves patches.
THandleTC* MakeChartWithDeviceValues();
std::vector<double> ColorOf(THandleColor* document, int32_t index, int32_t channels = 3);
// An RGB picture of 8 x 6 pixels of differing colours, marked unchanged.
THandlePict* MakeSmallPicture();

// A window of its own over the document (taken over), open and shown.
TTestChartDialog* OpenWindowOn(THandleColor* document, const char* title = "Test");
// A window over the document the program makes of the file
// (NewDocumentFromFile), titled with the file's name; null when none is made.
TTestChartDialog* OpenFileInWindow(const std::string& path);

// The client point of a patch's centre, and the mouse moved there (screen
// position through the services) with a Qt event of the kind.
GfxPoint PatchCentre(TTestChartDialog* window, int32_t index);
void MouseAt(DocumentTestServices& services, TTestChartDialog* window, int32_t index);
void MousePress(DocumentTestServices& services, TTestChartDialog* window, int32_t index);
void MouseMove(DocumentTestServices& services, TTestChartDialog* window, int32_t index);
void MouseRelease(DocumentTestServices& services, TTestChartDialog* window, int32_t index);

// A filter command of the registry with an argument its menu items pass, and
// its name for traces ("<class> <command>/<argument>").
struct RegistryFilterCommand {
    int32_t command = 0;
    intptr_t argument = 0;
    std::string name;
};
// Every filter command the registry can create, once for each argument its
// menu items pass (0 for those that pass none).
std::vector<RegistryFilterCommand> RegistryFilterCommands();
// The command sent to the window as its menu item sends it, where the window
// enables it: the filter attached with a window of its own; null when the
// command opens none (not for this document, a filter without a window that
// ran once, or an opening cancelled), any filter it left closed again.
TFilterDialog* OpenRegistryFilter(TTestChartDialog* window, const RegistryFilterCommand& filter);

// Fixture: the application object, image operations and profile reader,
// test services; every window closed at the end.
class DocumentFixture : public AppFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    DocumentTestServices services;
    MessageBoxes boxes;
};

// Fixture: a document fixture with the program's services and its menu bar;
// windows that a command runs modally are cancelled, so that no test waits
// for one.
class MenuDocumentFixture : public DocumentFixture {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    UiRunModalHook previousModal_ = nullptr;
};
