// The exported entry points of libKeloMeasuring.so and the library helpers
// behind them. Hosts reach the entry points through dlsym with the types of
// measuring/KeloMeasuring.h; the library's own code and its tests call them
// directly.
#pragma once
#include "foundation/Plugins/PluginLoader.h"
#include "measuring/KeloMeasuring.h"

#define KELO_MEASURING_EXPORT extern "C" __attribute__((visibility("default")))

KELO_MEASURING_EXPORT StatusCode AttachMeasuringLib(TKelObject* firstObject, int16_t version,
                                                    ComponentManager* manager);
KELO_MEASURING_EXPORT StatusCode EnumDevices(EnumDevicesCallback callback, void* user);
KELO_MEASURING_EXPORT StatusCode FindDevice(int16_t port, TDeviceModuleInterface* moduleInterface,
                                            DeviceProgressCallback callback, void* user);
KELO_MEASURING_EXPORT StatusCode OpenDevice(TDeviceModuleInterface* moduleInterface, int32_t mode, int32_t value,
                                            TDevice** outDevice, DevicePollCallback callback, void* user);
KELO_MEASURING_EXPORT StatusCode NewDevice(const char* moduleName, TDevice** outDevice);
KELO_MEASURING_EXPORT const char* KelGetPortName(int32_t number);
// The dialog of the dialog module the module interface names for the
// device's mode; null (status 0) without module, name or registered dialog
// module. 20003 for a null device.
KELO_MEASURING_EXPORT StatusCode NewMeasureDialog(TDevice* device, TDeviceModuleInterface* moduleInterface,
                                                  TMeasureDialog** outDialog);
// Runs the dialog over the chart, which receives the measured values; on a
// finished run the chart gets "INSTRUMENTATION" (not for "DeviceStripola")
// and "MEASUREMENT_SOURCE". A run closed before its last patch answers 20002.
KELO_MEASURING_EXPORT StatusCode DeviceMeasureChart(TMeasureDialog* dialog, TDevice* device,
                                                    const char* instrumentText, const ColorDataSet* secondSet,
                                                    const ColorDataSet* referenceSet, ColorDataSet* chartSet,
                                                    const char* chartPath, UiWindow ownerWindow);
// Opens the instrument, makes its dialog and measures the chart; the dialog
// and the device are given back whatever happens.
KELO_MEASURING_EXPORT StatusCode DoMeasureChart(TDeviceModuleInterface* moduleInterface, int32_t mode,
                                                int32_t value, const ColorDataSet* secondSet,
                                                const ColorDataSet* referenceSet, ColorDataSet* chartSet,
                                                const char* chartPath, UiWindow ownerWindow);
// KelAttachLibrary is declared in foundation/PluginLoader.h.

// Registers every instrument and measurement-dialog module of the library in
// group order; the first failing registration ends it with its status.
StatusCode RegisterMeasuringModules();
// Instruments talk over USB on every Linux system.
bool SysIsUsbCapable();
// Whether an object of the host's chain is the host's main object (a
// TMainObj of any deliverable, recognised by its type's name).
bool KelIsMainObject(TKelObject* object);
// Stores a colour as "R G B" under the key of the library's GUI-settings
// tree, creating an empty tree when there is none.
StatusCode GuiSettingsSetColor(const char* key, int32_t red, int32_t green, int32_t blue);
// The host's main object found at the first attachment (null: none).
TKelObject* MeasuringHostMainObject();
