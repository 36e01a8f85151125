// The cursors of the framework's cursor kinds.
#pragma once
#include <QCursor>

#include <cstdint>

QCursor UiCursorOfKind(int32_t kind);
