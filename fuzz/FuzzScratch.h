// Where fuzz targets put the files they need: the temporary folder the run
// was given (TMPDIR), so that a run never leaves files in a folder other runs
// share.
#pragma once
#include <filesystem>
#include <string>
#include <system_error>

inline std::string FuzzTemporaryFolder()
{
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    if (error || folder.empty()) folder = "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}
