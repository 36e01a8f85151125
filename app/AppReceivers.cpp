// The installed receivers of the shell's commands.
#include "app/AppReceivers.h"

#include "foundation/Objects/ObjectChain.h"
#include "ui/Dialogs/Dialog.h"

#include <map>

namespace {

// Keeps the function pointers that other parts install and forwards each command to the matching
// one. The opener, the new-document receiver and the document query have a variable each, while
// the tools share a map keyed by AppTool. A variable stays null until its setter runs, and setting
// it again replaces the earlier function.
AppDocumentOpener g_opener = nullptr;
AppNewDocumentReceiver g_newDocument = nullptr;
AppDocumentQuery g_documentQuery = nullptr;

std::map<AppTool, AppToolReceiver>& Tools()
{
    // Built on the first call, so a receiver can be installed even while the globals of other
    // files are still being constructed.
    static std::map<AppTool, AppToolReceiver> tools;
    return tools;
}

} // namespace

void AppSetDocumentOpener(AppDocumentOpener opener) { g_opener = opener; }
AppDocumentOpener AppGetDocumentOpener() { return g_opener; }
void AppSetNewDocumentReceiver(AppNewDocumentReceiver receiver) { g_newDocument = receiver; }
AppNewDocumentReceiver AppGetNewDocumentReceiver() { return g_newDocument; }

void AppSetToolReceiver(AppTool tool, AppToolReceiver receiver)
{
    // Null uninstalls the tool by removing its entry, so a stored receiver is not null.
    if (receiver == nullptr)
        Tools().erase(tool);
    else
        Tools()[tool] = receiver;
}

AppToolReceiver AppGetToolReceiver(AppTool tool)
{
    const auto found = Tools().find(tool);
    return found == Tools().end() ? nullptr : found->second;
}

void AppSetColorDocumentQuery(AppDocumentQuery query) { g_documentQuery = query; }
bool AppAnyColorDocument() { return g_documentQuery != nullptr && g_documentQuery(); }

StatusCode OpenDocumentFile(const char* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    return g_opener != nullptr ? g_opener(path) : StatusCode{kStatusNotDefined};
}

StatusCode NewUntitledDocument(int32_t argument)
{
    return g_newDocument != nullptr ? g_newDocument(argument) : StatusCode{kStatusNotDefined};
}

StatusCode AppRunTool(AppTool tool)
{
    // Copied out of the map first, so the receiver may replace or remove its own entry while it
    // runs.
    const AppToolReceiver receiver = AppGetToolReceiver(tool);
    return receiver != nullptr ? receiver() : StatusCode{kStatusNotDefined};
}

StatusCode AppOpenToolWindow(TDialog* dialog)
{
    if (dialog == nullptr) return kStatusOutOfMemory;
    return KelSendCommandTo(dialog, 403, 1);
}
