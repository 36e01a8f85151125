// A platform stand-in for tests: two screens, keys that all read as held, and
// documents that are only recorded. Installed for the life of the object.
#pragma once
#include "foundation/System/PlatformServices.h"

#include <string>
#include <vector>

class FakePlatform : public PlatformServices {
public:
    FakePlatform() { PlatformInstall(this); }
    ~FakePlatform() override { PlatformInstall(nullptr); }
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    bool IsKeyDown(int) override { return true; }
    void Beep(int tenths) override { beeps.push_back(tenths); }
    StatusCode OpenDocument(const char* path) override
    {
        openedDocuments.emplace_back(path);
        return kStatusOk;
    }
    std::vector<PlatformMonitor> Monitors() override { return monitors; }
    int MonitorOfWindow(const void* window) override { return window == knownWindow ? windowScreen : -1; }

    std::vector<int> beeps;
    std::vector<std::string> openedDocuments;
    std::vector<PlatformMonitor> monitors = {
        {0, 0, 1920, 1080, 0, 0, 1920, 1040, true, "DP-1"},
        {1920, 0, 3200, 1024, 1920, 0, 3200, 1024, false, "HDMI-1"},
    };
    const void* knownWindow = &windowScreen;
    int windowScreen = 1;
};
