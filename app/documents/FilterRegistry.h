// The filter registry: which filter class each filter command creates, with
// which constructor argument, and whether the filter runs as soon as it is
// attached or waits for the user. Each filter's constructor is bound by the
// code that builds that filter; a command whose class has no constructor yet
// is not enabled.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

class TFilterDialog;

// What a class's constructor receives as its argument.
enum class FilterArgument : int8_t {
    None,            // 0
    Fixed,           // the row's fixed value (a variant number)
    CommandArgument, // the argument the command came with (menu argument)
};

// How the filter is attached: Run applies it at once, Open waits for the user.
enum class FilterAttachMode : int8_t { Run, Open };

struct FilterRegistryRow {
    int32_t command;
    const char* className;
    FilterArgument argument;
    int32_t fixedArgument;
    FilterAttachMode mode;
};

// A new filter (one reference, the caller's) for the command, with the
// argument its row gives; null without memory.
using FilterConstructor = TFilterDialog* (*)(int32_t command, intptr_t argument);

// The row of a filter command; null for any other command.
const FilterRegistryRow* FilterRegistryFind(int32_t command);
// Every row in command order; count receives their number.
const FilterRegistryRow* FilterRegistryRows(int32_t* count);

// Binds the class's constructor (null unbinds); every row of the class uses it.
void FilterRegistryBind(const char* className, FilterConstructor constructor);
// The bound constructor of the command's class, or null.
FilterConstructor FilterRegistryConstructor(int32_t command);

// Constructs the command's filter with its row's argument (commandArgument is
// the argument the command came with). *outFilter is null when the command
// has no row, its class no constructor, or the constructor no memory; 20005
// for the first two, 0 otherwise. runNow receives the row's mode.
StatusCode FilterRegistryCreate(int32_t command, intptr_t commandArgument, TFilterDialog** outFilter, bool* runNow);
