// Colour documents ask for files through a hook of the colour data layer;
// this answers it with the framework's file dialog.
#include "ui/Files/DocumentFileDialog.h"

#include "colordata/Documents/DocumentServices.h"
#include "ui/Files/FileDialogs.h"

#include <string>

namespace {

StatusCode RunDocumentFileDialog(FileSpec* path, const char* title, int32_t count, const int32_t* kinds,
                                 int32_t* chosenKind, int32_t save)
{
    if (path == nullptr) return kStatusIllegalArgument;
    // The dialog works on a 1024-byte path; a longer suggestion is not cut
    // but left out.
    char chosen[1024] = {};
    const std::string suggestion = path->Path();
    if (suggestion.size() < sizeof chosen) suggestion.copy(chosen, suggestion.size());
    const StatusCode status = UiFileDialog(chosen, title, count, kinds, chosenKind, nullptr, save != 0, nullptr);
    if (status != kStatusOk) return status;
    return PathSet(path, chosen);
}

} // namespace

void UiInstallDocumentFileDialog() { DocumentSetFileDialog(RunDocumentFileDialog); }
