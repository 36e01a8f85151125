/*
 * Fills a list control with instrument modules and keeps each module's interface at the index of
 * its entry. Fill drops the old interfaces, lets an enumeration hand modules to AddModule, which
 * collects the accepted ones in added_, then sorts them and moves them to modules_ as it adds
 * their entries. Pointers handed out by the getters stay owned by the chooser and end with the
 * next Fill or its destruction.
 */
#include "app/instruments/DeviceChooser.h"

#include "app/MeasuringHost.h"
#include "app/instruments/DeviceSettings.h"
#include "foundation/Text/StrUtils.h"
#include "measuring/KeloMeasuring.h"
#include "ui/Windows/MainObj.h"

#include <algorithm>

TDeviceChooser::~TDeviceChooser() { ReleaseModules(); }

// Null slots are skipped because modules_ holds them for position 0 and for entries without a
// module. Clearing both lists keeps a later call from releasing an interface twice.
void TDeviceChooser::ReleaseModules()
{
    for (TDeviceModuleInterface* module : modules_)
        if (module != nullptr) module->Release();
    for (TDeviceModuleInterface* module : added_)
        if (module != nullptr) module->Release();
    modules_.clear();
    added_.clear();
}

StatusCode TDeviceChooser::AddModule(TDeviceModuleInterface* module)
{
    if (module == nullptr) return kStatusIllegalArgument;
    // While Fill runs, modules_ is empty, so 199 modules fit: with 198 collected one more is
    // taken, with 199 the next is released. Position 0 uses up the 200th slot.
    if (static_cast<int32_t>(modules_.size() + added_.size()) >= kMaxModules - 1) {
        module->Release();
        return kStatusIllegalArgument;
    }
    TDevice* device = module->CreateDevice();
    bool keep = device != nullptr;
    if (keep && !modes_.empty())
        keep = std::any_of(modes_.begin(), modes_.end(), [device](int32_t mode) { return device->CheckMode(mode) == kStatusOk; });
    if (keep && DeviceGetListedOnly() != 0) keep = device->IsListedModule();
    if (device != nullptr) device->Release();
    if (keep)
        added_.push_back(module);
    else
        module->Release();
    return kStatusOk;
}

StatusCode TDeviceChooser::Fill(const int32_t* modes, int32_t count)
{
    ReleaseModules();
    modes_.clear();
    if (modes != nullptr && count > 0) modes_.assign(modes, modes + count);
    if (DeviceGetListedOnly() == 0)
        if (TMainObj* main = UiGetMainObject()) DeviceSetListedOnly(AppIsInstrumentListRestricted(main), false);
    const StatusCode status = AppEnumDevices(
        [](TDeviceModuleInterface* module, void* user) { static_cast<TDeviceChooser*>(user)->AddModule(module); },
        this);
    std::stable_sort(added_.begin(), added_.end(), [](TDeviceModuleInterface* a, TDeviceModuleInterface* b) {
        return StrCompareNoCase(a->GetDisplayName(), b->GetDisplayName()) < 0;
    });
    // Entries that were there before the fill keep their positions.
    modules_.assign(static_cast<size_t>(Count()) + 1, nullptr);
    if (status != kStatusOk) {
        for (TDeviceModuleInterface* module : added_) module->Release();
        added_.clear();
        return status;
    }
    // With two entries already present, modules_ starts as three nulls, so the first module lands
    // at index 3 and matches the third entry.
    for (TDeviceModuleInterface* module : added_) {
        AddItem(module->GetDisplayName());
        modules_.push_back(module);
    }
    added_.clear();
    return kStatusOk;
}

int32_t TDeviceChooser::FindModule(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t k = 0; k < modules_.size(); ++k)
        if (modules_[k] != nullptr && modules_[k]->IsModule(name)) return static_cast<int32_t>(k);
    return -1;
}

TDeviceModuleInterface* TDeviceChooser::GetModuleAt(int32_t position)
{
    if (position < 0 || position >= static_cast<int32_t>(modules_.size())) return nullptr;
    return modules_[static_cast<size_t>(position)];
}

TDeviceModuleInterface* TDeviceChooser::GetSelectedModule() { return GetModuleAt(GetSelection()); }
