// CXF import and export through the plug-in component "CXFInterface": the
// component is created for each operation and released once afterwards, and a
// set it hands out is copied and given back to it, so that the caller never
// holds memory that belongs to the plug-in.
#include "colordata/MeasurementText/CxfExchange.h"

#include <memory>

#include "colordata/DataSet/DataSetPoints.h"
#include "foundation/Objects/ComponentManager.h"

namespace {

// The CXF mode flag, handed to the component before every import.
int32_t cxfMode = 0;

struct ComponentReleaser {
    void operator()(CxfInterface* component) const { component->Release(); }
};
using CxfComponentPtr = std::unique_ptr<CxfInterface, ComponentReleaser>;

// A new component object, or null when no module supplies one.
CxfComponentPtr CreateCxfComponent()
{
    return CxfComponentPtr(static_cast<CxfInterface*>(ComponentCreate(kCxfComponentName)));
}

// Gives a set back to the component that handed it out.
class ComponentSetReturn {
public:
    ComponentSetReturn(CxfInterface& component, ColorDataSet* set) : component_(component), set_(set) {}
    ~ComponentSetReturn() { component_.FreeDataSet(set_); }
    ComponentSetReturn(const ComponentSetReturn&) = delete;
    ComponentSetReturn& operator=(const ComponentSetReturn&) = delete;

private:
    CxfInterface& component_;
    ColorDataSet* set_;
};

// The common path of the imports: create the component, hand it the mode
// flag, run the import call, and copy what it returned into *outSet.
template <typename ImportCall>
StatusCode ImportThroughComponent(const FileSpec* spec, ColorDataSet** outSet, ImportCall importCall)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    *outSet = nullptr;
    if (spec == nullptr) return kStatusIllegalArgument;
    CxfComponentPtr component = CreateCxfComponent();
    if (component == nullptr) return kStatusComponentMissing;

    component->SetMode(cxfMode);
    ColorDataSet* componentSet = nullptr;
    StatusCode status = importCall(*component, &componentSet);
    if (status != kStatusOk || componentSet == nullptr) return status;

    // Whatever happens now, the component's set goes back to it before the
    // component is released.
    ComponentSetReturn giveBack(*component, componentSet);
    status = DataSetCheck(componentSet);
    if (status != kStatusOk) return status;
    ColorDataSet* copy = DataSetClone(componentSet);
    if (copy == nullptr) return kStatusOutOfMemory;
    *outSet = copy;
    return kStatusOk;
}

}  // namespace

int32_t CxfGetMode()
{
    return cxfMode;
}

void CxfSetMode(int32_t mode)
{
    cxfMode = mode;
}

StatusCode DataSetImportCxfFile(const FileSpec* spec, ColorDataType wanted, ColorDataSet** outSet)
{
    return ImportThroughComponent(spec, outSet, [&](CxfInterface& component, ColorDataSet** componentSet) {
        return component.ImportFile(spec, wanted, componentSet);
    });
}

StatusCode DataSetImportCxfWithMode(const FileSpec* spec, int32_t mode, ColorDataSet** outSet)
{
    return ImportThroughComponent(spec, outSet, [&](CxfInterface& component, ColorDataSet** componentSet) {
        return component.ImportWithMode(spec, componentSet, mode);
    });
}

StatusCode DataSetImportCxfObject(const FileSpec* spec, ColorDataSet** outSet)
{
    return DataSetImportCxfWithMode(spec, 3, outSet);
}

StatusCode DataSetExportCxf(const FileSpec* spec, const ColorDataSet* set, const ColorDataSet* second)
{
    if (spec == nullptr) return kStatusIllegalArgument;
    // The component writes whatever it is handed; a NaN or an infinity would
    // reach the file as a number no reader takes back.
    if (!DataSetHoldsFiniteValues(set) || !DataSetHoldsFiniteValues(second)) return kStatusIllegalArgument;
    CxfComponentPtr component = CreateCxfComponent();
    if (component == nullptr) return kStatusComponentMissing;
    return component->Export(spec, set, second);
}

StatusCode CxfImportInk(const FileSpec* spec, TColorant* colorant)
{
    if (spec == nullptr || colorant == nullptr) return kStatusIllegalArgument;
    CxfComponentPtr component = CreateCxfComponent();
    if (component == nullptr) return kStatusComponentMissing;
    component->SetMode(cxfMode);
    return component->ImportInk(spec, colorant);
}
