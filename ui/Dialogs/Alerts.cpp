// Message boxes, the error alert, the idle broadcast and online help. The
// dialogs themselves are answered by the message-box and help hooks.
#include "ui/Dialogs/Alerts.h"

#include "foundation/Files/AtomicFile.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/System/StatusDetail.h"
#include "foundation/System/SysUtils.h"
#include "foundation/Text/StrUtils.h"
#include "ui/Windows/UiHooks.h"
#include "ui/Windows/UiWindows.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* g_appTitle = nullptr;

// The innermost file-error scope standing; the scopes live on the stack of
// the one thread that runs the framework.
UiFileErrorScope* g_fileErrorScope = nullptr;

constexpr int32_t kHelpFolderMessage = 2000000;
// "<file name> could not be written: <the system's reason>."
constexpr int32_t kTextSaveRefused = 1160;

// The file a save that the system refused was writing, when that refusal is
// what a failure of status reports about path: a save of path itself; for a
// short write (only ever a save's status), the save of whatever file failed;
// and any failure that names no file. Empty when there is none.
std::string RefusedSaveOf(StatusCode status, const char* path)
{
    const AtomicSaveFailure& failure = AtomicLastSaveFailure();
    if (failure.error == 0) return {};
    const bool named = path != nullptr && path[0] != '\0';
    const bool matches = !named || failure.path == path || status == kStatusFileWriteFailed;
    return matches ? failure.path : std::string();
}

} // namespace

void UiSetAppTitle(const char* title)
{
    g_appTitle = title;
}

const char* UiGetAppTitle() { return g_appTitle; }

StatusCode UiMessageBox(const char* text, int32_t kind, const char* caption, UiWindow owner, int32_t,
                        int32_t defaultButton)
{
    UiMessageBoxRequest request;
    request.text = text != nullptr ? text : "";
    request.caption = caption != nullptr ? caption : g_appTitle != nullptr ? g_appTitle : SysGetProductName();
    request.owner = owner != nullptr ? owner : UiGetOwnerWindow();
    request.kind = kind;
    // The second default button is the third for boxes of three buttons.
    request.defaultButton = defaultButton == 2 ? (kind == 2 ? 2 : 3) : defaultButton == 4 ? 2 : 1;
    request.applicationModal = kind == 1;
    switch (UiRunMessageBox(request)) {
    case UiButton::Cancel: return kStatusCancelled;
    case UiButton::No: return kStatusGeneralError;
    default: return kStatusOk;
    }
}

UiFileErrorScope::UiFileErrorScope() : outer_(g_fileErrorScope)
{
    // A command begins: a save or a value refused before it says nothing
    // about its failures.
    if (outer_ == nullptr) {
        AtomicForgetSaveFailure();
        StatusForgetDetail();
    }
    g_fileErrorScope = this;
}

UiFileErrorScope::~UiFileErrorScope() { g_fileErrorScope = outer_; }

std::string UiNotedFileError(StatusCode status)
{
    const UiFileErrorScope* scope = g_fileErrorScope;
    return scope != nullptr && status != kStatusOk && scope->status_ == status ? scope->path_ : std::string();
}

StatusCode UiNoteFileErrorOf(const char* path, const std::function<StatusCode()>& operation)
{
    StatusCode status = kStatusOk;
    std::string failed;
    std::string reason;
    {
        UiFileErrorScope inside;
        status = operation();
        failed = UiNotedFileError(status);
        if (!failed.empty()) reason = inside.reason_;
    }
    UiNoteFileErrorReason(status, failed.empty() ? path : failed.c_str(), reason.empty() ? nullptr : reason.c_str());
    return status;
}

void UiNoteFileError(StatusCode status, const char* path)
{
    UiNoteFileErrorReason(status, path, nullptr);
}

void UiNoteFileErrorReason(StatusCode status, const char* path, const char* reason)
{
    if (g_fileErrorScope == nullptr || status == kStatusOk || status == kStatusCancelled || path == nullptr ||
        path[0] == '\0')
        return;
    g_fileErrorScope->status_ = status;
    g_fileErrorScope->path_ = path;
    g_fileErrorScope->reason_ = reason != nullptr ? reason : "";
    // A save that the system refused gives its reason, and names the file it
    // was writing (a script noted in its place names the file it saved).
    if (reason == nullptr) {
        if (const std::string refused = RefusedSaveOf(status, path); !refused.empty()) {
            g_fileErrorScope->path_ = refused;
            g_fileErrorScope->reason_ = UiSaveFailureWords(status, refused.c_str());
        }
    }
}

std::string UiSaveFailureWords(StatusCode status, const char* path)
{
    const std::string refused = RefusedSaveOf(status, path);
    if (refused.empty()) return {};
    return StrPrintf(LangGetString(kTextSaveRefused), PathGetFileName(refused.c_str()),
                     std::strerror(AtomicLastSaveFailure().error));
}

StatusCode UiShowError(StatusCode status, UiWindow owner)
{
    std::string path;
    if (UiFileErrorScope* scope = g_fileErrorScope; scope != nullptr && scope->status_ == status) path = scope->path_;
    return UiShowFileError(status, path.c_str(), owner);
}

std::string UiShortenedAlertText(const std::string& text, size_t limit)
{
    if (text.size() <= limit) return text;
    static const std::string kEllipsis = "...";
    // The advice is the last sentence; the explanation before it gives way.
    std::string advice;
    if (const size_t end = text.rfind(". ", text.size() - 1); end != std::string::npos) advice = text.substr(end + 2);
    // Some of the explanation stays before it.
    constexpr size_t kLeastExplanation = 40;
    if (advice.size() + kEllipsis.size() + 1 + kLeastExplanation > limit) advice.clear();
    const size_t room = limit - kEllipsis.size() - (advice.empty() ? 0 : advice.size() + 1);
    // The last whole word that fits, without the blank or comma after it.
    size_t cut = text.rfind(' ', room);
    if (cut == std::string::npos || cut == 0) cut = room;
    while (cut > 0 && (text[cut - 1] == ' ' || text[cut - 1] == ',' || text[cut - 1] == ';')) --cut;
    // Never inside a character of several bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string shortened = text.substr(0, cut) + kEllipsis;
    if (!advice.empty()) shortened += " " + advice;
    return shortened;
}

bool UiStatusWords(StatusCode status, std::string* words)
{
    words->clear();
    // A missing message reads "-".
    const char* own = status > 0 ? LangGetString(status) : "-";
    if (std::strcmp(own, "-") == 0) return false;
    // A status whose own text is an internal name is shown with the plain
    // text beside it.
    const char* plain = LangGetString(kPlainStatusTextBase + status);
    *words = UiShortenedAlertText(std::strcmp(plain, "-") != 0 ? plain : own, kUiAlertStatusTextLimit);
    return true;
}

namespace {

// Words about a status, with its number after them.
std::string WithStatusNumber(std::string words, StatusCode status)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " (Error %d)", status);
    return words + buffer;
}

} // namespace

std::string UiStatusMessage(StatusCode status)
{
    std::string text;
    char buffer[64];
    if (status < 0) {
        std::snprintf(buffer, sizeof buffer, "System error: %hd", status);
        text = buffer;
    } else if (!UiStatusWords(status, &text)) {
        std::snprintf(buffer, sizeof buffer, "Unknown error: %hd", status);
        text = buffer;
    } else {
        text = WithStatusNumber(text, status);
    }
    return text;
}

StatusCode UiShowFileError(StatusCode status, const char* path, UiWindow owner)
{
    if (status == kStatusOk || status == kStatusCancelled) return kStatusOk;
    // A note is shown once: a later alert of the same status is not about
    // that file.
    std::string reason;
    if (UiFileErrorScope* scope = g_fileErrorScope; scope != nullptr && scope->status_ == status) {
        reason.swap(scope->reason_);
        scope->path_.clear();
        scope->status_ = kStatusOk;
    }
    // Else a save that the system refused says why, and which file it was.
    std::string shownPath = path != nullptr ? path : "";
    if (reason.empty()) {
        reason = UiSaveFailureWords(status, path);
        if (!reason.empty() && shownPath.empty()) shownPath = RefusedSaveOf(status, path);
    }
    std::string text = reason.empty() ? UiStatusMessage(status) : WithStatusNumber(reason, status);
    // The value a refusal was about, and why, below the status's words; said
    // once, as a note is.
    if (const std::string detail = StatusDetailOf(status); !detail.empty()) {
        text += "\n" + detail;
        StatusForgetDetail();
    }
    if (!shownPath.empty()) text += "\n" + shownPath;
    return UiMessageBox(text.c_str(), 1, nullptr, owner, 0, 0);
}

StatusCode KelBroadcastIdle()
{
    TKelEvent event;
    event.kind = kKelEventIdle;
    const StatusCode status = KelDispatchEvent(&event);
    if (status != kStatusOk && status != kStatusCancelled) UiShowError(status, nullptr);
    return status;
}

StatusCode UiShowHelp(int32_t helpNumber, const char* topic, UiWindow owner)
{
    char exeFolder[kPathBufferSize];
    StatusCode status = SysGetExeFolder(exeFolder, sizeof exeFolder);
    if (status != kStatusOk) {
        UiShowError(status, owner);
        return status;
    }
    // The help folder's index.html is the help file's start page; a topic is
    // a page of that folder.
    const std::string folder = std::string(exeFolder) + "/" + LangGetString(kHelpFolderMessage);
    const std::string start = folder + "/index.html";
    std::string page;
    if (helpNumber != 0) {
        const std::string message = LangGetString(kHelpFolderMessage + helpNumber);
        if (message == "-") return kStatusOk;
        page = message;
    } else if (topic != nullptr && topic[0] != '\0') {
        page = topic;
    }
    if (!FileExists(start.c_str())) return kStatusOk;
    status = UiLaunchHelp(page.empty() ? start : folder + "/" + page, page);
    if (status != kStatusOk) UiShowError(status, owner);
    return status;
}
