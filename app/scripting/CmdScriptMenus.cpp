// Menu items invoked by their text from a command script: the first enabled
// item of the menus in the object chain whose shown text matches, run as if
// the user had chosen it.
#include "app/scripting/CmdScript.h"

#include "foundation/Objects/KelEvent.h"
#include "foundation/System/LogChannels.h"
#include "foundation/Objects/ObjectChain.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Windows/Menus.h"

#include <cstring>
#include <string_view>

namespace {

constexpr size_t kItemTextSize = 256;

// The text as a script names it: without the shortcut after the first tab
// and without "..." when that stands at the very end.
std::string_view ScriptName(const char* text)
{
    std::string_view name(text);
    name = name.substr(0, name.find('\t'));
    const size_t dots = name.find("...");
    if (dots != std::string_view::npos && dots + 3 == name.size()) name.remove_suffix(3);
    return name;
}

} // namespace

StatusCode CmdScriptMenuCommand(const char* text)
{
    if (text == nullptr) return kStatusIllegalArgument;
    // The wanted text may be written as the menu shows it, dots and all.
    const std::string_view wanted = ScriptName(text);
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* menu = dynamic_cast<TMenu*>(object);
        if (menu == nullptr) continue;
        const int32_t count = menu->CountItems();
        for (int32_t item = 1; item <= count; ++item) {
            if (!menu->IsItemEnabled(item)) continue;
            char shown[kItemTextSize];
            if (menu->GetItemText(item, shown, sizeof shown) != kStatusOk) continue;
            // Separators have no text and never match.
            if (shown[0] == '\0' || ScriptName(shown) != wanted) continue;
            TKelEvent event;
            event.kind = kKelEventMenu;
            event.SetMenu(static_cast<int16_t>(menu->GetMenuNumber()));
            event.SetItem(static_cast<int16_t>(item));
            // As when the user chooses the item: a failure other than a cancel
            // is shown by its text (naming the file it was opening), and the
            // script goes on.
            UiFileErrorScope fileErrors;
            const StatusCode status = menu->InvokeItem(&event, item);
            UiShowError(status, nullptr);
            return status;
        }
    }
    LogPrintf(0, "Menu item not found or not enabled: %s\n", text);
    return kStatusMiscError;
}
