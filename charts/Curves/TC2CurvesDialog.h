// TTC2CurvesDialog: tone curves from two open colour documents of one chart,
// the device colours that were printed and their measured (CIE) colours. The
// fitted curves go to the graph window, or through a save dialog into a text
// table, PostScript transfer functions or a linearisation file.
#pragma once
#include "colordata/Curves/CurveSet.h"
#include "colordata/DataSet/DataSet.h"
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

inline constexpr int16_t kTC2CurvesDialog = 824;

enum : int32_t {
    kTC2CurvesGraph = 1,
    kTC2CurvesText = 2,
    kTC2CurvesPostScript = 3,
    kTC2CurvesLinearization = 4,
};

class TTC2CurvesDialog : public TDialog {
public:
    TTC2CurvesDialog();

    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    // Lists the titles of the open colour-document windows in both document
    // choosers ("(nothing)" when there is none). A list that changed selects
    // the first document for the device colours and the second (else the
    // first) for the CIE colours; an unchanged list keeps the choices.
    virtual void RefreshDocumentLists();
    // The chosen documents' data sets (none for a title that no longer
    // names a colour-document window); 20003 when one is missing.
    virtual StatusCode ReadSelectedDocuments();
    // The output of the chosen curve type: 20003 when a document is
    // missing; the fit's or the writer's status (a failed writer leaves no
    // new file and an old one unchanged); 0 when the save was cancelled.
    virtual StatusCode Export();

    // The first dialog of the object chain with that title; null for none.
    static TDialog* FindDialogByTitle(const char* title);

    ColorDataSet* GetDeviceSet() const { return deviceSet_; }
    ColorDataSet* GetCIESet() const { return cieSet_; }

private:
    TChooser deviceChooser_;     // item 3
    TChooser cieChooser_;        // item 5
    TChooser curveTypeChooser_;  // item 7
    ColorDataSet* deviceSet_ = nullptr;  // not owned
    ColorDataSet* cieSet_ = nullptr;     // not owned
};

// One graph curve per channel of the space, named "<channel> Gradation" and
// drawn in the channel's colour: 101 points of the inverse curve over the
// channel's range, y relative to it. The curves stay in the global curve
// list and are reused by the next graph. An evaluation's failing status.
StatusCode TC2CurvesDrawGraph(const CurveSet* curves, ColorDataType space);
