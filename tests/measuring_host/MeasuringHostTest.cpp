// libKeloMeasuring.so as a host meets it: opened with dlopen and its symbols
// kept local, reached only through its exported entry points, with its own
// copy of the foundation's state. This program links only what the main
// program links.
#include "measuring/KeloMeasuring.h"

#include "foundation/Objects/BasicObject.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Plugins/PluginLoader.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Resources.h"
#include "measuring/Clock/MeasuringClock.h"
#include "sim/OrvikSimulator.h"
#include "sim/XRiteSimulator.h"
#include "sim/XdsSimHandle.h"
#include "sim/SimPorts.h"
#include "support/TempFolder.h"
#include "ui/Windows/MainObj.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

#include <dlfcn.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[512];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
        ::pclose(pipe);
    }
    return output;
}

// The host's own instrument module: its devices cannot be made.
class ProbeModule : public TDeviceModuleInterface {
public:
    TDevice* CreateDevice() override { return nullptr; }
    const char* GetMeasureDialogModuleName(int32_t) override { return "StandardMeasureDialog"; }
    const char* GetModuleName() override { return "DeviceHostProbe"; }
    const char* GetDisplayName() override { return "Host probe"; }
};

void* MakeProbe(const char*)
{
    return new ProbeModule();
}

struct Library {
    void* handle = nullptr;
    template <class Proc>
    Proc Get(const char* name) const
    {
        return reinterpret_cast<Proc>(dlsym(handle, name));
    }
};

std::vector<std::string> Enumerate(EnumDevicesProc enumDevices)
{
    std::vector<std::string> names;
    EXPECT_EQ(enumDevices([](TDeviceModuleInterface* module, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(module ? module->GetModuleName() : "(null)");
        if (module != nullptr) module->Release();
    }, &names), kStatusOk);
    return names;
}

TEST(MeasuringHost, ExportsExactlyTheEntryPointsAndBindsItsOwnSymbols)
{
    std::set<std::string> exported;
    std::istringstream lines(CommandOutput("nm -D --defined-only '" VANTARIS_MEASURING_LIB "'"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) exported.insert(name);
    }
    const std::set<std::string> expected = {"AttachMeasuringLib", "KelAttachLibrary", "EnumDevices",
                                            "FindDevice",         "OpenDevice",       "NewDevice",
                                            "KelGetPortName",     "NewMeasureDialog", "DeviceMeasureChart",
                                            "DoMeasureChart"};
    EXPECT_EQ(exported, expected);
    EXPECT_NE(CommandOutput("readelf -d '" VANTARIS_MEASURING_LIB "'").find("SYMBOLIC"), std::string::npos);
}

// The library opened and attached for the first time in the process.
void AttachForTheFirstTime()
{
    TempFolder resources;
    ASSERT_EQ(ResSetFolder(resources.File("").c_str()), kStatusOk);
    char hostFolder[kResFolderBufferSize];
    ASSERT_EQ(ResGetFolder(hostFolder), kStatusOk);
    const bool hostEnglish = LangIsLoaded("English");
    ComponentManager* manager = ComponentGetManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(ComponentRegister("DeviceHostProbe", kDeviceModulesCategory, MakeProbe), kStatusOk);
    ASSERT_EQ(ComponentRegister("HostNoCategory", nullptr, MakeProbe), kStatusOk);

    Library lib{dlopen(VANTARIS_MEASURING_LIB, RTLD_NOW | RTLD_LOCAL)};
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    const auto attach = lib.Get<AttachMeasuringLibProc>(kAttachMeasuringLibName);
    const auto enumDevices = lib.Get<EnumDevicesProc>(kEnumDevicesName);
    const auto findDevice = lib.Get<FindDeviceProc>(kFindDeviceName);
    const auto openDevice = lib.Get<OpenDeviceProc>(kOpenDeviceName);
    const auto newDevice = lib.Get<NewDeviceProc>(kNewDeviceName);
    const auto portName = lib.Get<KelGetPortNameProc>(kKelGetPortNameName);
    ASSERT_TRUE(attach && enumDevices && findDevice && openDevice && newDevice && portName);
    ASSERT_NE(lib.Get<KelAttachLibraryProc>(kPluginAttachName), nullptr);

    // Before attachment the library lists its own, empty manager.
    EXPECT_TRUE(Enumerate(enumDevices).empty());
    const int32_t hostEntries = manager->Count(nullptr);
    EXPECT_EQ(attach(KelGetFirstObject(), 121, manager), kStatusLibraryTooNew);
    EXPECT_EQ(attach(KelGetFirstObject(), 123, manager), kStatusLibraryTooOld);
    EXPECT_TRUE(Enumerate(enumDevices).empty());
    EXPECT_EQ(manager->Count(nullptr), hostEntries);

    EXPECT_EQ(attach(KelGetFirstObject(), kMeasuringLibVersion, manager), kStatusOk);
    // The manager lists the latest registration first.
    const std::vector<std::string> modules = {"DeviceVisoraQP4",
                                              "DeviceVD2000",
                                              "DeviceOrvikTabloria", "DeviceOrvikTraversoT", "DeviceOrvikTraverso",
                                              "DeviceOrvikFalcora",  "DeviceOrvikOcello",    "DeviceOrvikKVT",
                                              "DeviceDTP92USB",      "DeviceDTP92",          "DeviceDTP41T",
                                              "DeviceDTP41",         "DeviceDTP51",          "DeviceDTP938",
                                              "DeviceDTP22",         "DeviceDTP500",
                                              "DeviceSP820",
                                              "DeviceCP300",
                                              "DeviceLvDisplayLCD",
                                              "DeviceLvDisplayCRT",
                                              "DeviceDotrel",
                                              "DeviceHostProbe"};
    EXPECT_EQ(Enumerate(enumDevices), modules);

    // The library took its own resource folder and language, not the host's.
    char folder[kResFolderBufferSize];
    ASSERT_EQ(ResGetFolder(folder), kStatusOk);
    EXPECT_STREQ(folder, hostFolder);
    EXPECT_EQ(LangIsLoaded("English"), hostEnglish);
    EXPECT_EQ(ComponentGetManager(), manager);

    EXPECT_STREQ(portName(0), "AUTO");
    EXPECT_STREQ(portName(8), "COM8");
    EXPECT_EQ(portName(9), nullptr);
    EXPECT_EQ(portName(-1), nullptr);

    ProbeModule probe;
    EXPECT_EQ(findDevice(0, nullptr, nullptr, nullptr), kStatusDeviceNotFound);
    EXPECT_EQ(findDevice(0, &probe, nullptr, nullptr), kStatusDeviceNotFound);
    TDevice* device = reinterpret_cast<TDevice*>(1);
    EXPECT_EQ(openDevice(nullptr, 0, 0, &device, nullptr, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(device, nullptr);
    device = reinterpret_cast<TDevice*>(1);
    EXPECT_EQ(openDevice(&probe, 0, 0, &device, nullptr, nullptr), kStatusDeviceNotFound);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(newDevice("DeviceHostProbe", nullptr), kStatusIllegalArgument);
    device = reinterpret_cast<TDevice*>(1);
    EXPECT_EQ(newDevice("NoSuchModule", &device), kStatusOk);
    EXPECT_EQ(device, nullptr);
}

// Runs the body, writes its failures to the error output and ends the
// process: with status 0 when there were none.
[[noreturn]] void RunAndExit(void (*body)())
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter intercept(&results);
        body();
    }
    int failed = 0;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed()) continue;
        ++failed;
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() != nullptr ? result.file_name() : "?",
                     result.line_number(), result.message());
    }
    std::exit(failed == 0 ? 0 : 1);
}

// Runs the body in a new process of this program that runs only the current
// test, and reports the body's failures here.
void InAProcessOfItsOwn(void (*body)())
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndExit(body), ::testing::ExitedWithCode(0), "");
}

TEST(MeasuringHost, AttachesThroughDlopenAndKeepsItsOwnState)
{
    // The library stays loaded and attached for the rest of the process, so
    // what it does before its first attachment is seen only in a process in
    // which no test attached it yet.
    InAProcessOfItsOwn(AttachForTheFirstTime);
}

// The host's application object: a class of its own over the framework's
// main object, whose user chose a language.
class HostApp : public TMainObj {
public:
    explicit HostApp(const char* language)
    {
        userPrefs_ = PListCreate();
        PListSetString(userPrefs_, "Language", language);
    }
};

// The names of the files opened in a folder since the watch began.
std::set<std::string> OpenedFiles(int watch)
{
    std::set<std::string> names;
    alignas(inotify_event) char events[4096];
    ssize_t got = 0;
    while ((got = ::read(watch, events, sizeof events)) > 0) {
        for (char* p = events; p < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len > 0) names.insert(event->name);
            p += sizeof(inotify_event) + event->len;
        }
    }
    return names;
}

TEST(MeasuringHost, RecognisesTheHostsMainObjectAndLoadsItsUsersLanguage)
{
    // The library finds the program's main object in the chain although its
    // own copy of the class is another type, and reads the user's language
    // from it: it opens that language's table in the resource folder given.
    TempFolder resources;
    {
        std::FILE* table = std::fopen(resources.File("TestishLanguage.txt").c_str(), "w");
        ASSERT_NE(table, nullptr);
        std::fputs("20002\tAbgebrochen\n", table);
        std::fclose(table);
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, resources.File("").c_str(), IN_OPEN), 0);
    // The object lives as long as the process, as the library keeps it.
    static HostApp* app = new HostApp("Testish");
    ASSERT_EQ(KelGetFirstObject(), app);

    Library lib{dlopen(VANTARIS_MEASURING_LIB, RTLD_NOW | RTLD_LOCAL)};
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    const auto attach = lib.Get<KelAttachLibraryProc>(kPluginAttachName);
    ASSERT_NE(attach, nullptr);
    EXPECT_EQ(attach(KelGetFirstObject(), ComponentGetManager(), resources.File("").c_str()), kStatusOk);
    EXPECT_EQ(OpenedFiles(watch).count("TestishLanguage.txt"), 1u);
    ::close(watch);
    // The host's own language stays as it was.
    EXPECT_FALSE(LangIsLoaded("Testish"));
}

// The module interface of a registered instrument module.
TDeviceModuleInterface* ModuleOf(EnumDevicesProc enumDevices, const char* name)
{
    struct Wanted {
        const char* name;
        TDeviceModuleInterface* found;
    } wanted{name, nullptr};
    enumDevices([](TDeviceModuleInterface* module, void* user) {
        auto* w = static_cast<Wanted*>(user);
        if (module != nullptr && w->found == nullptr && std::string(module->GetModuleName()) == w->name)
            w->found = module;
        else if (module != nullptr)
            module->Release();
    }, &wanted);
    return wanted.found;
}

// A host module that names whichever dialog module the test asks for.
class NamingModule : public ProbeModule {
public:
    const char* GetMeasureDialogModuleName(int32_t) override { return dialogName; }
    const char* dialogName = nullptr;
};

TEST(MeasuringHost, MakesTheSharedMeasurementDialogsByModuleName)
{
    Library lib{dlopen(VANTARIS_MEASURING_LIB, RTLD_NOW | RTLD_LOCAL)};
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    const auto attach = lib.Get<AttachMeasuringLibProc>(kAttachMeasuringLibName);
    const auto newDevice = lib.Get<NewDeviceProc>(kNewDeviceName);
    const auto newMeasureDialog = lib.Get<NewMeasureDialogProc>(kNewMeasureDialogName);
    const auto doMeasureChart = lib.Get<DoMeasureChartProc>(kDoMeasureChartName);
    const auto deviceMeasureChart = lib.Get<DeviceMeasureChartProc>(kDeviceMeasureChartName);
    ASSERT_TRUE(attach && newDevice && newMeasureDialog && doMeasureChart && deviceMeasureChart);
    ASSERT_EQ(attach(KelGetFirstObject(), kMeasuringLibVersion, ComponentGetManager()), kStatusOk);
    TDevice* device = nullptr;
    ASSERT_EQ(newDevice("DeviceVD2000", &device), kStatusOk);
    ASSERT_NE(device, nullptr);

    NamingModule module;
    const struct {
        const char* name;
        bool made;
    } cases[] = {{"MeasureDialog", true},        {"StandardMeasureDialog", true}, {"MoniMeasureDialog", true},
                 {"MeasureDialogDotrel", true},  {"DeviceVD2000", false},         {"NoSuchModule", false},
                 {"DTP51MeasureDialog", true},   {"DTP41MeasureDialog", true},    {"DTP41TMeasureDialog", true},
                 {nullptr, false}};
    for (const auto& c : cases) {
        module.dialogName = c.name;
        TMeasureDialog* dialog = reinterpret_cast<TMeasureDialog*>(1);
        EXPECT_EQ(newMeasureDialog(device, &module, &dialog), kStatusOk) << (c.name ? c.name : "(null)");
        EXPECT_EQ(dialog != nullptr, c.made) << (c.name ? c.name : "(null)");
        // Dialogs are the library's objects: the host gives them back through
        // their own release.
        if (dialog != nullptr) reinterpret_cast<TBasicObject*>(dialog)->Release();
    }
    TMeasureDialog* dialog = nullptr;
    EXPECT_EQ(newMeasureDialog(nullptr, &module, &dialog), kStatusIllegalArgument);
    EXPECT_EQ(newMeasureDialog(device, nullptr, &dialog), kStatusOk);
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(deviceMeasureChart(nullptr, device, "", nullptr, nullptr, nullptr, nullptr, nullptr),
              kStatusIllegalArgument);
    EXPECT_EQ(doMeasureChart(&module, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), kStatusIllegalArgument);
    device->Release();
}

TEST(MeasuringHost, MakesTheOrvikMeasurementDialogsByModuleName)
{
    Library lib{dlopen(VANTARIS_MEASURING_LIB, RTLD_NOW | RTLD_LOCAL)};
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    const auto attach = lib.Get<AttachMeasuringLibProc>(kAttachMeasuringLibName);
    const auto newDevice = lib.Get<NewDeviceProc>(kNewDeviceName);
    const auto newMeasureDialog = lib.Get<NewMeasureDialogProc>(kNewMeasureDialogName);
    ASSERT_TRUE(attach && newDevice && newMeasureDialog);
    ASSERT_EQ(attach(KelGetFirstObject(), kMeasuringLibVersion, ComponentGetManager()), kStatusOk);
    TDevice* device = nullptr;
    ASSERT_EQ(newDevice("DeviceOrvikOcello", &device), kStatusOk);
    ASSERT_NE(device, nullptr);
    NamingModule module;
    for (const char* name : {"OrvikKVTMeasureDialog", "OrvikOcelloMeasureDialog", "OrvikFalcoraMeasureDialog",
                             "OrvikTraversoMeasureDialog", "OrvikTraversoTStandardMeasureDialog",
                             "OrvikTraversoTMeasureDialog", "OrvikTabloriaMeasureDialog"}) {
        module.dialogName = name;
        TMeasureDialog* dialog = nullptr;
        EXPECT_EQ(newMeasureDialog(device, &module, &dialog), kStatusOk) << name;
        EXPECT_NE(dialog, nullptr) << name;
        if (dialog != nullptr) reinterpret_cast<TBasicObject*>(dialog)->Release();
    }
    device->Release();
}

// The deliverable opened as the program opens it, with COM2 on a simulator.
class MeasuringHostPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        ASSERT_TRUE(enumDevices && findDevice && openDevice);
        // Attached as the program attaches it (again, if an earlier test did).
        const auto attach = lib.Get<AttachMeasuringLibProc>(kAttachMeasuringLibName);
        ASSERT_NE(attach, nullptr);
        ASSERT_EQ(attach(KelGetFirstObject(), kMeasuringLibVersion, ComponentGetManager()), kStatusOk);
        ASSERT_TRUE(sim.Ready());
        ports.Map(2, sim.SlavePath());
    }
    // Polls until the device reports a measurement (or a bounded number of
    // polls found none). The library runs on its own clock at real time: an
    // answer a busy machine delivers after a poll's wait is read by the next
    // poll, so the test waits for the event, not for one poll's luck.
    static bool WaitForEvent(TDevice* device)
    {
        for (int poll = 0; poll < 300; ++poll) {
            if (device->IsEventPending()) return true;
            MeasureClockSleep(10);
        }
        return false;
    }
    Library lib{dlopen(VANTARIS_MEASURING_LIB, RTLD_NOW | RTLD_LOCAL)};
    EnumDevicesProc enumDevices = lib.Get<EnumDevicesProc>(kEnumDevicesName);
    FindDeviceProc findDevice = lib.Get<FindDeviceProc>(kFindDeviceName);
    OpenDeviceProc openDevice = lib.Get<OpenDeviceProc>(kOpenDeviceName);
    SimPorts ports;
    PtySimulator sim;
};

TEST_F(MeasuringHostPorts, MeasuresWithOrvikInstruments)
{

    // A hand-held Ocello: found on any port, opened without a prompt.
    OrvikSimConfig config;
    config.name = "Ocello 2";
    config.wantsWakeUp = true;
    auto ocello = std::make_unique<OrvikSimulator>(sim, config);
    TDeviceModuleInterface* module = ModuleOf(enumDevices, "DeviceOrvikOcello");
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->GetDisplayName(), "Ocello");
    EXPECT_EQ(findDevice(0, module, nullptr, nullptr), kStatusOk);
    TDevice* device = nullptr;
    ASSERT_EQ(openDevice(module, kMeasureReflectance, 0, &device, nullptr, nullptr), kStatusOk);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->IsEventPending());
    ocello->PressKey(1);
    EXPECT_TRUE(WaitForEvent(device));
    ColorValue color{};
    ASSERT_EQ(device->GetColor(kColorLab, &color), kStatusOk);
    EXPECT_NEAR(color.values[0], 52.5, 1e-9);
    EXPECT_NEAR(color.values[1], -3.25, 1e-9);
    EXPECT_EQ(device->Close(), kStatusOk);
    device->Release();
    module->Release();
    EXPECT_EQ(ocello->PrefixFaults(), 0);

    // A Traverso table through the generic search and its cache.
    config = OrvikSimConfig{};
    config.name = "Traverso";
    config.table = true;
    auto table = std::make_unique<OrvikSimulator>(sim, config);
    ocello.reset();
    module = ModuleOf(enumDevices, "DeviceOrvikTraverso");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(findDevice(0, module, nullptr, nullptr), kStatusOk);
    ASSERT_EQ(openDevice(module, kMeasureReflectanceSpectrum, 0, &device, nullptr, nullptr), kStatusOk);
    Spectrum spectrum{};
    ASSERT_EQ(device->GetSpectrum(&spectrum), kStatusOk);
    EXPECT_NEAR(spectrum[0], 0.2, 1e-9);
    EXPECT_NEAR(spectrum[35], 0.9, 1e-9);
    EXPECT_EQ(device->Close(), kStatusOk);
    device->Release();
    module->Release();
    // Found with one identification, opened from the cache without another.
    EXPECT_EQ(table->Commands().find("; 208 48"), 0u);
    EXPECT_EQ(table->Commands().find("; 208 48", 1), std::string::npos);
}

TEST_F(MeasuringHostPorts, MeasuresWithXRiteInstruments)
{

    // A 528/530 found by the generic search, read from the text it sends.
    XRiteSimConfig config;
    config.model = "530";
    XRiteSimulator spectro(sim, config);
    TDeviceModuleInterface* module = ModuleOf(enumDevices, "DeviceDTP500");
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->GetDisplayName(), "X-Rite 528/530");
    EXPECT_EQ(findDevice(0, module, nullptr, nullptr), kStatusOk);
    TDevice* device = nullptr;
    ASSERT_EQ(openDevice(module, kMeasureReflectance, 0, &device, nullptr, nullptr), kStatusOk);
    sim.SendUnasked({"L* 52,1 a* -3,0 b* 10,2 <00>"});
    ASSERT_TRUE(WaitForEvent(device));
    ColorValue color{};
    ASSERT_EQ(device->GetColor(kColorLab, &color), kStatusOk);
    EXPECT_NEAR(color.values[0], 52.1, 1e-9);
    EXPECT_NEAR(color.values[2], 10.2, 1e-9);
    EXPECT_EQ(device->Close(), kStatusOk);
    device->Release();
    module->Release();

    // The USB colorimeter through the USB library in the program folder. The
    // library's prompts answer Cancel without a window system.
    XdsSim usb;
    ASSERT_TRUE(usb.Ready());
    module = ModuleOf(enumDevices, "DeviceDTP92USB");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(findDevice(0, module, nullptr, nullptr), kStatusInstrumentNotFound);
    usb.Attach(kXdsDtp92, 1);
    EXPECT_EQ(findDevice(0, module, nullptr, nullptr), kStatusOk);
    device = reinterpret_cast<TDevice*>(1);
    EXPECT_EQ(openDevice(module, kMeasureEmission, 0, &device, nullptr, nullptr), kStatusCancelled);
    EXPECT_EQ(device, nullptr);
    EXPECT_NE(usb.Log().find("SendAsync 4294967299 \"0007CF\\r\""), std::string::npos) << usb.Log();
    module->Release();
}

} // namespace
