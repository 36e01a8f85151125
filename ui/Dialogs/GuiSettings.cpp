// The GUI settings file, the brush cache and gamma ramps.
#include "ui/Dialogs/GuiSettings.h"

#include "foundation/Numerics/Arithmetic/NumQuantize.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/System/PlatformServices.h"
#include "foundation/System/SysUtils.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Windows/Screens.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Per-dialog settings live in one property tree, loaded on demand, whose sections are named by
// dialog number and may borrow values from keys of the root. GuiSettingsApply walks the section of
// a dialog and lets GuiSettingsForEachItem call ApplyToItem for each item number a key names.
// Apart from the tree, the file keeps a list of brush colours and handles gamma ramps, which are
// read from a screen, resampled and used as lookup tables. The tree and the brush list are
// process-wide and have no locking here.
PropertyList* g_tree = nullptr;

constexpr size_t kBrushSlots = 100;
std::vector<uint32_t> g_brushes;

// One number of an item key; false for anything but digits.
bool ParseItemNumber(const std::string& text, int32_t* out)
{
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *out = std::atoi(text.c_str());
    return true;
}

} // namespace

PropertyList* GuiSettingsTree() { return g_tree; }

// Takes ownership of the tree and frees the one it replaces, so pointers obtained from the old
// tree end here. Setting the tree that is already current must not free it, hence the comparison.
void GuiSettingsSetTree(PropertyList* tree)
{
    if (g_tree != nullptr && g_tree != tree) PListFree(g_tree, true);
    g_tree = tree;
}

void GuiSettingsFree() { GuiSettingsSetTree(nullptr); }

// An existing tree is kept and the file is read into it. The result of the read is ignored, and an
// unknown program folder also answers kStatusOk, because running without settings is normal; only
// a failed allocation is an error.
StatusCode GuiSettingsLoad()
{
    if (g_tree == nullptr) g_tree = PListCreate();
    if (g_tree == nullptr) return kStatusOutOfMemory;
    char folder[kPathBufferSize];
    if (SysGetExeFolder(folder, sizeof folder) != kStatusOk) return kStatusOk;
    const std::string path = std::string(folder) + "/GUISettings.txt";
    PListReadFromFile(g_tree, path.c_str());
    return kStatusOk;
}

bool GuiSettingsParseColor(const char* text, GfxColor* out)
{
    if (text == nullptr || out == nullptr) return false;
    // Collected here first, so that a failure on the second or third number leaves the caller's
    // colour untouched.
    int values[3];
    const char* p = text;
    for (int& value : values) {
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so an old error would otherwise
        // reject a good number.
        errno = 0;
        const long number = std::strtol(p, &end, 10);
        if (end == p || errno != 0) return false;
        value = static_cast<int>(number);
        p = end;
    }
    // Each value keeps its low byte, as a colour word built from them would.
    out->red = static_cast<uint8_t>(values[0]);
    out->green = static_cast<uint8_t>(values[1]);
    out->blue = static_cast<uint8_t>(values[2]);
    return true;
}

void GuiSettingsGetColor(GfxColor* out, const char* key, const GfxColor* defaultColor)
{
    if (out == nullptr) return;
    // The default goes in first because the parser writes only on success. Without a default, a
    // missing or malformed value leaves the colour as the caller had it.
    if (defaultColor != nullptr) *out = *defaultColor;
    GuiSettingsParseColor(PListGetString(g_tree, key, nullptr), out);
}

// Follows one level of reference only: if the key holds "panel" and the root has panel = "200 200
// 200", the result is "200 200 200", and that text is not looked up again. A null root turns
// references off.
const char* GuiSettingsGetString(const PropertyList* list, const char* key, const char* defaultText,
                                 const PropertyList* root)
{
    const char* text = PListGetString(list, key, defaultText);
    if (text != nullptr && text[0] != '\0' && root != nullptr && PListHasKey(root, text))
        return PListGetString(root, text, defaultText);
    return text;
}

int32_t GuiSettingsGetInt(const PropertyList* list, const char* key, int32_t defaultValue, const PropertyList* root)
{
    // The value is read as text first, just to see whether it names a root key; otherwise the
    // list's own integer is taken.
    const char* text = PListGetString(list, key, nullptr);
    if (text != nullptr && text[0] != '\0' && root != nullptr && PListHasKey(root, text))
        return PListGetInt(root, text, defaultValue);
    return PListGetInt(list, key, defaultValue);
}

void GuiSettingsForEachItem(const char* key, void (*callback)(void* user, int32_t item), void* user)
{
    if (key == nullptr || callback == nullptr) return;
    std::string rest = key;
    size_t start = 0;
    // The comparison includes the end of the text, so a trailing comma yields one last empty
    // token, which fails to parse and ends the walk.
    while (start <= rest.size()) {
        const size_t comma = rest.find(',', start);
        const std::string token = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int32_t a = 0, b = 0;
        const size_t dash = token.find('-');
        if (dash == std::string::npos) {
            // Items of earlier tokens have already been called back when a bad one stops the walk:
            // "3,x,8" reports 3 and never reaches 8. A reversed range such as "5-3" is not an
            // error; it reports nothing and the walk goes on.
            if (!ParseItemNumber(token, &a)) return;
            b = a;
        } else if (!ParseItemNumber(token.substr(0, dash), &a) || !ParseItemNumber(token.substr(dash + 1), &b)) {
            return;
        }
        if (a < 1 || b < 1) return;
        // Item numbers are 16-bit: a range runs no further than the last one.
        for (int32_t item = a; item <= std::min<int32_t>(b, 0x7fff); ++item) callback(user, item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

namespace {

// Shared by all items of a section; GuiSettingsApply changes only itemList between calls. A unit
// below 1 leaves that axis unscaled.
struct ApplyContext {
    TDialog* dialog;
    const PropertyList* itemList;
    const PropertyList* root;
    int32_t unitX, unitY, baseX, baseY;
};

void ApplyToItem(void* user, int32_t number)
{
    const ApplyContext& c = *static_cast<const ApplyContext*>(user);
    if (number > 0x7fff) return;
    const auto item = static_cast<int16_t>(number);
    if (PListHasKey(c.itemList, "x") || PListHasKey(c.itemList, "y") || PListHasKey(c.itemList, "w") ||
        PListHasKey(c.itemList, "h")) {
        GfxRect rect{};
        c.dialog->GetItemRect(item, &rect);
        const int32_t x = GuiSettingsGetInt(c.itemList, "x", rect.left, c.root);
        const int32_t y = GuiSettingsGetInt(c.itemList, "y", rect.top, c.root);
        const int32_t w = GuiSettingsGetInt(c.itemList, "w", rect.right - rect.left, c.root);
        const int32_t h = GuiSettingsGetInt(c.itemList, "h", rect.bottom - rect.top, c.root);
        // The edges are scaled rather than the width, in 64 bits so that sums and products of
        // large settings do not overflow. With unitX 4 and baseX 8, x = 10 and w = 50 give left 10
        // * 8 / 4 = 20 and right 60 * 8 / 4 = 120.
        int64_t left = x, right = static_cast<int64_t>(x) + w, top = y, bottom = static_cast<int64_t>(y) + h;
        if (c.unitX >= 1) {
            left = left * c.baseX / c.unitX;
            right = right * c.baseX / c.unitX;
        }
        if (c.unitY >= 1) {
            top = top * c.baseY / c.unitY;
            bottom = bottom * c.baseY / c.unitY;
        }
        // Limits the edge to the 16-bit range, where a plain cast would wrap a large coordinate
        // round to the other side.
        auto clamp16 = [](int64_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
        rect.left = clamp16(left);
        rect.right = clamp16(right);
        rect.top = clamp16(top);
        rect.bottom = clamp16(bottom);
        c.dialog->SetItemRect(item, &rect);
    }
    GfxColor color{};
    if (PListHasKey(c.itemList, "bgcolor")) {
        GfxColor fallback{255, 255, 255};
        // Set beforehand so that a text that does not parse still gives white.
        color = fallback;
        GuiSettingsParseColor(GuiSettingsGetString(c.itemList, "bgcolor", "255 255 255", c.root), &color);
        c.dialog->SetItemBackColor(item, &color);
    }
    if (PListHasKey(c.itemList, "fgcolor")) {
        color = GfxColor{0, 0, 0};
        GuiSettingsParseColor(GuiSettingsGetString(c.itemList, "fgcolor", "0 0 0", c.root), &color);
        c.dialog->SetItemTextColor(item, &color);
    }
}

} // namespace

// The dialog base units of the framework (GetDialogBaseUnits: 8 x 16).
void UiDialogBaseUnits(int32_t* x, int32_t* y);

StatusCode GuiSettingsApply(TDialog* dialog, int32_t dialogNumber)
{
    if (dialog == nullptr) return kStatusIllegalArgument;
    if (g_tree == nullptr) GuiSettingsLoad();
    if (g_tree == nullptr) return kStatusOutOfMemory;
    const std::string name = std::to_string(dialogNumber);
    PropertyList* section = PListGetOrAddList(g_tree, name.c_str());
    if (section == nullptr) return kStatusOutOfMemory;
    ApplyContext context{dialog, nullptr, g_tree, 0, 0, 8, 16};
    // The section's own unit wins over the root's; 0, when neither has one, means no scaling.
    context.unitX = PListGetInt(section, "unitx", PListGetInt(g_tree, "unitx", 0));
    context.unitY = PListGetInt(section, "unity", PListGetInt(g_tree, "unity", 0));
    UiDialogBaseUnits(&context.baseX, &context.baseY);
    if (PListHasKey(section, "bgcolor")) {
        GfxColor color{255, 255, 255};
        GuiSettingsParseColor(GuiSettingsGetString(section, "bgcolor", "255 255 255", g_tree), &color);
        dialog->SetBackColor(&color);
    }
    if (PListHasKey(section, "bgimage"))
        dialog->SetItemPicture(99, 0, GuiSettingsGetString(section, "bgimage", "", g_tree), false);
    for (int32_t i = 0; i < section->count; ++i) {
        // Plain values such as "bgcolor" or "unitx" share the section with the item lists. The
        // kind must be checked before the cast below, which holds only for a list.
        if (PListGetKindAt(section, i) != kPListList) continue;
        context.itemList = reinterpret_cast<const PropertyList*>(PListGetValueAt(section, i));
        GuiSettingsForEachItem(PListGetNameAt(section, i), ApplyToItem, &context);
    }
    return kStatusOk;
}

bool UiBrushCache(const GfxColor* color)
{
    if (color == nullptr) return false;
    const uint32_t ref = ColorToColorRef(color);
    // The search comes before the size check, so a colour already held still answers true when all
    // slots are taken. Entries are never evicted singly; only UiBrushCacheReset makes room.
    for (uint32_t entry : g_brushes)
        if (entry == ref) return true;
    if (g_brushes.size() >= kBrushSlots) return false;
    g_brushes.push_back(ref);
    return true;
}

void UiBrushCacheReset() { g_brushes.clear(); }

GammaRamp* GammaRampNew(int32_t count)
{
    if (count < 0 || count > 65536) return nullptr;
    auto* ramp = new (std::nothrow) GammaRamp;
    if (ramp == nullptr) return nullptr;
    ramp->count = count;
    // The extra entry keeps the array from being empty when count is 0.
    ramp->entries = new (std::nothrow) uint16_t[static_cast<size_t>(count) * 3 + 1]();
    if (ramp->entries == nullptr) {
        delete ramp;
        return nullptr;
    }
    // Entry 255 is 65280. From entry 256 on the product exceeds 16 bits and is held at 65535,
    // since the cast would turn 65536 into 0.
    for (int32_t channel = 0; channel < 3; ++channel)
        for (int32_t i = 0; i < count; ++i)
            ramp->entries[static_cast<size_t>(channel) * count + i] = static_cast<uint16_t>(std::min(i * 256, 65535));
    return ramp;
}

void GammaRampFree(GammaRamp* ramp)
{
    if (ramp == nullptr) return;
    delete[] ramp->entries;
    delete ramp;
}

uint16_t GammaRampGetEntry(const GammaRamp* ramp, int32_t channel, int32_t index)
{
    if (ramp == nullptr || channel < 0 || channel > 2 || index < 0 || index >= ramp->count) return 0;
    // Channels lie one after another: with 256 entries each, channel 2, index 5 is entry 517.
    return ramp->entries[static_cast<size_t>(channel) * ramp->count + index];
}

namespace {

// A card table resampled linearly onto count entries.
void ResampleRamp(const std::vector<uint16_t>& table, uint16_t* out, int32_t count)
{
    // The table must not be empty, or size - 1 would wrap; GammaRampRead checks this before
    // calling.
    const size_t size = table.size();
    for (int32_t i = 0; i < count; ++i) {
        if (size == static_cast<size_t>(count)) {
            out[i] = table[static_cast<size_t>(i)];
            continue;
        }
        // Maps the first and last entries onto each other. Resampling {0, 100, 200} to 5 entries
        // puts i = 1 at position 0.5, which gives 50. A single output entry takes the start of the
        // table, avoiding a division by zero.
        const double position = count > 1 ? static_cast<double>(i) * static_cast<double>(size - 1) / (count - 1) : 0.0;
        const auto below = static_cast<size_t>(position);
        // The last position has no upper neighbour, so it is paired with itself.
        const size_t above = std::min(below + 1, size - 1);
        const double fraction = position - static_cast<double>(below);
        out[i] = static_cast<uint16_t>(std::lround(table[below] + (table[above] - table[below]) * fraction));
    }
}

} // namespace

StatusCode GammaRampRead(GammaRamp* ramp, int32_t screen)
{
    if (ramp == nullptr || ramp->count <= 0 || ramp->entries == nullptr) return kStatusIllegalArgument;
    TMultiScreenHandler screens;
    // The device context serves only to find the screen's place in the list, and is deleted before
    // the ramp is queried.
    UiDC dc = screens.CreateScreenDC(screens.FindScreen(screen));
    if (dc == nullptr) return kStatusNotDefined;
    const int32_t position = GfxScreenOfDC(dc);
    const auto& list = TMultiScreenHandler::Screens();
    const std::string device =
        position >= 0 && static_cast<size_t>(position) < list.size() ? list[position].deviceName.c_str() : "";
    GfxDeleteDC(dc);
    std::vector<uint16_t> tables[3];
    const StatusCode status = Platform().DisplayGammaRamp(device.c_str(), &tables[0], &tables[1], &tables[2]);
    if (status != kStatusOk) return status;
    // All three tables are checked before any is written, so a failure leaves the caller's ramp
    // unchanged.
    for (const auto& table : tables)
        if (table.empty()) return kStatusNotDefined;
    for (int channel = 0; channel < 3; ++channel)
        ResampleRamp(tables[channel], ramp->entries + static_cast<size_t>(channel) * ramp->count, ramp->count);
    return kStatusOk;
}

StatusCode ApplyRgbCurves(double* out, const GammaRamp* ramp, const double* in)
{
    if (out == nullptr || in == nullptr) return kStatusIllegalArgument;
    for (int channel = 0; channel < 3; ++channel) {
        // The component is reduced to an 8-bit index, so there is no interpolation between
        // entries, and indices past the end of a ramp shorter than 256 read as 0. Each input is
        // read before its output is written, so out and in may be the same array.
        const uint8_t index = NumQuantize8(in[channel], 0.0, 255.0);
        out[channel] = NumDequantize16(GammaRampGetEntry(ramp, channel, index), 0.0, 255.0);
    }
    return kStatusOk;
}
