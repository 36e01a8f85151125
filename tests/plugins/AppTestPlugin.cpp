// A plug-in module for the program's Special menu: a "VantarisPlugin" window
// and the "MonitorCalibration" component, each reporting on log channel 0
// when the program runs it.
#include "app/PluginComponents.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/System/LogChannels.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Plugins/PluginLoader.h"
#include "ui/Dialogs/Dialog.h"

namespace {

// The window does its whole job in its init call: it logs one line and closes itself, so it never
// waits for a user.
class ProbeWindow : public TDialog {
public:
    StatusCode OnInitDialog() override
    {
        LogPrintf(0, "plugin window opened\n");
        return Close();
    }
};

class ProbeCalibration : public TMonitorCalibrationComponent {
public:
    StatusCode Run(int32_t first, int32_t second, int32_t third) override
    {
        LogPrintf(0, "calibration ran %d %d %d\n", static_cast<int>(first), static_cast<int>(second),
                  static_cast<int>(third));
        return kStatusOk;
    }
    // MakeCalibration allocates the component with new, so it has to free itself here. The pointer
    // must not be used after this call.
    void Close() override { delete this; }
};

// The cast fixes which base class address goes into the void pointer. A receiver can only cast
// back to that same type, so changing it here would break the receiver.
void* MakeWindow(const char*) { return static_cast<TDialog*>(new ProbeWindow); }
void* MakeCalibration(const char*) { return static_cast<TMonitorCalibrationComponent*>(new ProbeCalibration); }

} // namespace

StatusCode KelAttachLibrary(TKelObject* firstObject, ComponentManager* manager, const char*)
{
    ComponentSetManager(manager);
    KelSetFirstObject(firstObject);
    StatusCode status = ComponentRegister("Probe Window", kVantarisPluginCategory, MakeWindow);
    // The second registration is tried only after the first succeeds, so the returned status is
    // that of the first one to fail.
    if (status == kStatusOk) status = ComponentRegister(kMonitorCalibrationComponent, "Calibration", MakeCalibration);
    return status;
}
