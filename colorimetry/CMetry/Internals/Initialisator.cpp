// Fills the key registry once per process from the vocabulary.
#include "colorimetry/CMetry/Internals/Initialisator.h"

#include <cstring>

#include "colorimetry/CMetry/Internals/DensityCalculator.h"
#include "colorimetry/CMetry/Internals/LibraryState.h"
#include "colorimetry/CMetry/MeasureConditionVocabulary.h"
#include "foundation/Utilities/Tools/ExceptionGuard.h"

namespace Corvane::CMetry::Internals {

using Utilities::Exceptions::RunGuarded;

// Copies the constant vocabulary into the process-wide key registry and then sets up the density
// calibration. EnsureInitialisator is the way in: its static pointer runs the constructor once,
// and the constructor hands each vocabulary entry to AddType.
Initialisator::Initialisator()
{
    RunGuarded("Initialisator", "Initialisator", [&] {
        for (const VocabularyEntry& entry : kMeasureConditionVocabulary) AddType(entry.key, entry.values);
        DensityCalculator::InitializeDensityCalibration();
    });
}

void Initialisator::AddType(const std::string& key, const char* const* values)
{
    RunGuarded("Initialisator", "AddType", [&] {
        std::vector<std::string> list;
        // The lists carry no length, so the closing "Undefined" is what ends the loop; a list
        // without it would be read past its end.
        for (const char* const* value = values; std::strcmp(*value, kUndefinedText) != 0; ++value)
            list.emplace_back(*value);
        // emplace leaves a key that is already present alone, so a second attempt after a failed
        // construction can pass over the same keys again.
        KeyRegistry().emplace(key, std::move(list));
    });
}

void EnsureInitialisator()
{
    // Never destroyed; when the construction throws, the next call tries again.
    static const Initialisator* const instance = new Initialisator();
    (void)instance;
}

}  // namespace Corvane::CMetry::Internals
