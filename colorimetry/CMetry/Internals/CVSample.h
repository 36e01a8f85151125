// A sample: an ordered list of spectra, each copied in. Only its first
// spectrum is ever read (the paper white).
#pragma once

#include <list>

#include "colorimetry/CMetry/CVSpectrum.h"

namespace Corvane::CMetry::Internals {

class CVSample {
public:
    // False when the list is empty (out unchanged); otherwise the first
    // spectrum, whatever the conditions asked for.
    bool GetSpectrum(const CVMeasureConditions& conditions, CVSpectrum& out) const;
    // Appends a copy.
    void SetSpectrum(const CVSpectrum& spectrum);

private:
    std::list<CVSpectrum> spectra_;
};

}  // namespace Corvane::CMetry::Internals
