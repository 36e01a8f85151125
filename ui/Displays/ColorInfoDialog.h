// The information window of the front colour document: file, data kind,
// colour space, count and layout, and the height the user may set (command
// 1502 to the document window).
#pragma once
#include "ui/Dialogs/Dialog.h"

inline constexpr int16_t kColorInfoDialog = 370;
// The document window's command that sets its height.
inline constexpr int16_t kCmdSetDocumentHeight = 1502;

class THandleColorInfoDlg;
// The open document-information window, null when there is none.
THandleColorInfoDlg* ColorInfoFindOpen();

class THandleColorInfoDlg : public TDialog {
public:
    THandleColorInfoDlg();

    StatusCode OnInitDialog() override;
    // Item 13 sends the height to the window that was shown: 20002 when it is
    // gone or the height is not positive; a failed number read is returned.
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    // Shows the front colour-document window's document; every item empty
    // without one.
    virtual void Refresh();

    TDialog* GetShownWindow() const { return window_shown_; }

private:
    TDialog* window_shown_ = nullptr;
};
