// Fuzz target for the GUI settings texts: item keys ("3-5,8"), colour texts
// and a whole settings text read as the settings tree with indirection.
#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Dialogs/GuiSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Count(void* user, int32_t item)
{
    if (item < 1 || item > 0x7fff) std::abort();
    ++*static_cast<int64_t*>(user);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\n');
    const std::string key = text.substr(0, cut);
    int64_t count = 0;
    GuiSettingsForEachItem(key.c_str(), Count, &count);
    GfxColor color{};
    GuiSettingsParseColor(key.c_str(), &color);

    PropertyList* tree = PListCreate();
    if (tree == nullptr) return 0;
    PListReadFromMemory(tree, data, static_cast<uint32_t>(size));
    GuiSettingsSetTree(tree);
    for (int32_t i = 0; i < tree->count; ++i) {
        const char* name = PListGetNameAt(tree, i);
        GuiSettingsGetString(tree, name, "", tree);
        GuiSettingsGetInt(tree, name, 0, tree);
        GuiSettingsGetColor(&color, name, &color);
    }
    GuiSettingsFree();
    return 0;
}
