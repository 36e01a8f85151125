// The command-script language: a line-oriented list of words (open, export,
// filter, quit ...), numbered commands (sendcmd), menu items by their text
// (menucmd) and log output (echo). The interpreter only turns words into
// command events for the front window, the application object or the whole
// chain; what a command does belongs to its receiver.
#pragma once
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>

class SpecialFile;

// A token holds at most kCmdScriptTokenSize - 1 bytes and its NUL.
inline constexpr size_t kCmdScriptTokenSize = 1024;
// Scripts that run scripts (also a script that opens itself) stop here.
inline constexpr int32_t kCmdScriptMaxDepth = 16;

// Where a command goes.
enum : int32_t {
    kCmdScriptTargetChain = 0, // the whole object chain
    kCmdScriptTargetFront = 1, // the front window
    kCmdScriptTargetApp = 2,   // the application object
};

// What the argument of a word is.
enum : int32_t {
    kCmdScriptArgNone = 0,
    kCmdScriptArgText = 1,
    kCmdScriptArgInteger = 2,
    kCmdScriptArgPath = 3,
};

struct CmdScriptCommand {
    const char* word;
    int16_t command;
    int32_t target;
    int32_t argument;
};

// Reads the next token into token (kCmdScriptTokenSize bytes, always
// NUL-terminated). complete: the token ended and holds a byte; endOfLine: a
// line end ended it; quoted: it began with a double quote. 0 when a token
// ended (the end of the input also ends a bare token), 20207 at the end of
// the input, 20215 for a token longer than the buffer.
StatusCode CmdScriptNextToken(SpecialFile* stream, bool* complete, bool* endOfLine, bool* quoted, char* token);

// Where the tokenizer stands in its input, so that a failure can name the
// line of its statement: the line of the next byte and the line on which the
// last token began. CR LF is one line end, as are a lone CR and a lone LF.
struct CmdScriptPlace {
    int32_t line = 1;
    int32_t tokenLine = 1;
    bool afterCarriageReturn = false;
};
// CmdScriptNextToken that keeps the place up to date.
StatusCode CmdScriptNextTokenAt(SpecialFile* stream, bool* complete, bool* endOfLine, bool* quoted, char* token,
                                CmdScriptPlace* place);

// The word's row of the command table (exact, case-sensitive); null.
const CmdScriptCommand* CmdScriptFindCommand(const char* word);

// Invokes the first enabled menu item of the object chain whose text (without
// "&", the shortcut text and one trailing "...") is the given text, which may
// itself end in "..."; the item's command status, a failure other than 20002
// shown to the user as the menus show it. A miss is logged on channel 0 and
// answers 20004.
StatusCode CmdScriptMenuCommand(const char* text);

// Runs the statements of the stream up to its end: 0 at the end of the
// input, else the first failure (a command's status, a token that could not
// be read, 20003 for a command sendcmd may not send, 20004 for a command that
// is not enabled or nesting too deep, 20202 for a word that is no command,
// logged first as "Unknown command: <word>"). A menu item that fails or is
// missing does not stop the script: only the failure hook hears of it. The
// failure that stops a script (a cancel aside) is logged on channel 0 as
// "<place>:<line>: <statement>: <alert text>", the place being "Text" or,
// for CmdScriptRunFile, the file's path; a statement that names a
// file (open, export, sendcmd of either) notes its failure with that file
// (UiNoteFileErrorOf), so that the alert names it, not the script. A relative
// path names a file of the script file's folder (ScriptPathOf: a text takes
// the folder of the script file that runs it, or the home folder); 20215 when
// the whole path would be longer than a path may be.
StatusCode CmdScriptRun(SpecialFile* stream);

// Runs a file whose first line is "#KeloScript" or "#!KeloScript"; 20203
// without that line. Its relative paths are taken in its own folder.
StatusCode CmdScriptRunFile(const FileSpec& spec);

// The receiver of the commands a script sends. The default checks that some
// object enables the command (20004 with a log line when none does) and
// dispatches it to the target.
using CmdScriptDispatcher = StatusCode (*)(int32_t target, int16_t command, std::intptr_t parameter);
// Installs a dispatcher (null: the default) and answers the previous one.
CmdScriptDispatcher CmdScriptSetDispatcher(CmdScriptDispatcher dispatcher);

// Told of every statement of a script that failed: a menu item's status or
// its miss (20004), whose script goes on, and the status that ends a script.
// A caller that must know whether a whole run went well (a run without a
// user) installs one; none is installed by default.
using CmdScriptFailureHook = void (*)(StatusCode status);
// Installs the hook (null: none) and answers the previous one.
CmdScriptFailureHook CmdScriptSetFailureHook(CmdScriptFailureHook hook);

// The commands sendcmd may send, those of them whose parameter is a text, and
// those whose text is a file's path (open, export).
bool CmdScriptMaySend(int32_t command);
bool CmdScriptTakesText(int32_t command);
bool CmdScriptTakesPath(int32_t command);
