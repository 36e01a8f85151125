// The mouse moved over a window as the window system moves it, no button
// held: the cursor goes to the point, and the move reaches the widget under
// it through the event loop, which then runs until the move is handled.
#pragma once
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

namespace hover_test {

// Point in the coordinates of window (a top-level widget or one inside it).
inline void HoverOver(QWidget* window, QPoint point)
{
    if (window == nullptr) return;
    QWidget* target = window->childAt(point);
    if (target == nullptr) target = window;
    const QPoint global = window->mapToGlobal(point);
    QCursor::setPos(global);
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseMove, QPointF(target->mapFromGlobal(global)),
                                                         QPointF(global), Qt::NoButton, Qt::NoButton,
                                                         Qt::NoModifier));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

} // namespace hover_test
