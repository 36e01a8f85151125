// Alerts: the message box, the error alert that shows a status code by its
// message text, the idle broadcast that reports its failures, and the online
// help viewer.
#pragma once
#include "foundation/System/StatusCode.h"
#include "ui/Windows/UiTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Remembers the application title (the text is not copied).
void UiSetAppTitle(const char* title);
// The application title; null when none was set.
const char* UiGetAppTitle();
// Shows a message box; 20002 for Cancel, 20001 for No, 0 for any other button.
StatusCode UiMessageBox(const char* text, int32_t kind, const char* caption, UiWindow owner, int32_t ignored,
                        int32_t defaultButton);
// The words a status is shown with: its message text, or the plain text
// beside it where that text is an internal name, shortened to the alert's
// room (UiShortenedAlertText). False, with no words, when the language tables
// hold none, and for a system error.
bool UiStatusWords(StatusCode status, std::string* words);
// An alert shows a status in at most this many bytes.
inline constexpr size_t kUiAlertStatusTextLimit = 255;
// A text too long for its room (limit bytes) cut after its last whole word
// that fits, marked "...", with its last sentence (the advice that ends a
// status text) kept whole where that leaves room for some of the text
// before it. A text that fits comes back as it is.
std::string UiShortenedAlertText(const std::string& text, size_t limit);
// A status as the error alert shows it: its words and "(Error N)", else
// "System error: N" or "Unknown error: N".
std::string UiStatusMessage(StatusCode status);
// Shows a status code's message text; nothing for 0 and 20002. Within a
// UiFileErrorScope, the file noted there with this status is named as by
// UiShowFileError.
StatusCode UiShowError(StatusCode status, UiWindow owner);
// As UiShowError, with the file's path on a line of its own below the text
// when one is given, so that the user knows which file failed. The detail
// noted with the status (StatusNoteDetail: the value refused, and why) stands
// on a line of its own below the text, and is then forgotten. A reason
// noted with this status in the innermost scope is shown in place of the
// status's own text; else the words of UiSaveFailureWords, with the path of
// the file that failed when none is given.
StatusCode UiShowFileError(StatusCode status, const char* path, UiWindow owner);
// Offers an idle event to the object chain and shows a failure.
StatusCode KelBroadcastIdle();
// Opens the help topic of a help number, or a topic text, or the start page.
StatusCode UiShowHelp(int32_t helpNumber, const char* topic, UiWindow owner);

// Stands around one interactive command, so that the alert reporting its
// failure can name the file it was opening: the opening code notes the file
// with its status (UiNoteFileError), the command returns that status
// unchanged (script callers see what they always saw), and UiShowError,
// shown for the same status while the scope stands, adds the path. Scopes
// nest; a note goes to the innermost one.
class UiFileErrorScope {
public:
    UiFileErrorScope();
    ~UiFileErrorScope();
    UiFileErrorScope(const UiFileErrorScope&) = delete;
    UiFileErrorScope& operator=(const UiFileErrorScope&) = delete;

private:
    friend void UiNoteFileErrorReason(StatusCode status, const char* path, const char* reason);
    friend StatusCode UiShowError(StatusCode status, UiWindow owner);
    friend StatusCode UiShowFileError(StatusCode status, const char* path, UiWindow owner);
    friend std::string UiNotedFileError(StatusCode status);
    friend StatusCode UiNoteFileErrorOf(const char* path, const std::function<StatusCode()>& operation);
    UiFileErrorScope* outer_;
    StatusCode status_ = kStatusOk;
    std::string path_;
    std::string reason_;
};

// Notes that opening or saving the file failed with the status; nothing
// outside a scope, for 0 and 20002, or without a path.
void UiNoteFileError(StatusCode status, const char* path);
// The same with the reason in words, where the status's own text is too
// general to say it (a picture refused for its sample size answers "Function
// not defined"): the alert shows the reason in place of that text.
void UiNoteFileErrorReason(StatusCode status, const char* path, const char* reason);
// Why a save failed, in words that name the file and the system's reason
// ("chart.txt could not be written: No space left on device."), when a save
// that the system refused since the outermost scope began is what a failure
// of the status reports about path: a save of path itself, of any file for a
// short write (3004), and of any file when no path is given. Empty when
// there is none.
std::string UiSaveFailureWords(StatusCode status, const char* path);
// The path noted in the innermost scope with this status; empty when none.
std::string UiNotedFileError(StatusCode status);
// Runs an operation on one file (opening it, running it as a script, writing
// to it) and notes its failure: with the file that the operation noted itself
// with the same status when there is one (a script names the file that its
// open or export failed on, not itself), else with this path.
StatusCode UiNoteFileErrorOf(const char* path, const std::function<StatusCode()>& operation);
