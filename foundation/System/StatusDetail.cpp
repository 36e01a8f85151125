// The detail of the last refusal on each thread.
#include "foundation/System/StatusDetail.h"

namespace {

// Keeps one status with its words per thread, each note overwriting the last.
struct Detail {
    StatusCode status = kStatusOk;
    std::string words;
};

thread_local Detail t_detail;

}  // namespace

void StatusNoteDetail(StatusCode status, const std::string& words)
{
    if (status == kStatusOk) return;
    t_detail.status = status;
    t_detail.words = words;
}

std::string StatusDetailOf(StatusCode status)
{
    // A fresh or forgotten note holds kStatusOk, so asking for that status is ruled out first.
    return status != kStatusOk && t_detail.status == status ? t_detail.words : std::string();
}

void StatusForgetDetail() { t_detail = Detail{}; }
