// The main window of the program: CMainFrame over QMainWindow, with the menu
// bar of the framework's menu records, and the view CKeloView that hosts one
// framework dialog (the log window). The frame also sits in the object chain,
// where it answers the status text and the menu refresh.
#pragma once
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Windows/UiTypes.h"

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include <string>

class TDialog;
struct MenuRecord;
class QMenu;

class CKeloView : public QWidget {
public:
    explicit CKeloView(QWidget* parent);
    // Puts the dialog's window into the view.
    void Host(TDialog* dialog, int32_t kind, bool passive);
    TDialog* HostedDialog() const;
    int32_t Kind() const { return kind_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UiWindow hosted_ = nullptr;
    int32_t kind_ = 0;
    bool passive_ = false;
};

class CMainFrame : public QMainWindow, public TKelObject {
public:
    // The frame of 350 x 160 pixels, centred; the settings tree (may be
    // null) gives the saved placement.
    CMainFrame(uint32_t appFlags, PropertyList* settings);
    ~CMainFrame() override;

    UiWindow Handle() const { return handle_; }
    CKeloView* View();
    // Rebuilds the Qt menu bar from the menu record (only the enable and
    // check states when its items are unchanged).
    void SyncMenuBar(MenuRecord* bar);
    const std::string& StatusText() const { return statusText_; }

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SavePlacement();

    UiWindow handle_ = nullptr;
    PropertyList* settings_;
    std::string statusText_;
    std::string barSignature_;
    bool closeAllowed_ = true;
    bool quitApproved_ = false;
};

// The one main frame (null before it is made or after it is gone).
CMainFrame* AppMainFrame();
// Makes the main frame, shown when asked, and gives it to the framework as
// the menu, main and owner window; hosts the dialog (kind 1) when given.
CMainFrame* CreateMainFrame(TDialog* dialog, bool show, uint32_t appFlags, PropertyList* settings);
// Puts a framework dialog into the main view; 0 or the last step's status.
StatusCode HostDialogInView(TDialog* dialog, int32_t kind, bool passive);
// The one way from a menu command number (menu x 100 + item) to the menus.
StatusCode RouteMenuCommand(int32_t id);
// Whether the menu of id / 100 enables item id % 100; false without it.
bool GetToolbarButtonState(int32_t id);
// The command number of the menu item whose accelerator is Ctrl + key, first
// in the main menu bar, then in the front dialog's menu; 0 when none.
int32_t FindShortcutCommand(char key);
// Installs the application filter that turns Ctrl + letter or digit (no Alt)
// key releases into menu commands and F1 into help.
void InstallShortcutFilter();
