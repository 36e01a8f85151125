// Reading and writing CXF (the XML colour exchange format) through the
// component "CXFInterface" that a plug-in module may supply. The program
// itself does not parse CXF: it creates the component, calls it, makes its own
// copy of what it returns and releases it. Without the component every
// operation here fails with 21524.
#pragma once
#include <cstdint>

#include "colordata/DataSet/DataSet.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/System/StatusCode.h"

class TColorant;

// The name under which a plug-in module registers its CXF component.
inline constexpr const char* kCxfComponentName = "CXFInterface";

// The object the factory of "CXFInterface" returns. Plug-in modules derive
// from it; the program only calls these operations, in this order of slots,
// and destroys the object through Release, never with delete.
class CxfInterface {
public:
    CxfInterface() = default;
    CxfInterface(const CxfInterface&) = delete;
    CxfInterface& operator=(const CxfInterface&) = delete;

    // Destroys the object. Called once after every use.
    virtual StatusCode Release() = 0;
    // The process-wide CXF mode flag (CxfGetMode), handed over before each import.
    virtual void SetMode(int32_t mode) = 0;
    // Reads the file, preferring data of the wanted colour space (0 = any). On
    // status 0 *outSet holds a set the component owns, or null.
    virtual StatusCode ImportFile(const FileSpec* spec, ColorDataType wanted, ColorDataSet** outSet) = 0;
    // As ImportFile, with a mode number whose meaning is the component's.
    virtual StatusCode ImportWithMode(const FileSpec* spec, ColorDataSet** outSet, int32_t mode) = 0;
    // Writes the main set and, when not null, the second set to the file.
    virtual StatusCode Export(const FileSpec* spec, const ColorDataSet* set, const ColorDataSet* second) = 0;
    // Takes back a set that ImportFile or ImportWithMode handed out.
    virtual void FreeDataSet(ColorDataSet* set) = 0;
    // Fills the colorant's ink data from the file.
    virtual StatusCode ImportInk(const FileSpec* spec, TColorant* colorant) = 0;

protected:
    virtual ~CxfInterface() = default;
};

// The CXF mode flag: one process-wide value, 0 at start.
int32_t CxfGetMode();
void CxfSetMode(int32_t mode);

// Sets the CXF mode flag for a stretch of code and restores the value it had
// before when the stretch ends, however it ends. Loaders of device or
// any-space data hold one around their loads.
class CxfModeScope {
public:
    // Only remembers the current value (change it later with CxfSetMode).
    CxfModeScope() : previous_(CxfGetMode()) {}
    // Remembers the current value and sets mode.
    explicit CxfModeScope(int32_t mode) : previous_(CxfGetMode()) { CxfSetMode(mode); }
    ~CxfModeScope() { CxfSetMode(previous_); }
    CxfModeScope(const CxfModeScope&) = delete;
    CxfModeScope& operator=(const CxfModeScope&) = delete;

private:
    int32_t previous_;
};

// The imports hand the mode flag to the component, import, and give the
// caller a copy of the result made by the program (free it with DataSetFree);
// the component's own set always goes back to the component. *outSet is null
// on every failure and when the component found nothing (status 0).
// 21524 without the component, 21515 when the component returns something
// that is not a data set, 21002 when the copy cannot be made, 20003 for a
// null reference or out address; any other status is the component's.
StatusCode DataSetImportCxfFile(const FileSpec* spec, ColorDataType wanted, ColorDataSet** outSet);
StatusCode DataSetImportCxfWithMode(const FileSpec* spec, int32_t mode, ColorDataSet** outSet);
// Import with mode 3.
StatusCode DataSetImportCxfObject(const FileSpec* spec, ColorDataSet** outSet);
// Writes the set and the second set (or null) through the component. 20003
// for a null reference and, before the component is made, for a set holding
// a value that is no finite number (DataSetHoldsFiniteValues); 21524 without
// the component; otherwise the component's status.
StatusCode DataSetExportCxf(const FileSpec* spec, const ColorDataSet* set, const ColorDataSet* second);
// Fills the colorant's ink data from a CXF file through the component, after
// handing it the mode flag. 21524 without the component, 20003 for a null
// reference or colorant; otherwise the component's status.
StatusCode CxfImportInk(const FileSpec* spec, TColorant* colorant);
