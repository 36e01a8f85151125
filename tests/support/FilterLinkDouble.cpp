// The document double of the filter link.
#include "support/FilterLinkDouble.h"

#include "foundation/Objects/KelEvent.h"

#include <utility>

// Plays a document window that holds the shown data, a source copy and one filter, and owns a
// reference to each, given back here. The attach command clones the shown data into the source, a
// run hands that source to the filter and shows the destination it returns, and undo swaps the
// two. Attaching has to come first: a run that lacks shown data, a filter or a source changes
// nothing and returns kStatusOk.
DocumentWindowDouble::~DocumentWindowDouble()
{
    if (filter_ != nullptr) filter_->Release();
    if (shown_ != nullptr) shown_->Release();
    if (source_ != nullptr) source_->Release();
}

// Does not set filter_ itself; that happens only when cmdFilterAttach reaches DoCommand.
StatusCode DocumentWindowDouble::AttachFilter(TFilterDialog* filter, bool runNow)
{
    if (filter == nullptr || filter_ != nullptr) return kStatusCancelled;
    filter->SetLink(this);
    filter->Create(kDlgDeleteWhenClosed, nullptr, 0);
    if (!runNow) return kStatusOk;
    return filter->Apply();
}

void DocumentWindowDouble::CloseWindow()
{
    if (filter_ != nullptr) KelSendCommandTo(filter_, cmdCloseWindow, 0);
}

// After a run, a second swap brings the result back, so undo also serves as redo.
void DocumentWindowDouble::SwapShownAndSource()
{
    if (source_ == nullptr) return;
    std::swap(shown_, source_);
    showsResult_ = !showsResult_;
    ++redraws;
}

StatusCode DocumentWindowDouble::RunFilter()
{
    if (shown_ == nullptr || filter_ == nullptr || source_ == nullptr) return kStatusOk;
    FilterIORecord record{source_, nullptr};
    FileSpec path;
    shown_->GetPath(&path);
    TFilterDialog* filter = filter_;
    // The local pointer and the extra reference keep the filter usable to the end of the run, even
    // if a command detaches it and filter_ becomes null.
    filter->Retain();
    StatusCode status = KelSendCommandTo(filter, cmdFilterPrepare, reinterpret_cast<intptr_t>(&record));
    if (status == kStatusOk) status = KelSendCommandTo(filter, cmdFilterRun, reinterpret_cast<intptr_t>(&record));
    if (status == kStatusOk && record.destination != nullptr) {
        record.destination->SetPath(&path);
        record.destination->SetModified(1);
        shown_->Release();
        shown_ = record.destination;
        showsResult_ = true;
        ++redraws;
        status = KelSendCommandTo(filter, cmdFilterAfterRun, reinterpret_cast<intptr_t>(&record));
    } else {
        if (record.destination != nullptr) record.destination->Release();
        // An earlier result no longer stands once a rerun yields nothing, so a fresh clone of the
        // source replaces it.
        if (showsResult_) {
            if (THandleColor* copy = source_->Clone()) {
                shown_->Release();
                shown_ = copy;
                ++redraws;
            }
        }
        showsResult_ = false;
    }
    filter->Release();
    return status;
}

StatusCode DocumentWindowDouble::DoCommand(TKelEvent* event, int32_t commandCode)
{
    const intptr_t parameter = event != nullptr ? event->GetParameter() : 0;
    switch (commandCode) {
    case cmdFilterAttach:
        if (shown_ != nullptr && filter_ == nullptr) {
            // Cloned before the old source is let go, so running out of memory leaves the link as
            // it was.
            THandleColor* copy = shown_->Clone();
            if (copy == nullptr) return kStatusOutOfMemory;
            if (source_ != nullptr) source_->Release();
            source_ = copy;
            showsResult_ = false;
            filter_ = reinterpret_cast<TFilterDialog*>(parameter);
            filter_->Retain();
        }
        return kStatusOk;
    case cmdFilterDetach:
        // A detach from some other filter is ignored, and source_ stays so that undo still works
        // afterwards.
        if (filter_ != nullptr && reinterpret_cast<TFilterDialog*>(parameter) == filter_) {
            filter_->Release();
            filter_ = nullptr;
        }
        return kStatusOk;
    case cmdFilterApply:
        return RunFilter();
    case cmdFilterUndo:
    case cmdEditUndo:
        SwapShownAndSource();
        return kStatusOk;
    case cmdFilterGetSource:
        if (auto* record = reinterpret_cast<FilterIORecord*>(parameter)) record->source = source_;
        return kStatusOk;
    case cmdFilterShow:
        ++forwarded405;
        return KelSendCommandTo(filter_, cmdBringForward, 0);
    default:
        return TKelObject::DoCommand(event, commandCode);
    }
}

DocumentDouble::~DocumentDouble()
{
    // Closing comes first because the filter is told through the window, which must still exist
    // then.
    window_->CloseWindow();
    window_->Release();
}

StatusCode DocumentDouble::EditUndo() { return KelSendCommandTo(window_, cmdEditUndo, 0); }

StatusCode DocumentDouble::ShowFilter() { return KelSendCommandTo(window_, cmdFilterShow, 0); }

std::unique_ptr<FilterLinkDocument> MakeDocumentDouble(THandleColor* data)
{
    return std::make_unique<DocumentDouble>(data);
}
