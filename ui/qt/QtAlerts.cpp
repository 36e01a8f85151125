// The Qt defaults of the message-box and help hooks.
#include "foundation/System/SysUtils.h"
#include "ui/Windows/UiHooks.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/QtText.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

UiButton UiQtMessageBox(const UiMessageBoxRequest& request)
{
    // Without a window system no person can answer: nothing is confirmed.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return UiButton::Cancel;
    QMessageBox box(UiWidgetOfHandle(request.owner));
    box.setText(UiTextToQt(request.text));
    // A box without a caption of its own is titled with the product's name,
    // not the name of the program file.
    box.setWindowTitle(UiTextToQt(request.caption.empty() ? SysGetProductName() : request.caption));
    // Errors hold the whole program until they are seen.
    box.setWindowModality(request.applicationModal || request.owner == nullptr ? Qt::ApplicationModal
                                                                               : Qt::WindowModal);
    std::vector<QMessageBox::StandardButton> buttons;
    switch (request.kind) {
    case 1:
        box.setIcon(QMessageBox::Critical);
        buttons = {QMessageBox::Ok};
        break;
    case 2:
        box.setIcon(QMessageBox::Question);
        buttons = {QMessageBox::Ok, QMessageBox::Cancel};
        break;
    case 3:
        box.setIcon(QMessageBox::Question);
        buttons = {QMessageBox::Yes, QMessageBox::No};
        break;
    case 4:
    case 5:
        box.setIcon(QMessageBox::Question);
        buttons = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        break;
    default:
        box.setIcon(QMessageBox::Information);
        buttons = {QMessageBox::Ok};
        break;
    }
    for (QMessageBox::StandardButton button : buttons) box.addButton(button);
    const size_t defaultIndex = static_cast<size_t>(std::max(1, request.defaultButton)) - 1;
    if (defaultIndex < buttons.size()) box.setDefaultButton(buttons[defaultIndex]);
    const UiModalRunScope run;
    switch (box.exec()) {
    case QMessageBox::Cancel: return UiButton::Cancel;
    case QMessageBox::No: return UiButton::No;
    case QMessageBox::Yes: return UiButton::Yes;
    default: return UiButton::Ok;
    }
}

StatusCode UiQtLaunchHelp(const std::string& path, const std::string&)
{
    const QUrl url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
    return QDesktopServices::openUrl(url) ? kStatusOk : kStatusFileCannotOpen;
}
