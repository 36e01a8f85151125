// Item fonts of a dialog: logical fonts kept in the dialog's font cache and
// the Qt fonts made from them. Qt keeps the font data itself, so the cache
// holds only the logical records and bounds how many distinct fonts a dialog
// uses.
#pragma once
#include "ui/Dialogs/Dialog.h"

#include <QFont>

class QWidget;

// The logical record of a Qt font at a screen resolution, and back.
UiLogFont UiLogFontOf(const QFont& font, int dpi);
QFont UiQtFontOf(const UiLogFont& font, int dpi);
// Gives an item the dialog's font changed by the request (weight, or height
// when not 0) through the dialog's font cache; with the cache full the item
// takes the system font.
void UiSetItemFont(TDialog* dialog, QWidget* dialogWidget, QWidget* item, int32_t weight, int32_t height);
