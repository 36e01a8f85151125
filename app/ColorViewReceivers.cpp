// Opening the curve plot and the document information from the menus.
#include "app/ColorViewReceivers.h"

#include "app/AppReceivers.h"
#include "ui/Displays/ColorInfoDialog.h"
#include "ui/Displays/GraphicDialog.h"

#include <new>

namespace {

StatusCode OpenGraphicWindow() { return AppOpenToolWindow(new (std::nothrow) TGraphicDialog); }

// One information window: an open one shows the front document again.
StatusCode OpenDocumentInfo()
{
    if (THandleColorInfoDlg* info = ColorInfoFindOpen()) {
        info->Refresh();
        return info->BringToFront();
    }
    return AppOpenToolWindow(new (std::nothrow) THandleColorInfoDlg);
}

} // namespace

void AppInstallColorViewReceivers()
{
    AppSetToolReceiver(AppTool::GraphicWindow, OpenGraphicWindow);
    AppSetToolReceiver(AppTool::DocumentInfo, OpenDocumentInfo);
}
