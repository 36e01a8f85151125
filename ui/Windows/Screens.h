// The screens attached to the machine, listed once per process, and the
// handlers over that list with which windows find the screen that shows them.
#pragma once
#include "foundation/Text/TString.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/UiTypes.h"

#include <cstdint>
#include <vector>

struct ScreenRecord {
    GfxRect rect;          // the whole screen
    int32_t number = 0;    // position in enumeration order, from 0
    bool primary = false;
    TString deviceName;
};

class TMultiScreenHandler {
public:
    // The first handler of the process lists the screens; later ones share
    // the list.
    TMultiScreenHandler();
    virtual ~TMultiScreenHandler() = default;

    // The position of the screen with that number; 0 when there is none.
    int32_t FindScreen(int32_t number) const;
    // The number of the screen at a position; 0 outside the list.
    int32_t GetScreenNumber(int32_t position) const;
    // The position of the screen of that device name; 0 when none or null.
    int32_t FindScreenByName(const char* deviceName) const;
    // The number of the screen showing most of the window; 0 for none.
    int32_t GetWindowScreen(UiWindow window) const;
    // A drawing context naming the screen at a position; null outside the
    // list. The caller frees it with GfxDeleteDC.
    UiDC CreateScreenDC(int32_t position) const;
    // The number of screens and a screen's rectangle (false outside the list).
    int32_t GetScreenCount() const;
    bool GetScreenRect(int32_t position, GfxRect* out) const;

    static const std::vector<ScreenRecord>& Screens();
    // Tests list the screens again after faking them.
    static void ResetScreenList();
};

// The screen handler of the instrument family: keeps the chosen screen in
// the preference "CurrentScreen".
class TLvMultiScreenHandler : public TMultiScreenHandler {
public:
    TLvMultiScreenHandler();
    int32_t GetChosenScreen() const { return chosenScreen_; }

private:
    int32_t chosenScreen_ = 0;
};

// Frees a drawing context made by CreateScreenDC.
void GfxDeleteDC(UiDC dc);
// The screen position a screen context names; -1 for other contexts.
int32_t GfxScreenOfDC(UiDC dc);
