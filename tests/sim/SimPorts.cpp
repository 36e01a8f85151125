// The private port map of a test (see SimPorts.h).
#include "sim/SimPorts.h"

#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Settings/SettingsStore.h"

#include <cstdlib>

SimPorts::SimPorts()
{
    // The value is copied because setenv may invalidate the pointer. hadConfig_ tells a variable
    // that was unset from one that was empty.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
        hadConfig_ = true;
        oldConfig_ = old;
    }
    ::setenv("XDG_CONFIG_HOME", folder_.File("config").c_str(), 1);
    for (int port = 1; port <= 8; ++port) paths_[port] = folder_.File("missing-COM" + std::to_string(port));
    // This must follow the change of XDG_CONFIG_HOME, or the map would not go to the private
    // folder.
    Save();
}

SimPorts::~SimPorts()
{
    if (hadConfig_) ::setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

void SimPorts::Map(int port, const std::string& path)
{
    paths_[port] = path;
    Save();
}

void SimPorts::Save()
{
    // The whole map is written each time, so changing one port keeps the others.
    PropertyList* list = PListCreate();
    ASSERT_NE(list, nullptr);
    for (const auto& [port, path] : paths_)
        PListSetString(list, ("COM" + std::to_string(port)).c_str(), path.c_str());
    EXPECT_EQ(PrefsSaveMachine(list, "KeloMeasuring", "Ports"), kStatusOk);
    PListFree(list, true);
}
