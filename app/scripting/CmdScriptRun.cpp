// The interpreter of command scripts: statements of a word and its
// arguments, turned into command events; and the run of a script file
// after its signature line.
#include "app/scripting/CmdScript.h"

#include "app/KVSMenus.h"
#include "app/scripting/ScriptPaths.h"
#include "app/scripting/ScriptRuns.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/System/LogChannels.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Streams/Streams.h"
#include "ui/Dialogs/Alerts.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kStreamBuffer = 4096;
// The signature line is read into this many bytes (its NUL included).
constexpr uint32_t kSignatureBuffer = 99;
// The place of a text's statements in the log, as Lua names a text.
constexpr const char* kTextName = "Text";

// How many scripts are running inside one another.
int32_t g_depth = 0;

StatusCode DispatchEnabled(int32_t target, int16_t command, std::intptr_t parameter)
{
    const void* object = KVSCommandTarget(target);
    // A command reaches its handler only where a menu item would be enabled,
    // so a script cannot run it outside its preconditions.
    TKelEvent event;
    event.InitCommand(object, command, parameter);
    if (!KelIsEventEnabled(&event)) {
        LogPrintf(0, "Command not enabled: %d\n", static_cast<int>(command));
        return kStatusMiscError;
    }
    return KelDispatchCommand(object, command, parameter);
}

CmdScriptDispatcher g_dispatch = DispatchEnabled;
CmdScriptFailureHook g_failureHook = nullptr;

StatusCode NoteFailure(StatusCode status)
{
    if (status != kStatusOk && g_failureHook != nullptr) g_failureHook(status);
    return status;
}

class DepthScope {
public:
    DepthScope() { ++g_depth; }
    ~DepthScope() { --g_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

bool TooDeep(const char* name)
{
    if (g_depth < kCmdScriptMaxDepth) return false;
    LogPrintf(0, "Command scripts nested too deeply: %s\n", name);
    return true;
}

// An optional sign and the leading decimal digits; 0 without digits. Values
// beyond the 32-bit range stop at its ends.
int32_t ReadDecimal(const char* text)
{
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int32_t>(value > INT_MAX ? INT_MAX : value);
}

// One token of a statement: every byte of it, complete or not.
class Statement {
public:
    Statement(SpecialFile* stream, int32_t firstLine) : stream_(stream)
    {
        place_.line = firstLine;
        place_.tokenLine = firstLine;
    }

    StatusCode Next(char* token)
    {
        return CmdScriptNextTokenAt(stream_, &complete_, &endOfLine_, &quoted_, token, &place_);
    }
    bool Complete() const { return complete_; }
    bool Quoted() const { return quoted_; }
    // The line on which the last token began.
    int32_t TokenLine() const { return place_.tokenLine; }

private:
    SpecialFile* stream_;
    CmdScriptPlace place_;
    bool complete_ = false;
    bool endOfLine_ = false;
    bool quoted_ = false;
};

// Sends a command; one that takes a file gets the file the script means (a
// relative path in the script's folder) and notes its failure with it
// (described: the statement as the log names it gets the path as written).
StatusCode Dispatch(int32_t target, int16_t command, std::intptr_t parameter, bool takesPath, std::string* described)
{
    if (!takesPath) return g_dispatch(target, command, parameter);
    const char* named = reinterpret_cast<const char*>(parameter);
    *described += std::string(" ") + named;
    const std::string path = ScriptPathOf(named);
    // Receivers keep paths in buffers of the fixed size: a longer one would be cut.
    if (path.size() > kPathMaxLength) return kStatusBufferTooSmall;
    const std::intptr_t file = reinterpret_cast<std::intptr_t>(path.c_str());
    return UiNoteFileErrorOf(path.c_str(), [=] { return g_dispatch(target, command, file); });
}

StatusCode SendCommand(Statement* statement, char* token, char* text, std::string* described)
{
    StatusCode status = statement->Next(token);
    if (status != kStatusOk) return status;
    const int32_t command = ReadDecimal(token);
    *described += std::string(" ") + token;
    status = statement->Next(token);
    if (status != kStatusOk) return status;
    const int32_t target = ReadDecimal(token);
    status = statement->Next(text);
    if (status != kStatusOk) return status;
    // Only commands whose parameter is a number or a text go: a number must
    // never become the address of a record a receiver expects.
    if (!CmdScriptMaySend(command)) {
        LogPrintf(0, "Command not allowed in a script: %d\n", static_cast<int>(command));
        return kStatusIllegalArgument;
    }
    const bool takesText = CmdScriptTakesText(command);
    const std::intptr_t parameter = takesText ? reinterpret_cast<std::intptr_t>(text) : ReadDecimal(text);
    return Dispatch(target == kCmdScriptTargetFront || target == kCmdScriptTargetApp ? target : kCmdScriptTargetChain,
                    static_cast<int16_t>(command), parameter, takesText && CmdScriptTakesPath(command), described);
}

StatusCode RunCommand(const CmdScriptCommand& row, Statement* statement, char* argument, std::string* described)
{
    std::intptr_t parameter = 0;
    if (row.argument != kCmdScriptArgNone) {
        const StatusCode status = statement->Next(argument);
        if (status != kStatusOk) return status;
        if (row.argument == kCmdScriptArgInteger)
            parameter = ReadDecimal(argument);
        else
            parameter = reinterpret_cast<std::intptr_t>(argument);
    }
    return Dispatch(row.target, row.command, parameter, row.argument == kCmdScriptArgPath, described);
}

// The failure that stops a script, with its place: the user learns which
// statement failed, also where no alert shows (keloscript drops the status).
StatusCode StopWithFailure(const char* name, int32_t line, const std::string& described, StatusCode status)
{
    if (status != kStatusCancelled)
        LogPrintf(0, "%s:%d: %s%s%s\n", name, static_cast<int>(line), described.c_str(), described.empty() ? "" : ": ",
                  UiStatusMessage(status).c_str());
    return NoteFailure(status);
}

// The statements of a script; name and firstLine give their place.
StatusCode RunStatements(SpecialFile* stream, const char* name, int32_t firstLine)
{
    // The word, and the argument that stays valid while its command runs
    // (the path buffer of a path argument).
    char word[kCmdScriptTokenSize];
    char argument[kCmdScriptTokenSize];
    Statement statement(stream, firstLine);
    for (;;) {
        StatusCode status = kStatusOk;
        do {
            status = statement.Next(word);
        } while (status == kStatusOk && !statement.Complete());
        if (status == kStatusUnexpectedEof) return kStatusOk;
        const int32_t line = statement.TokenLine();
        if (status != kStatusOk) return StopWithFailure(name, line, "", status);

        std::string described = word;
        if (std::strcmp(word, "sendcmd") == 0) {
            status = SendCommand(&statement, word, argument, &described);
        } else if (const CmdScriptCommand* row = CmdScriptFindCommand(word)) {
            status = RunCommand(*row, &statement, argument, &described);
        } else if (std::strcmp(word, "menucmd") == 0) {
            status = statement.Next(argument);
            // The item's outcome does not stop the script.
            if (status == kStatusOk) NoteFailure(CmdScriptMenuCommand(argument));
        } else if (std::strcmp(word, "echo") == 0) {
            status = statement.Next(argument);
            if (status == kStatusOk) LogPrintf(0, "%s\n", argument);
        } else {
            // An unknown word (a misspelt or capitalised one too) ends the
            // script as a failure, so that a run without a user does not
            // report the statements it skipped as done.
            LogPrintf(0, "Unknown command: %s\n", word);
            status = kStatusKeywordNotFound;
        }
        if (status != kStatusOk) return StopWithFailure(name, line, described, status);
    }
}

StatusCode RunScript(SpecialFile* stream, const char* name, int32_t firstLine)
{
    if (TooDeep("(text)")) return kStatusMiscError;
    const DepthScope depth;
    const ScriptRunScope running;
    return RunStatements(stream, name, firstLine);
}

} // namespace

CmdScriptFailureHook CmdScriptSetFailureHook(CmdScriptFailureHook hook)
{
    const CmdScriptFailureHook previous = g_failureHook;
    g_failureHook = hook;
    return previous;
}

CmdScriptDispatcher CmdScriptSetDispatcher(CmdScriptDispatcher dispatcher)
{
    const CmdScriptDispatcher previous = g_dispatch;
    g_dispatch = dispatcher != nullptr ? dispatcher : DispatchEnabled;
    return previous;
}

StatusCode CmdScriptRun(SpecialFile* stream)
{
    if (stream == nullptr) return kStatusIllegalArgument;
    return RunScript(stream, kTextName, 1);
}

StatusCode CmdScriptRunFile(const FileSpec& spec)
{
    if (TooDeep(spec.Path())) return kStatusMiscError;
    SpecialKelFile file;
    file.SetSpec(spec);
    StatusCode status = file.SetBuffer(nullptr, kStreamBuffer);
    if (status == kStatusOk) status = file.Open(1);
    if (status != kStatusOk) return status;
    char line[kSignatureBuffer];
    status = file.ReadLine(line, sizeof line, nullptr);
    if (status == kStatusBufferTooSmall) status = kStatusFileFormat;
    if (status == kStatusOk) {
        if (std::strcmp(line, "#KeloScript") == 0 || std::strcmp(line, "#!KeloScript") == 0) {
            const ScriptFileScope folder(spec.Path());
            status = RunScript(&file, spec.Path(), 2);  // after the signature line
        } else {
            status = kStatusFileFormat;
        }
    }
    file.Close();
    return status;
}
