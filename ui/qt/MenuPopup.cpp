// Popup menus: a menu record shown as a QMenu; the choice reaches the window
// as a menu command once the popup has closed.
#include "ui/Windows/Menus.h"

#include "foundation/Objects/KelEvent.h"
#include "ui/Windows/Gfx.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/QtText.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>

namespace {

// Calls itself for submenus. All levels write to the same chosen, which must therefore outlive the
// menu.
void FillMenu(QMenu* menu, const MenuRecord* record, int32_t* chosen)
{
    for (const MenuItemRecord& item : record->items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        // "Open\tCtrl+O" gives the label "Open"; without a tab, substr takes the whole text.
        const size_t tab = item.text.find('\t');
        const QString label = UiTextToQt(item.text.substr(0, tab));
        if (item.submenu != nullptr) {
            QMenu* sub = menu->addMenu(label);
            sub->setEnabled(item.submenu->enabled);
            FillMenu(sub, item.submenu, chosen);
            continue;
        }
        // The shortcut text is shown only: Ctrl keys reach the menus through
        // MenuFindShortcut, never through Qt shortcuts.
        QAction* action = menu->addAction(
            tab == std::string::npos ? label : label + QLatin1Char('\t') + UiTextToQt(item.text.substr(tab + 1)));
        action->setEnabled(item.enabled);
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        const int32_t command = item.command;
        QObject::connect(action, &QAction::triggered, [chosen, command] { *chosen = command; });
    }
}

} // namespace

StatusCode MenuTrackPopup(MenuRecord* record, const GfxPoint* point, UiWindow window)
{
    if (record == nullptr) return kStatusIllegalArgument;
    QPoint where = QCursor::pos();
    if (point != nullptr) {
        where = QPoint(GfxPointH(*point), GfxPointV(*point));
    } else {
        GfxPoint mouse = 0;
        GfxGetMouse(&mouse);
        where = QPoint(GfxPointH(mouse), GfxPointV(mouse));
    }
    // 0 stands for a popup closed without a choice, so an item whose command is 0 does nothing.
    int32_t chosen = 0;
    QMenu menu;
    FillMenu(&menu, record, &chosen);
    {
        // The inner block ends the modal scope before the choice is passed on.
        const UiModalRunScope run;
        menu.exec(where);
    }
    if (chosen == 0) return kStatusOk;
    // Becomes null if the window is destroyed before the queued call runs; the choice then goes
    // out as a menu event.
    QPointer<DialogWindow> dialogWindow = UiDialogWindowOf(window);
    // Queued, so the command runs from the event loop and not inside the caller of this function.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [dialogWindow, chosen] {
            if (dialogWindow != nullptr) {
                // Only the low 16 bits hold the command; in WM_COMMAND a zero high word marks a
                // menu.
                dialogWindow->Send(kWmCommand, static_cast<uint32_t>(chosen) & 0xffff, 0);
                return;
            }
            TKelEvent event;
            event.kind = kKelEventMenu;
            // The command packs both numbers: 1203 is menu 12, item 3, so items must stay below
            // 100.
            event.SetMenu(static_cast<int16_t>(chosen / 100));
            event.SetItem(static_cast<int16_t>(chosen % 100));
            KelDispatchEvent(&event);
        },
        Qt::QueuedConnection);
    return kStatusOk;
}
