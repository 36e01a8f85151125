// Window handles: a counter and a table from handle to a guarded widget.
#include "ui/qt/WindowRegistry.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {

const char kHandleProperty[] = "vtHandle";

QHash<quintptr, QPointer<QWidget>>& Table()
{
    static QHash<quintptr, QPointer<QWidget>> table;
    return table;
}

quintptr g_nextHandle = 0x1000;

} // namespace

UiWindow UiHandleOfWidget(QWidget* widget)
{
    if (widget == nullptr) return nullptr;
    const QVariant stored = widget->property(kHandleProperty);
    if (stored.isValid()) return reinterpret_cast<UiWindow>(stored.value<quintptr>());
    const quintptr handle = g_nextHandle;
    g_nextHandle += 4;
    widget->setProperty(kHandleProperty, QVariant::fromValue(handle));
    Table().insert(handle, widget);
    // Forget the entry when the widget goes, so the table does not grow.
    QObject::connect(widget, &QObject::destroyed, [handle] { Table().remove(handle); });
    return reinterpret_cast<UiWindow>(handle);
}

QWidget* UiWidgetOfHandle(UiWindow window)
{
    if (window == nullptr) return nullptr;
    auto found = Table().find(reinterpret_cast<quintptr>(window));
    return found == Table().end() ? nullptr : found.value().data();
}
