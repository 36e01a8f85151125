// TFilterDialog: the base of every filter. A filter is a framework dialog
// linked to one document window; each run turns the document's kept source,
// patch by patch (pixel by pixel for pictures), into a new destination that
// the window then shows. Edits of the parameters re-run the filter once the
// user has paused for a second.
#pragma once
#include "colordata/Charts/DataSetLayout.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "filters/FilterLink.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

class LTColorTrafo;
class THandleColor;

// A deferred re-run is due this long after the last edit.
inline constexpr uint64_t kFilterRerunDelayMs = 1000;
// The progress display: runs of at least this many patches only, once they
// have lasted longer than kFilterProgressDelayMs with less than a quarter done.
inline constexpr int32_t kFilterProgressMinPatches = 100;
inline constexpr uint64_t kFilterProgressDelayMs = 1000;

// Gives each patch of the destination the name (label) and the sample number
// of the source's patch at the same index, for the patches both have, and a
// destination of as many patches a copy of the source's device values (its
// second set) and the source's layout, so that a result made patch by patch
// keeps the IDs, places and device values of the patches it was made from.
// Pictures have none of them.
void FilterCopyPatchRecords(const THandleColor* source, THandleColor* destination);

class TFilterDialog : public TDialog {
public:
    TFilterDialog();

    // TKelElement / TDialog.
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    bool IsCommandEnabled(TKelEvent* event) override;
    StatusCode OnIdle(TKelEvent* event) override;
    StatusCode Close() override;
    // The window's close box cancels, as Cancel and Escape do.
    intptr_t DialogProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // Links the filter to a document window (null unlinks) and sends it
    // cmdFilterAttach; always 0.
    virtual StatusCode SetLink(TKelObject* documentWindow);
    // Reads the parameters and asks the document for a run; the run's status.
    // A filter without a window closes itself afterwards.
    virtual StatusCode Apply();
    // Asks the document to take back its kept source.
    virtual StatusCode Cancel();
    // Re-runs the filter kFilterRerunDelayMs after now, unless edited again.
    virtual void ScheduleApply();
    virtual ColorDataType GetSourceType();
    virtual ColorDataType GetDestinationType();
    // The document's kept source (no reference added); null without a link.
    virtual THandleColor* GetSourceData();
    // Transforms one colour of the source type (ten values, in place).
    virtual StatusCode TransformColor(double* values);
    // Reads the dialog's controls into the parameters; the default does nothing.
    virtual StatusCode ReadParameters();
    virtual StatusCode Prepare(FilterIORecord* record);
    virtual StatusCode CreateDestination(FilterIORecord* record);
    // The per-patch loop with its progress display.
    virtual StatusCode Run(FilterIORecord* record);
    virtual StatusCode AfterRun(FilterIORecord* record);
    // The serialisable transform the filter applies; null when it has none.
    virtual LTColorTrafo* GetTrafo();
    // Writes GetTrafo's transform as a property-list text file chosen by the user.
    virtual StatusCode SaveFilter();

    bool IsEnabled() const { return enabled_ != 0; }
    void SetEnabled(bool on) { enabled_ = on ? 1 : 0; }
    bool IsRerunPending() const { return rerunPending_; }
    uint64_t GetRerunDeadline() const { return rerunDeadline_; }

protected:
    // The link when its document window is still in the object chain; null otherwise.
    TKelObject* LiveLink() const;
    // Whether the link's window takes a run now (no loop holding it refuses
    // one); true without a link.
    bool LinkTakesRuns();
    void CancelRerun() { rerunPending_ = false; }
    // What OK and Cancel of a filter window do: OK enables the filter, applies
    // it and closes (the run's status); Cancel takes the source back and
    // closes (20002).
    StatusCode AcceptAndClose();
    StatusCode CancelAndClose();
    // What an Enable box does: the filter is switched on or off, the box shows
    // it and the document shows the result at once.
    StatusCode ToggleEnabled(int16_t item);

    TKelObject* link_ = nullptr; // a reference is held while linked
    ColorDataType sourceType_ = kColorNone;
    ColorDataType destinationType_ = kColorNone;
    int32_t count_ = 0;
    // The patch being transformed, for TransformColor overrides.
    LayoutPosition currentPosition_{0, 0};
    int32_t currentIndex_ = 0;
    // The deferred re-run: the 64-bit clock has no wrap-around to fear, and
    // "no re-run" is a state of its own rather than a reserved time.
    bool rerunPending_ = false;
    uint64_t rerunDeadline_ = 0;
    int32_t enabled_ = 1;

private:
    bool applying_ = false; // a run asked of the document is under way
};
