// A combo box of the open colour-document windows whose data fit a wanted
// colour space, for dialogs that need a second document (a reference, a
// target). Entries are numbered from 1 like every combo box.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "ui/Controls/Controls.h"

#include <cstdint>

class TBasicColorDlg;
class THandleColor;

class TVSDocumentChooser : public TChooser {
public:
    static constexpr int32_t kMaxEntries = 50;

    TVSDocumentChooser() = default;

    // Lists the open windows holding a document of the space (0: any; two
    // colorimetric spaces fit each other), at most 50, in chain order.
    virtual void Collect(ColorDataType space);
    // Empties the combo box, collects and adds each window's title; 20002
    // when a listed window is gone.
    virtual StatusCode Fill(ColorDataType space);
    // Fill, keeping the selected item number (the first item when none).
    virtual StatusCode Refill(ColorDataType space);
    // The window of the selected item; null when none is selected or the
    // window has closed since it was listed.
    virtual TBasicColorDlg* GetSelectedDocument();
    // The document of the selected window; null as above.
    virtual THandleColor* GetSelectedData();

    int32_t GetEntryCount() const { return count_; }

protected:
    // An entry's window while it still exists; null once it is gone.
    TBasicColorDlg* LiveEntry(int32_t index) const;

    int32_t count_ = 0;
    TBasicColorDlg* entries_[kMaxEntries] = {};
};
