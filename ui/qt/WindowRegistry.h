// The opaque window handles of the framework and the Qt widgets they name.
// A handle is a number that grows through the run, so a handle of a window
// that is gone never names a new one.
#pragma once
#include "ui/Windows/UiTypes.h"

class QWidget;

// The handle of a widget, made on first use.
UiWindow UiHandleOfWidget(QWidget* widget);
// The widget of a handle, null once the widget is gone (or for null).
QWidget* UiWidgetOfHandle(UiWindow window);
