// The rotation drag of 3-D views, driven by a scripted mouse: the cursor
// walks through given points, one per look at the button, and the button
// goes up after the last; the clock moves as the script says, and by 50 ms
// a look once the script has run out.
#include "tests/ui/UiTestSupport.h"

#include "foundation/System/Memory.h"
#include "ui/Displays/Rotate3DView.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/QtPlatformServices.h"

#include <QTimer>

#include <cmath>
#include <vector>

namespace {

struct Step {
    int32_t x, y;
    uint64_t tick;
};

class ScriptedMouse : public QtPlatformServices {
public:
    ScriptedMouse(TDialog* dialog, std::vector<Step> steps) : dialog_(dialog), steps_(std::move(steps))
    {
        PlatformInstall(this);
        UiDialogWindowOf(dialog_->GetWindow())->Send(kWmLButtonDown, 1, 0);
    }
    ~ScriptedMouse() override { PlatformInstall(nullptr); }
    uint64_t TickCount() override
    {
        const uint64_t beyond = looks_ > steps_.size() ? looks_ - steps_.size() : 0;
        return Current().tick + 50 * beyond;
    }
    void CursorPosition(int32_t* x, int32_t* y) override
    {
        *x = Current().x;
        *y = Current().y;
    }
    void PumpMessages() override
    {
        QtPlatformServices::PumpMessages();
        if (++looks_ == steps_.size()) UiDialogWindowOf(dialog_->GetWindow())->Send(kWmLButtonUp, 0, 0);
    }
    // Whether the scripted drag has ended with its release.
    bool Released() const { return looks_ >= steps_.size(); }

private:
    const Step& Current() const { return steps_[std::min(looks_, steps_.size() - 1)]; }
    TDialog* dialog_;
    std::vector<Step> steps_;
    size_t looks_ = 0;
};

// A camera on the x axis looking at the origin: horizontal drags turn about
// the y axis, vertical ones about the z axis.
struct CameraHolder {
    NumCamera* camera = NumCameraCreate();
    CameraHolder()
    {
        const double eye[3] = {10, 0, 0}, target[3] = {0, 0, 0};
        NumCameraSet(camera, eye, target, 0, nullptr);
    }
    ~CameraHolder() { MemDispose(camera); }
};

std::vector<double> Rotation(NumCamera* camera)
{
    std::vector<double> rotation(9);
    NumCameraGet(camera, nullptr, nullptr, nullptr, rotation.data());
    return rotation;
}

void ExpectMatrix(const std::vector<double>& actual, const std::vector<double>& expected)
{
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
}

const std::vector<double> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const GfxRect kView{0, 0, 100, 200};  // 200 wide, 100 high

} // namespace

TEST(Rotate3DView, FixedAxisTurnsAboutZOnVerticalDragsOnly)
{
    RecordingDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    CameraHolder holder;
    EXPECT_EQ(Rotate3DView(nullptr, &kView, holder.camera, 0), kStatusIllegalArgument);
    EXPECT_EQ(Rotate3DView(&dialog, &kView, nullptr, 0), kStatusIllegalArgument);
    {
        // A horizontal drag of the full width: nothing turns.
        ScriptedMouse mouse(&dialog, {{10, 10, 0}, {110, 10, 5}, {210, 10, 10}});
        EXPECT_EQ(Rotate3DView(&dialog, &kView, holder.camera, kRotateFixedAxis), kStatusOk);
        ExpectMatrix(Rotation(holder.camera), kIdentity);
    }
    {
        // A vertical drag of the full height: half a turn about (0, 0, 1).
        ScriptedMouse mouse(&dialog, {{10, 10, 0}, {10, 60, 5}, {10, 110, 10}});
        EXPECT_EQ(Rotate3DView(&dialog, &kView, holder.camera, kRotateFixedAxis), kStatusOk);
        ExpectMatrix(Rotation(holder.camera), {-1, 0, 0, 0, -1, 0, 0, 0, 1});
    }
    dialog.Close();
    ProcessEvents();
}

TEST(Rotate3DView, ALateReleaseStopsAtOnceAndAQuickOneKeepsTurning)
{
    RecordingDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    CameraHolder late, quick;
    // A horizontal drag of half the width turns a quarter about the y axis.
    {
        ScriptedMouse mouse(&dialog, {{0, 0, 0}, {100, 0, 10}, {100, 0, 70}});
        EXPECT_EQ(Rotate3DView(&dialog, &kView, late.camera, kRotateInertia), kStatusOk);
    }
    const std::vector<double> dragged = Rotation(late.camera);
    ExpectMatrix(dragged, {0, 0, dragged[2], 0, 1, 0, dragged[6], 0, 0});
    EXPECT_NEAR(std::fabs(dragged[2]), 1.0, 1e-9);
    {
        // Released 5 ms after the last movement: the view keeps turning
        // until the button goes down again.
        ScriptedMouse mouse(&dialog, {{0, 0, 0}, {100, 0, 10}, {100, 0, 15}});
        // The next press comes a while after the drag's release, however
        // slowly the drag itself ran, so the turning has begun by then.
        bool pressedAgain = false;
        int ticksAfterRelease = 0;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (!mouse.Released() || ++ticksAfterRelease < 6) return;
            if (!pressedAgain) {
                UiDialogWindowOf(dialog.GetWindow())->Send(kWmLButtonDown, 1, 0);
                pressedAgain = true;
            } else {
                UiDialogWindowOf(dialog.GetWindow())->Send(kWmLButtonUp, 0, 0);
                press.stop();
            }
        });
        press.start(20);
        EXPECT_EQ(Rotate3DView(&dialog, &kView, quick.camera, kRotateInertia), kStatusOk);
        EXPECT_TRUE(pressedAgain);
    }
    // Beyond the quarter turn of the drag.
    const std::vector<double> spun = Rotation(quick.camera);
    EXPECT_GT(std::fabs(spun[0] - dragged[0]) + std::fabs(spun[2] - dragged[2]), 1e-3);
    dialog.Close();
    ProcessEvents();
}

// A window whose command frees the camera its view turns with, as turning
// the 3-D view off does.
class CameraFreeingDialog : public RecordingDialog {
public:
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override
    {
        if (commandCode != 1122) return RecordingDialog::DoCommand(event, commandCode);
        MemDispose(*camera);
        *camera = nullptr;
        return kStatusOk;
    }
    NumCamera** camera = nullptr;
};

TEST(Rotate3DView, ACommandToTheWindowEndsTheTurningBeforeItFreesTheCamera)
{
    CameraFreeingDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    CameraHolder holder;
    dialog.camera = &holder.camera;
    // Released 5 ms after the last movement: the view keeps turning, until
    // the command comes a while after the release.
    ScriptedMouse mouse(&dialog, {{0, 0, 0}, {100, 0, 10}, {100, 0, 15}});
    int ticksAfterRelease = 0;
    bool sent = false, pressedAgain = false;
    QTimer command;
    QObject::connect(&command, &QTimer::timeout, [&] {
        if (!mouse.Released() || ++ticksAfterRelease < 6) return;
        if (!sent) {
            sent = true;
            EXPECT_EQ(KelSendCommandTo(&dialog, 1122, 0), kStatusOk);
        } else if (ticksAfterRelease == 16) {
            // Still turning: stopped as its user stops it.
            pressedAgain = true;
            UiDialogWindowOf(dialog.GetWindow())->Send(kWmLButtonDown, 1, 0);
        } else if (ticksAfterRelease == 17) {
            UiDialogWindowOf(dialog.GetWindow())->Send(kWmLButtonUp, 0, 0);
        }
    });
    command.start(20);
    EXPECT_EQ(Rotate3DView(&dialog, &kView, holder.camera, kRotateInertia), kStatusOk);
    // It returned on the command, with no press, and never touched the
    // camera after it (the sanitizer sees any read of it).
    EXPECT_TRUE(sent);
    EXPECT_FALSE(pressedAgain);
    EXPECT_EQ(holder.camera, nullptr);
    dialog.Close();
    ProcessEvents();
}
