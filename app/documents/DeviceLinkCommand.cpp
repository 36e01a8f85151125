// The device-link command.
#include "app/documents/DeviceLinkCommand.h"

#include "foundation/Files/FileTypes.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Transforms/IccConversionSettings.h"
#include "icc/Transforms/IccDeviceLink.h"
#include "ui/Dialogs/SelectICCProfilesDlg.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/Gfx.h"

#include <memory>

namespace {

// The grid of the written link: 17 points per input channel.
constexpr uint32_t kDeviceLinkGridPoints = 17;

// Without this deleter unique_ptr would call delete on the match instead of IccFreeMatch.
struct MatchFree {
    void operator()(IccMatch* match) const { IccFreeMatch(match); }
};

} // namespace

// The match is opened before the file name is asked for, so profiles that cannot be matched end
// the command without a save dialog. Any status other than kStatusOk before the write is returned
// unchanged, and the write is not reached.
StatusCode CreateDeviceLinkProfile()
{
    IccConversionSettings settings{};
    IccInitConversionSettings(&settings, 0, 0);
    StatusCode status = RunSelectICCProfilesDlg(&settings);
    if (status != kStatusOk) return status;
    IccMatch* opened = nullptr;
    status = IccOpenConversionMatch(&settings, &opened);
    if (status != kStatusOk) return status;
    // The match is freed on every way out.
    const std::unique_ptr<IccMatch, MatchFree> match(opened);
    char path[kPathBufferSize] = "";
    status = UiGetSaveFileName(path, "", kFileTypeIccProfile, nullptr, nullptr);
    if (status != kStatusOk) return status;
    FileSpec file;
    status = PathSet(&file, path);
    if (status != kStatusOk) return status;
    CursorSetWait();
    // The status is held rather than returned at once, so the cursor call below runs after a
    // failed write too.
    status = IccWriteDeviceLink(match.get(), kDeviceLinkGridPoints, &file, 0, 0, nullptr, 0);
    CursorSetKind(1);
    return status;
}
