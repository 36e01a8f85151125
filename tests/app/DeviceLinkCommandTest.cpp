// The device-link command in-process: each dialog's cancel ends it with
// 20002 and writes nothing; settings that cannot be linked end it with the
// linker's status; a chosen path receives a device link.
#include "app/documents/DeviceLinkCommand.h"
#include "support/TempFolder.h"

#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Transforms/IccConversionSettings.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/UiHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr const char* kLinkSrgb = "/usr/share/color/icc/sRGB.icc";
constexpr const char* kCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// A main object whose preferences start empty and are never stored.
class PrefsMain : public TMainObj {
public:
    PrefsMain() { userPrefs_ = PListCreate(); }
};

// The path AnswerSave hands out. It is global because the hook is a free function without access
// to the fixture; empty stands for a cancelled save dialog.
std::string g_savePath;

int32_t AnswerOk(TDialog* dialog)
{
    // Presses item 1. A failing status from ItemHit replaces the dialog's result, so the error
    // reaches whoever ran the dialog.
    const StatusCode status = dialog->ItemHit(nullptr, 1);
    return status != kStatusOk ? status : dialog->GetResult();
}

bool AnswerSave(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
{
    // Requests to open a file are refused as well, so only a save dialog can receive the path.
    if (!request.save || g_savePath.empty()) return false;
    answer->path = g_savePath;
    return true;
}

class DeviceLinkCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first object is remembered before PrefsMain is created, and TearDown puts it back
        // only after deleting main_, so the object chain is again headed as it was before the
        // test.
        head_ = KelGetFirstObject();
        main_ = new PrefsMain;
        previousModal_ = UiSetRunModalHook(AnswerOk);
        previousFile_ = UiSetFileDialogHook(AnswerSave);
    }
    void TearDown() override
    {
        UiSetRunModalHook(previousModal_);
        UiSetFileDialogHook(previousFile_);
        g_savePath.clear();
        delete main_;
        KelSetFirstObject(head_);
    }
    // CreateDeviceLinkProfile takes no arguments, so the profiles are passed through the main
    // object's preferences. Slot 0 holds the source and slot 2 the destination; both need their
    // valid flag set.
    void StoreDefaults(const char* source, const char* destination)
    {
        IccConversionSettings settings{};
        IccInitConversionSettings(&settings, 0, 0);
        PathSet(&settings.profiles[0], source);
        PathSet(&settings.profiles[2], destination);
        settings.valid[0] = settings.valid[2] = 1;
        IccWriteConversionSettings(&settings, PListGetOrAddList(main_->GetPrefs(), "SIPDefaults"));
    }

    TKelObject* head_ = nullptr;
    PrefsMain* main_ = nullptr;
    UiRunModalHook previousModal_ = nullptr;
    UiFileDialogHook previousFile_ = nullptr;
    TempFolder folder_;
};

} // namespace

TEST_F(DeviceLinkCommand, CancelsAndFailuresWriteNothing)
{
    if (!std::filesystem::exists(kLinkSrgb) || !std::filesystem::exists(kCmyk))
        GTEST_SKIP() << "sRGB.icc or libgs-common is not installed";
    const std::string path = folder_.File("link.icc");
    g_savePath = path;
    // The save path is already set here, so the cancelled modal dialog alone accounts for the
    // status.
    UiSetRunModalHook([](TDialog*) { return static_cast<int32_t>(kStatusCancelled); });
    EXPECT_EQ(CreateDeviceLinkProfile(), kStatusCancelled);
    UiSetRunModalHook(AnswerOk);
    // No profile chosen: nothing to link.
    EXPECT_NE(CreateDeviceLinkProfile(), kStatusOk);
    // The source exists and the destination does not, so a single unreadable profile has to be
    // enough to fail the command.
    StoreDefaults(kLinkSrgb, "/no/such/profile.icc");
    EXPECT_NE(CreateDeviceLinkProfile(), kStatusOk);
    // The save dialog cancelled after the match was opened.
    StoreDefaults(kLinkSrgb, kCmyk);
    // Both stored profiles exist now, which leaves the refused save dialog as the reason for the
    // cancel.
    g_savePath.clear();
    EXPECT_EQ(CreateDeviceLinkProfile(), kStatusCancelled);
    // One check covers the four attempts above, as none of them may leave a file at this path.
    EXPECT_FALSE(std::filesystem::exists(path));

    g_savePath = path;
    // The preferences are unchanged since the cancelled attempt; only the save path differs, so
    // this success confirms that the dialog's answer decided the outcome.
    ASSERT_EQ(CreateDeviceLinkProfile(), kStatusOk);
    EXPECT_TRUE(std::filesystem::exists(path));
}
