// The cursors of the cursor kinds: the window system's own, and the program's
// cursors 901 to 910 from the resources (a cross-hair where one is missing).
#include "ui/qt/Cursors.h"

#include "foundation/System/Memory.h"
#include "foundation/Resources/Resources.h"
#include "ui/Windows/Gfx.h"

#include <QPixmap>

#include <string>

namespace {

QCursor ProgramCursor(int32_t number)
{
    const std::string name = std::to_string(number);
    constexpr int32_t kKindCursor = 1;
    MemHandle block = nullptr;
    QPixmap pixmap;
    if (ResLoadNamed(ResFindModuleByKind(kKindCursor, name.c_str()), kKindCursor, name.c_str(), &block) == kStatusOk &&
        block != nullptr) {
        pixmap.loadFromData(static_cast<const uchar*>(MemLock(block)), static_cast<uint>(MemGetSize(block)));
        MemUnlock(block);
        MemDispose(block);
    }
    if (pixmap.isNull()) return QCursor(Qt::CrossCursor);
    return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}

} // namespace

QCursor UiCursorOfKind(int32_t kind)
{
    switch (kind) {
    case -2: return QCursor(Qt::BlankCursor);
    case -1: return QCursor(Qt::WaitCursor);
    case 2: return QCursor(Qt::CrossCursor);
    case 11: return QCursor(Qt::SizeAllCursor);
    default: {
        const int32_t resource = CursorResourceOfKind(kind);
        return resource != 0 ? ProgramCursor(resource) : QCursor(Qt::ArrowCursor);
    }
    }
}
