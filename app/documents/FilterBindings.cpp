#include "app/documents/FilterBindings.h"

#include "app/documents/FilterRegistry.h"

void InstallFilterBindings()
{
    // Each filter family binds its classes in a block of its own, in the
    // order of the Filter menu.
}
