// The up-down widget and the item watcher.
#include "ui/qt/ItemWidgets.h"

#include "ui/Dialogs/WinMessages.h"
#include "ui/Dialogs/WinStyles.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/QtText.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>

// Turns clicks on a pair of arrow buttons into steps of -1 and +1, and turns the Qt events of a
// dialog item into the commands and notifications its dialog expects. The up-down widget holds no
// value: a click goes straight to onStep. The watcher sees an event before the item does, deals
// with pending typing first, then reports focus or asks the dialog for a tooltip text. Only a
// tooltip request is swallowed; other events go on to the item.
UpDownWidget::UpDownWidget(bool horizontal, QWidget* parent)
    : QWidget(parent), horizontal_(horizontal), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    up_->setArrowType(horizontal ? Qt::LeftArrow : Qt::UpArrow);
    down_->setArrowType(horizontal ? Qt::RightArrow : Qt::DownArrow);
    // An arrow held down emits clicked again and again, so onStep runs once per repeat.
    up_->setAutoRepeat(true);
    down_->setAutoRepeat(true);
    // Without focus of their own the arrows leave it where it was, so a click on them sends no
    // FocusOut to an edit.
    up_->setFocusPolicy(Qt::NoFocus);
    down_->setFocusPolicy(Qt::NoFocus);
    connect(up_, &QToolButton::clicked, this, [this] {
        // Tested at each click, as onStep may be set late or not at all, and calling an empty
        // std::function throws.
        if (onStep) onStep(-1);
    });
    connect(down_, &QToolButton::clicked, this, [this] {
        if (onStep) onStep(1);
    });
}

void UpDownWidget::resizeEvent(QResizeEvent*)
{
    if (horizontal_) {
        up_->setGeometry(0, 0, width() / 2, height());
        // The second button takes the rest, so an odd size leaves no gap: width 17 gives 8 and 9.
        down_->setGeometry(width() / 2, 0, width() - width() / 2, height());
    } else {
        up_->setGeometry(0, 0, width(), height() / 2);
        down_->setGeometry(0, height() / 2, width(), height() - height() / 2);
    }
}

// The dialog is also the QObject parent, so it deletes the watcher and dialog_ needs no check.
ItemWatcher::ItemWatcher(DialogWindow* dialog, int32_t item) : QObject(dialog), dialog_(dialog), item_(item) {}

bool ItemWatcher::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusOut: {
        // An edit left for another control of its window: the typing there
        // is done. Left for another window, a popup or the menus, the user
        // comes back to go on typing.
        // The focus has moved already: what takes it is known.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason && !UiDropsTyping(QApplication::focusWidget()))
            UiTypingDone(qobject_cast<QWidget*>(watched));
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        // Before the control moves (or another edit changes): a value typed
        // beside it is taken first.
        UiTypingInterrupted(qobject_cast<QWidget*>(watched));
        break;
    default: break;
    }
    // Kept apart from the switch because a FocusOut may need both: the typing ended above, then
    // the button's focus loss reported here.
    if (event->type() == QEvent::FocusIn && qobject_cast<QComboBox*>(watched) != nullptr) {
        dialog_->SendCommand(item_, kCbnSetFocus);
    } else if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
               UiIsOwnerDrawnButton(qobject_cast<QWidget*>(watched))) {
        dialog_->SendCommand(item_, event->type() == QEvent::FocusIn ? kBnSetFocus : kBnKillFocus);
    } else if (event->type() == QEvent::ToolTip) {
        auto* widget = qobject_cast<QWidget*>(watched);
        UiNotifyRecord record;
        record.from = UiHandleOfWidget(widget);
        record.item = item_;
        record.code = kTtnGetDispInfo;
        // The record lives on this stack frame: the text must be filled in before Send returns,
        // and the pointer must not be kept.
        dialog_->Send(kWmNotify, static_cast<uintptr_t>(item_), reinterpret_cast<intptr_t>(&record));
        auto* help = static_cast<QHelpEvent*>(event);
        if (record.text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), UiTextToQt(record.text), widget);
        return true;
    }
    return false;
}

bool UiIsOwnerDrawnButton(const QWidget* widget)
{
    // The button type is a value within the masked bits, not a flag, so it is compared as a whole.
    return widget != nullptr && widget->property("vtClass").toInt() == static_cast<int>(DialogItemClass::Button) &&
           (widget->property("vtStyle").toUInt() & kBsTypeMask) == kBsOwnerDraw;
}
