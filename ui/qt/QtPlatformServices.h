// The platform services over Qt: keys, cursor, pump, beep, documents, the
// clipboard, the screens and the display profile of X11 screens.
#pragma once
#include "foundation/System/PlatformServices.h"

#include <set>

class QtPlatformServices : public PlatformServices {
public:
    bool IsKeyDown(int frameworkKeyCode) override;
    void CursorPosition(int32_t* x, int32_t* y) override;
    void PumpMessages() override;
    void Beep(int tenths) override;
    StatusCode OpenDocument(const char* path) override;
    bool ClipboardHasFormat(const char* format) override;
    StatusCode ClipboardSet(const char* format, const void* data, size_t size) override;
    StatusCode ClipboardGet(const char* format, std::string* data) override;
    std::vector<PlatformMonitor> Monitors() override;
    int MonitorOfWindow(const void* window) override;
    StatusCode DisplayProfile(int screen, std::string* path) override;
    StatusCode DisplayGammaRamp(const char* output, std::vector<uint16_t>* red, std::vector<uint16_t>* green,
                                std::vector<uint16_t>* blue) override;

    // The key filter notes the keys held down (framework key codes).
    std::set<int> keysDown;
};

// The virtual-key code of a Qt key; 0 for keys without one.
unsigned UiVirtualKeyOfQtKey(int key);
// The framework key code of a Qt key (modifiers included); 0 for none.
int UiFrameworkKeyOfQtKey(int key);
