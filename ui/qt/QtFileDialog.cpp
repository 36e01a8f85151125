// The file dialog over Qt's own QFileDialog (not the desktop's), so filters,
// the chosen filter, the default suffix, the overwrite prompt and the
// must-exist rule behave alike on every desktop.
#include "ui/Files/FileDialogs.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/WindowRegistry.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace {

// The extension of a filter's first pattern ("TIFF images (*.tif *.tiff)"
// gives "tif"); empty for a pattern that is no plain extension (*.*).
QString UiFilterSuffix(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf('(');
    const QString patterns = open < 0 ? QString() : filter.mid(open + 1).section(')', 0, 0);
    const QString first = patterns.section(' ', 0, 0, QString::SectionSkipEmpty);
    if (!first.startsWith(QStringLiteral("*."))) return {};
    const QString suffix = first.mid(2);
    return suffix.contains('*') || suffix.contains('?') ? QString() : suffix;
}

} // namespace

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
        // A name typed without extension takes the one of the type chosen in
        // the list, as the chosen type is what the caller writes.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &request](const QString& filter) {
            const QString suffix = UiFilterSuffix(filter);
            dialog.setDefaultSuffix(suffix.isEmpty() ? QString::fromUtf8(request.defaultSuffix.c_str()) : suffix);
        });
    }
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    const UiModalRunScope run;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    answer->path = dialog.selectedFiles().front().toLocal8Bit().toStdString();
    answer->filterIndex = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter()));
    return true;
}
