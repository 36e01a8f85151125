// Window placement kept in the settings and read back at the next start.
#include "tests/ui/UiTestSupport.h"

#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Windows/UiWindows.h"
#include "ui/qt/WindowRegistry.h"

#include <QWidget>

#include <memory>
#include <string>

namespace {

struct ListFree {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};

} // namespace

// A start restores the placement before the window is shown, when it has no
// frame yet; a placement that counted the frame in then grew the window by
// the frame at every start. Five starts keep the first geometry.
TEST(WindowPlacement, EveryStartRestoresTheGeometryTheLastOneSaved)
{
    std::unique_ptr<PropertyList, ListFree> settings(PListCreate());
    QRect first;
    std::string saved;
    for (int start = 0; start < 5; ++start) {
        QWidget window;
        window.resize(350, 160);
        window.move(200, 150);
        UiWindow handle = UiHandleOfWidget(&window);
        ASSERT_EQ(UiRestoreWindowRect(handle, settings.get(), "Window", false), kStatusOk);
        window.show();
        ProcessEvents();
        if (start == 0) first = window.geometry();
        EXPECT_EQ(window.geometry(), first) << "start " << start;
        ASSERT_EQ(UiSaveWindowRect(handle, settings.get(), "Window"), kStatusOk);
        const std::string now = PListGetString(settings.get(), "Window", "");
        if (start > 0) {
            EXPECT_EQ(now, saved) << "start " << start;
        }
        saved = now;
    }
    EXPECT_EQ(first.size(), QSize(350, 160));
}

// A placement that keeps its size only moves the window.
TEST(WindowPlacement, KeepingTheSizeMovesOnly)
{
    std::unique_ptr<PropertyList, ListFree> settings(PListCreate());
    QWidget window;
    window.resize(300, 200);
    window.move(100, 100);
    window.show();
    ProcessEvents();
    UiWindow handle = UiHandleOfWidget(&window);
    const QPoint client = window.geometry().topLeft();
    ASSERT_EQ(UiSaveWindowRect(handle, settings.get(), "Window"), kStatusOk);
    window.setGeometry(50, 60, 420, 240);
    ProcessEvents();
    ASSERT_EQ(UiRestoreWindowRect(handle, settings.get(), "Window", true), kStatusOk);
    ProcessEvents();
    EXPECT_EQ(window.geometry().size(), QSize(420, 240));
    EXPECT_EQ(window.geometry().topLeft(), client);
}
