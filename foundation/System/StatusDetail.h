// Why a status was answered, in words, where its number alone cannot say it:
// the value that was refused and the reason. The code that refuses notes the
// words with its status; the error alert that reports the status shows them
// below its text. The status travels as ever, so callers that only look at
// the number see what they always saw.
#pragma once
#include "foundation/System/StatusCode.h"

#include <string>

// Notes the words as the detail of status on this thread, in place of any
// earlier note. Nothing for 0.
void StatusNoteDetail(StatusCode status, const std::string& words);
// The words last noted on this thread when they were noted with status;
// empty otherwise.
std::string StatusDetailOf(StatusCode status);
// Forgets the note, so that an older refusal is never taken for the reason
// of a later failure of the same status.
void StatusForgetDetail();
