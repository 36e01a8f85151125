// Small widgets and watchers of the dialog items: the up-down arrows and the
// filter that reports a combo box's focus and answers Qt's tooltip requests
// through the dialog.
#pragma once
#include <QObject>
#include <QWidget>

#include <functional>

class DialogWindow;
class QToolButton;

// Two arrow buttons; the up (left) arrow steps by -1, the down (right) arrow
// by +1, as an up-down control of the default range reports them.
class UpDownWidget : public QWidget {
public:
    UpDownWidget(bool horizontal, QWidget* parent);
    std::function<void(int delta)> onStep;
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool horizontal_;
    QToolButton* up_;
    QToolButton* down_;
};

// Installed on every item: focus-in of a combo box (CBN_SETFOCUS), tooltip
// requests (the dialog's GetItemHelpText), and the end of the user's typing
// (an edit left, another item pressed or its wheel turned).
class ItemWatcher : public QObject {
public:
    ItemWatcher(DialogWindow* dialog, int32_t item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DialogWindow* dialog_;
    int32_t item_;
};

// Owner-drawn push buttons are the framework's own buttons: they report
// their focus (BN_SETFOCUS, BN_KILLFOCUS) and take the default role with it.
bool UiIsOwnerDrawnButton(const QWidget* widget);
