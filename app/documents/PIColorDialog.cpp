// The filter link as the document window plays it: keeping, lending and
// restoring the filter source, and taking over a run's result.
#include "app/documents/PIColorDialog.h"

#include "colordata/Documents/ColorDocument.h"
#include "filters/FilterDialog.h"
#include "foundation/Objects/KelEvent.h"
#include "ui/Dialogs/DialogLoop.h"

TVSPIColorDlg::~TVSPIColorDlg()
{
    CloseFilter();
    if (source_ != nullptr) source_->Release();
    source_ = nullptr;
    if (change_.source != nullptr) change_.source->Release();
    change_.source = nullptr;
}

void TVSPIColorDlg::CloseFilter()
{
    if (TFilterDialog* filter = GetFilter()) {
        filter->Retain();
        KelSendCommandTo(filter, cmdCloseWindow, 0);
        filter->Release();
    }
    SetFilter(nullptr);
}

void TVSPIColorDlg::EndFilter()
{
    if (TFilterDialog* filter = GetFilter()) {
        filter->Retain();
        filter->Cancel();
        filter->Release();
    }
    CloseFilter();
}

StatusCode TVSPIColorDlg::DoCommand(TKelEvent* event, int32_t commandCode)
{
    const intptr_t parameter = event != nullptr ? event->GetParameter() : 0;
    switch (commandCode) {
    case cmdEditUndo:
        return UndoFilter();
    case cmdFilterUndo:
        // A filter's cancel takes back its own result only: a filter that
        // opened on a window without content never had one.
        return document_ != nullptr ? UndoFilter() : StatusCode{kStatusOk};
    case cmdFilterAttach:
        return OnFilterAttach(reinterpret_cast<TFilterDialog*>(parameter));
    case cmdFilterDetach:
        return OnFilterDetach();
    case cmdFilterApply:
        return RunFilter();
    case cmdFilterShow: {
        TFilterDialog* filter = GetFilter();
        return filter != nullptr ? KelSendCommandTo(filter, cmdBringForward, 0) : StatusCode{kStatusOk};
    }
    case cmdFilterGetSource:
        if (auto* record = reinterpret_cast<FilterIORecord*>(parameter)) record->source = source_;
        return kStatusOk;
    default:
        return TViewColorDlg::DoCommand(event, commandCode);
    }
}

bool TVSPIColorDlg::IsCommandEnabled(TKelEvent* event)
{
    switch (event != nullptr ? event->GetCommandCode() : 0) {
    case cmdEditUndo:
    case cmdFilterUndo:
        // Also after Clear: the cleared content is kept for it.
        return source_ != nullptr && GetFilter() == nullptr;
    case cmdFilterAttach:
    case cmdFilterDetach:
    case cmdFilterApply:
    case cmdFilterGetSource:
        return true;
    case cmdFilterShow:
        return GetFilter() != nullptr;
    default:
        return TViewColorDlg::IsCommandEnabled(event);
    }
}

StatusCode TVSPIColorDlg::Close()
{
    EndFilter();
    return TViewColorDlg::Close();
}

StatusCode TVSPIColorDlg::KeepFilterSource()
{
    if (change_.active) {
        // The content from before the change is kept already.
        if (change_.kept) return kStatusOk;
        THandleColor* copy = nullptr;
        if (document_ != nullptr && (copy = document_->Clone()) == nullptr) return kStatusOutOfMemory;
        // The source kept before the change stays until the change succeeds.
        change_.kept = true;
        change_.source = source_;
        change_.sourceTitle = std::move(sourceTitle_);
        source_ = copy;
        sourceTitle_ = copy != nullptr ? WindowTitle() : std::string();
        return kStatusOk;
    }
    if (source_ != nullptr) source_->Release();
    source_ = nullptr;
    sourceTitle_.clear();
    if (document_ == nullptr) return kStatusOk;
    source_ = document_->Clone();
    if (source_ == nullptr) return kStatusOutOfMemory;
    sourceTitle_ = WindowTitle();
    return kStatusOk;
}

StatusCode TVSPIColorDlg::RestoreFilterSource()
{
    THandleColor* copy = nullptr;
    if (source_ != nullptr) {
        copy = source_->Clone();
        if (copy == nullptr) return kStatusOutOfMemory;
    }
    SetDocument(copy);
    return kStatusOk;
}

StatusCode TVSPIColorDlg::SwapWithFilterSource()
{
    if (source_ == nullptr) return kStatusOk;
    THandleColor* copy = nullptr;
    if (document_ != nullptr) {
        copy = document_->Clone();
        if (copy == nullptr) return kStatusOutOfMemory;
    }
    THandleColor* kept = source_;
    const std::string keptTitle = sourceTitle_;
    source_ = copy;
    sourceTitle_ = copy != nullptr ? WindowTitle() : std::string();
    SetDocument(kept);
    // The content brings its title back (New Patches renamed the window).
    if (!keptTitle.empty() && keptTitle != WindowTitle()) SetTitle(keptTitle.c_str());
    SyncModified();
    return kStatusOk;
}

std::string TVSPIColorDlg::WindowTitle()
{
    char title[kDlgTextLimit] = "";
    GetTitle(title, sizeof title);
    return title;
}

StatusCode TVSPIColorDlg::AttachFilter(TFilterDialog* filter, bool runNow)
{
    if (filter == nullptr || GetFilter() != nullptr) return kStatusCancelled;
    StatusCode status = filter->SetLink(this);
    if (status != kStatusOk) return status;
    status = filter->Create(kDlgDeleteWhenClosed, GetWindow(), 0);
    // A filter whose opening failed (its file choice cancelled, say) was
    // never shown: it lets go of the window instead of staying linked unseen,
    // which would keep every other filter from the window.
    if (status == kStatusOk && filter->GetWindow() != nullptr && !filter->IsShown() &&
        filter->GetResult() != kStatusOk) {
        status = filter->GetResult();
        filter->Close();
        return status;
    }
    if (status != kStatusOk || !runNow) return status;
    // The filter may close itself inside Apply (a filter without a window).
    filter->Retain();
    status = filter->Apply();
    filter->Release();
    return status;
}

StatusCode TVSPIColorDlg::OnFilterAttach(TFilterDialog* filter)
{
    if (document_ == nullptr || GetFilter() != nullptr || filter == nullptr) return kStatusMiscError;
    const StatusCode status = KeepFilterSource();
    if (status != kStatusOk) return status;
    resultShown_ = 0;
    SetFilter(filter);
    return kStatusOk;
}

StatusCode TVSPIColorDlg::OnFilterDetach()
{
    SetFilter(nullptr);
    return kStatusOk;
}

StatusCode TVSPIColorDlg::RunFilter()
{
    TFilterDialog* filter = GetFilter();
    if (filter == nullptr || document_ == nullptr) return kStatusOk;
    // The run lends the kept source to the filter and its result takes the
    // content's place, while a progress display lets events through: the
    // window takes no action meanwhile, so nothing is freed under the run
    // and no change made meanwhile is lost.
    const TDialogLoop run(this, DialogLoopKind::kLoopRefusesActions);
    // A filter that takes the patches out of a standard chart's form, or
    // adds patches of its own, finds the device values the chart gave them
    // beside them, as in any measured chart, and keeps them.
    if (source_ != nullptr) {
        if (const StatusCode stored = DocumentStoreChartDeviceValues(source_); stored != kStatusOk) return stored;
    }
    FilterIORecord record{source_, nullptr};
    FileSpec path;
    document_->GetPath(&path);

    filter->Retain();
    StatusCode status = KelSendCommandTo(filter, cmdFilterPrepare, reinterpret_cast<intptr_t>(&record));
    if (status == kStatusOk) status = KelSendCommandTo(filter, cmdFilterRun, reinterpret_cast<intptr_t>(&record));
    if (status == kStatusOk && record.destination != nullptr) status = CheckResultValues(record.destination);
    if (status == kStatusOk && record.destination != nullptr) status = CheckResultColours(record.destination);
    if (status == kStatusOk && record.destination != nullptr) {
        THandleColor* result = record.destination;
        record.destination = nullptr;
        // A filter changes values; what describes the data stays.
        DocumentKeepDescription(source_, result);
        result->SetPath(&path);
        result->SetModified(1);
        SetDocument(result);
        SetModified(true);
        resultShown_ = 1;
        status = KelSendCommandTo(filter, cmdFilterAfterRun, reinterpret_cast<intptr_t>(&record));
    } else {
        if (record.destination != nullptr) record.destination->Release();
        record.destination = nullptr;
        if (resultShown_ != 0) {
            RestoreFilterSource();
            UpdateFromDocument();
            resultShown_ = 0;
        }
    }
    filter->Release();
    return status;
}

StatusCode TVSPIColorDlg::UndoFilter() { return SwapWithFilterSource(); }

StatusCode TVSPIColorDlg::CheckResultValues(const THandleColor* result) const
{
    // A source that held such values already (a NaN the file had) does not
    // make every later change fail.
    if (DocumentValuesFinite(result) || !DocumentValuesFinite(source_)) return kStatusOk;
    return kStatusMathOutOfRange;
}

StatusCode TVSPIColorDlg::CheckResultColours(const THandleColor* result) const
{
    // A source that held such colours already does not make every later
    // change fail.
    if (!DocumentValuesPlausible(source_)) return kStatusOk;
    return DocumentCheckColours(result);
}

StatusCode TVSPIColorDlg::ChangeContent(const std::function<StatusCode()>& change)
{
    // A change inside another is decided by the outer one.
    if (change_.active) return change();
    change_ = PendingChange{};
    change_.active = true;
    StatusCode status = change();
    PendingChange done = std::move(change_);
    change_ = PendingChange{};
    if (!done.kept) return status;
    if (status == kStatusOk || status == kStatusCancelled) {
        const StatusCode values = CheckResultValues(document_);
        if (values != kStatusOk) status = values;
    }
    if (status == kStatusOk || status == kStatusCancelled) {
        if (done.source != nullptr) done.source->Release();
        return status;
    }
    TakeBackChange(done);
    return status;
}

void TVSPIColorDlg::TakeBackChange(PendingChange& change)
{
    THandleColor* before = source_;
    const std::string titleBefore = sourceTitle_;
    source_ = change.source;
    sourceTitle_ = std::move(change.sourceTitle);
    change.source = nullptr;
    // The copy kept before the change becomes the content again, with the
    // modified flag it had then; the changed content is released.
    SetDocument(before);
    if (!titleBefore.empty() && titleBefore != WindowTitle()) SetTitle(titleBefore.c_str());
    SyncModified();
    if (IsOpen()) Invalidate();
}

TFilterDialog* TVSPIColorDlg::GetFilter()
{
    // A filter that has left the object chain is gone for the link; the
    // reference held keeps it alive until it is released here.
    if (filter_ != nullptr && KelFindObject(filter_) == nullptr) SetFilter(nullptr);
    return filter_;
}

void TVSPIColorDlg::SetFilter(TFilterDialog* filter)
{
    // The held reference keeps the filter alive, so it is released even when
    // it has left the object chain.
    TFilterDialog* previous = filter_;
    filter_ = filter;
    if (filter != nullptr) filter->Retain();
    if (previous != nullptr) previous->Release();
}

void TVSPIColorDlg::SetModified(bool on)
{
    if (document_ == nullptr) return;
    document_->SetModified(on ? 1 : 0);
    SetUserValue(on ? 1 : 0);
}

int32_t TVSPIColorDlg::SyncModified()
{
    if (document_ == nullptr) return 0;
    const int32_t flag = document_->IsModified();
    if (GetUserValue() != uintptr_t(flag != 0 ? 1 : 0)) SetUserValue(flag != 0 ? 1 : 0);
    return flag;
}
