/*
 * Lays out a temporary folder from which the program can be run on its own, writes the settings
 * such a run reads, and starts it on a script. The constructor builds the tree and stores a port
 * map in which no port leads to a device. ChooseDevice and MapPort then change the stored
 * settings, so they take effect only for runs started afterwards by RunScript. Both settings
 * writers go through InConfigFolder, which redirects the process-wide XDG_CONFIG_HOME while they
 * work.
 */
#include "MeasuringProgramFolder.h"

#ifdef VANTARIS_MEASURE_PLUGIN

#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Settings/SettingsStore.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Runs the step with XDG_CONFIG_HOME naming the run's configuration folder,
// so that the settings store writes where the run will read.
void InConfigFolder(const std::string& config, const std::function<void()>& step)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied before setenv, which may invalidate the pointer getenv returned.
    // Afterwards old serves only as a null test, telling a variable that was unset from one set to
    // an empty string.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    step();
    if (old != nullptr) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

// A failed copy both fails the test and returns false; the caller's && chain then skips the
// remaining copies.
bool CopyFile(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << from << ": " << error.message();
    return !error;
}

} // namespace

MeasuringProgramFolder::MeasuringProgramFolder(bool withSdk)
{
    const fs::path built = fs::path(VANTARIS_PROGRAM).parent_path();
    const fs::path program = folder_.File("program");
    std::error_code error;
    fs::create_directories(program / "Modules", error);
    fs::create_directories(folder_.File("work"), error);
    fs::create_directories(folder_.File("config"), error);
    ready_ = !error;
    // The program and its library are copied: the program takes its folder
    // from its own file, and loads code only from files no one else may change.
    ready_ = ready_ && CopyFile(VANTARIS_PROGRAM, program / "vantaris");
    ready_ = ready_ && CopyFile(VANTARIS_MEASURING_LIB, program / "libKeloMeasuring.so");
    ready_ = ready_ && CopyFile(VANTARIS_MEASURE_PLUGIN, program / "Modules" / "MeasureChartPlugin.so");
    if (withSdk) ready_ = ready_ && CopyFile(VANTARIS_LUMIVIS_SIM, program / "libLumivis.so");
    // Resources and data files are only read: links do.
    for (const fs::directory_entry& entry : fs::directory_iterator(built, error)) {
        const std::string name = entry.path().filename().string();
        // The program and Modules already exist here as private copies, so links of those names
        // would fail. Libraries are left out too: a libLumivis.so beside the built program does
        // not slip in when withSdk is false.
        if (name == "vantaris" || name == "Modules" || entry.path().extension() == ".so") continue;
        fs::create_symlink(entry.path(), program / name, error);
        EXPECT_FALSE(error) << name << ": " << error.message();
    }
    // The index is the port number itself, so port 3 gets a path ending in "missing-COM3".
    for (int port = 1; port <= 8; ++port) ports_[port] = folder_.File("missing-COM" + std::to_string(port));
    SavePorts();
}

void MeasuringProgramFolder::ChooseDevice(const std::string& moduleName, int mode, int port)
{
    InConfigFolder(folder_.File("config"), [&] {
        PropertyList* prefs = PListCreate();
        ASSERT_NE(prefs, nullptr);
        // The stored preferences are loaded first, so the three keys below are set on top of them.
        PrefsLoadUser(prefs, "Vantaris", nullptr);
        PListSetString(prefs, "DeviceName", moduleName.c_str());
        PListSetInt(prefs, "DeviceMode", mode);
        PListSetInt(prefs, "SerialPortSelection", port);
        EXPECT_EQ(PrefsSaveUser(prefs, "Vantaris", nullptr), kStatusOk);
        PListFree(prefs, true);
    });
}

void MeasuringProgramFolder::MapPort(int port, const std::string& path)
{
    ASSERT_TRUE(port >= 1 && port <= 8);
    ports_[port] = path;
    SavePorts();
}

// Writes all eight entries each time, so ports_ must be filled before the first call.
void MeasuringProgramFolder::SavePorts()
{
    InConfigFolder(folder_.File("config"), [&] {
        PropertyList* list = PListCreate();
        ASSERT_NE(list, nullptr);
        for (int port = 1; port <= 8; ++port)
            PListSetString(list, ("COM" + std::to_string(port)).c_str(), ports_[port].c_str());
        EXPECT_EQ(PrefsSaveMachine(list, "KeloMeasuring", "Ports"), kStatusOk);
        PListFree(list, true);
    });
}

ProgramRun MeasuringProgramFolder::RunScript(const std::string& scriptText, const QStringList& extraEnvironment)
{
    const std::string script = Write("run.kelo", "#KeloScript\n" + scriptText);
    QStringList environment{"VANTARIS_TEST_HEADLESS=1",
                            "VANTARIS_TEST_MEASURED_CHART=" + QString::fromStdString(MeasuredChart())};
    // RunProgramProcess puts the configuration below the folder it is given.
    return RunProgramProcess(folder_.Path(), {QString::fromStdString(script)}, environment + extraEnvironment,
                             folder_.File("program/vantaris"));
}

#endif
