// The base bodies of the device and module interfaces: every operation that
// needs an instrument fails cleanly, and the shared ones (condition texts,
// module names, flush) behave as drivers rely on.
#include "measuring/KeloMeasuring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A device whose driver accepts reflectance only and records what the base
// bodies call of it.
class ProbeDevice : public TDevice {
public:
    using TDevice::TDevice;
    StatusCode CheckMode(int32_t mode) override
    {
        // Modes other than reflectance go to the base body, which refuses them; that is how the
        // Open test gets one accepted mode and one refused one.
        return mode == kMeasureReflectance ? StatusCode{kStatusOk} : TDevice::CheckMode(mode);
    }
    bool IsEventPending() override { return pendingEvents > 0; }
    // Each read uses up one pending event, so a loop that reads while IsEventPending holds comes
    // to an end. A read with nothing pending takes the count to -1, which still counts as not
    // pending.
    StatusCode ReadReply(char* buffer, int32_t size) override
    {
        --pendingEvents;
        lastBuffer = buffer;
        lastSize = size;
        ++reads;
        return kStatusOk;
    }
    // Fails on purpose: the base Calibrate answers kStatusOk, so this status shows that a result
    // came from here.
    StatusCode CalibrateEmission() override
    {
        ++emissionCalibrations;
        return kStatusCalibrationFailed;
    }
    int pendingEvents = 0;
    int reads = 0;
    // Kept for comparing only. After Flush it may point to a buffer that no longer exists, so it
    // must not be read through.
    char* lastBuffer = nullptr;
    int32_t lastSize = 0;
    int emissionCalibrations = 0;
};

TEST(Device, BaseBodiesFailCleanly)
{
    TDevice device("DeviceDTP41");
    ColorValue color{};
    Spectrum spectrum{};
    char reply[8];
    EXPECT_EQ(device.CheckMode(kMeasureReflectance), kStatusIllegalMeasureMode);
    EXPECT_EQ(device.Connect(0, nullptr, nullptr, 0, 1), kStatusNotDefined);
    EXPECT_EQ(device.Find(0, nullptr, nullptr, 0, 1), kStatusNotDefined);
    EXPECT_EQ(device.SendCommand("X"), kStatusNotDefined);
    EXPECT_EQ(device.ReadReply(reply, 8), kStatusNotDefined);
    EXPECT_EQ(device.ReadUntil(reply, "\r", 8), kStatusNotDefined);
    EXPECT_EQ(device.Trigger(), kStatusNotDefined);
    EXPECT_EQ(device.GetColor(kColorLab, &color), kStatusNotDefined);
    EXPECT_EQ(device.GetSpectrum(&spectrum), kStatusNotDefined);
    // From here on the base has nothing to do or to report, so the answers are success, false or
    // zero rather than kStatusNotDefined.
    EXPECT_EQ(device.Close(), kStatusOk);
    EXPECT_EQ(device.Calibrate(), kStatusOk);
    EXPECT_EQ(device.AfterOpen(), kStatusOk);
    EXPECT_FALSE(device.IsEventPending());
    EXPECT_FALSE(device.HasExtraMode());
    EXPECT_EQ(device.GetExtraValue(), 0);
    EXPECT_EQ(device.GetKind(), 0);
    // Unopened: mode 0 and value -1.
    EXPECT_EQ(device.GetMode(), 0);
    EXPECT_EQ(device.GetValue(), -1);
}

TEST(Device, OpenKeepsModeAndValueOnlyWhenTheModeIsAccepted)
{
    ProbeDevice device("DeviceDTP22");
    // Open answers kStatusOk even though CheckMode refuses emission; the refusal shows only in the
    // mode and value staying at 0 and -1.
    EXPECT_EQ(device.Open(kMeasureEmission, 3), kStatusOk);
    EXPECT_EQ(device.GetMode(), 0);
    EXPECT_EQ(device.GetValue(), -1);
    // 0x12345 needs 17 bits; dropping the top one leaves 0x2345, so the value does not come back
    // as it was given.
    EXPECT_EQ(device.Open(kMeasureReflectance, 0x12345), kStatusOk);
    EXPECT_EQ(device.GetMode(), kMeasureReflectance);
    EXPECT_EQ(device.GetValue(), 0x2345);  // the low 16 bits
}

TEST(Device, ModuleNames)
{
    struct Case {
        const char* module;
        const char* asked;
        bool isModule;
        bool listed;
    };
    // Names must match exactly: another case, a trailing space or a mere prefix is no match.
    // Whether a module is listed depends on its own name alone, so DeviceOrvikTraversoT is listed
    // although the name asked for does not match.
    const Case cases[] = {
        {"DeviceDTP41", "DeviceDTP41", true, false},
        {"DeviceDTP41", "devicedtp41", false, false},
        {"DeviceDTP41", "DeviceDTP41 ", false, false},
        {"DeviceDTP41", nullptr, false, false},
        {"DeviceVD2000", "DeviceVD2000", true, true},
        {"DeviceStripola", "DeviceStripola", true, true},
        {"DeviceOrvikTraversoT", "DeviceOrvikTraverso", false, true},
        {nullptr, "DeviceDTP41", false, false},
    };
    for (const Case& c : cases) {
        TDevice device(c.module);
        // Building a std::string from a null pointer is undefined, so the null cases are given a
        // printable text first.
        SCOPED_TRACE(std::string(c.module ? c.module : "(null)") + " / " + (c.asked ? c.asked : "(null)"));
        EXPECT_EQ(device.IsModule(c.asked), c.isModule);
        EXPECT_EQ(device.IsListedModule(), c.listed);
    }
    TDevice device("DeviceDTP51");
    const char* names[] = {"DeviceDTP41", "DeviceDTP51"};
    EXPECT_TRUE(device.IsAnyModule(names, 2));
    // The match is at index 1, so a count of 1 ends the search before it.
    EXPECT_FALSE(device.IsAnyModule(names, 1));
    EXPECT_FALSE(device.IsAnyModule(names, 0));
    EXPECT_FALSE(device.IsAnyModule(nullptr, 2));
}

TEST(Device, ConditionsTextByMode)
{
    // The degree sign is the single byte B0, not the two bytes of UTF-8. A hex escape takes in
    // every hex digit that follows it, and here the tab escape ends it.
    const std::string emission = "\"Illumination=Emission\tObserverAngle=2\xB0\tFilter=None\"";
    const std::string unknown = "\"Illumination=Unknown\tObserverAngle=2\xB0\tWhiteBase=Abs\tFilter=None\"";
    // The lengths are pinned because the buffer test below counts on the 65 characters of the
    // unknown text.
    ASSERT_EQ(emission.size(), 52u);
    ASSERT_EQ(unknown.size(), 65u);
    // The text is chosen through the virtual GetMode, so overriding it reaches every mode without
    // Open, which would keep only modes that CheckMode accepts.
    struct ModeDevice : TDevice {
        using TDevice::TDevice;
        int32_t GetMode() override { return mode; }
        int32_t mode = 0;
    } device("DeviceDTP22");
    const std::pair<int32_t, const std::string*> cases[] = {
        {0, &unknown}, {1, &emission}, {2, &unknown}, {3, &unknown}, {4, &emission}, {5, &unknown}, {6, &unknown},
    };
    for (const auto& [mode, text] : cases) {
        device.mode = mode;
        char buffer[kConditionsTextSize];
        EXPECT_EQ(device.GetConditionsText(buffer, sizeof buffer), kStatusOk) << mode;
        EXPECT_EQ(std::string(buffer), *text) << mode;
    }
}

TEST(Device, ConditionsTextNeverOverrunsTheBuffer)
{
    TDevice device("DeviceDTP22");
    char buffer[80];
    // The filling makes bytes that were not written recognisable.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(device.GetConditionsText(buffer, 66), kStatusOk);  // 65 characters and the NUL
    EXPECT_EQ(std::strlen(buffer), 65u);
    std::memset(buffer, 'x', sizeof buffer);
    // One byte short, as the NUL has no room: the text is not cut but left empty, and the x at
    // index 1 shows that no part of it was copied.
    EXPECT_EQ(device.GetConditionsText(buffer, 65), kStatusBufferTooSmall);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
    EXPECT_EQ(device.GetConditionsText(nullptr, 1024), kStatusIllegalArgument);
}

TEST(Device, FlushReadsEveryPendingEventIntoAScratchBuffer)
{
    ProbeDevice device("DeviceOrvikKVT");
    device.pendingEvents = 3;
    EXPECT_EQ(device.Flush(), kStatusOk);
    EXPECT_EQ(device.reads, 3);
    EXPECT_NE(device.lastBuffer, nullptr);
    EXPECT_EQ(device.lastSize, 99);
    // ReadUntil goes to ReadReply with the caller's buffer and size.
    char buffer[10];
    // The terminator plays no part in the base body, which passes on only the buffer and the size.
    device.ReadUntil(buffer, "\r\n", 10);
    EXPECT_EQ(device.lastBuffer, buffer);
    EXPECT_EQ(device.lastSize, 10);
}

TEST(Device, DefaultColorAndAlternateCalibration)
{
    ProbeDevice device("DeviceDotrel");
    ColorValue color{};
    // Set beforehand to show that GetDefaultColor, which is handed only the channel array, leaves
    // the type alone.
    color.type = kColorLab;
    device.GetDefaultColor(color.values);
    const double expected[kColorValueChannels] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < kColorValueChannels; ++i) EXPECT_EQ(color.values[i], expected[i]);
    EXPECT_EQ(color.type, kColorLab);
    // The base CalibrateAlternate forwards to the virtual CalibrateEmission and hands back its
    // status, as the count of one call confirms.
    EXPECT_EQ(device.CalibrateAlternate(), kStatusCalibrationFailed);
    EXPECT_EQ(device.emissionCalibrations, 1);
}

TEST(Device, SetCallbackAndBeep)
{
    // Derived to read what the setters stored in the base's members.
    struct Peek : TDevice {
        using TDevice::TDevice;
        DevicePollCallback Callback() const { return callback_; }
        void* User() const { return callbackUser_; }
        int32_t Beep() const { return beep_; }
    } device("DeviceDTP22");
    EXPECT_EQ(device.Beep(), 1);
    device.SetBeep(0);
    EXPECT_EQ(device.Beep(), 0);
    int user = 0;
    // A lambda without captures converts to a plain function pointer; naming the pointer type lets
    // the stored callback be compared with it. The test never calls it.
    const DevicePollCallback callback = [](void*) -> StatusCode { return kStatusOk; };
    EXPECT_EQ(device.SetCallback(callback, &user), kStatusOk);
    EXPECT_EQ(device.Callback(), callback);
    EXPECT_EQ(device.User(), &user);
}

// A module whose devices come from a counter, so that the base bodies of the
// module interface can be seen to release what they create.
class CountingModule : public TDeviceModuleInterface {
public:
    explicit CountingModule(const char* name) : name_(name) {}
    // The caller owns the device and gives it back with Release. Without a name there is no
    // device, and nothing is counted as created.
    TDevice* CreateDevice() override
    {
        if (name_ == nullptr) return nullptr;
        // Counts itself in and out through a pointer to the module's live member, so the module
        // must outlive its devices.
        struct Counted : TDevice {
            Counted(const char* n, int* live) : TDevice(n), live_(live) { ++*live_; }
            ~Counted() override { --*live_; }
            int* live_;
        };
        ++created;
        return new Counted(name_, &live);
    }
    const char* GetMeasureDialogModuleName(int32_t) override { return "StandardMeasureDialog"; }
    const char* GetModuleName() override { return name_; }
    const char* GetDisplayName() override { return "Probe"; }
    int created = 0;
    int live = 0;

private:
    // Not copied: the text must stay valid as long as the module.
    const char* name_;
};

TEST(DeviceModuleInterface, AsksADeviceAndReleasesIt)
{
    CountingModule module("DeviceVisoraQP4");
    EXPECT_TRUE(module.IsModule("DeviceVisoraQP4"));
    EXPECT_FALSE(module.IsModule(nullptr));
    EXPECT_TRUE(module.IsListedModule());
    const char* names[] = {"DeviceDTP41", "DeviceVisoraQP4"};
    EXPECT_TRUE(module.IsAnyModule(names, 2));
    // Four questions but three devices, which fits one for each question answered true and none
    // for the null name.
    EXPECT_EQ(module.created, 3);
    // A device that was created but not released would leave this above zero.
    EXPECT_EQ(module.live, 0);

    // CreateDevice returns null here, so the base bodies must answer false without touching a
    // device.
    CountingModule empty(nullptr);
    EXPECT_FALSE(empty.IsModule("DeviceVisoraQP4"));
    EXPECT_FALSE(empty.IsListedModule());
    EXPECT_FALSE(empty.IsAnyModule(names, 2));
}

} // namespace
