// The headless stand-in for the window framework (see HostUi.h).
#include "measuring/Library/HostUi.h"

#include <deque>

namespace {

void* g_ownerWindow = nullptr;
std::deque<StatusCode> g_answers;
size_t g_prompts = 0;

} // namespace

StatusCode MeasureUiMessageBox(const char* /*text*/, int32_t kind)
{
    if (kind != kMeasureBoxOkCancel) return kStatusOk;
    ++g_prompts;
    if (g_answers.empty()) return kStatusCancelled;
    const StatusCode answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

void MeasureUiCursorSetArrow() {}

void MeasureUiSetOwnerWindow(void* window)
{
    g_ownerWindow = window;
}

void* MeasureUiOwnerWindow()
{
    return g_ownerWindow;
}

void MeasureUiScriptAnswers(const StatusCode* answers, size_t count)
{
    g_answers.assign(answers, answers + count);
    g_prompts = 0;
}

size_t MeasureUiPromptCount()
{
    return g_prompts;
}
