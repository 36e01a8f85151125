// The instrument list of the configuration window: a chooser whose entries
// are the instrument modules of the measuring library, each entry holding
// its module interface.
#pragma once
#include "ui/Controls/Controls.h"

#include <cstdint>
#include <vector>

class TDeviceModuleInterface;

class TDeviceChooser : public TChooser {
public:
    static constexpr int32_t kMaxModules = 200;

    TDeviceChooser() = default;
    ~TDeviceChooser() override;

    // Lists the modules whose devices accept one of the modes (no array: no
    // filter), sorted by display name; the status of the enumeration.
    virtual StatusCode Fill(const int32_t* modes, int32_t count);
    // The position of the first kept module of that name; -1 for none.
    virtual int32_t FindModule(const char* name);
    // Null outside the kept positions.
    virtual TDeviceModuleInterface* GetModuleAt(int32_t position);
    virtual TDeviceModuleInterface* GetSelectedModule();

    // Keeps a module that passes the filter and the listed-modules switch;
    // the interface is released otherwise. 20003 beyond the limit.
    StatusCode AddModule(TDeviceModuleInterface* module);

private:
    void ReleaseModules();

    // Position k belongs to entry k; position 0 is never an entry.
    std::vector<TDeviceModuleInterface*> modules_;
    std::vector<TDeviceModuleInterface*> added_;
    std::vector<int32_t> modes_;
};
