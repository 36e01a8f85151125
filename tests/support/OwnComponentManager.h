// A component manager of a test's own, for tests that register components:
// the process-wide one would keep their registrations for the tests after.
#pragma once
#include "foundation/Objects/ComponentManager.h"

#include <memory>

// A component manager of the test's own, made this module's for the test's
// lifetime; the previous one is given back and this one freed at the end.
class OwnComponentManager {
public:
    OwnComponentManager() : previous_(ComponentGetManager()), own_(ComponentManagerCreate())
    {
        ComponentSetManager(own_.get());
    }
    ~OwnComponentManager() { ComponentSetManager(previous_); }
    OwnComponentManager(const OwnComponentManager&) = delete;
    OwnComponentManager& operator=(const OwnComponentManager&) = delete;

private:
    ComponentManager* previous_;
    std::unique_ptr<ComponentManager> own_;
};
