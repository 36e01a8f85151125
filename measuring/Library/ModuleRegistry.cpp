// The module table of the library, registered group by group in a fixed
// order: the shared measurement dialogs, the Lumivis group (only where USB
// works), Techkon, X-Rite, Orvik, then the single drivers. Each driver family
// adds its rows to its group.
#include "measuring/Library/MeasuringExports.h"

#include "foundation/Objects/ComponentManager.h"
#include "measuring/Dialogs/MeasureDialogModules.h"
#include "measuring/Dialogs/OrvikDialogModules.h"
#include "measuring/Lumivis/DotrelDevice.h"
#include "measuring/Orvik/OrvikModules.h"
#include "measuring/XRite/XRiteModules.h"
#include "measuring/Techkon/TechkonDevice.h"
#include "measuring/VD2000/VD2000Device.h"
#include "measuring/Visora/QP4Device.h"

#include <cstddef>
#include <iterator>

namespace {

// One registration: the name a component is created by, its category and the factory that makes
// it. Several rows may share a factory, which then tells them apart by name, as
// DotrelMakeModuleInterface does for its three instruments.
struct ModuleRow {
    const char* name;
    const char* category;
    ComponentFactory factory;
};

// A run of rows registered together or skipped together. The condition is a function and not a
// stored answer, so it is asked when RegisterMeasuringModules runs.
struct ModuleGroup {
    const ModuleRow* rows;
    size_t count;
    bool (*condition)();  // null: always registered
};

// The shared dialogs. A module interface refers to its dialog by name alone, so renaming a row
// here breaks the lookup in NewMeasureDialog; DoMeasureChart then ends with
// kStatusIllegalArgument. "MoniMeasureDialog" is the one the Lumivis module names for emission.
constexpr ModuleRow kDialogRows[] = {
    {"MeasureDialog", kDeviceMeasureDialogModulesCategory, MeasureDialogMakeModuleInterface},
    {"StandardMeasureDialog", kDeviceMeasureDialogModulesCategory, MeasureDialogMakeModuleInterface},
    {"MoniMeasureDialog", kDeviceMeasureDialogModulesCategory, MeasureDialogMakeModuleInterface},
};

// The three device names must equal those the Lumivis driver compares against, since it derives
// display model and screen type from them. "MeasureDialogDotrel" is the dialog its module rows
// name.
constexpr ModuleRow kLumivisRows[] = {
    {"MeasureDialogDotrel", kDeviceMeasureDialogModulesCategory, MeasureDialogMakeModuleInterface},
    {"DeviceDotrel", kDeviceModulesCategory, DotrelMakeModuleInterface},
    {"DeviceLvDisplayCRT", kDeviceModulesCategory, DotrelMakeModuleInterface},
    {"DeviceLvDisplayLCD", kDeviceModulesCategory, DotrelMakeModuleInterface},
};

// This group brings no dialog module, so a dialog named by one of these modules can be found only
// if another group registers it.
constexpr ModuleRow kTechkonRows[] = {
    {"DeviceCP300", kDeviceModulesCategory, TechkonMakeModuleInterface},
    {"DeviceSP820", kDeviceModulesCategory, TechkonMakeModuleInterface},
};

// Dialogs and devices come from two different factories here, so the category and the factory of a
// row must be changed together. Each device row follows its dialog rows; "DeviceOrvikTraversoT"
// has two of them.
constexpr ModuleRow kOrvikRows[] = {
    {"OrvikKVTMeasureDialog", kDeviceMeasureDialogModulesCategory, OrvikMakeDialogModuleInterface},
    {"DeviceOrvikKVT", kDeviceModulesCategory, OrvikMakeModuleInterface},
    {"OrvikOcelloMeasureDialog", kDeviceMeasureDialogModulesCategory, OrvikMakeDialogModuleInterface},
    {"DeviceOrvikOcello", kDeviceModulesCategory, OrvikMakeModuleInterface},
    {"OrvikFalcoraMeasureDialog", kDeviceMeasureDialogModulesCategory, OrvikMakeDialogModuleInterface},
    {"DeviceOrvikFalcora", kDeviceModulesCategory, OrvikMakeModuleInterface},
    {"OrvikTraversoMeasureDialog", kDeviceMeasureDialogModulesCategory, OrvikMakeDialogModuleInterface},
    {"DeviceOrvikTraverso", kDeviceModulesCategory, OrvikMakeModuleInterface},
    {"OrvikTraversoTStandardMeasureDialog", kDeviceMeasureDialogModulesCategory, OrvikMakeDialogModuleInterface},
    {"OrvikTraversoTMeasureDialog", kDeviceMeasureDialogModulesCategory, OrvikMakeDialogModuleInterface},
    {"DeviceOrvikTraversoT", kDeviceModulesCategory, OrvikMakeModuleInterface},
    {"OrvikTabloriaMeasureDialog", kDeviceMeasureDialogModulesCategory, OrvikMakeDialogModuleInterface},
    {"DeviceOrvikTabloria", kDeviceModulesCategory, OrvikMakeModuleInterface},
};

// The dialog rows use the shared dialog factory and only the device rows use the X-Rite one. The
// USB model stands in an array of its own below, because a condition holds for a whole group and
// not for a single row.
constexpr ModuleRow kXRiteRows[] = {
    {"DeviceDTP500", kDeviceModulesCategory, XRiteMakeModuleInterface},
    {"DeviceDTP22", kDeviceModulesCategory, XRiteMakeModuleInterface},
    {"DeviceDTP938", kDeviceModulesCategory, XRiteMakeModuleInterface},
    {"DTP51MeasureDialog", kDeviceMeasureDialogModulesCategory, MeasureDialogMakeModuleInterface},
    {"DeviceDTP51", kDeviceModulesCategory, XRiteMakeModuleInterface},
    {"DTP41MeasureDialog", kDeviceMeasureDialogModulesCategory, MeasureDialogMakeModuleInterface},
    {"DeviceDTP41", kDeviceModulesCategory, XRiteMakeModuleInterface},
    {"DTP41TMeasureDialog", kDeviceMeasureDialogModulesCategory, MeasureDialogMakeModuleInterface},
    {"DeviceDTP41T", kDeviceModulesCategory, XRiteMakeModuleInterface},
    {"DeviceDTP92", kDeviceModulesCategory, XRiteMakeModuleInterface},
};
// Registered only where USB works.
constexpr ModuleRow kXRiteUsbRows[] = {
    {"DeviceDTP92USB", kDeviceModulesCategory, XRiteMakeModuleInterface},
};

// The VIPDENS 2000; the Visora QP4 follows only once it was registered.
constexpr ModuleRow kSingleRows[] = {
    {"DeviceVD2000", kDeviceModulesCategory, VD2000MakeModuleInterface},
    {"DeviceVisoraQP4", kDeviceModulesCategory, QP4MakeModuleInterface},
};

// The order of this table, not that of the arrays above, is the order of registration: X-Rite
// comes before Orvik although its rows are defined later. std::size follows the arrays, so a new
// row needs no change here, but a new array is registered only once it has an entry.
constexpr ModuleGroup kGroups[] = {
    {kDialogRows, std::size(kDialogRows), nullptr},  // shared measurement dialogs
    {kLumivisRows, std::size(kLumivisRows), SysIsUsbCapable},  // Lumivis
    {kTechkonRows, std::size(kTechkonRows), nullptr},  // Techkon
    {kXRiteRows, std::size(kXRiteRows), nullptr},          // X-Rite
    {kXRiteUsbRows, std::size(kXRiteUsbRows), SysIsUsbCapable},  // X-Rite on USB
    {kOrvikRows, std::size(kOrvikRows), nullptr},  // Orvik
    {kSingleRows, std::size(kSingleRows), nullptr},  // VIPDENS 2000 and Visora QP4
};

} // namespace

// Walks the groups and their rows in table order and hands each row to the component manager. Rows
// registered before a failure stay registered, as nothing is taken back here.
StatusCode RegisterMeasuringModules()
{
    for (const ModuleGroup& group : kGroups) {
        // A group whose condition does not hold is passed over without an error, so the result can
        // still be kStatusOk.
        if (group.condition != nullptr && !group.condition()) continue;
        for (size_t i = 0; i < group.count; ++i) {
            const ModuleRow& row = group.rows[i];
            const StatusCode status = ComponentRegister(row.name, row.category, row.factory);
            // This leaves both loops. If "DeviceSP820" failed, the shared dialogs, Lumivis and
            // "DeviceCP300" would be registered, while X-Rite, Orvik and the single drivers would
            // not be tried.
            if (status != kStatusOk) return status;
        }
    }
    return kStatusOk;
}

bool SysIsUsbCapable()
{
    // The answer is constant, so the Lumivis group and "DeviceDTP92USB" are registered on each
    // run. Answering false would drop these five rows, the Lumivis dialog among them.
    return true;
}
