// Points the ports COM1..COM8 of a test at simulators or at missing paths,
// through a private settings folder (XDG_CONFIG_HOME), so that no test ever
// touches a real serial port. Restores the environment when it ends.
#pragma once
#include "support/TempFolder.h"

#include <map>
#include <string>

class SimPorts {
public:
    // Every port starts at a missing path.
    SimPorts();
    ~SimPorts();
    SimPorts(const SimPorts&) = delete;
    SimPorts& operator=(const SimPorts&) = delete;
    // Maps COMn to a path (written to the machine settings at once).
    void Map(int port, const std::string& path);

private:
    void Save();
    TempFolder folder_;
    std::map<int, std::string> paths_;
    std::string oldConfig_;
    bool hadConfig_ = false;
};
