// The file dialog over Qt's own QFileDialog (not the desktop's), so filters,
// the chosen filter, the default suffix, the overwrite prompt and the
// must-exist rule behave alike on every desktop.
#include "ui/Files/FileDialogs.h"
#include "ui/qt/WindowRegistry.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

bool UiQtFileDialog(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
{
    QWidget* owner = request.owner != nullptr ? UiWidgetOfHandle(request.owner) : nullptr;
    QFileDialog dialog(owner, QString::fromUtf8(request.title.c_str()));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Patterns match regardless of case (*.icm lists PROFILE.ICM).
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    QStringList filters;
    for (const std::string& filter : request.filters) {
        filters << QString::fromUtf8(filter.c_str());
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.front());
    }
    if (!request.folder.empty()) {
        dialog.setDirectory(QString::fromLocal8Bit(request.folder.c_str()));
    }
    if (!request.fileName.empty()) {
        dialog.selectFile(QString::fromLocal8Bit(request.fileName.c_str()));
    }
    if (!request.defaultSuffix.empty()) {
        dialog.setDefaultSuffix(QString::fromUtf8(request.defaultSuffix.c_str()));
    }
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    answer->path = dialog.selectedFiles().front().toLocal8Bit().toStdString();
    answer->filterIndex = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter()));
    return true;
}
