// The scripted filter runs its text in the program's shared Lua state, which
// lives above the filters. The program installs these operations at start;
// without them a scripted filter has no script language (20005).
#pragma once
#include "foundation/System/StatusCode.h"

class THandleColor;

struct FilterScriptHooks {
    // Runs a text in the shared state; 20004 when it fails to compile or
    // raises (logged).
    StatusCode (*runText)(const char* text);
    // Calls the global dofilter(source, destination) the text defined and
    // clears it again. 20202 when the text defined none; 20004 (logged) when
    // it failed.
    StatusCode (*callFilter)(THandleColor* source, THandleColor* destination);
};

// Installs the operations (null: none) and answers the previous ones.
const FilterScriptHooks* FilterSetScriptHooks(const FilterScriptHooks* hooks);
const FilterScriptHooks* FilterGetScriptHooks();
