// The filter's side of the link: attaching to a document window, asking it
// for runs, answering its commands, deferred re-runs and closing.
#include "filters/FilterDialog.h"

#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/System/PlatformServices.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/Windows/Gfx.h"

TFilterDialog::TFilterDialog() = default;

TKelObject* TFilterDialog::LiveLink() const
{
    // A document window that has left the chain counts as no link.
    if (link_ == nullptr) return nullptr;
    return KelFindObject(link_) == link_ ? link_ : nullptr;
}

StatusCode TFilterDialog::DoCommand(TKelEvent* event, int32_t commandCode)
{
    // Only commands sent to this filter directly belong to the link; a
    // broadcast of the same numbers is none of its business.
    if (event != nullptr && event->target != nullptr) {
        auto* record = reinterpret_cast<FilterIORecord*>(event->GetParameter());
        switch (commandCode) {
        case cmdSaveFilter:
            return SaveFilter();
        case cmdFilterPrepare:
            if (enabled_ == 0) return kStatusCancelled;
            return Prepare(record);
        case cmdFilterRun: {
            const StatusCode status = CreateDestination(record);
            return status != kStatusOk ? status : Run(record);
        }
        case cmdFilterAfterRun:
            return AfterRun(record);
        default:
            break;
        }
    }
    return TDialog::DoCommand(event, commandCode);
}

bool TFilterDialog::IsCommandEnabled(TKelEvent* event)
{
    switch (event->GetCommandCode()) {
    case cmdSaveFilter:
        return GetTrafo() != nullptr;
    case cmdFilterPrepare:
    case cmdFilterRun:
    case cmdFilterAfterRun:
        return true;
    default:
        return TDialog::IsCommandEnabled(event);
    }
}

// A re-run that falls due while the document window takes no run (a loop
// holds it) waits for it instead of being refused and lost.
bool TFilterDialog::LinkTakesRuns()
{
    TKelObject* link = LiveLink();
    if (link == nullptr) return true;
    TKelEvent run;
    run.InitCommand(link, cmdFilterApply, reinterpret_cast<intptr_t>(this));
    return !link->IsCommandRefused(&run);
}

StatusCode TFilterDialog::OnIdle(TKelEvent* event)
{
    StatusCode status = kStatusOk;
    if (rerunPending_ && Platform().TickCount() > rerunDeadline_ && LinkTakesRuns()) {
        // Cleared first: a failing run is reported once, not on every idle.
        rerunPending_ = false;
        status = Apply();
    }
    TDialog::OnIdle(event);
    return status;
}

StatusCode TFilterDialog::Close()
{
    const StatusCode status = TDialog::Close();
    if (TKelObject* link = link_) {
        link_ = nullptr;
        if (KelFindObject(link) == link) link->SendCommandParam(cmdFilterDetach, reinterpret_cast<intptr_t>(this));
        // Our reference kept the window alive even outside the chain.
        link->Release();
    }
    return status;
}

intptr_t TFilterDialog::DialogProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // Closing the window by its frame is no OK: the document gets its
    // content from before the dialog back.
    if (message == kWmSysCommand && (wParam & 0xFFF0) == kScClose) Cancel();
    return TDialog::DialogProc(message, wParam, lParam);
}

StatusCode TFilterDialog::SetLink(TKelObject* documentWindow)
{
    if (TKelObject* old = link_) {
        link_ = nullptr;
        old->Release();
    }
    link_ = documentWindow;
    if (link_ != nullptr) {
        link_->Retain();
        link_->SendCommandParam(cmdFilterAttach, reinterpret_cast<intptr_t>(this));
    }
    return kStatusOk;
}

StatusCode TFilterDialog::Apply()
{
    // The progress display lets the user reach this dialog during a run; a
    // second run (or an undo) inside the first would pull its source away.
    if (applying_) return kStatusCancelled;
    StatusCode status = ReadParameters();
    if (status == kStatusOk) {
        applying_ = true;
        status = KelSendCommandTo(LiveLink(), cmdFilterApply, reinterpret_cast<intptr_t>(this));
        applying_ = false;
    }
    // A filter without a window runs once and goes away; it is released only
    // by the purge after the current dispatch, so this object stays valid.
    if (dialogNumber_ == 0) Close();
    CursorSetArrow();
    return status;
}

StatusCode TFilterDialog::Cancel()
{
    if (applying_) return kStatusCancelled;
    return KelSendCommandTo(LiveLink(), cmdFilterUndo, reinterpret_cast<intptr_t>(this));
}

void TFilterDialog::ScheduleApply()
{
    rerunDeadline_ = Platform().TickCount() + kFilterRerunDelayMs;
    rerunPending_ = true;
}

ColorDataType TFilterDialog::GetSourceType() { return sourceType_; }

ColorDataType TFilterDialog::GetDestinationType() { return destinationType_; }

THandleColor* TFilterDialog::GetSourceData()
{
    TKelObject* link = LiveLink();
    if (link == nullptr) return nullptr;
    FilterIORecord record;
    link->SendCommandParam(cmdFilterGetSource, reinterpret_cast<intptr_t>(&record));
    return record.source;
}

StatusCode TFilterDialog::ReadParameters() { return kStatusOk; }

StatusCode TFilterDialog::AfterRun(FilterIORecord*) { return kStatusOk; }

LTColorTrafo* TFilterDialog::GetTrafo() { return nullptr; }

StatusCode TFilterDialog::AcceptAndClose()
{
    enabled_ = 1;
    const StatusCode status = Apply();
    Close();
    return status;
}

StatusCode TFilterDialog::ToggleEnabled(int16_t item)
{
    enabled_ = enabled_ != 0 ? 0 : 1;
    SetItemValue(item, enabled_);
    return Apply();
}

StatusCode TFilterDialog::CancelAndClose()
{
    Cancel();
    Close();
    return kStatusCancelled;
}
