// Lookup in the filter registry and the constructors bound to its classes.
#include "app/documents/FilterRegistry.h"

#include "app/documents/FilterRegistryTables.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

// Turns a filter command into a filter object: the command finds its row in a fixed table, and the
// row's class name finds the constructor bound at run time. Rows and constructors meet only
// through that name, so binding must come before creation.
std::map<std::string, FilterConstructor>& Constructors()
{
    static std::map<std::string, FilterConstructor> constructors;
    return constructors;
}

} // namespace

const FilterRegistryRow* FilterRegistryFind(int32_t command)
{
    const FilterRegistryRow* end = kFilterRegistryRows + kFilterRegistryRowCount;
    // The binary search needs the rows in ascending command order; for an absent command it stops
    // at the next larger row or the end, hence the equality check.
    const FilterRegistryRow* row = std::lower_bound(
        kFilterRegistryRows, end, command, [](const FilterRegistryRow& r, int32_t c) { return r.command < c; });
    return row != end && row->command == command ? row : nullptr;
}

const FilterRegistryRow* FilterRegistryRows(int32_t* count)
{
    if (count != nullptr) *count = kFilterRegistryRowCount;
    return kFilterRegistryRows;
}

void FilterRegistryBind(const char* className, FilterConstructor constructor)
{
    if (className == nullptr) return;
    // A null constructor unbinds the class; binding a name again replaces its constructor.
    if (constructor == nullptr)
        Constructors().erase(className);
    else
        Constructors()[className] = constructor;
}

FilterConstructor FilterRegistryConstructor(int32_t command)
{
    const FilterRegistryRow* row = FilterRegistryFind(command);
    if (row == nullptr) return nullptr;
    const auto found = Constructors().find(row->className);
    return found == Constructors().end() ? nullptr : found->second;
}

StatusCode FilterRegistryCreate(int32_t command, intptr_t commandArgument, TFilterDialog** outFilter, bool* runNow)
{
    if (outFilter != nullptr) *outFilter = nullptr;
    const FilterRegistryRow* row = FilterRegistryFind(command);
    const FilterConstructor constructor = FilterRegistryConstructor(command);
    // On this failure runNow keeps the caller's value, while outFilter, if given, is already null.
    if (row == nullptr || constructor == nullptr || outFilter == nullptr) return kStatusNotDefined;
    if (runNow != nullptr) *runNow = row->mode == FilterAttachMode::Run;
    // Rows of neither argument kind below pass 0.
    intptr_t argument = 0;
    if (row->argument == FilterArgument::Fixed) argument = row->fixedArgument;
    if (row->argument == FilterArgument::CommandArgument) argument = commandArgument;
    *outFilter = constructor(command, argument);
    return kStatusOk;
}
