// Screenshots of the measurement dialogs against stored pictures.
#pragma once
#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <string>

// The number of pixels in which a window differs from the stored picture; -1
// when that is missing or of another size. With VANTARIS_UPDATE_SCREENSHOTS
// set the picture is stored first.
inline int DifferingPixels(QWidget* window, const char* name)
{
    const std::string path = std::string(VANTARIS_SOURCE_DIR "/tests/measuring_ui/data/") + name;
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (std::getenv("VANTARIS_UPDATE_SCREENSHOTS") != nullptr) shot.save(QString::fromStdString(path));
    const QImage stored = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    if (stored.isNull() || stored.size() != shot.size()) return -1;
    int differing = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != stored.pixel(x, y)) ++differing;
    return differing;
}

inline QWidget* WindowTitled(const char* title)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    return nullptr;
}
