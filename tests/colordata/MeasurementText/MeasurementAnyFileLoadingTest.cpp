// Loading any file by its detected type: measurement text, CXF through the
// "CXFInterface" component (a fake here, in a component manager of the
// test's own), and device data tried space by space with the CXF mode flag
// set meanwhile and restored afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/colordata/MeasurementReaderTestSupport.h"
#include "colordata/MeasurementText/CxfExchange.h"
#include "foundation/Objects/ComponentManager.h"
#include "support/TempFolder.h"

namespace {

using namespace measurement_reader_test;

const char kCxfBytes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cc:CXF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\"/>\n";

// The component's behaviour: the one space it holds data of (or none at all).
struct FakeCxfScript {
    ColorDataType holds = kColorRGB;
    bool findsNothing = false;
    std::vector<int32_t> modes;           // the mode handed over before each import
    std::vector<ColorDataType> wanted;    // the space asked for by each import
};
FakeCxfScript* fakeScript = nullptr;

class FakeAnyCxf final : public CxfInterface {
public:
    StatusCode Release() override
    {
        delete this;
        return kStatusOk;
    }
    void SetMode(int32_t mode) override { fakeScript->modes.push_back(mode); }
    StatusCode ImportFile(const FileSpec*, ColorDataType wanted, ColorDataSet** outSet) override
    {
        fakeScript->wanted.push_back(wanted);
        if (fakeScript->findsNothing) return kStatusOk;
        if (wanted != 0 && wanted != fakeScript->holds) return kStatusIllegalColorType;
        *outSet = DataSetCreate(fakeScript->holds, 2, 0);
        return kStatusOk;
    }
    StatusCode ImportWithMode(const FileSpec*, ColorDataSet**, int32_t) override { return kStatusNotDefined; }
    StatusCode Export(const FileSpec*, const ColorDataSet*, const ColorDataSet*) override
    {
        return kStatusNotDefined;
    }
    void FreeDataSet(ColorDataSet* set) override { DataSetFree(set); }
    StatusCode ImportInk(const FileSpec*, TColorant*) override { return kStatusNotDefined; }

private:
    ~FakeAnyCxf() override = default;
};

void* FakeCxfFactory(const char*)
{
    return static_cast<CxfInterface*>(new FakeAnyCxf);
}

// A component manager of the test's own, with or without the fake component.
class OwnComponents {
public:
    explicit OwnComponents(bool withCxf) : previous_(ComponentGetManager()), own_(ComponentManagerCreate())
    {
        ComponentSetManager(own_);
        if (withCxf) {
            EXPECT_EQ(ComponentRegister(kCxfComponentName, nullptr, FakeCxfFactory), kStatusOk);
        }
    }
    ~OwnComponents()
    {
        ComponentSetManager(previous_);
        delete own_;
    }

private:
    ComponentManager* previous_;
    ComponentManager* own_;
};

struct Loaded {
    StatusCode status;
    DataSetPtr set;
};

Loaded LoadAny(const std::string& path, ColorDataType wanted)
{
    ColorDataSet* set = nullptr;
    const StatusCode status = DataSetLoadAnyFile(path.c_str(), wanted, true, false, &set);
    return {status, DataSetPtr(set)};
}

Loaded LoadDevice(const std::string& path, ColorDataType key)
{
    ColorDataSet* set = nullptr;
    const StatusCode status = DataSetLoadDeviceFile(path.c_str(), key, true, false, &set);
    return {status, DataSetPtr(set)};
}

TEST(MeasurementAnyFileLoading, MeasurementTextByItsContent)
{
    TempFolder folder;
    const std::string text = TextOf({"BEGIN_DATA_FORMAT", "RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B", "END_DATA_FORMAT",
                                     "BEGIN_DATA", "1 2 3 50 4 5", "END_DATA"});
    const std::string path = folder.Write("chart.txt", text);
    const Loaded lab = LoadAny(path, 0);
    ASSERT_EQ(lab.status, kStatusOk);
    EXPECT_EQ(lab.set->colorSpace, kColorLab);

    const int32_t before = CxfGetMode();
    const Loaded device = LoadDevice(path, 0);
    ASSERT_EQ(device.status, kStatusOk);
    EXPECT_EQ(device.set->colorSpace, kColorRGB);
    EXPECT_EQ(LoadDevice(path, kColorCMYK).status, kStatusIllegalColorType);
    EXPECT_EQ(CxfGetMode(), before);

    // A missing file: the detection's status.
    EXPECT_EQ(LoadAny(folder.File("missing.txt"), 0).status, kStatusFileCannotOpen);
    ColorDataSet* set = nullptr;
    EXPECT_EQ(DataSetLoadAnyFile(path.c_str(), 0, true, false, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(DataSetLoadDeviceFile(nullptr, 0, true, false, &set), kStatusIllegalArgument);
}

TEST(MeasurementAnyFileLoading, CxfWithoutTheComponentIsAMissingComponent)
{
    OwnComponents components(false);
    TempFolder folder;
    const std::string path = folder.Write("colours.cxf", kCxfBytes);
    const Loaded any = LoadAny(path, kColorLab);
    EXPECT_EQ(any.status, kStatusComponentMissing);
    EXPECT_EQ(any.set, nullptr);
    EXPECT_EQ(LoadDevice(path, 0).status, kStatusComponentMissing);
}

TEST(MeasurementAnyFileLoading, CxfDeviceDataUnderModeOne)
{
    OwnComponents components(true);
    FakeCxfScript script;
    fakeScript = &script;
    TempFolder folder;
    const std::string path = folder.Write("colours.cxf", kCxfBytes);
    CxfSetMode(5);

    const Loaded any = LoadAny(path, 0);
    ASSERT_EQ(any.status, kStatusOk);
    EXPECT_EQ(any.set->colorSpace, kColorRGB);
    EXPECT_EQ(script.modes, (std::vector<int32_t>{5}));

    // CMYK is asked for first, then RGB, which the component holds.
    script.modes.clear();
    script.wanted.clear();
    const Loaded device = LoadDevice(path, 0);
    ASSERT_EQ(device.status, kStatusOk);
    EXPECT_EQ(device.set->colorSpace, kColorRGB);
    EXPECT_EQ(script.wanted, (std::vector<ColorDataType>{kColorCMYK, kColorRGB}));
    EXPECT_EQ(script.modes, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(CxfGetMode(), 5);

    // A component that finds nothing gives no set, and no success either.
    script.findsNothing = true;
    const Loaded nothing = LoadAny(path, 0);
    EXPECT_EQ(nothing.status, kStatusChartNoMeasurement);
    EXPECT_EQ(nothing.set, nullptr);
    EXPECT_EQ(LoadDevice(path, 0).status, kStatusChartNoMeasurement);
    EXPECT_EQ(CxfGetMode(), 5);

    CxfSetMode(0);
    fakeScript = nullptr;
}

}  // namespace
