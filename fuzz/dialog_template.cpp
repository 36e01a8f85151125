// Fuzz target for the dialog template parser: any text either fails as a
// whole or gives a template within the parser's limits.
#include "ui/Dialogs/DialogTemplate.h"
#include "ui/Dialogs/WinStyles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DialogTemplate parsed;
    const StatusCode status = DialogTemplateParse(reinterpret_cast<const char*>(data), size, &parsed);
    if (status != kStatusOk) {
        if (status != kStatusFileFormat || !parsed.items.empty()) std::abort();
        return 0;
    }
    if ((parsed.style & kDsSetFont) == 0 || parsed.items.size() > kDialogTemplateMaxItems || parsed.face.empty())
        std::abort();
    for (const DialogItemTemplate& item : parsed.items)
        if (item.id < -1 || item.id > 0xffff || item.cx < 0 || item.cy < 0) std::abort();
    return 0;
}
