// The colour-difference report: a measurement-text-like table of the patch
// differences of two sets, in patch order and again sorted by dE, each table
// followed by comment lines with the mean and deviation of every column.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <initializer_list>
#include <memory>
#include <string>

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/Reports/DeltaEReport.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/Text/CLocaleScope.h"
#include "foundation/Text/StrUtils.h"

namespace {

// Label buffers of the report hold nine characters.
constexpr size_t kLabelLength = 10;

// The report's text, written to the file in one piece once it is whole. A
// number that is no finite value ("nan", "inf") is no number the reader of
// the report takes back: such a report is not written at all (20003), and a
// failed write is not reported as success (3004).
class ReportOutput {
public:
    explicit ReportOutput(FILE* file) : file_(file) {}

    __attribute__((format(printf, 2, 3))) void Print(const char* format, ...)
    {
        va_list arguments;
        va_start(arguments, format);
        text_ += StrPrintV(format, arguments);
        va_end(arguments);
    }
    // Notes whether the numbers about to be printed are all finite.
    void Numbers(std::initializer_list<double> values)
    {
        if (!NumVecAllFinite(static_cast<int>(values.size()), values.begin())) nonFinite_ = true;
    }
    StatusCode Write() const
    {
        if (nonFinite_) return kStatusIllegalArgument;
        if (text_.empty()) return kStatusOk;
        return std::fwrite(text_.data(), 1, text_.size(), file_) == text_.size() ? kStatusOk : kStatusFileWriteFailed;
    }

private:
    FILE* file_;
    std::string text_;
    bool nonFinite_ = false;
};

// Sum of absolute values and of squares of one column.
struct ColumnSums {
    double absolute = 0.0;
    double squares = 0.0;

    void Add(double value)
    {
        absolute += std::fabs(value);
        squares += value * value;
    }
    // Mean of the absolute values and the deviation around it; 0 and 0 for
    // no rows, and a variance that rounding made negative counts as 0.
    void Print(ReportOutput& out, const char* name, int32_t count) const
    {
        const double mean = count > 0 ? absolute / count : 0.0;
        const double deviation = count > 0 ? std::sqrt(std::max(0.0, squares / count - mean * mean)) : 0.0;
        out.Numbers({mean, deviation});
        out.Print("# %s Average/Standard deviation : %3.2f/%3.2f\r\n", name, mean, deviation);
    }
};

double Chroma(const double* lab)
{
    return std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
}

void WriteRows(ReportOutput& out, const ColorDataSet* statistics, const ColorDataSet* set1, const ColorDataSet* set2)
{
    const ColorDataType type1 = DataSetGetColorSpace(set1), type2 = DataSetGetColorSpace(set2);
    const bool colorimetric = ColorIsColorimetric(type1) != 0;
    const int32_t count = DataSetGetCount(statistics);
    ColumnSums sums94, sums[3];
    for (int32_t i = 0; i < count; ++i) {
        double row[kColorValueChannels] = {};
        int16_t mark = 0;
        DataSetGetColor(statistics, i, row);
        DataSetGetPatchMark(statistics, i, &mark);
        double colour1[kColorValueChannels] = {}, colour2[kColorValueChannels] = {};
        DataSetGetColor(set1, mark, colour1);
        DataSetGetColor(set2, mark, colour2);
        char label[kLabelLength] = {};
        DataSetGetPatchLabel(statistics, mark, label, sizeof(label));

        double deltas[3] = {row[1], row[2], row[3]};
        if (colorimetric) {
            // Each colour from its own set's space, as the comparison did.
            ColorConvertCIE(type1, colour1, kColorLab, colour1);
            ColorConvertCIE(type2, colour2, kColorLab, colour2);
            const double deltaL = colour1[0] - colour2[0];
            const double deltaC = Chroma(colour1) - Chroma(colour2);
            const double deltaE76Squared = deltaL * deltaL + (colour1[1] - colour2[1]) * (colour1[1] - colour2[1]) +
                                           (colour1[2] - colour2[2]) * (colour1[2] - colour2[2]);
            const double hueSquared = deltaE76Squared - deltaL * deltaL - deltaC * deltaC;
            deltas[0] = deltaL;
            deltas[1] = deltaC;
            deltas[2] = hueSquared > 0.0 ? std::sqrt(hueSquared) : 0.0;
            sums94.Add(ColorDeltaE94(kColorLab, colour1, colour2));
        }
        for (int k = 0; k < 3; ++k) sums[k].Add(deltas[k]);
        out.Numbers({row[0], deltas[0], deltas[1], deltas[2], colour1[0], colour1[1], colour1[2], colour2[0],
                     colour2[1], colour2[2]});
        out.Print("%s\t%3.2f\t%3.2f\t%3.2f\t%3.2f\t%3.2f\t%3.2f\t%3.2f\t%3.2f\t%3.2f\t%3.2f\r\n", label, row[0],
                  deltas[0], deltas[1], deltas[2], colour1[0], colour1[1], colour1[2], colour2[0], colour2[1],
                  colour2[2]);
    }
    if (colorimetric) sums94.Print(out, "delta94", count);
    sums[0].Print(out, "delta1", count);
    sums[1].Print(out, "delta2", count);
    sums[2].Print(out, "delta3", count);
}

struct DataSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

}  // namespace

StatusCode DeltaEWriteRows(FILE* file, const ColorDataSet* statistics, const ColorDataSet* set1,
                           const ColorDataSet* set2)
{
    if (file == nullptr) return kStatusIllegalArgument;
    const DeltaEComparedSet compared1(set1), compared2(set2);
    if (compared1.Status() != kStatusOk) return compared1.Status();
    if (compared2.Status() != kStatusOk) return compared2.Status();
    const CLocaleScope cLocale;
    ReportOutput out(file);
    WriteRows(out, statistics, compared1.Get(), compared2.Get());
    return out.Write();
}

StatusCode DeltaEWriteReport(FILE* file, const ColorDataSet* set1, const ColorDataSet* set2, DeltaEKind kind)
{
    if (file == nullptr || set1 == nullptr || set2 == nullptr) return kStatusIllegalArgument;
    // The rows show the colours compared: spectra as their Lab.
    const DeltaEComparedSet compared1(set1), compared2(set2);
    if (compared1.Status() != kStatusOk) return compared1.Status();
    if (compared2.Status() != kStatusOk) return compared2.Status();
    set1 = compared1.Get();
    set2 = compared2.Get();
    // The statistics set is made 'stat' from the start, so that its four
    // columns (dE and three differences) fit whatever the sets' channel count.
    const std::unique_ptr<ColorDataSet, DataSetDeleter> statistics(
        DataSetCreate(kColorStat, DataSetGetCount(set1), DataSetGetRowLength(set1)));
    if (!statistics) return kStatusOutOfMemory;
    double mean = 0.0, deviation = 0.0;
    const StatusCode status = DeltaECompareSets(set1, set2, kind, statistics.get(), &mean, &deviation, nullptr);
    if (status != kStatusOk) return status;
    for (int32_t i = 0; i < DataSetGetCount(statistics.get()); ++i)
        DataSetSetPatchMark(statistics.get(), i, static_cast<int16_t>(i));

    const CLocaleScope cLocale;
    ReportOutput out(file);
    out.Numbers({mean, deviation});
    out.Print("Average delta: %3.2f\r\n", mean);
    out.Print("Standard deviation (dE): %3.2f\r\n", deviation);
    out.Print("\r\n");
    out.Print("KELROWLENGTH %02d\r\n", static_cast<int>(DataSetGetRowLength(statistics.get())));
    out.Print("BEGIN_DATA_FORMAT\r\n");
    if (ColorIsColorimetric(DataSetGetColorSpace(set1)))
        out.Print("Sample_ID\tdeltaE\tdeltaL\tdeltaC\tdeltaH\tL1\ta1\tb1\tL2\ta2\tb2\r\n");
    else
        out.Print("Sample_ID\tdelta\tdelta1\tdelta2\tdelta3\tA1\tA2\tA3\tB1\tB2\tB3\r\n");
    out.Print("END_DATA_FORMAT\r\n");
    out.Print("BEGIN_DATA\r\n");
    WriteRows(out, statistics.get(), set1, set2);
    out.Print("END_DATA\r\n");
    out.Print("%s%s-------------------%s\tSorted by dE:%s", "\r\n", "\r\n", "\r\n", "\r\n");
    DataSetSortByChannel(statistics.get(), 0, 1);
    WriteRows(out, statistics.get(), set1, set2);
    return out.Write();
}
