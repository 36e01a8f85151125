// The test filter of the filter framework: a parameter-grid filter on dialog
// 302 (items 13 to 20) whose first six parameters are the destination white
// and black (L*, a*, b*) of a black/white point transform, with switches for
// the paths a real filter may take. Also a clock that moves only when told.
#pragma once
#include "colorimetry/LT/LTColorTrafos.h"
#include "filters/GenericFilterDialog.h"
#include "ui/qt/QtPlatformServices.h"

#include <functional>

// A clock that moves only when the test (or the test filter) says so; it is
// installed for its lifetime.
class FilterTestClock : public QtPlatformServices {
public:
    explicit FilterTestClock(uint64_t start = 1000) : now(start) { PlatformInstall(this); }
    ~FilterTestClock() override { PlatformInstall(nullptr); }
    uint64_t TickCount() override { return now; }
    uint64_t now;
};

struct TestFilterSwitches {
    bool noWindow = false;        // no dialog resource: runs once and closes
    bool noTransform = false;     // GetTrafo answers null
    bool formulaRefusesOne = false; // a formula transform that refuses L* above 90
    int32_t failAtPatch = -1;     // TransformColor fails at this patch ...
    StatusCode failStatus = kStatusMiscError; // ... with this status
    uint64_t clockStepMs = 0;     // the clock moves this much per patch
    FilterTestClock* clock = nullptr;
    // Called before each patch is transformed.
    std::function<void(int32_t index)> onPatch;
};

class TestGridFilter : public TCGenericFilterDialog {
public:
    // Parameters: white 100/0/0 and black 0/0/0, the identity.
    explicit TestGridFilter(const TestFilterSwitches& switches = {});

    StatusCode OnInitDialog() override;
    StatusCode ReadParameters() override;
    StatusCode TransformColor(double* values) override;
    LTColorTrafo* GetTrafo() override;

    // The transform of the current parameters.
    void UpdateTrafo();

    TestFilterSwitches switches;
    int32_t runs = 0;      // patch 0 transformed this many times
    int32_t patches = 0;   // patches transformed in all

private:
    LTCIEBlackWhiteTrafo blackWhite_;
    LTUPNColorTrafo formulas_;
};
