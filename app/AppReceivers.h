// The receivers of the shell's commands that other parts of the program
// provide: the document opener, the new document, the tool windows of the
// Special menu, the instrument configuration and the document information.
// Each part installs its receiver at start-up; a menu item whose receiver is
// not installed is not enabled, and a command that reaches a missing receiver
// answers 20005.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

class TDialog;

using AppDocumentOpener = StatusCode (*)(const char* path);
using AppNewDocumentReceiver = StatusCode (*)(int32_t argument);
// Opens (or runs) a tool; its status.
using AppToolReceiver = StatusCode (*)();
// True while any colour-document window exists.
using AppDocumentQuery = bool (*)();

// The tools reached from the menus.
enum class AppTool : int32_t {
    ColorCalculator = 1,
    HandyMeasure = 2,
    UpnCalculator = 3,
    GammaTester = 4,
    ColorDependancy = 5,
    Comparing = 7,
    GraphicWindow = 9,
    FunctionPlotter = 10,
    DotGain = 11,
    Testcharts2Curves = 12,
    GenerateProfile = 13,
    DeviceLinkProfile = 14,
    MonitorSimulator = 16,
    Script = 17,
    InstrumentConfiguration = 100, // Edit item 19
    DocumentInfo = 101,            // command 308
};

void AppSetDocumentOpener(AppDocumentOpener opener);
AppDocumentOpener AppGetDocumentOpener();
void AppSetNewDocumentReceiver(AppNewDocumentReceiver receiver);
AppNewDocumentReceiver AppGetNewDocumentReceiver();
void AppSetToolReceiver(AppTool tool, AppToolReceiver receiver);
AppToolReceiver AppGetToolReceiver(AppTool tool);
void AppSetColorDocumentQuery(AppDocumentQuery query);
bool AppAnyColorDocument();

// Opens a document file through the installed opener; 20005 without one.
StatusCode OpenDocumentFile(const char* path);
// A new untitled document through the installed receiver; 20005 without one.
StatusCode NewUntitledDocument(int32_t argument);
// Runs the tool's receiver; 20005 without one.
StatusCode AppRunTool(AppTool tool);
// Opens a new tool window modeless (command 403 with parameter 1); 21002 for
// null, so that a receiver can pass what it allocated.
StatusCode AppOpenToolWindow(TDialog* dialog);
