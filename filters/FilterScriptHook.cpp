/*
 * Holds one borrowed pointer to the script operations, never freed here; setting it returns the
 * previous pointer for restoring.
 */
#include "filters/FilterScriptHook.h"

namespace {

const FilterScriptHooks* g_hooks = nullptr;

} // namespace

const FilterScriptHooks* FilterSetScriptHooks(const FilterScriptHooks* hooks)
{
    const FilterScriptHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

const FilterScriptHooks* FilterGetScriptHooks() { return g_hooks; }
