// The Qt side of the controls: the owner-drawn button widget and the
// delegate that draws a chooser's entries.
#pragma once
#include <QAbstractButton>
#include <QPixmap>
#include <QStyledItemDelegate>


// The raw bytes of an entry, list line or cell text, kept beside Qt's text
// so that the framework reads back exactly what it wrote.
inline constexpr int kControlBytesRole = Qt::UserRole + 1;
// The image index of a list-view row.
inline constexpr int kControlImageRole = Qt::UserRole + 2;

// A push button the program draws: its dialog's control paints into the
// dialog's backing image, and the button shows that part of the image.
class OwnerDrawButton : public QAbstractButton {
public:
    explicit OwnerDrawButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws a chooser's entries: separators and disabled entries grey, the
// highlighted entry in the highlight colours, the rest in window colours.
class ComboEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
