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

// The mouse taken far outside every window while the window it hovers is
// still open, so that it leaves that window: a window shown later where the
// mouse rested would otherwise be entered and look hovered in its pictures.
inline void MoveAway()
{
    QCursor::setPos(QPoint(-30000, -30000));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

} // namespace hover_test
