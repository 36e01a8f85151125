// The menu items that open colour views reach their receivers once the
// program installs them: "New Graphic Window" opens a curve plot each time,
// File > Info one information window on the front colour document.
#include "AppTestSupport.h"
#include "app/ColorViewReceivers.h"
#include "app/KVSMainObj.h"
#include "app/shell/MainFrame.h"
#include "colordata/Documents/ColorDocument.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Displays/ColorInfoDialog.h"
#include "ui/Displays/GraphicDialog.h"
#include "ui/Windows/Menus.h"
#include "ui/Windows/UiHooks.h"

#include <QCoreApplication>
#include <QEvent>

#include <vector>

namespace {

// Walks the object chain from its first entry and keeps the objects that are a T and still open,
// in chain order. The cast filters by actual class, so a dialog derived from T counts as well.
template <class T>
std::vector<T*> OpenOfKind()
{
    std::vector<T*> found;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* dialog = dynamic_cast<T*>(object); dialog != nullptr && dialog->IsOpen()) found.push_back(dialog);
    return found;
}

// Sends command 404 to each dialog and then lets the deletion finish. DeferredDelete events are
// posted explicitly because processEvents() alone does not deliver them outside a running event
// loop. The pointers passed in must not be used afterwards.
void CloseAll(const std::vector<TDialog*>& dialogs)
{
    for (TDialog* dialog : dialogs) KelSendCommandTo(dialog, 404, 0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KelPurgeObjects();
}

class ColorViewReceivers : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        BuildMenus();
    }
    void TearDown() override
    {
        // The hook and the front dialog are set through global functions, so they are cleared here
        // before the next test can reach this test's window.
        UiSetFrontColorDialogHook(nullptr);
        AppSetFrontColorDialog(nullptr);
        AppFixture::TearDown();
    }
};

} // namespace

TEST_F(ColorViewReceivers, NewGraphicWindowOpensAPlotEachTime)
{
    // Checked before the install, so that the enabled state below can only come from the
    // receivers. A command number is the menu times 100 plus the item: 310 and 9 give 31009.
    EXPECT_FALSE(FindMenu(310)->IsItemEnabled(9));
    AppInstallColorViewReceivers();
    EXPECT_TRUE(FindMenu(310)->IsItemEnabled(9));
    EXPECT_EQ(RouteMenuCommand(31009), kStatusOk);  // Special > New Graphic Window
    EXPECT_EQ(RouteMenuCommand(31009), kStatusOk);
    const std::vector<TGraphicDialog*> plots = OpenOfKind<TGraphicDialog>();
    ASSERT_EQ(plots.size(), 2u);
    CloseAll({plots.begin(), plots.end()});
    EXPECT_TRUE(OpenOfKind<TGraphicDialog>().empty());
}

TEST_F(ColorViewReceivers, InfoShowsTheFrontColourDocument)
{
    AppInstallColorViewReceivers();
    UiSetFrontColorDialogHook(AppFrontColorDialog);  // as the program does at start
    auto* window = new TBasicColorDlg;
    auto* document = new THandleTC;
    ASSERT_EQ(document->Create(0, 0, 12, kColorLab), kStatusOk);
    window->SetDocument(document);
    AppSetFrontColorDialog(window);
    EXPECT_EQ(RouteMenuCommand(30509), kStatusOk);  // File > Info
    EXPECT_EQ(RouteMenuCommand(30509), kStatusOk);
    const std::vector<THandleColorInfoDlg*> infos = OpenOfKind<THandleColorInfoDlg>();
    // Two Info commands leave one window, whereas two plot commands above leave two.
    ASSERT_EQ(infos.size(), 1u);
    char text[32] = {};
    infos[0]->GetItemText(4, text, sizeof text);
    // Field 4 shows the four-character colour tag, so "Lab" keeps its trailing blank; field 6
    // shows the 12 colours passed to Create.
    EXPECT_STREQ(text, "Lab ");
    infos[0]->GetItemText(6, text, sizeof text);
    EXPECT_STREQ(text, "12");
    CloseAll({infos.begin(), infos.end()});
    delete window;
}
