// Window handles shared with another deliverable of the process (the
// instrument library keeps its own table), and the program's main window as
// the library finds it.
#include "tests/ui/UiTestSupport.h"

#include "ui/Windows/UiWindows.h"
#include "ui/qt/WindowRegistry.h"

#include <QCoreApplication>
#include <QVariant>
#include <QWidget>

#include <algorithm>

TEST(WindowHandles, AHandleGivenElsewhereIsKeptAndNeverGivenAgain)
{
    // Another deliverable names a widget with the next handle of the process.
    QWidget foreign;
    const quintptr next = std::max<quintptr>(qApp->property("vtNextHandle").value<quintptr>(), 0x1000);
    foreign.setProperty("vtHandle", QVariant::fromValue(next));
    qApp->setProperty("vtNextHandle", QVariant::fromValue(next + 4));

    const UiWindow handle = UiHandleOfWidget(&foreign);
    EXPECT_EQ(reinterpret_cast<quintptr>(handle), next);
    EXPECT_EQ(UiWidgetOfHandle(handle), &foreign);
    QWidget own;
    EXPECT_GT(reinterpret_cast<quintptr>(UiHandleOfWidget(&own)), next);
}

TEST(WindowHandles, TheProgramsMainWindowIsFoundThroughTheWindowSystem)
{
    EXPECT_EQ(UiFindProgramMainWindow(), nullptr);
    QWidget main;
    const UiWindow handle = UiHandleOfWidget(&main);
    UiSetMainWindow(handle);
    EXPECT_EQ(UiFindProgramMainWindow(), handle);
    QWidget other;
    UiSetMainWindow(UiHandleOfWidget(&other));
    EXPECT_EQ(UiFindProgramMainWindow(), UiHandleOfWidget(&other));
    UiSetMainWindow(nullptr);
    EXPECT_EQ(UiFindProgramMainWindow(), nullptr);
}
