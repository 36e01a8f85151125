// Window handles: a counter and a table from handle to a guarded widget.
#include "ui/qt/WindowRegistry.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

const char kHandleProperty[] = "vtHandle";
const char kNextHandleProperty[] = "vtNextHandle";

QHash<quintptr, QPointer<QWidget>>& Table()
{
    static QHash<quintptr, QPointer<QWidget>> table;
    return table;
}

// The program and the instrument library each keep a table, but a widget has
// one handle for both: the counter lives on the application object they
// share, so no handle is given twice in the process.
quintptr NextHandle()
{
    QCoreApplication* application = QCoreApplication::instance();
    static quintptr localNext = 0x1000;
    quintptr next = application != nullptr ? application->property(kNextHandleProperty).value<quintptr>() : 0;
    next = std::max(next, localNext);
    localNext = next + 4;
    if (application != nullptr) application->setProperty(kNextHandleProperty, QVariant::fromValue(localNext));
    return next;
}

void Remember(quintptr handle, QWidget* widget)
{
    Table().insert(handle, widget);
    // Forget the entry when the widget goes, so the table does not grow.
    QObject::connect(widget, &QObject::destroyed, [handle] { Table().remove(handle); });
}

} // namespace

UiWindow UiHandleOfWidget(QWidget* widget)
{
    if (widget == nullptr) return nullptr;
    const QVariant stored = widget->property(kHandleProperty);
    if (stored.isValid()) {
        const quintptr handle = stored.value<quintptr>();
        // A handle the other deliverable gave joins this table too.
        if (!Table().contains(handle)) Remember(handle, widget);
        return reinterpret_cast<UiWindow>(handle);
    }
    const quintptr handle = NextHandle();
    widget->setProperty(kHandleProperty, QVariant::fromValue(handle));
    Remember(handle, widget);
    return reinterpret_cast<UiWindow>(handle);
}

QWidget* UiWidgetOfHandle(UiWindow window)
{
    if (window == nullptr) return nullptr;
    auto found = Table().find(reinterpret_cast<quintptr>(window));
    return found == Table().end() ? nullptr : found.value().data();
}
