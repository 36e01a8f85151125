// The library's exports in-process: attachment and its version test, the
// hooks it installs, module listing, the search and open wrappers with their
// status mapping, and the prompts through the framework.
#include "measuring/Library/HostUi.h"
#include "measuring/Library/MeasuringExports.h"

#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/DocumentServices.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/Objects/ComponentManager.h"
#include "support/OwnComponentManager.h"
#include "foundation/Files/FileSpec.h"
#include "ui/Dialogs/GuiSettings.h"
#include "ui/Windows/UiHooks.h"

#include <gtest/gtest.h>

#include <memory>

#include <new>
#include <string>
#include <vector>

namespace {

// Counts the ScriptedDevice objects alive: the constructor adds one, the destructor takes one off.
// A plain TDevice, such as FindDevice's last case makes, is not counted.
int g_liveDevices = 0;

// A device whose every step can be made to fail.
class ScriptedDevice : public TDevice {
public:
    ScriptedDevice() : TDevice("DeviceScripted") { ++g_liveDevices; }
    ~ScriptedDevice() override { --g_liveDevices; }
    StatusCode CheckMode(int32_t) override { return checkStatus; }
    StatusCode Open(int32_t mode, int32_t value) override
    {
        // The poll callback is copied while Open runs, because OpenDevice has cleared callback_
        // again by the time the test gets the device. This copy is the proof that it was set
        // during the open.
        openCallback = callback_;
        // The base class records the mode and value that GetMode and GetValue return later. Its
        // own status is dropped, so the scripted openStatus alone decides how the open ends.
        TDevice::Open(mode, value);
        return openStatus;
    }
    // Records its arguments instead of searching. They go into static members because FindDevice
    // makes and releases the device itself, so the test never holds the object.
    StatusCode Find(int16_t port, DeviceProgressCallback, void*, float from, float to) override
    {
        findPort = port;
        findFrom = from;
        findTo = to;
        return findStatus;
    }
    // The statuses are static since the library creates the device through the module, and a test
    // must script the outcome before any object exists.
    static inline StatusCode checkStatus = kStatusOk;
    static inline StatusCode openStatus = kStatusOk;
    static inline StatusCode findStatus = kStatusOk;
    static inline int16_t findPort = -1;
    static inline float findFrom = -1, findTo = -1;
    DevicePollCallback openCallback = nullptr;
    DevicePollCallback Callback() const { return callback_; }
};

// The three ways a module's CreateDevice can end: a device, a null pointer, or std::bad_alloc
// thrown into the library.
enum class Make { kDevice, kNothing, kThrow };

class ScriptedModule : public TDeviceModuleInterface {
public:
    explicit ScriptedModule(Make make = Make::kDevice) : make_(make) {}
    // Each call makes a new device that the caller has to release; one that is kept shows up in
    // g_liveDevices.
    TDevice* CreateDevice() override
    {
        if (make_ == Make::kThrow) throw std::bad_alloc();
        return make_ == Make::kDevice ? new ScriptedDevice() : nullptr;
    }
    const char* GetMeasureDialogModuleName(int32_t) override { return "StandardMeasureDialog"; }
    const char* GetModuleName() override { return "DeviceScripted"; }
    const char* GetDisplayName() override { return "Scripted"; }

private:
    Make make_;
};

class Library : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static members outlive a test, so a failure scripted by one test would reach the next
        // without this. The recorded Find arguments are not reset and hold the last search's
        // values.
        ScriptedDevice::checkStatus = ScriptedDevice::openStatus = ScriptedDevice::findStatus = kStatusOk;
        g_liveDevices = 0;
    }
    // Runs after each test of the fixture, so a leak on an error path fails the test even when the
    // test itself never looks at the count.
    void TearDown() override { EXPECT_EQ(g_liveDevices, 0) << "a device was left behind"; }
};

TEST_F(Library, PortNames)
{
    // A null name marks a number that has no port. Both ends of the range are covered: 8 still
    // gives COM8, while 9 and -1 give null.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "AUTO"}, {1, "COM1"}, {8, "COM8"}, {9, nullptr}, {-1, nullptr}, {100000, nullptr},
    };
    for (const auto& [number, name] : cases) {
        if (name == nullptr) EXPECT_EQ(KelGetPortName(number), nullptr) << number;
        else EXPECT_STREQ(KelGetPortName(number), name) << number;
    }
}

TEST_F(Library, AttachmentAcceptsOnlyItsInterfaceVersion)
{
    // The manager is the host's and lives as long as the process.
    static ComponentManager* manager = ComponentManagerCreate();
    // Counts the manager's entries. ForEach gets lambdas without captures, so the count travels
    // through the user pointer, and manager can be used here because it is static.
    const auto entries = [] {
        int count = 0;
        manager->ForEach(nullptr, [](void* user, const char*, const char*) -> int32_t {
            ++*static_cast<int*>(user);
            return 0;
        }, &count);
        return count;
    };
    // A host asking for 121 finds the library too new and one asking for 123 finds it too old, so
    // the version has to match exactly; it is not a minimum.
    EXPECT_EQ(AttachMeasuringLib(nullptr, 121, manager), kStatusLibraryTooNew);
    EXPECT_EQ(AttachMeasuringLib(nullptr, 123, manager), kStatusLibraryTooOld);
    // Before attaching, the library works with a manager of its own, which
    // nothing reaches once the host's takes its place.
    std::unique_ptr<ComponentManager> libraryOwn(ComponentGetManager());
    // The two refused attachments must not have put the host's manager in place. The unique_ptr
    // deletes the library's own manager at the end of the test, by which time the successful
    // attachment has replaced it.
    EXPECT_NE(libraryOwn.get(), manager);
    // Still 0 after two refusals: an attachment with the wrong version registers nothing with the
    // host.
    EXPECT_EQ(entries(), 0);

    EXPECT_EQ(AttachMeasuringLib(nullptr, kMeasuringLibVersion, manager), kStatusOk);
    EXPECT_EQ(ComponentGetManager(), manager);
    // The colour went into the library's own GUI-settings tree.
    GfxColor platten{};
    // Differs from the expected 224, 224, 224 in every channel, so getting this colour back would
    // fail the comparison below.
    const GfxColor none{1, 2, 3};
    GuiSettingsGetColor(&platten, "PlattenBackground", &none);
    EXPECT_EQ(platten, (GfxColor{224, 224, 224}));
    // No hook of the library's layers is left without its owner.
    FileSpec missing{};
    ColorDataSet* set = nullptr;
    // The file specification is empty and the load may fail for any other reason; only a missing
    // component would mean that a hook was not installed. The transform with null arguments below
    // is judged the same way.
    EXPECT_NE(DataSetLoadFromProfile(&missing, kColorLab, false, false, &set), kStatusComponentMissing);
    EXPECT_NE(DataSetApplyTransform(nullptr, nullptr), kStatusComponentMissing);
    EXPECT_NE(DocumentGetImageOps(), nullptr);
    // No host main object can be recognised yet.
    EXPECT_EQ(MeasuringHostMainObject(), nullptr);
    EXPECT_FALSE(KelIsMainObject(nullptr));
    EXPECT_TRUE(SysIsUsbCapable());

    // The plug-in form attaches without a version.
    EXPECT_EQ(KelAttachLibrary(nullptr, manager, ""), kStatusOk);
    EXPECT_EQ(RegisterMeasuringModules(), kStatusOk);
}

// The modules handed to EnumDevices' callback.
std::vector<std::string> Enumerated()
{
    std::vector<std::string> names;
    // The callback cannot capture, so the list goes through the user pointer. A null module is
    // noted as "(null)" rather than skipped, which makes a component that yields nothing visible
    // in the result.
    EXPECT_EQ(EnumDevices([](TDeviceModuleInterface* module, void* user) {
        auto* list = static_cast<std::vector<std::string>*>(user);
        list->push_back(module != nullptr ? module->GetModuleName() : "(null)");
        // The callback owns the module it is handed and has to release it.
        if (module != nullptr) module->Release();
    }, &names), kStatusOk);
    return names;
}

// Ignores the component name, so whatever it is registered under, the module reports itself as
// DeviceScripted.
void* MakeScriptedModule(const char*)
{
    return new ScriptedModule();
}

void* MakeNothing(const char*)
{
    return nullptr;
}

TEST_F(Library, EnumDevicesHandsOutOnlyInstrumentModules)
{
    // A fresh manager of the test's own: the process's one is given back,
    // not lost, when the test ends.
    OwnComponentManager components;
    EXPECT_EQ(EnumDevices(nullptr, nullptr), kStatusIllegalArgument);
    EXPECT_TRUE(Enumerated().empty());
    ASSERT_EQ(ComponentRegister("DeviceScripted", kDeviceModulesCategory, MakeScriptedModule), kStatusOk);
    ASSERT_EQ(ComponentRegister("NoCategory", nullptr, MakeScriptedModule), kStatusOk);
    ASSERT_EQ(ComponentRegister("SomeDialog", kDeviceMeasureDialogModulesCategory, MakeScriptedModule), kStatusOk);
    ASSERT_EQ(ComponentRegister("DeviceBroken", kDeviceModulesCategory, MakeNothing), kStatusOk);
    // Of the four registrations only the two in the device category appear. DeviceBroken was
    // registered last but comes first, so callers must not count on registration order.
    EXPECT_EQ(Enumerated(), (std::vector<std::string>{"(null)", "DeviceScripted"}));

    // NewDevice makes unopened devices of instrument modules only.
    TDevice* device = reinterpret_cast<TDevice*>(1);
    EXPECT_EQ(NewDevice("DeviceScripted", nullptr), kStatusIllegalArgument);
    EXPECT_EQ(NewDevice("DeviceScripted", &device), kStatusOk);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsModule("DeviceScripted"));
    EXPECT_EQ(device->GetValue(), -1);
    device->Release();
    for (const char* name : {"Unknown", "NoCategory", "SomeDialog", "DeviceBroken"}) {
        device = reinterpret_cast<TDevice*>(1);
        // An unknown or unsuitable name is not an error status: the call succeeds and sets the
        // pointer to null, so callers have to test the pointer. The preset value 1 shows that it
        // really was written.
        EXPECT_EQ(NewDevice(name, &device), kStatusOk) << name;
        EXPECT_EQ(device, nullptr) << name;
    }
}

TEST_F(Library, FindDevice)
{
    EXPECT_EQ(FindDevice(0, nullptr, nullptr, nullptr), kStatusDeviceNotFound);
    ScriptedModule nothing(Make::kNothing);
    EXPECT_EQ(FindDevice(0, &nothing, nullptr, nullptr), kStatusDeviceNotFound);
    ScriptedModule throwing(Make::kThrow);
    // The exception from CreateDevice must not leave the library; it comes back as a status.
    EXPECT_EQ(FindDevice(0, &throwing, nullptr, nullptr), kStatusOutOfMemory);

    ScriptedModule module;
    // FindDevice passes the search's status on unchanged, whereas OpenDevice translates some of
    // them.
    for (StatusCode status : {kStatusOk, kStatusNotDefined, kStatusInstrumentNotFound, kStatusCancelled}) {
        ScriptedDevice::findStatus = status;
        EXPECT_EQ(FindDevice(4, &module, nullptr, nullptr), status);
    }
    EXPECT_EQ(ScriptedDevice::findPort, 4);
    EXPECT_EQ(ScriptedDevice::findFrom, 0.0f);
    EXPECT_EQ(ScriptedDevice::findTo, 1.0f);

    // This module's device does not override Find, so the base class answers, and its answer is
    // kStatusNotDefined.
    struct BaseModule : ScriptedModule {
        TDevice* CreateDevice() override { return new TDevice("DeviceBase"); }
    } cannotSearch;
    EXPECT_EQ(FindDevice(0, &cannotSearch, nullptr, nullptr), kStatusNotDefined);
}

TEST_F(Library, OpenDeviceStatusMapping)
{
    struct Case {
        const char* what;
        StatusCode check;
        StatusCode open;
        StatusCode result;
    };
    // Cancellation and a failed calibration reach the caller as they are, while the other failures
    // become kStatusInstrumentNotFound. In "serial failure" the check passes, Open returns
    // kStatusSerialTimeout, and the caller sees kStatusInstrumentNotFound with a null device.
    const Case cases[] = {
        {"opened", kStatusOk, kStatusOk, kStatusOk},
        {"mode refused", kStatusIllegalMeasureMode, kStatusOk, kStatusInstrumentNotFound},
        {"mode check cancelled", kStatusCancelled, kStatusOk, kStatusCancelled},
        {"open cancelled", kStatusOk, kStatusCancelled, kStatusCancelled},
        {"calibration failed", kStatusOk, kStatusCalibrationFailed, kStatusCalibrationFailed},
        {"serial failure", kStatusOk, kStatusSerialTimeout, kStatusInstrumentNotFound},
        {"not identified", kStatusOk, kStatusDeviceNotFound, kStatusInstrumentNotFound},
    };
    ScriptedModule module;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDevice::checkStatus = c.check;
        ScriptedDevice::openStatus = c.open;
        TDevice* device = reinterpret_cast<TDevice*>(1);
        const DevicePollCallback poll = [](void*) -> StatusCode { return kStatusOk; };
        EXPECT_EQ(OpenDevice(&module, kMeasureEmission, 7, &device, poll, nullptr), c.result);
        if (c.result != kStatusOk) {
            EXPECT_EQ(device, nullptr);
            // Checked inside the loop so that a leak is reported with the case that caused it;
            // TearDown would only see the total.
            EXPECT_EQ(g_liveDevices, 0);
            continue;
        }
        ASSERT_NE(device, nullptr);
        auto* scripted = static_cast<ScriptedDevice*>(device);
        EXPECT_EQ(scripted->openCallback, poll);          // the callback is there while opening
        EXPECT_EQ(scripted->Callback(), nullptr);         // and gone afterwards
        EXPECT_EQ(device->GetMode(), kMeasureEmission);
        EXPECT_EQ(device->GetValue(), 7);
        device->Close();
        device->Release();
    }
    TDevice* device = reinterpret_cast<TDevice*>(1);
    // The out pointer is set to null even when the arguments are refused, so a caller never keeps
    // a stale device.
    EXPECT_EQ(OpenDevice(nullptr, 0, 0, &device, nullptr, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(device, nullptr);
    ScriptedModule nothing(Make::kNothing);
    device = reinterpret_cast<TDevice*>(1);
    EXPECT_EQ(OpenDevice(&nothing, 0, 0, &device, nullptr, nullptr), kStatusDeviceNotFound);
    EXPECT_EQ(device, nullptr);
    ScriptedModule throwing(Make::kThrow);
    EXPECT_EQ(OpenDevice(&throwing, 0, 0, &device, nullptr, nullptr), kStatusOutOfMemory);
    // Without an out pointer the opened device is not leaked.
    ScriptedDevice::checkStatus = ScriptedDevice::openStatus = kStatusOk;
    EXPECT_EQ(OpenDevice(&module, 0, 0, nullptr, nullptr, nullptr), kStatusOk);
}

TEST(HostUi, PromptsGoToTheFrameworkAndAnswerCancelWithoutAWindowSystem)
{
    // No window system in this program: nobody can confirm.
    EXPECT_EQ(MeasureUiMessageBox("Calibrate now?", kMeasureBoxOkCancel), kStatusCancelled);
    // With only one possible answer there is nothing to confirm, so these two kinds succeed even
    // when nobody sees them.
    EXPECT_EQ(MeasureUiMessageBox("Done.", kMeasureBoxInformation), kStatusOk);
    EXPECT_EQ(MeasureUiMessageBox("Failed.", kMeasureBoxError), kStatusOk);

    // Static, because the hook below has no captures and can reach only static variables.
    static std::vector<UiMessageBoxRequest> asked;
    static UiButton answer = UiButton::Ok;
    asked.clear();
    const UiMessageBoxHook previous = UiSetMessageBoxHook([](const UiMessageBoxRequest& request) {
        asked.push_back(request);
        return answer;
    });
    // An invented handle that is only compared, never used as a window.
    const auto owner = reinterpret_cast<UiWindow>(0x4242);
    MeasureUiSetOwnerWindow(owner);
    EXPECT_EQ(MeasureUiOwnerWindow(), owner);
    EXPECT_EQ(MeasureUiMessageBox("Calibrate now?", kMeasureBoxOkCancel), kStatusOk);
    answer = UiButton::Cancel;
    EXPECT_EQ(MeasureUiMessageBox("Calibrate again?", kMeasureBoxOkCancel), kStatusCancelled);
    EXPECT_EQ(MeasureUiMessageBox("Done.", kMeasureBoxInformation), kStatusOk);
    // The three prompts made before the hook was installed are not in the list.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].kind, 2);
    EXPECT_EQ(asked[0].text, "Calibrate now?");
    EXPECT_EQ(asked[0].owner, owner);
    EXPECT_EQ(asked[2].kind, 0);
    // The owner window and the hook are process-wide, so both are put back for the tests that
    // follow.
    MeasureUiSetOwnerWindow(nullptr);
    UiSetMessageBoxHook(previous);
}

} // namespace
