#include "app/documents/FilterBindings.h"

#include "app/documents/FilterRegistry.h"
#include "filters/Models/DCCompensation.h"
#include "filters/Models/LinearizeFilter.h"
#include "filters/Models/TestFilters.h"
#include "filters/Models/TransformationFilter.h"

void InstallFilterBindings()
{
    // Each filter family binds its classes in a block of its own, in the
    // order of the Filter menu.

    // Filters through measured models and their tests.
    FilterRegistryBind("TCTestPI", NewColorTestFilter);
    FilterRegistryBind("TCTrafoDlg", NewTransformationFilter);
    FilterRegistryBind("TLinearizePI", NewLinearizeFilter);
    FilterRegistryBind("TDCCompensationPI", NewDCCompensationFilter);
    FilterRegistryBind("TInterpolationTestPI", NewInterpolationTestFilter);
}
