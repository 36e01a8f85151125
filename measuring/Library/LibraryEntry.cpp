// The library's load-time work: its own resources are searched first, before
// resource libraries and the files of the resource folder.
#include "foundation/Resources/Resources.h"

namespace {

__attribute__((constructor)) void MeasuringLibraryLoaded()
{
    ResSetMainModule(ResGetOwnModule());
}

} // namespace
