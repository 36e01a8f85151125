// The drivers' OK/Cancel prompts answered through the framework's message
// box hook: the scripted answers in order, then Cancel. Prompts are counted
// and their texts kept.
#pragma once
#include "measuring/Library/HostUi.h"
#include "ui/Windows/UiHooks.h"

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

// Keeps one script in a function-local static that every source file of the program shares.
// MeasureUiScriptAnswers loads it, clears the kept texts and installs ScriptedAnswer as the hook;
// each OK/Cancel request then takes one answer off the front, and MeasureUiPromptCount counts the
// texts stored. Load the script before the code that prompts runs.
struct ScriptedPromptState {
    std::deque<StatusCode> answers;
    std::vector<std::string> texts;
};

inline ScriptedPromptState& ScriptedPrompts()
{
    static ScriptedPromptState state;
    return state;
}

inline UiButton ScriptedAnswer(const UiMessageBoxRequest& request)
{
    // Other kinds of box get OK and neither use up an answer nor count as prompts.
    if (request.kind != kMeasureBoxOkCancel) return UiButton::Ok;
    ScriptedPromptState& state = ScriptedPrompts();
    state.texts.push_back(request.text);
    if (state.answers.empty()) return UiButton::Cancel;
    const StatusCode answer = state.answers.front();
    state.answers.pop_front();
    return answer == kStatusOk ? UiButton::Ok : UiButton::Cancel;
}

inline void MeasureUiScriptAnswers(const StatusCode* answers, size_t count)
{
    ScriptedPrompts().answers.assign(answers, answers + count);
    ScriptedPrompts().texts.clear();
    UiSetMessageBoxHook(ScriptedAnswer);
}

inline void MeasureUiScriptAnswers(std::initializer_list<StatusCode> answers)
{
    MeasureUiScriptAnswers(answers.begin(), answers.size());
}

inline size_t MeasureUiPromptCount()
{
    return ScriptedPrompts().texts.size();
}
