// TVSPIColorDlg: the document side of the filter link. The window keeps a
// copy of its content from before a change (the filter source), lends it to
// its filter for every run, shows the filter's result in place of the
// content, and swaps the two back on undo. A failing run never leaves a half
// result: the content from before the filter is shown again.
//
// Each copy carries its own modified flag (whether it holds what its file
// does) and the window keeps the kept copy's title beside it, so that
// whichever copy is shown brings its file, its title and its mark along.
#pragma once
#include "filters/FilterLink.h"
#include "ui/Displays/ColorDialogs.h"

#include <functional>
#include <string>

class TFilterDialog;

class TVSPIColorDlg : public TViewColorDlg {
public:
    TVSPIColorDlg() = default;
    ~TVSPIColorDlg() override;

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    bool IsCommandEnabled(TKelEvent* event) override;
    StatusCode Close() override;

    // Keeps a copy of the shown document and the window's title as the
    // filter source (none without a document); 21002 when it cannot be
    // copied.
    virtual StatusCode KeepFilterSource();
    // Shows a copy of the kept source (nothing when none is kept); 21002 when
    // it cannot be copied. The caller rebuilds the view.
    virtual StatusCode RestoreFilterSource();
    // Shown document and kept source change places, titles and marks with
    // them; nothing without a kept source. A window that shows nothing (its
    // content cleared) shows the kept source again and keeps nothing.
    virtual StatusCode SwapWithFilterSource();
    // Links the filter, opens its window and, with runNow, applies it; 20002
    // for no filter or while one is attached.
    virtual StatusCode AttachFilter(TFilterDialog* filter, bool runNow);
    // The filter announcing itself (cmdFilterAttach); 20004 without document
    // or with another filter attached.
    virtual StatusCode OnFilterAttach(TFilterDialog* filter);
    virtual StatusCode OnFilterDetach();
    // One run of the attached filter from the kept source (cmdFilterApply).
    virtual StatusCode RunFilter();
    // Edit Undo and cmdFilterUndo: shown and kept content swap; twice redoes.
    virtual StatusCode UndoFilter();
    // The attached filter while it still exists, else null.
    virtual TFilterDialog* GetFilter();
    virtual void SetFilter(TFilterDialog* filter);
    // The document's modified flag and the window's modified mark.
    virtual void SetModified(bool on);
    // The mark follows the document; the document's flag (0 without one).
    virtual int32_t SyncModified();

    // Runs a change made in place on the shown content (a data tool, an edit
    // command). When the change kept the content first and then fails, or
    // leaves a value that is not a finite number where the content held
    // none, it is taken back whole: content, title, mark and kept source are
    // as before it, and its status is the result. A cancel keeps what the
    // change did. Within one change only its first keep counts, so that undo
    // goes back to the content from before the whole change.
    StatusCode ChangeContent(const std::function<StatusCode()>& change);

    THandleColor* GetFilterSource() const { return source_; }
    bool ShowsFilterResult() const { return resultShown_ != 0; }

protected:
    // Sends 404 to the attached filter and forgets it.
    void CloseFilter();
    // Ends the attached filter as its Cancel does: a preview nobody accepted
    // goes (the content from before the filter is shown again), then the
    // filter closes. A closing window ends its filter so.
    void EndFilter();
    std::string WindowTitle();
    // 20109 when a result holds a value that is not a finite number while the
    // kept source held none (a filter or a tool overflowed); else 0.
    StatusCode CheckResultValues(const THandleColor* result) const;
    // 20109 when a filter's or a saved transform's result holds a colour
    // that is no colour on its scale (DocumentCheckColours: the first such
    // patch named in the status's detail) while the kept source held none
    // (a filter given absurd points or whites); else 0. Colours computed of
    // a light's spectra are its own, at any luminance.
    StatusCode CheckResultColours(const THandleColor* result) const;

    THandleColor* source_ = nullptr;
    std::string sourceTitle_; // the window's title while source_ was shown
    uint32_t resultShown_ = 0;
    TFilterDialog* filter_ = nullptr;

private:
    // The change running in ChangeContent: whether it kept the content, and
    // the kept source and title from before it.
    struct PendingChange {
        bool active = false;
        bool kept = false;
        THandleColor* source = nullptr;
        std::string sourceTitle;
    };
    // Puts back the content and the kept source from before a failed change.
    void TakeBackChange(PendingChange& change);

    PendingChange change_;
};
