// The non-interactive mode of the program, for tests and for developers; it
// is switched by environment settings that users never need:
//   VANTARIS_NONINTERACTIVE=1     message boxes print their text on stderr and
//                                 give VANTARIS_MESSAGEBOX_ANSWER (ok, cancel,
//                                 yes or no; ok by default); file dialogs and
//                                 modal dialogs (text, rows and columns,
//                                 documents) answer 20002; "started" is
//                                 printed on stdout once start-up is done.
//   VANTARIS_MODAL_ANSWER=ok      (with the above) modal dialogs are answered
//                                 with their item 1, OK, as they load.
//   VANTARIS_SAVE_PATH=f          (with the above) save dialogs choose f.
//   VANTARIS_MEASURE_PRESS=3,...  (with the above) the instrument library's
//                                 measurement dialogs get these items pressed
//                                 in turn as they open (e.g. 9 Setup, 3 Start).
//   VANTARIS_TEST_OPENER=1        documents "open" by printing "opened: <path>"
//                                 on stdout (until the document windows exist).
//   VANTARIS_TEST_QUIT_AFTER_MS=n the quit command n ms after start-up.
//   VANTARIS_TEST_STARTUP_MS=n    start-up takes n ms longer (events run).
//   VANTARIS_TEST_LOAD_DATASET=f  after start-up, loads the file as a data set
//                                 and prints "dataset: <status> <patches>", so
//                                 a test sees the running program's services.
//   VANTARIS_TEST_TABLE_ENGINE=f  after start-up, builds a precalculated
//                                 transform with the table engine from the
//                                 property-list text f (keys in
//                                 TableEngineRun.h), writes its input's device
//                                 set through it and prints
//                                 "tableengine: <status>".
//   VANTARIS_TEST_HEADLESS=1      the run ends with the command line: a failed
//                                 one exits 1 after printing "status N: text"
//                                 on stderr. A command script on it fails when
//                                 any of its statements failed, also one after
//                                 which it went on: a menu item not found or
//                                 not enabled (20004) or the item's own status
//                                 (20002, a cancel, included). N is then the
//                                 status that ended the script, else that of
//                                 its first failed statement, printed once the
//                                 script has run to its end. A successful run
//                                 is followed by the quit command (asking
//                                 windows as usual) and exits 0, also when a
//                                 command script on the command line quit by
//                                 itself. The log window's texts are also
//                                 printed on stderr after "log: ". The run
//                                 is one of its own beside a running program:
//                                 it neither hands its command line over nor
//                                 takes one handed over.
//   VANTARIS_TEST_COMPONENTS=1    after start-up, prints "component: <name>"
//                                 for every registered component, then
//                                 "filter: <class>" for every filter class
//                                 whose constructor is bound.
// The instrument library gives its own prompts, file dialogs and modal
// dialogs the same answers (ui/Windows/NonInteractive.h); its measurement
// dialogs still run, and end by themselves after the last patch.
// VANTARIS_INSTANCE (see SingleInstance.h) names or switches off the
// single-instance socket.
#pragma once
#include "foundation/System/StatusCode.h"

#include <string>

// Installs the hooks of the non-interactive mode when it is asked for.
void TestModeInstall();
// The checks of the running program asked for after start-up.
void TestModeAfterStartup();
// Whether the run ends with the command line (VANTARIS_TEST_HEADLESS).
bool TestModeEndsWithCommandLine();
// The first failed statement of a command script in a headless run; 0 when
// none failed (or the run is not headless).
StatusCode TestModeScriptFailure();
// Prints "status N: text" on stderr for a failed status; the text says why
// a save of the file that failed (or of any file, as UiSaveFailureWords
// finds it) was refused by the system, else what an alert says of the status.
void TestModeReportStatus(StatusCode status, const std::string& file = {});
// Milliseconds of the named setting; 0 when unset.
int TestModeMilliseconds(const char* name);
