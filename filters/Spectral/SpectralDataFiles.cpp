// Where the spectral filters find their data files.
#include "filters/Spectral/SpectralDataFiles.h"

#include "foundation/Files/PathLimits.h"
#include "foundation/Files/PathNames.h"
#include "foundation/System/SysUtils.h"

#include <cstdio>
#include <string>

namespace {

// Builds the path of a data file from the folder stored here or, while that is empty, from the
// program folder.
std::string g_dataFolder;

} // namespace

// Null becomes an empty string, because a std::string must not be assigned a null pointer.
void SpectralSetDataFolder(const char* folder) { g_dataFolder = folder != nullptr ? folder : ""; }

StatusCode SpectralDataPath(const char* name, char* path)
{
    char folder[kPathBufferSize] = "";
    if (!g_dataFolder.empty()) {
        std::snprintf(folder, sizeof folder, "%s", g_dataFolder.c_str());
    } else {
        const StatusCode status = SysGetExeFolder(folder, sizeof folder);
        if (status != kStatusOk) return status;
    }
    return PathJoin(path, folder, name);
}
