// The process-wide key registry of the measure conditions (each vocabulary
// key with its value list) and the object that fills it once, on the first
// construction of a conditions object.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Corvane::CMetry::Internals {

using KeyRegistryMap = std::map<std::string, std::vector<std::string>>;

class Initialisator {
public:
    // Registers the 27 vocabulary keys, then resets the density calibration.
    Initialisator();
    // Registers the key with the values before the list's first "Undefined";
    // a key already registered keeps its first list.
    void AddType(const std::string& key, const char* const* values);
};

// Makes the Initialisator on the first call; a construction that fails is
// tried again on the next call.
void EnsureInitialisator();

}  // namespace Corvane::CMetry::Internals
