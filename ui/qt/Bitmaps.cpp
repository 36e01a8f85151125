// Loading bitmap resources through the resource lookup.
#include "ui/qt/Bitmaps.h"

#include "foundation/Memory.h"
#include "foundation/Resources.h"

#include <string>

StatusCode UiLoadBitmapResource(int32_t number, const char* name, QPixmap* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    const std::string key = number != 0 ? std::to_string(number) : std::string(name != nullptr ? name : "");
    if (key.empty()) return kStatusFileNotFound;
    constexpr int32_t kKindBitmap = 2;
    MemHandle block = nullptr;
    if (ResLoadNamed(ResFindModuleByKind(kKindBitmap, key.c_str()), kKindBitmap, key.c_str(), &block) != kStatusOk ||
        block == nullptr)
        return kStatusFileNotFound;
    const size_t size = MemGetSize(block);
    const bool decoded = out->loadFromData(static_cast<const uchar*>(MemLock(block)), static_cast<uint>(size));
    MemUnlock(block);
    MemDispose(block);
    return decoded ? kStatusOk : kStatusFileFormat;
}
